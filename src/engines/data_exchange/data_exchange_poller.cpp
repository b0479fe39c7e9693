/*
 * Polls a data-exchange job through hooks, each of which may be unset. On every tick, a running
 * import disables the export start and a running export disables the import start. The tick then
 * reads the status code from the shared dictionary. A phase code updates the status text and bar.
 * An end code is handled only once neither thread runs: finish then cleans up the page, shows the
 * outcome in the view, and starts statistics. It also disables the timer and shows any not-UTF-8
 * or file-in-use notice.
 */
#include "engines/data_exchange/data_exchange_poller.h"

#include "engines/data_exchange/data_exchange_keys.h"
#include "engines/database_failures.h"
#include "texts/composition.h"
#include "texts/say1.h"
#include "texts/say_project.h"
#include "texts/say_threads.h"

#include <optional>

namespace zelt::engines::data_exchange {

namespace {

// An unset hook is simply skipped.
void call(const std::function<void()> &hook)
{
    if (hook)
        hook();
}

// An unset hook counts as false.
bool ask(const std::function<bool()> &hook)
{
    return hook && hook();
}

// The status line of a phase and whether its bar measures "Progress".
struct Phase
{
    QString text;
    // Unmeasured phases set the bar maximum to 0, which makes it a busy indicator.
    bool measured = false;
};

// End codes and unknown codes give no phase, and tick then tests them with isEndStatus.
std::optional<Phase> phaseOf(int status)
{
    switch (status) {
    case kStatusWaitingForSource:
        return Phase{SayThreads::OpenImportFile()};
    case kStatusFormatCheck:
        return Phase{SayThreads::StatusFormatCheck()};
    case kStatusScanning:
        return Phase{SayThreads::StatusScanning()};
    case kStatusWaitingForTarget:
        return Phase{SayThreads::CreateExportTarget()};
    case kStatusComparing:
        return Phase{SayThreads::StatusComparing(), true};
    case kStatusImporting:
        return Phase{SayThreads::StatusImport(), true};
    case kStatusExporting:
        return Phase{SayThreads::ExportRunning(), true};
    default:
        return std::nullopt;
    }
}

} // namespace

QString testRunListing(const FoundAddresses &found)
{
    QString listing;
    int listed = 0;
    for (const auto &[address, rest] : found.entries()) {
        // With a limit of 3, entries 1 to 3 are listed and the fourth stops the loop.
        if (++listed > kMaxListedAddresses)
            break;
        // Each line is the address alone or "address: rest", and each ends with a newline.
        listing += rest.isEmpty() ? address : address + QStringLiteral(": ") + rest;
        listing += QLatin1Char('\n');
    }
    return listing;
}

void DataExchangePoller::tick()
{
    const bool importRunning = ask(m_hooks.importRunning);
    const bool exportRunning = ask(m_hooks.exportRunning);
    if (importRunning)
        call(m_hooks.disableExportStart);
    if (exportRunning)
        call(m_hooks.disableImportStart);

    const std::shared_ptr<platform::SharedDictionary> communication =
        m_hooks.communication ? m_hooks.communication() : nullptr;
    if (!communication)
        return;
    const int status = int(communication->integer(Key::Status, 0));
    // A missing Status key reads as 0, which means no job has reported yet.
    if (status == 0)
        return;
    ProgressView *view = m_hooks.view ? m_hooks.view() : nullptr;

    if (const std::optional<Phase> phase = phaseOf(status)) {
        // A phase code is never an end code, so returning here without a view skips nothing.
        if (!view)
            return;
        view->setStatusText(phase->text);
        if (phase->measured) {
            view->setBarMaximum(100);
            // Progress is read as a double and truncated to a percent, so 42.7 shows as 42.
            view->setBarValue(int(communication->value(Key::Progress, 0.0).toDouble()));
        } else {
            view->setBarMaximum(0);
            // Only unmeasured phases enable the button; measured ones leave it as it is.
            view->setButtonEnabled(true);
        }
        return;
    }
    // The end code is the thread's last word; the job is finished once the thread has returned.
    if (isEndStatus(status) && !importRunning && !exportRunning)
        finish(*communication, status, view);
}

void DataExchangePoller::finish(platform::SharedDictionary &communication, int status, ProgressView *view)
{
    // A test run appends its listing only when both foundData and appendTestRunResults are set. It
    // clears the choices instead of resetting the page.
    if (status == kStatusTestRunDone) {
        const std::shared_ptr<const FoundAddresses> found = m_hooks.foundData ? m_hooks.foundData() : nullptr;
        if (found && m_hooks.appendTestRunResults)
            m_hooks.appendTestRunResults(testRunListing(*found));
        call(m_hooks.clearChoices);
    } else {
        // The record pages are refreshed only after a finished import, never after an export.
        if (status == kStatusFinished && communication.text(Key::Job) == kJobImport)
            call(m_hooks.refreshRecordPages);
        call(m_hooks.resetPage);
    }

    if (view) {
        const bool endedWell =
            status == kStatusUpToDate || status == kStatusTestRunDone || status == kStatusFinished;
        // A job during which a database read or write failed is no success, whatever its end code says.
        const bool databaseFailed =
            status == kStatusDatabaseError || (endedWell && databaseFailedDuringRun(communication));
        // For example, an import ending with kStatusFinished after a failed write during the run
        // shows the failure colour, "failed", and the database notice.
        const bool succeeded = endedWell && !databaseFailed;
        view->setStatusColor(succeeded ? kSuccessColor : kFailureColor);
        view->setStatusText(succeeded ? SayThreads::StatusReady() : SayThreads::StatusFailed());
        // The database notice wins over the cancellation notice, which wins over the statistics
        // text.
        if (databaseFailed)
            view->setInformationText(SayThreads::InfoDatabaseError());
        else if (status == kStatusCancelled)
            view->setInformationText(SayThreads::UserRequestedCancellation());
        else
            view->setInformationText(communication.text(Key::StatisticsOutput));
        view->setBarMaximum(100);
        view->setBarValue(0);
        view->setButtonEnabled(true);
        view->setButtonCaption(Say1::Close());
    }
    // Statistics start only after kStatusFinished, and only after the view shows the result.
    if (status == kStatusFinished)
        call(m_hooks.startStatistics);
    call(m_hooks.disableTimer);
    // Shown once the job is finished, since the notice waits for its button.
    if (const qint64 line = communication.integer(Key::NotUtf8Line, 0);
        status == kStatusInvalidFormat && line > 0 && m_hooks.notice)
        m_hooks.notice(SayProject::WindowNotificationImportNotUtf8Headline(),
                       SayProject::WindowNotificationImportNotUtf8Message().arg(line));
    // This notice appears only for a file error that names the program's own file in FileInUse.
    if (const QString file = communication.text(Key::FileInUse);
        status == kStatusFileError && !file.isEmpty() && m_hooks.notice)
        m_hooks.notice(SayProject::WindowNotificationFileInUseHeadline(), texts::fileInUseMessage(file));
}

} // namespace zelt::engines::data_exchange
