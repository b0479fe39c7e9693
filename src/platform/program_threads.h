#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <stop_token>

class QThread;

// The threads the program starts for work of its own (checks, engines, rows read ahead). Each one is
// started here and known until it has ended; the program's end asks every one still running to stop and
// waits for them within a bound (endProgramThreads), so that none is at work while the process tears
// down Qt and the TLS library under it. A thread that a body starts and joins itself before it returns
// needs none of this.
namespace zelt::platform {

// What a program thread runs. It is asked to stop through its token: a std::stop_callback on it runs
// (on the asking thread) when that happens, for work that waits on something else than its own checks.
using ThreadBody = std::function<void(std::stop_token stop)>;

// How long the program's end waits for its threads, in all: each one leaves within moments of being
// asked, or ends its short piece of work.
inline constexpr int kProgramThreadsEndMs = 10000;

class ProgramThread : public std::enable_shared_from_this<ProgramThread>
{
public:
    ProgramThread(const QString &name, ThreadBody body);
    ~ProgramThread();
    ProgramThread(const ProgramThread &) = delete;
    ProgramThread &operator=(const ProgramThread &) = delete;

    const QString &name() const { return m_name; }
    // The thread object (named name), for its finished() signal; connect before start().
    QThread *thread() const { return m_thread.get(); }

    // Starts the body; from here on the program knows the thread until it has ended.
    void start();
    // Whether the body has not yet ended (also before start()).
    bool isRunning() const;
    // Waits at most timeoutMs (negative: without bound) for the body to end; true when it has (or the
    // thread was never started).
    bool wait(int timeoutMs = -1) const;
    // Asks the body to stop through its token; never waits for it.
    void requestStop();

private:
    QString m_name;
    std::stop_source m_stop;
    std::unique_ptr<QThread> m_thread;
    std::atomic_bool m_started{false};
};

// A program thread that runs body, not yet started, so that its signals can be connected first. The
// program holds the thread from start() until it has ended, so the caller may drop it at once; a body
// never holds its own thread.
std::shared_ptr<ProgramThread> makeProgramThread(const QString &name, ThreadBody body);
// The same, started.
std::shared_ptr<ProgramThread> startProgramThread(const QString &name, ThreadBody body);

// How many program threads of that name have been started and have not yet ended.
int runningProgramThreads(const QString &name);

// The program's end: asks every program thread still running to stop, then waits for them, at most
// boundMs in all. Returns the names of those still running after that (empty when all have ended).
// The application object's end does it too (within kProgramThreadsEndMs), for every program.
QStringList endProgramThreads(int boundMs);

} // namespace zelt::platform
