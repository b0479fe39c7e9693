/*
 * Classifies a run's deliveries and groups the mail server's refusals. add() reduces each reply to
 * a kind by masking its recipients' addresses and counts it in that kind's group; log() writes the
 * groups in arrival order.
 */
#include "engines/delivery_outcome.h"

#include "platform/log.h"

namespace zelt::engines {

DeliveryResult deliveryResult(qint64 delivered, qint64 refused)
{
    // No refusal means Delivered whatever was delivered: 0 and 0 gives Delivered, 3 delivered and
    // 2 refused PartlyDelivered, 0 and 2 NotDelivered.
    if (refused <= 0)
        return DeliveryResult::Delivered;
    return delivered > 0 ? DeliveryResult::PartlyDelivered : DeliveryResult::NotDelivered;
}

void ServerRefusals::add(const QString &reply, const QStringList &recipients)
{
    QString line = reply.simplified();
    if (line.isEmpty())
        return;
    // Servers name the refused address in the reply; without it the replies of one kind are one text.
    QString kind = line;
    QString example;
    for (const QString &address : recipients) {
        if (address.isEmpty() || !kind.contains(address, Qt::CaseInsensitive))
            continue;
        // Every case-insensitive occurrence becomes "...", so two replies differing only in the
        // recipient share one kind.
        kind.replace(address, QStringLiteral("..."), Qt::CaseInsensitive);
        if (example.isEmpty())
            example = address;
    }
    if (example.isEmpty())
        example = recipients.value(0);
    const auto found = m_index.constFind(kind);
    if (found != m_index.cend()) {
        ++m_groups[*found].count;
    } else {
        m_index.insert(kind, m_groups.size());
        m_groups.push_back({kind, 1, example});
    }
    // Kept for every counted reply, address included, even when its kind already had a group.
    m_last = std::move(line);
}

void ServerRefusals::log(const QString &routine) const
{
    for (const Group &group : m_groups) {
        MyLog::AddEntry(QStringLiteral("Warning"),
                        routine + QStringLiteral(": the mail server refused ") +
                            QString::number(group.count) + QStringLiteral(" message(s): ") + group.reply +
                            (group.example.isEmpty()
                                 ? QString()
                                 : QStringLiteral(" (for example ") + group.example + u')'),
                        false);
    }
}

} // namespace zelt::engines
