#include "fare/FareCheck.h"

#include "fare/FareRecord.h"
#include "hostlib/DisplayText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace FareCheck {

namespace {

using FareCalcReader::Amount;

constexpr qint64 kMicros = 1000000;
// 0.01: the difference that a total at the rate of exchange may show beyond its rounding, and that a local total
// may show against the fare.
constexpr qint64 kCent = kMicros / 100;

using DisplayText::isCapital;
using DisplayText::isDigit;
bool allCapitals(QStringView text) {
    for (const QChar c : text) {
        if (!isCapital(c))
            return false;
    }
    return true;
}

// A currency code and an amount, as the Fare and Equiv. Fare boxes hold them: "NOK4500".
struct Money {
    QString currency;
    Amount amount;
};

std::optional<Money> readMoney(const QString &text) {
    if (text.size() < 4 || !allCapitals(QStringView(text).first(3)))
        return std::nullopt;
    const std::optional<Amount> amount = FareCalcReader::readAmount(QStringView(text).mid(3));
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

// How fares in a currency are rounded from the total at the rate of exchange.
enum class Direction {
    Nearest, // to the nearest unit
    Up,      // up to the next unit
    Either,  // to the unit, in a direction the check does not know: up to one unit either way
};

struct Rounding {
    const char *currency;
    qint64 unit; // in whole units of the currency
    Direction direction;
};

const Rounding *roundingOf(const QString &currency) {
    static const std::array<Rounding, 23> table = {{
        {"USD", 1, Direction::Nearest},  {"EUR", 1, Direction::Up},       {"AUD", 1, Direction::Either},
        {"CAD", 1, Direction::Either},   {"CHF", 1, Direction::Either},   {"GBP", 1, Direction::Either},
        {"NZD", 1, Direction::Either},   {"PLN", 1, Direction::Either},   {"SGD", 1, Direction::Either},
        {"AED", 10, Direction::Either},  {"CNY", 10, Direction::Either},  {"CZK", 10, Direction::Either},
        {"DKK", 10, Direction::Either},  {"HKD", 10, Direction::Either},  {"INR", 10, Direction::Either},
        {"MAD", 10, Direction::Either},  {"NOK", 10, Direction::Either},  {"SEK", 10, Direction::Either},
        {"THB", 10, Direction::Either},  {"HUF", 100, Direction::Either}, {"ISK", 100, Direction::Either},
        {"JPY", 100, Direction::Either}, {"KRW", 100, Direction::Either},
    }};
    for (const Rounding &entry : table) {
        if (currency == QLatin1String(entry.currency))
            return &entry;
    }
    return nullptr;
}

// Whether `fare` (millionths) can be `value` (whole units) rounded the currency's way.
bool roundsTo(double value, qint64 fare, const Rounding &rounding) {
    const double unit = double(rounding.unit * kMicros);
    const double difference = double(fare) - value * double(kMicros); // what rounding added
    const double slack = double(kCent);
    switch (rounding.direction) {
    case Direction::Nearest:
        return std::abs(difference) <= unit / 2 + slack;
    case Direction::Up:
        return difference >= -slack && difference <= unit + slack;
    case Direction::Either:
        break;
    }
    return std::abs(difference) <= unit + slack;
}

// The XF tax of the Taxes box: the one piece whose code is XF, "9.00XF" or "USD9.00XF", when it is paid in US
// dollars. A piece without a currency is in the currency paid: the equivalent fare's when there is one, else the
// fare's. The airport amounts of the breakdown are always US dollars, so an XF tax in another currency is not
// compared with them.
// The XF tax of the Taxes box in US dollars: its amount, where its piece lies in the box and how its amount is
// written there.
struct XfTax {
    Amount amount;
    qsizetype amountPosition = 0; // where the amount starts in the box
    qsizetype amountLength = 0;
};

std::optional<XfTax> xfTaxInDollars(const QString &taxes, const QString &currencyPaid) {
    std::optional<XfTax> found;
    int pieces = 0;
    qsizetype pieceStart = 0;
    for (const QStringView piece : QStringView(taxes).split(QLatin1Char('/'))) {
        const qsizetype start = pieceStart;
        pieceStart += piece.size() + 1;
        if (piece.size() < 2 || piece.last(2).compare(QLatin1String("XF"), Qt::CaseInsensitive) != 0)
            continue;
        if (++pieces > 1)
            return std::nullopt;
        QStringView amount = piece.chopped(2);
        qsizetype amountStart = start;
        QString currency = currencyPaid;
        if (amount.size() > 3 && allCapitals(amount.first(3))) {
            currency = amount.first(3).toString();
            amount = amount.mid(3);
            amountStart += 3;
        }
        const std::optional<Amount> read =
            currency == QLatin1String("USD") ? FareCalcReader::readAmount(amount) : std::nullopt;
        found.reset();
        if (read)
            found = XfTax{*read, amountStart, amount.size()};
    }
    return found;
}

// The Taxes box with the XF tax's amount replaced by the airport amounts' sum, written with the tax's decimals
// (two where the sum has cents and the tax was written whole).
QString taxesWithXf(const QString &taxes, const XfTax &tax, qint64 sum) {
    int decimals = tax.amount.decimals;
    if (decimals == 0 && sum % kMicros != 0)
        decimals = 2;
    QString right = taxes;
    return right.replace(tax.amountPosition, tax.amountLength, formatMicros(sum, decimals));
}

// The one fare a value at the rate of exchange rounds to, in millionths, where the currency's rounding says it
// without doubt: to the nearest unit, or up to the next one. Where the direction is not known, only a value that
// is a whole unit already (within 0.01) has one right fare.
std::optional<qint64> roundedFare(double value, const Rounding &rounding) {
    const double unit = double(rounding.unit);
    const double slack = double(kCent) / double(kMicros);
    double units = 0;
    switch (rounding.direction) {
    case Direction::Nearest:
        units = std::floor(value / unit + 0.5);
        break;
    case Direction::Up:
        units = std::ceil((value - slack) / unit);
        break;
    case Direction::Either:
        units = std::floor(value / unit + 0.5);
        if (std::abs(units * unit - value) > slack)
            return std::nullopt;
        break;
    }
    if (!(units >= 0 && units * unit < 1e12))
        return std::nullopt;
    return qint64(units) * rounding.unit * kMicros;
}

void putRight(Finding &finding, FareBox box, const QString &text) {
    finding.rightBox = box;
    finding.rightText = text;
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

// The first day named by `date` on or after `from`, within a year of it; invalid when there is none (29FEB far
// from a leap year).
QDate onOrAfter(const std::optional<DayMonth> &date, const QDate &from) {
    if (!date)
        return {};
    for (int year = from.year(); year <= from.year() + 1; ++year) {
        const QDate candidate(year, date->month, date->day);
        if (candidate.isValid() && candidate >= from)
            return candidate;
    }
    return {};
}

QString segmentName(const Segment &segment) {
    QString name = QStringLiteral("Segment %1").arg(segment.number);
    const QString route = segment.route.left(7);
    if (!route.isEmpty())
        name += QLatin1Char(' ') + route;
    return name;
}

// The dates of the journey read against the date of today: the flights in order from today on, each on or after
// the one before; NVB on or after today; NVA on or after today or a year later. A fare is valid up to one year
// after its first flight, so an NVA is wrong only when neither of its readings lies between the segment's flight
// and one year after the first flight, and an NVB only when it falls after the segment's flight.
void checkDates(const QList<Segment> &segments, const QDate &today, QList<Finding> &findings) {
    QList<QDate> flights;
    QDate firstFlight;
    QDate previous = today;
    for (const Segment &segment : segments) {
        const QDate flight = onOrAfter(readDate(segment.date), previous);
        flights.append(flight);
        if (flight.isValid()) {
            previous = flight;
            if (!firstFlight.isValid())
                firstFlight = flight;
        }
    }
    const QDate lastValid = (firstFlight.isValid() ? firstFlight : today).addYears(1);

    for (qsizetype s = 0; s < segments.size(); ++s) {
        const Segment &segment = segments.at(s);
        const QDate flight = flights.at(s);
        const QDate nvb = onOrAfter(readDate(segment.nvb), today);
        const QDate nvaFirst = onOrAfter(readDate(segment.nva), today);
        QList<QDate> nvas;
        if (nvaFirst.isValid())
            nvas = {nvaFirst, QDate(nvaFirst.year() + 1, nvaFirst.month(), nvaFirst.day())};
        const auto nvaReading = [&](const QDate &from) {
            for (const QDate &nva : nvas) {
                if (nva.isValid() && nva >= from && nva <= lastValid)
                    return true;
            }
            return false;
        };
        const QString name = segmentName(segment);
        if (flight.isValid() && nvb.isValid() && nvb > flight)
            findings.append(
                {{FareBox::NVB},
                 segment.number,
                 QStringLiteral("nvb"),
                 QStringLiteral("%1: NVB %2 is after the flight date %3.").arg(name, segment.nvb, segment.date)});
        if (flight.isValid() && !nvas.isEmpty() && !nvaReading(flight))
            findings.append(
                {{FareBox::NVA},
                 segment.number,
                 QStringLiteral("nva"),
                 QStringLiteral("%1: NVA %2 is before the flight date %3.").arg(name, segment.nva, segment.date)});
        if (nvb.isValid() && !nvas.isEmpty() && !nvaReading(nvb))
            findings.append({{FareBox::NVA, FareBox::NVB},
                             segment.number,
                             QStringLiteral("order"),
                             QStringLiteral("%1: NVA %2 is before NVB %3.").arg(name, segment.nva, segment.nvb)});
    }
}

// A fare basis the agent changed in a segment while the fare calculation still shows the priced one. A finding
// only where the reader found the priced fare basis glued after a fare component's amount, and every segment
// priced with it now has the same new one: then the line put right shows the new one in each of those places.
void checkFareBases(const Input &input, const FareCalcReader::Calculation &calc, QList<Finding> &findings) {
    struct Change {
        QString priced;
        QString now;
        bool single = true; // every segment priced with it has the same new one
        QList<const Segment *> segments;
    };
    QList<Change> changes;
    for (const Segment &segment : input.segments) {
        if (segment.pricedFareBasis.isEmpty())
            continue;
        auto it = std::find_if(changes.begin(), changes.end(),
                               [&](const Change &change) { return change.priced == segment.pricedFareBasis; });
        if (it == changes.end()) {
            changes.append({segment.pricedFareBasis, segment.fareBasis, true, {}});
            it = changes.end() - 1;
        } else if (it->now != segment.fareBasis) {
            it->single = false;
        }
        it->segments.append(&segment);
    }

    struct Place {
        qsizetype position;
        qsizetype length;
        QString now;
    };
    QList<Place> places;
    QList<qsizetype> findingOf; // the findings that get the line put right
    for (const Change &change : std::as_const(changes)) {
        if (!change.single || change.now.isEmpty() || change.now == change.priced)
            continue;
        bool placed = false;
        for (const FareCalcReader::Piece &piece : calc.pieces) {
            if (piece.basisLength > 0 &&
                QStringView(input.fareCalc).mid(piece.basisPosition, piece.basisLength) == change.priced) {
                places.append({piece.basisPosition, piece.basisLength, change.now});
                placed = true;
            }
        }
        if (!placed)
            continue;
        for (const Segment *segment : change.segments) {
            findingOf.append(findings.size());
            findings.append({{FareBox::FareCalc, FareBox::FareBasis},
                             segment->number,
                             QStringLiteral("fare-basis"),
                             QStringLiteral("%1: the fare basis is %2, but the fare calculation still shows %3.")
                                 .arg(segmentName(*segment), change.now, change.priced)});
        }
    }
    if (places.isEmpty())
        return;
    // Every change into the one line, from its end so that the earlier places stay where they are.
    std::sort(places.begin(), places.end(), [](const Place &a, const Place &b) { return a.position > b.position; });
    QString right = input.fareCalc;
    for (const Place &place : std::as_const(places))
        right.replace(place.position, place.length, place.now);
    for (const qsizetype index : std::as_const(findingOf))
        putRight(findings[index], FareBox::FareCalc, right);
}

} // namespace

qint64 roundingUnit(const QString &currency) {
    const Rounding *rounding = roundingOf(currency);
    return rounding ? rounding->unit * kMicros : 0;
}

Result check(const Input &input) {
    Result result;
    QList<Finding> &findings = result.findings;
    const FareCalcReader::Calculation calc = FareCalcReader::read(input.fareCalc);
    result.reading = calc.reading;
    result.why = calc.why;
    const std::optional<Money> fare = readMoney(input.fare);
    const std::optional<Money> equiv = readMoney(input.equivFare);

    if (calc.reading == Reading::Full && calc.sum != calc.total.micros)
        findings.append({{FareBox::FareCalc},
                         0,
                         QStringLiteral("components"),
                         QStringLiteral("The fare components and surcharges of the fare calculation add up to "
                                        "%1, not to its total %2 %3.")
                             .arg(formatMicros(calc.sum, std::max(calc.total.decimals, 2)), calc.currency,
                                  formatAmount(calc.total))});

    // The total as written is compared with the fare even when not every amount before it was read.
    if (calc.hasTotal) {
        const Amount &total = calc.total;
        // A total in the currency of the fare or of the equivalent fare is that box's amount.
        const auto compareLocalTotal = [&](FareBox box, const Amount &amount, const QString &boxName) {
            if (std::abs(amount.micros - total.micros) <= kCent)
                return;
            Finding finding{{FareBox::FareCalc, box},
                            0,
                            QStringLiteral("local-total"),
                            QStringLiteral("The fare calculation's total %1 %2 is not %3 %1 %4.")
                                .arg(calc.currency, formatAmount(total), boxName, formatAmount(amount))};
            putRight(finding, box, calc.currency + formatAmount(total));
            findings.append(finding);
        };
        if (calc.currency == QLatin1String("NUC")) {
            const Rounding *rounding = fare ? roundingOf(fare->currency) : nullptr;
            if (calc.rate && rounding) {
                const double value = double(total.micros) / double(kMicros) * *calc.rate;
                if (!roundsTo(value, fare->amount.micros, *rounding)) {
                    Finding finding{{FareBox::FareCalc, FareBox::Fare},
                                    0,
                                    QStringLiteral("rate"),
                                    QStringLiteral("NUC %1 at the rate of exchange %2 gives %3 %4, not the fare %3 "
                                                   "%5.")
                                        .arg(formatAmount(total), calc.rateText, fare->currency,
                                             formatValue(value, fare->amount.decimals), formatAmount(fare->amount))};
                    if (const std::optional<qint64> right = roundedFare(value, *rounding))
                        putRight(finding, FareBox::Fare, fare->currency + formatMicros(*right, fare->amount.decimals));
                    findings.append(finding);
                }
            }
        } else if (fare && fare->currency == calc.currency) {
            compareLocalTotal(FareBox::Fare, fare->amount, QStringLiteral("the fare"));
        } else if (equiv && equiv->currency == calc.currency) {
            compareLocalTotal(FareBox::Equiv, equiv->amount, QStringLiteral("the equivalent fare"));
        } else if (fare) {
            findings.append({{FareBox::FareCalc, FareBox::Fare},
                             0,
                             QStringLiteral("currency"),
                             QStringLiteral("The fare calculation ends in %1, but the fare is in %2.")
                                 .arg(calc.currency, fare->currency)});
        }
    }

    if (calc.xfAmounts) {
        const QString paid = equiv ? equiv->currency : fare ? fare->currency : QString();
        if (const std::optional<XfTax> tax = xfTaxInDollars(input.taxes, paid);
            tax && std::abs(*calc.xfAmounts - tax->amount.micros) > kCent) {
            Finding finding{
                {FareBox::Taxes, FareBox::FareCalc},
                0,
                QStringLiteral("xf"),
                QStringLiteral("The airport amounts of the XF breakdown add up to %1, not to the XF "
                               "tax %2.")
                    .arg(formatMicros(*calc.xfAmounts, std::max(tax->amount.decimals, 2)), formatAmount(tax->amount))};
            putRight(finding, FareBox::Taxes, taxesWithXf(input.taxes, *tax, *calc.xfAmounts));
            findings.append(finding);
        }
    }

    checkFareBases(input, calc, findings);

    checkDates(input.segments, input.today.isValid() ? input.today : QDate::currentDate(), findings);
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
        segment.pricedFareBasis = entry(fare.astrOrigFareBasis, s);
        if (s == edited) {
            segment.nvb = view.boxText(FareBox::NVB);
            segment.nva = view.boxText(FareBox::NVA);
            segment.fareBasis = view.boxText(FareBox::FareBasis);
        } else {
            segment.nvb = entry(fare.astrNVB, s);
            segment.nva = entry(fare.astrNVA, s);
            segment.fareBasis = entry(fare.astrFareBasis, s);
        }
        input.segments.append(segment);
    }
    return input;
}

} // namespace FareCheck
