// Cost of the fare check that runs on every change in the fare update form, and of its reader alone: a 24-segment
// fare printed the way hosts print it (a pricing date, amounts glued to their cities with fare basis codes after
// them, Q surcharges, transfer points, the XF breakdown of several tax entries), with NVB/NVA dates on every
// segment, once adding up and once with findings.
#include "fare/FareCalcReader.h"
#include "fare/FareCheck.h"

#include <QStringList>
#include <benchmark/benchmark.h>

namespace {

FareCheck::Input twentyFourSegments(bool addsUp) {
    static const QStringList cities = {"OSL", "CPH", "ARN", "HEL", "LHR", "CDG", "FRA", "AMS"};
    FareCheck::Input input;
    input.today = QDate(2026, 3, 1);
    QString calc = QStringLiteral("01MAR26") + cities.first();
    for (int s = 1; s <= 24; ++s) {
        const QString to = cities.at(s % cities.size());
        // Every other point is a transfer point; the others end a component with a surcharge and its fare basis.
        if (s % 2 == 1)
            calc += QStringLiteral(" SK X/%1").arg(to);
        else
            calc += QStringLiteral(" SK %1 Q1.50 M200.00MPRONO").arg(to);
        input.segments.append({s, cities.at((s - 1) % cities.size()) + QLatin1Char('-') + to, QStringLiteral("12MAR"),
                               addsUp ? QStringLiteral("10MAR") : QStringLiteral("13MAR"), QStringLiteral("14MAR")});
    }
    calc += QStringLiteral(" NUC2418.00END ROE8.887530 XF OSL4.5CPH4.5ARN4.5 HEL4.5");
    input.fare = addsUp ? QStringLiteral("NOK21490") : QStringLiteral("NOK21590");
    input.taxes = QStringLiteral("284YQ/173GB/81UB/92NO/USD18.00XF");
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

// The reader alone on the same 24-segment line.
void BM_FareCalcReader(benchmark::State &state) {
    const QString line = twentyFourSegments(true).fareCalc;
    qsizetype pieces = 0;
    for (auto _ : state) {
        const FareCalcReader::Calculation calc = FareCalcReader::read(line);
        pieces = calc.pieces.size();
        benchmark::DoNotOptimize(pieces);
    }
    state.counters["pieces"] = double(pieces);
    state.counters["characters"] = double(line.size());
}
BENCHMARK(BM_FareCalcReader)->Unit(benchmark::kMicrosecond);

} // namespace
