/*
 * Drives the clipboard window and the clipboard link through real waits, standing in for the
 * agent. Each wait blocks its caller while events still run, so a test first arms a timer that
 * will copy a text, press Esc or close the window, and then starts the wait. What the window
 * showed is recorded inside that timer callback, and the checks follow once the wait has returned.
 * The tests share the system clipboard, which is reset before each of them.
 */
#include "forms/ClipboardWindow.h"
#include "hostlib/HostLink.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

namespace {

const QString kCommand = QStringLiteral("TTIC/TS\"1\"/FC\"OSL SK CPH100.00NUC100.00END\"");

// What the agent sees in the window while it waits.
struct Seen {
    bool visible = false;
    bool modal = false;
    bool onTop = false;
    QString title;
    QStringList labels;
    QString command;
    bool commandShown = false;
};

// Takes a snapshot of the window that is modal at this moment, so it has to be called from a timer
// during a wait. With no such window the defaults come back, all flags false, and the caller's
// checks on visibility fail.
Seen look() {
    Seen seen;
    auto *window = qobject_cast<ClipboardWindow *>(QApplication::activeModalWidget());
    if (!window)
        return seen;
    seen.visible = window->isVisible();
    seen.modal = window->windowModality() == Qt::ApplicationModal;
    seen.onTop = window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    seen.title = window->windowTitle();
    // Hidden labels are left out, so a notice that is not shown is missing from the list instead
    // of appearing as an empty string.
    for (QLabel *label : window->findChildren<QLabel *>())
        if (label->isVisible())
            seen.labels.append(label->text());
    auto *command = window->findChild<QPlainTextEdit *>();
    seen.command = command->toPlainText();
    seen.commandShown = command->isVisible();
    return seen;
}

// Ends a wait that nothing else ends, so that a failing test does not hang.
void guard() {
    // Armed before the wait, because the caller is blocked from then on. The Esc makes
    // waitForChange return false, which a test expecting a change reports as a failure.
    QTimer::singleShot(5000, [] {
        if (QWidget *window = QApplication::activeModalWidget())
            QTest::keyClick(window, Qt::Key_Escape);
    });
}

} // namespace

class TestClipboardWindow : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test and each data row. The known text makes a later copy a real change,
    // and lets a stopped wait be checked for leaving the clipboard alone.
    void init() { QGuiApplication::clipboard()->setText(QStringLiteral("before")); }

    void showsTheRequestUntilTheClipboardChanges() {
        ClipboardWindow window;
        Seen seen;
        // The snapshot comes before the copy, since the copy is what ends the wait.
        QTimer::singleShot(50, [&] {
            seen = look();
            QGuiApplication::clipboard()->setText(QStringLiteral("the answer"));
        });
        guard();
        const bool changed =
            window.waitForChange({QStringLiteral("2 of 3: fare calculation"), kCommand, QStringLiteral("Paste it")},
                                 QStringLiteral("The text copied is not the answer."));
        QVERIFY(changed);
        QVERIFY(seen.visible);
        QVERIFY(seen.modal); // the form cannot be used (OK pressed again) while the link waits
        QVERIFY(seen.onTop);
        QCOMPARE(seen.title, QStringLiteral("Tarifix (clipboard)"));
        QVERIFY(seen.commandShown);
        QCOMPARE(seen.command, kCommand);
        // The first three texts were passed to waitForChange; the Esc hint is the window's own.
        for (const QString &text :
             {QStringLiteral("2 of 3: fare calculation"), QStringLiteral("Paste it"),
              QStringLiteral("The text copied is not the answer."), QStringLiteral("Esc stops the run.")})
            QVERIFY2(seen.labels.contains(text), qPrintable(seen.labels.join(QLatin1Char('|'))));

        // The window stays up between two waits of the link; dismissing it hides it.
        QVERIFY(window.isVisible());
        window.dismiss();
        QVERIFY(!window.isVisible());
    }

    void aDisplayToCopyShowsNoCommandNorEmptyNotice() {
        ClipboardWindow window;
        Seen seen;
        QTimer::singleShot(50, [&] {
            seen = look();
            QGuiApplication::clipboard()->setText(QStringLiteral("BOOKING"));
        });
        guard();
        QVERIFY(window.waitForChange({QStringLiteral("Copy the booking display"), QString(), QStringLiteral("Copy")},
                                     QString()));
        QVERIFY(!seen.commandShown);
        // Compares the whole list in order, so an extra empty label for the missing notice would
        // fail here.
        QCOMPARE(seen.labels, (QStringList{"Copy the booking display", "Copy", "Esc stops the run."}));
    }

    void escapeAndTheCloseBoxStopTheWait_data() {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("Esc") << false;
        QTest::newRow("close box") << true;
    }
    void escapeAndTheCloseBoxStopTheWait() {
        QFETCH(bool, closeBox);
        ClipboardWindow window;
        QTimer::singleShot(50, [&] {
            if (closeBox)
                window.close();
            else
                QTest::keyClick(&window, Qt::Key_Escape);
        });
        guard();
        QVERIFY(!window.waitForChange({QStringLiteral("1 of 3: fare"), kCommand, QString()}, QString()));
        // The wait itself does not leave its command on the clipboard, even though one was passed
        // in.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    }

    // The link of --clipboard on the system's clipboard: its own command on the clipboard is not the answer, the
    // agent's copy is.
    void theLinkTakesTheAgentsCopyNotItsOwnCommand() {
        // Copied before the link is asked, because no timer is armed yet to supply a text during
        // lastCommand. The first line, FXP, is what comes back as the command.
        QGuiApplication::clipboard()->setText(QStringLiteral("FXP\n\nPRICE LINE 01   PAX 1     ADT\n"));
        std::unique_ptr<HostLink> link = openClipboardLink();
        const LinkReply last = link->lastCommand();
        QVERIFY(last.ok);
        QCOMPARE(last.text, QStringLiteral("FXP"));

        QString onClipboard;
        QTimer::singleShot(PollWait, [&] {
            // Read before the next line overwrites it; this is the proof that the link had put its
            // command there for the agent to paste.
            onClipboard = QGuiApplication::clipboard()->text();
            QGuiApplication::clipboard()->setText(QStringLiteral("> CTY LHR\r\nAIRPORT LHR  CITY LON\r\n"));
        });
        guard();
        const LinkReply reply = link->sendCommand(QStringLiteral("CTY LHR"));
        QCOMPARE(onClipboard, QStringLiteral("CTY LHR"));
        QVERIFY(reply.ok);
        // The copied "> CTY LHR\r\n" arrives as "CTY LHR\n": the prompt is dropped and line ends
        // become plain newlines.
        QCOMPARE(reply.text, QStringLiteral("CTY LHR\nAIRPORT LHR  CITY LON\n"));
        QVERIFY(link->isOpen());
    }

private:
    // Longer than the window's own look at the clipboard: a wake-up on the tool's own text must not end the wait.
    static constexpr int PollWait = ClipboardWindow::PollMs * 2 + 100;
};

QTEST_MAIN(TestClipboardWindow)
#include "tst_clipboardwindow.moc"
