// The journal of stored fares near its size limit: a run's record is written (read, rewritten under the lock,
// replaced atomically and synced) at every OK that sends, and found once at the first OK of a run.
#include "fare/StoredFareJournal.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// A record as a three-command run of the sample booking leaves it: about 1.3 KB.
StoredFareJournal::Record sampleRecord(int run) {
    StoredFareJournal::Record record;
    record.run = QStringLiteral("run-%1").arg(run);
    record.time = QDateTime::currentDateTime();
    record.booking = QStringLiteral("B%1").arg(run % 5000, 5, 10, QLatin1Char('0'));
    record.passengers = QStringLiteral("1-2");
    record.segments = QStringLiteral("3-5");
    record.flights = {QStringLiteral("OSL-CPH SK 1462"), QStringLiteral("CPH-LON SK 501"),
                      QStringLiteral("LON-OSL BA 766")};
    record.storedFare = QStringLiteral("1");
    const QString calc = QStringLiteral("OSL SK X/CPH SK LON253.16MPRONO BA OSL253.16MV7NO NUC506.32END ROE8.887530");
    record.exchanges = {
        {QStringLiteral(R"(TTIF/EQ""/PA"1-2"/SA"3-5"/FI"F"/FA"NOK4500"/TX"284YQ","173GB","81UB","92NO")"),
         QStringLiteral("TTIF/EQ\"\"/PA\"1-2\"/SA\"3-5\"/FI\"F\"/FA\"NOK4500\"/TX\"284YQ\",\"173GB\",\"81U\nTST 1 "
                        "CREATED\n")},
        {QStringLiteral("TTIC/TS\"1\"/FC\"%1\"").arg(calc),
         QStringLiteral("TTIC/TS\"1\"/FC\"%1\nTST 1 FARE CALCULATION STORED\nFLIGHT LINES\n 1 SK1462 M  12MAR "
                        "OSLCPH\n 2 SK 501 M  12MAR CPHLHR\n 3 BA 766 M  19MAR LHROSL\n")
             .arg(calc.left(52))},
        {QStringLiteral(
             R"(TTIS/TS"1"/LN"1,2X,3,"/FB"MPX1NO,MPRONO,MV7X,"/BG"2PC,1PC,20K,"/NB"12MAR,12MAR,19MAR,"/NA"12MAR,12MAR,19MAR,")"),
         QStringLiteral("TTIS/TS\"1\"/LN\"1,2X,3,\"/FB\"MPX1NO,MPRONO,MV7X,\"/BG\"2PC,1PC,20K,\"/NB\"\nTST 1 "
                        "SEGMENT DATA STORED\n")}};
    record.outcome = StoredFareJournal::Outcome::Stored;
    return record;
}

// A journal just below its limit; the number of records in it.
int fillJournal(const QString &folder) {
    QByteArray contents;
    int runs = 0;
    while (true) {
        const QByteArray line = StoredFareJournal::Line(sampleRecord(runs + 1)) + '\n';
        if (contents.size() + line.size() > StoredFareJournal::MaxBytes - 8 * 1024)
            break;
        contents += line;
        ++runs;
    }
    QFile file(StoredFareJournal::Path(folder));
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        return 0;
    return runs;
}

// A run's second write: its record is found by its mark and rewritten in place.
void BM_JournalWrite(benchmark::State &state) {
    QTemporaryDir folder;
    const int runs = fillJournal(folder.path());
    StoredFareJournal::Record record = sampleRecord(runs);
    if (runs == 0 || !StoredFareJournal::Write(folder.path(), record)) {
        state.SkipWithError("the journal could not be written");
        return;
    }
    for (auto _ : state) {
        if (!StoredFareJournal::Write(folder.path(), record)) {
            state.SkipWithError("the journal could not be replaced");
            break;
        }
    }
    state.counters["records"] = runs;
}
BENCHMARK(BM_JournalWrite)->Unit(benchmark::kMillisecond);

// The first OK of a run on a booking the journal holds only at its start: every record is read.
void BM_JournalFind(benchmark::State &state) {
    QTemporaryDir folder;
    const int runs = fillJournal(folder.path());
    if (runs == 0 || !StoredFareJournal::FindUpdatable(folder.path(), QStringLiteral("B00001"), QStringLiteral("1-2"),
                                                       QStringLiteral("3-5"))) {
        state.SkipWithError("the journal could not be written");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(StoredFareJournal::FindUpdatable(folder.path(), QStringLiteral("B00001"),
                                                                  QStringLiteral("1-2"), QStringLiteral("3-5")));
    state.counters["records"] = runs;
}
BENCHMARK(BM_JournalFind)->Unit(benchmark::kMillisecond);

} // namespace
