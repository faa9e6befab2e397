/*
 * Runs a prompt session in which typed lines go either to the terminal's own commands or to a
 * simulated host. It can also start the tool as a child process and serve that tool's requests
 * from the same host over a TerminalLinkServer. Messages and replies go through say(), which keeps
 * the prompt and the text apart with m_promptShown and m_promptPending. The link and the process
 * are made in startTool() and taken down together in cleanUpTool(), whether the tool ended or
 * failed to start. Once quit() has set m_done, input is ignored and nothing more is written.
 */
#include "terminal/TrainingTerminal.h"

#include "hostsim/SimulatedHost.h"
#include "terminal/TerminalText.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QTimer>

#include <algorithm>

namespace {

// Both tags are ten characters wide, so that the echoed texts line up.
const QString kToolTag = QStringLiteral("[tarifix] ");
const QString kHostTag = QStringLiteral("[host]    ");

QJsonArray texts(const QStringList &list) {
    QJsonArray array;
    for (const QString &text : list)
        array.append(text);
    return array;
}

} // namespace

// The host must not be null: its last command is read here, through m_host because the parameter
// has been moved from.
TrainingTerminal::TrainingTerminal(std::shared_ptr<SimulatedHost> host, Options options, Writer writer, QObject *parent)
    : QObject(parent), m_host(std::move(host)), m_options(std::move(options)), m_write(std::move(writer)),
      m_lastCommand(m_host->lastCommand().toUpper()) {}

TrainingTerminal::~TrainingTerminal() {
    if (m_tool) {
        // The terminal goes away with the tool still open: the tool is left to find its link closed.
        m_tool->disconnect(this);
        // As a child, the QProcess would be deleted with the terminal, and its destructor kills a
        // program that is still running.
        m_tool->setParent(nullptr);
    }
}

// Serves both the display of the fares and the comparison in showWhatWasStored(). A field added
// here therefore also counts when a fare is checked for changes.
QJsonArray TrainingTerminal::faresJson(const QList<StoredFareDesk::StoredFare> &fares) {
    QJsonArray result;
    for (const StoredFareDesk::StoredFare &fare : fares) {
        QJsonArray lines;
        for (const StoredFareDesk::FlightLine &line : fare.lines) {
            lines.append(QJsonObject{{QStringLiteral("bookingLine"), line.bookingLine},
                                     {QStringLiteral("flight"), line.flightText()},
                                     {QStringLiteral("class"), line.bookingClass},
                                     {QStringLiteral("date"), line.date},
                                     {QStringLiteral("board"), line.board},
                                     {QStringLiteral("off"), line.off},
                                     {QStringLiteral("segmentData"), line.segmentData},
                                     {QStringLiteral("fareBasis"), line.fareBasis},
                                     {QStringLiteral("baggage"), line.baggage},
                                     {QStringLiteral("nvb"), line.nvb},
                                     {QStringLiteral("nva"), line.nva},
                                     {QStringLiteral("transfer"), line.transfer}});
        }
        result.append(QJsonObject{{QStringLiteral("number"), fare.number},
                                  {QStringLiteral("equivalent"), fare.equivalent},
                                  {QStringLiteral("passengers"), fare.passengers},
                                  {QStringLiteral("segments"), fare.segments},
                                  {QStringLiteral("fareIdentifier"), fare.fareIdentifier},
                                  {QStringLiteral("fare"), fare.fare},
                                  {QStringLiteral("taxes"), texts(fare.taxes)},
                                  {QStringLiteral("fareCalc"), fare.fareCalc},
                                  {QStringLiteral("lines"), lines}});
    }
    return result;
}

void TrainingTerminal::begin() {
    const Scenario &scenario = m_host->scenario();
    QString welcome = QStringLiteral("Tarifix training terminal on the simulated host.\n");
    if (!scenario.description.isEmpty())
        welcome += TerminalText::bounded(scenario.description, 400) + QLatin1Char('\n');
    welcome += QStringLiteral("Booking %1. Last command: %2\n")
                   .arg(scenario.recordLocator, TerminalText::bounded(m_lastCommand));
    welcome += QStringLiteral("Type host commands (RT shows the booking); %1tarifix starts Tarifix, %1help lists the "
                              "terminal's own commands.\n")
                   .arg(LocalPrefix);
    say(welcome);
}

void TrainingTerminal::handleLine(const QString &line) {
    if (m_done)
        return;
    // A real terminal has shown the line as it was typed; from a pipe or a file, the line is repeated after the
    // prompt, so that a captured session reads like one at a terminal.
    if (m_options.echoInput)
        m_write((m_promptShown ? QString() : Prompt) + TerminalText::bounded(line, 4096) + QLatin1Char('\n'));
    // The cursor now stands at the start of a line, after the user's Enter or the echo above, so
    // say() must not put a line break before its text.
    m_promptShown = false;

    const QString entered = line.trimmed();
    if (entered.isEmpty()) {
        schedulePrompt();
        return;
    }
    // Local commands are taken before the test for a running tool; otherwise the command that
    // stops it could not be reached.
    if (entered.startsWith(LocalPrefix)) {
        localCommand(entered);
        return;
    }
    // The line is not queued: it has to be entered again after the tool has ended.
    if (m_tool) {
        say(QStringLiteral("Tarifix is running: host commands wait until it has ended (%1stop ends it).")
                .arg(LocalPrefix));
        return;
    }
    hostCommand(entered.toUpper());
}

void TrainingTerminal::handleTooLong(qsizetype bytes) {
    if (m_done)
        return;
    m_promptShown = false;
    say(QStringLiteral("The line was not taken: it is %1 bytes long, more than a line can be.").arg(bytes));
}

void TrainingTerminal::endOfInput() {
    if (m_done)
        return;
    // Remembered for toolFinished() and toolFailed(), which call quit() in place of this function
    // when a tool is still open.
    m_inputEnded = true;
    if (m_tool) {
        say(QStringLiteral("End of input: the terminal ends once Tarifix has ended."));
        return;
    }
    quit(0);
}

void TrainingTerminal::hostCommand(const QString &command) {
    // Keys that send control characters (the arrows of a terminal without line editing, say) make no host command;
    // the host would echo them back to the screen as they are.
    const bool control = std::any_of(command.cbegin(), command.cend(), [](QChar c) {
        // The format category covers invisible characters such as the zero-width joiner, which are
        // not control codes but would be just as hard to spot in a command.
        return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
    });
    if (control) {
        say(QStringLiteral("The line holds control characters (%1) and was not sent to the host.")
                .arg(TerminalText::bounded(command, 40)));
        return;
    }
    // Set before the host replies, so a command the host answers with an error also becomes the
    // last one. Commands the tool sends through serve() do not change it, nor does a line refused
    // above.
    m_lastCommand = command;
    say(m_host->send(command));
}

// Splits the line after the prefix at spaces, so several spaces count as one, and compares the
// name in lower case. A prefix standing alone gives an empty name and ends in the branch for
// unknown commands.
void TrainingTerminal::localCommand(const QString &line) {
    const QStringList words = line.mid(LocalPrefix.size()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString name = words.value(0).toLower();
    // Reports a wrong number of arguments itself, so a caller only has to stop when it returns
    // false.
    const auto argumentCount = [&](int count) {
        if (words.size() - 1 == count)
            return true;
        say(QStringLiteral("%1%2 takes %3 (%1help lists the local commands).")
                .arg(LocalPrefix, name, count == 0 ? QStringLiteral("no argument") : QStringLiteral("one argument")));
        return false;
    };

    if (name == QLatin1String("help")) {
        showHelp();
    } else if (name == QLatin1String("tarifix")) {
        if (argumentCount(0))
            startTool();
    } else if (name == QLatin1String("stop")) {
        if (argumentCount(0))
            stopTool();
    } else if (name == QLatin1String("last")) {
        if (argumentCount(0))
            say(QStringLiteral("Last command: %1").arg(TerminalText::bounded(m_lastCommand)));
    } else if (name == QLatin1String("reject")) {
        if (!argumentCount(1))
            return;
        const QString number = words.at(1);
        // The length test turns away "01" and "+2", which toInt() would read as 1 and 2. A single
        // letter becomes 0, and rejectNextOnce() decides whether a number is taken.
        if (number.size() != 1 || !m_host->storedFareDesk().rejectNextOnce(number.toInt()))
            say(QStringLiteral("%1reject takes the number of a TTI command: 1 (TTIF), 2 (TTIC) or 3 (TTIS).")
                    .arg(LocalPrefix));
        else
            say(QStringLiteral("The host will reject the next TTI command %1 once.").arg(number));
    } else if (name == QLatin1String("fares")) {
        if (argumentCount(0))
            say(QStringLiteral("STORED FARES ") +
                QString::fromUtf8(
                    QJsonDocument(faresJson(m_host->storedFareDesk().storedFares())).toJson(QJsonDocument::Compact)));
    } else if (name == QLatin1String("quit")) {
        if (!argumentCount(0))
            return;
        // Typing quit is refused while the tool runs, whereas the end of input waits for the tool
        // and then quits.
        if (m_tool)
            say(QStringLiteral("Tarifix is still running: end it first (%1stop).").arg(LocalPrefix));
        else
            quit(0);
    } else {
        say(QStringLiteral("Unknown local command \"%1\". %2help lists the local commands.")
                .arg(TerminalText::bounded(line, 40), LocalPrefix));
    }
}

void TrainingTerminal::showHelp() {
    const QString p = LocalPrefix;
    // Each %1 is replaced by the prefix. The grace time is divided as an integer, so 2500 ms would
    // be shown as 2 seconds.
    say(QStringLiteral("Host commands go to the simulated host as typed (in capitals):\n"
                       "  FXP, FXX with /S and /P   price the booking    FQQ, FQQn   fare quote of a price line\n"
                       "  MD    next page of a display                    RT          the booking\n"
                       "  CTY xxx   city of an airport                    TTIF/TTIC/TTIS...   stored-fare updates\n"
                       "  TQT, TQTn   a stored fare\n"
                       "The terminal's own commands start with %1:\n"
                       "  %1tarifix     start Tarifix on the last command (it talks to the host through this "
                       "terminal)\n"
                       "  %1stop        end a running Tarifix (killed after %2 seconds)\n"
                       "  %1last        show the last command, which Tarifix reads\n"
                       "  %1reject N    the host rejects the next TTI command N (1 TTIF, 2 TTIC, 3 TTIS) once\n"
                       "  %1fares       the stored fares on one line, as JSON\n"
                       "  %1help        this list\n"
                       "  %1quit        end the terminal (end of input does too)")
            .arg(p)
            .arg(StopGraceMs / 1000));
}

// The checks come first and leave nothing behind when they fail. Then the order matters: the link
// must be listening before the process starts, because its name is handed over in the environment.
// The outcome of the start arrives later, through the signals connected here.
void TrainingTerminal::startTool() {
    if (m_tool) {
        say(QStringLiteral("Tarifix is already running (process %1).").arg(m_tool->processId()));
        return;
    }
    if (!m_options.hasDisplay) {
        say(m_options.noDisplayHint);
        return;
    }
    const QFileInfo program(m_options.toolPath);
    const QString shownPath = TerminalText::bounded(QDir::toNativeSeparators(m_options.toolPath), 400);
    if (m_options.toolPath.isEmpty() || !program.exists()) {
        say(QStringLiteral("The Tarifix program was not found (%1). Give its path with --tool PATH.").arg(shownPath));
        return;
    }
    if (!program.isFile() || !program.isExecutable()) {
        say(QStringLiteral("The Tarifix program cannot be started: %1 is not an executable file.").arg(shownPath));
        return;
    }

    m_link = new TerminalLinkServer([this](const TerminalLinkServer::Request &r) { return serve(r); }, this);
    connect(m_link, &TerminalLinkServer::notice, this, &TrainingTerminal::say);
    QString error;
    if (!m_link->listen(&error)) {
        say(QStringLiteral("The link to Tarifix could not be opened: %1.").arg(error));
        // Only the link exists at this point; cleanUpTool() copes with a missing process.
        cleanUpTool();
        return;
    }
    // Taken before the tool can send anything, as the state that showWhatWasStored() compares with
    // at the end.
    m_faresAtStart = faresJson(m_host->storedFareDesk().storedFares());
    m_stopping = false;

    m_tool = new QProcess(this);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TARIFIX_TERMINAL_SOCKET"), m_link->name());
    // The tool gets a copy of the terminal's environment, so a value set for the terminal would
    // otherwise be inherited.
    environment.remove(QStringLiteral("TARIFIX_SCENARIO"));
    m_tool->setProcessEnvironment(environment);
    // The tool's own output (its log, say) goes where the terminal's goes; it reads nothing from the agent.
    m_tool->setProcessChannelMode(QProcess::ForwardedChannels);
    connect(m_tool, &QProcess::started, this, [this] {
        say(QStringLiteral("Tarifix started (process %1). %2stop ends it.").arg(m_tool->processId()).arg(LocalPrefix));
        // A tool that does read its standard input finds the end of it at once instead of waiting.
        m_tool->closeWriteChannel();
    });
    connect(m_tool, &QProcess::finished, this, &TrainingTerminal::toolFinished);
    connect(m_tool, &QProcess::errorOccurred, this, &TrainingTerminal::toolFailed);
    // An absolute path keeps QProcess from searching PATH for a bare file name.
    m_tool->start(program.absoluteFilePath(), {});
}

void TrainingTerminal::stopTool() {
    if (!m_tool) {
        say(QStringLiteral("Tarifix is not running."));
        return;
    }
    // Lets toolFinished() tell a requested end from a crash, since a killed process is reported as
    // CrashExit too.
    m_stopping = true;
    say(QStringLiteral("Ending Tarifix (process %1).").arg(m_tool->processId()));
    // Only a request, which the program may ignore or answer slowly; the timer below then kills
    // it.
    m_tool->terminate();
    if (!m_killTimer) {
        m_killTimer = new QTimer(this);
        m_killTimer->setSingleShot(true);
        connect(m_killTimer, &QTimer::timeout, this, [this] {
            if (m_tool)
                m_tool->kill();
        });
    }
    // The timer is reused, and starting it again begins the full grace time anew, so a second stop
    // command puts the kill off.
    m_killTimer->start(StopGraceMs);
}

void TrainingTerminal::toolFailed(QProcess::ProcessError error) {
    // Only a failed start is handled here, because QProcess emits no finished signal for it. After
    // a crash, finished follows as well, and handling both would report the end twice.
    if (error != QProcess::FailedToStart || !m_tool)
        return;
    // Said before the cleanup, which clears m_tool and with it the access to the error text.
    say(QStringLiteral("Tarifix could not be started (%1): %2.")
            .arg(TerminalText::bounded(m_options.toolPath, 400), m_tool->errorString()));
    cleanUpTool();
    if (m_inputEnded)
        quit(0);
}

void TrainingTerminal::toolFinished(int exitCode, QProcess::ExitStatus status) {
    // The wording is chosen before cleanUpTool() resets m_stopping. It is said afterwards, when
    // the link is closed and m_tool is null, so no request of the tool can come between the
    // messages.
    QString ended;
    if (m_stopping)
        ended = QStringLiteral("Tarifix was ended from the terminal.");
    else if (status == QProcess::CrashExit)
        ended = QStringLiteral("Tarifix crashed.");
    else
        ended = QStringLiteral("Tarifix ended with exit status %1.").arg(exitCode);
    cleanUpTool();
    say(ended);
    showWhatWasStored();
    if (m_inputEnded)
        quit(0);
}

// Works on a half-built state too, since each pointer is tested, and startTool() can run again
// afterwards.
void TrainingTerminal::cleanUpTool() {
    if (m_killTimer)
        m_killTimer->stop();
    if (m_link) {
        m_link->close();
        m_link->disconnect(this);
        m_link->deleteLater();
        m_link = nullptr;
    }
    if (m_tool) {
        m_tool->disconnect(this);
        // Deleted later rather than at once, because this runs inside slots called by the
        // process's own signals.
        m_tool->deleteLater();
        m_tool = nullptr;
    }
    m_stopping = false;
}

// Compares the fares by position with the snapshot from startTool(). If there were two fares and
// now there are three, with the second one altered, the numbers of the second and third are
// collected and both are displayed.
void TrainingTerminal::showWhatWasStored() {
    const QJsonArray now = faresJson(m_host->storedFareDesk().storedFares());
    QList<int> changed;
    for (qsizetype i = 0; i < now.size(); ++i) {
        if (i >= m_faresAtStart.size() || now.at(i) != m_faresAtStart.at(i))
            changed.append(now.at(i).toObject().value(QStringLiteral("number")).toInt());
    }
    if (changed.isEmpty()) {
        say(QStringLiteral("Nothing was stored on the host."));
        return;
    }
    // The stored-fare display, as the agent would ask the host for it.
    for (const int number : std::as_const(changed)) {
        const QString command = QStringLiteral("TQT%1").arg(number);
        say(QStringLiteral("%1%2").arg(Prompt, command));
        // Sent straight to the host and not through hostCommand(), so m_lastCommand keeps what the
        // user typed.
        say(m_host->send(command));
    }
}

// Called from TerminalLinkServer::answer() while the tool waits for its reply. An error display of
// the host also goes back with ok set, as text that the tool has to read.
TerminalLinkServer::Answer TrainingTerminal::serve(const TerminalLinkServer::Request &request) {
    TerminalLinkServer::Answer answer;
    answer.ok = true;
    if (request.op == QLatin1String("lastCommand")) {
        say(kToolTag + QStringLiteral("reads the last command: ") + TerminalText::bounded(m_lastCommand));
        // The tool gets the full command; only the echo on the screen is shortened.
        answer.text = m_lastCommand;
    } else if (request.op == QLatin1String("send")) {
        answer.text = m_host->send(request.command);
        QString echo = kToolTag + TerminalText::bounded(request.command) + QLatin1Char('\n') + kHostTag +
                       TerminalText::firstLine(answer.text);
        // What the host made of it (an accepted update, an error display) stands on the first line after the echo.
        const QStringList lines = answer.text.split(QLatin1Char('\n'));
        // Looks at the second and third lines only and shows the first that is not blank. For the
        // lines "A", "" and "B", the echo has A and then B.
        for (qsizetype i = 1; i < lines.size() && i < 3; ++i) {
            if (!lines.at(i).trimmed().isEmpty()) {
                echo += QLatin1Char('\n') + kHostTag + TerminalText::bounded(lines.at(i).trimmed());
                break;
            }
        }
        say(echo);
    } else if (request.op == QLatin1String("refresh")) {
        m_host->refresh();
        say(kToolTag + QStringLiteral("refreshes the booking"));
    } else {
        say(kToolTag + QStringLiteral("reads the booking"));
        answer.text = m_host->bookingDisplay();
    }
    return answer;
}

// Starts on a new line if a prompt stands there, and ends with a line break. With the prompt
// shown, "x" is written as "\nx\n", and a new prompt is scheduled.
void TrainingTerminal::say(const QString &lines) {
    if (m_done)
        return;
    QString text = m_promptShown ? QStringLiteral("\n") : QString();
    text += lines;
    if (!text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    m_promptShown = false;
    m_write(text);
    schedulePrompt();
}

void TrainingTerminal::schedulePrompt() {
    // One pending timer serves several calls. Even a delay of 0 fires only from the event loop, so
    // messages said in one go are followed by a single prompt.
    if (m_promptPending || m_done)
        return;
    m_promptPending = true;
    // While the tool runs its requests come in bursts: the prompt waits for a pause, so that it does not stand
    // between every two echoed lines.
    QTimer::singleShot(m_tool ? PromptPauseMs : 0, this, [this] {
        m_promptPending = false;
        // Tested again because the terminal may have ended while the timer was waiting.
        if (m_done || m_promptShown)
            return;
        m_write(Prompt);
        m_promptShown = true;
    });
}

void TrainingTerminal::quit(int exitCode) {
    if (m_done)
        return;
    if (m_promptShown)
        m_write(QStringLiteral("\n"));
    // Set before the signal, so a receiver that calls back into the terminal gets no more output
    // and no second finished. Last words must be said before quit() is called.
    m_done = true;
    emit finished(exitCode);
}
