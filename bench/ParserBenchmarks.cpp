// Parsing of the host displays the tool reads at start-up: the pricing answer with 1 and 99 price lines, and the
// fare-quote display with 1, 8 and 24 segments.
#include "bench/BenchFixtures.h"
#include "bench/BenchScript.h"
#include "hostlib/FareQuoteDisplayParser.h"
#include "hostlib/PricingDisplayParser.h"
#include "hostlib/ScriptFunctions.h"
#include "hostlib/ScriptServices.h"

#include <benchmark/benchmark.h>

namespace {

// The segments of each fare in the pricing benchmarks.
constexpr int kPricedSegments = 3;

// The display is built once, outside the timed loop, so an iteration covers only the parse and the
// creation and release of its bags. One parse before the loop checks the display, so that a text
// the parser rejects quickly is not reported as a fast result.
void BM_PricingDisplay(benchmark::State &state) {
    const int priceLines = int(state.range(0));
    const QString display = BenchFixtures::pricingDisplay(priceLines, kPricedSegments);
    SilentPresenter presenter;
    ScriptServices services(presenter);
    PricingDisplayParser parser(services);
    // The flag to look for depends on the number of price lines: 1 expects blnKeyDisplay, 99
    // expects blnKeyMultipleFareDisplay.
    const QString expected =
        priceLines > 1 ? QStringLiteral("blnKeyMultipleFareDisplay") : QStringLiteral("blnKeyDisplay");
    if (!ScriptFunctions::ToBoolean(parser.Parse(display, ResultBag()).Item(expected))) {
        // SkipWithError only marks the run as failed and does not leave the function, so the
        // return has to follow.
        state.SkipWithError("the pricing display was not recognised");
        return;
    }
    // DoNotOptimize keeps the compiler from dropping a parse whose result nobody reads.
    for (auto _ : state)
        benchmark::DoNotOptimize(parser.Parse(display, ResultBag()));
    state.counters["chars"] = double(display.size());
}
BENCHMARK(BM_PricingDisplay)->ArgName("priceLines")->Arg(1)->Arg(99)->Unit(benchmark::kMicrosecond);

void BM_FareQuoteDisplay(benchmark::State &state) {
    const int segments = int(state.range(0));
    const QString display = BenchFixtures::fareQuoteDisplay(segments);
    SilentPresenter presenter;
    ScriptServices services(presenter);
    FareQuoteDisplayParser parser(services);
    // The same check before timing as for pricing, but one flag serves every segment count.
    if (!ScriptFunctions::ToBoolean(parser.Parse(display, ResultBag()).Item(QStringLiteral("blnKeyOKDisplay")))) {
        state.SkipWithError("the fare-quote display was not recognised");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(parser.Parse(display, ResultBag()));
    state.counters["segments"] = double(segments);
    state.counters["chars"] = double(display.size());
}
BENCHMARK(BM_FareQuoteDisplay)->Apply(BenchFixtures::segmentCounts);

} // namespace
