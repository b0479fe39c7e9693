#pragma once

#include <QString>

// The result texts an import or an export leaves in "StatisticsOutput". Lines are joined by "\n".
namespace zelt::engines::data_exchange {

// "Source file used for data import:", the file's name, " -> ", its size in KB ("#.0") and " KB".
QString importSourceLine(const QString &fileName, qint64 bytes);

// The seven lines of an import's statistics: the source line, an empty line, the numbers of found
// addresses, new profiles and existing profiles without the subscription, an empty line and closing.
// When lines of the file had more fields than a record holds, their number follows the three numbers.
QString importStatisticsText(const QString &sourceLine, qint64 found, qint64 newProfiles,
                             qint64 existingWithoutSubscription, qint64 linesWithExtraFields,
                             const QString &closing);

// The source line, an empty line and "No valid data found in the source file.".
QString importNoDataText(const QString &sourceLine);

// The export's result: target file and size, an empty line, the number of profiles and the format,
// an empty line, and the closing sentence.
QString exportResultText(const QString &fileName, qint64 bytes, qint64 profiles, const QString &format);

// A file that could not be opened, read or written: the sentence, the file's path and the system's reason.
QString fileErrorText(const QString &path, const QString &reason);

} // namespace zelt::engines::data_exchange
