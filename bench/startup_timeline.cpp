// A cold start of the real program as a user makes it: a fresh process of the zelt executable over a
// base folder, timed from the moment it is spawned until its main window is mapped and viewable on the
// X server, beside the timeline the program notes on its way there (ZELT_STARTUP_TIMELINE).
//
//   xvfb-run -a -s "-screen 0 1600x1200x24" build/bench/startup_timeline [runs] [zelt executable]
//
// Two base folders: the reference data set (100,000 profiles, 1,000 archive rows, 50 lists) and an
// empty one. Each is started once unmeasured (its first start makes the settings database), then
// `runs` times (7 unless given). Each run prints the black-box figure, the processor time the program
// used up to its first paint (all threads; steadier than wall time on a loaded machine) and, for a
// program that fills its hidden pages after the first paint, up to the end of those fills, and the
// timeline (each step's time from the spawn and since the step before); each folder ends with the
// median and the best run.

#include "reference_data.h"
#include "temporary_databases.h"

#include "storage/databases.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// The X server's view: every window mapped on the root window is reported.
class Display
{
public:
    Display()
    {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        m_pidAtom = atom("_NET_WM_PID");
        xcb_flush(m_connection);
    }
    ~Display() { xcb_disconnect(m_connection); }

    bool ok() const { return !xcb_connection_has_error(m_connection); }

    // The time the first window of process pid became mapped and viewable; -1 after deadlineNs.
    qint64 waitForViewableWindow(pid_t pid, qint64 deadlineNs)
    {
        while (monotonicNs() < deadlineNs) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
                const qint64 seen = monotonicNs();
                const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
                const xcb_window_t window = mapped ? reinterpret_cast<xcb_map_notify_event_t *>(event)->window : 0;
                std::free(event);
                if (mapped && windowPid(window) == pid && viewable(window))
                    return seen;
            }
            pollfd descriptor{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            poll(&descriptor, 1, 20);
        }
        return -1;
    }

private:
    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return found;
    }

    pid_t windowPid(xcb_window_t window)
    {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        pid_t pid = 0;
        if (reply && xcb_get_property_value_length(reply) >= 4)
            pid = pid_t(*static_cast<uint32_t *>(xcb_get_property_value(reply)));
        std::free(reply);
        return pid;
    }

    bool viewable(xcb_window_t window)
    {
        xcb_get_window_attributes_reply_t *reply = xcb_get_window_attributes_reply(
            m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
        const bool yes = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE && !reply->override_redirect;
        std::free(reply);
        return yes;
    }

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_pidAtom = XCB_ATOM_NONE;
};

struct Step
{
    qint64 ns;
    std::string name;
};

std::vector<Step> readTimeline(const QString &path)
{
    std::vector<Step> steps;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return steps;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        const qsizetype blank = line.indexOf(' ');
        if (blank > 0)
            steps.push_back({line.left(blank).toLongLong(), line.mid(blank + 1).toStdString()});
    }
    return steps;
}

bool hasStep(const std::vector<Step> &steps, const char *name)
{
    return std::any_of(steps.begin(), steps.end(), [name](const Step &s) { return s.name == name; });
}

// The environment of the program: ours, with the base folder and the timeline file, and the display's
// platform rather than the offscreen one.
std::vector<std::string> programEnvironment(const QString &home, const QString &timeline)
{
    std::vector<std::string> env;
    for (char **entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        if (text.rfind("ZELT_HOME=", 0) == 0 || text.rfind("ZELT_STARTUP_TIMELINE=", 0) == 0 ||
            text.rfind("QT_QPA_PLATFORM=", 0) == 0)
            continue;
        env.push_back(text);
    }
    env.push_back("ZELT_HOME=" + home.toStdString());
    env.push_back("ZELT_STARTUP_TIMELINE=" + timeline.toStdString());
    env.push_back("QT_QPA_PLATFORM=xcb");
    return env;
}

// The user and system time all threads of a running process have used so far, in ms (-1: unknown).
double processorMs(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // The fields after the command's closing parenthesis; utime and stime are the 12th and 13th.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) * 1e3 / double(sysconf(_SC_CLK_TCK));
}

struct Run
{
    double viewableMs = -1;
    double cpuMs = -1;       // user and system time of all its threads until its first paint
    double filledCpuMs = -1; // the same until every page was filled
    std::vector<Step> steps;
    qint64 spawnedNs = 0;
};

// One start: spawned, watched until its window is viewable and its first paint noted, then ended.
Run startOnce(Display &display, const std::string &program, const QString &home, const QString &timeline)
{
    QFile::remove(timeline);
    const std::vector<std::string> env = programEnvironment(home, timeline);
    std::vector<char *> envp;
    for (const std::string &entry : env)
        envp.push_back(const_cast<char *>(entry.c_str()));
    envp.push_back(nullptr);
    char *argv[] = {const_cast<char *>(program.c_str()), nullptr};

    Run run;
    pid_t pid = 0;
    run.spawnedNs = monotonicNs();
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", program.c_str(), std::strerror(errno));
        return run;
    }
    const qint64 deadline = run.spawnedNs + 60LL * 1000000000LL;
    const qint64 viewable = display.waitForViewableWindow(pid, deadline);
    if (viewable > 0)
        run.viewableMs = double(viewable - run.spawnedNs) / 1e6;
    // A program that notes no timeline is ended soon after its window shows.
    const qint64 paintDeadline = viewable > 0 ? std::min(deadline, viewable + 5LL * 1000000000LL) : deadline;
    while (monotonicNs() < paintDeadline && !hasStep(readTimeline(timeline), "first paint"))
        usleep(2000);
    run.cpuMs = processorMs(pid);
    // The pages filled after the first paint are waited for as well, when the program notes them.
    const qint64 filledDeadline = std::min(deadline, monotonicNs() + 30LL * 1000000000LL);
    std::vector<Step> steps = readTimeline(timeline);
    while (monotonicNs() < filledDeadline && hasStep(steps, "main window opened") &&
           !hasStep(steps, "every page filled")) {
        usleep(2000);
        steps = readTimeline(timeline);
    }
    run.filledCpuMs = processorMs(pid);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    run.steps = readTimeline(timeline);
    return run;
}

void printRun(int number, const Run &run)
{
    std::printf("  run %d: window mapped and viewable after %.1f ms; %.1f ms of processor time until the first "
                "paint, %.1f ms until every page was filled\n",
                number, run.viewableMs, run.cpuMs, run.filledCpuMs);
    qint64 previous = run.spawnedNs;
    for (const Step &step : run.steps) {
        std::printf("    %8.1f ms  (+%7.1f)  %s\n", double(step.ns - run.spawnedNs) / 1e6,
                    double(step.ns - previous) / 1e6, step.name.c_str());
        previous = step.ns;
    }
}

// Starts the program runs times over home; prints every run and the median and best of them.
void measure(Display &display, const std::string &program, const QString &home, const char *what, int runs)
{
    const QString timeline = QDir(home).filePath(QStringLiteral("startup-timeline.txt"));
    std::printf("%s\n", what);
    startOnce(display, program, home, timeline); // the first start makes what later starts find
    std::vector<double> figures;
    std::vector<double> cpu;
    std::vector<double> filledCpu;
    std::vector<std::string> order;
    std::map<std::string, std::vector<double>> stepTimes;
    for (int i = 1; i <= runs; ++i) {
        const Run run = startOnce(display, program, home, timeline);
        printRun(i, run);
        figures.push_back(run.viewableMs);
        cpu.push_back(run.cpuMs);
        filledCpu.push_back(run.filledCpuMs);
        for (const Step &step : run.steps) {
            if (!stepTimes.count(step.name))
                order.push_back(step.name);
            stepTimes[step.name].push_back(double(step.ns - run.spawnedNs) / 1e6);
        }
    }
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    std::printf("  median timeline:\n");
    for (const std::string &name : order)
        std::printf("    %8.1f ms  %s\n", median(stepTimes[name]), name.c_str());
    std::sort(figures.begin(), figures.end());
    std::printf("  %s: mapped and viewable: median %.1f ms, best %.1f ms over %d runs; processor time "
                "median %.1f ms until the first paint, %.1f ms until every page was filled\n",
                what, median(figures), figures.front(), runs, median(cpu), median(filledCpu));
}

} // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const std::string program =
        argc > 2 ? std::string(argv[2]) : std::string(ZELT_EXECUTABLE);
    Display display;
    if (!display.ok()) {
        std::fprintf(stderr, "no X display; run under xvfb-run\n");
        return 1;
    }

    QTemporaryDir empty;
    QTemporaryDir filled;
    {
        // The reference data set written into its folder's six files by this process, which then lets
        // them go before the program starts over them.
        qputenv("ZELT_HOME", filled.path().toUtf8());
        QCoreApplication application(argc, argv);
        if (!zelt::bench::openDatabases() || !zelt::bench::fillReferenceData())
            return 1;
        Databases::Disconnect();
    }
    measure(display, program, filled.path(), zelt::bench::kReferenceDataFilled, runs);
    measure(display, program, empty.path(), "empty base folder", runs);
    return 0;
}
