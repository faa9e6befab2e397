// What the agent types on the fare update form is never swallowed, lost or sent wrong: a shared access key moves
// the focus and presses nothing, a date no calendar has is refused, OK waits for an emptied mandatory box, and a
// ticket designator greyed by a long fare basis comes back.

#include "fare/CommonConstants.h"
#include "forms/SharedAccessKeys.h"
#include "tests/forms/FareUpdateFormHarness.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

namespace {
constexpr quint32 kLightYellow = 8454143;
constexpr quint32 kWhite = 16777215;
constexpr quint32 kLightGrey = 12632256;
const QString kFormError = QStringLiteral("Tarifix form error");

// The letters that more than one caption of window carries as its access key.
QStringList sharedKeys(const QWidget *window) {
    QHash<QString, int> carriers;
    for (const QWidget *child : window->findChildren<QWidget *>()) {
        QString caption;
        if (const auto *label = qobject_cast<const QLabel *>(child); label && label->buddy())
            caption = label->text();
        else if (const auto *button = qobject_cast<const QAbstractButton *>(child))
            caption = button->text();
        const QKeySequence key = QKeySequence::mnemonic(caption);
        if (!key.isEmpty())
            ++carriers[key.toString()];
    }
    QStringList shared;
    for (auto it = carriers.cbegin(); it != carriers.cend(); ++it) {
        if (it.value() > 1)
            shared.append(it.key());
    }
    return shared;
}
} // namespace

class TestFrmTTIinputEntry : public QObject {
    Q_OBJECT

    std::unique_ptr<FareUpdateHarness> run;

    frmTTIinput *form() const { return run->form(); }
    QLineEdit *box(const char *name) const { return run->box(name); }
    FareRecord &fare() const { return run->fare(); }
    QList<RecordingPresenter::Shown> &shown() const { return run->fixture->messages.shown; }
    QString focused() const {
        QWidget *focus = form()->focusWidget();
        return focus ? focus->objectName() : QString();
    }

    void start() {
        run->startOnHost(FareUpdateHarness::scenario(QStringLiteral("sample")));
        QVERIFY(form());
    }
    void pressAltR() { QTest::keyClick(form()->focusWidget(), Qt::Key_R, Qt::AltModifier); }

    // The TTIS command's field (FB, BG, NA, ...) as sent.
    QString segmentField(const QString &field) const {
        const QStringList commands = run->ttiCommands();
        for (const QString &command : commands) {
            if (!command.startsWith(QLatin1String("TTIS")))
                continue;
            const qsizetype at = command.indexOf(QLatin1Char('/') + field + QLatin1Char('"'));
            if (at < 0)
                return {};
            const qsizetype from = at + field.size() + 2;
            return command.mid(from, command.indexOf(QLatin1Char('"'), from) - from);
        }
        return {};
    }

private slots:
    void init() { run = std::make_unique<FareUpdateHarness>(); }
    void cleanup() {
        run->finish();
        run.reset();
    }

    // --- shared access keys ---------------------------------------------------------------------------------

    // "Fa&re:" and "&Reset" share Alt+R; no other key of the form is shared.
    void onlyAltRIsShared() {
        start();
        QCOMPARE(sharedKeys(form()), QStringList{QKeySequence::mnemonic(QStringLiteral("&R")).toString()});
    }

    // Alt+R from each control that can have the focus: the first press goes to the next of the Fare box and Reset
    // in Tab order (round again), the second to the other one. Reset is never pressed, and the Fare box is entered
    // with its text selected, as its label's key enters it.
    void altRMovesInTabOrder_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("first");
        const QString fareBox = QStringLiteral("txtFare");
        const QString reset = QStringLiteral("cmdReset");
        // The Tab order; Apply is disabled while one row is selected and takes no focus.
        for (const char *name : {"lstSegList", "txtFareBasis", "txtTicketDes", "txtNVB", "txtNVA", "txtBG"})
            QTest::newRow(name) << QString::fromLatin1(name) << fareBox;
        QTest::newRow("txtFare") << fareBox << reset;
        for (const char *name : {"txtFareIdentifier", "txtEquiv", "txtSegRel", "txtPassRel", "txtTaxes", "txtFareCalc",
                                 "cmdOK", "cmdCancel"})
            QTest::newRow(name) << QString::fromLatin1(name) << reset;
        QTest::newRow("cmdReset") << reset << fareBox;
        QTest::newRow("txtSegment") << QStringLiteral("txtSegment") << fareBox;
    }
    void altRMovesInTabOrder() {
        QFETCH(QString, from);
        QFETCH(QString, first);
        start();
        QSignalSpy resets(run->button("cmdReset"), &QPushButton::clicked);
        QSignalSpy oks(run->button("cmdOK"), &QPushButton::clicked);
        const QStringList fareBasis = fare().astrFareBasis;
        form()->findChild<QWidget *>(from)->setFocus(Qt::OtherFocusReason);
        QCOMPARE(focused(), from);

        pressAltR();
        QCOMPARE(focused(), first);
        const QString second =
            first == QLatin1String("txtFare") ? QStringLiteral("cmdReset") : QStringLiteral("txtFare");
        pressAltR();
        QCOMPARE(focused(), second);
        pressAltR();
        QCOMPARE(focused(), first);

        QTest::qWait(250); // a button pressed by its key would be clicked by now
        QCOMPARE(resets.count(), 0);
        QCOMPARE(oks.count(), 0);
        QCOMPARE(fare().astrFareBasis, fareBasis);
        QVERIFY(shown().isEmpty());
        QVERIFY(!run->ended());
    }

    // The agent's case: from the segment list Alt+R and the fare typed next land in the Fare box (its text selected,
    // so the typing replaces it), and the segment's edits are kept.
    void theFareTypedAfterAltRLandsInTheFareBox() {
        start();
        run->typeOver(box("txtFareBasis"), QStringLiteral("yow"));
        run->list()->setFocus(Qt::TabFocusReason);
        pressAltR();
        QCOMPARE(box("txtFare")->selectedText(), box("txtFare")->text());
        QTest::keyClicks(form()->focusWidget(), QStringLiteral("nok999"));
        QCOMPARE(box("txtFare")->text(), QStringLiteral("NOK999"));
        QCOMPARE(box("txtFareBasis")->text(), QStringLiteral("YOW"));
        QVERIFY(run->ttiCommands().isEmpty());
    }

    // A key that only one caption carries keeps its meaning: a button's key presses it.
    void anUnsharedButtonKeyStillPressesTheButton() {
        start();
        run->clickRow(1);
        run->clickRow(2, Qt::ControlModifier); // Apply is enabled for several rows
        QSignalSpy applies(run->button("cmdApply"), &QPushButton::clicked);
        QTest::keyClick(run->list(), Qt::Key_A, Qt::AltModifier);
        QTRY_COMPARE(applies.count(), 1); // a button pressed by its key is clicked a moment later
    }

    // The rule itself: a disabled control is passed over, and a key that no caption carries leads nowhere.
    void nextCarrierPassesOverDisabledControls() {
        start();
        run->list()->setFocus(Qt::OtherFocusReason);
        box("txtFare")->setEnabled(false);
        QCOMPARE(SharedAccessKeys::nextCarrier(form(), QKeySequence::mnemonic(QStringLiteral("&R"))),
                 run->button("cmdReset"));
        QCOMPARE(SharedAccessKeys::nextCarrier(form(), QKeySequence::mnemonic(QStringLiteral("&Q"))), nullptr);
    }

    // --- dates that no calendar has ----------------------------------------------------------------------------

    void dates_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("date");
        QTest::addColumn<bool>("accepted");
        for (const char *name : {"NVA", "NVB"}) {
            const QString box = QString::fromLatin1(name);
            QTest::addRow("%s 31APR", name) << box << "31APR" << false;
            QTest::addRow("%s 31JUN", name) << box << "31JUN" << false;
            QTest::addRow("%s 30FEB", name) << box << "30FEB" << false;
            QTest::addRow("%s 29FEB (no year)", name) << box << "29FEB" << true;
            QTest::addRow("%s 31DEC", name) << box << "31DEC" << true;
        }
    }
    // On Apply to several rows: a refused date gets the form's message and nothing is stored.
    void dates() {
        QFETCH(QString, box);
        QFETCH(QString, date);
        QFETCH(bool, accepted);
        start();
        run->clickRow(1);
        run->clickRow(2, Qt::ControlModifier);
        const QStringList before = box == QLatin1String("NVA") ? fare().astrNVA : fare().astrNVB;
        run->typeOver(this->box(qPrintable(QStringLiteral("txt") + box)), date);
        QTest::mouseClick(run->button("cmdApply"), Qt::LeftButton);
        const QStringList after = box == QLatin1String("NVA") ? fare().astrNVA : fare().astrNVB;
        if (accepted) {
            QVERIFY(shown().isEmpty());
            QCOMPARE(after.value(1), date);
            QCOMPARE(after.value(2), date);
        } else {
            QCOMPARE(shown().size(), 1);
            QCOMPARE(shown().first().title, kFormError);
            QCOMPARE(shown().first().text, notEntered(box));
            QCOMPARE(after, before);
        }
    }

    // On OK with one row: a refused date gets the form's message and nothing goes to the host; an accepted one is
    // stored with the fare.
    void datesOnOK_data() { dates_data(); }
    void datesOnOK() {
        QFETCH(QString, box);
        QFETCH(QString, date);
        QFETCH(bool, accepted);
        start();
        run->typeOver(this->box(qPrintable(QStringLiteral("txt") + box)), date);
        QTest::mouseClick(run->button("cmdOK"), Qt::LeftButton);
        if (accepted) {
            QVERIFY(shown().isEmpty());
            QCOMPARE(run->ttiCommands().size(), 3);
            QVERIFY(segmentField(box == QLatin1String("NVA") ? QStringLiteral("NA") : QStringLiteral("NB"))
                        .startsWith(date + QLatin1Char(',')));
        } else {
            QCOMPARE(shown().size(), 1);
            QCOMPARE(shown().first().title, kFormError);
            QCOMPARE(shown().first().text, notEntered(box));
            QVERIFY(run->ttiCommands().isEmpty());
            QVERIFY(!run->ended());
        }
    }

    // --- OK and the mandatory boxes ----------------------------------------------------------------------------

    void emptiedMandatoryBoxHoldsOKBack_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("field"); // of the TTIS command
        QTest::addColumn<QString>("value");
        QTest::newRow("fare basis") << "txtFareBasis" << int(FareBox::FareBasis) << "FB"
                                    << "YOW";
        QTest::newRow("baggage") << "txtBG" << int(FareBox::BG) << "BG"
                                 << "2PC";
    }
    void emptiedMandatoryBoxHoldsOKBack() {
        QFETCH(QString, name);
        QFETCH(int, which);
        QFETCH(QString, field);
        QFETCH(QString, value);
        start();
        QLineEdit *mandatory = box(qPrintable(name));
        QPushButton *ok = run->button("cmdOK");
        QVERIFY(ok->isEnabled());

        // Emptied: light yellow, and OK disabled with it; neither Enter nor a click sends anything.
        run->typeOver(mandatory, QString());
        QCOMPARE(form()->boxColour(FareBox(which)), kLightYellow);
        QVERIFY(!ok->isEnabled());
        QTest::keyClick(mandatory, Qt::Key_Return);
        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(run->ttiCommands().isEmpty());
        QVERIFY(!run->ended());

        // Filled again before the row is left, OK comes back at once.
        QTest::keyClicks(mandatory, QStringLiteral("x"));
        QVERIFY(ok->isEnabled());
        run->typeOver(mandatory, QString());
        QVERIFY(!ok->isEnabled());

        // Moving to another row stores the empty value: OK stays disabled until a filled one is stored.
        run->clickRow(2);
        QVERIFY(!ok->isEnabled());
        run->clickRow(1);
        QCOMPARE(mandatory->text(), QString());
        QVERIFY(!ok->isEnabled());
        QTest::keyClicks(mandatory, value);
        QCOMPARE(form()->boxColour(FareBox(which)), kWhite);
        run->clickRow(2);
        run->clickRow(1);
        QVERIFY(ok->isEnabled());

        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(run->ttiCommands().size(), 3);
        const QStringList values = segmentField(field).split(QLatin1Char(','));
        QCOMPARE(values.value(0), value);
        for (int i = 0; i < 3; ++i)
            QVERIFY2(!values.value(i).isEmpty(), qPrintable(segmentField(field)));
    }

    // Several rows selected: the boxes are optional (white) and an empty box stores nothing, so OK stays enabled.
    void emptyBoxesOfSeveralRowsAreOptional() {
        start();
        run->clickRow(1);
        run->clickRow(2, Qt::ControlModifier);
        QCOMPARE(box("txtFareBasis")->text(), QString());
        QCOMPARE(form()->boxColour(FareBox::FareBasis), kWhite);
        QVERIFY(run->button("cmdOK")->isEnabled());
    }

    // --- the ticket designator ---------------------------------------------------------------------------------

    // Greyed and emptied while the fare basis is longer than 8 characters, with a help text that says why; the
    // typed designator comes back when the fare basis is shortened before the segment's values are stored.
    void typedDesignatorComesBack() {
        start();
        QLineEdit *designator = box("txtTicketDes");
        run->typeOver(designator, QStringLiteral("ch"));
        run->typeOver(box("txtFareBasis"), QStringLiteral("abcdefghi"));
        QVERIFY(!designator->isEnabled());
        QCOMPARE(designator->text(), QString());
        QCOMPARE(form()->boxColour(FareBox::TicketDes), kLightGrey);
        QVERIFY2(designator->toolTip().contains(QStringLiteral("fare basis is longer than 8 characters")),
                 qPrintable(designator->toolTip()));
        // The grey box takes no focus: its help text shows where the mouse rests on it.
        QTest::mouseMove(designator, QPoint(4, 4));
        QTest::mouseMove(designator, designator->rect().center());
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), designator->toolTip());
        QToolTip::hideText();

        QTest::keyClick(box("txtFareBasis"), Qt::Key_Backspace);
        QVERIFY(designator->isEnabled());
        QCOMPARE(designator->text(), QStringLiteral("CH"));
        QCOMPARE(form()->boxColour(FareBox::TicketDes), kWhite);
        QCOMPARE(designator->toolTip(), QString());

        QTest::mouseClick(run->button("cmdOK"), Qt::LeftButton);
        QCOMPARE(run->ttiCommands().size(), 3);
        QCOMPARE(fare().astrFareBasis.value(1), QStringLiteral("ABCDEFGH"));
        QCOMPARE(fare().astrTktDes.value(1), QStringLiteral("CH"));
    }

    // Once the segment's values are stored with the long fare basis, the designator is gone with them; and the one
    // held for a segment never comes back in another's box.
    void storedValuesEndTheHold() {
        start();
        run->typeOver(box("txtTicketDes"), QStringLiteral("ch"));
        run->typeOver(box("txtFareBasis"), QStringLiteral("abcdefghi"));
        run->clickRow(2); // stores segment 1 with no designator
        QCOMPARE(fare().astrTktDes.value(1), QString());
        run->typeOver(box("txtFareBasis"), QStringLiteral("abcdefghi"));
        QTest::keyClick(box("txtFareBasis"), Qt::Key_Backspace);
        QCOMPARE(box("txtTicketDes")->text(), QString());

        run->clickRow(1);
        QCOMPARE(box("txtFareBasis")->text(), QStringLiteral("ABCDEFGHI"));
        QTest::keyClick(box("txtFareBasis"), Qt::Key_Backspace);
        QCOMPARE(box("txtTicketDes")->text(), QString());
    }
};

QTEST_MAIN(TestFrmTTIinputEntry)
#include "tst_frmttiinput_entry.moc"
