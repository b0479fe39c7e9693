#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

namespace zelt::platform::mail {

struct SmtpMessage;

// One file to attach: the name the receiver sees, its bytes and, optionally, its media type.
struct AttachmentFile
{
    QString fileName;
    QByteArray content;
    // "type/subtype"; empty: chosen from the file name's extension (application/octet-stream when unknown).
    QString mediaType;
};

// The attachments of one mailing. Every file is encoded to its MIME part once, when the set is made;
// the messages that carry the set refer to those bytes and only the final source() copies them.
// Immutable once made, so any number of messages and threads may share one set.
class AttachmentSet
{
public:
    // Encodes the files in the given order.
    static std::shared_ptr<const AttachmentSet> create(const QList<AttachmentFile> &files);
    // Every regular file directly inside folder, in name order. Null, with the reason in *error, when
    // the folder or one of its files cannot be read; an empty folder gives an empty set.
    static std::shared_ptr<const AttachmentSet> fromFolder(const QString &folder, QString *error = nullptr);

    int count() const { return int(m_fileNames.size()); }
    bool isEmpty() const { return m_fileNames.isEmpty(); }
    QStringList fileNames() const { return m_fileNames; }
    // Bytes of the encoded parts, boundaries included: what each message carrying the set adds.
    qsizetype encodedSize() const { return m_parts.size(); }

private:
    friend class OutgoingMessage;
    AttachmentSet() = default;

    QStringList m_fileNames;
    // Boundary of the multipart/mixed of every message that carries this set.
    QByteArray m_boundary;
    // For each file: "--", the boundary, CRLF and the part (headers, blank line, Base64 lines), every
    // line ended by CRLF.
    QByteArray m_parts;
};

// Base64 of bytes in lines of 76 characters, each line ended by LF (standard MIME Base64).
QByteArray encodeBase64Lines(const QByteArray &bytes);

// An outgoing e-mail: sender, recipients, subject, a plain-text and an HTML body, shared attachments
// and extra headers in the order they were appended. It is a description; source() writes the message
// each time it is called, in this header order: From, To, Cc, Subject, the appended headers, Date,
// Message-ID, MIME-Version, then the body's Content-Type and Content-Transfer-Encoding.
//
// A new message takes the current time as its date and a random identifier of its own, so every
// message has both headers and writing one message twice gives the same bytes.
//
// Rendering rules:
// - the subject is written exactly as set (the caller has already encoded it);
// - with a plain-text body only and an appended "Content-Transfer-Encoding", the appended
//   "Content-Type" and "Content-Transfer-Encoding" describe the text part (the message itself when it
//   has no attachments, else its first part), and the body goes out exactly as set, already encoded;
// - otherwise the parts are built and encoded here: text/plain and text/html in UTF-8 and Base64,
//   multipart/alternative for two bodies, and multipart/mixed around the body when there are
//   attachments; appended Content-Type and Content-Transfer-Encoding headers are then not written.
class OutgoingMessage
{
public:
    // The sender: an address, optionally with a display name ("Name <a@example.org>").
    void setSender(const QString &sender) { m_sender = sender; }
    QString sender() const { return m_sender; }
    // Adds a To recipient: exactly one mailbox, an address optionally with a display name, used as
    // given. Anything else (a list, a group, a line end, nothing) is not added, and false says so.
    bool addRecipient(const QString &address);
    QStringList recipients() const { return m_to; }
    // Adds a Cc recipient.
    void addCcRecipient(const QString &address) { m_cc.append(address); }
    QStringList ccRecipients() const { return m_cc; }

    // The Subject value as it goes out: printable ASCII, encoded words already made; an LF followed by
    // a blank inside it folds the line.
    void setSubject(const QByteArray &encodedSubject) { m_subject = encodedSubject; }
    QByteArray subject() const { return m_subject; }

    void setPlainBody(const QString &body) { m_plain = body; }
    QString plainBody() const { return m_plain; }
    void setHtmlBody(const QString &body) { m_html = body; }
    QString htmlBody() const { return m_html; }

    // Shares the set; null or an empty set means no attachments.
    void setAttachments(std::shared_ptr<const AttachmentSet> attachments)
    {
        m_attachments = std::move(attachments);
    }
    std::shared_ptr<const AttachmentSet> attachments() const { return m_attachments; }

    // Appends one header line after those appended before; none replaces another. Address headers
    // (Reply-To, Sender) are written as address lists; other values that are not ASCII go out as
    // UTF-8 encoded words.
    void appendHeader(const QString &name, const QString &value) { m_headers.append({name, value}); }
    const QList<std::pair<QString, QString>> &headers() const { return m_headers; }
    // The value of the first appended header of that name (letter case ignored); empty when none.
    QString headerValue(const QString &name) const;

    // The moment written as the Date header (in local time with its offset from UTC); a new message
    // holds the moment it was made.
    void setDate(const QDateTime &date) { m_date = date; }
    QDateTime date() const { return m_date; }
    // The Message-ID header with its angle brackets: the message's identifier, "@" and the domain of
    // the sender's address.
    QByteArray messageId() const;

    // The complete message with CRLF line ends, as an SMTP server and the reply queue take it.
    QByteArray source() const;
    // The bare address of the sender, for the SMTP envelope.
    QByteArray envelopeFrom() const;
    // The bare address of every To recipient and of every mailbox in the Cc recipients, in that order.
    QList<QByteArray> envelopeRecipients() const;
    // Envelope and source together, ready for SmtpQueueSender; without recipients the source is not
    // written, and the caller does not hand the message to the sender.
    SmtpMessage toSmtpMessage() const;

private:
    QString m_sender;
    QStringList m_to;
    QStringList m_cc;
    QByteArray m_subject;
    QString m_plain;
    QString m_html;
    std::shared_ptr<const AttachmentSet> m_attachments;
    QList<std::pair<QString, QString>> m_headers;
    // Kept in UTC, which costs no time-zone lookup; written in local time.
    QDateTime m_date = QDateTime::currentDateTimeUtc();
    // The part of the Message-ID before "@": random, so no two messages share it.
    QByteArray m_idLocalPart = newMessageIdLocalPart();

    static QByteArray newMessageIdLocalPart();
};

// A moment in local time in the form of an RFC 5322 Date header ("Tue, 4 Mar 2025 09:05:01 +0100"),
// English names whatever the locale.
QByteArray rfc5322Date(const QDateTime &moment);

} // namespace zelt::platform::mail
