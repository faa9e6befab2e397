#include "forms/MessageBoxPresenter.h"
#include "forms/TitleWidth.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

class TestMessageBoxPresenter : public QObject {
    Q_OBJECT

    // What the agent sees of the box that is open, plain or long; the box is then closed.
    struct Shown {
        QString title, text, code;
        bool plain = false;
        bool scrolls = false;
        bool fitsTheScreen = false;
    };
    static Shown closeShownBox() {
        Shown seen;
        QPointer<QWidget> box = QApplication::activeModalWidget();
        if (!box)
            return seen;
        seen.title = box->windowTitle();
        if (auto *message = qobject_cast<QMessageBox *>(box.data())) {
            seen.plain = true;
            seen.text = message->text();
            seen.code = message->informativeText();
        } else if (auto *area = box->findChild<QPlainTextEdit *>(QStringLiteral("messageText"))) {
            seen.text = area->toPlainText();
            if (auto *code = box->findChild<QLabel *>(QStringLiteral("messageCode")))
                seen.code = code->text();
            seen.scrolls = area->verticalScrollBar()->maximum() > 0;
        }
        const QRect available = box->screen()->availableGeometry();
        seen.fitsTheScreen = box->width() <= available.width() && box->height() <= available.height();
        box->close();
        return seen;
    }

    struct Seen {
        QString title;
        QString text;
        bool closedByRepeat = false;
        bool closedByEnter = false;
    };

    // Answers the box that the presenter shows: first with a repeat of a held Enter, then with a new Enter.
    static void answerWithAHeldEnter(Seen &seen) {
        QTimer::singleShot(0, [&seen] {
            QPointer<QWidget> box = QApplication::activeModalWidget();
            if (!box)
                return;
            seen.title = box->windowTitle();
            if (auto *message = qobject_cast<QMessageBox *>(box.data()))
                seen.text = message->text();
            else if (auto *area = box->findChild<QPlainTextEdit *>(QStringLiteral("messageText")))
                seen.text = area->toPlainText();
            QWidget *target = box->focusWidget() ? box->focusWidget() : box.data();
            QKeyEvent repeated(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
            QApplication::sendEvent(target, &repeated);
            seen.closedByRepeat = !box->isVisible();
            if (box->isVisible()) {
                QTest::keyClick(box->focusWidget() ? box->focusWidget() : box.data(), Qt::Key_Return);
                seen.closedByEnter = !box->isVisible();
            }
            if (box && box->isVisible())
                box->close();
        });
    }

private slots:
    // A message is not closed unread by a key the agent only kept down (the Enter that pressed OK and set off the
    // host's rejection, say); a new press of Enter closes it.
    void aHeldEnterDoesNotCloseTheMessage() {
        MessageBoxPresenter presenter;
        Seen seen;
        answerWithAHeldEnter(seen);
        presenter.showMessageBox(QStringLiteral("TTI response error"), QStringLiteral("first line\r\nsecond line"));
        QCOMPARE(seen.title, QStringLiteral("TTI response error"));
        QCOMPARE(seen.text, QStringLiteral("first line\nsecond line"));
        QVERIFY(!seen.closedByRepeat);
        QVERIFY(seen.closedByEnter);

        Seen script;
        answerWithAHeldEnter(script);
        presenter.showScriptMessage(225, QStringLiteral("Tarifix"),
                                    QStringLiteral("A general error has occurred.\rThe script will terminate."));
        QCOMPARE(script.text, QStringLiteral("A general error has occurred.\nThe script will terminate."));
        QVERIFY(!script.closedByRepeat);
        QVERIFY(script.closedByEnter);

        Seen long_;
        answerWithAHeldEnter(long_);
        const QString report = QStringLiteral("LINE\r").repeated(60) + QStringLiteral("The script will terminate.");
        presenter.showScriptMessage(9002, QStringLiteral("Tarifix"), report);
        QVERIFY(long_.text.endsWith(QStringLiteral("LINE\nThe script will terminate.")));
        QVERIFY(!long_.closedByRepeat);
        QVERIFY(long_.closedByEnter);
    }

    // The tool's own text is shown whole: a short one in a plain box, a long one (a report that lists the commands
    // of a 24-segment fare, many lines, the longest command a terminal takes) in a box whose text area scrolls and
    // that still fits the screen. The message keeps its last line.
    void theToolsOwnTextIsShownWhole_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("plain");
        QTest::addColumn<bool>("scrolls"); // more lines than the screen has room for
        QTest::newRow("two lines") << QStringLiteral("A general error has occurred.\rThe script will terminate.")
                                   << true << false;
        QStringList report{QStringLiteral("The terminal closed the link (QLocalSocket: Remote closed)."),
                           QStringLiteral("The stored fare was not completely written:")};
        QString lines, baggage;
        for (int i = 1; i <= 24; ++i) {
            lines += QStringLiteral("?,");
            baggage += QStringLiteral("20K,");
        }
        report.append(QStringLiteral("TTIS/TS\"?\"/LN\"%1\"/BG\"%2\"").arg(lines, baggage).repeated(4));
        report.append(QStringLiteral("The script will terminate."));
        QTest::newRow("24-segment report") << report.join(QStringLiteral("\r\n")) << false << false;
        QStringList many;
        for (int i = 0; i < 200; ++i)
            many.append(QStringLiteral("LINE %1").arg(i));
        QTest::newRow("200 lines") << many.join(QLatin1Char('\r')) << false << true;
        QTest::newRow("a terminal line of 4096")
            << QString(4096, QLatin1Char('T')) + QStringLiteral("\rEND") << false << false;
    }
    void theToolsOwnTextIsShownWhole() {
        QFETCH(QString, text);
        QFETCH(bool, plain);
        QFETCH(bool, scrolls);
        MessageBoxPresenter presenter;
        Shown seen;
        QTimer::singleShot(0, [&seen] { seen = closeShownBox(); });
        presenter.showScriptMessage(9002, QStringLiteral("Tarifix"), text);
        QString expected = text;
        expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        QCOMPARE(seen.text, expected);
        QCOMPARE(seen.plain, plain);
        QCOMPARE(seen.title, QStringLiteral("Tarifix"));
        QCOMPARE(seen.code, QStringLiteral("Message code: 9002"));
        QVERIFY2(seen.fitsTheScreen, "the box is larger than the screen");
        if (scrolls)
            QVERIFY(seen.scrolls);
    }

    // Something that should never reach a message (megabytes of text) is still shown, cut with a mark far
    // beyond the tool's longest message; control characters show as blanks, line breaks stay.
    void aRunawayTextIsStillBounded_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("start");
        QTest::addColumn<bool>("cut");
        QTest::newRow("one line of 4 MiB") << QString(4 * 1024 * 1024, QLatin1Char('x')) << "xxxx" << true;
        QString manyLines;
        for (int i = 0; i < 100000; ++i)
            manyLines += QStringLiteral("LINE %1\r").arg(i);
        QTest::newRow("100000 lines") << manyLines << "LINE 0\nLINE 1\n" << true;
        QTest::newRow("control characters") << QStringLiteral("A\x1b[2J\tB\u202eC\rD") << "A [2J B C\nD" << false;
    }
    void aRunawayTextIsStillBounded() {
        QFETCH(QString, text);
        QFETCH(QString, start);
        QFETCH(bool, cut);
        MessageBoxPresenter presenter;
        Shown seen;
        QTimer::singleShot(0, [&seen] { seen = closeShownBox(); });
        presenter.showMessageBox(QStringLiteral("Tarifix"), text);
        QVERIFY(seen.text.startsWith(start));
        QVERIFY2(seen.text.size() <= 70000, qPrintable(QString::number(seen.text.size())));
        QCOMPARE(seen.text.endsWith(QStringLiteral("[cut: %1 characters in all]").arg(text.size())), cut);
        for (const QChar c : std::as_const(seen.text))
            QVERIFY2(c == QLatin1Char('\n') || c.category() != QChar::Other_Control, "a control character is shown");
        QVERIFY(!seen.text.contains(QChar(0x202e)));
        QVERIFY(seen.fitsTheScreen);
    }

    // Each box is wide enough for the title bar to show its title whole ("Tarifix form error" over one short line
    // was cut to "Tarifix… m error"), the long box too; the text stays as it was.
    void wideEnoughForItsTitle_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("form error, one short line") << "Tarifix form error"
                                                    << "NVA: not entered correctly.\r\n";
        QTest::newRow("response error") << "TTI response error"
                                        << "The TTI command raised an error.\r\nCheck your input.";
        QTest::newRow("fare check, one word") << "Tarifix fare check"
                                              << "OK";
        QTest::newRow("long box") << "Tarifix form error" << QStringLiteral("LINE\r").repeated(60);
    }
    void wideEnoughForItsTitle() {
        QFETCH(QString, title);
        QFETCH(QString, text);
        MessageBoxPresenter presenter;
        int width = 0;
        Shown seen;
        QTimer::singleShot(0, [&] {
            if (QWidget *box = QApplication::activeModalWidget())
                width = box->width();
            seen = closeShownBox();
        });
        presenter.showMessageBox(title, text);
        QCOMPARE(seen.title, title);
        QVERIFY2(width >= TitleWidth::needed(title),
                 qPrintable(QStringLiteral("%1 < %2").arg(width).arg(TitleWidth::needed(title))));
        QVERIFY(seen.fitsTheScreen);
        QVERIFY(seen.text.startsWith(text.left(4)));
    }
};

QTEST_MAIN(TestMessageBoxPresenter)
#include "tst_messageboxpresenter.moc"
