// GMime (through GLib/GIO) must come before any Qt header: Qt's "signals" keyword
// macro clashes with a GIO struct member.
#include <gmime/gmime.h>

#include "platform/mail/message_builder.h"
#include "platform/mail/gmime_support.h"

#include "platform/attachment_volume.h"
#include "platform/mail/smtp_server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRandomGenerator>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

namespace zelt::platform::mail {

namespace {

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

constexpr qsizetype kBase64Line = 76; // characters, a multiple of 4

// Appends Base64 of bytes in lines of 76 characters, each ended by lineEnd.
void appendBase64Lines(QByteArray &out, QByteArrayView bytes, QByteArrayView lineEnd)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const qsizetype characters = (bytes.size() + 2) / 3 * 4;
    const qsizetype lines = (characters + kBase64Line - 1) / kBase64Line;
    const qsizetype start = out.size();
    out.resize(start + characters + lines * lineEnd.size());
    char *o = out.data() + start;
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype size = bytes.size();
    const auto endLine = [&] {
        std::memcpy(o, lineEnd.data(), size_t(lineEnd.size()));
        o += lineEnd.size();
    };
    qsizetype column = 0;
    qsizetype i = 0;
    for (; i + 2 < size; i += 3) {
        const quint32 group = (quint32(in[i]) << 16) | (quint32(in[i + 1]) << 8) | in[i + 2];
        *o++ = kAlphabet[(group >> 18) & 63];
        *o++ = kAlphabet[(group >> 12) & 63];
        *o++ = kAlphabet[(group >> 6) & 63];
        *o++ = kAlphabet[group & 63];
        column += 4;
        if (column == kBase64Line) {
            endLine();
            column = 0;
        }
    }
    if (i < size) {
        const quint32 group = (quint32(in[i]) << 16) | (i + 1 < size ? quint32(in[i + 1]) << 8 : 0);
        *o++ = kAlphabet[(group >> 18) & 63];
        *o++ = kAlphabet[(group >> 12) & 63];
        *o++ = i + 1 < size ? kAlphabet[(group >> 6) & 63] : '=';
        *o++ = '=';
        column += 4;
    }
    if (column > 0)
        endLine();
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

// A value that may fold: an LF followed by a blank or tab becomes a CRLF fold, any other line end a blank.
QByteArray withFolds(const QByteArray &value)
{
    QByteArray result;
    result.reserve(value.size() + 8);
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value.at(i);
        if (c == '\n' && i + 1 < value.size() && (value.at(i + 1) == ' ' || value.at(i + 1) == '\t'))
            result += "\r\n";
        else if (c == '\r' || c == '\n')
            result += ' ';
        else
            result += c;
    }
    return result;
}

// Folds a value of blank-separated words (encoded words, say) so header lines stay within 78
// characters where a blank allows it.
QByteArray foldAtBlanks(QByteArrayView name, const QByteArray &value)
{
    constexpr qsizetype kLine = 78;
    QByteArray result;
    qsizetype column = name.size() + 2;
    const QList<QByteArray> words = value.split(' ');
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (i > 0) {
            if (column + 1 + words.at(i).size() > kLine) {
                result += "\r\n";
                column = 0;
            }
            result += ' ';
            ++column;
        }
        result += words.at(i);
        column += words.at(i).size();
    }
    return result;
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

// A bare ASCII address needs no parsing: nothing in it can be a name, a group or a comment.
bool isBareAddress(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 127 ||
            std::strchr("<>\"(),;:[]\\", c) != nullptr)
            return false;
    }
    return true;
}

// The addresses in text as GMime reads them; a text it cannot read stays one mailbox as written.
GObjectPtr<InternetAddressList> parseAddresses(const QByteArray &utf8)
{
    ensureGMimeInitialised();
    GObjectPtr<InternetAddressList> list;
    if (!utf8.isEmpty() && !isBareAddress(utf8))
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
    const QByteArray utf8 = singleLine(text.trimmed().toUtf8());
    if (utf8.isEmpty())
        return {};
    if (isBareAddress(utf8))
        return {utf8};
    QList<QByteArray> result;
    collectMailboxes(parseAddresses(utf8).get(), result);
    return result;
}

// The address of text when text is exactly one mailbox ("a@example.org", "Name <a@example.org>"), else
// empty. A list, a group or a line end makes it anything but one mailbox.
QByteArray singleMailboxAddress(const QString &text)
{
    if (text.contains(u'\r') || text.contains(u'\n'))
        return {};
    const QByteArray utf8 = text.trimmed().toUtf8();
    if (utf8.isEmpty() || isBareAddress(utf8))
        return utf8;
    // Readers differ on what follows a list separator; outside a quoted name there must be none, and
    // exactly one address.
    bool quoted = false;
    int ats = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8.at(i);
        if (c == '\\' && quoted)
            ++i;
        else if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == ',' || c == ';'))
            return {};
        else if (!quoted && c == '@')
            ++ats;
    }
    if (quoted || ats != 1)
        return {};
    ensureGMimeInitialised();
    GObjectPtr<InternetAddressList> list(internet_address_list_parse(nullptr, utf8.constData()));
    if (!list || internet_address_list_length(list.get()) != 1)
        return {};
    InternetAddress *address = internet_address_list_get_address(list.get(), 0);
    if (!INTERNET_ADDRESS_IS_MAILBOX(address))
        return {};
    return QByteArray(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address)));
}

// The value of an address header. Bare addresses are written as they are; anything else is read by
// GMime and written back by it, display names in UTF-8 encoded words.
QByteArray addressHeaderValue(const QStringList &texts)
{
    QByteArray value;
    for (const QString &text : texts) {
        const QByteArray utf8 = singleLine(text.trimmed().toUtf8());
        QByteArray formatted = utf8;
        if (!utf8.isEmpty() && !isBareAddress(utf8)) {
            char *encoded = internet_address_list_to_string(parseAddresses(utf8).get(), crlfFormat(), TRUE);
            formatted = withFolds(QByteArray(encoded));
            g_free(encoded);
        }
        if (formatted.isEmpty())
            continue;
        if (!value.isEmpty())
            value += ", ";
        value += formatted;
    }
    return value;
}

// A value that may stand in a header line as it is: printable ASCII, short enough never to need folding
// for the line limit, and nothing a reader could take for an encoded word.
bool isPlainHeaderValue(const QByteArray &value)
{
    if (value.size() > 900 || value.contains("=?"))
        return false;
    for (const char c : value) {
        if (static_cast<unsigned char>(c) < ' ' || static_cast<unsigned char>(c) >= 127)
            return false;
    }
    return true;
}

// An unstructured value as it goes out: plain text as it is, anything else as GMime's UTF-8 encoded words.
QByteArray unstructuredHeaderValue(QByteArrayView name, const QByteArray &utf8)
{
    if (isPlainHeaderValue(utf8))
        return utf8;
    ensureGMimeInitialised();
    char *encoded = g_mime_utils_header_encode_text(crlfFormat(), utf8.constData(), "UTF-8");
    QByteArray result = singleLine(QByteArray(encoded)).simplified();
    g_free(encoded);
    return foldAtBlanks(name, result);
}

// The domain of the sender's address when it may stand in a Message-ID as it is, else a name that is
// reserved never to belong to anyone.
QByteArray messageIdDomain(const QByteArray &senderAddress)
{
    const qsizetype at = senderAddress.lastIndexOf('@');
    const QByteArray domain = at < 0 ? QByteArray() : senderAddress.mid(at + 1);
    bool usable = !domain.isEmpty() && !domain.startsWith('.') && !domain.endsWith('.') && !domain.contains("..");
    for (const char c : domain) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.'))
            usable = false;
    }
    return usable ? domain : QByteArrayLiteral("localhost.invalid");
}

bool isName(const QString &name, const char *wanted)
{
    return name.compare(QLatin1StringView(wanted), Qt::CaseInsensitive) == 0;
}

void writeHeader(QByteArray &out, QByteArrayView name, QByteArrayView value)
{
    out += name;
    out += ':';
    if (!value.isEmpty()) {
        out += ' ';
        out += value;
    }
    out += "\r\n";
}

// A text part: its headers, the blank line and the UTF-8 text in Base64 lines.
void writeTextPart(QByteArray &out, QByteArrayView subtype, const QString &text)
{
    out += "Content-Type: text/";
    out += subtype;
    out += "; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    appendBase64Lines(out, text.toUtf8(), "\r\n");
}

// A text part whose body is already in its transfer encoding: sent as it is, its line ends made CRLF.
void writePreEncodedPart(QByteArray &out, const QByteArray &contentType, const QByteArray &encoding,
                         const QString &body)
{
    writeHeader(out, "Content-Type", contentType.isEmpty() ? QByteArrayView("text/plain") : contentType);
    writeHeader(out, "Content-Transfer-Encoding", encoding);
    out += "\r\n";
    const QByteArray bytes = body.toUtf8();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c == '\n' && (i == 0 || bytes.at(i - 1) != '\r'))
            out += '\r';
        out += c;
    }
    if (!out.endsWith("\r\n"))
        out += "\r\n";
}

QByteArray mediaTypeFor(const AttachmentFile &file)
{
    if (!file.mediaType.isEmpty())
        return file.mediaType.toLatin1();
    static const QMimeDatabase database;
    const QMimeType type = database.mimeTypeForFile(file.fileName, QMimeDatabase::MatchExtension);
    return type.isValid() ? type.name().toLatin1() : QByteArrayLiteral("application/octet-stream");
}

// One attachment as a complete MIME part written by GMime (headers, file name in RFC 2231 form where
// needed, Base64 body), CRLF line ends, ending with a line end.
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

    GObjectPtr<GMimeStream> out(g_mime_stream_mem_new());
    g_mime_object_write_to_stream(GMIME_OBJECT(part.get()), crlfFormat(), out.get());
    GByteArray *bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
    QByteArray rendered(reinterpret_cast<const char *>(bytes->data), qsizetype(bytes->len));
    while (rendered.endsWith('\n') || rendered.endsWith('\r'))
        rendered.chop(1);
    return rendered + "\r\n";
}

} // namespace

QByteArray encodeBase64Lines(const QByteArray &bytes)
{
    QByteArray lines;
    appendBase64Lines(lines, bytes, "\n");
    return lines;
}

std::shared_ptr<const AttachmentSet> AttachmentSet::create(const QList<AttachmentFile> &files)
{
    ensureGMimeInitialised();
    std::shared_ptr<AttachmentSet> set(new AttachmentSet());
    set->m_boundary = newBoundary();
    for (const AttachmentFile &file : files) {
        set->m_fileNames.append(file.fileName);
        set->m_parts += QByteArrayLiteral("--") + set->m_boundary + QByteArrayLiteral("\r\n");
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
    for (const QFileInfo &entry : attachmentFiles(folder)) {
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

QByteArray rfc5322Date(const QDateTime &moment)
{
    static constexpr const char *kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static constexpr const char *kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDateTime local = moment.toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();
    const int offsetMinutes = local.offsetFromUtc() / 60;
    const int absolute = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    char text[48];
    const int length = std::snprintf(text, sizeof text, "%s, %d %s %04d %02d:%02d:%02d %c%02d%02d",
                                     kDays[date.dayOfWeek() - 1], date.day(), kMonths[date.month() - 1],
                                     date.year(), time.hour(), time.minute(), time.second(),
                                     offsetMinutes < 0 ? '-' : '+', absolute / 60, absolute % 60);
    return QByteArray(text, length);
}

QByteArray OutgoingMessage::newMessageIdLocalPart()
{
    std::array<quint64, 2> random{};
    QRandomGenerator::global()->fillRange(random.data(), random.size());
    return QByteArray::number(QDateTime::currentSecsSinceEpoch(), 36) + '.' +
           QByteArray(reinterpret_cast<const char *>(random.data()), sizeof random).toHex();
}

QByteArray OutgoingMessage::messageId() const
{
    return '<' + m_idLocalPart + '@' + messageIdDomain(envelopeFrom()) + '>';
}

QString OutgoingMessage::headerValue(const QString &name) const
{
    for (const auto &[headerName, value] : m_headers) {
        if (headerName.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return QString();
}

// The per-message part is written here directly: building it from GMime objects took about 60 µs for
// a message with text and HTML bodies of 5 KB, more than half of what a mailing may spend per recipient.
// GMime still encodes what needs its knowledge: the attachment parts (once per set), display names and
// header values outside ASCII.
QByteArray OutgoingMessage::source() const
{
    const bool hasAttachments = m_attachments && !m_attachments->isEmpty();
    const bool preEncodedText = !m_plain.isEmpty() && m_html.isEmpty() &&
                                !headerValue(QStringLiteral("Content-Transfer-Encoding")).isEmpty();
    const bool hasBody = !m_plain.isEmpty() || !m_html.isEmpty();

    QByteArray out;
    out.reserve(1024 + (m_plain.size() + m_html.size()) * 3 / 2 +
                (hasAttachments ? m_attachments->m_parts.size() : 0));

    writeHeader(out, "From", addressHeaderValue({m_sender}));
    writeHeader(out, "To", addressHeaderValue(m_to));
    if (!m_cc.isEmpty())
        writeHeader(out, "Cc", addressHeaderValue(m_cc));
    // Our own encoded words stand as they are.
    writeHeader(out, "Subject", withFolds(m_subject));
    for (const auto &[name, value] : m_headers) {
        if (isName(name, "Content-Type") || isName(name, "Content-Transfer-Encoding"))
            continue; // they belong to the text part, below
        const QByteArray headerName = singleLine(name.toUtf8());
        if (isName(name, "Reply-To") || isName(name, "Sender"))
            writeHeader(out, headerName, addressHeaderValue({value}));
        else
            writeHeader(out, headerName, unstructuredHeaderValue(headerName, singleLine(value.toUtf8())));
    }
    writeHeader(out, "Date", rfc5322Date(m_date));
    writeHeader(out, "Message-ID", messageId());
    if (!hasBody && !hasAttachments) {
        out += "\r\n";
        return out;
    }
    out += "MIME-Version: 1.0\r\n";

    // Every part below ends with a line end, which also serves as the one before the next delimiter.
    const auto writeBody = [&] {
        if (preEncodedText) {
            writePreEncodedPart(
                out, singleLine(headerValue(QStringLiteral("Content-Type")).trimmed().toUtf8()),
                singleLine(headerValue(QStringLiteral("Content-Transfer-Encoding")).trimmed().toUtf8()),
                m_plain);
        } else if (!m_plain.isEmpty() && !m_html.isEmpty()) {
            const QByteArray boundary = newBoundary();
            out += "Content-Type: multipart/alternative; boundary=\"" + boundary + "\"\r\n\r\n";
            out += "--" + boundary + "\r\n";
            writeTextPart(out, "plain", m_plain);
            out += "--" + boundary + "\r\n";
            writeTextPart(out, "html", m_html);
            out += "--" + boundary + "--\r\n";
        } else if (!m_plain.isEmpty()) {
            writeTextPart(out, "plain", m_plain);
        } else {
            writeTextPart(out, "html", m_html);
        }
    };

    if (!hasAttachments) {
        writeBody();
        return out;
    }
    // The attachment parts were encoded once for the whole set and are only copied here.
    const QByteArray &boundary = m_attachments->m_boundary;
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    if (hasBody) {
        out += "--" + boundary + "\r\n";
        writeBody();
    }
    out += m_attachments->m_parts;
    out += "--" + boundary + "--\r\n";
    return out;
}

QByteArray OutgoingMessage::envelopeFrom() const
{
    const QList<QByteArray> addresses = bareAddresses(m_sender);
    return addresses.isEmpty() ? QByteArray() : addresses.first();
}

bool OutgoingMessage::addRecipient(const QString &address)
{
    if (singleMailboxAddress(address).isEmpty())
        return false;
    m_to.append(address);
    return true;
}

QList<QByteArray> OutgoingMessage::envelopeRecipients() const
{
    QList<QByteArray> result;
    for (const QString &text : m_to)
        result.append(singleMailboxAddress(text));
    for (const QString &text : m_cc)
        result += bareAddresses(text);
    return result;
}

SmtpMessage OutgoingMessage::toSmtpMessage() const
{
    SmtpMessage message;
    message.envelopeFrom = envelopeFrom();
    message.envelopeRecipients = envelopeRecipients();
    // A message nobody can receive is not written; the SMTP client refuses it as it stands.
    if (!message.envelopeRecipients.isEmpty())
        message.source = source();
    return message;
}

} // namespace zelt::platform::mail
