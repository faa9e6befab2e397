/*
 * Turns a pricing display into rows for a list and lays those rows out in fixed columns. read
 * looks for the heading, joins a row that runs over two lines and passes its words to rowOf, which
 * accepts or rejects the row as a whole. rowText and headingText then build lines from the same
 * column widths.
 */
#include "hostlib/PriceLineList.h"

#include "hostlib/DisplayText.h"
#include "hostlib/OutsideWords.h"

#include <QRegularExpression>

namespace PriceLineList {

namespace {

using DisplayText::allOf;
using DisplayText::isCapital;
using DisplayText::isCodeChar;
using DisplayText::isDigit;

// Used by both rowText and headingText, so a changed width moves rows and headings together.
constexpr qsizetype kPassengersWidth = 9;
constexpr qsizetype kFareBasisWidth = 15;
constexpr qsizetype kTotalWidth = 10;

bool isNumberedRow(const QString &line) {
    return line.size() >= 3 && isDigit(line.at(0)) && isDigit(line.at(1)) && line.at(2) == QLatin1Char(' ');
}

bool isPassengers(const QString &word) {
    return allOf(word, [](QChar c) { return isDigit(c) || c == QLatin1Char('-') || c == QLatin1Char(','); });
}

bool isAmount(const QString &word) {
    return DisplayText::amountInThousandths(word).has_value();
}

// A row's words after its number: passengers, passenger type, an optional fare basis, currency, fare, tax, total.
std::optional<Row> rowOf(int number, const QStringList &words) {
    if ((words.size() != 6 && words.size() != 7) || number < 1)
        return std::nullopt;
    // Words after the optional fare basis are counted from the end: in "1-2 ADT MPRONO NOK 3000
    // 225 3225" n is 7 and the currency is word 3; without MPRONO n is 6 and it is word 2.
    const qsizetype n = words.size();
    Row row;
    row.number = number;
    row.passengers = words.at(0);
    row.ptc = words.at(1);
    row.fareBasis = n == 7 ? words.at(2) : QString();
    row.currency = words.at(n - 4);
    row.total = words.at(n - 1);
    if (!isPassengers(row.passengers) || row.ptc.size() != 3 || !allOf(row.ptc, isCodeChar) ||
        (n == 7 && !allOf(row.fareBasis, isCodeChar)) || row.currency.size() != 3 || !allOf(row.currency, isCapital) ||
        !isAmount(words.at(n - 3)) || !isAmount(words.at(n - 2)) || !isAmount(row.total))
        return std::nullopt;
    return row;
}

// With width 9, "1,3,5-7,9" just fits, while "1,3,5-7,9-12" becomes "1,3,5-7,+".
QString fitted(const QString &word, qsizetype width) {
    const QString shown = OutsideWords::shown(word);
    if (shown.size() <= width)
        return shown.leftJustified(width);
    return shown.left(width - 1) + QLatin1Char('+');
}

} // namespace

QList<Row> read(const QString &display) {
    QList<Row> rows;
    const std::optional<QStringList> lines = DisplayText::lines(display);
    if (!lines)
        return rows;
    // Without a heading i ends at the line count, so the loop below does not run and the result is
    // empty.
    qsizetype i = 0;
    while (i < lines->size() && lines->at(i).simplified() != DisplayText::PriceLineHeadingWords)
        ++i;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (++i; i < lines->size() && rows.size() < MaxRows; ++i) {
        const QString &line = lines->at(i);
        if (!isNumberedRow(line))
            continue;
        // Skips the two digits and the blank that isNumberedRow has checked.
        QStringList words = line.mid(3).split(blanks, Qt::SkipEmptyParts);
        // Passengers alone on the row: the rest stands on the next line, under its columns.
        if (words.size() == 1 && i + 1 < lines->size() && lines->at(i + 1).startsWith(QLatin1Char(' ')))
            words += lines->at(++i).split(blanks, Qt::SkipEmptyParts);
        // A rejected row is skipped and does not count towards MaxRows.
        if (const std::optional<Row> row = rowOf(line.left(2).toInt(), words))
            rows.append(*row);
    }
    return rows;
}

// The words go in through one arg call, so a "%2" inside a word is not taken for a place marker.
QString rowText(const Row &row) {
    return QStringLiteral("%1  %2 %3  %4 %5 %6")
        .arg(row.number, 2, 10, QLatin1Char('0'))
        .arg(fitted(row.passengers, kPassengersWidth), row.ptc, fitted(row.fareBasis, kFareBasisWidth), row.currency,
             row.total.rightJustified(kTotalWidth));
}

QString headingText() {
    return QStringLiteral("LN  %1 PTC  %2 CUR %3")
        .arg(QStringLiteral("PAX").leftJustified(kPassengersWidth),
             QStringLiteral("FARE BASIS").leftJustified(kFareBasisWidth),
             QStringLiteral("TOTAL").rightJustified(kTotalWidth));
}

} // namespace PriceLineList
