// Cost of the fare check that runs on every change in the fare update form: a 24-segment fare with a readable
// fare calculation, an XF breakdown and NVB/NVA dates on every segment, once adding up and once with findings.
#include "fare/FareCheck.h"

#include <QStringList>
#include <benchmark/benchmark.h>

namespace {

FareCheck::Input twentyFourSegments(bool addsUp) {
    static const QStringList cities = {"OSL", "CPH", "ARN", "HEL", "LHR", "CDG", "FRA", "AMS"};
    FareCheck::Input input;
    QString calc = cities.first();
    for (int s = 1; s <= 24; ++s) {
        const QString to = cities.at(s % cities.size());
        calc += QStringLiteral(" SK %1 Q1.50 100.00").arg(to);
        input.segments.append({s, cities.at((s - 1) % cities.size()) + QLatin1Char('-') + to, QStringLiteral("12MAR"),
                               QStringLiteral("10MAR"), addsUp ? QStringLiteral("14MAR") : QStringLiteral("11MAR")});
    }
    calc += QStringLiteral("NUC2436.00END ROE8.887530 XF OSL4.5CPH4.5ARN4.5HEL4.5");
    input.fare = addsUp ? QStringLiteral("NOK21650") : QStringLiteral("NOK21750");
    input.taxes = QStringLiteral("284YQ/173GB/81UB/92NO/18.00XF");
    input.fareCalc = calc;
    return input;
}

void BM_FareCheck(benchmark::State &state) {
    const bool addsUp = state.range(0) != 0;
    const FareCheck::Input input = twentyFourSegments(addsUp);
    qsizetype findings = 0;
    for (auto _ : state) {
        findings = FareCheck::check(input).findings.size();
        benchmark::DoNotOptimize(findings);
    }
    state.counters["findings"] = double(findings);
}
BENCHMARK(BM_FareCheck)->ArgName("addsUp")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace
