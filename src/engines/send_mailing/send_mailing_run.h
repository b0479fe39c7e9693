#pragma once

#include "engines/worker_run_state.h"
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
class SendMailingRun : public WorkerRunState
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
    // The state the mailing's archive row takes at the end of the run: "OK" when every recipient counted
    // was answered, else "PAUSED".
    QString archiveEnding() const;
    // The status as the dictionary holds it (0 when missing).
    int status() const;

    // Set when the worker thread is started: a run that failed before (a staging copy, the archive write)
    // never had a worker, so nothing of it is to be settled or cleared.
    bool workerStarted() const { return m_workerStarted.load(); }
    void setWorkerStarted() { m_workerStarted.store(true); }

    // Set by the worker once it has given the archive row its final counters and status.
    bool isSettled() const { return m_settled.load(); }
    void setSettled() { m_settled.store(true); }

private:
    std::shared_ptr<platform::SharedDictionary> m_communication;
    mutable std::mutex m_statusMutex;
    std::atomic_bool m_reachedSending{false};
    std::atomic_bool m_settled{false};
    std::atomic_bool m_workerStarted{false};
};

} // namespace zelt::engines::send_mailing
