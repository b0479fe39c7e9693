#pragma once

#include <QString>

// Reading an HTML file for the body import: the whole file at once, at most kMaxHtmlFileSize bytes.
// A UTF-8 or UTF-16 byte-order mark is honoured (and dropped); without one the bytes are read as UTF-8,
// and a file that is not valid UTF-8 as Latin-1, so no byte is lost.
namespace zelt::ui::html {

inline constexpr qint64 kMaxHtmlFileSize = 10 * 1024 * 1024;

struct HtmlFile
{
    bool ok = false;
    QString text;
    QString failure; // why it could not be read (a localized sentence), when not ok
};

HtmlFile readHtmlFile(const QString &path);

// The text of bytes by the rule above.
QString decodeHtml(const QByteArray &bytes);

} // namespace zelt::ui::html
