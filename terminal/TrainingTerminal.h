#pragma once

#include "hostsim/StoredFareDesk.h"
#include "terminal/TerminalLinkServer.h"

#include <QJsonArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <functional>
#include <memory>

class SimulatedHost;
class QTimer;

// The training terminal: the agent types host commands and reads the simulated host's displays as the host sends
// them (one page at a time), and starts the tool with a local command, the way a reservation terminal starts a
// script. While the tool runs, the terminal serves its link (TerminalLinkServer) and echoes what it sends; when it
// ends, the terminal tells how it ended and shows what was stored. Lines come in through handleLine, text goes out
// through the writer: the terminal itself never touches standard input or output.
class TrainingTerminal : public QObject {
    Q_OBJECT
public:
    // The prefix of the terminal's own commands, which are never sent to the host.
    static inline const QString LocalPrefix = QStringLiteral("!");
    static inline const QString Prompt = QStringLiteral("> ");
    // How long a tool that is asked to end may take before it is killed.
    static constexpr int StopGraceMs = 3000;
    // The pause in the tool's requests after which the prompt is shown again.
    static constexpr int PromptPauseMs = 300;

    struct Options {
        QString toolPath;       // the program to start (ToolLocator)
        bool hasDisplay = true; // false: the tool cannot show its forms, so it is not started
        QString noDisplayHint;  // what the agent is told then
        bool echoInput = false; // repeat each line after the prompt (input that is not a real terminal's)
    };
    using Writer = std::function<void(const QString &text)>;

    TrainingTerminal(std::shared_ptr<SimulatedHost> host, Options options, Writer writer, QObject *parent = nullptr);
    ~TrainingTerminal() override;

    // The welcome lines and the first prompt.
    void begin();
    // One line the agent typed.
    void handleLine(const QString &line);
    // A line longer than the terminal takes.
    void handleTooLong(qsizetype bytes);
    // No more lines will come: the terminal ends, once a running tool has ended.
    void endOfInput();

    bool toolRunning() const { return m_tool != nullptr; }
    // The agent's last host command: what the tool reads as its last command.
    QString lastCommand() const { return m_lastCommand; }

    // The stored fares as JSON (the local command !fares prints it on one line).
    static QJsonArray faresJson(const QList<StoredFareDesk::StoredFare> &fares);

signals:
    // The terminal is done (the agent quit, or input ended and no tool runs): the program may end with this code.
    void finished(int exitCode);

private:
    void hostCommand(const QString &command);
    void localCommand(const QString &line);
    void showHelp();
    void startTool();
    void stopTool();
    void toolFinished(int exitCode, QProcess::ExitStatus status);
    void toolFailed(QProcess::ProcessError error);
    void cleanUpTool();
    void showWhatWasStored();
    TerminalLinkServer::Answer serve(const TerminalLinkServer::Request &request);

    // Output: a block of lines on lines of their own; the prompt follows once the terminal is idle again.
    void say(const QString &lines);
    void schedulePrompt();
    void quit(int exitCode);

    std::shared_ptr<SimulatedHost> m_host;
    Options m_options;
    Writer m_write;
    QString m_lastCommand;
    bool m_promptShown = false;
    bool m_promptPending = false;
    bool m_inputEnded = false;
    bool m_done = false;

    QProcess *m_tool = nullptr;
    TerminalLinkServer *m_link = nullptr;
    QTimer *m_killTimer = nullptr;
    bool m_stopping = false;
    QJsonArray m_faresAtStart;
};
