/*
 * Builds the import's and the export's result texts from the translated SayThreads sentences, with
 * one blank between a label and its value and single "\n" line ends. The import's source line and
 * the export's target line share one sized-file form.
 */
#include "engines/data_exchange/result_texts.h"

#include "engines/data_exchange/data_files.h"
#include "texts/say_threads.h"

namespace zelt::engines::data_exchange {

namespace {

const QString kLineEnd = QStringLiteral("\n");
const QString kBlank = QStringLiteral(" ");

// Label, a blank, the file's name, " -> ", the byte count as kilobytesText renders it, and " KB".
QString sizedFileLine(const QString &label, const QString &fileName, qint64 bytes)
{
    return label + kBlank + fileName + QStringLiteral(" -> ") + kilobytesText(bytes) + QStringLiteral(" KB");
}

} // namespace

QString importSourceLine(const QString &fileName, qint64 bytes)
{
    return sizedFileLine(SayThreads::InfoImportSourceFile(), fileName, bytes);
}

QString importStatisticsText(const QString &sourceLine, qint64 found, qint64 newProfiles,
                             qint64 existingWithoutSubscription, qint64 linesWithExtraFields,
                             const QString &closing)
{
    QString text = sourceLine + kLineEnd + kLineEnd + SayThreads::InfoImportTotalAddresses() + kBlank +
                   QString::number(found) + kLineEnd + SayThreads::InfoImportNewProfiles() + kBlank +
                   QString::number(newProfiles) + kLineEnd +
                   SayThreads::InfoImportExistingProfilesWithoutSubscriptions() + kBlank +
                   QString::number(existingWithoutSubscription) + kLineEnd;
    // Only a positive count adds this line, so the text has seven lines when no line had extra
    // fields and eight otherwise.
    if (linesWithExtraFields > 0)
        text += SayThreads::InfoImportLinesWithExtraFields() + kBlank +
                QString::number(linesWithExtraFields) + kLineEnd;
    return text + kLineEnd + closing;
}

QString importNoDataText(const QString &sourceLine)
{
    return sourceLine + kLineEnd + kLineEnd + SayThreads::InfoImportNoDataFound();
}

QString exportResultText(const QString &fileName, qint64 bytes, qint64 profiles, const QString &format)
{
    return sizedFileLine(SayThreads::InfoExportTargetFile(), fileName, bytes) + kLineEnd + kLineEnd +
           SayThreads::InfoExportTotalProfiles() + kBlank + QString::number(profiles) + kLineEnd +
           SayThreads::InfoExportFormat() + kBlank + format + kLineEnd + kLineEnd +
           SayThreads::InfoExportTaskCompleted();
}

// The path ends the first line and the system's reason forms the second, with no line end after
// it.
QString fileErrorText(const QString &path, const QString &reason)
{
    return SayThreads::InfoFileAccessFailed() + kBlank + path + kLineEnd + reason;
}

} // namespace zelt::engines::data_exchange
