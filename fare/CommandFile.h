#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// Host commands saved for the agent to type at the terminal: a new text file in the user's data folder, one
// command a line, in the order to type them.
namespace CommandFile {

// The highest "-n" tried after the plain name of a file is taken; beyond it nothing is written.
inline constexpr int MaxNameTries = 100;

struct Saved {
    QString path;  // the file written; empty when nothing was written
    QString error; // why nothing was written, in words for the agent: whole, the file system's words bounded
    bool ok() const { return !path.isEmpty(); }
};

// The file name for commands of kind `kind` saved at `now`: "unsent-KIND-yyyyMMdd-HHmmss.txt", with "-n" before
// the extension for n from 2.
QString FileName(const QString &kind, const QDateTime &now, int n = 1);

// Writes `commands` into a new file of `folder` (created when missing), named by FileName. A file that is already
// there is never replaced: its name is reserved first, exclusively, and the next "-n" is taken when it is in use.
// The content then replaces the reservation atomically once it was written and synced whole, so a file of that
// name holds all commands or nothing; when the write fails (a full disk) the reservation is removed and the result
// says why.
Saved Save(const QString &folder, const QString &kind, const QStringList &commands, const QDateTime &now);

} // namespace CommandFile
