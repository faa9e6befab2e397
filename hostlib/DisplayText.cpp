/*
 * Turns raw host text into pieces a parser can work on: trimmed lines, fixed columns, and amounts
 * as whole thousandths. Paged displays are first joined into one text, where the page mark at the
 * end decides whether another page is requested through the caller's send function. That text is
 * then cut into lines, with oversized input refused, and columns are read from the lines by
 * position. Amounts stay integers, so sums can be compared exactly. The functions share no
 * changing state.
 */
#include "hostlib/DisplayText.h"

namespace DisplayText {

namespace {
QString withoutTrailingBlanks(QStringView line) {
    qsizetype end = line.size();
    while (end > 0 && line.at(end - 1) == QLatin1Char(' '))
        --end;
    return line.first(end).toString();
}

// Position just after the last non-blank character of text, and the start of the line that holds it.
qsizetype lastLineStart(const QString &text, qsizetype *end) {
    // isSpace also covers CR and LF, so blank lines after the last text are skipped; for a blank
    // text both positions are 0.
    qsizetype e = text.size();
    while (e > 0 && text.at(e - 1).isSpace())
        --e;
    qsizetype start = e;
    while (start > 0 && text.at(start - 1) != QLatin1Char('\n') && text.at(start - 1) != QLatin1Char('\r'))
        --start;
    *end = e;
    return start;
}
} // namespace

std::optional<QStringList> lines(const QString &display) {
    if (display.size() > MaxDisplayChars)
        return std::nullopt;
    QStringList result;
    qsizetype start = 0;
    const qsizetype size = display.size();
    // Using <= lets an empty display pass once; its single empty line is dropped at the end,
    // giving an empty list rather than nothing.
    while (start <= size) {
        qsizetype end = start;
        while (end < size && display.at(end) != QLatin1Char('\n') && display.at(end) != QLatin1Char('\r'))
            ++end;
        const QString line = withoutTrailingBlanks(QStringView(display).sliced(start, end - start));
        // The width is checked after trimming, so blank padding beyond column 64 is accepted.
        // Empty lines at the end still count towards the line limit here.
        if (line.size() > LineWidth || result.size() >= MaxDisplayLines)
            return std::nullopt;
        result.append(line);
        if (end >= size)
            break;
        // CR LF, a lone LF and a lone CR each end one line.
        start = end + 1;
        if (display.at(end) == QLatin1Char('\r') && start < size && display.at(start) == QLatin1Char('\n'))
            ++start;
        // A line end that closes the text does not open another line.
        if (start == size)
            break;
    }
    while (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    return result;
}

bool hasMorePages(const QString &display) {
    qsizetype end = 0;
    const qsizetype start = lastLineStart(display, &end);
    return QStringView(display).sliced(start, end - start).trimmed() == MorePagesMark;
}

LinkReply collectPages(const LinkReply &first, const std::function<LinkReply(const QString &)> &send) {
    if (!first.ok)
        return first;
    QString text = first.text;
    // The first reply counts as page 1, so at most MaxPages - 1 commands are sent. Size is checked
    // before each fetch, so the last page may take the text past the limit, which lines() then
    // refuses.
    for (int page = 1; page < MaxPages && hasMorePages(text) && text.size() <= MaxDisplayChars; ++page) {
        LinkReply next = send(MoreCommand);
        if (!next.ok) {
            // The command itself went through: a refused further page does not make it a refused command.
            next.refusal.clear();
            return next;
        }
        qsizetype end = 0;
        qsizetype start = lastLineStart(text, &end);
        // Drop the more-pages line and the one line end before it: blank lines above it are lines of the display.
        if (start > 0 && text.at(start - 1) == QLatin1Char('\n'))
            --start;
        if (start > 0 && text.at(start - 1) == QLatin1Char('\r'))
            --start;
        // With "A\r\n)\r\n", start moves from 3 to 1, leaving "A"; one LF then joins the next
        // page.
        text.truncate(start);
        if (start > 0)
            text += QLatin1Char('\n');
        text += next.text;
    }
    return LinkReply::success(text);
}

QString column(const QString &line, int from, int count) {
    QString part = line.mid(from, count);
    // Padding guarantees count characters, so callers can index the field even on a short line.
    if (part.size() < count)
        part += QString(count - part.size(), QLatin1Char(' '));
    return part;
}

bool blankColumns(const QString &line, int from, int count) {
    const qsizetype end = qMin<qsizetype>(line.size(), qsizetype(from) + count);
    for (qsizetype i = from; i < end; ++i) {
        if (line.at(i) != QLatin1Char(' '))
            return false;
    }
    return true;
}

std::optional<qint64> amountInThousandths(const QString &text) {
    qint64 whole = 0;
    qint64 fraction = 0;
    int wholeDigits = 0;
    int fractionDigits = 0;
    bool point = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('.')) {
            if (point)
                return std::nullopt;
            point = true;
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            if (point) {
                if (++fractionDigits > 3)
                    return std::nullopt;
                fraction = fraction * 10 + (c.unicode() - '0');
            } else {
                // Twelve digits keep whole * 1000 + fraction well inside 64 bits.
                if (++wholeDigits > 12)
                    return std::nullopt;
                whole = whole * 10 + (c.unicode() - '0');
            }
        } else {
            return std::nullopt;
        }
    }
    if (wholeDigits + fractionDigits == 0)
        return std::nullopt;
    // Scales the decimals to three places: "3.96" has fraction 96, which becomes 960, giving 3960.
    for (int i = fractionDigits; i < 3; ++i)
        fraction *= 10;
    return whole * 1000 + fraction;
}

std::optional<qint64> taxEntryAmount(const QString &entry) {
    // "9.00XF" passes and yields 9000; "ORD4.50" fails because its second-last character is a
    // digit.
    if (entry.size() < 3 || !isCapital(entry.at(entry.size() - 2)) || !isCodeChar(entry.at(entry.size() - 1)))
        return std::nullopt;
    return amountInThousandths(entry.chopped(2));
}

} // namespace DisplayText
