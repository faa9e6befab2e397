#include "hostlib/ClipboardText.h"

#include "hostlib/DisplayText.h"
#include "hostlib/HostLink.h"

namespace {

const QString kBookingHeader = QStringLiteral("BOOKING ");
constexpr int kMaxPromptChars = 3;

bool isBlank(const QString &line) {
    return line.trimmed().isEmpty();
}

QString dropTrailingBlanks(const QString &line) {
    qsizetype end = line.size();
    while (end > 0 && line.at(end - 1).isSpace())
        --end;
    return line.left(end);
}

// The lines of `lines` from `from` to `to`, blank lines at both ends dropped.
QStringList trimmedRange(const QStringList &lines, qsizetype from, qsizetype to) {
    while (from < to && isBlank(lines.at(from)))
        ++from;
    while (to > from && isBlank(lines.at(to - 1)))
        --to;
    return lines.mid(from, to - from);
}

// A display with its command line at the top: the command, and the display with the host's echo.
bool readDisplay(const QStringList &lines, ClipboardText::Copied *copied) {
    if (lines.size() < 2 || !ClipboardText::isCommandLine(lines.first()))
        return false;
    copied->command = ClipboardText::withoutPrompt(lines.first());
    QStringList display = lines;
    // The line as typed at the prompt, then the host's echo: the command is read once.
    if (display.size() > 2 && ClipboardText::withoutPrompt(display.at(1)) == copied->command)
        display.removeAt(1);
    display.first() = ClipboardText::echo(copied->command);
    copied->display = display.join(QLatin1Char('\n')) + QLatin1Char('\n');
    return true;
}

// Where the echo of the command that starts at line `from` ends: the command as the terminal shows it, maybe cut,
// maybe wrapped over several lines (a blank at the end of a wrapped line is dropped from the copy), at least the
// host's echo of it. -1 when the lines from `from` do not start with it.
qsizetype echoEnd(const QString &command, const QStringList &lines, qsizetype from) {
    QString shown;
    qsizetype next = from;
    while (next < lines.size() && shown.size() < command.size()) {
        const QString piece = next == from ? ClipboardText::withoutPrompt(lines.at(next)) : lines.at(next);
        if (piece.isEmpty())
            break;
        if (command.startsWith(shown + piece, Qt::CaseInsensitive))
            shown += piece;
        else if (next > from && command.startsWith(shown + QLatin1Char(' ') + piece, Qt::CaseInsensitive))
            shown += QLatin1Char(' ') + piece;
        else
            break;
        ++next;
    }
    // The host's echo drops the blanks at its cut: it may be shorter than 64 characters.
    return shown.size() < ClipboardText::echo(command).size() ? -1 : next;
}

bool isBookingCommand(const QString &line) {
    const QString command = ClipboardText::withoutPrompt(line);
    return ClipboardText::isCommandLine(line) && command.startsWith(QLatin1String("RT"), Qt::CaseInsensitive) &&
           !command.contains(QLatin1Char(' '));
}

} // namespace

namespace ClipboardText {

std::optional<QStringList> lines(const QString &copied) {
    if (copied.size() > DisplayText::MaxDisplayChars)
        return std::nullopt;
    QString text = copied;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList all = text.split(QLatin1Char('\n'));
    for (QString &line : all)
        line = dropTrailingBlanks(line);
    return trimmedRange(all, 0, all.size());
}

QString withoutPrompt(const QString &line) {
    qsizetype at = 0;
    while (at < line.size() && line.at(at).isSpace())
        ++at;
    int prompt = 0;
    while (at < line.size() && prompt < kMaxPromptChars && !line.at(at).isLetterOrNumber() && !line.at(at).isSpace()) {
        ++at;
        ++prompt;
    }
    while (at < line.size() && line.at(at).isSpace())
        ++at;
    return line.mid(at);
}

bool isCommandLine(const QString &line) {
    const QString command = withoutPrompt(line);
    if (command.isEmpty() || command.size() > HostLink::MaxCommandChars || !command.at(0).isUpper())
        return false;
    // The host echoes a command in capitals: a line with small letters is the agent's own text, not an echo.
    for (const QChar c : command)
        if (c.category() == QChar::Other_Control || c.isLower())
            return false;
    return true;
}

Copied read(const QString &copied) {
    Copied result;
    const std::optional<QStringList> all = lines(copied);
    if (!all)
        return result;

    qsizetype header = -1;
    for (qsizetype i = 0; i < all->size() && header < 0; ++i)
        if (all->at(i).startsWith(kBookingHeader))
            header = i;
    if (header < 0) {
        readDisplay(*all, &result);
        return result;
    }

    qsizetype end = header + 1;
    while (end < all->size()) {
        const QString &line = all->at(end);
        if (!line.isEmpty() && !line.at(0).isSpace() && !DisplayText::isDigit(line.at(0)))
            break;
        ++end;
    }
    result.booking = trimmedRange(*all, header, end).join(QLatin1Char('\n')) + QLatin1Char('\n');

    QStringList before = trimmedRange(*all, 0, header);
    if (!before.isEmpty() && isBookingCommand(before.last()))
        before.removeLast();
    before = trimmedRange(before, 0, before.size());
    if (!readDisplay(before, &result))
        readDisplay(trimmedRange(*all, end, all->size()), &result);
    return result;
}

std::optional<QString> answerTo(const QString &command, const QString &copied) {
    const std::optional<QStringList> all = lines(copied);
    if (!all || all->isEmpty() || command.isEmpty())
        return std::nullopt;
    qsizetype next = echoEnd(command, *all, 0);
    if (next < 0)
        return std::nullopt;
    // A terminal that shows the line as typed at its prompt and then the host's echo shows the command twice.
    const qsizetype again = echoEnd(command, *all, next);
    if (again > 0)
        next = again;

    const QStringList rest = all->mid(next);
    bool any = false;
    for (const QString &line : rest)
        any = any || !isBlank(line);
    if (!any)
        return std::nullopt;
    return echo(command) + QLatin1Char('\n') + rest.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

std::optional<QString> page(const QString &copied) {
    const std::optional<QStringList> all = lines(copied);
    if (!all || all->isEmpty())
        return std::nullopt;
    if (all->size() == 1 && withoutPrompt(all->first()).compare(DisplayText::MoreCommand, Qt::CaseInsensitive) == 0)
        return std::nullopt;
    return all->join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString echo(const QString &command) {
    return dropTrailingBlanks(command.left(DisplayText::LineWidth));
}

} // namespace ClipboardText
