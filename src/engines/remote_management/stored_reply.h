#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// A reply waiting in the reply queue (table CommandMails) is stored whole, as the source text it goes
// out with. Sending it again needs its SMTP envelope, which is read back from that text here.
namespace zelt::engines::remote_management {

struct StoredReplyEnvelope
{
    // The bare address of the From header.
    QByteArray sender;
    // The bare addresses of the To and Cc headers, in that order.
    QList<QByteArray> recipients;
};

// The envelope of a stored reply: the header block (up to the first empty line; CRLF or LF line ends,
// folded lines joined) gives From, To and Cc. Nothing when the source has no recipient: such a text
// cannot be sent.
std::optional<StoredReplyEnvelope> storedReplyEnvelope(const QByteArray &source);

// The bare addresses of an address-list header value: each mailbox's address in angle brackets, or the
// mailbox itself when it has none; display names, quoted strings, comments and group names are skipped,
// and commas inside them do not split.
QList<QByteArray> addressListMailboxes(const QByteArray &value);

} // namespace zelt::engines::remote_management
