#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace zelt::engines {

// What every engine run shares between its starter, its worker thread and its poller: the stop flag
// the worker's mail connection honours, whether the worker still runs, and whether the poller has
// finished the run. Each engine's run type adds its own status rules on top.
class WorkerRunState
{
public:
    // Asks the worker to stop: the mail call under way is cut off and no further one starts.
    void requestStop() { m_stop.store(true); }
    bool stopRequested() const { return m_stop.load(); }
    const std::atomic_bool &stopFlag() const { return m_stop; }

    // Whether the worker has been started and has not yet returned.
    bool isWorkerRunning() const;
    void setWorkerRunning(bool running);
    // Waits up to timeoutMs for the worker to return; true when it is not running.
    bool waitForWorker(int timeoutMs) const;

    // Set by the poller once it has finished the run; later ticks leave the run alone.
    bool isFinished() const { return m_finished.load(); }
    void setFinished() { m_finished.store(true); }

private:
    std::atomic_bool m_stop{false};
    mutable std::mutex m_workerMutex;
    mutable std::condition_variable m_workerEnded;
    bool m_workerRunning = false;
    std::atomic_bool m_finished{false};
};

} // namespace zelt::engines
