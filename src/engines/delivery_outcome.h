#pragma once

#include <QString>

#include <QHash>
#include <vector>

// How a run's deliveries ended, told the same way by every engine that sends mail: the mailing engine
// (mailings and previews) and the remote-management engine (replies to command mails).
namespace zelt::engines {

// The hand-over dictionaries' key for the last refusal of the mail server in a run (one line).
inline const QString kLastServerRefusalKey = QStringLiteral("LastServerRefusal");

enum class DeliveryResult
{
    // Nothing was refused (this includes a run with nobody to send to).
    Delivered,
    // Some messages were delivered and some refused.
    PartlyDelivered,
    // Messages were refused and none delivered.
    NotDelivered,
};

DeliveryResult deliveryResult(qint64 delivered, qint64 refused);

// The mail server's refusals in one run: each distinct reply with how many messages got it, in the
// order they first came. Used on one thread (the engine's worker).
class ServerRefusals
{
public:
    // One refusal, with the server's reply as received (lines joined with "\n"); an empty reply (a
    // message refused without a word to the server) is not counted.
    void add(const QString &reply);
    bool isEmpty() const { return m_replies.empty(); }
    // The last reply added, on one line.
    const QString &last() const { return m_last; }
    // Writes one log line per distinct reply (not shown in the error window), e.g.
    // "WMain.SocketSendMailing.ServerError: the mail server refused 4 message(s): 552 5.3.4 Too big".
    void log(const QString &routine) const;

private:
    std::vector<std::pair<QString, qint64>> m_replies;
    QHash<QString, size_t> m_index;
    QString m_last;
};

} // namespace zelt::engines
