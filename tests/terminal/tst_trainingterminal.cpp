// The training terminal as the agent meets it: the real program, fed lines on its standard input, its answers read
// from its standard output. Starting the tool uses a stand-in (fake_tarifix) that crashes, hangs, stores a fare or
// breaks the link's rules on request.

#include "hostlib/HostLink.h"
#include "terminal/LineReader.h"
#include "terminal/TerminalLinkServer.h"
#include "terminal/TerminalText.h"
#include "terminal/ToolLocator.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The tool keeps every command it sends or saves for the agent within what this terminal takes, over the link and
// typed at its prompt.
static_assert(TerminalLinkServer::MaxCommandLength == HostLink::MaxCommandChars);
// Both limits are compared while compiling, so changing one without the other stops the build and
// not a test run. The row with a line of 5000 characters below relies on this limit being smaller
// than that.
static_assert(LineReader::MaxLineBytes == HostLink::MaxCommandChars);

namespace {

// Upper limit in milliseconds for one waitFor() or finished() call, not for a whole test: a row
// with seven steps may take several times as long. It is no fixed delay, since both return as soon
// as they have their answer.
constexpr int kStepWaitMs = 15000;

// The sample booking with displays cut into pages of six lines.
QString writePagedScenario(const QTemporaryDir &dir) {
    QFile sample(QStringLiteral(TARIFIX_SOURCE_DIR "/hostsim/scenarios/sample.json"));
    // QVERIFY cannot be used here, because it leaves the enclosing function without a value and
    // this one returns a QString. qFatal ends the whole test program instead.
    if (!sample.open(QIODevice::ReadOnly))
        qFatal("cannot read the sample scenario");
    QJsonObject object = QJsonDocument::fromJson(sample.readAll()).object();
    // Only this one key is added or replaced. The booking itself stays that of the sample, so the
    // paged rows can expect the same flights and fares as the others.
    object.insert(QStringLiteral("pageLines"), 6);
    const QString path = dir.filePath(QStringLiteral("paged.json"));
    QFile out(path);
    // write() gives -1 on failure, and 0 would mean an empty file, so both count as errors. The
    // file is flushed and closed when `out` goes out of scope, before the caller can hand the path
    // to the terminal.
    if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(object).toJson()) <= 0)
        qFatal("cannot write the paged scenario");
    return path;
}

// True when a client can still connect to the local socket or named pipe of that name.
bool reachable(const QString &name) {
    // The wait blocks for up to a second and needs no running event loop. A connection that does
    // succeed is dropped again when the socket goes out of scope on return.
    QLocalSocket socket;
    socket.connectToServer(name);
    return socket.waitForConnected(1000);
}

// The terminal program, run for one test and ended by its process id when the test is over.
class TerminalRun {
public:
    // Environment and channel mode take effect only at start(), so they are set first. The
    // separate channels keep error text out of m_output, where it could land in the middle of an
    // expected answer. start() reports no failure by itself, so each test asks started() next.
    TerminalRun(const QStringList &arguments, const QProcessEnvironment &environment) {
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QStringLiteral(TERMINAL_BIN), arguments);
    }
    // A failed QVERIFY returns from the test at once and can leave the terminal running. It is
    // then killed and waited for here, before the QProcess member is destroyed. After finished()
    // has succeeded there is nothing left to do.
    ~TerminalRun() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    bool started() { return m_process.waitForStarted(5000); }
    // write() only queues the bytes. They reach the program while one of the blocking waits of
    // QProcess runs, so a typed line takes effect during the next waitFor() or finished().
    void type(const QString &line) { m_process.write(line.toUtf8() + '\n'); }
    // Lines still queued are delivered before the channel closes, so the program sees the end of
    // input after the last typed line and not in place of it.
    void endInput() { m_process.closeWriteChannel(); }

    // Waits until `expected` appears in the output after what earlier waits consumed; true when it did.
    bool waitFor(const QString &expected) {
        const QDeadlineTimer deadline(kStepWaitMs);
        for (;;) {
            m_output += QString::fromUtf8(m_process.readAllStandardOutput());
            // The search covers everything since the last match, not just the newest read. An
            // answer that arrives as "TST 1 CR" and then "EATED" is therefore still found once the
            // second piece has been appended.
            const qsizetype at = m_output.indexOf(expected, m_consumed);
            if (at >= 0) {
                // Moving past the match keeps one piece of output from satisfying two steps, and
                // makes the steps check order. With m_consumed at 10 and a 5 character text found
                // at 14, the next search starts at 19, and whatever stood between 10 and 14 is
                // skipped.
                m_consumed = at + expected.size();
                return true;
            }
            // This test comes after the read and the search on purpose: when the program has just
            // ended, its last output is still looked at before the wait is given up.
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
                return false;
            // The result is ignored, because running out of these 100 ms only means another round.
            // The short slice lets the loop notice the overall deadline and the end of the
            // process.
            m_process.waitForReadyRead(100);
        }
    }
    // Nothing here closes the input, so a caller whose program reads until end of input must call
    // endInput() first. False means that the program did not end in time or did not end normally.
    bool finished(int *exitCode) {
        if (!m_process.waitForFinished(kStepWaitMs))
            return false;
        // Output written after the last waitFor() is collected here. Without it, output() would
        // miss the end of the run, both in failure messages and in the closing check of
        // agentSession().
        m_output += QString::fromUtf8(m_process.readAllStandardOutput());
        *exitCode = m_process.exitCode();
        // An exit code means something only after a normal exit, so a terminal that crashed is
        // reported as false whatever number was stored in `exitCode`.
        return m_process.exitStatus() == QProcess::NormalExit;
    }
    QString output() const { return m_output; }
    // Reading empties the error channel, so a second call returns only what has arrived since.
    // output() in contrast keeps the whole text of the run.
    QString errors() { return QString::fromUtf8(m_process.readAllStandardError()); }

private:
    QProcess m_process;
    QString m_output;
    // Index into m_output just behind the last match. It never moves back.
    qsizetype m_consumed = 0;
};

// Builds the environment of the terminal, starting from that of the test run. The display
// variables are removed in both cases so that the result does not depend on the machine: with
// `display` the offscreen platform is chosen, which needs no screen, and without it none of the
// three variables is set.
QProcessEnvironment environmentFor(const QString &mode, bool display) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    if (display)
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    else
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("FAKE_TARIFIX_MODE"), mode);
    return environment;
}

} // namespace

// Each test or data row starts its own terminal process, so a stored fare or an armed rejection
// cannot leak into the next one. Only the temporary folder and the paged scenario in it are
// shared.
class TestTrainingTerminal : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Set once by initTestCase(), which Qt Test runs before the other slots. The rows name it by
    // the marker "PAGED", which agentSession() replaces with this path.
    QString pagedScenario;

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        pagedScenario = writePagedScenario(dir);
    }

    // Each step is "INPUT => EXPECTED": the line typed (none when empty), then a text that must follow in the
    // output. The terminal must stay usable to the end, and end with status 0 when its input ends.
    void agentSession_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("tool"); // empty: the stand-in; otherwise the --tool path
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("display");
        QTest::addColumn<QStringList>("steps");

        const QString paged = QStringLiteral("PAGED");
        // The first page comes to six lines: the echoed command, an empty line, the price line, an
        // empty line, the column heading and the ")" that announces more. The last page ends in
        // the prompt without ")", and a further MD then finds nothing to scroll. The lower case
        // "md" must work too, and MD itself becomes the last command.
        QTest::newRow("paging one page at a time")
            << paged << QString() << QString() << true
            << QStringList{
                   QStringLiteral("FXP/S3-5/P1-2 => FXP/S3-5/P1-2\n\nPRICE LINE 01   PAX 1-2   ADT   LAST TKT "
                                  "14MAR\n\n  CTY AL FLGT BK DATE  FARE BASIS      NVB   NVA   BG  TKTDES\n)\n"),
                   QStringLiteral("MD =>   OSL SK 1462 M  12MAR MPRONO          12MAR 12MAR 1PC\n"),
                   QStringLiteral(" => \n)\n"),
                   QStringLiteral("md => FARE  F   NOK      4500\n"),
                   QStringLiteral("MD => TICKETS ARE NON-REFUNDABLE\n> "),
                   QStringLiteral("MD => MD\n\nNOTHING TO SCROLL\n"),
                   QStringLiteral("!last => Last command: MD\n")};
        QTest::newRow("a paged display reaches the tool whole")
            << paged << QString() << QStringLiteral("pages") << true
            << QStringList{QStringLiteral("!tarifix => [tarifix] MD\n"),
                           QStringLiteral(" => Tarifix ended with exit status 0.\nNothing was stored on the host.\n")};
        // The order matters: TQT must find nothing before the TTI line creates TST 1, and tqt1
        // must show it afterwards. The closing !last still gives TQT1, in capitals, which shows
        // that !fares in between did not count as a host command.
        QTest::newRow("the booking, a city and a stored fare typed by hand")
            << QString() << QString() << QString() << true
            << QStringList{QStringLiteral("rt =>   5  BA  766 M  19MAR LHROSL HK2  1705 2020\n"),
                           QStringLiteral("CTY LHR => AIRPORT LHR  CITY LON\n"),
                           QStringLiteral("TQT => NO STORED FARE\n"),
                           QStringLiteral(R"(TTIF/EQ""/PA""/SA""/FI"F"/FA"NOK4500" => TST 1 CREATED)"),
                           QStringLiteral(R"(tqt1 => TST 1   3 FLIGHT LINES)"),
                           QStringLiteral(R"(!fares => STORED FARES [{"equivalent":"","fare":"NOK4500",)"),
                           QStringLiteral("!last => Last command: TQT1\n")};
        QTest::newRow("unknown and malformed local commands")
            << QString() << QString() << QString() << true
            << QStringList{QStringLiteral("!frobnicate now => Unknown local command \"!frobnicate now\". !help lists"),
                           QStringLiteral("! => Unknown local command \"!\"."),
                           QStringLiteral("!stop now => !stop takes no argument"),
                           QStringLiteral("!reject => !reject takes one argument"),
                           QStringLiteral("!reject 4 => !reject takes the number of a TTI command"),
                           QStringLiteral("!stop => Tarifix is not running."),
                           QStringLiteral("!help => !tarifix     start Tarifix"),
                           QStringLiteral("HELLO => HELLO\n\nINVALID FORMAT\n")};
        // The input is an escape character followed by "[A", which many terminals send for the
        // arrow up key. The message shows the escape as a dot, and the unchanged last command
        // shows that the line had no effect.
        QTest::newRow("control characters typed")
            << QString() << QString() << QString() << true
            << QStringList{QStringLiteral("\x1b[A => The line holds control characters (.[A) and was not sent"),
                           QStringLiteral("!last => Last command: FXP/S3-5/P1-2\n")};
        // The RT that follows shows that the end of the long line is recognised and the next line
        // is read as a fresh command.
        QTest::newRow("a line too long for the terminal")
            << QString() << QString() << QString() << true
            << QStringList{QStringLiteral("%1 => The line was not taken: it is 5000 bytes long")
                               .arg(QString(5000, QLatin1Char('A'))),
                           QStringLiteral("RT => BOOKING 7XK4QP")};
        // The expected path goes through the same absolute and native form that the message uses,
        // so the row also holds on Windows, where a drive and backslashes appear.
        QTest::newRow("tool binary missing")
            << QString() << QStringLiteral("/nonexistent/tarifix") << QString() << true
            << QStringList{QStringLiteral("!tarifix => The Tarifix program was not found (%1). Give its path with "
                                          "--tool PATH.")
                               .arg(QDir::toNativeSeparators(
                                   QFileInfo(QStringLiteral("/nonexistent/tarifix")).absoluteFilePath())),
                           QStringLiteral("RT => BOOKING 7XK4QP")};
        QTest::newRow("tool that is not a program")
            << QString() << QStringLiteral(TARIFIX_SOURCE_DIR "/hostsim/scenarios/sample.json") << QString() << true
            << QStringList{QStringLiteral("!tarifix => is not an executable file."),
                           QStringLiteral("RT => BOOKING 7XK4QP")};
        // The mode is the same as in the row for an error status below. Only the missing display
        // differs, so that alone accounts for the different answer.
        QTest::newRow("no display") << QString() << QString() << QStringLiteral("exit3") << false
                                    << QStringList{QStringLiteral("!tarifix => Tarifix needs a display"),
                                                   QStringLiteral("FXP => PRICE LINE 01   PAX 1-2")};
        QTest::newRow("tool that crashes")
            << QString() << QString() << QStringLiteral("crash") << true
            << QStringList{QStringLiteral("!tarifix => Tarifix crashed.\nNothing was stored on the host.\n"),
                           QStringLiteral("RT => BOOKING 7XK4QP")};
        QTest::newRow("tool that ends with an error status")
            << QString() << QString() << QStringLiteral("exit3") << true
            << QStringList{QStringLiteral("!tarifix => Tarifix ended with exit status 3.\n")};
        // The second !tarifix, the FXP and the !quit all have to arrive while the tool is running,
        // so !stop comes after them. The final RT shows that host commands are accepted again.
        QTest::newRow("tool that hangs, ended from the terminal")
            << QString() << QString() << QStringLiteral("hang") << true
            << QStringList{QStringLiteral("!tarifix => [tarifix] reads the last command: FXP/S3-5/P1-2\n"),
                           QStringLiteral("!tarifix => Tarifix is already running (process "),
                           QStringLiteral("FXP => Tarifix is running: host commands wait until it has ended"),
                           QStringLiteral("!quit => Tarifix is still running: end it first (!stop)."),
                           QStringLiteral("!stop => Tarifix was ended from the terminal.\n"),
                           QStringLiteral("RT => BOOKING 7XK4QP")};
        QTest::newRow("tool that hangs and ignores the request to end")
            << QString() << QString() << QStringLiteral("hang-hard") << true
            << QStringList{QStringLiteral("!tarifix => [tarifix] reads the last command"),
                           QStringLiteral("!stop => Ending Tarifix"),
                           QStringLiteral(" => Tarifix was ended from the terminal.\n"),
                           QStringLiteral("FXP => PRICE LINE 01")};
        // No step types TQT1. After the tool has ended, the terminal is expected to enter that
        // command itself and show the stored fare.
        QTest::newRow("tool that stores a fare")
            << QString() << QString() << QStringLiteral("store") << true
            << QStringList{
                   QStringLiteral("!tarifix => [tarifix] FXP/S3-5/P1-2\n[host]    FXP/S3-5/P1-2\n"),
                   QStringLiteral(" => [host]    TST 1 CREATED\n"),
                   QStringLiteral(" => Tarifix ended with exit status 0.\n> TQT1\nTQT1\nTST 1   3 FLIGHT LINES\n"),
                   QStringLiteral(" =>    FB\"MPRONO\"/BG\"2PC\"/NB\"\"/NA\"\"/TR\"X\""),
                   QStringLiteral(
                       R"(!fares => "fareCalc":"OSL SK X/CPH SK LON253.16MPRONO BA OSL253.16MV7NO NUC506.32END ROE8.887530")")};
        // The rejection is armed before the tool starts. TST 1 is still expected after the first
        // run, with an empty FC, and the second run adds TST 2 beside it.
        QTest::newRow("the host rejects command 2 once")
            << QString() << QString() << QStringLiteral("store") << true
            << QStringList{QStringLiteral("!reject 2 => The host will reject the next TTI command 2 once."),
                           QStringLiteral("!tarifix => [host]    UNABLE TO PROCESS - RETRY\n"),
                           QStringLiteral(" => Tarifix ended with exit status 4.\n"),
                           QStringLiteral(" => TST 1   3 FLIGHT LINES\n"),
                           QStringLiteral(" => FC\"\"\n"),
                           QStringLiteral("!tarifix => Tarifix ended with exit status 4."),
                           QStringLiteral(" => TST 2   3 FLIGHT LINES\n")};
        // 4294967280 is 2^32 - 16, so the length must be handled as an unsigned 32-bit number;
        // read as signed it would be -16. Closing the link does not end the tool: its own exit
        // status 0 is still awaited.
        QTest::newRow("a request too large closes the link")
            << QString() << QString() << QStringLiteral("garbage") << true
            << QStringList{QStringLiteral("!tarifix => The terminal closed the link to Tarifix: a request of "
                                          "4294967280 bytes is too large."),
                           QStringLiteral(" => Tarifix ended with exit status 0.")};
        // Request ids are expected to begin at 1, so a very first request with the id 5 is already
        // out of order.
        QTest::newRow("a request out of order closes the link")
            << QString() << QString() << QStringLiteral("badid") << true
            << QStringList{QStringLiteral("!tarifix => a request came with the id 5 instead of 1."),
                           QStringLiteral(" => Tarifix ended with exit status 0.")};
        QTest::newRow("a request that is not an object closes the link")
            << QString() << QString() << QStringLiteral("notjson") << true
            << QStringList{QStringLiteral("!tarifix => a request could not be read."),
                           QStringLiteral(" => Tarifix ended with exit status 0.")};
        // Before, the replies such a tool left unread made the terminal grow without end.
        QTest::newRow("a tool that reads no reply is cut off")
            << QString() << QString() << QStringLiteral("deaf") << true
            << QStringList{QStringLiteral("!tarifix => [tarifix] reads the booking"),
                           QStringLiteral(" => The terminal closed the link to Tarifix: the tool does not read its "
                                          "replies."),
                           QStringLiteral(" => Tarifix ended with exit status 0.")};
        QTest::newRow("requests cut into pieces or sent together")
            << QString() << QString() << QStringLiteral("framing") << true
            << QStringList{QStringLiteral("!tarifix => [tarifix] reads the last command"),
                           QStringLiteral(" => [tarifix] refreshes the booking\n[tarifix] RT\n"),
                           QStringLiteral(" => Tarifix ended with exit status 0.")};
        QTest::newRow("a second connection is refused")
            << QString() << QString() << QStringLiteral("second") << true
            << QStringList{QStringLiteral("!tarifix => A second connection to the terminal link was refused."),
                           QStringLiteral(" => Tarifix ended with exit status 0.")};
        QTest::newRow("requests the terminal cannot carry out are refused")
            << QString() << QString() << QStringLiteral("refused") << true
            << QStringList{QStringLiteral("!tarifix => [tarifix] RT\n"),
                           QStringLiteral(" => Tarifix ended with exit status 0.")};
    }
    void agentSession() {
        QFETCH(QString, scenario);
        QFETCH(QString, tool);
        QFETCH(QString, mode);
        QFETCH(bool, display);
        QFETCH(QStringList, steps);
#ifdef Q_OS_WIN
        if (!display)
            QSKIP("a Windows program always has a desktop to show its forms on: there is no display to miss");
#endif

        // The tool path is passed in every row, so a real Tarifix that happens to lie near the
        // terminal is not started by accident.
        QStringList arguments{QStringLiteral("--tool"), tool.isEmpty() ? QStringLiteral(FAKE_TOOL_BIN) : tool};
        if (!scenario.isEmpty())
            arguments << (scenario == QLatin1String("PAGED") ? pagedScenario : scenario);
        TerminalRun run(arguments, environmentFor(mode, display));
        QVERIFY(run.started());
        // Waiting for the greeting also consumes it. Otherwise a later step that expects "Last
        // command: FXP/S3-5/P1-2" could match this line instead of the answer to !last.
        QVERIFY2(run.waitFor(QStringLiteral("Booking 7XK4QP. Last command: FXP/S3-5/P1-2\n")),
                 qPrintable(run.output()));
        for (const QString &step : std::as_const(steps)) {
            // The first " => " divides the step. In "RT => BOOKING 7XK4QP" it is at 2, so the
            // input is "RT" and the expected text starts at 6. A step that begins with " => " has
            // it at 0 and gives an empty input: nothing is typed, not even a line end, and only
            // more output is awaited.
            const qsizetype arrow = step.indexOf(QStringLiteral(" => "));
            QVERIFY2(arrow >= 0, qPrintable(step));
            const QString input = step.left(arrow);
            const QString expected = step.mid(arrow + 4);
            if (!input.isEmpty())
                run.type(input);
            QVERIFY2(run.waitFor(expected),
                     qPrintable(QStringLiteral("step \"%1\": expected \"%2\" in:\n%3")
                                    .arg(TerminalText::bounded(input, 60), expected, run.output())));
        }
        run.endInput();
        int exitCode = -1;
        QVERIFY2(run.finished(&exitCode), qPrintable(run.output()));
        QCOMPARE(exitCode, 0);
        // The steps skip over text they do not expect, so a crash report between two of them would
        // go unnoticed. The whole output is therefore searched once more, except in the row where
        // the crash is wanted.
        QVERIFY2(!run.output().contains(QLatin1String("Tarifix crashed")) || mode == QLatin1String("crash"),
                 qPrintable(run.output()));
    }

    // Input that ends while the tool runs: the terminal waits for the tool, tells how it ended, then ends.
    void endOfInputWaitsForTheTool() {
        TerminalRun run({QStringLiteral("--tool"), QStringLiteral(FAKE_TOOL_BIN)},
                        environmentFor(QStringLiteral("slow"), true));
        QVERIFY(run.started());
        run.type(QStringLiteral("!tarifix"));
        QVERIFY2(run.waitFor(QStringLiteral("[tarifix] reads the last command")), qPrintable(run.output()));
        // The input is closed only after the tool has been seen at work, so that its end falls
        // within the tool's run.
        run.endInput();
        QVERIFY2(run.waitFor(QStringLiteral("End of input: the terminal ends once Tarifix has ended.")),
                 qPrintable(run.output()));
        QVERIFY2(run.waitFor(QStringLiteral("Tarifix ended with exit status 0.\nNothing was stored on the host.\n")),
                 qPrintable(run.output()));
        int exitCode = -1;
        QVERIFY2(run.finished(&exitCode), qPrintable(run.output()));
        QCOMPARE(exitCode, 0);
    }

    // Each start opens the link under a new name that only the current user can use, and closes it afterwards.
    void linkIsFreshAndPrivate() {
        const QString record = dir.filePath(QStringLiteral("record.txt"));
        QProcessEnvironment environment = environmentFor(QStringLiteral("record"), true);
        environment.insert(QStringLiteral("FAKE_TARIFIX_RECORD"), record);
        TerminalRun run({QStringLiteral("--tool"), QStringLiteral(FAKE_TOOL_BIN)}, environment);
        QVERIFY(run.started());
        for (int start = 0; start < 2; ++start) {
            run.type(QStringLiteral("!tarifix"));
            // Waiting for the end of each run keeps the second !tarifix from being answered with
            // "already running", and makes sure that both lines are written before the file is
            // read.
            QVERIFY2(run.waitFor(QStringLiteral("Tarifix ended with exit status 0.")), qPrintable(run.output()));
        }
        QFile file(record);
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        const QString first = lines.at(0).section(QLatin1Char(' '), 0, 0);
        const QString second = lines.at(1).section(QLatin1Char(' '), 0, 0);
        QVERIFY2(first != second, qPrintable(first));
        QCOMPARE(lines.at(0).section(QLatin1Char(' '), 1), QStringLiteral("private"));
        QCOMPARE(lines.at(1).section(QLatin1Char(' '), 1), QStringLiteral("private"));
        // The terminal is still running here, so the first link must have been closed because its
        // tool ended. The file check looks for a socket left on disk; the connection attempt also
        // covers named pipes. The second link is checked after the terminal has ended.
        QVERIFY(!QFileInfo::exists(first));
        QVERIFY2(!reachable(first), qPrintable(first));
        run.endInput();
        int exitCode = -1;
        QVERIFY(run.finished(&exitCode));
        QVERIFY(!QFileInfo::exists(second));
        QVERIFY2(!reachable(second), qPrintable(second));
    }

    void refusesABadScenario_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown name") << QStringList{QStringLiteral("no-such-scenario")}
                                      << QStringLiteral("is neither a file nor a bundled scenario");
        QTest::newRow("not a scenario") << QStringList{QStringLiteral(TARIFIX_SOURCE_DIR "/CMakeLists.txt")}
                                        << QStringLiteral("is not valid JSON");
        QTest::newRow("two scenarios") << QStringList{QStringLiteral("sample"), QStringLiteral("one-fare")}
                                       << QStringLiteral("give at most one scenario");
    }
    // The input stays open on purpose: the terminal has to give up by itself with status 2. If it
    // went on to read commands, finished() would run into its time limit and fail the test.
    void refusesABadScenario() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        TerminalRun run(arguments, environmentFor({}, true));
        QVERIFY(run.started());
        int exitCode = -1;
        QVERIFY(run.finished(&exitCode));
        QCOMPARE(exitCode, 2);
        QVERIFY2(run.errors().contains(message), qPrintable(message));
    }

    // Where the terminal looks for the tool (the rule docs/training-terminal.md gives).
    void locatesTheTool() {
        QTemporaryDir folders;
        QVERIFY(folders.isValid());
        // locate() takes a folder as its second argument but the full path of a program as its
        // third, which is why only `build` already contains the file name.
        const QString own = folders.filePath(QStringLiteral("bin"));
        const QString build = folders.filePath(QStringLiteral("build/app/") + ToolLocator::toolFileName());
        QVERIFY(QDir().mkpath(own));
        QVERIFY(QDir().mkpath(folders.filePath(QStringLiteral("build/app"))));
        const auto makeProgram = [](const QString &path) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\n");
            file.close();
            // On Unix a new file is not executable by default, so without this bit it would not
            // pass for a program.
            QVERIFY(file.setPermissions(file.permissions() | QFileDevice::ExeOwner));
        };
        const QString beside = QDir(own).filePath(ToolLocator::toolFileName());

        // Nothing anywhere: the first place looked at is named.
        QCOMPARE(ToolLocator::locate({}, own, build).path, beside);
        // Both places are listed in the order in which they are tried, although neither exists
        // yet.
        QCOMPARE(ToolLocator::locate({}, own, build).candidates, (QStringList{beside, build}));
        // The second choice is created first. Once the program beside the terminal exists it takes
        // precedence, so the reverse order would never show that the build folder is used.
        makeProgram(build);
        QCOMPARE(ToolLocator::locate({}, own, build).path, build);
        makeProgram(beside);
        QCOMPARE(ToolLocator::locate({}, own, build).path, beside);
        // An explicit path wins, even when nothing is there.
        QCOMPARE(ToolLocator::locate(QStringLiteral("/nonexistent/tarifix"), own, build).path,
                 QFileInfo(QStringLiteral("/nonexistent/tarifix")).absoluteFilePath());
    }
};

// Runs the tests with a QCoreApplication, so the test program itself needs no display. The moc
// include below is required because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestTrainingTerminal)
#include "tst_trainingterminal.moc"
