/*
 * Reads the import file through checks in a fixed order (exists, not a folder, opens, size, read)
 * and decodes it only when all of them pass. Each failure sets a localized reason and returns with
 * ok false and the text empty.
 */
#include "ui/html/html_file.h"

#include "texts/say_project.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace zelt::ui::html {

QString decodeHtml(const QByteArray &bytes)
{
    // The UTF-8 mark is tested first and its three bytes dropped; a UTF-16 mark is two bytes, with
    // FF FE selecting little-endian.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        return utf8.decode(bytes.mid(3));
    }
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                             QStringDecoder::Flag::Stateless);
        return utf16.decode(bytes.mid(2));
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    // Any invalid UTF-8 sequence sets the error flag, and the bytes are then read as Latin-1,
    // which maps every byte to one character.
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

HtmlFile readHtmlFile(const QString &path)
{
    HtmlFile result;
    const QFileInfo info(path);
    if (!info.exists()) {
        result.failure = SayProject::HTMLFileGone();
        return result;
    }
    if (info.isDir()) {
        result.failure = SayProject::HTMLFileIsFolder();
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.failure = SayProject::HTMLFileCannotBeOpened();
        return result;
    }
    // The size is checked before reading, so an oversized file is never loaded into memory.
    if (file.size() > kMaxHtmlFileSize) {
        result.failure = SayProject::HTMLFileTooLarge();
        return result;
    }
    // One byte more than the limit tells a file that grew since its size was read.
    const QByteArray bytes = file.read(kMaxHtmlFileSize + 1);
    if (file.error() != QFileDevice::NoError) {
        result.failure = SayProject::HTMLFileCannotBeRead();
        return result;
    }
    if (bytes.size() > kMaxHtmlFileSize) {
        result.failure = SayProject::HTMLFileTooLarge();
        return result;
    }
    result.ok = true;
    result.text = decodeHtml(bytes);
    return result;
}

} // namespace zelt::ui::html
