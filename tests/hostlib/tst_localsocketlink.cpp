#include "hostlib/HostTerminal.h"
#include "hostlib/LibraryErrors.h"
#include "hostlib/LocalSocketLink.h"
#include "hostlib/ScriptServices.h"
#include "tests/support/FakeTerminal.h"
#include "tests/support/Recorders.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <QThread>

namespace {

// A terminal that answers like a real one: the last command, host displays, the booking.
FakeTerminal::Answer terminalAnswer(const QJsonObject &request) {
    const QString op = request.value(QStringLiteral("op")).toString();
    // Requests are told apart by "op". Whatever is not named here, "send" in these tests, falls
    // through to the command lookup below.
    if (op == QLatin1String("lastCommand"))
        return FakeTerminal::reply(request, QStringLiteral("fxp/s3-5"));
    if (op == QLatin1String("booking"))
        return FakeTerminal::reply(request, QStringLiteral("BOOKING 7XK4QP\n"));
    if (op == QLatin1String("refresh"))
        return FakeTerminal::reply(request, QString());
    const QString command = request.value(QStringLiteral("command")).toString();
    // A display of two pages: the first ends with the more-pages line.
    if (command == QLatin1String("FXP"))
        return FakeTerminal::reply(request, QStringLiteral("FXP\r\n\r\nPAGE ONE\r\n)\r\n"));
    // The link sends MD by itself to fetch the next page. This page has no closing ")" line, so
    // the paging ends here.
    if (command == QLatin1String("MD"))
        return FakeTerminal::reply(request, QStringLiteral("PAGE TWO\r\n"));
    return FakeTerminal::reply(request, command + QStringLiteral("\n\nINVALID FORMAT\n"));
}

// In milliseconds. The expected timeout message shows it as "0.3 seconds", so changing this value
// means changing those texts too.
constexpr int kShortWait = 300;

} // namespace

// Qt Test runs the private slots as tests and calls a slot once per row when a slot of the same
// name with _data exists. The class has no fields: terminals, links and names are local to each
// run, so the tests do not depend on their order.
class TestLocalSocketLink : public QObject {
    Q_OBJECT

private slots:
    void exchangesRequestsAndReplies() {
        const QString name = FakeTerminal::uniqueName();
        // The terminal must be listening before the link is built, because the link is expected to
        // be open straight after construction.
        FakeTerminal terminal(name, terminalAnswer);
        LocalSocketLink link(name, 5000);
        QVERIFY(link.isOpen());

        const LinkReply last = link.lastCommand();
        QVERIFY(last.ok);
        QCOMPARE(last.text, QStringLiteral("fxp/s3-5"));
        const LinkReply answer = link.sendCommand(QStringLiteral("FQQ2"));
        QVERIFY(answer.ok);
        QCOMPARE(answer.text, QStringLiteral("FQQ2\n\nINVALID FORMAT\n"));
        QVERIFY(link.refresh().ok);
        QCOMPARE(link.bookingDisplay().text, QStringLiteral("BOOKING 7XK4QP\n"));

        const QList<QJsonObject> requests = terminal.requests();
        QCOMPARE(requests.size(), 4);
        QStringList ops;
        for (qsizetype i = 0; i < requests.size(); ++i) {
            ops << requests.at(i).value(QStringLiteral("op")).toString();
            // Ids count up from 1 on each link, in the order of sending: the request at index 0
            // has id 1, the one at index 3 has id 4.
            QCOMPARE(requests.at(i).value(QStringLiteral("id")).toInt(), int(i + 1));
        }
        QCOMPARE(ops, (QStringList{"lastCommand", "send", "refresh", "booking"}));
        QCOMPARE(requests.at(1).value(QStringLiteral("command")).toString(), QStringLiteral("FQQ2"));
        // Only a "send" carries a command; for other operations the key is left out, not sent
        // empty.
        QVERIFY(!requests.at(0).contains(QStringLiteral("command")));
    }

    void collectsFurtherPages() {
        const QString name = FakeTerminal::uniqueName();
        FakeTerminal terminal(name, terminalAnswer);
        LocalSocketLink link(name, 5000);
        const LinkReply answer = link.sendCommand(QStringLiteral("FXP"));
        QVERIFY(answer.ok);
        // The more-pages line and the line break before it give way to a single "\n": "PAGE
        // ONE\r\n)\r\n" followed by "PAGE TWO\r\n" becomes "PAGE ONE\nPAGE TWO\r\n". The other
        // line breaks stay as the terminal sent them.
        QCOMPARE(answer.text, QStringLiteral("FXP\r\n\r\nPAGE ONE\nPAGE TWO\r\n"));
        const QList<QJsonObject> requests = terminal.requests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.at(1).value(QStringLiteral("command")).toString(), QStringLiteral("MD"));
    }

    // The further pages of a display share the call's bounded wait: a terminal that hands out page after page,
    // each just within the wait, fails the call like a silent one instead of holding the tool page by page.
    void pagesShareTheCallsBoundedWait() {
        const QString name = FakeTerminal::uniqueName();
        FakeTerminal terminal(name, [](const QJsonObject &request) {
            // 300 * 2 / 3 is 200 ms a page. The first page arrives in time, but the second would
            // be complete only after about 400 ms, past the 300 ms for the whole call. With a
            // fresh wait for each page the call would never end, since each page announces
            // another.
            QThread::msleep(kShortWait * 2 / 3);
            return FakeTerminal::reply(request, QStringLiteral("FXP\n\nPAGE\n)\n"));
        });
        LocalSocketLink link(name, kShortWait);
        const LinkReply answer = link.sendCommand(QStringLiteral("FXP"));
        QVERIFY(!answer.ok);
        QCOMPARE(answer.errorCode, LibraryErrors::LinkTimeout);
        QVERIFY(!link.isOpen());
    }

    void refusedRequestKeepsTheLinkOpen() {
        const QString name = FakeTerminal::uniqueName();
        FakeTerminal terminal(name, [](const QJsonObject &request) -> FakeTerminal::Answer {
            // Refresh succeeds so that the end of the test can show the same link still working
            // after the refusal.
            if (request.value(QStringLiteral("op")).toString() == QLatin1String("refresh"))
                return FakeTerminal::reply(request, QString());
            // A refusal is a well-formed reply: it repeats the request's id and sets "ok" to
            // false. Without the matching id the link would take it for an answer to another
            // request and close.
            const QJsonObject object{{QStringLiteral("id"), request.value(QStringLiteral("id"))},
                                     {QStringLiteral("ok"), false},
                                     {QStringLiteral("error"), QStringLiteral("HOST SESSION NOT SIGNED IN")}};
            return {FakeTerminal::frame(QJsonDocument(object).toJson())};
        });
        LocalSocketLink link(name, 5000);
        const LinkReply refused = link.sendCommand(QStringLiteral("FXP"));
        QVERIFY(!refused.ok);
        QCOMPARE(refused.errorCode, LibraryErrors::LinkFailed);
        QCOMPARE(refused.error,
                 QStringLiteral("The terminal could not carry out the request: HOST SESSION NOT SIGNED IN"));
        // "error" is the full sentence for the user, "refusal" just the terminal's own words.
        QCOMPARE(refused.refusal, QStringLiteral("HOST SESSION NOT SIGNED IN")); // it never reached the host
        QVERIFY(link.isOpen());
        QVERIFY(link.refresh().ok);
    }

    // A command whose first page came back reached the host: a refusal of a further page (MD) fails the call, but
    // is no refusal of the command. The terminal then names no refusal; after a call that goes through, neither.
    void refusedFurtherPageIsNoRefusalOfTheCommand() {
        const QString name = FakeTerminal::uniqueName();
        FakeTerminal terminal(name, [](const QJsonObject &request) -> FakeTerminal::Answer {
            const QString command = request.value(QStringLiteral("command")).toString();
            if (command == QLatin1String("MD"))
                return FakeTerminal::refusal(request, QStringLiteral("NO MORE PAGES"));
            if (command == QLatin1String("FXP"))
                return FakeTerminal::reply(request, QStringLiteral("FXP\nPAGE 1\n)\n"));
            if (command == QLatin1String("XX"))
                return FakeTerminal::refusal(request, QStringLiteral("NOT SIGNED IN"));
            return FakeTerminal::reply(request, QStringLiteral("OK"));
        });
        RecordingPresenter presenter;
        ScriptServices services(presenter);
        HostTerminal host(services, std::make_unique<LocalSocketLink>(name, 20000));
        // This first refusal fills LastRefusal(), so that the empty value after FXP proves it was
        // cleared and not merely never set.
        QVERIFY_THROWS_EXCEPTION(ScriptError, host.SendCommand(QStringLiteral("XX")));
        QCOMPARE(host.LastRefusal(), QStringLiteral("NOT SIGNED IN"));
        QVERIFY_THROWS_EXCEPTION(ScriptError, host.SendCommand(QStringLiteral("FXP")));
        QCOMPARE(services.ErrorText(), QStringLiteral("The terminal could not carry out the request: NO MORE PAGES"));
        QCOMPARE(host.LastRefusal(), QString());
        // Sets the refusal once more; otherwise the final check would pass on the empty value left
        // by FXP, whether or not a successful call clears it.
        QVERIFY_THROWS_EXCEPTION(ScriptError, host.SendCommand(QStringLiteral("XX")));
        QCOMPARE(host.SendCommand(QStringLiteral("TQT")), QStringLiteral("OK"));
        QCOMPARE(host.LastRefusal(), QString());
    }

    // The terminal's words reach the agent bounded: a few hundred characters with a mark that they were cut, and
    // no control characters of the terminal's; the link stays open, as after any refusal.
    void refusalWordsAreShownBounded_data() {
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("shown");
        const QString prefix = QStringLiteral("The terminal could not carry out the request: ");
        QTest::newRow("short words unchanged") << "NOT SIGNED IN" << prefix + "NOT SIGNED IN";
        // Characters are replaced one for one: "\r\n" gives two blanks, the tab, the escape
        // character and the direction override U+202E one each. The printable "[2J" after the
        // escape stays.
        QTest::newRow("control characters as blanks")
            << QStringLiteral("LINE ONE\r\nLINE\tTWO\x1b[2J\u202eX") << prefix + "LINE ONE  LINE TWO [2J X";
        // Just inside the link's size limit, with the framing of the reply.
        const qsizetype huge = LocalSocketLink::MaxReplyBytes - 200;
        // The first 300 characters are kept and the mark gives the full length. A "W" takes one
        // byte in UTF-8, so the words fill all but 200 bytes of the limit, which leaves room for
        // the other fields of the reply.
        QTest::newRow("4 MiB of text") << QString(huge, QLatin1Char('W'))
                                       << prefix + QString(300, QLatin1Char('W')) +
                                              QStringLiteral(" ... [cut: %1 characters in all]").arg(huge);
    }
    void refusalWordsAreShownBounded() {
        QFETCH(QString, words);
        QFETCH(QString, shown);
        const QString name = FakeTerminal::uniqueName();
        // The answer function refers to words, which is declared earlier and so outlives the
        // terminal.
        FakeTerminal terminal(name, [&](const QJsonObject &request) { return FakeTerminal::refusal(request, words); });
        RecordingPresenter presenter;
        ScriptServices services(presenter);
        HostTerminal host(services, std::make_unique<LocalSocketLink>(name, 20000));
        QVERIFY_THROWS_EXCEPTION(ScriptError, host.SendCommand(QStringLiteral("FXP")));
        QCOMPARE(services.ErrorNumber(), LibraryErrors::LinkFailed);
        QCOMPARE(services.ErrorText(), shown);
        // LastRefusal() holds the shortened and cleaned words too, without the prefix. The first
        // ": " is the one that ends the prefix, so the one inside "[cut: " does not disturb the
        // split.
        QCOMPARE(host.LastRefusal(), shown.mid(shown.indexOf(QStringLiteral(": ")) + 2));
        QVERIFY(host.IsOpen());
    }

    void failsOnABrokenPeer_data() {
        // The number picks the branch of the switch in the test; 0 means that no terminal is
        // started. The text column holds just the start of the expected message.
        QTest::addColumn<int>("behaviour");
        QTest::addColumn<qint32>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("no terminal") << 0 << LibraryErrors::LinkFailed << "The terminal cannot be reached";
        QTest::newRow("closes the link") << 1 << LibraryErrors::LinkFailed << "The terminal closed the link";
        QTest::newRow("silent") << 2 << LibraryErrors::LinkTimeout << "The terminal did not answer within 0.3 seconds.";
        QTest::newRow("half a reply") << 3 << LibraryErrors::LinkTimeout << "The terminal did not answer";
        QTest::newRow("too large") << 4 << LibraryErrors::LinkFailed << "The terminal's answer is too large";
        QTest::newRow("not JSON") << 5 << LibraryErrors::LinkFailed << "The terminal's answer could not be read.";
        QTest::newRow("no ok") << 6 << LibraryErrors::LinkFailed << "The terminal's answer could not be read.";
        QTest::newRow("text not a text") << 7 << LibraryErrors::LinkFailed
                                         << "The terminal's answer could not be read.";
        QTest::newRow("another id") << 8 << LibraryErrors::LinkFailed << "The terminal answered another request.";
    }
    void failsOnABrokenPeer() {
        QFETCH(int, behaviour);
        QFETCH(qint32, code);
        QFETCH(QString, text);
        const QString name = FakeTerminal::uniqueName();
        const auto json = [](const QJsonObject &object) {
            return FakeTerminal::frame(QJsonDocument(object).toJson(QJsonDocument::Compact));
        };
        std::unique_ptr<FakeTerminal> terminal;
        if (behaviour > 0) {
            terminal = std::make_unique<FakeTerminal>(name, [&](const QJsonObject &request) -> FakeTerminal::Answer {
                const QJsonValue id = request.value(QStringLiteral("id"));
                switch (behaviour) {
                case 1:
                    // No bytes, and the flag that makes the terminal close the connection. The
                    // next case sends nothing either but keeps it open, so the link runs into its
                    // wait.
                    return {{}, true};
                case 2:
                    return {};
                case 3:
                    // With the last three bytes missing, the frame is shorter than its length
                    // says. The link keeps waiting for the rest and times out instead of reading
                    // what it has.
                    return {FakeTerminal::reply(request, QStringLiteral("FXP")).bytes.chopped(3)};
                case 4:
                    // Overwrites the frame's leading four-byte length, highest byte first:
                    // 0x10000000 announces 268435456 bytes while 64 follow. The link must refuse
                    // on the announced length without waiting for the data. The explicit size 4 is
                    // needed because the literal contains zero bytes.
                    return {FakeTerminal::frame(QByteArray(64, 'x')).replace(0, 4, QByteArray("\x10\x00\x00\x00", 4))};
                case 5:
                    return {FakeTerminal::frame("<html>not json</html>")};
                case 6:
                    return {json({{QStringLiteral("id"), id}, {QStringLiteral("text"), QStringLiteral("X")}})};
                case 7:
                    return {
                        json({{QStringLiteral("id"), id}, {QStringLiteral("ok"), true}, {QStringLiteral("text"), 7}})};
                default:
                    // The first request has id 1 and is answered with id 2. "ok" is true, so it is
                    // the id that makes the call fail.
                    return {json({{QStringLiteral("id"), id.toInt() + 1}, {QStringLiteral("ok"), true}})};
                }
            });
        }
        LocalSocketLink link(name, kShortWait);
        const LinkReply first = link.sendCommand(QStringLiteral("FXP"));
        QVERIFY(!first.ok);
        QCOMPARE(first.errorCode, code);
        QVERIFY2(first.error.startsWith(text), qPrintable(first.error));
        QVERIFY(first.refusal.isEmpty()); // the host may or may not have seen the command
        // Closed for good: every later call fails at once with the same error.
        QVERIFY(!link.isOpen());
        // A different operation from the first, which shows that the error is kept by the link and
        // not tied to the call that failed.
        const LinkReply again = link.lastCommand();
        QVERIFY(!again.ok);
        QCOMPARE(again.errorCode, code);
        QCOMPARE(again.error, first.error);
        // Two calls were made but one request arrived: the closed link fails the second without
        // sending it.
        if (terminal)
            QCOMPARE(terminal->requests().size(), behaviour == 0 ? 0 : 1);
    }

    void terminalRecordsTheLinksErrorAndFails() {
        const QString name = FakeTerminal::uniqueName();
        FakeTerminal silent(name, [](const QJsonObject &) { return FakeTerminal::Answer{}; });
        RecordingPresenter presenter;
        ScriptServices services(presenter);
        HostTerminal terminal(services, std::make_unique<LocalSocketLink>(name, kShortWait));
        // The host object turns a failed reply into a ScriptError and records number, title and
        // text in the services, where a script can read them after the throw.
        QVERIFY_THROWS_EXCEPTION(ScriptError, terminal.SendCommand(QStringLiteral("FXP")));
        QCOMPARE(services.ErrorNumber(), LibraryErrors::LinkTimeout);
        QCOMPARE(services.ErrorTitle(), QStringLiteral("Tarifix"));
        QCOMPARE(services.ErrorText(), QStringLiteral("The terminal did not answer within 0.3 seconds."));
        QVERIFY(!terminal.IsOpen());
    }

    // A test process whose stand-in terminals passed commands on to the simulated host on their own threads ends as
    // soon as it returns from main, however many of those threads have come and gone: none leaves behind anything
    // that the end of the process waits for.
    void processEndsAfterItsTerminalThreads_data() {
        QTest::addColumn<int>("rounds");
        QTest::newRow("one terminal") << 1;
        QTest::newRow("twenty terminals, one after another") << 20;
    }
    void processEndsAfterItsTerminalThreads() {
        QFETCH(int, rounds);
        QProcess helper;
        helper.start(QStringLiteral(TARIFIX_TERMINALTHREADS_HELPER), {QString::number(rounds)});
        QVERIFY2(helper.waitForStarted(10000), qPrintable(helper.errorString()));
        // Well beyond the helper's own time (under a second, under Wine too) on a busy machine.
        const bool ended = helper.waitForFinished(20000);
        // A helper that hangs is ended here, and its output is still read below, so that the
        // failure message shows how far it got.
        if (!ended) {
            helper.kill();
            helper.waitForFinished(5000);
        }
        // Trimming removes the line end, which differs between platforms.
        const QByteArray printed = helper.readAllStandardOutput().trimmed();
        QVERIFY2(ended, "still running 20 s after it started; it printed: " + printed);
        // Checked before the exit code, which has no meaning after a crash.
        QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
        QCOMPARE(helper.exitCode(), 0);
        // The helper reports four answers a round: 20 rounds must print "answered 80". A process
        // that ended early without doing its work would fail here.
        QCOMPARE(printed, QStringLiteral("answered %1").arg(rounds * 4).toUtf8());
    }
};

// Runs the tests with a core application, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestLocalSocketLink)
#include "tst_localsocketlink.moc"
