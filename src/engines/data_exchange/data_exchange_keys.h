#pragma once

#include "engines/engine_keys.h"

#include <QString>

// The vocabulary of the data-exchange engine's hand-over dictionary (WMain.ThreadDataExchangeCommunication):
// its keys, the status codes of an import or an export, and the choices of the page's pop-up menus as
// positions, so that the engine never compares a shown (localized) text.
namespace zelt::engines::data_exchange {

namespace Key {
using namespace SharedKey; // Status, UserCancellationRequest
inline const QString Progress = QStringLiteral("Progress");
inline const QString StatisticsOutput = QStringLiteral("StatisticsOutput");
// The number of the line of the source file that is not UTF-8 text, when an import was refused for it.
inline const QString NotUtf8Line = QStringLiteral("NotUtf8Line");
// The program's own file that the chosen source or target reaches, when the job was refused for it.
inline const QString FileInUse = QStringLiteral("FileInUse");
// Which job the dictionary belongs to: kJobImport or kJobExport.
inline const QString Job = QStringLiteral("Job");
// The texts of the chosen rows, as the page showed them.
inline const QString Tab9PMImportList = QStringLiteral("Tab9PMImportList");
inline const QString Tab9PMImportLanguage = QStringLiteral("Tab9PMImportLanguage");
inline const QString Tab9PMImportTask = QStringLiteral("Tab9PMImportTask");
inline const QString Tab9CBImportTestRun = QStringLiteral("Tab9CBImportTestRun");
inline const QString Tab9PMExportList = QStringLiteral("Tab9PMExportList");
inline const QString Tab9PMExportLanguage = QStringLiteral("Tab9PMExportLanguage");
inline const QString Tab9PMExportStatus = QStringLiteral("Tab9PMExportStatus");
inline const QString Tab9PMExportFormat = QStringLiteral("Tab9PMExportFormat");
// The same choices as row positions (the enums below); the engine reads these.
inline const QString ImportTaskRow = QStringLiteral("ImportTaskRow");
inline const QString ExportListRow = QStringLiteral("ExportListRow");         // 0: all lists
inline const QString ExportLanguageRow = QStringLiteral("ExportLanguageRow"); // 0: all languages
inline const QString ExportStatusRow = QStringLiteral("ExportStatusRow");
inline const QString ExportFormatRow = QStringLiteral("ExportFormatRow");
} // namespace Key

inline const QString kJobImport = QStringLiteral("Import");
inline const QString kJobExport = QStringLiteral("Export");

// Status codes ("Status"): the starts, the phases, and the end codes.
inline constexpr int kStatusWaitingForSource = 100; // the open dialog is shown
inline constexpr int kStatusFormatCheck = 110;
inline constexpr int kStatusScanning = 111;
inline constexpr int kStatusComparing = 112; // with "Progress"
inline constexpr int kStatusImporting = 114; // with "Progress"
inline constexpr int kStatusWaitingForTarget = 200; // the save dialog is shown
inline constexpr int kStatusExporting = 210;        // with "Progress"
inline constexpr int kStatusUpToDate = 87;          // nothing to import
inline constexpr int kStatusTestRunDone = 88;
inline constexpr int kStatusFinished = kEngineFinished; // imported and committed, or exported
inline constexpr int kStatusFileError = 95;             // the file could not be opened, read or written
inline constexpr int kStatusInvalidFormat = 96;         // the record-scheme check failed
inline constexpr int kStatusNoData = 97;                // no address in the file
inline constexpr int kStatusDatabaseError = 98;
inline constexpr int kStatusCancelled = kEngineCancelled;

// Whether a status ends a job.
constexpr bool isEndStatus(int status)
{
    return status == kStatusUpToDate || status == kStatusTestRunDone || status == kStatusFinished ||
           (status >= kStatusFileError && status <= kStatusCancelled);
}

// The rows of the import-task pop-up.
enum class ImportTask
{
    None = -1, // no known task: nothing is scanned, the import ends with "no data"
    SmartDetection = 0,
    RecordScheme = 1,
};

// The rows of the export-status pop-up.
enum class ExportStatus
{
    Any = 0,
    Active = 1,   // ProfileStatus "OK"
    Disabled = 2, // "DISABLED"
    Blocked = 3,  // "BLOCKED"
};

// The rows of the export-format pop-up; their texts are the same in every language.
enum class ExportFormat
{
    TabCrlf = 0,
    Crlf2Crlf = 1,
    Xml = 2,
};
QString exportFormatText(ExportFormat format);

// The progress window's origin for this engine.
inline const QString kProgressOrigin = QStringLiteral("DataExchange");

} // namespace zelt::engines::data_exchange
