#include "driver/MainModule.h"
#include "fare/CommonConstants.h"
#include "forms/HelpStatusBar.h"
#include "forms/Twips.h"
#include "forms/WidgetFormHost.h"
#include "hostlib/HostLink.h"
#include "hostsim/SimulatedHostLink.h"
#include "tests/support/ScriptFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <memory>

namespace {
const QString kHelpText = QStringLiteral("Should contain only numeric values (1-99). Mandatory.");
constexpr quint32 kLightYellow = 8454143;
constexpr quint32 kWhite = 16777215;

// The link to the simulated host, with a hook after each command (a terminal that goes away, say).
class WatchedLink : public SimulatedHostLink {
public:
    WatchedLink(std::shared_ptr<SimulatedHost> host, const std::function<void(const QString &)> *afterSend)
        : SimulatedHostLink(std::move(host)), m_afterSend(afterSend) {}
    LinkReply sendCommand(const QString &command) override {
        const LinkReply reply = SimulatedHostLink::sendCommand(command);
        if (*m_afterSend)
            (*m_afterSend)(command);
        return reply;
    }

private:
    const std::function<void(const QString &)> *m_afterSend;
};
} // namespace

class TestFrmFQQinput : public QObject {
    Q_OBJECT

    std::shared_ptr<SimulatedHost> simulatedHost;
    std::function<void(const QString &)> afterSend;
    std::unique_ptr<ScriptFixture> fixture;
    std::unique_ptr<WidgetFormHost> forms;
    std::unique_ptr<MainModule> driver;

    Common &common() { return *fixture->common; }
    SimulatedHost &host() { return *simulatedHost; }
    QStringList commands() { return host().receivedCommands(); }
    frmFQQinput *dialog() const { return forms->priceLineDialog(); }
    template <class T> T *control(const char *name) const {
        return dialog() ? dialog()->findChild<T *>(QLatin1String(name)) : nullptr;
    }
    QLineEdit *box() const { return control<QLineEdit>("txtFareItem"); }
    QPushButton *ok() const { return control<QPushButton>("cmdOK"); }

    // Runs the script on the simulated host: Main, the pricing with several fares, the dialog shown and active.
    void start() {
        fixture->start();
        forms = std::make_unique<WidgetFormHost>(common());
        driver = std::make_unique<MainModule>(common(), *forms);
        forms->setMainModule(driver.get());
        driver->Main();
        if (dialog()) {
            dialog()->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(dialog()));
        }
    }

    // Starts on a pricing that lists `lines` price lines. One line is listed by a scripted host (the simulated one
    // gives a fare quote for a single fare); three are the family of the several-fares scenario; more are that
    // scenario's adult fare once for each of as many passengers (its booking is not read again: the dialog is the
    // end of such a test).
    void startWithLines(int lines) {
        if (lines == 1) {
            fixture->openLink = nullptr;
            fixture->script->lastCommand = QStringLiteral("FXP");
            fixture->script->answers.insert(
                QStringLiteral("FXP"),
                QStringLiteral("FXP\n\nLN PAX   PTC FARE BASIS      CUR      FARE       TAX     TOTAL\n"
                               "01 1     ADT MPRONO          NOK      2890       335      3225\n"));
        } else if (lines > 3) {
            QString error;
            auto scenario = Scenario::load(QStringLiteral("several-fares"), &error);
            QVERIFY2(scenario, qPrintable(error));
            const PriceLine adult = scenario->priceLines.first();
            scenario->priceLines.clear();
            scenario->passengers.clear();
            for (int n = 1; n <= lines; ++n) {
                scenario->passengers.append(QStringLiteral("BERG/PASSENGER%1 MR").arg(n));
                PriceLine line = adult;
                line.passengers = {n};
                scenario->priceLines.append(line);
            }
            simulatedHost = std::make_shared<SimulatedHost>(std::move(*scenario));
        }
        start();
    }

    // Types into the box; '\b' stands for Backspace.
    void type(const QString &keys) {
        for (const QChar c : keys) {
            if (c == QLatin1Char('\b'))
                QTest::keyClick(box(), Qt::Key_Backspace);
            else
                QTest::keyClicks(box(), QString(c));
        }
    }

    QStringList commandsAfterPricing() { return commands().mid(1); }

private slots:
    void init() {
        // A family of three on two flights: the agent's FXP finds three price lines (adult, child, infant).
        QString error;
        auto scenario = Scenario::load(QStringLiteral("several-fares"), &error);
        QVERIFY2(scenario, qPrintable(error));
        simulatedHost = std::make_shared<SimulatedHost>(std::move(*scenario));
        afterSend = nullptr;
        fixture = std::make_unique<ScriptFixture>();
        fixture->openLink = [this]() -> std::unique_ptr<HostLink> {
            return std::make_unique<WatchedLink>(simulatedHost, &afterSend);
        };
    }
    void cleanup() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        driver.reset();
        forms.reset();
        fixture.reset();
    }

    void atStart() {
        start();
        QVERIFY(dialog());
        QVERIFY(dialog()->isVisible());
        QCOMPARE(commands(), QStringList{QStringLiteral("FXP")});
        QCOMPARE(common().fare.segmentUpperBound(), -1); // nothing extracted yet
        QCOMPARE(dialog()->windowTitle(), QStringLiteral("Tarifix"));
        QVERIFY(!(dialog()->windowFlags() & (Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint)));

        QVERIFY(box()->hasFocus());
        QCOMPARE(box()->text(), QString());
        QCOMPARE(box()->maxLength(), 2);
        QCOMPARE(dialog()->fareItemColour(), kLightYellow);
        QVERIFY(!ok()->isEnabled());
        QVERIFY(ok()->isDefault());
        QCOMPARE(dialog()->statusText(), kHelpText);
        QCOMPARE(control<QStatusBar>("staFQQinput")->currentMessage(), kHelpText);
    }

    void layoutInTwips() {
        start();
        // The status bar is higher than designed by what its help text needs (Twips::rect(0, 2175, 3315, 375)
        // designed); the dialog grows by as much.
        auto *bar = control<HelpStatusBar>("staFQQinput");
        QVERIFY(bar);
        const int barGrowth = bar->height() - Twips::toPixelsY(375);
        QVERIFY(barGrowth >= 0);
        // The price line list stands above the designed controls: they move down by its height and the dialog grows
        // by as much; the dialog widens to the list's rows, the frame with it, Cancel to its right edge.
        auto *list = control<QListWidget>("lstPriceLines");
        QVERIFY(list);
        const int down = list->geometry().bottom() + 1; // the list, and the designed margin below it
        const int wider = dialog()->width() - Twips::toPixelsX(3315);
        QVERIFY(down > 0 && wider >= 0);
        QCOMPARE(dialog()->size(), QSize(Twips::toPixelsX(3315) + wider, Twips::toPixelsY(2550) + down + barGrowth));
        auto *frame = control<QGroupBox>("frmFareItem");
        QCOMPARE(frame->title(), QStringLiteral("Select Fare Item"));
        QCOMPARE(frame->geometry(), Twips::rect(120, 120, 3015, 1455).adjusted(0, down, wider, down));
        QCOMPARE(box()->parentWidget(), frame);
        QCOMPARE(box()->geometry(), Twips::rect(1920, 600, 375, 375));
        auto *label = control<QLabel>("lblFareItem");
        QCOMPARE(label->parentWidget(), frame);
        QCOMPARE(label->pos(), Twips::rect(555, 660, 0, 0).topLeft());
        QCOMPARE(label->buddy(), box());
        QCOMPARE(label->text().remove(QLatin1Char('&')), QStringLiteral("Price line number:"));
        // Sized to its text in the dialog font, the label ends before the box: it never covers the typed number.
        QVERIFY2(label->geometry().right() < box()->geometry().left(),
                 qPrintable(QStringLiteral("label ends at %1, box starts at %2")
                                .arg(label->geometry().right())
                                .arg(box()->geometry().left())));
        QCOMPARE(ok()->geometry(), Twips::rect(240, 1680, 1215, 375).translated(0, down));
        QCOMPARE(ok()->text(), QStringLiteral("OK"));
        auto *cancel = control<QPushButton>("cmdCancel");
        QCOMPARE(cancel->geometry(), Twips::rect(1800, 1680, 1215, 375).translated(wider, down));
        QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
        QCOMPARE(bar->geometry(), QRect(0, Twips::toPixelsY(2175) + down, Twips::toPixelsX(3315) + wider,
                                        Twips::toPixelsY(375) + barGrowth));

        // The help text is shown whole: broken into lines at the bar's width, it fits the bar's text area.
        QCOMPARE(dialog()->statusText(), kHelpText);
        const QRect area = bar->messageRect();
        QVERIFY(bar->rect().contains(area));
        const QRect needed =
            QFontMetrics(bar->font()).boundingRect(QRect(0, 0, area.width(), 10000), Qt::TextWordWrap, kHelpText);
        QVERIFY2(needed.height() <= area.height() && needed.width() <= area.width(),
                 qPrintable(QStringLiteral("needs %1x%2, has %3x%4")
                                .arg(needed.width())
                                .arg(needed.height())
                                .arg(area.width())
                                .arg(area.height())));

        // Tab order: box, OK, Cancel.
        type(QStringLiteral("5"));
        QTest::keyClick(box(), Qt::Key_Tab);
        QVERIFY(ok()->hasFocus());
        QTest::keyClick(ok(), Qt::Key_Tab);
        QVERIFY(cancel->hasFocus());
    }

    // The dialog lists the price lines of the pricing display it holds, without a further command, in the
    // display's fixed-pitch font: one, three and twelve lines (the list shows at most ten and scrolls beyond).
    void priceLineList_data() {
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("firstRow");
        QTest::addColumn<QString>("lastRow");
        QTest::newRow("one") << 1 << "01  1         ADT  MPRONO          NOK       3225"
                             << "01  1         ADT  MPRONO          NOK       3225";
        QTest::newRow("three") << 3 << "01  1         ADT  MPRONO          NOK       3225"
                               << "03  3         INF  MPRONO          NOK        290";
        QTest::newRow("twelve") << 12 << "01  1         ADT  MPRONO          NOK       3225"
                                << "12  12        ADT  MPRONO          NOK       3225";
    }
    void priceLineList() {
        QFETCH(int, lines);
        QFETCH(QString, firstRow);
        QFETCH(QString, lastRow);
        startWithLines(lines);
        QVERIFY(dialog());
        // The list comes from the pricing display: no further command.
        QCOMPARE(lines == 1 ? fixture->script->commands : commands(), QStringList{QStringLiteral("FXP")});

        auto *list = control<QListWidget>("lstPriceLines");
        QVERIFY(list);
        QCOMPARE(list->count(), lines);
        QCOMPARE(list->item(0)->text(), firstRow);
        QCOMPARE(list->item(lines - 1)->text(), lastRow);
        QCOMPARE(control<QLabel>("lblPriceLines")->text(),
                 QStringLiteral("LN  PAX       PTC  FARE BASIS      CUR      TOTAL"));
        QVERIFY(QFontInfo(list->font()).fixedPitch());
        QCOMPARE(list->font(), control<QLabel>("lblPriceLines")->font());

        // Compact: at most ten rows shown, every row shown whole, a scroll bar beyond ten.
        const int rowHeight = list->sizeHintForRow(0);
        QCOMPARE(list->viewport()->height() / rowHeight, std::min(lines, 10));
        QCOMPARE(list->verticalScrollBar()->isVisible(), lines > 10);
        QVERIFY(list->viewport()->width() >= list->sizeHintForColumn(0));
        QVERIFY(dialog()->rect().contains(list->geometry()));
        QVERIFY(list->geometry().bottom() < control<QGroupBox>("frmFareItem")->geometry().top());

        // Nothing chosen yet: the box keeps the focus, empty, and OK waits for a number.
        QVERIFY(box()->hasFocus());
        QCOMPARE(list->currentRow(), -1);
        QVERIFY(!ok()->isEnabled());
    }

    // Up and Down in the box move through the list and put the line's number into the box, whole and selected, so
    // a digit typed next replaces it; typing a number shows its line; the box's rules stay as they are.
    void upAndDownMoveThroughTheList() {
        startWithLines(12);
        auto *list = control<QListWidget>("lstPriceLines");
        const auto press = [&](Qt::Key key) { QTest::keyClick(box(), key); };
        QStringList seen;
        const auto note = [&] {
            seen.append(QStringLiteral("%1:%2:%3")
                            .arg(box()->text())
                            .arg(list->currentRow() + 1)
                            .arg(ok()->isEnabled() ? "ok" : "-"));
        };
        press(Qt::Key_Down);
        note();
        press(Qt::Key_Down);
        note();
        press(Qt::Key_Up);
        press(Qt::Key_Up); // stays on the first line
        note();
        for (int i = 0; i < 15; ++i)
            press(Qt::Key_Down); // to the last line, and no further
        note();
        QCOMPARE(seen, (QStringList{"1:1:ok", "2:2:ok", "1:1:ok", "12:12:ok"}));
        QCOMPARE(box()->selectedText(), QStringLiteral("12"));
        QVERIFY(box()->hasFocus());
        QVERIFY(list->visualItemRect(list->item(11)).intersects(list->viewport()->rect())); // scrolled to it

        type(QStringLiteral("3"));
        QCOMPARE(box()->text(), QStringLiteral("3"));
        QCOMPARE(list->currentRow(), 2);
        type(QStringLiteral("0")); // 30: no such line in the list, the box still takes it
        QCOMPARE(box()->text(), QStringLiteral("30"));
        QVERIFY(list->selectedItems().isEmpty());
        QVERIFY(ok()->isEnabled());
        type(QStringLiteral("\b\b"));
        QVERIFY(list->selectedItems().isEmpty());
        QVERIFY(!ok()->isEnabled());
        QCOMPARE(dialog()->fareItemColour(), kLightYellow);
        press(Qt::Key_Up); // from no line: the last one
        QCOMPARE(box()->text(), QStringLiteral("12"));

        // A click on a line chooses it too, and leaves the keyboard in the box.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualItemRect(list->item(11)).center());
        list->scrollToItem(list->item(1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualItemRect(list->item(1)).center());
        QCOMPARE(box()->text(), QStringLiteral("2"));
        QVERIFY(box()->hasFocus());
    }

    // A number the host does not know keeps its message, and the list stays as it was.
    void aWrongNumberBesideTheListKeepsItsMessage() {
        start();
        auto *list = control<QListWidget>("lstPriceLines");
        QTest::keyClick(box(), Qt::Key_Down);
        type(QStringLiteral("7"));
        QVERIFY(list->selectedItems().isEmpty());
        QTest::keyClick(box(), Qt::Key_Return);
        QCOMPARE(commandsAfterPricing(), QStringList{QStringLiteral("FQQ7")});
        QCOMPARE(fixture->messages.shown.size(), 1);
        QCOMPARE(fixture->messages.shown.first().text, QStringLiteral("Price line number 7 is wrong!"));
        QCOMPARE(list->count(), 3);
        QCOMPARE(box()->text(), QStringLiteral("7"));
        QTest::keyClick(box(), Qt::Key_Down);
        QCOMPARE(box()->text(), QStringLiteral("1"));
        QTest::keyClick(box(), Qt::Key_Return); // the line chosen with Down is the one fetched
        QCOMPARE(commandsAfterPricing(), (QStringList{QStringLiteral("FQQ7"), QStringLiteral("FQQ1")}));
        QVERIFY(forms->fareUpdateForm());
        QCOMPARE(common().fare.strFare, QStringLiteral("NOK2890"));
    }

    void accessKeyGoesToTheBox() {
        start();
        QTest::keyClick(box(), Qt::Key_Tab); // OK is disabled: the focus goes to Cancel
        QVERIFY(control<QPushButton>("cmdCancel")->hasFocus());
        QTest::keyClick(dialog(), Qt::Key_P, Qt::AltModifier);
        QVERIFY(box()->hasFocus());
    }

    void typing_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("5") << "5"
                           << "5" << true;
        QTest::newRow("5 Backspace") << "5\b"
                                     << "" << false;
        QTest::newRow("0") << "0"
                           << "0" << false;
        QTest::newRow("00") << "00"
                            << "00" << false;
        QTest::newRow("05") << "05"
                            << "05" << true;
        QTest::newRow("99") << "99"
                            << "99" << true;
        QTest::newRow("10") << "10"
                            << "10" << true;
        QTest::newRow("a letter") << "a"
                                  << "" << false;
        QTest::newRow("a point") << "."
                                 << "" << false;
        QTest::newRow("letter after a digit") << "5x"
                                              << "5" << true;
        QTest::newRow("blank and sign") << " +5-"
                                        << "5" << true;
        QTest::newRow("a third digit") << "123"
                                       << "12" << true;
        QTest::newRow("05 then Backspace") << "05\b"
                                           << "0" << false;
    }
    void typing() {
        QFETCH(QString, keys);
        QFETCH(QString, text);
        QFETCH(bool, valid);
        start();
        type(keys);
        QCOMPARE(box()->text(), text);
        QCOMPARE(ok()->isEnabled(), valid);
        QCOMPARE(dialog()->fareItemColour(), valid ? kWhite : kLightYellow);
        QCOMPARE(commands().size(), 1);
    }

    void pastedTextIsCheckedLikeTypedText_data() {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<bool>("valid");
        QTest::newRow("leading blank") << " 5" << false;
        QTest::newRow("point") << "5." << false;
        QTest::newRow("plus") << "+5" << false;
        QTest::newRow("letters") << "ab" << false;
        QTest::newRow("digits") << "42" << true;
    }
    void pastedTextIsCheckedLikeTypedText() {
        QFETCH(QString, pasted);
        QFETCH(bool, valid);
        start();
        QGuiApplication::clipboard()->setText(pasted);
        QTest::keyClick(box(), Qt::Key_V, Qt::ControlModifier); // a typed Ctrl+V is discarded
        QCOMPARE(box()->text(), QString());
        box()->paste(); // the context menu's Paste types nothing
        QCOMPARE(box()->text(), pasted);
        QCOMPARE(ok()->isEnabled(), valid);
        QCOMPARE(dialog()->fareItemColour(), valid ? kWhite : kLightYellow);
        QTest::keyClick(box(), Qt::Key_Return);
        QCOMPARE(commands().size(), valid ? 2 : 1);
    }

    void enterOnAnEmptyBoxDoesNothing() {
        start();
        QTest::keyClick(box(), Qt::Key_Return);
        QTest::keyClick(box(), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(commands().size(), 1);
        QVERIFY(dialog()->isVisible());
        QVERIFY(!common().scriptEnded);
        QVERIFY(fixture->messages.shown.isEmpty());
    }

    void escEndsTheScript() {
        start();
        type(QStringLiteral("2"));
        // Only a new press: the repeats of an Esc kept down after closing the help window cancel nothing.
        QKeyEvent repeated(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"), true);
        QApplication::sendEvent(box(), &repeated);
        QVERIFY(!common().scriptEnded);
        QTest::keyClick(box(), Qt::Key_Escape);
        QVERIFY(common().scriptEnded);
        QCOMPARE(fixture->programEnd.count, 1);
        QVERIFY(!forms->anyFormLoaded());
        QCOMPARE(commands().size(), 1); // nothing sent
        QVERIFY(fixture->messages.shown.isEmpty());
    }

    void cancelAndClosingEndTheScript_data() {
        QTest::addColumn<bool>("close");
        QTest::newRow("Cancel") << false;
        QTest::newRow("close box") << true;
    }
    void cancelAndClosingEndTheScript() {
        QFETCH(bool, close);
        start();
        if (close)
            dialog()->close();
        else
            QTest::mouseClick(control<QPushButton>("cmdCancel"), Qt::LeftButton);
        QCOMPARE(fixture->programEnd.count, 1);
        QVERIFY(!forms->anyFormLoaded());
        QCOMPARE(commands().size(), 1);
    }

    void priceLine2OpensItsFareWithTheDialogHidden() {
        start();
        type(QStringLiteral("2"));
        QPointer<frmFQQinput> dialogBefore = dialog();
        QTest::keyClick(box(), Qt::Key_Return);

        QCOMPARE(commandsAfterPricing(), QStringList{QStringLiteral("FQQ2")});
        QVERIFY(fixture->messages.shown.isEmpty());
        QVERIFY(!common().scriptEnded);
        // Hidden, still loaded.
        QCOMPARE(dialog(), dialogBefore.data());
        QVERIFY(dialog());
        QVERIFY(!dialog()->isVisible());
        frmTTIinput *form = forms->fareUpdateForm();
        QVERIFY(form);
        QVERIFY(form->isVisible());
        QCOMPARE(common().fare.strFare, QStringLiteral("NOK2170"));
        QCOMPARE(common().fare.segmentUpperBound(), 2);
        QCOMPARE(common().fare.astrTktDes.value(1), QStringLiteral("CH25")); // the child fare's designator
        QCOMPARE(form->boxText(FareBox::Fare), QStringLiteral("NOK2170"));
    }

    // A held Enter presses OK once. Its repeats neither fetch the price line again nor, once the fare update form
    // has opened under the agent's finger, store the fare before the agent has seen it.
    void aHeldEnterChoosesThePriceLineOnce() {
        start();
        type(QStringLiteral("2"));
        const auto repeatEnter = [](QWidget *target) {
            QKeyEvent repeated(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
            QApplication::sendEvent(target, &repeated);
        };
        repeatEnter(box());
        QVERIFY(commandsAfterPricing().isEmpty());
        QTest::keyPress(box(), Qt::Key_Return);
        QCOMPARE(commandsAfterPricing(), QStringList{QStringLiteral("FQQ2")});
        frmTTIinput *form = forms->fareUpdateForm();
        QVERIFY(form);
        QApplication::setActiveWindow(form);
        QVERIFY(QApplication::focusWidget() && QApplication::focusWidget()->window() == form);
        repeatEnter(QApplication::focusWidget());
        repeatEnter(QApplication::focusWidget());
        QCOMPARE(commandsAfterPricing(), QStringList{QStringLiteral("FQQ2")});
        QVERIFY(!common().scriptEnded);
        QVERIFY(form->isVisible());
        QVERIFY(fixture->messages.shown.isEmpty());
    }

    void aWrongNumberIsReportedAndKept() {
        start();
        type(QStringLiteral("7"));
        bool boxStillShown = false;
        fixture->messages.onShow = [&](const RecordingPresenter::Shown &) {
            boxStillShown = dialog() && dialog()->isVisible() && box()->text() == QLatin1String("7");
            control<QPushButton>("cmdCancel")->setFocus(); // the message box takes the focus while open
        };
        QTest::keyClick(box(), Qt::Key_Return);

        QCOMPARE(commandsAfterPricing(), QStringList{QStringLiteral("FQQ7")});
        QCOMPARE(fixture->messages.shown.size(), 1);
        const RecordingPresenter::Shown message = fixture->messages.shown.first();
        QVERIFY(!message.scriptMessage); // a plain message box, not a script message with a code
        QCOMPARE(message.title, QStringLiteral("Check sequence number"));
        QCOMPARE(message.text, QStringLiteral("Price line number 7 is wrong!"));
        QVERIFY(boxStillShown);

        QVERIFY(!common().scriptEnded);
        QVERIFY(dialog()->isVisible());
        QVERIFY(!forms->fareUpdateForm());
        QVERIFY(box()->hasFocus());
        QCOMPARE(box()->text(), QStringLiteral("7"));
        QVERIFY(ok()->isEnabled());
        QCOMPARE(common().fare.segmentUpperBound(), -1);
        QCOMPARE(common().objServices->ErrorNumber(), 0);
    }

    void aLeadingZeroIsPassedAsTyped() {
        start();
        type(QStringLiteral("05"));
        QTest::mouseClick(ok(), Qt::LeftButton);
        QCOMPARE(commandsAfterPricing(), QStringList{QStringLiteral("FQQ05")});
        QCOMPARE(fixture->messages.shown.size(), 1);
        QCOMPARE(fixture->messages.shown.first().text, QStringLiteral("Price line number 05 is wrong!"));
    }

    void twoOKsFirstWrong() {
        start();
        type(QStringLiteral("7"));
        QTest::keyClick(box(), Qt::Key_Return);
        QCOMPARE(common().fare.segmentUpperBound(), -1);
        QCOMPARE(common().fare.strFare, QString());
        QVERIFY(box()->hasFocus());

        type(QStringLiteral("\b2"));
        QTest::keyClick(box(), Qt::Key_Return);
        QCOMPARE(commandsAfterPricing(), (QStringList{QStringLiteral("FQQ7"), QStringLiteral("FQQ2")}));
        QCOMPARE(fixture->messages.shown.size(), 1);
        QCOMPARE(common().fare.strFare, QStringLiteral("NOK2170"));
        QCOMPARE(common().fare.segmentUpperBound(), 2);
        QVERIFY(!dialog()->isVisible());
        QVERIFY(forms->fareUpdateForm());
    }

    void aFailingHostEndsTheScriptWithTheLibrarysError() {
        start();
        host().setOnline(false); // the terminal goes away before the fare-quote command
        type(QStringLiteral("2"));
        QTest::keyClick(box(), Qt::Key_Return);
        QCOMPARE(fixture->messages.shown.size(), 1);
        const RecordingPresenter::Shown message = fixture->messages.shown.first();
        QVERIFY(message.scriptMessage);
        QCOMPARE(message.code, 9002); // the link's own error, kept through the price line selection
        QVERIFY(message.text.endsWith(QStringLiteral("\rThe script will terminate.")));
        QCOMPARE(fixture->programEnd.count, 1);
        QVERIFY(!forms->anyFormLoaded());
    }

    void f1ShowsHelpOncePerRelease() {
        start();
        QTest::keyClick(box(), Qt::Key_F1);
        QCOMPARE(fixture->help.topics, QStringList{QStringLiteral("frmFQQinput")});
        QTest::keyClick(box(), Qt::Key_F1, Qt::ShiftModifier | Qt::ControlModifier);
        QCOMPARE(fixture->help.topics.size(), 2);

        // Anywhere on the dialog: on the Cancel button and on the form itself.
        auto *cancel = control<QPushButton>("cmdCancel");
        cancel->setFocus();
        QTest::keyClick(cancel, Qt::Key_F1);
        QTest::keyClick(dialog(), Qt::Key_F1);
        QCOMPARE(fixture->help.topics.size(), 4);

        // A press alone shows nothing; a held key's repeated releases do not count.
        QTest::keyPress(box(), Qt::Key_F1);
        QCOMPARE(fixture->help.topics.size(), 4);
        QKeyEvent repeated(QEvent::KeyRelease, Qt::Key_F1, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(box(), &repeated);
        QCOMPARE(fixture->help.topics.size(), 4);
        QTest::keyRelease(box(), Qt::Key_F1);
        QCOMPARE(fixture->help.topics.size(), 5);

        QTest::keyClick(box(), Qt::Key_F2);
        QCOMPARE(fixture->help.topics.size(), 5);
        QCOMPARE(box()->text(), QString());
    }

    void leavingTheBoxEmptiesTheStatusBar() {
        start();
        QCOMPARE(dialog()->statusText(), kHelpText);
        QTest::keyClick(box(), Qt::Key_Tab);
        QVERIFY(!box()->hasFocus());
        QCOMPARE(dialog()->statusText(), QString());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        QVERIFY(box()->hasFocus());
        QCOMPARE(dialog()->statusText(), kHelpText);
    }

    void endScriptWithTheHiddenDialogLoadedEndsOnce() {
        start();
        type(QStringLiteral("2"));
        QTest::keyClick(box(), Qt::Key_Return);
        QVERIFY(forms->fareUpdateForm());
        QVERIFY(dialog());
        QVERIFY(!dialog()->isVisible());
        QPointer<frmFQQinput> hidden = dialog();
        QPointer<frmTTIinput> form = forms->fareUpdateForm();

        // Closing the fare update form: its unload handler ends the script, which unloads both forms.
        form->close();
        QCOMPARE(fixture->programEnd.count, 1);
        QVERIFY(common().scriptEnded);
        QVERIFY(!forms->anyFormLoaded());
        QCOMPARE(commandsAfterPricing(), QStringList{QStringLiteral("FQQ2")});
        QVERIFY(fixture->messages.shown.isEmpty());

        // The hidden dialog is gone once the deferred deletions run; nothing else ends the program again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!hidden);
        QVERIFY(!form);
        driver->EndScript();
        QCOMPARE(fixture->programEnd.count, 1);
    }

    void aClosedTerminalEndsTheScriptAtLoad() {
        // The terminal goes away right after answering the pricing: the dialog must not be shown.
        afterSend = [this](const QString &) { host().setOnline(false); };
        start();
        QCOMPARE(fixture->programEnd.count, 1);
        QVERIFY(common().scriptEnded);
        QVERIFY(!forms->anyFormLoaded());
        QVERIFY(fixture->messages.shown.isEmpty());
    }

    // The dialog's only access key is the label's (Alt+P enters the box); Alt+R, shared on the fare update form,
    // carries nothing here: from each focus it moves nothing and presses nothing.
    void accessKeysFromEachFocus_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("to");
        for (const char *from : {"txtFareItem", "cmdOK", "cmdCancel"}) {
            QTest::addRow("Alt+R from %s", from) << from << int(Qt::Key_R) << from;
            QTest::addRow("Alt+P from %s", from) << from << int(Qt::Key_P) << "txtFareItem";
        }
    }
    void accessKeysFromEachFocus() {
        QFETCH(QString, from);
        QFETCH(int, key);
        QFETCH(QString, to);
        start();
        type(QStringLiteral("2")); // OK is enabled and can take the focus
        QSignalSpy oks(ok(), &QPushButton::clicked);
        QSignalSpy cancels(control<QPushButton>("cmdCancel"), &QPushButton::clicked);
        QWidget *start = dialog()->findChild<QWidget *>(from);
        start->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(start, Qt::Key(key), Qt::AltModifier);
        QCOMPARE(dialog()->focusWidget()->objectName(), to);
        QCOMPARE(oks.count(), 0);
        QCOMPARE(cancels.count(), 0);
        QVERIFY(dialog()->isVisible());
        QCOMPARE(box()->text(), QStringLiteral("2"));
    }
};

QTEST_MAIN(TestFrmFQQinput)
#include "tst_frmfqqinput.moc"
