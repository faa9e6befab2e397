#pragma once

#include "hostlib/HostLink.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Common ground of the host's screens, shared by the parsers, the booking reader and the links: lines of at most
// 64 characters, the more-pages line, decimal amounts.
namespace DisplayText {

inline constexpr int LineWidth = 64;
inline constexpr qsizetype MaxDisplayChars = 256000;
inline constexpr qsizetype MaxDisplayLines = 4000;
// The last line of a display that goes on on a further page; the command MoreCommand shows that page.
inline const QString MorePagesMark = QStringLiteral(")");
inline const QString MoreCommand = QStringLiteral("MD");
inline constexpr int MaxPages = 50;
// The words of the table headings (blanks between them do not matter).
inline const QString PriceLineHeadingWords = QStringLiteral("LN PAX PTC FARE BASIS CUR FARE TAX TOTAL");
inline const QString FareQuoteHeadingWords = QStringLiteral("CTY AL FLGT BK DATE FARE BASIS NVB NVA BG TKTDES");

// The characters of a screen's codes and numbers: capitals A to Z, digits 0 to 9, and either of them.
inline bool isCapital(QChar c) {
    return c >= QLatin1Char('A') && c <= QLatin1Char('Z');
}
inline bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
inline bool isCodeChar(QChar c) {
    return isCapital(c) || isDigit(c);
}
// True when the text is not empty and every character of it passes `test`: a field of capitals, of digits, ...
inline bool allOf(QStringView text, bool (*test)(QChar)) {
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (!test(c))
            return false;
    }
    return true;
}

// The display cut into lines, CR and trailing blanks removed, trailing empty lines dropped. Nothing when the
// display is too large or a line is longer than LineWidth: such a text is not a host screen.
std::optional<QStringList> lines(const QString &display);

// True when the last non-blank line of the display is the more-pages line.
bool hasMorePages(const QString &display);

// Collects the pages of a display: while the reply ends with the more-pages line, that line is dropped and the next
// page, fetched with `send(MoreCommand)`, is appended. Stops after MaxPages pages or when a page fails; the text
// then still ends with the more-pages line, so a reader knows it is incomplete.
LinkReply collectPages(const LinkReply &first, const std::function<LinkReply(const QString &)> &send);

// Characters [from, from + count) of a line, blanks where the line is shorter.
QString column(const QString &line, int from, int count);
// True when the characters [from, from + count) of the line are blank (or beyond its end).
bool blankColumns(const QString &line, int from, int count);

// A decimal amount in thousandths ("4500", "412.00", "3.96", ".5"); nothing when it is not a plain amount with at
// most three decimals and twelve whole digits.
std::optional<qint64> amountInThousandths(const QString &text);

// A tax entry of a fare quote: an amount, then a two-character tax code, a capital followed by a capital or a
// digit ("284YQ", "9.00XF"). Its amount in thousandths; nothing when the text is not a tax entry (an airport
// piece of an XF breakdown such as "ORD4.50" never is one).
std::optional<qint64> taxEntryAmount(const QString &entry);

} // namespace DisplayText
