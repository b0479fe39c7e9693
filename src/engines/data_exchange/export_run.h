#pragma once

#include "engines/data_exchange/data_exchange_keys.h"
#include "platform/shared_dictionary.h"

#include <QString>

#include <functional>

namespace zelt::sql {
class Connection;
}

// The export thread's run (WMain.ThreadDataExport_Run): the profiles of a list, a language and a status
// appended to the target file in one of the three layouts. Widget-free; it talks to the rest of the system
// through the hand-over dictionary, the target file and the log only.
namespace zelt::engines::data_exchange {

// What one export works with, taken from the hand-over dictionary and the chosen file when it starts.
struct ExportJob
{
    QString targetPath;
    bool allLists = true;
    QString list; // with allLists false: profiles with an "OK" entry of exactly this list
    bool allLanguages = true;
    QString language;
    ExportStatus status = ExportStatus::Any;
    ExportFormat format = ExportFormat::TabCrlf;

    // The positions the start wrote ("ExportListRow", "ExportLanguageRow", "ExportStatusRow",
    // "ExportFormatRow"; row 0 of list and language is "all"), the chosen labels and the file.
    static ExportJob fromCommunication(const platform::SharedDictionary &communication, const QString &targetPath);
};

// Runs one export on the worker's own profile connection: "Status" 210, then "Progress" after every
// profile and the result text with 89 (also when no profile matched). A file that cannot be opened or
// written (checked at every write, the flush and the close) ends with 95, a failed select with 98 (both
// logged), a cancellation with 99. Unless the export succeeded with profiles, the target file is left
// as it was before the run: truncated back to its former length, or removed when the run created it.
// A target that reaches one of the program's own files ends with 95 before anything looks at it, the
// file named in "FileInUse" for the poller's notice. statusWritten, when given, hears every status as it is
// written.
void runExport(const ExportJob &job, platform::SharedDictionary &communication, sql::Connection &profiles,
               const std::function<void(int status)> &statusWritten = {});

} // namespace zelt::engines::data_exchange
