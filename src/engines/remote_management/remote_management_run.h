#pragma once

#include "engines/worker_run_state.h"
#include "platform/shared_dictionary.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace zelt::engines::remote_management {

// One remote-management run: its run record (WMain.ThreadRemoteManagementCommunication), the stop flag
// its mail connections honour, whether its worker still runs and whether the poller has finished it.
// Shared by the starter, the worker thread and the poller.
//
// The end of a run is decided once: setStatus() and end() leave a run alone that already holds an end
// status (89, 93, 94, 99), whoever wrote it (the generation of scheduled mailings writes its own), so a
// cancel, a connection failure and the worker's last step can meet without one overwriting the other.
class RemoteManagementRun : public WorkerRunState
{
public:
    explicit RemoteManagementRun(std::shared_ptr<platform::SharedDictionary> record = {});

    // The run record of this run.
    platform::SharedDictionary &record() const { return *m_record; }
    const std::shared_ptr<platform::SharedDictionary> &recordPointer() const { return m_record; }

    // Writes a progress status unless the run has ended; true when written.
    bool setStatus(int status);
    // Writes an end status unless the run has ended; true when written.
    bool end(int status);
    // setStatus() or end(), by the kind of status, with "SMTPStatus" written in the same step, so no reader
    // sees one without the other (89 and 250 go with "SMTPStatus" 30).
    bool setStatusWithSmtp(int status, int smtpStatus);
    // The status as the run record holds it (0 when missing).
    int status() const;
    bool hasEnded() const;

    // The moment the run's generation of scheduled mailings was given as its present time, set when the
    // generation ran to its end: the ending records it as the date of the last generation.
    void setGenerationMoment(const QDateTime &moment);
    QDateTime generationMoment() const;

private:
    bool write(int status, const int *smtpStatus);

    std::shared_ptr<platform::SharedDictionary> m_record;
    mutable std::mutex m_statusMutex;
    mutable std::mutex m_valuesMutex;
    QDateTime m_generationMoment;
};

} // namespace zelt::engines::remote_management
