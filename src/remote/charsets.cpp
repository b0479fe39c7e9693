#include "remote/charsets.h"

#include <QHash>

#include <cerrno>
#include <iconv.h>

namespace zelt::remote {
namespace {

// Upper-case charset name -> converter name of glibc's iconv.
const QHash<QString, QByteArray> &charsetTable()
{
    static const QHash<QString, QByteArray> table = [] {
        QHash<QString, QByteArray> rows;
        const auto add = [&rows](const char *name, const char *encoding) {
            rows.insert(QString::fromLatin1(name), QByteArray(encoding));
        };
        add("UTF-8", "UTF-8");
        for (int part : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 14, 15, 16}) {
            const QByteArray name = "ISO-8859-" + QByteArray::number(part);
            rows.insert(QString::fromLatin1(name), name);
        }
        // Code page 874 is a superset of ISO-8859-11; mail programs label the one as the other.
        add("ISO-8859-11", "WINDOWS-874");
        add("WINDOWS-874", "WINDOWS-874");
        add("WINDOWS-932", "CP932");
        add("WINDOWS-936", "CP936");
        add("WINDOWS-949", "CP949");
        add("WINDOWS-950", "CP950");
        for (int page = 1250; page <= 1258; ++page) {
            const QByteArray name = "WINDOWS-" + QByteArray::number(page);
            rows.insert(QString::fromLatin1(name), name);
        }
        add("SHIFT_JIS", "SHIFT_JIS");
        return rows;
    }();
    return table;
}

// The bytes converted from encoding to UTF-8; nothing on an invalid or cut-off sequence.
std::optional<QByteArray> convertToUtf8(const QByteArray &bytes, const QByteArray &encoding)
{
    iconv_t converter = iconv_open("UTF-8", encoding.constData());
    if (converter == iconv_t(-1))
        return std::nullopt;
    QByteArray output;
    // Every charset of the table needs at most 4 UTF-8 bytes per input byte (most need 3 or fewer).
    output.resize(bytes.size() * 4 + 16);
    char *in = const_cast<char *>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char *out = output.data();
    size_t outLeft = size_t(output.size());
    bool ok = iconv(converter, &in, &inLeft, &out, &outLeft) != size_t(-1);
    // Flush a shift state; none of the table's charsets keeps one, but the call is cheap.
    ok = ok && iconv(converter, nullptr, nullptr, &out, &outLeft) != size_t(-1);
    iconv_close(converter);
    if (!ok || inLeft != 0)
        return std::nullopt;
    output.truncate(output.size() - qsizetype(outLeft));
    return output;
}

} // namespace

std::optional<QByteArray> knownCharsetEncoding(const QString &charset)
{
    const auto row = charsetTable().constFind(charset.toUpper());
    if (row == charsetTable().constEnd())
        return std::nullopt;
    return row.value();
}

std::optional<QString> bytesToText(const QByteArray &bytes, const QString &charset)
{
    const std::optional<QByteArray> encoding = knownCharsetEncoding(charset);
    if (!encoding)
        return QString::fromUtf8(bytes);
    const std::optional<QByteArray> utf8 = convertToUtf8(bytes, *encoding);
    if (!utf8)
        return std::nullopt;
    return QString::fromUtf8(*utf8);
}

} // namespace zelt::remote
