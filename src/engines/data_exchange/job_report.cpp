/*
 * Refuses a job whose path reaches one of the program's own files, through the report's own status
 * and result writes.
 */
#include "engines/data_exchange/job_report.h"

#include "engines/data_exchange/result_texts.h"
#include "storage/live_files.h"
#include "texts/composition.h"

namespace zelt::engines::data_exchange {

bool JobReport::refuseFileInUse(const QString &routine, const QString &path) const
{
    const QString live = storage::liveFileOfChoice(routine, path);
    if (live.isEmpty())
        return false;
    // Set before end() writes 95, so a poller reacting to that status already finds the file
    // named.
    m_communication.set(Key::FileInUse, live);
    end(kStatusFileError, fileErrorText(path, texts::fileInUseMessage(live)));
    return true;
}

} // namespace zelt::engines::data_exchange
