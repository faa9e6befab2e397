#include "fare/FareCheck.h"

#include "fare/FareRecord.h"

#include <QDate>

#include <array>
#include <cmath>
#include <optional>

namespace FareCheck {

namespace {

constexpr qint64 kMicros = 1000000;
// Amounts are read with at most this many digits before and after the point, so that every amount and every sum
// of them fits in 64 bits of millionths; longer numbers are not read.
constexpr int kMaxWholeDigits = 12;
constexpr int kMaxFractionDigits = 6;
// 0.01: the difference that the sums may show.
constexpr qint64 kCent = kMicros / 100;

bool isUpper(QChar c) {
    return c >= QLatin1Char('A') && c <= QLatin1Char('Z');
}
bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
bool allUpper(QStringView text) {
    for (const QChar c : text) {
        if (!isUpper(c))
            return false;
    }
    return true;
}

// An amount in millionths, with the number of decimals it was written with.
struct Amount {
    qint64 micros = 0;
    int decimals = 0;
};

// Reads digits with at most one point at `pos` (at least one digit before the point, and one after it when there
// is a point); moves pos past them. No sign, no blanks.
std::optional<Amount> readNumber(QStringView text, qsizetype &pos) {
    qsizetype p = pos;
    qint64 whole = 0;
    int wholeDigits = 0;
    while (p < text.size() && isDigit(text.at(p))) {
        if (++wholeDigits > kMaxWholeDigits)
            return std::nullopt;
        whole = whole * 10 + (text.at(p).unicode() - '0');
        ++p;
    }
    if (wholeDigits == 0)
        return std::nullopt;
    Amount amount{whole * kMicros, 0};
    if (p < text.size() && text.at(p) == QLatin1Char('.')) {
        ++p;
        qint64 scale = kMicros;
        while (p < text.size() && isDigit(text.at(p))) {
            if (++amount.decimals > kMaxFractionDigits)
                return std::nullopt;
            scale /= 10;
            amount.micros += scale * (text.at(p).unicode() - '0');
            ++p;
        }
        if (amount.decimals == 0)
            return std::nullopt;
    }
    pos = p;
    return amount;
}

// The whole text as one number.
std::optional<Amount> wholeNumber(QStringView text) {
    qsizetype pos = 0;
    const std::optional<Amount> amount = readNumber(text, pos);
    if (!amount || pos != text.size())
        return std::nullopt;
    return amount;
}

bool isCarrier(QStringView token) {
    if (token.size() != 2)
        return false;
    const QChar a = token.at(0);
    const QChar b = token.at(1);
    return (isUpper(a) || isDigit(a)) && (isUpper(b) || isDigit(b)) && (isUpper(a) || isUpper(b));
}

// A city of the journey: "LON", or with the transfer or extra-point mark "X/CPH", "E/FRA".
bool isCity(QStringView token) {
    if (token.size() == 3)
        return allUpper(token);
    return token.size() == 5 && (token.at(0) == QLatin1Char('X') || token.at(0) == QLatin1Char('E')) &&
           token.at(1) == QLatin1Char('/') && allUpper(token.mid(2));
}

// A discount mark before a component's amount, "M/CH25", "M/IN90": the number in it is a percentage.
bool isDiscount(QStringView token) {
    if (token.size() < 5 || token.size() > 7 || !isUpper(token.at(0)) || token.at(1) != QLatin1Char('/') ||
        !allUpper(token.mid(2, 2)))
        return false;
    for (const QChar c : token.mid(4)) {
        if (!isDigit(c))
            return false;
    }
    return true;
}

// A component's amount or a surcharge, with an optional one-letter mark before it ("M253.16", "Q6.50", "196.00")
// and optionally the carrier of the next component glued to it ("M253.16BA", "203.00UA").
std::optional<Amount> componentAmount(QStringView token) {
    qsizetype pos = (!token.isEmpty() && isUpper(token.at(0))) ? 1 : 0;
    const std::optional<Amount> amount = readNumber(token, pos);
    if (!amount)
        return std::nullopt;
    if (pos == token.size() || isCarrier(token.mid(pos)))
        return amount;
    return std::nullopt;
}

// The total of the fare calculation: "[component]CUR<amount>END", for example "M253.16NUC506.32END" or
// "196.00USD412.00END". The component's amount before the currency, when there is one, goes to `last`.
struct Total {
    QString currency;
    Amount amount;
    std::optional<Amount> last;
};

std::optional<Total> readTotal(QStringView token) {
    if (!token.endsWith(QLatin1String("END")))
        return std::nullopt;
    const QStringView body = token.chopped(3);
    qsizetype start = body.size();
    while (start > 0 && (isDigit(body.at(start - 1)) || body.at(start - 1) == QLatin1Char('.')))
        --start;
    if (start < 3 || !allUpper(body.mid(start - 3, 3)))
        return std::nullopt;
    const std::optional<Amount> amount = wholeNumber(body.mid(start));
    if (!amount)
        return std::nullopt;
    Total total{body.mid(start - 3, 3).toString(), *amount, std::nullopt};
    const QStringView before = body.first(start - 3);
    if (!before.isEmpty()) {
        qsizetype pos = isUpper(before.at(0)) ? 1 : 0;
        total.last = readNumber(before, pos);
        if (!total.last || pos != before.size())
            return std::nullopt;
    }
    return total;
}

// An XF breakdown: airport and amount, repeated, "ORD4.5LAX4.5". Returns the sum of the amounts.
std::optional<qint64> breakdownSum(QStringView token) {
    qsizetype pos = 0;
    qint64 sum = 0;
    while (pos < token.size()) {
        if (pos + 3 > token.size() || !allUpper(token.mid(pos, 3)))
            return std::nullopt;
        pos += 3;
        const std::optional<Amount> amount = readNumber(token, pos);
        if (!amount)
            return std::nullopt;
        if (__builtin_add_overflow(sum, amount->micros, &sum))
            return std::nullopt;
    }
    if (token.isEmpty())
        return std::nullopt;
    return sum;
}

// A currency code and an amount, as the Fare and Equiv. Fare boxes hold them: "NOK4500".
struct Money {
    QString currency;
    Amount amount;
};

std::optional<Money> readMoney(const QString &text) {
    if (text.size() < 4 || !allUpper(QStringView(text).first(3)))
        return std::nullopt;
    const std::optional<Amount> amount = wholeNumber(QStringView(text).mid(3));
    if (!amount)
        return std::nullopt;
    return Money{text.first(3), *amount};
}

QString formatMicros(qint64 micros, int decimals) {
    const bool negative = micros < 0;
    const qint64 magnitude = negative ? -micros : micros;
    QString text = QString::number(magnitude / kMicros);
    if (decimals > 0) {
        const QString fraction = QStringLiteral("%1").arg(magnitude % kMicros, 6, 10, QLatin1Char('0'));
        text += QLatin1Char('.') + fraction.first(decimals);
    }
    return negative ? QLatin1Char('-') + text : text;
}

QString formatAmount(const Amount &amount) {
    return formatMicros(amount.micros, amount.decimals);
}

// Decimals shown for an amount computed from others: those of the fare, at least two.
QString formatValue(double value, int decimals) {
    return QString::number(value, 'f', std::max(decimals, 2));
}

// A rate of exchange: digits with at most one point, a digit at both ends, at most 16 characters.
bool isRate(QStringView text) {
    if (text.isEmpty() || text.size() > 16 || !isDigit(text.first()) || !isDigit(text.last()))
        return false;
    int points = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('.'))
            ++points;
        else if (!isDigit(c))
            return false;
    }
    return points <= 1;
}

// What the check could read of the fare calculation.
struct Calculation {
    std::optional<Total> total;      // set when the journey up to END was read completely
    qint64 componentSum = 0;         // with total
    std::optional<double> rate;      // the one ROE after END
    QString rateText;                // as written
    std::optional<qint64> xfAmounts; // the sum of the one XF breakdown
};

Calculation readCalculation(const QString &fareCalc) {
    Calculation calc;
    const QStringView text = QStringView(fareCalc).trimmed();
    if (text.isEmpty())
        return calc;
    const QList<QStringView> tokens = text.split(QLatin1Char(' '));

    // The one XF breakdown: "XF" followed by airports and amounts.
    int breakdowns = 0;
    for (qsizetype i = 0; i + 1 < tokens.size(); ++i) {
        if (tokens.at(i) != QLatin1String("XF"))
            continue;
        if (const std::optional<qint64> sum = breakdownSum(tokens.at(i + 1))) {
            ++breakdowns;
            calc.xfAmounts = sum;
        }
    }
    if (breakdowns != 1)
        calc.xfAmounts.reset();

    // The journey up to the one token that ends in the total and END.
    qsizetype endIndex = -1;
    std::optional<Total> total;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (std::optional<Total> found = readTotal(tokens.at(i))) {
            if (endIndex >= 0)
                return calc; // two ends: not a form the check knows
            endIndex = i;
            total = std::move(found);
        }
    }
    if (endIndex < 0)
        return calc;

    qint64 sum = 0;
    int amounts = 0;
    const auto add = [&](const Amount &amount) {
        ++amounts;
        return amount.decimals == total->amount.decimals && !__builtin_add_overflow(sum, amount.micros, &sum);
    };
    for (qsizetype i = 0; i < endIndex; ++i) {
        const QStringView token = tokens.at(i);
        if (isCity(token) || isCarrier(token) || isDiscount(token))
            continue;
        const std::optional<Amount> amount = componentAmount(token);
        if (!amount || !add(*amount))
            return calc; // side trips, plus-ups, mileage surcharges, surface sectors, blanks of a wrapped line...
    }
    if (total->last && !add(*total->last))
        return calc;
    if (amounts == 0)
        return calc;

    // After END: the rate of exchange. A bare number there is the rest of a wrapped line: nothing is read.
    int rates = 0;
    std::optional<double> rate;
    QString rateText;
    for (qsizetype i = endIndex + 1; i < tokens.size(); ++i) {
        const QStringView token = tokens.at(i);
        if (token.isEmpty())
            continue;
        bool bare = true;
        for (const QChar c : token)
            bare = bare && (isDigit(c) || c == QLatin1Char('.'));
        if (bare)
            return calc;
        if (token.startsWith(QLatin1String("ROE"))) {
            ++rates;
            const QStringView digits = token.mid(3);
            if (!isRate(digits))
                return calc;
            rateText = digits.toString();
            rate = rateText.toDouble();
        }
    }
    calc.total = std::move(total);
    calc.componentSum = sum;
    if (rates == 1) {
        calc.rate = rate;
        calc.rateText = rateText;
    }
    return calc;
}

// The XF tax of the Taxes box: the one piece whose code is XF, "9.00XF" or "USD9.00XF".
std::optional<Amount> xfTax(const QString &taxes) {
    std::optional<Amount> found;
    int pieces = 0;
    for (const QStringView piece : QStringView(taxes).split(QLatin1Char('/'))) {
        if (piece.size() < 2 || piece.last(2).compare(QLatin1String("XF"), Qt::CaseInsensitive) != 0)
            continue;
        if (++pieces > 1)
            return std::nullopt;
        QStringView amount = piece.chopped(2);
        if (amount.size() > 3 && allUpper(amount.first(3)))
            amount = amount.mid(3);
        found = wholeNumber(amount);
    }
    return found;
}

// --- dates ----------------------------------------------------------------------------------------------------

struct DayMonth {
    int day = 0;
    int month = 0;
};

std::optional<DayMonth> readDate(const QString &text) {
    static const std::array<const char *, 12> months = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                        "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    if (text.size() != 5 || !isDigit(text.at(0)) || !isDigit(text.at(1)))
        return std::nullopt;
    const int day = text.first(2).toInt();
    for (int m = 0; m < 12; ++m) {
        if (QStringView(text).mid(2) == QLatin1String(months.at(std::size_t(m)))) {
            // A leap year holds every day a DDMMM date can name.
            if (!QDate(2024, m + 1, day).isValid())
                return std::nullopt;
            return DayMonth{day, m + 1};
        }
    }
    return std::nullopt;
}

// The reading of `date` nearest to `anchor` (a day in a known year): the same day and month in the anchor's year,
// the year before or the year after.
QDate nearestReading(const DayMonth &date, const QDate &anchor) {
    QDate best;
    for (int year = anchor.year() - 1; year <= anchor.year() + 1; ++year) {
        const QDate candidate(year, date.month, date.day);
        if (candidate.isValid() &&
            (!best.isValid() || std::abs(anchor.daysTo(candidate)) < std::abs(anchor.daysTo(best))))
            best = candidate;
    }
    return best;
}

// The anchor date in a year that holds it and lets 29FEB of the other dates be read next to it.
QDate anchorOf(const DayMonth &date, bool leapWanted) {
    return QDate((leapWanted || (date.month == 2 && date.day == 29)) ? 2024 : 2023, date.month, date.day);
}

bool isLeapDay(const std::optional<DayMonth> &date) {
    return date && date->month == 2 && date->day == 29;
}

QString segmentName(const Segment &segment) {
    QString name = QStringLiteral("Segment %1").arg(segment.number);
    const QString route = segment.route.left(7);
    if (!route.isEmpty())
        name += QLatin1Char(' ') + route;
    return name;
}

void checkDates(const Segment &segment, QList<Finding> &findings) {
    const std::optional<DayMonth> flight = readDate(segment.date);
    const std::optional<DayMonth> nvb = readDate(segment.nvb);
    const std::optional<DayMonth> nva = readDate(segment.nva);
    const bool leap = isLeapDay(nvb) || isLeapDay(nva);
    const QString name = segmentName(segment);

    QDate nvbDate;
    QDate nvaDate;
    if (flight) {
        const QDate flown = anchorOf(*flight, leap);
        if (nvb) {
            nvbDate = nearestReading(*nvb, flown);
            if (nvbDate > flown)
                findings.append(
                    {{FareBox::NVB},
                     segment.number,
                     QStringLiteral("nvb"),
                     QStringLiteral("%1: NVB %2 is after the flight date %3.").arg(name, segment.nvb, segment.date)});
        }
        if (nva) {
            nvaDate = nearestReading(*nva, flown);
            if (nvaDate < flown)
                findings.append(
                    {{FareBox::NVA},
                     segment.number,
                     QStringLiteral("nva"),
                     QStringLiteral("%1: NVA %2 is before the flight date %3.").arg(name, segment.nva, segment.date)});
        }
    } else if (nvb && nva) {
        nvbDate = anchorOf(*nvb, leap);
        nvaDate = nearestReading(*nva, nvbDate);
    }
    if (nvbDate.isValid() && nvaDate.isValid() && nvaDate < nvbDate)
        findings.append({{FareBox::NVA, FareBox::NVB},
                         segment.number,
                         QStringLiteral("order"),
                         QStringLiteral("%1: NVA %2 is before NVB %3.").arg(name, segment.nva, segment.nvb)});
}

} // namespace

qint64 roundingUnit(const QString &currency) {
    struct Rounding {
        const char *currency;
        qint64 unit;
    };
    // Fares in these currencies are rounded to whole units or to tens or hundreds of them.
    static const std::array<Rounding, 21> table = {{
        {"AUD", 1},  {"CAD", 1},  {"CHF", 1},  {"EUR", 1},   {"GBP", 1},   {"NZD", 1},   {"PLN", 1},
        {"SGD", 1},  {"USD", 1},  {"CNY", 10}, {"CZK", 10},  {"DKK", 10},  {"HKD", 10},  {"INR", 10},
        {"NOK", 10}, {"SEK", 10}, {"THB", 10}, {"HUF", 100}, {"ISK", 100}, {"JPY", 100}, {"KRW", 100},
    }};
    for (const Rounding &entry : table) {
        if (currency == QLatin1String(entry.currency))
            return entry.unit * kMicros;
    }
    return 0;
}

Result check(const Input &input) {
    Result result;
    QList<Finding> &findings = result.findings;
    const Calculation calc = readCalculation(input.fareCalc);
    const std::optional<Money> fare = readMoney(input.fare);
    const std::optional<Money> equiv = readMoney(input.equivFare);

    if (calc.total) {
        result.reading = Reading::Full;
        const Total &total = *calc.total;
        const int decimals = total.amount.decimals;
        if (std::abs(calc.componentSum - total.amount.micros) > kCent)
            findings.append(
                {{FareBox::FareCalc},
                 0,
                 QStringLiteral("components"),
                 QStringLiteral("The fare components and surcharges of the fare calculation add up to "
                                "%1, not to its total %2 %3.")
                     .arg(formatMicros(calc.componentSum, decimals), total.currency, formatAmount(total.amount))});

        if (total.currency == QLatin1String("NUC")) {
            if (calc.rate && fare) {
                const double value = double(total.amount.micros) / double(kMicros) * *calc.rate;
                qint64 lastDigit = kMicros;
                for (int i = 0; i < fare->amount.decimals; ++i)
                    lastDigit /= 10;
                const qint64 unit = std::max(roundingUnit(fare->currency), lastDigit);
                const double difference = std::abs(double(fare->amount.micros) - value * double(kMicros));
                if (difference > double(unit) + 0.5)
                    findings.append({{FareBox::FareCalc, FareBox::Fare},
                                     0,
                                     QStringLiteral("rate"),
                                     QStringLiteral("NUC %1 at the rate of exchange %2 gives %3 %4, not the fare %3 "
                                                    "%5.")
                                         .arg(formatAmount(total.amount), calc.rateText, fare->currency,
                                              formatValue(value, fare->amount.decimals), formatAmount(fare->amount))});
            }
        } else if (fare && fare->currency == total.currency) {
            if (std::abs(fare->amount.micros - total.amount.micros) > kCent)
                findings.append({{FareBox::FareCalc, FareBox::Fare},
                                 0,
                                 QStringLiteral("local-total"),
                                 QStringLiteral("The fare calculation's total %1 %2 is not the fare %1 %3.")
                                     .arg(total.currency, formatAmount(total.amount), formatAmount(fare->amount))});
        } else if (equiv && equiv->currency == total.currency) {
            if (std::abs(equiv->amount.micros - total.amount.micros) > kCent)
                findings.append({{FareBox::FareCalc, FareBox::Equiv},
                                 0,
                                 QStringLiteral("local-total"),
                                 QStringLiteral("The fare calculation's total %1 %2 is not the equivalent fare %1 %3.")
                                     .arg(total.currency, formatAmount(total.amount), formatAmount(equiv->amount))});
        } else if (fare) {
            findings.append({{FareBox::FareCalc, FareBox::Fare},
                             0,
                             QStringLiteral("currency"),
                             QStringLiteral("The fare calculation ends in %1, but the fare is in %2.")
                                 .arg(total.currency, fare->currency)});
        }
    }

    if (calc.xfAmounts) {
        if (const std::optional<Amount> tax = xfTax(input.taxes);
            tax && std::abs(*calc.xfAmounts - tax->micros) > kCent)
            findings.append({{FareBox::Taxes, FareBox::FareCalc},
                             0,
                             QStringLiteral("xf"),
                             QStringLiteral("The airport amounts of the XF breakdown add up to %1, not to the XF "
                                            "tax %2.")
                                 .arg(formatMicros(*calc.xfAmounts, std::max(tax->decimals, 2)), formatAmount(*tax))});
    }

    if (!calc.total)
        result.why = QStringLiteral("a form of fare calculation it does not read");
    for (const Segment &segment : input.segments)
        checkDates(segment, findings);
    return result;
}

int editedSegment(const FareRecord &fare) {
    if (fare.intCurrentSeg < 1 || fare.intCurrentSeg > fare.colSegments.size())
        return 0;
    return fare.colSegments.at(fare.intCurrentSeg - 1);
}

Input inputOf(const FareUpdateView &view, const FareRecord &fare) {
    Input input;
    input.fare = view.boxText(FareBox::Fare);
    input.equivFare = view.boxText(FareBox::Equiv);
    input.taxes = view.boxText(FareBox::Taxes);
    input.fareCalc = view.boxText(FareBox::FareCalc);

    const int edited = editedSegment(fare);
    const int n = fare.segmentUpperBound();
    const auto entry = [](const QStringList &column, int s) { return s < column.size() ? column.at(s) : QString(); };
    for (int s = 1; s <= n; ++s) {
        if (s < fare.ablnSurface.size() && fare.ablnSurface.at(s))
            continue;
        Segment segment;
        segment.number = s;
        const QString board = s == 1 ? fare.strOrigin : entry(fare.astrDestination, s - 1);
        segment.route = board.left(3) + QLatin1Char('-') + entry(fare.astrDestination, s).left(3);
        segment.date = entry(fare.astrDate, s);
        if (s == edited) {
            segment.nvb = view.boxText(FareBox::NVB);
            segment.nva = view.boxText(FareBox::NVA);
        } else {
            segment.nvb = entry(fare.astrNVB, s);
            segment.nva = entry(fare.astrNVA, s);
        }
        input.segments.append(segment);
    }
    return input;
}

} // namespace FareCheck
