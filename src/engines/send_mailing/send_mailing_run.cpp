/*
 * Status transitions of one run over its shared dictionary: markSending() and end() both test and
 * write "Status" under one mutex, so the first end code written stays and an ended run never
 * returns to sending. archiveEnding() turns the pending counter into the archive row's final
 * state.
 */
#include "engines/send_mailing/send_mailing_run.h"

#include "engines/send_mailing/send_mailing_keys.h"

namespace zelt::engines::send_mailing {

SendMailingRun::SendMailingRun(std::shared_ptr<platform::SharedDictionary> communication)
    : m_communication(std::move(communication))
{
    // Without a dictionary the run gets an empty one, so communication() can always dereference.
    if (!m_communication)
        m_communication = std::make_shared<platform::SharedDictionary>();
}

bool SendMailingRun::markSending()
{
    std::lock_guard lock(m_statusMutex);
    // Test and write happen under the same lock, so the worker, bookkeeper and poller cannot both
    // end the run.
    if (isEndStatus(int(m_communication->integer(Key::Status))))
        return false;
    m_communication->set(Key::Status, kStatusSending);
    m_reachedSending.store(true);
    return true;
}

bool SendMailingRun::end(int status)
{
    std::lock_guard lock(m_statusMutex);
    if (isEndStatus(int(m_communication->integer(Key::Status))))
        return false;
    m_communication->set(Key::Status, status);
    return true;
}

// For example, a run that reached sending with 0 pending gives "OK", and one with 3 pending gives
// "PAUSED".
QString SendMailingRun::archiveEnding() const
{
    // A run that never counted its recipients says nothing about them: the row stays resumable.
    return reachedSending() && m_communication->integer(Key::StatsRecipientsPending) == 0
               ? QStringLiteral("OK")
               : QStringLiteral("PAUSED");
}

int SendMailingRun::status() const
{
    return int(m_communication->integer(Key::Status));
}

} // namespace zelt::engines::send_mailing
