// The fare-quote display parser on any text. A display is either refused (only "blnKeyOKDisplay" False) or read
// into values that fit their columns: per-segment lists of one length, amounts, codes and dates of their forms, a
// surface sector without flight data, a tax list whose breakdown entries follow an XF tax. The same display with
// CR LF line ends and trailing blanks reads the same. Parse never throws and records no error.

#include "fuzz/FuzzSupport.h"
#include "hostlib/FareQuoteDisplayParser.h"
#include "hostlib/ScriptServices.h"

#include <QRegularExpression>

namespace {

// The pattern must cover the whole text, alternatives included: "[A-Z]{3}" refuses "LONX". A value
// that may be empty therefore needs a pattern that allows it.
bool matches(const char *pattern, const QString &text) {
    return QRegularExpression(QRegularExpression::anchoredPattern(QLatin1String(pattern))).match(text).hasMatch();
}

// Parallel lists: the same index in each describes the same segment. checkValues() holds all of
// them to one length.
const QStringList kLists{QStringLiteral("strKeyFareBasis"), QStringLiteral("strKeyNVB"),
                         QStringLiteral("strKeyNVA"),       QStringLiteral("strKeyBaggageAllowance"),
                         QStringLiteral("strKeyTKTDes"),    QStringLiteral("strKeyAL"),
                         QStringLiteral("strKeyFLGT"),      QStringLiteral("strKeyBK"),
                         QStringLiteral("strKeyDATE"),      QStringLiteral("strKeyDestination"),
                         QStringLiteral("blnKeySurface"),   QStringLiteral("blnKeyTransfer")};

// Each call gets its own services and parser, so the error number checked below can only come from
// this display, and a second parse can be compared with the first.
ResultBag parse(const QString &display) {
    Fuzz::SilentPresenter presenter;
    ScriptServices services(presenter);
    FareQuoteDisplayParser parser(services);
    ResultBag given;
    // A key put in beforehand shows whether the parser keeps what it was given; it must still come
    // first in the result.
    given.Add(QStringLiteral("strKeyItem"), QStringLiteral("7"));
    ResultBag bag;
    try {
        bag = parser.Parse(display, given);
    } catch (...) {
        FUZZ_CHECK(false, QStringLiteral("Parse threw"));
    }
    // Holds for refused displays too: a refusal is reported in the bag, not as an error.
    FUZZ_CHECK(services.ErrorNumber() == 0, QStringLiteral("Parse recorded an error"));
    FUZZ_CHECK(bag.Keys().value(0) == QLatin1String("strKeyItem"), QStringLiteral("the given bag's key was lost"));
    return bag;
}

QString text(const ResultBag &bag, const QString &key) {
    const ResultItem *item = bag.Item(key);
    // The check ends the run on a missing key or another type, so the std::get below cannot fail.
    FUZZ_CHECK(item && std::holds_alternative<QString>(item->Value()), key + QStringLiteral(" is not a text"));
    return std::get<QString>(item->Value());
}

// Expects the bag of an accepted display; a refused one has none of these values.
void checkValues(const ResultBag &bag) {
    // The digits may be missing and at most three decimals may follow: "GBP", "GBP12." and
    // "GBP12.345" pass, "GBP12.3456" does not.
    FUZZ_CHECK(matches("[A-Z]{3}[0-9]*(\\.[0-9]{0,3})?", text(bag, QStringLiteral("strKeyFare"))), Fuzz::dump(bag));
    FUZZ_CHECK(matches("([A-Z]{3}[0-9]*(\\.[0-9]{0,3})?)?", text(bag, QStringLiteral("strKeyEquivFare"))),
               Fuzz::dump(bag));
    FUZZ_CHECK(matches("[A-Z]?", text(bag, QStringLiteral("strKeyFareIndicator"))), Fuzz::dump(bag));
    FUZZ_CHECK(matches("[A-Z]{3}", text(bag, QStringLiteral("strKeyOrigin"))), Fuzz::dump(bag));
    const QString calc = text(bag, QStringLiteral("strKeyFareCalc"));
    FUZZ_CHECK(!calc.contains(QLatin1Char('\n')) && !calc.contains(QLatin1Char('\r')), Fuzz::dump(bag));

    // -1 means that no list has been measured yet; the first one sets the length for the rest.
    int segments = -1;
    for (const QString &key : kLists) {
        const ResultItem *item = bag.Item(key);
        // Element 0 is an empty placeholder and segments count from 1, so an accepted display has
        // at least one segment.
        FUZZ_CHECK(item && item->IsList() && item->UpperBound() >= 1 && item->Element(0).isEmpty(),
                   key + QStringLiteral(" is not a list of segments\n") + Fuzz::dump(bag));
        FUZZ_CHECK(segments < 0 || item->UpperBound() == segments,
                   QStringLiteral("the segment lists differ in length\n") + Fuzz::dump(bag));
        segments = item->UpperBound();
    }
    // Does no checking of its own: the loop above has shown that each key is there, is a list and
    // reaches index s.
    const auto at = [&](const char *key, int s) { return bag.Item(QLatin1String(key))->Element(s); };
    for (int s = 1; s <= segments; ++s) {
        const bool surface = at("blnKeySurface", s) == QLatin1String("TRUE");
        FUZZ_CHECK(surface || at("blnKeySurface", s) == QLatin1String("FALSE"), Fuzz::dump(bag));
        FUZZ_CHECK(matches("TRUE|FALSE", at("blnKeyTransfer", s)), Fuzz::dump(bag));
        FUZZ_CHECK(matches("[A-Z]{3}", at("strKeyDestination", s)), Fuzz::dump(bag));
        // Joined so that one isEmpty() tests all nine values. The destination is left out because
        // a surface sector has one too.
        const QString flightData = at("strKeyAL", s) + at("strKeyFLGT", s) + at("strKeyBK", s) + at("strKeyDATE", s) +
                                   at("strKeyFareBasis", s) + at("strKeyNVB", s) + at("strKeyNVA", s) +
                                   at("strKeyBaggageAllowance", s) + at("strKeyTKTDes", s);
        if (surface) {
            FUZZ_CHECK(flightData.isEmpty(), QStringLiteral("a surface sector with flight data\n") + Fuzz::dump(bag));
            // The airline and class patterns below need at least one character and would fail on a
            // surface sector.
            continue;
        }
        FUZZ_CHECK(matches("[A-Z0-9]{2}", at("strKeyAL", s)), Fuzz::dump(bag));
        // Unlike the airline, the flight number may be empty.
        FUZZ_CHECK(matches("[0-9]{0,4}", at("strKeyFLGT", s)), Fuzz::dump(bag));
        FUZZ_CHECK(matches("[A-Z]{1,2}", at("strKeyBK", s)), Fuzz::dump(bag));
        for (const char *date : {"strKeyDATE", "strKeyNVB", "strKeyNVA"})
            FUZZ_CHECK(matches("([0-9]{2}[A-Z]{3})?", at(date, s)), Fuzz::dump(bag));
        FUZZ_CHECK(matches("[A-Z0-9/]{0,15}", at("strKeyFareBasis", s)), Fuzz::dump(bag));
        FUZZ_CHECK(matches("[A-Z0-9]{0,3}", at("strKeyBaggageAllowance", s)), Fuzz::dump(bag));
        FUZZ_CHECK(matches("[A-Z0-9]{0,6}", at("strKeyTKTDes", s)), Fuzz::dump(bag));
    }

    // Taxes: amount then code; breakdown entries (airport and amount, repeated) only after an XF tax.
    const ResultItem *taxes = bag.Item(QStringLiteral("strKeyTaxArray"));
    // value(0) is also empty for a list without elements, so that passes here.
    FUZZ_CHECK(taxes && taxes->IsList() && taxes->List().value(0).isEmpty(), Fuzz::dump(bag));
    // Starts false, so a breakdown entry cannot come first. After "12.50XF" it is true and
    // "JFK4.5LAX3" passes, as do further breakdown entries; a tax such as "5.00GB" sets it back to
    // false.
    bool mayBreakDown = false;
    for (int t = 1; t <= taxes->UpperBound(); ++t) {
        const QString entry = taxes->Element(t);
        if (matches("([0-9]+(\\.[0-9]*)?|\\.[0-9]+)[A-Z][A-Z0-9]", entry)) {
            mayBreakDown = entry.endsWith(QLatin1String("XF"));
            continue;
        }
        FUZZ_CHECK(mayBreakDown && matches("([A-Z]{3}[0-9.]+)+", entry),
                   QStringLiteral("tax entry %1 is neither a tax nor an XF breakdown\n").arg(t) + Fuzz::dump(bag));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString display = Fuzz::utf8(data, size);
    const ResultBag bag = parse(display);
    const ResultItem *ok = bag.Item(QStringLiteral("blnKeyOKDisplay"));
    FUZZ_CHECK(ok && std::holds_alternative<bool>(ok->Value()), QStringLiteral("no blnKeyOKDisplay"));
    // The flag decides which rule applies: an accepted display has its values checked, a refused
    // one may hold just the given key and the flag.
    if (std::get<bool>(ok->Value()))
        checkValues(bag);
    else
        FUZZ_CHECK(bag.Count() == 2, QStringLiteral("a refused display delivered values\n") + Fuzz::dump(bag));

    // A display that already has a carriage return is left out, since the added blanks would split
    // its line ends: "A\r\n" would become "A\r  \r\n". Whole dumps are compared, so a display
    // refused in one form must be refused in the other.
    if (!display.contains(QLatin1Char('\r')))
        FUZZ_CHECK(Fuzz::dump(parse(Fuzz::withCrLfAndTrailingBlanks(display))) == Fuzz::dump(bag),
                   QStringLiteral("CR LF line ends or trailing blanks changed the reading"));
    return 0;
}
