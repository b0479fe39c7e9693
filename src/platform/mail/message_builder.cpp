// GMime (through GLib/GIO) must come before any Qt header: Qt's "signals" keyword
// macro clashes with a GIO struct member.
#include <gmime/gmime.h>

#include "platform/mail/message_builder.h"

#include "platform/mail/smtp_client.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRandomGenerator>

#include <array>
#include <memory>
#include <mutex>

namespace zelt::platform::mail {

namespace {

void ensureGMimeInitialised()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

template <typename T> struct GObjectDeleter
{
    void operator()(T *object) const
    {
        if (object)
            g_object_unref(object);
    }
};
template <typename T> using GObjectPtr = std::unique_ptr<T, GObjectDeleter<T>>;

// Made once and never changed afterwards, so every thread may write with it.
GMimeFormatOptions *crlfFormat()
{
    static GMimeFormatOptions *const options = [] {
        ensureGMimeInitialised();
        GMimeFormatOptions *created = g_mime_format_options_new();
        g_mime_format_options_set_newline_format(created, GMIME_NEWLINE_FORMAT_DOS);
        return created;
    }();
    return options;
}

// A boundary of fixed length: two of them are never a prefix of one another, and "=_" can start a
// line neither of Base64 nor of quoted-printable text.
QByteArray newBoundary()
{
    std::array<quint32, 5> random{};
    QRandomGenerator::global()->fillRange(random.data(), random.size());
    const QByteArray bytes(reinterpret_cast<const char *>(random.data()), 18);
    return QByteArrayLiteral("=_") + bytes.toBase64(QByteArray::Base64UrlEncoding);
}

// No value may end its header line early and so add a header of its own.
QByteArray singleLine(QByteArray value)
{
    for (char &c : value) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    return value;
}

// The prepared subject may fold (LF and a blank); any other line end becomes a blank.
QByteArray foldedSubject(QByteArray value)
{
    for (qsizetype i = 0; i < value.size(); ++i) {
        char &c = value[i];
        if (c == '\r')
            c = ' ';
        else if (c == '\n' && !(i + 1 < value.size() && (value.at(i + 1) == ' ' || value.at(i + 1) == '\t')))
            c = ' ';
    }
    return value;
}

void setUtf8Charset(InternetAddressList *list)
{
    const int count = internet_address_list_length(list);
    for (int i = 0; i < count; ++i) {
        InternetAddress *address = internet_address_list_get_address(list, i);
        internet_address_set_charset(address, "UTF-8");
        if (INTERNET_ADDRESS_IS_GROUP(address))
            setUtf8Charset(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address)));
    }
}

// The addresses in text; a text GMime cannot read stays one mailbox as written.
GObjectPtr<InternetAddressList> parseAddresses(const QString &text)
{
    const QByteArray utf8 = singleLine(text.trimmed().toUtf8());
    GObjectPtr<InternetAddressList> list;
    if (!utf8.isEmpty())
        list.reset(internet_address_list_parse(nullptr, utf8.constData()));
    if (!list || internet_address_list_length(list.get()) == 0) {
        list.reset(internet_address_list_new());
        if (!utf8.isEmpty()) {
            GObjectPtr<InternetAddress> mailbox(internet_address_mailbox_new(nullptr, utf8.constData()));
            internet_address_list_add(list.get(), mailbox.get());
        }
    }
    setUtf8Charset(list.get());
    return list;
}

void collectMailboxes(InternetAddressList *list, QList<QByteArray> &into)
{
    const int count = internet_address_list_length(list);
    for (int i = 0; i < count; ++i) {
        InternetAddress *address = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_MAILBOX(address))
            into.append(QByteArray(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address))));
        else if (INTERNET_ADDRESS_IS_GROUP(address))
            collectMailboxes(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address)), into);
    }
}

QList<QByteArray> bareAddresses(const QString &text)
{
    ensureGMimeInitialised();
    QList<QByteArray> result;
    collectMailboxes(parseAddresses(text).get(), result);
    return result;
}

void addAddresses(GMimeMessage *message, GMimeAddressType type, const QStringList &texts)
{
    InternetAddressList *target = g_mime_message_get_addresses(message, type);
    for (const QString &text : texts) {
        GObjectPtr<InternetAddressList> parsed = parseAddresses(text);
        internet_address_list_append(target, parsed.get());
    }
}

bool isAddressHeader(const QString &name, GMimeAddressType *type)
{
    if (name.compare(QLatin1StringView("Reply-To"), Qt::CaseInsensitive) == 0) {
        *type = GMIME_ADDRESS_TYPE_REPLY_TO;
        return true;
    }
    if (name.compare(QLatin1StringView("Sender"), Qt::CaseInsensitive) == 0) {
        *type = GMIME_ADDRESS_TYPE_SENDER;
        return true;
    }
    return false;
}

bool isName(const QString &name, const char *wanted)
{
    return name.compare(QLatin1StringView(wanted), Qt::CaseInsensitive) == 0;
}

// The part's content, handed over already in its transfer encoding so GMime writes it unchanged.
void setEncodedContent(GMimePart *part, const QByteArray &encoded, GMimeContentEncoding encoding)
{
    GObjectPtr<GMimeStream> stream(
        g_mime_stream_mem_new_with_buffer(encoded.constData(), static_cast<size_t>(encoded.size())));
    GObjectPtr<GMimeDataWrapper> wrapper(g_mime_data_wrapper_new_with_stream(stream.get(), encoding));
    g_mime_part_set_content(part, wrapper.get());
    g_mime_part_set_content_encoding(part, encoding);
}

// A text part in UTF-8, Base64-encoded here (quicker than GMime's own filters, same result).
GMimeObject *utf8TextPart(const char *subtype, const QString &text)
{
    GMimePart *part = g_mime_part_new_with_type("text", subtype);
    g_mime_object_set_content_type_parameter(GMIME_OBJECT(part), "charset", "UTF-8");
    setEncodedContent(part, encodeBase64Lines(text.toUtf8()), GMIME_CONTENT_ENCODING_BASE64);
    return GMIME_OBJECT(part);
}

// A multipart with our own boundary. GMime's constructors read /dev/urandom for a boundary of
// their own each time, which costs more than the rest of a small message.
GMimeMultipart *newMultipart(const char *subtype, const QByteArray &boundary)
{
    auto *multipart = static_cast<GMimeMultipart *>(g_object_new(GMIME_TYPE_MULTIPART, nullptr));
    GObjectPtr<GMimeContentType> type(g_mime_content_type_new("multipart", subtype));
    g_mime_object_set_content_type(GMIME_OBJECT(multipart), type.get());
    g_mime_multipart_set_boundary(multipart, boundary.constData());
    return multipart;
}

QByteArray render(GMimeObject *object)
{
    GObjectPtr<GMimeStream> out(g_mime_stream_mem_new());
    g_mime_object_write_to_stream(object, crlfFormat(), out.get());
    GByteArray *bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
    return QByteArray(reinterpret_cast<const char *>(bytes->data), qsizetype(bytes->len));
}

QByteArray mediaTypeFor(const AttachmentFile &file)
{
    if (!file.mediaType.isEmpty())
        return file.mediaType.toLatin1();
    static const QMimeDatabase database;
    const QMimeType type = database.mimeTypeForFile(file.fileName, QMimeDatabase::MatchExtension);
    return type.isValid() ? type.name().toLatin1() : QByteArrayLiteral("application/octet-stream");
}

QByteArray renderAttachment(const AttachmentFile &file)
{
    const QByteArray mediaType = mediaTypeFor(file);
    const qsizetype slash = mediaType.indexOf('/');
    const QByteArray type = slash > 0 ? mediaType.left(slash) : QByteArrayLiteral("application");
    const QByteArray subtype = slash > 0 ? mediaType.mid(slash + 1) : QByteArrayLiteral("octet-stream");
    GObjectPtr<GMimePart> part(g_mime_part_new_with_type(type.constData(), subtype.constData()));
    g_mime_part_set_filename(part.get(), singleLine(file.fileName.toUtf8()).constData());
    GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(
        file.content.constData(), static_cast<size_t>(file.content.size())));
    GObjectPtr<GMimeDataWrapper> wrapper(
        g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(part.get(), wrapper.get());
    g_mime_part_set_content_encoding(part.get(), GMIME_CONTENT_ENCODING_BASE64);
    QByteArray rendered = render(GMIME_OBJECT(part.get()));
    while (rendered.endsWith('\n') || rendered.endsWith('\r'))
        rendered.chop(1);
    return rendered;
}

} // namespace

QByteArray encodeBase64Lines(const QByteArray &bytes)
{
    constexpr qsizetype kLine = 76;
    const QByteArray plain = bytes.toBase64();
    QByteArray lines;
    lines.reserve(plain.size() + plain.size() / kLine + 1);
    for (qsizetype at = 0; at < plain.size(); at += kLine) {
        lines.append(plain.constData() + at, qMin(kLine, plain.size() - at));
        lines.append('\n');
    }
    return lines;
}

std::shared_ptr<const AttachmentSet> AttachmentSet::create(const QList<AttachmentFile> &files)
{
    ensureGMimeInitialised();
    std::shared_ptr<AttachmentSet> set(new AttachmentSet());
    set->m_boundary = newBoundary();
    for (const AttachmentFile &file : files) {
        set->m_fileNames.append(file.fileName);
        set->m_parts += QByteArrayLiteral("\r\n--") + set->m_boundary + QByteArrayLiteral("\r\n");
        set->m_parts += renderAttachment(file);
    }
    return set;
}

std::shared_ptr<const AttachmentSet> AttachmentSet::fromFolder(const QString &folder, QString *error)
{
    const QDir dir(folder);
    if (!dir.exists()) {
        if (error)
            *error = QStringLiteral("the folder %1 does not exist").arg(folder);
        return nullptr;
    }
    QList<AttachmentFile> files;
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo &entry : entries) {
        QFile file(entry.absoluteFilePath());
        if (!file.open(QIODevice::ReadOnly)) {
            if (error)
                *error = QStringLiteral("%1: %2").arg(entry.absoluteFilePath(), file.errorString());
            return nullptr;
        }
        files.append({entry.fileName(), file.readAll(), QString()});
    }
    return create(files);
}

QString OutgoingMessage::headerValue(const QString &name) const
{
    for (const auto &[headerName, value] : m_headers) {
        if (headerName.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return QString();
}

QByteArray OutgoingMessage::source() const
{
    ensureGMimeInitialised();
    GObjectPtr<GMimeMessage> message(g_mime_message_new(FALSE));
    GMimeObject *root = GMIME_OBJECT(message.get());

    addAddresses(message.get(), GMIME_ADDRESS_TYPE_FROM, {m_sender});
    addAddresses(message.get(), GMIME_ADDRESS_TYPE_TO, m_to);
    if (!m_cc.isEmpty())
        addAddresses(message.get(), GMIME_ADDRESS_TYPE_CC, m_cc);

    // Our own encoded words stand as they are: GMime's encoder would choose per word.
    g_mime_object_append_header(root, "Subject", "", nullptr);
    GMimeHeaderList *headerList = g_mime_object_get_header_list(root);
    GMimeHeader *subject =
        g_mime_header_list_get_header_at(headerList, g_mime_header_list_get_count(headerList) - 1);
    const QByteArray subjectLine = ' ' + foldedSubject(m_subject) + '\n';
    g_mime_header_set_raw_value(subject, subjectLine.constData());

    const bool hasAttachments = m_attachments && !m_attachments->isEmpty();
    const bool preEncodedText = !m_plain.isEmpty() && m_html.isEmpty() &&
                                !headerValue(QStringLiteral("Content-Transfer-Encoding")).isEmpty();

    for (const auto &[name, value] : m_headers) {
        GMimeAddressType addressType;
        if (isName(name, "Content-Type") || isName(name, "Content-Transfer-Encoding"))
            continue; // they belong to the text part, below
        const QByteArray headerName = singleLine(name.toUtf8());
        if (isAddressHeader(name, &addressType))
            addAddresses(message.get(), addressType, {value});
        else
            g_mime_object_append_header(root, headerName.constData(), singleLine(value.toUtf8()).constData(),
                                        "UTF-8");
    }

    GObjectPtr<GMimeObject> body;
    if (preEncodedText) {
        GMimePart *part = g_mime_part_new_with_type("text", "plain");
        const QByteArray type = singleLine(headerValue(QStringLiteral("Content-Type")).toUtf8());
        if (!type.isEmpty()) {
            GObjectPtr<GMimeContentType> parsed(g_mime_content_type_parse(nullptr, type.constData()));
            if (parsed)
                g_mime_object_set_content_type(GMIME_OBJECT(part), parsed.get());
        }
        const QByteArray encoding =
            singleLine(headerValue(QStringLiteral("Content-Transfer-Encoding")).trimmed().toUtf8());
        setEncodedContent(part, m_plain.toUtf8(), g_mime_content_encoding_from_string(encoding.constData()));
        body.reset(GMIME_OBJECT(part));
    } else if (!m_plain.isEmpty() && !m_html.isEmpty()) {
        GMimeMultipart *alternative = newMultipart("alternative", newBoundary());
        GObjectPtr<GMimeObject> plain(utf8TextPart("plain", m_plain));
        GObjectPtr<GMimeObject> html(utf8TextPart("html", m_html));
        g_mime_multipart_add(alternative, plain.get());
        g_mime_multipart_add(alternative, html.get());
        body.reset(GMIME_OBJECT(alternative));
    } else if (!m_plain.isEmpty()) {
        body.reset(utf8TextPart("plain", m_plain));
    } else if (!m_html.isEmpty()) {
        body.reset(utf8TextPart("html", m_html));
    }

    if (!hasAttachments) {
        if (body)
            g_mime_message_set_mime_part(message.get(), body.get());
        return render(root);
    }

    // The attachments were rendered once for the whole set; they join this message's own parts
    // right before the closing delimiter of its multipart/mixed.
    GObjectPtr<GMimeMultipart> mixed(newMultipart("mixed", m_attachments->m_boundary));
    if (body)
        g_mime_multipart_add(mixed.get(), body.get());
    g_mime_message_set_mime_part(message.get(), GMIME_OBJECT(mixed.get()));
    const QByteArray head = render(root);
    const QByteArray closing =
        QByteArrayLiteral("\r\n--") + m_attachments->m_boundary + QByteArrayLiteral("--");
    qsizetype at = head.lastIndexOf(closing);
    if (at < 0)
        at = head.size();
    QByteArray result;
    result.reserve(head.size() + m_attachments->m_parts.size());
    result.append(head.constData(), at);
    result.append(m_attachments->m_parts);
    result.append(head.constData() + at, head.size() - at);
    return result;
}

QByteArray OutgoingMessage::envelopeFrom() const
{
    const QList<QByteArray> addresses = bareAddresses(m_sender);
    return addresses.isEmpty() ? QByteArray() : addresses.first();
}

QList<QByteArray> OutgoingMessage::envelopeRecipients() const
{
    QList<QByteArray> result;
    for (const QString &text : m_to + m_cc)
        result += bareAddresses(text);
    return result;
}

SmtpMessage OutgoingMessage::toSmtpMessage() const
{
    SmtpMessage message;
    message.envelopeFrom = envelopeFrom();
    message.envelopeRecipients = envelopeRecipients();
    message.source = source();
    return message;
}

} // namespace zelt::platform::mail
