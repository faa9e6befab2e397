// The readers of stored fares, on any text: the flight list of an accepted fare calculation reply
// (TSTDisplayParser::ReadFlights) and the simulated host's stored-fare display (StoredFareDesk::
// ReadStoredFareDisplay). ReadFlights fails only with error 9004, and only when the reply is not accepted or lists
// something it cannot read; a list it gives has one element per flight line, each an airline and a flight number.
// A stored-fare display that is read has the number of flight lines its header names.

#include "fuzz/FuzzSupport.h"
#include "hostlib/LibraryErrors.h"
#include "hostlib/ScriptServices.h"
#include "hostlib/TSTDisplayParser.h"
#include "hostlib/TTICommand.h"
#include "hostsim/StoredFareDesk.h"

#include <QRegularExpression>

namespace {

void readFlights(const QString &reply) {
    Fuzz::SilentPresenter presenter;
    ScriptServices services(presenter);
    const bool accepted =
        std::get<bool>(TTICommand(services).ParseResponse(reply).Item(QStringLiteral("blnKeyTST"))->Value());
    const QStringList body = TTICommand::ReplyBody(reply);
    ResultBag given;
    given.Add(QStringLiteral("strKeyTSTNum"), QStringLiteral("1"));
    try {
        const ResultBag bag = TSTDisplayParser(services).ReadFlights(given, reply);
        FUZZ_CHECK(accepted, QStringLiteral("flights read from a reply that is not accepted"));
        FUZZ_CHECK(bag.Keys().value(0) == QLatin1String("strKeyTSTNum"), QStringLiteral("the given key was lost"));
        const ResultItem *list = bag.Item(QStringLiteral("strKeyFlightArray()"));
        if (!list) {
            FUZZ_CHECK(body.size() == 1 && bag.Count() == 1, QStringLiteral("lines after the status but no list"));
            return;
        }
        FUZZ_CHECK(bag.Count() == 2 && list->IsList() && list->List().value(0).isEmpty() &&
                       body.value(1) == QLatin1String("FLIGHT LINES"),
                   Fuzz::dump(bag));
        qsizetype lines = 0;
        while (2 + lines < body.size() && !body.at(2 + lines).trimmed().isEmpty())
            ++lines;
        FUZZ_CHECK(list->UpperBound() == (lines == 0 ? -1 : lines),
                   QStringLiteral("%1 flight lines listed, %2 read").arg(lines).arg(list->UpperBound()));
        static const QRegularExpression flight(
            QStringLiteral("^[A-Z0-9]{2}([0-9]{4}| [0-9]{3}|  [0-9]{2}|   [0-9]|OPEN)$"));
        for (int m = 1; m <= list->UpperBound(); ++m)
            FUZZ_CHECK(flight.match(list->Element(m)).hasMatch(),
                       QStringLiteral("flight \"%1\"").arg(list->Element(m)));
    } catch (const ScriptError &error) {
        FUZZ_CHECK(error.code() == LibraryErrors::BadDisplay && services.ErrorNumber() == LibraryErrors::BadDisplay,
                   QStringLiteral("ReadFlights failed with %1").arg(error.code()));
        FUZZ_CHECK(!accepted || body.size() > 1, QStringLiteral("a status line alone was refused"));
    } catch (...) {
        FUZZ_CHECK(false, QStringLiteral("ReadFlights threw something else than a ScriptError"));
    }
}

void readStoredFare(const QString &display) {
    QString why;
    const auto fare = StoredFareDesk::ReadStoredFareDisplay(display, &why);
    if (!fare) {
        FUZZ_CHECK(!why.isEmpty(), QStringLiteral("a display refused without a reason"));
        return;
    }
    static const QRegularExpression header(QStringLiteral("^TST ([1-9][0-9]{0,2})   ([0-9]{1,2}) FLIGHT LINES"));
    const QStringList lines = TTICommand::ReplyBody(display);
    const QRegularExpressionMatch head = header.match(lines.value(0));
    FUZZ_CHECK(head.hasMatch() && head.captured(1).toInt() == fare->number &&
                   head.captured(2).toInt() == fare->lines.size(),
               QStringLiteral("stored fare %1 with %2 lines from \"%3\"")
                   .arg(fare->number)
                   .arg(fare->lines.size())
                   .arg(lines.value(0)));
    for (const StoredFareDesk::FlightLine &line : fare->lines)
        FUZZ_CHECK(line.board.size() == 3 && line.off.size() == 3 && line.airline.size() == 2,
                   QStringLiteral("flight line %1%2%3").arg(line.airline, line.board, line.off));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = Fuzz::utf8(data, size);
    readFlights(text);
    readStoredFare(text);
    return 0;
}
