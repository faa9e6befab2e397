// Reading and writing a CityCodes.ini of 10 000 lines: the file is read anew on every lookup, and every new entry
// replaces the whole file.
#include "bench/BenchFixtures.h"
#include "bench/BenchScript.h"
#include "hostlib/IniFile.h"
#include "hostlib/ScriptServices.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kLines = 10000;
constexpr int kEntries = kLines - 1; // and the section line
const QString kSection = QStringLiteral("Airports");

// The last entry: the reader looks through the whole section before it finds it.
void BM_CityCodesRead(benchmark::State &state) {
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("CityCodes.ini"));
    SilentPresenter presenter;
    ScriptServices services(presenter);
    IniFile file(services);
    const QString key = BenchFixtures::airport(kEntries - 1);
    if (!BenchFixtures::writeCityTable(path, kEntries, kLines) ||
        file.ReadValue(path, kSection, key) != BenchFixtures::city(kEntries - 1)) {
        state.SkipWithError("the city table could not be written");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(file.ReadValue(path, kSection, key));
    state.counters["lines"] = kLines;
}
BENCHMARK(BM_CityCodesRead)->Unit(benchmark::kMicrosecond);

// A changed entry in the middle of the table: the file is read, changed and replaced atomically each time.
void BM_CityCodesWrite(benchmark::State &state) {
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("CityCodes.ini"));
    SilentPresenter presenter;
    ScriptServices services(presenter);
    IniFile file(services);
    const QString key = BenchFixtures::airport(kEntries / 2);
    if (!BenchFixtures::writeCityTable(path, kEntries, kLines)) {
        state.SkipWithError("the city table could not be written");
        return;
    }
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        if (!file.WriteValue(path, kSection, key, flip ? QStringLiteral("XXX") : QStringLiteral("YYY"))) {
            state.SkipWithError("the city table could not be replaced");
            break;
        }
    }
    state.counters["lines"] = kLines;
}
BENCHMARK(BM_CityCodesWrite)->Unit(benchmark::kMicrosecond);

} // namespace
