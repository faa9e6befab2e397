#include "hostlib/FareQuoteDisplayParser.h"

#include "hostlib/DisplayText.h"
#include "hostlib/LibraryErrors.h"
#include "hostlib/ScriptFunctions.h"
#include "hostlib/ScriptServices.h"

#include <algorithm>
#include <optional>

using DisplayText::blankColumns;
using DisplayText::column;
using DisplayText::isCapital;
using DisplayText::isCodeChar;
using DisplayText::isDigit;

namespace {

const QString kTrue = QStringLiteral("TRUE");
const QString kFalse = QStringLiteral("FALSE");
const QString kOpen = QStringLiteral("OPEN");

bool allLetters(QStringView text) {
    return DisplayText::allOf(text, isCapital);
}

// A left-aligned value in a fixed field: empty, or characters of `allowed` followed only by blanks.
std::optional<QString> leftValue(const QString &field, bool (*allowed)(QChar)) {
    const QString value = field.trimmed();
    if (value.isEmpty())
        return QString();
    if (field.at(0) == QLatin1Char(' '))
        return std::nullopt;
    for (const QChar c : value) {
        if (!allowed(c))
            return std::nullopt;
    }
    return value;
}

bool isFareBasisChar(QChar c) {
    return isCodeChar(c) || c == QLatin1Char('/');
}

// A date DDMMM, or an empty field.
std::optional<QString> dateValue(const QString &field) {
    const QString value = field.trimmed();
    if (value.isEmpty())
        return QString();
    if (value.size() == 5 && value == field && isDigit(value.at(0)) && isDigit(value.at(1)) &&
        allLetters(QStringView(value).sliced(2)))
        return value;
    return std::nullopt;
}

// One row of the segment table: a city and the segment that leaves it.
struct Row {
    bool transfer = false;
    QString city, airline, flight, bookingClass, date, fareBasis, nvb, nva, baggage, ticketDesignator;
    bool hasCarrier() const { return !airline.isEmpty(); }
};

// X or blank, blank, three letters, blank or end of line.
bool beginsLikeRow(const QString &line) {
    if (line.size() < 5)
        return false;
    const QChar mark = line.at(0);
    return (mark == QLatin1Char(' ') || mark == QLatin1Char('X')) && line.at(1) == QLatin1Char(' ') &&
           allLetters(QStringView(line).sliced(2, 3)) && (line.size() == 5 || line.at(5) == QLatin1Char(' '));
}

std::optional<Row> readRow(const QString &line) {
    // Separator columns (0-based) and the unused end of the line.
    for (const int separator : {5, 8, 13, 16, 22, 38, 44, 50, 54}) {
        if (!blankColumns(line, separator, 1))
            return std::nullopt;
    }
    if (line.size() > 61)
        return std::nullopt;

    Row row;
    row.transfer = line.at(0) == QLatin1Char('X');
    row.city = line.mid(2, 3);

    const QString airline = column(line, 6, 2);
    if (airline.trimmed().isEmpty()) {
        // Only a city: the final destination, or a surface sector. Nothing else may stand in the row.
        if (!blankColumns(line, 6, 58))
            return std::nullopt;
        return row;
    }
    if (!isCodeChar(airline.at(0)) || !isCodeChar(airline.at(1)))
        return std::nullopt;
    row.airline = airline;

    const QString flight = column(line, 9, 4);
    if (flight == kOpen) {
        row.flight = kOpen;
    } else {
        const QString digits = flight.trimmed();
        if (digits.isEmpty() || !flight.endsWith(digits))
            return std::nullopt;
        for (const QChar c : digits) {
            if (!isDigit(c))
                return std::nullopt;
        }
        row.flight = digits;
    }

    const QString bookingClass = column(line, 14, 2);
    if (!isCapital(bookingClass.at(0)) || !(isCapital(bookingClass.at(1)) || bookingClass.at(1) == QLatin1Char(' ')))
        return std::nullopt;
    row.bookingClass = bookingClass.trimmed();

    const auto date = dateValue(column(line, 17, 5));
    const auto fareBasis = leftValue(column(line, 23, 15), isFareBasisChar);
    const auto nvb = dateValue(column(line, 39, 5));
    const auto nva = dateValue(column(line, 45, 5));
    const auto baggage = leftValue(column(line, 51, 3), isCodeChar);
    const auto designator = leftValue(column(line, 55, 6), isCodeChar);
    if (!date || !fareBasis || !nvb || !nva || !baggage || !designator)
        return std::nullopt;
    row.date = *date;
    row.fareBasis = *fareBasis;
    row.nvb = *nvb;
    row.nva = *nva;
    row.baggage = *baggage;
    row.ticketDesignator = *designator;
    return row;
}

QString label(const QString &line) {
    return column(line, 0, 6).trimmed();
}

// An amount line of the fare block: label, (identifier), currency in 11-13, amount right-aligned in 14-23.
struct AmountLine {
    QString identifier, currency, amount;
    qint64 thousandths = 0;
};

std::optional<AmountLine> readAmountLine(const QString &line, bool withIdentifier) {
    if (line.size() > 23 || !blankColumns(line, 7, 3) || (!withIdentifier && !blankColumns(line, 6, 1)))
        return std::nullopt;
    AmountLine result;
    const QString identifier = column(line, 6, 1).trimmed();
    if (!identifier.isEmpty() && !isCapital(identifier.at(0)))
        return std::nullopt;
    result.identifier = identifier;
    result.currency = column(line, 10, 3);
    if (!allLetters(result.currency))
        return std::nullopt;
    const QString field = column(line, 13, 10);
    result.amount = field.trimmed();
    if (result.amount.isEmpty() || !field.endsWith(result.amount))
        return std::nullopt;
    const auto value = DisplayText::amountInThousandths(result.amount);
    if (!value)
        return std::nullopt;
    result.thousandths = *value;
    return result;
}

// Adds an amount to a sum; false when the sum would leave the 64-bit range (a display no host writes), so that
// no wrapped-around figure can make a damaged display add up.
bool addAmount(qint64 &sum, qint64 amount) {
    return !__builtin_add_overflow(sum, amount, &sum);
}

// An XF breakdown entry, airport and amount repeated (ORD4.50LAX4.50). Returns the sum of its amounts.
std::optional<qint64> breakdownAmount(const QString &entry) {
    qint64 sum = 0;
    qsizetype pos = 0;
    if (entry.isEmpty())
        return std::nullopt;
    while (pos < entry.size()) {
        if (pos + 3 > entry.size() || !allLetters(QStringView(entry).sliced(pos, 3)))
            return std::nullopt;
        pos += 3;
        const qsizetype start = pos;
        while (pos < entry.size() && (isDigit(entry.at(pos)) || entry.at(pos) == QLatin1Char('.')))
            ++pos;
        const auto amount = DisplayText::amountInThousandths(entry.mid(start, pos - start));
        if (!amount || !addAmount(sum, *amount))
            return std::nullopt;
    }
    return sum;
}

// A price line or passenger number: one or two digits, 1 to 99.
bool numberFrom1To99(QStringView digits, int *value) {
    if (digits.isEmpty() || digits.size() > 2 || !std::all_of(digits.begin(), digits.end(), isDigit))
        return false;
    *value = digits.toInt();
    return *value >= 1;
}

// The passengers of a price line as the host writes them: numbers and ranges separated by commas ("2", "1-2",
// "1,3", "1-2,4"), no empty piece, a range not going down.
bool passengerRelation(const QString &text) {
    if (text.isEmpty())
        return false;
    for (QStringView piece : QStringView(text).tokenize(QLatin1Char(','))) {
        const qsizetype dash = piece.indexOf(QLatin1Char('-'));
        int from = 0;
        int to = 0;
        if (dash < 0 ? !numberFrom1To99(piece, &from)
                     : !numberFrom1To99(piece.first(dash), &from) || !numberFrom1To99(piece.sliced(dash + 1), &to) ||
                           to < from)
            return false;
    }
    return true;
}

// The line that names the price line and its passengers, "PRICE LINE 01   PAX 1,3   CHD ...": the passengers.
std::optional<QString> priceLinePassengers(const QString &line) {
    const QStringList words = line.simplified().split(QLatin1Char(' '));
    if (words.size() < 5 || words.at(0) != QLatin1String("PRICE") || words.at(1) != QLatin1String("LINE") ||
        words.at(3) != QLatin1String("PAX"))
        return std::nullopt;
    int number = 0;
    if (!numberFrom1To99(words.at(2), &number) || !passengerRelation(words.at(4)))
        return std::nullopt;
    return words.at(4);
}

struct FareQuote {
    QString passengers; // empty when the display does not name them readably
    QList<Row> rows;
    AmountLine fare;
    std::optional<AmountLine> equivalent;
    QStringList taxes;
    QString fareCalc;
};

// Reads the tax entries in display order and checks that each XF tax and its breakdown agree. Returns the sum of
// the taxes.
std::optional<qint64> readTaxes(const QStringList &entries) {
    qint64 sum = 0;
    std::optional<qint64> xfAmount; // set while the entries after an XF tax may be its breakdown
    qint64 breakdown = 0;
    bool hasBreakdown = false;
    const auto closeBreakdown = [&] {
        const bool ok = !xfAmount || !hasBreakdown || breakdown == *xfAmount;
        xfAmount.reset();
        breakdown = 0;
        hasBreakdown = false;
        return ok;
    };
    for (const QString &entry : entries) {
        if (const auto amount = DisplayText::taxEntryAmount(entry)) {
            if (!closeBreakdown() || !addAmount(sum, *amount))
                return std::nullopt;
            if (entry.endsWith(QLatin1String("XF")))
                xfAmount = *amount;
        } else if (xfAmount) {
            const auto part = breakdownAmount(entry);
            if (!part || !addAmount(breakdown, *part))
                return std::nullopt;
            hasBreakdown = true;
        } else {
            return std::nullopt;
        }
    }
    if (!closeBreakdown())
        return std::nullopt;
    return sum;
}

std::optional<FareQuote> readFareQuote(const QString &display) {
    const auto lines = DisplayText::lines(display);
    if (!lines || lines->isEmpty() || lines->last().trimmed() == DisplayText::MorePagesMark)
        return std::nullopt;
    const qsizetype count = lines->size();

    qsizetype i = 0;
    while (i < count && lines->at(i).simplified() != DisplayText::FareQuoteHeadingWords)
        ++i;
    if (i == count)
        return std::nullopt;

    FareQuote quote;
    // The price line and its passengers, named above the table. Only a fare chosen by price line needs them (it is
    // stored for exactly these passengers); a pricing's own fare goes by the pricing command. So a fare quote that
    // does not name them readably is still read, with no passengers, and the tool decides.
    qsizetype named = 0;
    while (named < i && !lines->at(named).simplified().startsWith(QLatin1String("PRICE LINE ")))
        ++named;
    if (named < i)
        quote.passengers = priceLinePassengers(lines->at(named)).value_or(QString());
    // The segment table, up to the fare line. Lines that do not begin like a row are messages.
    for (++i; i < count && label(lines->at(i)) != QLatin1String("FARE"); ++i) {
        const QString &line = lines->at(i);
        if (!beginsLikeRow(line))
            continue;
        const auto row = readRow(line);
        if (!row)
            return std::nullopt;
        quote.rows.append(*row);
    }
    if (i == count || quote.rows.size() < 2 || quote.rows.last().hasCarrier())
        return std::nullopt;

    const auto fare = readAmountLine(lines->at(i), true);
    if (!fare)
        return std::nullopt;
    quote.fare = *fare;

    // Equivalent fare, taxes (with continuation lines) and the total.
    std::optional<AmountLine> total;
    QString taxCurrency;
    bool inTaxes = false;
    for (++i; i < count && !total; ++i) {
        const QString &line = lines->at(i);
        const QString lineLabel = label(line);
        if (lineLabel == QLatin1String("EQUIV") || lineLabel == QLatin1String("FARE")) {
            // One equivalent fare, right after the fare.
            if (lineLabel == QLatin1String("FARE") || quote.equivalent || !quote.taxes.isEmpty())
                return std::nullopt;
            quote.equivalent = readAmountLine(line, false);
            if (!quote.equivalent)
                return std::nullopt;
            inTaxes = false;
        } else if (lineLabel == QLatin1String("TAX")) {
            const QString currency = column(line, 10, 3);
            if (!blankColumns(line, 3, 7) || !allLetters(currency) ||
                (!taxCurrency.isEmpty() && currency != taxCurrency))
                return std::nullopt;
            taxCurrency = currency;
            quote.taxes += line.mid(13).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            inTaxes = true;
        } else if (inTaxes && !line.isEmpty() && blankColumns(line, 0, 13)) {
            quote.taxes += line.mid(13).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        } else if (lineLabel == QLatin1String("TOTAL")) {
            total = readAmountLine(line, false);
            if (!total)
                return std::nullopt;
        } else {
            inTaxes = false; // a message or a blank line
        }
    }
    if (!total)
        return std::nullopt;

    // The figures must add up: a tax list cut short must never pass as a fare.
    const AmountLine &base = quote.equivalent ? *quote.equivalent : quote.fare;
    const auto taxSum = readTaxes(quote.taxes);
    qint64 sum = base.thousandths;
    if (!taxSum || total->currency != base.currency || (!taxCurrency.isEmpty() && taxCurrency != total->currency) ||
        !addAmount(sum, *taxSum) || sum != total->thousandths)
        return std::nullopt;

    // The fare calculation: cut at a fixed width, so every line that goes on carries 60 characters.
    while (i < count && !(lines->at(i).startsWith(QLatin1String("FC")) && blankColumns(lines->at(i), 2, 2) &&
                          lines->at(i).size() > 4))
        ++i;
    if (i < count) {
        QString calc = lines->at(i).mid(4);
        for (++i; i < count && lines->at(i).size() > 4 && blankColumns(lines->at(i), 0, 4); ++i) {
            calc = calc.leftJustified(DisplayText::LineWidth - 4, QLatin1Char(' '));
            calc += lines->at(i).mid(4);
        }
        quote.fareCalc = calc;
    }
    return quote;
}

QString flag(bool value) {
    return value ? kTrue : kFalse;
}

} // namespace

ResultBag FareQuoteDisplayParser::Parse(const QString &display, ResultBag bag) {
    const auto quote = readFareQuote(display);
    bag.Add(QStringLiteral("blnKeyOKDisplay"), quote.has_value());
    if (!quote)
        return bag;

    bag.Add(QStringLiteral("strKeyFare"), quote->fare.currency + quote->fare.amount);
    bag.Add(QStringLiteral("strKeyEquivFare"),
            quote->equivalent ? quote->equivalent->currency + quote->equivalent->amount : QString());
    bag.Add(QStringLiteral("strKeyFareCalc"), quote->fareCalc);
    bag.Add(QStringLiteral("strKeyFareIndicator"), quote->fare.identifier);
    bag.Add(QStringLiteral("strKeyOrigin"), quote->rows.first().city);
    bag.Add(QStringLiteral("strKeyPassengers"), quote->passengers);

    QStringList fareBasis, nvb, nva, baggage, designator, airline, flight, bookingClass, date, destination, surface,
        transfer;
    for (qsizetype s = 0; s + 1 < quote->rows.size(); ++s) {
        const Row &row = quote->rows.at(s);
        const Row &next = quote->rows.at(s + 1);
        fareBasis.append(row.fareBasis);
        nvb.append(row.nvb);
        nva.append(row.nva);
        baggage.append(row.baggage);
        designator.append(row.ticketDesignator);
        airline.append(row.airline);
        flight.append(row.flight == kOpen ? QString() : row.flight);
        bookingClass.append(row.bookingClass);
        date.append(row.date);
        destination.append(next.city);
        surface.append(flag(!row.hasCarrier()));
        transfer.append(flag(next.transfer));
    }
    bag.Add(QStringLiteral("strKeyFareBasis"), ResultItem::ListFrom(fareBasis));
    bag.Add(QStringLiteral("strKeyNVB"), ResultItem::ListFrom(nvb));
    bag.Add(QStringLiteral("strKeyNVA"), ResultItem::ListFrom(nva));
    bag.Add(QStringLiteral("strKeyBaggageAllowance"), ResultItem::ListFrom(baggage));
    bag.Add(QStringLiteral("strKeyTKTDes"), ResultItem::ListFrom(designator));
    bag.Add(QStringLiteral("strKeyAL"), ResultItem::ListFrom(airline));
    bag.Add(QStringLiteral("strKeyFLGT"), ResultItem::ListFrom(flight));
    bag.Add(QStringLiteral("strKeyBK"), ResultItem::ListFrom(bookingClass));
    bag.Add(QStringLiteral("strKeyDATE"), ResultItem::ListFrom(date));
    bag.Add(QStringLiteral("strKeyDestination"), ResultItem::ListFrom(destination));
    bag.Add(QStringLiteral("blnKeySurface"), ResultItem::ListFrom(surface));
    bag.Add(QStringLiteral("blnKeyTransfer"), ResultItem::ListFrom(transfer));
    bag.Add(QStringLiteral("strKeyTaxArray"), ResultItem::ListFrom(quote->taxes));
    return bag;
}

QString FareQuoteDisplayParser::BuildCommand(const ResultBag &bag) {
    const ResultItem *item = bag.Item(QStringLiteral("strKeyItem"));
    QString digits;
    bool valid = item && !item->IsList();
    if (valid) {
        digits = ScriptFunctions::ToString(item);
        valid = (digits.size() == 1 || digits.size() == 2) && std::all_of(digits.begin(), digits.end(), isDigit);
    }
    if (!valid)
        m_services.RaiseError(LibraryErrors::BadRequest, LibraryErrors::Title,
                              QStringLiteral("The price line number must be one or two digits."));
    return QStringLiteral("FQQ") + digits;
}
