// The scenario loader on any JSON. A refused scenario names its fault; an accepted one must give displays that the
// host library reads, with the scenario's own values: the booking display read by the booking reader segment for
// segment; the fare quote of every price line read by the fare-quote parser with its fare, taxes, fare calculation
// and segments; the answer to the last pricing command recognised by the pricing parser (an error display with the
// scenario's words, or a pricing whose fare quotes all read); and the city decode of every listed airport.

#include "fuzz/FuzzSupport.h"
#include "hostlib/BookingReader.h"
#include "hostlib/CityCodeRequest.h"
#include "hostlib/FareQuoteDisplayParser.h"
#include "hostlib/HostTerminal.h"
#include "hostlib/PricingDisplayParser.h"
#include "hostlib/ScriptServices.h"
#include "hostsim/HostScreens.h"
#include "hostsim/Scenario.h"
#include "hostsim/SimulatedHost.h"
#include "hostsim/SimulatedHostLink.h"

#include <QJsonObject>

namespace {

// Checks that the item exists and holds a text before std::get, so a missing key or another type
// is reported under the key's name and not as a bad variant access.
QString textOf(const ResultBag &bag, const QString &key) {
    const ResultItem *item = bag.Item(key);
    FUZZ_CHECK(item && std::holds_alternative<QString>(item->Value()), key + QStringLiteral(" is not a text"));
    return std::get<QString>(item->Value());
}

// Element 0 is dropped because the bag's lists count from 1. A list holding "", "A", "B" comes
// back as "A", "B", which lines up with the scenario's lists that count from 0.
QStringList listOf(const ResultBag &bag, const QString &key) {
    const ResultItem *item = bag.Item(key);
    FUZZ_CHECK(item && item->IsList(), key + QStringLiteral(" is not a list"));
    return item->List().mid(1);
}

bool flagOf(const ResultBag &bag, const QString &key) {
    const ResultItem *item = bag.Item(key);
    FUZZ_CHECK(item && std::holds_alternative<bool>(item->Value()), key + QStringLiteral(" is not a flag"));
    return std::get<bool>(item->Value());
}

// The fare quote of a price line reads back as the scenario gave it.
void checkFareQuote(const QString &display, const PriceLine &line, const QString &where) {
    Fuzz::SilentPresenter presenter;
    ScriptServices services(presenter);
    const ResultBag bag = FareQuoteDisplayParser(services).Parse(display, ResultBag());
    // This comes before the field checks, so a display that the parser turns down is reported
    // whole and not as the first field that happens to differ.
    FUZZ_CHECK(flagOf(bag, QStringLiteral("blnKeyOKDisplay")),
               where + QStringLiteral(": the fare quote is not read:\n") + display);
    const auto same = [&](const QString &key, const QString &expected) {
        FUZZ_CHECK(textOf(bag, key) == expected, QStringLiteral("%1: %2 reads \"%3\", the scenario gives \"%4\"\n%5")
                                                     .arg(where, key, textOf(bag, key), expected, display));
    };
    // The comparison goes through textOf, so each of these keys must be in the bag even when the
    // scenario leaves the value empty: an empty equivalent fare has to read as an empty text, not
    // as a missing key.
    same(QStringLiteral("strKeyFare"), line.fare);
    same(QStringLiteral("strKeyEquivFare"), line.equivalent);
    same(QStringLiteral("strKeyFareIndicator"), line.fareIdentifier);
    same(QStringLiteral("strKeyFareCalc"), line.fareCalc);
    // The origin is compared with the first segment's departure point. first() needs a non-empty
    // list, so a price line must have at least one fare segment when it gets here.
    same(QStringLiteral("strKeyOrigin"), line.fareSegments.first().from);

    // The parser gives one flat list in which the XF breakdown follows the first tax ending in XF,
    // and only that one. Taxes "5.00US", "4.50XF", "3.00XF" with the breakdown "JFK4.50" are
    // expected as "5.00US", "4.50XF", "JFK4.50", "3.00XF".
    QStringList taxes;
    bool breakdownWritten = false;
    for (const QString &tax : line.taxes) {
        taxes.append(tax);
        if (!breakdownWritten && tax.endsWith(QLatin1String("XF"))) {
            taxes += line.xfBreakdown;
            breakdownWritten = true;
        }
    }
    FUZZ_CHECK(listOf(bag, QStringLiteral("strKeyTaxArray")) == taxes,
               where + QStringLiteral(": the taxes read differently\n") + display);

    // Parallel lists: element n of each belongs to fare segment n. Every segment appends to all of
    // them, so a value the parser skips shifts or shortens its list and the comparison fails.
    QStringList fareBasis, airline, flight, bookingClass, date, destination, surface, transfer;
    for (const FareSegment &segment : line.fareSegments) {
        fareBasis << segment.fareBasis;
        airline << segment.airline;
        // A segment without a fixed flight is "OPEN" in the scenario, but the parser gives an
        // empty element for it. The element still has to be there to keep the lists parallel.
        flight << (segment.flight == QLatin1String("OPEN") ? QString() : segment.flight);
        bookingClass << segment.bookingClass;
        date << segment.date;
        destination << segment.to;
        surface << (segment.surface ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
        transfer << (segment.transfer ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    }
    const QList<std::pair<QString, QStringList>> lists{
        {QStringLiteral("strKeyFareBasis"), fareBasis}, {QStringLiteral("strKeyAL"), airline},
        {QStringLiteral("strKeyFLGT"), flight},         {QStringLiteral("strKeyBK"), bookingClass},
        {QStringLiteral("strKeyDATE"), date},           {QStringLiteral("strKeyDestination"), destination},
        {QStringLiteral("blnKeySurface"), surface},     {QStringLiteral("blnKeyTransfer"), transfer}};
    // Whole lists are compared, so a missing or surplus element fails as well as a wrong one.
    for (const auto &[key, expected] : lists)
        FUZZ_CHECK(listOf(bag, key) == expected, QStringLiteral("%1: %2 reads %3, the scenario gives %4\n%5")
                                                     .arg(where, key, listOf(bag, key).join(QLatin1Char('|')),
                                                          expected.join(QLatin1Char('|')), display));
}

// Compares the booking reader's segments with the scenario's flights by position, first the count
// and then each segment's six fields.
void checkBooking(const Scenario &scenario, HostTerminal &terminal) {
    BookingReader reader(terminal);
    qint16 count = 0;
    try {
        count = reader.SegmentCount();
    } catch (const ScriptError &error) {
        FUZZ_CHECK(false, QStringLiteral("the booking display is not read: ") + error.text());
    }
    // ARNK entries are left out because the reader is expected to count flights only. The index i
    // below therefore counts flights, while s.line stays the segment's own line number, and the
    // two need not run together.
    QList<BookingSegment> flights;
    for (const BookingSegment &segment : scenario.segments) {
        if (!segment.arnk)
            flights.append(segment);
    }
    FUZZ_CHECK(
        count == flights.size(),
        QStringLiteral("the booking reader finds %1 segments, the scenario has %2").arg(count).arg(flights.size()));
    for (qint16 i = 0; i < count; ++i) {
        ResultBag bag;
        bag.Add(QStringLiteral("intKeyIndex"), i);
        // The same bag carries the index in, counted from 0, and the segment's fields out. A fresh
        // one for each segment keeps values of the previous segment from passing as this one's.
        bag = reader.ReadSegment(bag);
        const BookingSegment &s = flights.at(i);
        const QString expected =
            QStringLiteral("%1 %2 %3 %4 %5 %6").arg(s.line).arg(s.airline, s.flight, s.bookingClass, s.board, s.off);
        const QString read =
            QStringLiteral("%1 %2 %3 %4 %5 %6")
                .arg(textOf(bag, QStringLiteral("strKeyLineNumber")), textOf(bag, QStringLiteral("strKeyAirline")),
                     textOf(bag, QStringLiteral("strKeyFlightNumber")),
                     textOf(bag, QStringLiteral("strKeyBookingClass")), textOf(bag, QStringLiteral("strKeyBoardPoint")),
                     textOf(bag, QStringLiteral("strKeyOffPoint")));
        FUZZ_CHECK(
            read == expected,
            QStringLiteral("booking segment %1 reads \"%2\", the scenario gives \"%3\"").arg(i).arg(read, expected));
    }
}

// The host's answer through the link, which joins its pages; the same host without pages gives the same display.
QString send(HostTerminal &terminal, SimulatedHost &unpaged, const QString &command) {
    const QString joined = terminal.SendCommand(command);
    // Both hosts must get the same commands in the same order, since an FQQ command refers to the
    // pricing that was sent before it.
    const QString whole = unpaged.send(command);
    FUZZ_CHECK(joined == whole, QStringLiteral("the pages joined:\n%1\nthe display:\n%2").arg(joined, whole));
    return joined;
}

// The host given here must be the one behind the terminal, because lastPricing() is asked for what
// the terminal's command has just priced. A last command that starts with neither FXP nor FXX is
// not checked.
void checkPricing(const Scenario &scenario, SimulatedHost &host, HostTerminal &terminal) {
    const QString command = scenario.lastCommand.toUpper();
    if (!command.startsWith(QLatin1String("FXP")) && !command.startsWith(QLatin1String("FXX")))
        return;
    Scenario withoutPages = scenario;
    withoutPages.pageLines = 0;
    SimulatedHost unpaged(withoutPages);
    // The parser gets its own services, apart from the terminal's, so the error text read below is
    // the one that the parser recorded.
    Fuzz::SilentPresenter presenter;
    ScriptServices services(presenter);
    const QString display = send(terminal, unpaged, command);
    const ResultBag bag = PricingDisplayParser(services).Parse(display, ResultBag());
    if (flagOf(bag, QStringLiteral("blnKeyErrorDisplay"))) {
        const QString words = services.ErrorText();
        QStringList given;
        for (const QString &line : scenario.errors.value(command))
            given.append(line.trimmed());
        // The words are compared only when the scenario lists an error for this command; otherwise
        // the host may answer with an error of its own. Given lines " NO FARES " and "CHECK DATE"
        // are expected as the two trimmed texts joined with a CR.
        FUZZ_CHECK(!scenario.errors.contains(command) || given.join(QLatin1Char('\r')) == words,
                   QStringLiteral("the host's words \"%1\" are not the scenario's").arg(words));
        return;
    }
    // The other direction: a command with a listed error must not be read as a pricing.
    FUZZ_CHECK(!scenario.errors.contains(command),
               QStringLiteral("the scenario's error is not read as one\n") + display);
    const auto &priced = host.lastPricing();
    FUZZ_CHECK(priced.has_value() && !priced->isEmpty(), QStringLiteral("no pricing behind\n") + display);
    if (flagOf(bag, QStringLiteral("blnKeyDisplay"))) {
        FUZZ_CHECK(priced->size() == 1, QStringLiteral("several fares shown as one\n") + display);
        // The priced line's index points into the scenario's price lines, so the display is
        // compared with the line the host chose, not simply with the first one.
        checkFareQuote(display, scenario.priceLines.at(priced->first().index), QStringLiteral("the pricing"));
        return;
    }
    FUZZ_CHECK(flagOf(bag, QStringLiteral("blnKeyMultipleFareDisplay")) && priced->size() > 1,
               QStringLiteral("the pricing is not read\n") + display);
    // A copy, because the loop sends further commands to the same host while priced is only held
    // by reference.
    const QList<SimulatedHost::PricedLine> lines = *priced;
    for (qsizetype n = 1; n <= lines.size(); ++n) {
        // FQQ numbers count from 1 within this pricing, not within the scenario: FQQ2 shows
        // lines.at(1), whose index may name any of the scenario's price lines.
        const QString quote = send(terminal, unpaged, QStringLiteral("FQQ%1").arg(n));
        checkFareQuote(quote, scenario.priceLines.at(lines.at(n - 1).index), QStringLiteral("FQQ%1").arg(n));
    }
}

void checkCities(const Scenario &scenario, HostTerminal &terminal) {
    // Taken from the raw JSON so that damaged city values are seen as they were written.
    const QJsonObject cities = scenario.raw().value(QStringLiteral("cities")).toObject();
    for (auto it = cities.begin(); it != cities.end(); ++it) {
        Fuzz::SilentPresenter presenter;
        ScriptServices services(presenter);
        CityCodeRequest request(services);
        ResultBag bag;
        bag.Add(QStringLiteral("strKeyCode"), it.key());
        const QString answer = terminal.SendCommand(request.BuildCommand(bag));
        bag = request.ParseResponse(answer, bag);
        // toString() gives an empty text for a value that is not a JSON string, so such an entry
        // is handled as a damaged city.
        const QString given = it.value().toString();
        const QString city = textOf(bag, QStringLiteral("strKeyCityCode"));
        // A proper location code must come back exactly. Any other value may read as empty, or as
        // its own beginning if only blanks follow its third character: with the answer "PAR", a
        // given "PAR " would pass, while "PARIS" fails because "IS" is left over.
        if (CityCodeRequest::IsLocationCode(given))
            FUZZ_CHECK(city == given,
                       QStringLiteral("the city of %1 reads \"%2\", not \"%3\"").arg(it.key(), city, given));
        else if (!city.isEmpty())
            FUZZ_CHECK(given.startsWith(city) && given.mid(3).trimmed().isEmpty(),
                       QStringLiteral("the damaged city \"%1\" of %2 reads as \"%3\"").arg(given, it.key(), city));
    }
}

} // namespace

// Refused input ends after the check for a reason. For an accepted scenario the fare quotes are
// first checked straight from the screen builder, then the booking, pricing and city checks share
// one simulated host through one terminal.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray json(reinterpret_cast<const char *>(data), qsizetype(size));
    QString error;
    const auto scenario = Scenario::fromJson(json, QStringLiteral("fuzz"), &error);
    if (!scenario) {
        FUZZ_CHECK(!error.isEmpty(), QStringLiteral("a scenario refused without a reason"));
        return 0;
    }

    // Covers each price line, including those that the last pricing command does not select, and
    // needs no host or link.
    for (qsizetype i = 0; i < scenario->priceLines.size(); ++i) {
        const PriceLine &line = scenario->priceLines.at(i);
        checkFareQuote(HostScreens::fareQuote(QStringLiteral("FQQ"), int(i + 1), line, line.passengers), line,
                       QStringLiteral("price line %1").arg(i + 1));
    }

    // Shared with the link, so that this function can still ask the host about its last pricing
    // while the terminal is using it.
    auto host = std::make_shared<SimulatedHost>(*scenario);
    Fuzz::SilentPresenter presenter;
    ScriptServices services(presenter);
    HostTerminal terminal(services, std::make_unique<SimulatedHostLink>(host));
    try {
        checkBooking(host->scenario(), terminal);
        checkPricing(host->scenario(), *host, terminal);
        checkCities(host->scenario(), terminal);
    } catch (const ScriptError &failure) {
        // A ScriptError is a legitimate outcome for bad displays elsewhere, but here the displays
        // come from an accepted scenario, so one that escapes the checks counts as a failure.
        FUZZ_CHECK(false, QStringLiteral("the library failed on an accepted scenario: ") + failure.text());
    }
    return 0;
}
