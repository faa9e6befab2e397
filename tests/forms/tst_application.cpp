#include "forms/Application.h"
#include "hostlib/LocalSocketLink.h"
#include "tests/support/FakeTerminal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

namespace {

// What the agent saw of the one message of a run, read off the real message box.
struct SeenMessage {
    QString title;
    QString text;
    qint64 shownAfterMs = -1;
    int boxes = 0;
};
SeenMessage g_seen;
QElapsedTimer g_clock;

// Answers every message box of the run with OK, once it is shown, a plain one or one whose text area scrolls (a
// long message, or a line too long for a plain box); registered to run when the tool makes its application object.
void answerMessageBoxes() {
    auto *poll = new QTimer(QCoreApplication::instance());
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [] {
        auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        const auto *plain = qobject_cast<QMessageBox *>(box);
        const auto *area = box->findChild<QPlainTextEdit *>(QStringLiteral("messageText"));
        if (!plain && !area)
            return;
        ++g_seen.boxes;
        g_seen.title = box->windowTitle();
        g_seen.text = plain ? plain->text() : area->toPlainText();
        g_seen.shownAfterMs = g_clock.elapsed();
        box->accept();
    });
    poll->start();
}

} // namespace

// The whole tool, on the terminal's socket, with the real message boxes (offscreen).
class TestApplication : public QObject {
    Q_OBJECT

private slots:
    // A terminal that answers every request with megabytes of error text: the agent sees a short message, and the
    // tool ends normally after it.
    void hugeTerminalErrorEndsAsAShortMessage() {
        const QString words(LocalSocketLink::MaxReplyBytes - 200, QLatin1Char('E'));
        const QString name = FakeTerminal::uniqueName();
        FakeTerminal terminal(name, [&](const QJsonObject &request) { return FakeTerminal::refusal(request, words); });

        qAddPreRoutine(answerMessageBoxes);
        int argc = 1;
        char program[] = "tarifix";
        char *argv[] = {program, nullptr};
        g_clock.start();
        const int exitCode = runTarifix(argc, argv, [&name]() -> std::unique_ptr<HostLink> {
            return std::make_unique<LocalSocketLink>(name, 20000);
        });
        qInfo("the message was shown after %lld ms", g_seen.shownAfterMs);

        QCOMPARE(exitCode, 0);
        QCOMPARE(g_seen.boxes, 1);
        QCOMPARE(g_seen.title, QStringLiteral("Tarifix"));
        const QString prefix = QStringLiteral("The terminal could not carry out the request: ");
        QVERIFY2(g_seen.text.startsWith(prefix + QString(100, QLatin1Char('E'))), qPrintable(g_seen.text.left(100)));
        QVERIFY2(g_seen.text.size() < 1000, qPrintable(QString::number(g_seen.text.size())));
        QVERIFY(g_seen.text.contains(QStringLiteral("[cut: %1 characters in all]").arg(words.size())));
        QVERIFY(g_seen.text.endsWith(QStringLiteral("The script will terminate.")));
        QCOMPARE(terminal.requests().size(), 1); // the agent's last command was asked for; nothing was sent after
    }
};

QTEST_APPLESS_MAIN(TestApplication)
#include "tst_application.moc"
