/*
 * Guards the worker's running flag with a mutex and wakes every waiter on each change, so
 * waitForWorker returns as soon as setWorkerRunning(false) runs or the timeout passes.
 */
#include "engines/worker_run_state.h"

#include <chrono>

namespace zelt::engines {

bool WorkerRunState::isWorkerRunning() const
{
    std::lock_guard lock(m_workerMutex);
    return m_workerRunning;
}

void WorkerRunState::setWorkerRunning(bool running)
{
    {
        std::lock_guard lock(m_workerMutex);
        m_workerRunning = running;
    }
    m_workerEnded.notify_all();
}

bool WorkerRunState::waitForWorker(int timeoutMs) const
{
    std::unique_lock lock(m_workerMutex);
    return m_workerEnded.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [this] { return !m_workerRunning; });
}

} // namespace zelt::engines
