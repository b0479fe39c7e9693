/*
 * Guards the status of one run inside its shared run record. Every status write goes through one
 * step held under a mutex, and that step refuses to write once an end status is stored, so the
 * first end wins. The generation moment is kept apart, under a mutex of its own.
 */
#include "engines/remote_management/remote_management_run.h"

#include "engines/remote_management/remote_management_keys.h"

namespace zelt::engines::remote_management {

RemoteManagementRun::RemoteManagementRun(std::shared_ptr<platform::SharedDictionary> record)
    : m_record(std::move(record))
{
    // A null record is replaced by an empty one, so record() and status() can dereference m_record
    // without a test.
    if (!m_record)
        m_record = std::make_shared<platform::SharedDictionary>();
}

bool RemoteManagementRun::write(int status, const int *smtpStatus)
{
    std::lock_guard lock(m_statusMutex);
    // The test and the write share one lock, so two writers can never both see a live run and both
    // end it.
    if (isEndStatus(int(m_record->integer(Key::Status))))
        return false;
    // The sub-status first: a reader that sees the new status sees its sub-status with it.
    if (smtpStatus)
        m_record->set(Key::SMTPStatus, *smtpStatus);
    m_record->set(Key::Status, status);
    return true;
}

bool RemoteManagementRun::setStatus(int status)
{
    return write(status, nullptr);
}

bool RemoteManagementRun::end(int status)
{
    return write(status, nullptr);
}

bool RemoteManagementRun::setStatusWithSmtp(int status, int smtpStatus)
{
    return write(status, &smtpStatus);
}

int RemoteManagementRun::status() const
{
    return int(m_record->integer(Key::Status));
}

bool RemoteManagementRun::hasEnded() const
{
    return isEndStatus(status());
}

void RemoteManagementRun::setGenerationMoment(const QDateTime &moment)
{
    std::lock_guard lock(m_valuesMutex);
    m_generationMoment = moment;
}

QDateTime RemoteManagementRun::generationMoment() const
{
    std::lock_guard lock(m_valuesMutex);
    return m_generationMoment;
}

} // namespace zelt::engines::remote_management
