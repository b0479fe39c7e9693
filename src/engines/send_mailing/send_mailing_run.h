#pragma once

#include "platform/shared_dictionary.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace zelt::engines::send_mailing {

// One run of the mailing-delivery engine: its hand-over dictionary, the stop flag its SMTP connection
// honours, and whether its worker still runs. Shared by the starter, the worker thread and the poller.
//
// The end of a run is decided once: end() writes an end code only while the run is still initialising or
// sending, so a cancel, a socket error and the worker's "all sent" can meet without one overwriting the
// other (a cancelled run never turns into a success).
class SendMailingRun
{
public:
    explicit SendMailingRun(std::shared_ptr<platform::SharedDictionary> communication);

    // WMain.ThreadSendMailingCommunication of this run.
    platform::SharedDictionary &communication() const { return *m_communication; }
    const std::shared_ptr<platform::SharedDictionary> &communicationPointer() const
    {
        return m_communication;
    }

    // Writes status 110 unless the run has already ended; true when written.
    bool markSending();
    // Whether markSending() succeeded: the recipients were chosen and counted.
    bool reachedSending() const { return m_reachedSending.load(); }
    // Writes the end code unless the run already has one; true when written.
    bool end(int status);
    // The status as the dictionary holds it (0 when missing).
    int status() const;

    // Asks the worker to stop sending: the message under way is cut off and no further one starts.
    void requestStop() { m_stop.store(true); }
    bool stopRequested() const { return m_stop.load(); }
    const std::atomic_bool &stopFlag() const { return m_stop; }

    // Whether the worker has been started and has not yet returned.
    bool isWorkerRunning() const;
    void setWorkerRunning(bool running);
    // Waits up to timeoutMs for the worker to return; true when it is not running.
    bool waitForWorker(int timeoutMs) const;

    // Set by the worker once it has given the archive row its final counters and status.
    bool isSettled() const { return m_settled.load(); }
    void setSettled() { m_settled.store(true); }

    // Set by the poller once it has finished the run; later ticks leave the run alone.
    bool isFinished() const { return m_finished.load(); }
    void setFinished() { m_finished.store(true); }

private:
    std::shared_ptr<platform::SharedDictionary> m_communication;
    mutable std::mutex m_statusMutex;
    std::atomic_bool m_stop{false};
    mutable std::mutex m_workerMutex;
    mutable std::condition_variable m_workerEnded;
    bool m_workerRunning = false;
    std::atomic_bool m_finished{false};
    std::atomic_bool m_reachedSending{false};
    std::atomic_bool m_settled{false};
};

} // namespace zelt::engines::send_mailing
