#pragma once

#include "fare/CommandFile.h"

#include <QString>
#include <QStringList>

// What the agent learns when the link to the terminal dies during the stored-fare update: which of the three
// commands the host accepted, and where the commands not carried out were saved, so that nothing typed on the form
// is lost and no half-made stored fare goes unnoticed.
namespace TTIInterruption {

// The kind of the saved file's name: "unsent-TTI-....txt".
inline const QString FileKind = QStringLiteral("TTI");

// What became of the command at which the update stopped.
enum class Stop {
    NoAnswer,   // sent, but no answer came back: the host may have stored it
    Refused,    // the terminal refused it: it never reached the host
    Unreadable, // the host accepted it, but what its answer gives the later commands could not be read
};

// The update as far as it went.
struct Progress {
    int failed = 1; // the command (1 to 3) at which the update stopped; those before it were accepted
    Stop stop = Stop::NoAnswer;
    QString refusal;        // the terminal's words, bounded, when it refused the command
    QString tstNumber;      // the stored fare, once known; empty when not
    bool updating = false;  // command 1 updates that stored fare (false: it creates one)
    QStringList commands;   // the commands not carried out, as typed at a terminal
    bool tstOpen = false;   // commands hold TS"?" where the number of the stored fare belongs
    bool linesOpen = false; // command 3 holds "?" where flight line numbers belong
    QStringList notWritten; // commands that could not be written, each with the reason
};

// The lines that follow the link's own words in the message: the outcome of every command, then the file that
// holds the commands not carried out, or, when it could not be written, the commands themselves.
QString Report(const Progress &progress, const CommandFile::Saved &saved);

} // namespace TTIInterruption
