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

// The update as far as it went.
struct Progress {
    int failed = 1;         // the command (1 to 3) whose answer never came; those before it were accepted
    QString tstNumber;      // the stored fare, once known; empty when not
    bool updating = false;  // command 1 updates that stored fare (false: it creates one)
    QStringList commands;   // the commands from `failed` on, as typed at a terminal
    bool tstOpen = false;   // commands hold TS"?" where the number of the stored fare belongs
    bool linesOpen = false; // command 3 holds "?" where flight line numbers belong
    QStringList notWritten; // commands that could not be written, each with the reason
};

// The lines that follow the link's own words in the message: the outcome of every command, then the file that
// holds the commands not carried out, or, when it could not be written, the commands themselves.
QString Report(const Progress &progress, const CommandFile::Saved &saved);

} // namespace TTIInterruption
