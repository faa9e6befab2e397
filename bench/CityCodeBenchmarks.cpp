// Reading and writing a CityCodes.ini of 10 000 lines (the file is read anew on every lookup, and every new entry
// replaces the whole file), and the lookups that hold up the form while another writer keeps the lock.
#include "bench/BenchFixtures.h"
#include "bench/BenchScript.h"
#include "hostlib/FileLock.h"
#include "hostlib/IniFile.h"
#include "hostlib/ScriptServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <optional>
#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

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

#ifdef Q_OS_UNIX
// A writer of the program folder's table that stopped for good while it held the writers' lock (another agent's
// tool in a stopped terminal, a debugger): a child process that takes the lock as a writer does and stops itself.
// Ended by its process id at the end.
class StoppedHolder {
public:
    explicit StoppedHolder(const QString &table) {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            // As a writer holds it: the lock file where there is one, and the table itself.
            QFile lockFile(table + QStringLiteral(".lck"));
            FileLock lockFileLock(lockFile);
            const bool locked =
                !lockFile.exists() ||
                (lockFile.open(QIODevice::ReadWrite) &&
                 lockFileLock.lock(FileLock::Mode::Exclusive, QDeadlineTimer(5000)) == FileLock::Outcome::Locked);
            QFile tableFile(table);
            FileLock tableLock(tableFile);
            const bool tableLocked =
                tableFile.open(QIODevice::ReadWrite) &&
                tableLock.lock(FileLock::Mode::Exclusive, QDeadlineTimer(5000)) == FileLock::Outcome::Locked;
            const char answer = locked && tableLocked ? 'y' : 'n';
            [[maybe_unused]] const ssize_t written = ::write(ready[1], &answer, 1);
            ::raise(SIGSTOP);
            ::_exit(0);
        }
        ::close(ready[1]);
        char answer = 'n';
        m_holding = m_pid > 0 && ::read(ready[0], &answer, 1) == 1 && answer == 'y';
        ::close(ready[0]);
    }
    ~StoppedHolder() {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    bool holding() const { return m_holding; }

private:
    pid_t m_pid = -1;
    bool m_holding = false;
};

// What the agent waits for before the fare update form opens on a booking of three airports the tables do not know
// yet, while another writer of the program folder's table has stopped for good holding its lock: the three
// lookups, each asking the host and storing the answer. Arguments: 0 for a folder that takes new files (the lock
// file beside the table), 1 for a writable table in a read-only folder (rewritten in place, read under its lock).
void BM_CityCodesStoppedHolder(benchmark::State &state) {
    const bool inPlace = state.range(0) == 1;
    const QByteArray json = R"({"lastCommand": "FXP",
        "booking": {"recordLocator": "ABC123", "passengers": ["TEST/A MR"], "segments": []},
        "priceLines": [], "cities": {"LHR": "LON", "LGW": "LON", "OSL": "OSL"}})";
    QString error;
    const std::optional<Scenario> scenario = Scenario::fromJson(json, QStringLiteral("stopped holder"), &error);
    if (!scenario) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    const QStringList airports{QStringLiteral("LHR"), QStringLiteral("LGW"), QStringLiteral("OSL")};
    for (auto _ : state) {
        state.PauseTiming();
        auto script = std::make_unique<BenchScript>(*scenario);
        const QString table = QDir(script->folder.path()).filePath(QStringLiteral("CityCodes.ini"));
        QFile file(table);
        if (!file.open(QIODevice::WriteOnly) || file.write("[Airports]\n") < 0) {
            state.SkipWithError("the city table could not be written");
            break;
        }
        file.close();
        if (!inPlace) {
            QFile lockFile(table + QStringLiteral(".lck"));
            FileLock::OpenLockFile(lockFile, QFile::ReadOwner | QFile::WriteOwner);
        } else {
            QFile::setPermissions(script->folder.path(), QFile::ReadOwner | QFile::ExeOwner);
        }
        std::optional<StoppedHolder> holder;
        holder.emplace(table);
        if (!holder->holding()) {
            state.SkipWithError("the holder could not take the lock");
            break;
        }
        state.ResumeTiming();
        for (const QString &airport : airports)
            benchmark::DoNotOptimize(script->common->GetCityCode(airport));
        state.PauseTiming();
        holder.reset();
        QFile::setPermissions(script->folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CityCodesStoppedHolder)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
#endif

} // namespace
