#pragma once

#include "engines/data_exchange/import_run.h"
#include "engines/progress_view.h"
#include "platform/shared_dictionary.h"

#include <QString>

#include <functional>
#include <memory>

namespace zelt::engines::data_exchange {

// What the poller asks of the main window; every hook may be left empty.
struct DataExchangePollerHooks
{
    // WMain.ThreadDataExchangeCommunication of the current job; null before the first start.
    std::function<std::shared_ptr<platform::SharedDictionary>()> communication;
    // The job's progress window (WMain.WThreadDataExchangeInfo), or null when it is gone; a job whose
    // window is gone is still finished, just not shown.
    std::function<ProgressView *()> view;
    // Whether WMain.ThreadDataImport / WMain.ThreadDataExport runs.
    std::function<bool()> importRunning;
    std::function<bool()> exportRunning;
    // Disable Tab9BBImportStart / Tab9BBExportStart.
    std::function<void()> disableImportStart;
    std::function<void()> disableExportStart;
    // Databases.ContentsReset("TabDataExchange").
    std::function<void()> resetPage;
    // The profiles, lists and languages pages refilled (after an import has written profiles).
    std::function<void()> refreshRecordPages;
    // The last test run's found addresses (WMain.ThreadDataExchangeCommunicationFoundData).
    std::function<std::shared_ptr<const FoundAddresses>()> foundData;
    // Appends text to Tab9TATestRunResults.
    std::function<void(const QString &text)> appendTestRunResults;
    // No row chosen in the seven pop-ups of the page, both signs evaluated again.
    std::function<void()> clearChoices;
    // The start page's statistics counted again.
    std::function<void()> startStatistics;
    // WMain.TimerThreadDataExchange switched off.
    std::function<void()> disableTimer;
    // A plain notice (headline, message) over the main window, with one button.
    std::function<void(const QString &headline, const QString &message)> notice;
};

// At most this many addresses are listed after a test run.
inline constexpr int kMaxListedAddresses = 99;

// The listing of a test run: one line per found address, in the order found, at most 99: the address
// alone when its rest is empty, else the address, ": " and the rest; each line ends with "\n".
QString testRunListing(const FoundAddresses &found);

// WMain.TimerThreadDataExchange_Action: the 100 ms poller of the data-exchange engine on the GUI thread.
// Each tick keeps the other form's start button disabled while a thread runs and mirrors "Status" in
// the progress window ("Progress" taken as a whole number, 0 when absent). At the first tick that sees
// an end code after the job's thread has returned, it finishes the job once: the page reset (after an
// import's 89 the record pages are refilled first; after a test run the listing and cleared choices
// instead), the status line in green or red, the result text (the database error's sentence for a job
// that ended well by its code but during which a database read or write failed), an empty bar, "Close",
// the start page's statistics after 89, and its timer off. 95 is shown like 96. Last, an import refused
// for a line that is not UTF-8 text brings a notice naming the line and asking for UTF-8, and a job
// refused for a chosen file that is one of the program's own a notice naming that file.
class DataExchangePoller
{
public:
    explicit DataExchangePoller(DataExchangePollerHooks hooks) : m_hooks(std::move(hooks)) {}

    void tick();

private:
    void finish(platform::SharedDictionary &communication, int status, ProgressView *view);

    DataExchangePollerHooks m_hooks;
};

} // namespace zelt::engines::data_exchange
