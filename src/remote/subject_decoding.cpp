#include "remote/subject_decoding.h"

#include "platform/regex.h"
#include "remote/charsets.h"
#include "remote/command_mail_data.h"

#include <optional>

using zelt::platform::Regex;
using zelt::platform::RegexOptions;

namespace zelt::remote {
namespace {

int base64Value(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return c - u'A';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 26;
    if (c >= u'0' && c <= u'9')
        return c - u'0' + 52;
    if (c == u'+')
        return 62;
    if (c == u'/')
        return 63;
    return -1;
}

// Decodes one piece of Base64 text (no "=" in it) and appends its bytes to out. Blanks, tabs and line
// ends are skipped (folding leaves them between words); any other character outside the alphabet, or a
// lone trailing character that cannot form a byte, makes the piece invalid. Whatever decodes is kept.
bool appendBase64Piece(QStringView piece, QByteArray &out)
{
    bool valid = true;
    quint32 bits = 0;
    int bitCount = 0;
    int sextets = 0;
    for (const QChar ch : piece) {
        const char16_t c = ch.unicode();
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n')
            continue;
        const int value = base64Value(c);
        if (value < 0) {
            valid = false;
            continue;
        }
        ++sextets;
        bits = (bits << 6) | quint32(value);
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            out.append(char((bits >> bitCount) & 0xFF));
        }
    }
    if (sextets % 4 == 1)
        valid = false;
    return valid;
}

// Step 5 for the letter B: the text split at every "=", each piece decoded by itself, so a word that
// ends in fill characters ends a piece.
bool decodeBase64Pieces(const QString &text, QByteArray &out)
{
    bool valid = true;
    for (const QStringView piece : QStringView(text).split(u'=')) {
        if (!appendBase64Piece(piece, out))
            valid = false;
    }
    return valid;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Step 5 for every other letter: "=" and two hex digits become that byte, everything else stays as it
// is; then every "_" becomes a blank (after the decoding, so an escaped underscore becomes one too).
QByteArray decodeQuotedPrintable(const QString &text)
{
    const QByteArray in = text.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in.at(i);
        if (c == '=' && i + 2 < in.size() && hexValue(in.at(i + 1)) >= 0 && hexValue(in.at(i + 2)) >= 0) {
            out.append(char(hexValue(in.at(i + 1)) * 16 + hexValue(in.at(i + 2))));
            i += 2;
        } else {
            out.append(c);
        }
    }
    out.replace('_', ' ');
    return out;
}

} // namespace

DecodedSubject decodeCommandMailSubject(const QString &subject)
{
    RegexOptions options;
    options.greedy = false;
    options.replaceAll = true;

    // Step 1: a folded header loses its CR LF pairs; the blank or tab after each stays.
    const QString unfolded = Regex(QStringLiteral("\\r\\n"), options).replace(subject, QString());
    if (unfolded.size() > kMaxDecodedSubjectLength)
        return {unfolded, false};

    // Steps 2 and 3: the first encoded word decides the charset and the letter for the whole subject.
    const auto first = Regex(QStringLiteral("\\=\\?(.*)\\?(.{1})\\?"), options).match(unfolded);
    if (!first.hasMatch())
        return {unfolded, true};
    const QString charset = first.captured(1);
    const QString letter = first.captured(2);

    // Step 4: every word of that charset and letter becomes its encoded text, with one blank before it.
    // Both come from the mail, so they are escaped: a charset can never change what the pattern means.
    RegexOptions unwrapOptions = options;
    unwrapOptions.replacementUsesGroups = true;
    const Regex unwrap(QStringLiteral("( ){0,1}\\=\\?(") + zelt::platform::escape(charset) +
                           QStringLiteral(")\\?(") + zelt::platform::escape(letter) +
                           QStringLiteral(")\\?(.*)(\\?\\=)"),
                       unwrapOptions);
    if (!unwrap.isValid())
        return {unfolded, false};
    const QString unwrapped = unwrap.replace(unfolded, QStringLiteral("$4"));

    // Step 5: the whole text decoded at once, by the first word's letter.
    QByteArray bytes;
    bool valid = true;
    if (letter.compare(QLatin1String("B"), Qt::CaseInsensitive) == 0)
        valid = decodeBase64Pieces(unwrapped, bytes);
    else
        bytes = decodeQuotedPrintable(unwrapped);

    // Steps 6 and 7: the bytes taken in the first word's charset and turned into text.
    const std::optional<QString> text = bytesToText(bytes, charset);
    if (!text)
        return {QString::fromUtf8(bytes), false};
    return {*text, valid};
}

} // namespace zelt::remote

namespace RemoteManagement {

bool CommandMailNormalizeMessageSubject(const QString &subject, QVariantMap &data)
{
    const zelt::remote::DecodedSubject decoded = zelt::remote::decodeCommandMailSubject(subject);
    data.insert(zelt::remote::key::Subject, decoded.text);
    return decoded.decoded;
}

} // namespace RemoteManagement
