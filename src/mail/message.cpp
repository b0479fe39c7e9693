/*
 * Builds one personalised outgoing message. CreateMailMessage reads the command-tag contents,
 * merges the subject and both bodies through the merge steps, then sets sender, recipient and
 * headers from the configuration before the subject and body. The helpers above it keep
 * data-derived header values on one line, encode a subject as RFC 2047 words when plain ASCII will
 * not do, and turn a text-only body into Base64 lines. The message is reset first, so a false
 * return leaves it default-constructed rather than holding parts of an earlier message.
 */
#include "mail/message.h"

#include "mail/merge.h"
#include "platform/app_state.h"
#include "storage/databases.h"

namespace zelt::mail {

namespace {

// 45 bytes give 60 Base64 characters; with "=?UTF-8?B?" and "?=" the word stays within the 75 allowed.
constexpr qsizetype kBytesPerWord = 45;

// A tab counts as printable here, so a subject of printable ASCII and tabs goes out unchanged as
// Latin-1.
bool needsEncodedWords(const QString &subject)
{
    for (const QChar c : subject) {
        if (c.unicode() >= 128 || (c.unicode() < 32 && c != u'\t') || c.unicode() == 127)
            return true;
    }
    return subject.contains(QLatin1StringView("=?"));
}

bool isUtf8Continuation(char byte)
{
    // Continuation bytes look like 10xxxxxx: the 0xC0 mask keeps the top two bits, and 0x80 means
    // the byte is inside a sequence.
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

} // namespace

QString mailerText()
{
    QString domain = App::ConfigDetails().text(QLatin1StringView(kMailerWebDomainKey)).trimmed();
    if (domain.isEmpty())
        domain = QLatin1StringView(kDefaultMailerWebDomain);
    return singleLineHeaderValue(QStringLiteral("ORVI Redidaza - Studio Ruruzur | ORVI WORKSHOP - ") +
                                 domain);
}

QString singleLineHeaderValue(const QString &value)
{
    QString result = value;
    for (QChar &c : result) {
        if (c == u'\r' || c == u'\n')
            c = u' ';
    }
    return result;
}

QByteArray encodeSubject(const QString &subject)
{
    if (!needsEncodedWords(subject))
        return subject.toLatin1();
    const QByteArray utf8 = subject.toUtf8();
    QByteArray encoded;
    qsizetype at = 0;
    while (at < utf8.size()) {
        // Example: with a two-byte character at bytes 44 and 45, byte 45 is a continuation, so end
        // backs off to 44 and that character opens the next word. The end > at + 1 limit keeps at
        // least one byte per word, so the loop always advances.
        qsizetype end = qMin(at + kBytesPerWord, utf8.size());
        // A word holds whole characters: never end it inside a UTF-8 sequence.
        while (end < utf8.size() && end > at + 1 && isUtf8Continuation(utf8.at(end)))
            --end;
        // Each word after the first is folded onto a continuation line with a newline and a blank.
        if (!encoded.isEmpty())
            encoded += "\n ";
        encoded += "=?UTF-8?B?" + utf8.mid(at, end - at).toBase64() + "?=";
        at = end;
    }
    return encoded;
}

QString encodeTextOnlyBody(const QString &text)
{
    QString lf = text;
    // CR LF is collapsed first; replacing lone CRs first would turn every CR LF into two line
    // ends.
    lf.replace(QLatin1StringView("\r\n"), QLatin1StringView("\n"));
    lf.replace(u'\r', u'\n');
    return QString::fromLatin1(zelt::platform::mail::encodeBase64Lines(lf.toUtf8()));
}

} // namespace zelt::mail

namespace Mails {

bool CreateMailMessage(const QString &address, const QString &subject, const QString &textBody,
                       const QString &htmlBody, bool preview, const QString &listLabel,
                       zelt::platform::mail::OutgoingMessage &message, const MessageSources &sources,
                       QString *error)
{
    using zelt::mail::singleLineHeaderValue;
    message = zelt::platform::mail::OutgoingMessage();

    CommandTagsContents contents;
    if (!CreateCommandTagsContents(preview, address, listLabel, contents, sources, error))
        return false;

    // The subject gets tag replacement only, so block keywords in a subject stay as written.
    const QString mergedSubject = ProcessCommandTags(subject, contents);
    // Blocks with ELSE are decided first, because the pattern without ELSE would otherwise take
    // "<ELSE>" and the else-text into its then-text. Tags come last, so the tag in each block's
    // condition is still in the text when the block is parsed.
    const auto mergeBody = [&contents](const QString &body) {
        return ProcessCommandTags(
            ProcessIfThenConditions(ProcessIfThenElseConditions(body, contents), contents), contents);
    };
    const QString mergedText = mergeBody(textBody);
    const QString mergedHtml = mergeBody(htmlBody);

    const zelt::platform::SharedDictionary &config = App::ConfigDetails();
    const QString fromAddress = singleLineHeaderValue(config.text(QStringLiteral("MailFromAddress")));
    const QString systemAddress =
        singleLineHeaderValue(config.text(QStringLiteral("SystemMailAccountAddress")));
    const QString organization = singleLineHeaderValue(config.text(QStringLiteral("MailOrganization")));
    // A missing MailPriority reads as 1, which adds no priority headers; so does any value other
    // than 0 or 2.
    const qint64 priority = config.integer(QStringLiteral("MailPriority"), 1);

    if (!fromAddress.isEmpty()) {
        message.setSender(fromAddress);
        message.appendHeader(QStringLiteral("Reply-To"), systemAddress);
    } else {
        message.setSender(systemAddress);
    }
    if (!organization.isEmpty())
        message.appendHeader(QStringLiteral("Organization"), organization);
    if (priority == 0) {
        message.appendHeader(QStringLiteral("X-Priority"), QStringLiteral("-1 (Low)"));
        message.appendHeader(QStringLiteral("Importance"), QStringLiteral("Low"));
    } else if (priority == 2) {
        message.appendHeader(QStringLiteral("X-Priority"), QStringLiteral("1 (High)"));
        message.appendHeader(QStringLiteral("Importance"), QStringLiteral("High"));
    }

    // Exactly one mailbox, as given: anything else leaves the message without recipient, and its
    // sending is refused like a recipient the server refuses.
    message.addRecipient(address);
    message.appendHeader(QStringLiteral("X-Mailer"), zelt::mail::mailerText());
    message.appendHeader(QStringLiteral("X-MailerIDTag"), Databases::CreateIdentifierField());
    // Both bodies empty, or any HTML body, takes the other path, which sets both bodies unencoded.
    const bool textOnly = !mergedText.isEmpty() && mergedHtml.isEmpty();
    if (textOnly) {
        message.appendHeader(QStringLiteral("Content-Type"), QStringLiteral("text/plain; charset=UTF-8"));
        message.appendHeader(QStringLiteral("Content-Transfer-Encoding"), QStringLiteral("base64"));
    }

    // A tag value can bring line breaks into the merged subject, so it is flattened before
    // encoding.
    message.setSubject(zelt::mail::encodeSubject(singleLineHeaderValue(mergedSubject)));

    if (textOnly) {
        message.setPlainBody(zelt::mail::encodeTextOnlyBody(mergedText));
    } else {
        message.setPlainBody(mergedText);
        message.setHtmlBody(mergedHtml);
    }
    message.setAttachments(sources.attachments);
    return true;
}

} // namespace Mails
