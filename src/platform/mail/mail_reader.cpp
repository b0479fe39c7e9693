// GMime (through GLib/GIO) must come before any Qt header: Qt's "signals" keyword
// macro clashes with a GIO struct member.
#include <gmime/gmime.h>

#include "platform/mail/mail_reader.h"
#include "platform/mail/gmime_support.h"

#include <memory>
#include <mutex>

namespace zelt::platform::mail {

namespace {

// Deeper nesting than this is not a real command mail; it only costs stack.
constexpr int kMaxNesting = 16;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

QByteArray rawHeader(GMimeObject *object, const char *name)
{
    GMimeHeaderList *headers = g_mime_object_get_header_list(object);
    if (!headers)
        return {};
    GMimeHeader *header = g_mime_header_list_get_header(headers, name);
    if (!header)
        return {};
    const QByteArray value(g_mime_header_get_raw_value(header));
    // The raw value starts right after the colon (a blank, or a fold) and ends with the
    // line end; folds inside stay as they came.
    qsizetype start = 0;
    while (start < value.size() && isBlank(value.at(start)))
        ++start;
    qsizetype end = value.size();
    while (end > start && (value.at(end - 1) == '\n' || value.at(end - 1) == '\r'))
        --end;
    return value.sliced(start, end - start);
}

bool isAttachment(GMimeObject *part)
{
    GMimeContentDisposition *disposition = g_mime_object_get_content_disposition(part);
    return disposition && g_mime_content_disposition_is_attachment(disposition);
}

QString partText(GMimeTextPart *part)
{
    char *text = g_mime_text_part_get_text(part);
    if (!text)
        return {};
    QString result = QString::fromUtf8(text);
    g_free(text);
    return result;
}

void findBodies(GMimeObject *object, MailContent &content, int depth)
{
    if (!object || depth > kMaxNesting || (content.hasPlainBody && content.hasHtmlBody))
        return;
    if (GMIME_IS_MULTIPART(object)) {
        GMimeMultipart *multipart = GMIME_MULTIPART(object);
        const int count = g_mime_multipart_get_count(multipart);
        for (int i = 0; i < count; ++i)
            findBodies(g_mime_multipart_get_part(multipart, i), content, depth + 1);
        return;
    }
    // A forwarded message (message/rfc822) has bodies of its own, not this mail's.
    if (!GMIME_IS_TEXT_PART(object) || isAttachment(object))
        return;
    GMimeContentType *type = g_mime_object_get_content_type(object);
    if (g_mime_content_type_is_type(type, "text", "plain") && !content.hasPlainBody) {
        content.plainBody = partText(GMIME_TEXT_PART(object));
        content.hasPlainBody = true;
    } else if (g_mime_content_type_is_type(type, "text", "html") && !content.hasHtmlBody) {
        content.htmlBody = partText(GMIME_TEXT_PART(object));
        content.hasHtmlBody = true;
    }
}

GObjectPtr<GMimeMessage> parse(QByteArrayView raw)
{
    GObjectPtr<GMimeStream> stream(
        g_mime_stream_mem_new_with_buffer(raw.data(), static_cast<size_t>(raw.size())));
    GObjectPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    return GObjectPtr<GMimeMessage>(g_mime_parser_construct_message(parser.get(), nullptr));
}

} // namespace

MailContent MailReader::read(const QByteArray &raw)
{
    MailContent content;
    if (raw.isEmpty())
        return content;
    ensureGMimeInitialised();

    GObjectPtr<GMimeMessage> message = parse(raw);
    if (!message && !raw.endsWith('\n')) {
        // GMime gives up on a header block that ends in half a field name; the complete
        // lines before it are still worth reading.
        const qsizetype lastLineEnd = raw.lastIndexOf('\n');
        if (lastLineEnd >= 0)
            message = parse(QByteArrayView(raw).first(lastLineEnd + 1));
    }
    if (!message)
        return content;

    content.parsed = true;
    content.rawSubject = rawHeader(GMIME_OBJECT(message.get()), "Subject");
    content.rawFrom = rawHeader(GMIME_OBJECT(message.get()), "From");
    findBodies(g_mime_message_get_mime_part(message.get()), content, 0);
    return content;
}

} // namespace zelt::platform::mail
