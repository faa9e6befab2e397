// The TTI round trip: fuzzed values go into a bag, TTICommand::Build makes the command, and the simulated host's
// reader (StoredFareDesk::ReadCommand) gives back exactly the values in their elements, or Build refuses (9005) a
// bag that holds text which is not valid UTF-16, a tax list whose placeholder is not empty, a segment list that does
// not end with "," or a line item that is not a line number, and nothing else. The command is one line of
// capitals, digits and signs. The host then judges the command; what it accepts it stores, and its stored-fare
// display (TQT) reads back to the same values.
//
// Input: one mode byte (bits 0-1: 0 or 3 the fare level, 1 the fare calculation, 2 the segment data; bit 2: the
// rest is UTF-16 rather than UTF-8; bit 3: the fare level updates stored fare "TS"; bit 4: the tax list's
// placeholder is the first value), then the values cut by U+001F: fare level [TS] EQ PA SA FI FA taxes...; fare
// calculation TS FC; segment data TS LN FB BG NB NA.

#include "fuzz/FuzzSupport.h"
#include "hostlib/DisplayText.h"
#include "hostlib/LibraryErrors.h"
#include "hostlib/ScriptServices.h"
#include "hostlib/TSTDisplayParser.h"
#include "hostlib/TTICommand.h"
#include "hostsim/Scenario.h"
#include "hostsim/StoredFareDesk.h"

#include <QRegularExpression>

namespace {

using Elements = QList<std::pair<QString, QStringList>>;

// The scenario is loaded on the first call only and then shared by all later inputs of the
// process. The check stands before the dereference, so a scenario that does not load shows its own
// error text.
const Scenario &sample() {
    static const Scenario scenario = [] {
        QString error;
        const auto loaded = Scenario::load(QStringLiteral("sample"), &error);
        FUZZ_CHECK(loaded.has_value(), error);
        return *loaded;
    }();
    return scenario;
}

// The range 0x20 to 0x7E lets in the blank and the signs but no line end, other control character
// or character beyond ASCII; small letters lie inside that range and so need their own test.
bool isOneCommandLine(const QString &command) {
    for (const QChar c : command) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E || (c >= QLatin1Char('a') && c <= QLatin1Char('z')))
            return false;
    }
    return true;
}

// Only the closing comma is looked at: "1,2," and "," are lists, "1,2" is not. An empty text
// counts as a list without items.
bool isList(const QString &list) {
    return list.isEmpty() || list.endsWith(QLatin1Char(','));
}

// Used for the failure messages. Several values of one element are parted by a bar, as in
// "TX[A|B]".
QString dumpElements(const Elements &elements) {
    QString out;
    for (const auto &[name, values] : elements)
        out += name + QLatin1Char('[') + values.join(QStringLiteral("|")) + QStringLiteral("] ");
    return out;
}

// Asks the tool's own reader, not the desk, whether the host took the command. std::get throws
// when "blnKeyTST" holds something other than a bool, so such a result does not pass for a
// refusal.
bool accepted(const QString &reply) {
    Fuzz::SilentPresenter presenter;
    ScriptServices services(presenter);
    return std::get<bool>(TTICommand(services).ParseResponse(reply).Item(QStringLiteral("blnKeyTST"))->Value());
}

// The host's answer, which must always be a host screen.
QString ask(StoredFareDesk &desk, const QString &command) {
    const QString reply = desk.answer(command);
    FUZZ_CHECK(DisplayText::lines(reply).has_value(), QStringLiteral("the host's answer is no screen:\n") + reply);
    return reply;
}

// The fare is read back through the TQT display rather than taken from the desk's list, so the
// display and its reader are part of the round trip too.
StoredFareDesk::StoredFare storedFare(StoredFareDesk &desk, int number) {
    const QString display = ask(desk, QStringLiteral("TQT%1").arg(number));
    QString why;
    const auto fare = StoredFareDesk::ReadStoredFareDisplay(display, &why);
    FUZZ_CHECK(fare.has_value(), QStringLiteral("the stored-fare display is not read (%1):\n%2").arg(why, display));
    return *fare;
}

// Sends the command to a new desk, so no stored fare carries over from one input to the next. The
// desk may accept or refuse; each branch then checks that what is stored matches that verdict.
void checkHost(const QString &verb, const QString &command, const Elements &elements, bool update) {
    StoredFareDesk desk(sample());
    const auto value = [&](const char *name) {
        // Gives the first value of the named element, or an empty text when there is none. Each
        // element is added with at least one value, which first() needs. The taxes have several
        // values and are collected separately below.
        for (const auto &[n, values] : elements) {
            if (n == QLatin1String(name))
                return values.first();
        }
        return QString();
    };
    // An update, a fare calculation and segment data all need a stored fare to work on, so a plain
    // one is stored first and becomes number 1. Its fare, NOK100, later shows whether a refused
    // update left it alone.
    if (verb != QLatin1String("TTIF") || update)
        FUZZ_CHECK(accepted(ask(desk, QStringLiteral("TTIF/EQ\"\"/PA\"\"/SA\"\"/FI\"\"/FA\"NOK100\""))),
                   QStringLiteral("the host refuses the plain fare"));
    const QString reply = ask(desk, command);
    const bool ok = accepted(reply);

    if (verb == QLatin1String("TTIF")) {
        // A new fare leaves one stored fare when accepted and none when refused. An update leaves
        // one either way, the plain fare from above.
        FUZZ_CHECK(desk.storedFares().size() == (ok || update ? 1 : 0),
                   QStringLiteral("accepted %1 but stores %2 fares").arg(ok).arg(desk.storedFares().size()));
        // The desk holds only stored fare 1, so an accepted update must have named exactly "1";
        // "2" or "01" may not be accepted.
        FUZZ_CHECK(!ok || !update || value("TS") == QLatin1String("1"),
                   QStringLiteral("stored fare \"%1\" updated").arg(value("TS")));
        if (!ok) {
            // A refused new fare leaves nothing to display, so the test of "update" must come
            // first: it keeps TQT1 from being asked for then.
            FUZZ_CHECK(!update || storedFare(desk, 1).fare == QLatin1String("NOK100"),
                       QStringLiteral("a refused update changed the stored fare"));
            return;
        }
        const StoredFareDesk::StoredFare fare = storedFare(desk, 1);
        QStringList taxes;
        for (const auto &[n, values] : elements) {
            if (n == QLatin1String("TX"))
                taxes = values;
        }
        // Compared as exact texts, with no trimming. Without a TX element the collected list is
        // empty, so the stored fare must show no taxes either.
        FUZZ_CHECK(fare.fare == value("FA") && fare.equivalent == value("EQ") && fare.passengers == value("PA") &&
                       fare.segments == value("SA") && fare.fareIdentifier == value("FI") && fare.taxes == taxes,
                   QStringLiteral("the stored fare reads differently from ") + dumpElements(elements));
    } else if (verb == QLatin1String("TTIC")) {
        const StoredFareDesk::StoredFare fare = storedFare(desk, 1);
        // The plain fare was stored without a calculation, so after a refusal the field must still
        // be empty.
        FUZZ_CHECK(fare.fareCalc == (ok ? value("FC") : QString()),
                   QStringLiteral("the stored fare calculation is \"%1\"").arg(fare.fareCalc));
        if (!ok)
            return;
        Fuzz::SilentPresenter presenter;
        ScriptServices services(presenter);
        try {
            // The reply to an accepted calculation shows the fare's flights, and the library's
            // parser must be able to read them. A ScriptError from it counts as a failure here,
            // not as a refusal.
            const ResultBag flights = TSTDisplayParser(services).ReadFlights(ResultBag(), reply);
            const ResultItem *list = flights.Item(QStringLiteral("strKeyFlightArray()"));
            FUZZ_CHECK(list && list->UpperBound() == fare.lines.size(),
                       QStringLiteral("the flight list of the reply is not the stored fare's:\n") + reply);
        } catch (const ScriptError &error) {
            FUZZ_CHECK(false, QStringLiteral("the host's own flight list is not read: ") + error.text());
        }
    } else {
        const StoredFareDesk::StoredFare fare = storedFare(desk, 1);
        QStringList lines, fareBasis, baggage, nvb, nva;
        // The results of ListItems are not looked at: Build has already refused any of these lists
        // that does not end with a comma.
        TTICommand::ListItems(value("LN"), lines);
        TTICommand::ListItems(value("FB"), fareBasis);
        TTICommand::ListItems(value("BG"), baggage);
        TTICommand::ListItems(value("NB"), nvb);
        TTICommand::ListItems(value("NA"), nva);
        if (!ok) {
            // A refused segment command must store nothing at all, not even for the lines that
            // were right.
            for (const StoredFareDesk::FlightLine &line : fare.lines)
                FUZZ_CHECK(!line.segmentData, QStringLiteral("a refused segment command stored data"));
            return;
        }
        // The five lists pair up by position. Their sizes must be compared before the loop, which
        // uses one index for all of them.
        FUZZ_CHECK(fareBasis.size() == lines.size() && baggage.size() == lines.size() && nvb.size() == lines.size() &&
                       nva.size() == lines.size(),
                   QStringLiteral("lists that do not pair up were accepted: ") + dumpElements(elements));
        for (qsizetype k = 0; k < lines.size(); ++k) {
            const bool transfer = lines.at(k).endsWith(QLatin1Char('X'));
            const int number = (transfer ? lines.at(k).chopped(1) : lines.at(k)).toInt();
            // Flight lines count from 1, so this check must come before number - 1 is used as an
            // index. A text that is no number gives 0 and fails here as well.
            FUZZ_CHECK(number >= 1 && number <= fare.lines.size(), QStringLiteral("line %1 accepted").arg(number));
            const StoredFareDesk::FlightLine &line = fare.lines.at(number - 1);
            FUZZ_CHECK(line.segmentData && line.transfer == transfer && line.fareBasis == fareBasis.at(k) &&
                           line.baggage == baggage.at(k) && line.nvb == nvb.at(k) && line.nva == nva.at(k),
                       QStringLiteral("flight line %1 stored differently from ").arg(number) + dumpElements(elements));
        }
    }
}

} // namespace

// Fills the bag and, beside it, works out what must be read back and whether Build must refuse,
// all before Build runs. Empty input is passed over, as it has no mode byte.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    const QString text = (mode & 4) ? Fuzz::utf16(data + 1, size - 1) : Fuzz::utf8(data + 1, size - 1);
    // Mode 3 is folded into the fare level, and bit 3 counts only there. Mode 0x0B, for example,
    // has bits 0, 1 and 3 set: UTF-8 text and a fare level that updates a stored fare.
    const int kind = (mode & 3) == 3 ? 0 : mode & 3;
    const bool update = kind == 0 && (mode & 8);

    ResultBag bag;
    Elements expected;
    bool mustRefuse = false;
    QString verb;
    // Keeps the bag and the expected elements in step. The calls must follow the order of the
    // elements in the command, because the two lists are compared in order at the end. Once set,
    // mustRefuse stays set.
    const auto add = [&](const char *key, const char *name, const QString &value) {
        bag.Add(QLatin1String(key), value);
        expected.append({QLatin1String(name), {value}});
        mustRefuse = mustRefuse || !value.isValidUtf16();
    };
    if (kind == 0) {
        verb = QStringLiteral("TTIF");
        // The takeFirst calls need at least this many values in the list; whatever is left after
        // them is the tax list.
        QStringList values = Fuzz::fields(text, update ? 6 : 5);
        if (update)
            add("strKeyTSTNum", "TS", values.takeFirst());
        add("strKeyEquivFare", "EQ", values.takeFirst());
        add("strKeyPasAsso", "PA", values.takeFirst());
        add("strKeySegAsso", "SA", values.takeFirst());
        add("strKeyFareIndicator", "FI", values.takeFirst());
        add("strKeyFare", "FA", values.takeFirst());
        // With A and B left over and bit 4 clear, the list is "", A, B and both taxes are sent.
        // With bit 4 set, A takes the placeholder's position, so only B would be sent and Build
        // must refuse.
        const QStringList taxes = (mode & 16) ? values : QStringList{QString()} + values;
        bag.Add(QStringLiteral("strKeyTaxArray"), taxes);
        const QStringList sent = taxes.mid(1);
        // Without taxes the command has no TX element at all, so none is expected.
        if (!sent.isEmpty())
            expected.append({QStringLiteral("TX"), sent});
        // value(0) gives an empty text for an empty list, so a bag without even a placeholder is
        // not expected to be refused.
        mustRefuse = mustRefuse || !taxes.value(0).isEmpty();
        for (const QString &tax : sent)
            mustRefuse = mustRefuse || !tax.isValidUtf16();
    } else if (kind == 1) {
        verb = QStringLiteral("TTIC");
        const QStringList values = Fuzz::fields(text, 2);
        add("strKeyTSTNum", "TS", values.at(0));
        add("strKeyFareCalc", "FC", values.at(1));
    } else {
        verb = QStringLiteral("TTIS");
        const QStringList values = Fuzz::fields(text, 6);
        add("strKeyTSTNum", "TS", values.at(0));
        add("strKeyLineNr", "LN", values.at(1));
        add("strKeyFareBasis", "FB", values.at(2));
        add("strKeyBG", "BG", values.at(3));
        add("strKeyNVB", "NB", values.at(4));
        add("strKeyNVA", "NA", values.at(5));
        // Takes 1 to 999 without leading zeros, with or without the X: "7X" and "120" match, "0",
        // "07", "1000" and "7x" do not.
        static const QRegularExpression lineItem(QStringLiteral("^[1-9][0-9]{0,2}X?$"));
        QStringList lines;
        // Starts at 1 because value 0 is the stored fare's number, which is no list.
        for (int i = 1; i <= 5; ++i)
            mustRefuse = mustRefuse || !isList(values.at(i));
        if (TTICommand::ListItems(values.at(1), lines)) {
            for (const QString &line : std::as_const(lines))
                mustRefuse = mustRefuse || !lineItem.match(line).hasMatch();
        }
    }

    Fuzz::SilentPresenter presenter;
    ScriptServices services(presenter);
    QString command;
    try {
        command = TTICommand(services).Build(bag);
    } catch (const ScriptError &error) {
        // A refusal is right only for a bag marked above, and only with the code for a bad
        // request. There is then no command to read back, so the run ends here.
        FUZZ_CHECK(mustRefuse, QStringLiteral("refused (%1): ").arg(error.text()) + dumpElements(expected));
        FUZZ_CHECK(error.code() == LibraryErrors::BadRequest, QStringLiteral("refused with %1").arg(error.code()));
        return 0;
    }
    // The opposite case: a command built from a marked bag is as much a failure as a needless
    // refusal.
    FUZZ_CHECK(!mustRefuse, QStringLiteral("built from values it must refuse: ") + dumpElements(expected));
    FUZZ_CHECK(isOneCommandLine(command), QStringLiteral("not one line of capitals, digits and signs: ") + command);

    QString why;
    const auto read = StoredFareDesk::ReadCommand(command, &why);
    FUZZ_CHECK(read.has_value(), QStringLiteral("the host cannot read %1: %2").arg(command, why));
    // Verb, element names, values and their order must all agree, so two swapped elements fail
    // too.
    FUZZ_CHECK(read->verb == verb && read->elements.items == expected,
               QStringLiteral("%1 reads back as %2 %3, not %4")
                   .arg(command, read->verb, dumpElements(read->elements.items), dumpElements(expected)));

    checkHost(verb, command, expected, update);
    return 0;
}
