#pragma once

#include <QByteArray>
#include <QString>

namespace zelt::fuzz {

// Feeds bytes as an import file through the line reader, the record-scheme check and both address
// scans. The lines must hold no line end and give back the file's text; on every line of at most
// kComparedLineBytes bytes the three searches must agree with their patterns run by the regular-expression
// engine; reading may stop early only at a line longer than the reader's limit. Empty when everything
// holds, else what did not.
QString feedImportFile(const QByteArray &bytes);

inline constexpr qsizetype kComparedLineBytes = 2048;

} // namespace zelt::fuzz
