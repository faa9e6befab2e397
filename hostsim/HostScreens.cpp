/*
 * Builds the simulated host's displays as plain text, rows joined by line feeds with one more at
 * the end, from a loaded Scenario and its PriceLines. Small helpers pad or cut a value to its
 * column and strip the blanks at the end of a row; the public functions stack such rows. The
 * screen functions do not check the values they print: the layout relies on the patterns and
 * lengths that the scenario loader has enforced. relation and relationNumbers convert between
 * passenger numbers and their written ranges.
 */
#include "hostsim/HostScreens.h"
#include "hostlib/DisplayText.h"

#include <QStringList>
#include <algorithm>

namespace HostScreens {

namespace {

// Cuts as well as pads (the last argument), so a long value cannot push the columns after it:
// width 3 turns "ABCD" into "ABC".
QString left(const QString &text, int width) {
    return text.leftJustified(width, QLatin1Char(' '), true);
}
// A value that is too long loses its last characters here too, not its first, so an amount must
// fit its column before it gets here.
QString right(const QString &text, int width) {
    return text.rightJustified(width, QLatin1Char(' '), true);
}

QString withoutTrailingBlanks(QString line) {
    while (line.endsWith(QLatin1Char(' ')))
        line.chop(1);
    return line;
}

// tableRow must keep to these offsets: the fare basis starts at 23 and NVB at 39 in both. A full
// row takes 61 characters.
const QString kFareQuoteHeading = QStringLiteral("  CTY AL FLGT BK DATE  FARE BASIS      NVB   NVA   BG  TKTDES");
const QString kPriceLineHeading = QStringLiteral("LN PAX   PTC FARE BASIS      CUR      FARE       TAX     TOTAL");
// The width of the passengers' column of the price line list (positions 4-8).
constexpr int kPassengerColumn = 5;

// One row of the segment table: the city, and the segment that leaves it (none for the final destination).
QString tableRow(bool transfer, const QString &city, const FareSegment *leaving) {
    QString row = QString(transfer ? QStringLiteral("X ") : QStringLiteral("  ")) + city;
    // A surface sector has no flight to show, so its row holds the city alone, like the row of the
    // final destination.
    if (leaving && !leaving->surface) {
        row += QLatin1Char(' ') + left(leaving->airline, 2) + QLatin1Char(' ') + right(leaving->flight, 4) +
               QLatin1Char(' ') + left(leaving->bookingClass, 2) + QLatin1Char(' ') + left(leaving->date, 5) +
               QLatin1Char(' ') + left(leaving->fareBasis, 15) + QLatin1Char(' ') + left(leaving->nvb, 5) +
               QLatin1Char(' ') + left(leaving->nva, 5) + QLatin1Char(' ') + left(leaving->baggage, 3) +
               QLatin1Char(' ') + left(leaving->ticketDesignator, 6);
    }
    return withoutTrailingBlanks(row);
}

// Label and identifier take 10 characters together even when the identifier is empty, so the
// currency starts at offset 10 and the amount ends at 23. The first amount in taxLines ends there
// too, with its two-character code after it.
QString amountLine(const QString &label, const QString &identifier, const QString &currency, const QString &amount) {
    return withoutTrailingBlanks(left(label, 6) + left(identifier, 4) + currency + right(amount, 10));
}

// Tax entries right-aligned in fields of 12, the XF breakdown after the XF tax; continuation lines when full.
QStringList taxLines(const PriceLine &line) {
    QStringList entries;
    bool breakdownWritten = false;
    for (const QString &tax : line.taxes) {
        // Up to 11 characters leave a blank inside the field of 12; a longer entry gets one put
        // before it, so that neighbours stay apart.
        entries.append(tax.size() < 12 ? right(tax, 12) : QLatin1Char(' ') + tax);
        // Only the first XF tax is followed by the breakdown, the same one the loader compares it
        // with.
        if (!breakdownWritten && tax.endsWith(QLatin1String("XF"))) {
            for (const QString &entry : line.xfBreakdown)
                entries.append(QLatin1Char(' ') + entry);
            breakdownWritten = true;
        }
    }
    QStringList lines;
    QString current = left(QStringLiteral("TAX"), 10) + line.baseCurrency();
    for (const QString &entry : std::as_const(entries)) {
        // Entries are not split. The 13 characters of label and currency and four fields of 12
        // make 61, so a fifth field opens a new line, indented by 13 to stand under the first.
        if (current.size() + entry.size() > 64) {
            lines.append(withoutTrailingBlanks(current));
            current = QString(13, QLatin1Char(' '));
        }
        current += entry;
    }
    lines.append(withoutTrailingBlanks(current));
    return lines;
}

// The fare calculation cut at a fixed width: 60 characters a line after the label column.
QStringList fareCalcLines(const QString &calc) {
    QStringList lines;
    // The isEmpty test makes an empty calculation give one line as well. 130 characters give
    // pieces of 60, 60 and 10; a blank at the end of a piece is dropped from its line.
    for (qsizetype pos = 0; pos < calc.size() || lines.isEmpty(); pos += 60)
        lines.append(withoutTrailingBlanks((lines.isEmpty() ? QStringLiteral("FC  ") : QStringLiteral("    ")) +
                                           calc.mid(pos, 60)));
    return lines;
}

} // namespace

// Sorts its own copy and drops duplicates, then extends a run while the next number is one higher:
// 5,1,2,2 gives "1-2,5". An empty list gives an empty text.
QString relation(QList<int> numbers) {
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    QStringList parts;
    for (qsizetype i = 0; i < numbers.size();) {
        qsizetype j = i;
        while (j + 1 < numbers.size() && numbers.at(j + 1) == numbers.at(j) + 1)
            ++j;
        parts.append(j > i ? QStringLiteral("%1-%2").arg(numbers.at(i)).arg(numbers.at(j))
                           : QString::number(numbers.at(i)));
        i = j + 1;
    }
    return parts.join(QLatin1Char(','));
}

// The numbers come back in the order written, with repeats: "3,2-3" gives 3,2,3. The limit of
// three digits keeps each range below a thousand numbers.
std::optional<QList<int>> relationNumbers(const QString &text) {
    const auto number = [](const QString &digits) {
        return !digits.isEmpty() && digits.size() <= 3 &&
               std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return DisplayText::isDigit(c); });
    };
    QList<int> numbers;
    if (text.isEmpty())
        return numbers;
    for (const QString &part : text.split(QLatin1Char(','))) {
        const QStringList range = part.split(QLatin1Char('-'));
        // Without a dash the list has one part, so first and last are the same and "3" is read as
        // 3 to 3. The split keeps empty parts, which is why "1,", "3-" and "1,,2" are refused
        // here.
        if (range.size() > 2 || !number(range.first()) || !number(range.last()))
            return std::nullopt;
        const int from = range.first().toInt();
        const int to = range.last().toInt();
        if (from < 1 || to < from)
            return std::nullopt;
        for (int n = from; n <= to; ++n)
            numbers.append(n);
    }
    return numbers;
}

// The cut comes before the stripping, because it can itself leave a blank at the end.
QString echo(const QString &command) {
    QString line = command.left(DisplayText::LineWidth);
    while (line.endsWith(QLatin1Char(' ')))
        line.chop(1);
    return line;
}

QString errorDisplay(const QString &command, const QString &text) {
    return errorDisplay(command, QStringList{text});
}

QString errorDisplay(const QString &command, const QStringList &lines) {
    return echo(command) + QStringLiteral("\n\n") + lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Needs at least one fare segment, since the last row of the table reads the last segment; the
// loader refuses a price line without any.
QString fareQuote(const QString &command, int priceLineNumber, const PriceLine &line, const QList<int> &passengers) {
    QStringList out;
    out << echo(command) << QString();
    // The passengers are written whole: the stored fare is for exactly these, so a longer list moves the
    // passenger type to the right instead of being cut to the column.
    const QString named = QStringLiteral("PRICE LINE %1   PAX %2")
                              .arg(priceLineNumber, 2, 10, QLatin1Char('0'))
                              .arg(relation(passengers).leftJustified(5, QLatin1Char(' ')));
    QString about = line.ptc;
    if (!line.lastTicketDate.isEmpty())
        about += QStringLiteral("   LAST TKT ") + line.lastTicketDate;
    // A list too long for one line with the rest leaves the passenger type and ticketing date to the next line.
    if (named.size() + 1 + about.size() <= DisplayText::LineWidth)
        out << named + QLatin1Char(' ') + about;
    else
        out << withoutTrailingBlanks(named) << about;
    out << QString() << kFareQuoteHeading;

    const QList<FareSegment> &segments = line.fareSegments;
    // Runs one step past the last segment to write the final destination. The transfer mark
    // belongs to the city where a segment arrives, so it is taken from the segment before: LHR-FRA
    // with a transfer, then FRA-JFK, gives the rows LHR, X FRA and JFK.
    for (qsizetype i = 0; i <= segments.size(); ++i) {
        const bool transfer = i > 0 && segments.at(i - 1).transfer;
        const QString city = i < segments.size() ? segments.at(i).from : segments.last().to;
        out << tableRow(transfer, city, i < segments.size() ? &segments.at(i) : nullptr);
    }

    // The first three characters are the currency, as the loader's pattern demands: "EUR120.50"
    // splits into EUR and 120.50.
    out << QString() << amountLine(QStringLiteral("FARE"), line.fareIdentifier, line.fare.left(3), line.fare.mid(3));
    if (!line.equivalent.isEmpty())
        out << amountLine(QStringLiteral("EQUIV"), QString(), line.equivalent.left(3), line.equivalent.mid(3));
    if (!line.taxes.isEmpty())
        out << taxLines(line);
    // Taxes and total are in the currency of the equivalent when there is one, otherwise in that
    // of the fare.
    out << amountLine(QStringLiteral("TOTAL"), QString(), line.baseCurrency(), line.total());
    if (!line.fareCalc.isEmpty())
        out << fareCalcLines(line.fareCalc);
    if (!line.messages.isEmpty())
        out << QString() << line.messages;
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString priceLineList(const QString &command, const QList<ListedLine> &lines) {
    QStringList out;
    out << echo(command) << QString() << kPriceLineHeading;
    int number = 0;
    for (const ListedLine &listed : lines) {
        // The entry only borrows its price line: the pointer must be set and stay valid during the
        // call.
        const PriceLine &line = *listed.line;
        // The row has room for one fare basis, that of the first segment that is not a surface
        // sector.
        const QString fareBasis = line.fareSegments.isEmpty() ? QString() : [&] {
            for (const FareSegment &segment : line.fareSegments) {
                if (!segment.surface)
                    return segment.fareBasis;
            }
            return QString();
        }();
        // The passengers are written whole: a list longer than its column stands alone on the row, and the rest of
        // the row goes on on the next line in its own columns.
        const QString passengers = relation(listed.passengers);
        const QString rest = left(line.ptc, 3) + QLatin1Char(' ') + left(fareBasis, 15) + QLatin1Char(' ') +
                             line.baseCurrency() + right(line.baseAmount(), 10) + right(line.taxTotal(), 10) +
                             right(line.total(), 10);
        // Number and blank take 3 characters, the passengers' column and its blank 6, so the rest
        // starts at offset 9 on either kind of row. "1,3,5" just fits the column; "1,3,5,7" sends
        // the rest to the next line.
        const QString row = QStringLiteral("%1 ").arg(++number, 2, 10, QLatin1Char('0'));
        if (passengers.size() <= kPassengerColumn)
            out << withoutTrailingBlanks(row + left(passengers, kPassengerColumn) + QLatin1Char(' ') + rest);
        else
            out << row + passengers
                << withoutTrailingBlanks(QString(row.size() + kPassengerColumn + 1, QLatin1Char(' ')) + rest);
    }
    out << QString() << QStringLiteral("FQQ AND LINE NUMBER SHOWS THE FARE QUOTE OF A PRICE LINE");
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString booking(const Scenario &scenario) {
    QStringList out;
    QString header = QStringLiteral("BOOKING ") + scenario.recordLocator;
    if (!scenario.office.isEmpty())
        header += QStringLiteral("   ") + scenario.office;
    if (!scenario.stamp.isEmpty())
        header += QStringLiteral("   ") + scenario.stamp;
    out << header;

    // Passengers, two to a line.
    for (qsizetype i = 0; i < scenario.passengers.size(); i += 2) {
        // Number and dot take 4 characters and the loader allows names of 24, so the field of 30
        // leaves at least two blanks before the second name.
        QString names = left(QStringLiteral("%1.").arg(i + 1, 3) + scenario.passengers.at(i), 30);
        if (i + 1 < scenario.passengers.size())
            names += QStringLiteral("%1.").arg(i + 2) + scenario.passengers.at(i + 1);
        out << withoutTrailingBlanks(names);
    }
    // Segments show their stored line number, not their position, because a scenario may leave
    // gaps in the numbering.
    for (const BookingSegment &segment : scenario.segments) {
        const QString number = right(QString::number(segment.line), 3);
        if (segment.arnk) {
            out << number + QStringLiteral("  ARNK");
            continue;
        }
        out << withoutTrailingBlanks(number + QStringLiteral("  ") + segment.airline + QLatin1Char(' ') +
                                     right(segment.flight, 4) + QLatin1Char(' ') + left(segment.bookingClass, 2) +
                                     QLatin1Char(' ') + left(segment.date, 5) + QLatin1Char(' ') + segment.board +
                                     segment.off + QLatin1Char(' ') + left(segment.status, 4) + QLatin1Char(' ') +
                                     segment.times);
    }
    for (const auto &[line, text] : scenario.elements)
        out << right(QString::number(line), 3) + QLatin1Char(' ') + text;
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace HostScreens
