#pragma once

#include "mail/command_tags.h"
#include "platform/mail/message_builder.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace zelt::mail {

// The configuration key of the web domain that ends the "X-Mailer" header, and the domain used while
// the key is missing or empty.
inline constexpr const char *kMailerWebDomainKey = "MailerWebDomain";
inline constexpr const char *kDefaultMailerWebDomain = "www.zelt.example";

// The "X-Mailer" value: the program's name, its maker and the configured web domain.
QString mailerText();

// A header value from data on one line: every CR and LF becomes a blank, so no value can add a header.
QString singleLineHeaderValue(const QString &value);

// The Subject value for a merged subject. Printable ASCII goes out unchanged; a subject with any other
// character (or with "=?", which a reader would take for an encoded word) goes out wholly as RFC 2047
// encoded words, charset UTF-8 and B encoding, each at most 75 characters and holding whole characters,
// folded onto continuation lines. Blanks travel inside the words, so a reader shows them exactly.
QByteArray encodeSubject(const QString &subject);

// The body of a text-only message: line ends made LF (CR LF and CR alike), the UTF-8 bytes in Base64
// lines of 76 characters.
QString encodeTextOnlyBody(const QString &text);

} // namespace zelt::mail

namespace Mails {

// What the calling engine lends to the messages it builds: where the command-tag contents are read
// (see CommandTagsSources) and the attachments of the mailing it delivers, shared by every message
// (null or empty: none). A command-mail reply or an error notification passes no attachments.
struct MessageSources : CommandTagsSources
{
    std::shared_ptr<const zelt::platform::mail::AttachmentSet> attachments;
};

// Builds one personalised outgoing message into message (which is replaced): the command-tag contents
// of address and listLabel (preview: the preview form, nothing read); the subject merged with
// ProcessCommandTags only; each body merged with ProcessIfThenElseConditions, ProcessIfThenConditions and
// ProcessCommandTags; sender MailFromAddress, else SystemMailAccountAddress; address, unchanged, as the
// only recipient when it is exactly one mailbox (else the message has no recipient: nothing is written
// for it and the SMTP client refuses it like a refused recipient); then the headers, appended in this order: "Reply-To" (SystemMailAccountAddress, only when
// MailFromAddress is set), "Organization" (when MailOrganization is set), "X-Priority" and "Importance"
// (MailPriority 0: "-1 (Low)"/"Low", 2: "1 (High)"/"High"), "X-Mailer", "X-MailerIDTag" (a new record
// identifier) and, for a text-only message, "Content-Type" "text/plain; charset=UTF-8" and
// "Content-Transfer-Encoding" "base64" with the body already in Base64 (encodeTextOnlyBody). The subject
// is encoded with encodeSubject; every header value from data is kept on one line.
// False only when the command-tag contents could not be read (logged and shown; *error says why).
bool CreateMailMessage(const QString &address, const QString &subject, const QString &textBody,
                       const QString &htmlBody, bool preview, const QString &listLabel,
                       zelt::platform::mail::OutgoingMessage &message, const MessageSources &sources = {},
                       QString *error = nullptr);

} // namespace Mails
