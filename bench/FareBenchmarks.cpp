// The fare procedures between the parse and the form: the extraction into the fare record, the segment list of
// 24 segments against a 500-entry city table, and the building of the three TTI commands.
#include "bench/BenchFixtures.h"
#include "bench/BenchScript.h"
#include "fare/SegmentList.h"
#include "fare/TTIUpdate.h"
#include "hostlib/FareQuoteDisplayParser.h"
#include "hostlib/ScriptFunctions.h"
#include "hostlib/TTICommand.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kCityTableEntries = 500;

void BM_ExtractFareRecord(benchmark::State &state) {
    const int segments = int(state.range(0));
    BenchScript script(BenchFixtures::scenario(1, segments));
    const QString display = script.common->objTerminal->SendCommand(script.common->strLastCommand);
    FareQuoteDisplayParser parser(*script.common->objServices);
    const ResultBag bag = parser.Parse(display, ResultBag());
    if (!ScriptFunctions::ToBoolean(bag.Item(QStringLiteral("blnKeyOKDisplay")))) {
        state.SkipWithError("the fare-quote display was not recognised");
        return;
    }
    for (auto _ : state) {
        script.common->fare = FareRecord();
        script.common->ExtractFareRecord(bag);
        benchmark::DoNotOptimize(script.common->fare.astrAirline.size());
    }
    if (script.common->fare.segmentUpperBound() != segments || script.messages.shown != 0)
        state.SkipWithError("the extraction did not fill every segment");
    state.counters["segments"] = double(segments);
}
BENCHMARK(BM_ExtractFareRecord)->Apply(BenchFixtures::segmentCounts);

// Flights match by their numbers; open segments through the city of both airports, and every lookup reads
// CityCodes.ini anew, as the tool does: there the table's size is part of the cost. All airports are in the table,
// so the host is never asked.
void BM_FillSegmentList(benchmark::State &state) {
    const int segments = int(state.range(0));
    const bool open = state.range(1) != 0;
    BenchScript script(BenchFixtures::scenario(1, segments, open));
    if (!BenchFixtures::writeCityTable(script.common->cityCodesPath(), kCityTableEntries, kCityTableEntries + 1) ||
        !script.extract()) {
        state.SkipWithError("the script could not be set up");
        return;
    }
    const BookingSegmentList booking = script.readBooking();
    const qsizetype commandsBefore = script.host->receivedCommands().size();
    qsizetype rows = 0;
    for (auto _ : state)
        rows = SegmentList::matchSegments(*script.common, booking).size();
    if (rows != segments || script.host->receivedCommands().size() != commandsBefore)
        state.SkipWithError("the list did not match every segment from the city table");
    state.counters["segments"] = double(segments);
    state.counters["cityEntries"] = kCityTableEntries;
}
BENCHMARK(BM_FillSegmentList)
    ->ArgNames({"segments", "open"})
    ->Args({24, 0})
    ->Args({24, 1})
    ->Unit(benchmark::kMicrosecond);

// The three commands of OK on the unchanged fare (TTIF, TTIC, TTIS), from the bags the update hands to the builder.
void BM_BuildTTICommands(benchmark::State &state) {
    const int segments = int(state.range(0));
    BenchScript script(BenchFixtures::scenario(1, segments));
    if (!BenchFixtures::writeCityTable(script.common->cityCodesPath(), kCityTableEntries, kCityTableEntries + 1) ||
        !script.extract()) {
        state.SkipWithError("the script could not be set up");
        return;
    }
    const QStringList rows = SegmentList::matchSegments(*script.common, script.readBooking());
    const FareRecord &fare = script.common->fare;
    PlainFareView view;
    view.rows = int(rows.size());
    view.texts[FareBox::Fare] = fare.strFare;
    view.texts[FareBox::Equiv] = fare.strEquivFare;
    view.texts[FareBox::FareIdentifier] = fare.strFareIndicator;
    view.texts[FareBox::FareCalc] = fare.strFareCalc;
    view.texts[FareBox::Taxes] = fare.astrTaxes.mid(1).join(QLatin1Char('/'));
    QList<ResultBag> bags;
    TTIUpdate::Send(*script.common, view, [&bags](const ResultBag &bag) { bags.append(bag); });
    if (bags.size() != 3) {
        state.SkipWithError("OK did not build three commands");
        return;
    }
    TTICommand builder(*script.common->objServices);
    for (auto _ : state) {
        for (const ResultBag &bag : bags)
            benchmark::DoNotOptimize(builder.Build(bag));
    }
    state.counters["segments"] = double(segments);
}
BENCHMARK(BM_BuildTTICommands)->ArgName("segments")->Arg(3)->Arg(24)->Unit(benchmark::kMicrosecond);

} // namespace
