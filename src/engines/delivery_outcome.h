#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

// How a run's deliveries ended, told the same way by every engine that sends mail: the mailing engine
// (mailings and previews) and the remote-management engine (replies to command mails).
namespace zelt::engines {

// The hand-over dictionaries' key for the last refusal of the mail server in a run (one line).
inline const QString kLastServerRefusalKey = QStringLiteral("LastServerRefusal");

// Ordered from the best to the worst, so that std::max() of two results is the worse.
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

// The mail server's refusals in one run, grouped by the reply with the recipient's address taken out
// (code, enhanced code and text): each kind of reply with how many messages got it and one of their
// recipients, in the order they first came. Used on one thread (the engine's worker).
class ServerRefusals
{
public:
    // One refused message to recipients, with the server's reply as received (lines joined with "\n");
    // an empty reply (a message refused without a word to the server) is not counted.
    void add(const QString &reply, const QStringList &recipients);
    bool isEmpty() const { return m_groups.empty(); }
    // The last reply added, as received, on one line.
    const QString &last() const { return m_last; }
    // Writes one log line per kind of reply (not shown in the error window), e.g.
    // "WMain.SocketSendMailing.ServerError: the mail server refused 4 message(s): 550 5.1.1 <...>:
    // Recipient address rejected (for example ann@example.net)".
    void log(const QString &routine) const;

private:
    struct Group
    {
        QString reply; // with the address taken out
        qint64 count = 0;
        QString example;
    };
    std::vector<Group> m_groups;
    QHash<QString, size_t> m_index;
    QString m_last;
};

} // namespace zelt::engines
