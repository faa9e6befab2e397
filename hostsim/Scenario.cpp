/*
 * Turns the JSON of a scenario into a Scenario or into one error text. load finds the file;
 * fromJson parses it and takes one Reader through the booking, the price lines, the error texts,
 * the page check and the desks' sections. The Reader keeps the first fault and still returns
 * values, so steps that depend on earlier ones test ok() first. The order matters: price lines
 * refer to the booking's passengers and lines, and the page check renders finished price lines.
 * Amounts are stored as text and added as whole thousandths, so the sums are exact.
 */
#include "hostsim/Scenario.h"

#include "hostlib/DisplayText.h"
#include "hostlib/OutsideWords.h"
#include "hostsim/CityDecodeDesk.h"
#include "hostsim/HostScreens.h"
#include "hostsim/StoredFareDesk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace {

// A path in Qt's resource system, so the bundled scenarios are part of the program and need no
// file on disk.
const QString kBundled = QStringLiteral(":/hostsim/scenarios/");

bool matches(const QString &pattern, const QString &text) {
    // anchoredPattern also groups the pattern, so both alternatives of kFlight must match the
    // whole text; a bare "^" and "$" would each bind to one alternative only.
    const QRegularExpression re(QRegularExpression::anchoredPattern(pattern));
    return re.match(text).hasMatch();
}

const QString kAirline = QStringLiteral("[A-Z0-9]{2}");
const QString kFlight = QStringLiteral("[0-9]{1,4}|OPEN");
const QString kClass = QStringLiteral("[A-Z]{1,2}");
// Checks the shape only, two digits and three capitals. The empty text matches too.
const QString kDate = QStringLiteral("([0-9]{2}[A-Z]{3})?");
const QString kCode3 = QStringLiteral("[A-Z]{3}");
const QString kAmount = QStringLiteral("[0-9]{1,9}(\\.[0-9]{1,3})?");
// An amount with a two-character code straight after it, as in "12.50GB"; taxAmountText relies on
// the code being exactly two characters.
const QString kTax = QStringLiteral("[0-9]{1,9}(\\.[0-9]{1,3})?[A-Z][A-Z0-9]");
const QString kMoney = QStringLiteral("[A-Z]{3}[0-9]{1,9}(\\.[0-9]{1,3})?");
// One or more pairs of three letters and an amount without separators, as in "AAA4.5BBB3".
const QString kBreakdown = QStringLiteral("([A-Z]{3}[0-9]{1,5}(\\.[0-9]{1,3})?)+");

// Reads the scenario's JSON, field by field, and names the first fault it finds.
class Reader {
public:
    explicit Reader(QString *error) : m_error(error) {}

    // Later faults are often consequences of the first, so they do not overwrite its text. The
    // pointer given to the constructor must not be null.
    bool fail(const QString &where, const QString &what) {
        if (m_ok)
            *m_error = QStringLiteral("%1: %2").arg(where, what);
        m_ok = false;
        return false;
    }
    bool ok() const { return m_ok; }

    // A text field; `pattern` (anchored) when given; empty when absent and optional.
    QString text(const QJsonObject &object, const QString &key, const QString &where, const QString &pattern = {},
                 bool required = false, int maxLength = 64) {
        const QJsonValue value = object.value(key);
        // An explicit null counts as a missing field here, while flag and array report it as a
        // fault.
        if (value.isUndefined() || value.isNull()) {
            if (required)
                fail(where, QStringLiteral("\"%1\" is missing").arg(key));
            return {};
        }
        if (!value.isString()) {
            fail(where, QStringLiteral("\"%1\" is not a text").arg(key));
            return {};
        }
        const QString result = value.toString();
        // The length is tested first, so an over-long value is not quoted in the message. An
        // optional field may be given as "" whatever its pattern; a required one must match even
        // when empty. The value is returned after a fault too, so callers depend on ok().
        if (result.size() > maxLength)
            fail(where, QStringLiteral("\"%1\" is longer than %2 characters").arg(key).arg(maxLength));
        else if (!pattern.isEmpty() && !(result.isEmpty() && !required) && !matches(pattern, result))
            fail(where, QStringLiteral("\"%1\" has the value \"%2\", which is not allowed").arg(key, result));
        return result;
    }

    bool flag(const QJsonObject &object, const QString &key, const QString &where) {
        const QJsonValue value = object.value(key);
        if (value.isUndefined())
            return false;
        if (!value.isBool())
            fail(where, QStringLiteral("\"%1\" is not true or false").arg(key));
        return value.toBool();
    }

    QJsonArray array(const QJsonObject &object, const QString &key, const QString &where) {
        const QJsonValue value = object.value(key);
        if (value.isUndefined())
            return {};
        // A value of the wrong type is reported and then read as an empty list, so the callers'
        // loops simply do not run.
        if (!value.isArray())
            fail(where, QStringLiteral("\"%1\" is not a list").arg(key));
        return value.toArray();
    }

    QStringList texts(const QJsonObject &object, const QString &key, const QString &where, const QString &pattern,
                      int maxLength = 64) {
        QStringList result;
        const QJsonArray list = array(object, key, where);
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QString entryWhere = QStringLiteral("%1 \"%2\" entry %3").arg(where, key).arg(i + 1);
            if (!list.at(i).isString()) {
                fail(entryWhere, QStringLiteral("not a text"));
                continue;
            }
            const QString value = list.at(i).toString();
            // Empty entries are refused even where the pattern would let them through. A refused
            // value still joins the list, while an entry that is not a text is left out.
            if (value.isEmpty() || value.size() > maxLength || (!pattern.isEmpty() && !matches(pattern, value)))
                fail(entryWhere, QStringLiteral("\"%1\" is not allowed").arg(value));
            result.append(value);
        }
        return result;
    }

    QList<int> numbers(const QJsonObject &object, const QString &key, const QString &where) {
        QList<int> result;
        const QJsonArray list = array(object, key, where);
        for (qsizetype i = 0; i < list.size(); ++i) {
            // An entry that is not a number becomes -1 and fails the range test; 2.5 fails because
            // its whole part is 2.
            const double value = list.at(i).toDouble(-1);
            if (!list.at(i).isDouble() || value < 1 || value > 999 || value != int(value))
                fail(QStringLiteral("%1 \"%2\" entry %3").arg(where, key).arg(i + 1),
                     QStringLiteral("not a number from 1 to 999"));
            result.append(int(value));
        }
        return result;
    }

private:
    QString *m_error;
    bool m_ok = true;
};

// Text that is not an amount counts as 0, so the patterns must have been checked before a sum
// means anything.
qint64 thousandths(const QString &amount) {
    return DisplayText::amountInThousandths(amount).value_or(0);
}

int decimalsOf(const QString &amount) {
    const qsizetype point = amount.indexOf(QLatin1Char('.'));
    return point < 0 ? 0 : int(amount.size() - point - 1);
}

// Cuts and does not round, so callers pass the largest number of decimals among the amounts they
// added. The fraction is padded to three digits first: 7050 with 2 decimals gives "050", then
// "05", and so "7.05", not "7.50".
QString formatThousandths(qint64 value, int decimals) {
    QString result = QString::number(value / 1000);
    if (decimals > 0)
        result += QLatin1Char('.') + QStringLiteral("%1").arg(value % 1000, 3, 10, QLatin1Char('0')).left(decimals);
    return result;
}

QString taxAmountText(const QString &tax) {
    return tax.chopped(2);
}

// Adds up the pairs of one entry: "AAA4.5BBB3" gives 4500 + 3000 = 7500 thousandths.
qint64 breakdownSum(const QString &entry) {
    static const QRegularExpression pair(QStringLiteral("[A-Z]{3}([0-9.]+)"));
    qint64 sum = 0;
    for (auto it = pair.globalMatch(entry); it.hasNext();)
        sum += thousandths(it.next().captured(1));
    return sum;
}

void readBooking(Reader &r, const QJsonObject &root, Scenario &s) {
    const QJsonValue bookingValue = root.value(QStringLiteral("booking"));
    if (!bookingValue.isObject()) {
        r.fail(QStringLiteral("booking"), QStringLiteral("missing or not an object"));
        return;
    }
    const QJsonObject booking = bookingValue.toObject();
    const QString where = QStringLiteral("booking");
    s.recordLocator = r.text(booking, QStringLiteral("recordLocator"), where, QStringLiteral("[A-Z0-9]{6}"), true);
    s.office = r.text(booking, QStringLiteral("office"), where, QStringLiteral("[A-Z0-9]{0,12}"));
    s.stamp = r.text(booking, QStringLiteral("stamp"), where, QStringLiteral("[A-Z0-9 ]{0,16}"));
    s.passengers = r.texts(booking, QStringLiteral("passengers"), where, QStringLiteral("[A-Z][A-Z/ .()-]*"), 24);

    int line = int(s.passengers.size());
    const QJsonArray segments = r.array(booking, QStringLiteral("segments"), where);
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QString segWhere = QStringLiteral("booking segment %1").arg(i + 1);
        if (!segments.at(i).isObject()) {
            r.fail(segWhere, QStringLiteral("not an object"));
            return;
        }
        const QJsonObject o = segments.at(i).toObject();
        BookingSegment seg;
        const QJsonValue given = o.value(QStringLiteral("line"));
        if (given.isUndefined()) {
            seg.line = line + 1;
        } else {
            seg.line = given.toInt(0);
            // Numbers must rise, so that each names one line of the booking and price lines can
            // refer to it. A value that is not a number is read as 0 and fails as well.
            if (!given.isDouble() || seg.line <= line || seg.line > 999)
                r.fail(segWhere, QStringLiteral("\"line\" must be a number above %1 and at most 999").arg(line));
        }
        line = seg.line;
        seg.arnk = r.flag(o, QStringLiteral("arnk"), segWhere);
        // An ARNK entry uses up a line number but keeps its flight fields empty; whatever the
        // scenario gives for them is not read.
        if (!seg.arnk) {
            seg.airline = r.text(o, QStringLiteral("airline"), segWhere, kAirline, true);
            seg.flight = r.text(o, QStringLiteral("flight"), segWhere, kFlight, true);
            seg.bookingClass = r.text(o, QStringLiteral("class"), segWhere, kClass, true);
            seg.date = r.text(o, QStringLiteral("date"), segWhere, kDate);
            seg.board = r.text(o, QStringLiteral("board"), segWhere, kCode3, true);
            seg.off = r.text(o, QStringLiteral("off"), segWhere, kCode3, true);
            seg.status = r.text(o, QStringLiteral("status"), segWhere, QStringLiteral("[A-Z]{2}[0-9]{0,2}"));
            seg.times = r.text(o, QStringLiteral("times"), segWhere, QStringLiteral("[0-9A-Z +]*"), false, 30);
        }
        s.segments.append(seg);
    }
    // 58 characters and the 4 for line number and blank make 62, which stays inside a screen line
    // of 64.
    const QStringList elements =
        r.texts(booking, QStringLiteral("elements"), where, QStringLiteral("[A-Z0-9][A-Z0-9 ./:*-]*"), 58);
    for (const QString &element : elements) {
        if (++line > 999)
            r.fail(where, QStringLiteral("more than 999 lines"));
        s.elements.append({line, element});
    }
}

void readPriceLine(Reader &r, const QJsonObject &o, const QString &where, const Scenario &s, PriceLine &p) {
    p.passengers = r.numbers(o, QStringLiteral("passengers"), where);
    // Without a list the price line covers all passengers of the booking. The list is still empty
    // afterwards only when the booking names nobody, and that is a fault.
    if (p.passengers.isEmpty())
        for (int n = 1; n <= s.passengers.size(); ++n)
            p.passengers.append(n);
    if (p.passengers.isEmpty())
        r.fail(where, QStringLiteral("no passengers: the booking names none"));
    for (const int n : std::as_const(p.passengers)) {
        // Only the upper bound is left to test: numbers has already reported values below 1.
        if (n > s.passengers.size())
            r.fail(where, QStringLiteral("passenger %1 is not in the booking").arg(n));
    }
    p.segments = r.numbers(o, QStringLiteral("segments"), where);
    // Without a list the price line covers every segment but the ARNK ones, which the check below
    // would refuse if they were named.
    if (p.segments.isEmpty())
        p.segments = s.segmentLines();
    for (const int n : std::as_const(p.segments)) {
        if (!s.segmentLines().contains(n))
            r.fail(where, QStringLiteral("line %1 is not a flight or open segment of the booking").arg(n));
    }
    p.ptc = r.text(o, QStringLiteral("ptc"), where, kCode3);
    if (p.ptc.isEmpty())
        p.ptc = QStringLiteral("ADT");
    p.lastTicketDate = r.text(o, QStringLiteral("lastTicketDate"), where, kDate);
    p.fareIdentifier = r.text(o, QStringLiteral("fareIdentifier"), where, QStringLiteral("[A-Z]?"));
    // Three letters of currency and 10 characters of amount, the width of the amount column on the
    // fare quote.
    p.fare = r.text(o, QStringLiteral("fare"), where, kMoney, true, 13);
    p.equivalent = r.text(o, QStringLiteral("equivalent"), where, kMoney, false, 13);
    // At most 11 characters, so that a tax keeps a blank before it in its field of 12.
    p.taxes = r.texts(o, QStringLiteral("taxes"), where, kTax, 11);
    // 48 characters, the blank before them and the 13 of the tax label make 62, so even the
    // longest entry fits on one line.
    p.xfBreakdown = r.texts(o, QStringLiteral("xfBreakdown"), where, kBreakdown, 48);
    p.fareCalc =
        r.text(o, QStringLiteral("fareCalc"), where, QStringLiteral("[A-Z0-9./()*-][A-Z0-9 ./()*-]*"), false, 600);
    p.messages = r.texts(o, QStringLiteral("messages"), where, QStringLiteral("[A-Z0-9*][ -~]*"), 64);
    // The checks below do sums on these texts, which is meaningful only once each has matched its
    // pattern.
    if (!r.ok())
        return;

    // Compared in thousandths, so the way of writing does not matter: "AAA4.5BBB4.5" and the tax
    // "9.00XF" both come to 9000. Only the first XF tax counts.
    if (!p.xfBreakdown.isEmpty()) {
        const auto xf = std::find_if(p.taxes.cbegin(), p.taxes.cend(),
                                     [](const QString &tax) { return tax.endsWith(QLatin1String("XF")); });
        qint64 sum = 0;
        for (const QString &entry : std::as_const(p.xfBreakdown))
            sum += breakdownSum(entry);
        if (xf == p.taxes.cend())
            r.fail(where, QStringLiteral("\"xfBreakdown\" without an XF tax"));
        else if (sum != thousandths(taxAmountText(*xf)))
            r.fail(where, QStringLiteral("the XF breakdown does not add up to the XF tax %1").arg(*xf));
    }
    if (p.fareCalc.contains(QStringLiteral("   ")))
        r.fail(where, QStringLiteral("\"fareCalc\" holds a run of blanks"));
    // The screen drops the blanks at the end of a line, so a calculation ending in one could not be read back whole.
    if (p.fareCalc.endsWith(QLatin1Char(' ')))
        r.fail(where, QStringLiteral("\"fareCalc\" ends with a blank"));
    // The fare calculation is found as the first line after the total that starts with "FC" and two blanks; a
    // message written like that would be read as the calculation of a fare that has none.
    for (const QString &message : std::as_const(p.messages)) {
        if (message.startsWith(QLatin1String("FC  ")))
            r.fail(where, QStringLiteral("the message \"%1\" reads as a fare calculation line").arg(message));
    }

    const QJsonArray segments = r.array(o, QStringLiteral("fareSegments"), where);
    if (segments.isEmpty())
        r.fail(where, QStringLiteral("\"fareSegments\" is missing or empty"));
    // Stops at the first fault, so an earlier segment is known to be good when the next one is
    // compared with it.
    for (qsizetype i = 0; i < segments.size() && r.ok(); ++i) {
        const QString segWhere = QStringLiteral("%1 fare segment %2").arg(where).arg(i + 1);
        // An entry that is not an object turns into an empty one and fails at the missing "from".
        const QJsonObject f = segments.at(i).toObject();
        FareSegment seg;
        seg.from = r.text(f, QStringLiteral("from"), segWhere, kCode3, true);
        seg.to = r.text(f, QStringLiteral("to"), segWhere, kCode3, true);
        // Read before the flight fields because it decides whether they are required. On a surface
        // sector text lets them be absent, and the check further down refuses any that are filled.
        seg.surface = r.flag(f, QStringLiteral("surface"), segWhere);
        seg.transfer = r.flag(f, QStringLiteral("transfer"), segWhere);
        seg.airline = r.text(f, QStringLiteral("airline"), segWhere, kAirline, !seg.surface);
        seg.flight = r.text(f, QStringLiteral("flight"), segWhere, kFlight, !seg.surface);
        seg.bookingClass = r.text(f, QStringLiteral("class"), segWhere, kClass, !seg.surface);
        seg.date = r.text(f, QStringLiteral("date"), segWhere, kDate);
        seg.fareBasis = r.text(f, QStringLiteral("fareBasis"), segWhere, QStringLiteral("[A-Z0-9/]{1,15}"));
        seg.nvb = r.text(f, QStringLiteral("nvb"), segWhere, kDate);
        seg.nva = r.text(f, QStringLiteral("nva"), segWhere, kDate);
        seg.baggage = r.text(f, QStringLiteral("baggage"), segWhere, QStringLiteral("[A-Z0-9]{1,3}"));
        seg.ticketDesignator = r.text(f, QStringLiteral("ticketDesignator"), segWhere, QStringLiteral("[A-Z0-9]{1,6}"));
        if (seg.surface && (!seg.airline.isEmpty() || !seg.flight.isEmpty() || !seg.bookingClass.isEmpty() ||
                            !seg.date.isEmpty() || !seg.fareBasis.isEmpty() || !seg.nvb.isEmpty() ||
                            !seg.nva.isEmpty() || !seg.baggage.isEmpty() || !seg.ticketDesignator.isEmpty()))
            r.fail(segWhere, QStringLiteral("a surface sector carries no flight data"));
        // The fare quote writes each stop once, as the start of the segment that leaves it. With
        // LHR-FRA followed by CDG-JFK, FRA would vanish from the display.
        if (i > 0 && p.fareSegments.last().to != seg.from)
            r.fail(segWhere, QStringLiteral("starts in %1, not where the one before ends").arg(seg.from));
        // The flag marks the city where the segment ends, which for the last segment is the end of
        // the journey.
        if (i == segments.size() - 1 && seg.transfer)
            r.fail(segWhere, QStringLiteral("the final destination cannot be a transfer point"));
        p.fareSegments.append(seg);
    }
    // The screens cut amounts at 10 characters. A fare of 9999999.50 fits, but a tax of 0.50 makes
    // the total 10000000.00, which has 11. The tax total cannot be longer than the total, so it
    // needs no check of its own.
    if (r.ok() && p.total().size() > 10)
        r.fail(where, QStringLiteral("the total does not fit its column"));
}

// The pages a display takes on the simulated host: every page but the last holds pageLines - 1 lines and the
// more-pages line.
int pagesOf(const QString &display, int pageLines) {
    qsizetype lines = display.count(QLatin1Char('\n'));
    int pages = 1;
    // With 10 lines a page, 25 lines go to 16 and then 7, which makes three pages. 0 means no
    // paging and gives one page. A page of one line would take nothing off and the loop would not
    // end; the loader demands at least 3.
    for (; pageLines > 0 && lines > pageLines; ++pages)
        lines -= pageLines - 1;
    return pages;
}

// Every paged display must reach a reader whole: the links collect at most DisplayText::MaxPages pages.
void checkPages(Reader &r, const Scenario &s) {
    QList<HostScreens::ListedLine> all;
    for (qsizetype i = 0; i < s.priceLines.size(); ++i) {
        const PriceLine &line = s.priceLines.at(i);
        // Points into s.priceLines, which must not change while the list is in use.
        all.append({&line, line.passengers});
        if (pagesOf(HostScreens::fareQuote(s.lastCommand, int(i + 1), line, line.passengers), s.pageLines) >
            DisplayText::MaxPages)
            r.fail(QStringLiteral("price line %1").arg(i + 1),
                   QStringLiteral("the fare quote takes more than %1 pages of %2 lines")
                       .arg(DisplayText::MaxPages)
                       .arg(s.pageLines));
    }
    // A list is shown only when a pricing finds several fares, so a single price line needs no
    // check.
    if (all.size() > 1 && pagesOf(HostScreens::priceLineList(s.lastCommand, all), s.pageLines) > DisplayText::MaxPages)
        r.fail(QStringLiteral("scenario"),
               QStringLiteral("the list of price lines takes more than %1 pages of %2 lines")
                   .arg(DisplayText::MaxPages)
                   .arg(s.pageLines));
}

} // namespace

// The equivalent, when given, replaces the fare for both currency and amount. With the fare
// USD100.00 and the equivalent EUR92.00, a tax of 8.00 gives a total of EUR 100.00.
QString PriceLine::baseCurrency() const {
    return (equivalent.isEmpty() ? fare : equivalent).left(3);
}
QString PriceLine::baseAmount() const {
    return (equivalent.isEmpty() ? fare : equivalent).mid(3);
}

// Shows as many decimals as the most precise tax: 12.5 and 3.25 give "15.75". No taxes give "0".
QString PriceLine::taxTotal() const {
    qint64 sum = 0;
    int decimals = 0;
    for (const QString &tax : taxes) {
        sum += thousandths(taxAmountText(tax));
        decimals = qMax(decimals, decimalsOf(taxAmountText(tax)));
    }
    return formatThousandths(sum, decimals);
}

// The base amount counts for the decimals too: a base of 100 and a tax of 5.25 give "105.25".
QString PriceLine::total() const {
    qint64 sum = thousandths(baseAmount());
    int decimals = decimalsOf(baseAmount());
    for (const QString &tax : taxes) {
        sum += thousandths(taxAmountText(tax));
        decimals = qMax(decimals, decimalsOf(taxAmountText(tax)));
    }
    return formatThousandths(sum, decimals);
}

// These are the line numbers shown in the booking, not positions in the list; ARNK lines are left
// out because nothing there can be priced.
QList<int> Scenario::segmentLines() const {
    QList<int> lines;
    for (const BookingSegment &segment : segments) {
        if (!segment.arnk)
            lines.append(segment.line);
    }
    return lines;
}

QStringList Scenario::bundledNames() {
    QStringList names;
    // Takes off the five characters of ".json", leaving the names that load accepts.
    for (const QString &file : QDir(kBundled).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name))
        names.append(file.chopped(5));
    return names;
}

std::optional<Scenario> Scenario::load(const QString &pathOrName, QString *error) {
    QString path = pathOrName;
    // An existing file wins over a bundled scenario of the same name. A bundled name works with or
    // without its ".json".
    if (!QFileInfo(path).isFile()) {
        path = kBundled + pathOrName;
        if (!path.endsWith(QLatin1String(".json")))
            path += QLatin1String(".json");
        // A text with a slash is tried as a file path only and is not looked up among the bundled
        // scenarios.
        if (pathOrName.isEmpty() || pathOrName.contains(QLatin1Char('/')) || !QFileInfo(path).isFile()) {
            *error = QStringLiteral("The scenario \"%1\" is neither a file nor a bundled scenario (%2).")
                         .arg(pathOrName, bundledNames().join(QStringLiteral(", ")));
            return std::nullopt;
        }
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("The scenario \"%1\" cannot be read: %2.").arg(path, file.errorString());
        return std::nullopt;
    }
    // Tested before readAll, so that a file above 4 MiB is not pulled into memory.
    if (file.size() > 4 * 1024 * 1024) {
        *error = QStringLiteral("The scenario \"%1\" is too large.").arg(path);
        return std::nullopt;
    }
    return fromJson(file.readAll(), path, error);
}

std::optional<Scenario> Scenario::fromJson(const QByteArray &json, const QString &origin, QString *error) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = QStringLiteral("The scenario \"%1\" is not valid JSON: %2 at offset %3.")
                     .arg(origin, parseError.errorString())
                     .arg(parseError.offset);
        return std::nullopt;
    }
    if (!document.isObject()) {
        *error = QStringLiteral("The scenario \"%1\" is not a JSON object.").arg(origin);
        return std::nullopt;
    }

    Scenario s;
    s.m_raw = document.object();
    QString fault;
    Reader r(&fault);
    // Refers to the copy kept inside s, so it stays valid for the rest of the function.
    const QJsonObject &root = s.m_raw;
    const QString where = QStringLiteral("scenario");
    s.description = r.text(root, QStringLiteral("description"), where, {}, false, 400);
    s.lastCommand = r.text(root, QStringLiteral("lastCommand"), where, QStringLiteral("[ -~]*"), true, 64);
    const QJsonValue pageLines = root.value(QStringLiteral("pageLines"));
    if (!pageLines.isUndefined()) {
        s.pageLines = pageLines.toInt(-1);
        // A fraction or a text becomes -1 and fails. 0 switches paging off; 1 and 2 are refused
        // because a page must hold the more-pages line and still move forward.
        if (!pageLines.isDouble() || s.pageLines < 0 || (s.pageLines > 0 && s.pageLines < 3))
            r.fail(where, QStringLiteral("\"pageLines\" must be 0 or at least 3"));
    }
    readBooking(r, root, s);

    const QJsonArray priceLines = r.array(root, QStringLiteral("priceLines"), where);
    // Not entered after a fault in the booking, because a price line is checked against its
    // passengers and segments.
    for (qsizetype i = 0; i < priceLines.size() && r.ok(); ++i) {
        const QString lineWhere = QStringLiteral("price line %1").arg(i + 1);
        if (!priceLines.at(i).isObject()) {
            r.fail(lineWhere, QStringLiteral("not an object"));
            break;
        }
        PriceLine line;
        readPriceLine(r, priceLines.at(i).toObject(), lineWhere, s, line);
        s.priceLines.append(line);
    }
    // The list of price lines numbers its rows with two digits.
    if (priceLines.size() > 99)
        r.fail(where, QStringLiteral("more than 99 price lines"));

    const QJsonValue errors = root.value(QStringLiteral("errors"));
    if (!errors.isUndefined() && !errors.isObject())
        r.fail(where, QStringLiteral("\"errors\" is not an object"));
    const QJsonObject errorObject = errors.toObject();
    for (auto it = errorObject.begin(); it != errorObject.end(); ++it) {
        // One line of text, or a list of one to three lines, as the host's error display can hold.
        QStringList lines;
        // Any other type, an empty list or more than three entries leaves lines empty, and an
        // entry that is not a text becomes an empty line; the check below refuses both.
        if (it.value().isString())
            lines.append(it.value().toString());
        else if (it.value().isArray() && !it.value().toArray().isEmpty() && it.value().toArray().size() <= 3)
            for (const QJsonValue line : it.value().toArray())
                lines.append(line.isString() ? line.toString() : QString());
        const bool fits = !lines.isEmpty() && std::all_of(lines.cbegin(), lines.cend(), [](const QString &text) {
            return !text.trimmed().isEmpty() && text.size() <= DisplayText::LineWidth && text == text.toUpper() &&
                   OutsideWords::shown(text, text.size()) == text; // no line break or control character
        });
        if (!fits)
            r.fail(QStringLiteral("errors"),
                   QStringLiteral(
                       "the text for \"%1\" must be one printable upper-case line of at most 64 characters, or a "
                       "list of one to three such lines")
                       .arg(it.key()));
        s.errors.insert(it.key(), lines);
    }

    // Runs only on a scenario without faults, since a price line that failed may have no fare
    // segments for the fare quote to show.
    if (r.ok() && s.pageLines > 0)
        checkPages(r, s);

    // The desks that answer the stored-fare and city commands check their own sections.
    QString deskFault;
    // Stops at the first desk that finds a fault, so the second cannot overwrite its text.
    if (r.ok() && (!StoredFareDesk::CheckScenarioSection(root, &deskFault) ||
                   !CityDecodeDesk::CheckScenarioSection(root, &deskFault)))
        r.fail(where, deskFault);

    if (!r.ok()) {
        *error = QStringLiteral("The scenario \"%1\" is malformed: %2.").arg(origin, fault);
        return std::nullopt;
    }
    return s;
}
