#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Text that the agent copied from a terminal's screen, read as the host's displays. A copy may carry trailing
// blanks, CR LF or CR line ends, no end on its last line, blank lines around it and a prompt character before the
// command on its first line: all of them read as the display the host wrote. A display copied with its command line
// comes back with the host's own echo (the command's first 64 characters).
namespace ClipboardText {

// The copy in lines: CR LF and CR as line ends, trailing blanks dropped, blank lines at its start and end dropped.
// Nothing when the copy is larger than any host display (DisplayText::MaxDisplayChars).
std::optional<QStringList> lines(const QString &copied);

// The line without the terminal's prompt before its command: leading blanks, then up to three characters that are
// neither letters, digits nor blanks (">", "$ "), then blanks.
QString withoutPrompt(const QString &line);

// True when the line (its prompt removed) reads as a command line as the host echoes it: a capital first, no small
// letter, no control character, at most HostLink::MaxCommandChars characters.
bool isCommandLine(const QString &line);

// What one copy holds: a display with its command line at the top (the pricing display), the booking display, or
// both, in either order. The booking display runs from its header line `BOOKING ...` to the first line after it that
// starts with neither a blank nor a digit; a command line `RT...` directly above the header belongs to it.
struct Copied {
    QString command; // the command line of the display; empty when the copy holds none
    QString display; // that display, as the host wrote it (echo, then the lines after it); empty when none
    QString booking; // the booking display from its header line; empty when the copy holds none
};
Copied read(const QString &copied);

// The copy as the host's answer to `command`: the copy must start with the command as the terminal shows it (the
// host's echo of it at least; a prompt before it, the command wrapped over several lines, and the line as typed at
// the prompt followed by the host's echo are read) and go on with at least one line that is not blank. The answer is
// given with the host's echo. Nothing when the copy is not such an answer.
std::optional<QString> answerTo(const QString &command, const QString &copied);

// The copy as a further page of a display (the answer to the more-pages command, which has no echo): its lines;
// nothing when it holds no line that is not blank, or is the more-pages command itself.
std::optional<QString> page(const QString &copied);

// The host's echo of a command: its first 64 characters, trailing blanks dropped.
QString echo(const QString &command);

} // namespace ClipboardText
