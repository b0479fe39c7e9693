#pragma once

// A queue for SmtpQueueSender in the mail transport tests: fixed messages out, every outcome kept.

#include "platform/mail/smtp_queue_sender.h"

#include <QList>

namespace zelt::platform::mail {

class ListQueue final : public SmtpQueue
{
public:
    explicit ListQueue(QList<SmtpMessage> messages) : m_messages(std::move(messages)) {}

    bool next(SmtpMessage *message) override
    {
        if (m_next >= m_messages.size())
            return false;
        *message = m_messages.at(m_next++);
        return true;
    }
    bool answered(const SmtpOutcome &outcome) override
    {
        outcomes.append(outcome);
        return true;
    }

    QList<SmtpOutcome> outcomes;

private:
    QList<SmtpMessage> m_messages;
    qsizetype m_next = 0;
};

} // namespace zelt::platform::mail
