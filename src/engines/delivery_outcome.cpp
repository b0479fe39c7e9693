#include "engines/delivery_outcome.h"

#include "platform/log.h"

namespace zelt::engines {

DeliveryResult deliveryResult(qint64 delivered, qint64 refused)
{
    if (refused <= 0)
        return DeliveryResult::Delivered;
    return delivered > 0 ? DeliveryResult::PartlyDelivered : DeliveryResult::NotDelivered;
}

void ServerRefusals::add(const QString &reply)
{
    QString line = reply.simplified();
    if (line.isEmpty())
        return;
    const auto found = m_index.constFind(line);
    if (found != m_index.cend()) {
        ++m_replies[*found].second;
    } else {
        m_index.insert(line, m_replies.size());
        m_replies.emplace_back(line, 1);
    }
    m_last = std::move(line);
}

void ServerRefusals::log(const QString &routine) const
{
    for (const auto &[reply, count] : m_replies) {
        MyLog::AddEntry(QStringLiteral("Warning"),
                        routine + QStringLiteral(": the mail server refused ") + QString::number(count) +
                            QStringLiteral(" message(s): ") + reply,
                        false);
    }
}

} // namespace zelt::engines
