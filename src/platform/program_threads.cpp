#include "platform/program_threads.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <iterator>
#include <mutex>
#include <vector>

namespace zelt::platform {
namespace {

struct Registry
{
    std::mutex mutex;
    // Started, and not yet seen to have ended.
    std::vector<std::shared_ptr<ProgramThread>> threads;
    // Whether the application object's end will end them.
    bool endsWithApplication = false;
};

// Never destroyed: a thread still at work when the process ends (after the bound) must not be waited for
// by a static destructor.
Registry &registry()
{
    static auto *instance = new Registry;
    return *instance;
}

// Takes the threads that have ended out of the registry; they go when the caller drops them, outside its
// lock (a thread object going may wait for its thread's last steps).
std::vector<std::shared_ptr<ProgramThread>> takeEnded(Registry &r)
{
    std::vector<std::shared_ptr<ProgramThread>> ended;
    const auto running =
        std::partition(r.threads.begin(), r.threads.end(),
                       [](const std::shared_ptr<ProgramThread> &t) { return t->isRunning(); });
    std::move(running, r.threads.end(), std::back_inserter(ended));
    r.threads.erase(running, r.threads.end());
    return ended;
}

void endWithApplication()
{
    {
        const std::lock_guard lock(registry().mutex);
        registry().endsWithApplication = false;
    }
    endProgramThreads(kProgramThreadsEndMs);
}

} // namespace

ProgramThread::ProgramThread(const QString &name, ThreadBody body) : m_name(name)
{
    m_thread.reset(QThread::create([body = std::move(body), stop = m_stop.get_token()]() mutable {
        // The body and what it holds go on this thread, when it ends.
        const ThreadBody run = std::move(body);
        run(stop);
    }));
    m_thread->setObjectName(name);
}

ProgramThread::~ProgramThread()
{
    if (m_started)
        m_thread->wait();
}

void ProgramThread::start()
{
    std::vector<std::shared_ptr<ProgramThread>> ended;
    {
        Registry &r = registry();
        const std::lock_guard lock(r.mutex);
        ended = takeEnded(r);
        r.threads.push_back(shared_from_this());
        if (!r.endsWithApplication) {
            r.endsWithApplication = true;
            qAddPostRoutine(endWithApplication);
        }
    }
    m_started = true;
    m_thread->start();
}

bool ProgramThread::isRunning() const
{
    return !m_thread->isFinished();
}

bool ProgramThread::wait(int timeoutMs) const
{
    if (!m_started)
        return true;
    return m_thread->wait(timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever)
                                        : QDeadlineTimer(timeoutMs));
}

void ProgramThread::requestStop()
{
    m_stop.request_stop();
}

std::shared_ptr<ProgramThread> makeProgramThread(const QString &name, ThreadBody body)
{
    return std::make_shared<ProgramThread>(name, std::move(body));
}

std::shared_ptr<ProgramThread> startProgramThread(const QString &name, ThreadBody body)
{
    std::shared_ptr<ProgramThread> thread = makeProgramThread(name, std::move(body));
    thread->start();
    return thread;
}

int runningProgramThreads(const QString &name)
{
    Registry &r = registry();
    const std::lock_guard lock(r.mutex);
    return int(
        std::count_if(r.threads.cbegin(), r.threads.cend(), [&](const std::shared_ptr<ProgramThread> &t) {
            return t->name() == name && t->isRunning();
        }));
}

QStringList endProgramThreads(int boundMs)
{
    std::vector<std::shared_ptr<ProgramThread>> running;
    {
        const std::lock_guard lock(registry().mutex);
        running = registry().threads;
    }
    // All are asked first, so that they stop side by side.
    for (const std::shared_ptr<ProgramThread> &thread : running)
        thread->requestStop();
    const QDeadlineTimer deadline(std::max(boundMs, 0));
    QStringList left;
    for (const std::shared_ptr<ProgramThread> &thread : running) {
        if (!thread->wait(int(std::max<qint64>(deadline.remainingTime(), 0))))
            left.append(thread->name());
    }
    std::vector<std::shared_ptr<ProgramThread>> ended;
    {
        const std::lock_guard lock(registry().mutex);
        ended = takeEnded(registry());
    }
    return left;
}

} // namespace zelt::platform
