// Start-up of two programs on an X display, timed from exec to the first map of a top-level window with a given
// caption (the X server's MapNotify, seen by this harness as a client of the root window: neither program is
// changed or asked anything). Runs the programs in pairs, A B A B, after one pair that is not counted, and reports
// the median of each, the ratio of the medians and the median of the pairs' ratios; beside the wall-clock time,
// the processor time the program's threads used until the map, which a loaded machine disturbs less. Peak memory
// is measured in separate pairs under /usr/bin/time -v, each program left running for a second after its map so
// that it has painted. Every program started is ended by its process id (SIGTERM, then SIGKILL), also on a
// time-out.
//
//   bench_startup [--pairs N] [--memory-pairs N] [--title CAPTION] [--json FILE] PROGRAM_A PROGRAM_B
//
// DISPLAY names the display; the programs inherit the environment.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kMapTimeout = std::chrono::seconds(30);

struct Run {
    double ms = 0;     // exec to first map
    double cpuMs = 0;  // processor time of all the program's threads by then
    long maxRssKb = 0; // peak resident memory (wait4, or /usr/bin/time -v for memory runs)
    bool ok = false;
};

class Display {
public:
    bool open() {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection))
            return false;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
        m_netWmPid = atom("_NET_WM_PID");
        return true;
    }
    ~Display() {
        if (m_connection)
            xcb_disconnect(m_connection);
    }

    // Drops the events of earlier runs.
    void drain() {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection))
            std::free(event);
    }

    // Waits for a top-level window of process pid, with the caption, to be mapped; the time it was seen, or nothing
    // on a time-out or when the process has ended.
    std::optional<Clock::time_point> waitForMap(pid_t pid, pid_t ownerPid, const std::string &caption) {
        const auto deadline = Clock::now() + kMapTimeout;
        const int fd = xcb_get_file_descriptor(m_connection);
        while (Clock::now() < deadline) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
                const auto seen = Clock::now();
                const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
                const xcb_window_t window = reinterpret_cast<xcb_map_notify_event_t *>(event)->window;
                std::free(event);
                if (mapped && windowPid(window) == ownerPid && windowName(window) == caption)
                    return seen;
            }
            if (xcb_connection_has_error(m_connection))
                return std::nullopt;
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                m_reaped = status;
                return std::nullopt;
            }
            pollfd p{fd, POLLIN, 0};
            poll(&p, 1, 50);
        }
        return std::nullopt;
    }

    // The process id a window names (its _NET_WM_PID), or 0.
    pid_t windowPid(xcb_window_t window) {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, m_netWmPid, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        pid_t pid = 0;
        if (reply && xcb_get_property_value_length(reply) == 4)
            pid = pid_t(*static_cast<uint32_t *>(xcb_get_property_value(reply)));
        std::free(reply);
        return pid;
    }

    std::optional<int> reaped() const { return m_reaped; }
    void clearReaped() { m_reaped.reset(); }

private:
    xcb_atom_t atom(const char *name) {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return result;
    }
    std::string windowName(xcb_window_t window) {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
            nullptr);
        std::string name;
        if (reply)
            name.assign(static_cast<const char *>(xcb_get_property_value(reply)),
                        std::size_t(xcb_get_property_value_length(reply)));
        std::free(reply);
        return name;
    }

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_netWmPid = XCB_ATOM_NONE;
    std::optional<int> m_reaped;
};

// The processor time all threads of a process have used so far, from the scheduler's own accounting (nanoseconds,
// the first field of each thread's schedstat): unlike the wall-clock time it does not grow with the machine's load.
double cpuMilliseconds(pid_t pid) {
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    double ns = 0;
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(task + QStringLiteral("/schedstat")));
        if (stat.open(QIODevice::ReadOnly))
            ns += stat.readAll().split(' ').value(0).toDouble();
    }
    return ns / 1e6;
}

pid_t start(const std::vector<std::string> &command) {
    std::vector<char *> argv;
    for (const std::string &word : command)
        argv.push_back(const_cast<char *>(word.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// Ends a started process by its id and collects its resource use.
long stop(pid_t pid, pid_t programPid, Display &display) {
    rusage usage{};
    int status = 0;
    if (display.reaped()) {
        display.clearReaped();
        return 0;
    }
    kill(programPid, SIGTERM); // under /usr/bin/time, time ends when its program has ended
    for (int i = 0; i < 100; ++i) {
        if (wait4(pid, &status, WNOHANG, &usage) == pid)
            return usage.ru_maxrss;
        usleep(20000);
    }
    kill(programPid, SIGKILL);
    kill(pid, SIGKILL);
    wait4(pid, &status, 0, &usage);
    return usage.ru_maxrss;
}

Run runOnce(Display &display, const std::string &program, const std::string &caption, const QString &timeFile) {
    Run run;
    display.drain();
    std::vector<std::string> command;
    if (!timeFile.isEmpty())
        command = {"/usr/bin/time", "-v", "-o", timeFile.toStdString()};
    command.push_back(program);
    const auto started = Clock::now();
    const pid_t pid = start(command);
    if (pid <= 0)
        return run;
    pid_t owner = pid;
    std::optional<Clock::time_point> mapped;
    if (timeFile.isEmpty()) {
        mapped = display.waitForMap(pid, pid, caption);
    } else {
        // The program is time's only child: its pid is found from the window itself.
        const auto deadline = Clock::now() + kMapTimeout;
        while (!mapped && Clock::now() < deadline) {
            pid_t child = 0;
            QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
            if (children.open(QIODevice::ReadOnly))
                child = pid_t(children.readAll().trimmed().toInt());
            if (child > 0) {
                owner = child;
                mapped = display.waitForMap(pid, child, caption);
                break;
            }
            usleep(1000);
        }
    }
    if (mapped) {
        run.cpuMs = cpuMilliseconds(owner);
        run.ms = std::chrono::duration<double, std::milli>(*mapped - started).count();
        run.ok = true;
        if (!timeFile.isEmpty())
            usleep(1000 * 1000); // let it paint before its peak memory is taken
    }
    run.maxRssKb = stop(pid, owner, display);
    if (!timeFile.isEmpty()) {
        QFile report(timeFile);
        if (report.open(QIODevice::ReadOnly)) {
            static const QRegularExpression peak(QStringLiteral("Maximum resident set size \\(kbytes\\): (\\d+)"));
            const QRegularExpressionMatch match = peak.match(QString::fromUtf8(report.readAll()));
            run.maxRssKb = match.hasMatch() ? match.captured(1).toLong() : 0;
        }
    }
    return run;
}

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char *argv[]) {
    int pairs = 12;
    int memoryPairs = 3;
    std::string caption = "Tarifix";
    QString jsonPath;
    std::vector<std::string> programs;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--pairs" && i + 1 < argc)
            pairs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--memory-pairs" && i + 1 < argc)
            memoryPairs = std::max(0, std::atoi(argv[++i]));
        else if (a == "--title" && i + 1 < argc)
            caption = argv[++i];
        else if (a == "--json" && i + 1 < argc)
            jsonPath = QString::fromLocal8Bit(argv[++i]);
        else
            programs.push_back(a);
    }
    if (programs.size() != 2) {
        std::fprintf(stderr, "usage: %s [--pairs N] [--memory-pairs N] [--title CAPTION] [--json FILE] A B\n", argv[0]);
        return 2;
    }
    Display display;
    if (!display.open()) {
        std::fprintf(stderr, "cannot open the display named by DISPLAY\n");
        return 1;
    }

    std::vector<double> ms[2], ratios, cpu[2], cpuRatios, rss[2], memory[2];
    int failures = 0;
    for (int pair = 0; pair <= pairs; ++pair) { // pair 0 warms the caches and is not counted
        Run runs[2];
        for (int p = 0; p < 2; ++p)
            runs[p] = runOnce(display, programs[std::size_t(p)], caption, QString());
        if (!runs[0].ok || !runs[1].ok) {
            ++failures;
            continue;
        }
        if (pair == 0)
            continue;
        for (int p = 0; p < 2; ++p) {
            ms[p].push_back(runs[p].ms);
            cpu[p].push_back(runs[p].cpuMs);
            rss[p].push_back(double(runs[p].maxRssKb));
        }
        ratios.push_back(runs[0].ms / runs[1].ms);
        cpuRatios.push_back(runs[1].cpuMs > 0 ? runs[0].cpuMs / runs[1].cpuMs : 0.0);
        std::printf("pair %2d: A %7.1f ms  B %7.1f ms  A/B %.3f   processor time: A %6.1f ms  B %6.1f ms  A/B %.3f\n",
                    pair, runs[0].ms, runs[1].ms, ratios.back(), runs[0].cpuMs, runs[1].cpuMs, cpuRatios.back());
        std::fflush(stdout);
    }
    QTemporaryDir reports;
    for (int pair = 0; pair < memoryPairs; ++pair) {
        for (int p = 0; p < 2; ++p) {
            const Run run = runOnce(display, programs[std::size_t(p)], caption,
                                    reports.filePath(QStringLiteral("time-%1-%2.txt").arg(pair).arg(p)));
            if (run.ok && run.maxRssKb > 0)
                memory[p].push_back(double(run.maxRssKb));
            else
                ++failures;
        }
    }

    const double medianA = median(ms[0]), medianB = median(ms[1]);
    const double memoryA = median(memory[0]), memoryB = median(memory[1]);
    std::printf("\nA: %s\nB: %s\n", programs[0].c_str(), programs[1].c_str());
    std::printf("start-up to first map, median of %zu pairs: A %.1f ms, B %.1f ms\n", ms[0].size(), medianA, medianB);
    std::printf("ratio of the medians A/B: %.3f; median of the pairs' ratios: %.3f\n",
                medianB > 0 ? medianA / medianB : 0.0, median(ratios));
    const double cpuA = median(cpu[0]), cpuB = median(cpu[1]);
    std::printf("processor time to first map, median: A %.1f ms, B %.1f ms; ratio of the medians %.3f, median of the "
                "pairs' ratios %.3f\n",
                cpuA, cpuB, cpuB > 0 ? cpuA / cpuB : 0.0, median(cpuRatios));
    std::printf("peak memory (/usr/bin/time -v, median of %zu pairs): A %.0f kB, B %.0f kB, ratio %.3f\n",
                memory[0].size(), memoryA, memoryB, memoryB > 0 ? memoryA / memoryB : 0.0);
    std::printf("peak memory of the timed runs (wait4), median: A %.0f kB, B %.0f kB\n", median(rss[0]),
                median(rss[1]));
    if (failures)
        std::printf("runs that did not map within %lld s or failed: %d\n", (long long)kMapTimeout.count(), failures);

    if (!jsonPath.isEmpty()) {
        const auto list = [](const std::vector<double> &values) {
            QJsonArray array;
            for (double v : values)
                array.append(v);
            return array;
        };
        const QJsonObject root{{"programA", QString::fromStdString(programs[0])},
                               {"programB", QString::fromStdString(programs[1])},
                               {"msA", list(ms[0])},
                               {"msB", list(ms[1])},
                               {"medianMsA", medianA},
                               {"medianMsB", medianB},
                               {"ratioOfMedians", medianB > 0 ? medianA / medianB : 0.0},
                               {"medianOfRatios", median(ratios)},
                               {"cpuMsA", list(cpu[0])},
                               {"cpuMsB", list(cpu[1])},
                               {"cpuRatioOfMedians", cpuB > 0 ? cpuA / cpuB : 0.0},
                               {"cpuMedianOfRatios", median(cpuRatios)},
                               {"peakKbA", list(memory[0])},
                               {"peakKbB", list(memory[1])},
                               {"peakRatio", memoryB > 0 ? memoryA / memoryB : 0.0},
                               {"failures", failures}};
        // QSaveFile renames its file into place even after a failed buffered write: the write and the flush are
        // checked first.
        QSaveFile file(jsonPath);
        const QByteArray json = QJsonDocument(root).toJson();
        if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size() || !file.flush() ||
            file.error() != QFileDevice::NoError || !file.commit())
            return 1;
    }
    return failures ? 1 : 0;
}
