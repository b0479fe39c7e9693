#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The charsets a command-mail subject may name in its encoded words, and the conversion of decoded
// bytes to text.
namespace zelt::remote {

// The converter name of a charset the subject decoding knows (looked up upper-cased), or nothing when
// the charset is not one of the 31 in the table. "ISO-8859-11" gives windows-874, which holds all of it.
std::optional<QByteArray> knownCharsetEncoding(const QString &charset);

// The text of bytes in a known charset; nothing when the bytes are not valid in it or the converter is
// missing. A charset outside the table is read as UTF-8 with invalid bytes replaced (never nothing).
std::optional<QString> bytesToText(const QByteArray &bytes, const QString &charset);

} // namespace zelt::remote
