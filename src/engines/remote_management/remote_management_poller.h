#pragma once

#include "engines/progress_view.h"
#include "platform/shared_dictionary.h"

#include <functional>
#include <memory>

namespace zelt::engines::remote_management {

class RemoteManagementEngine;
class RemoteManagementRun;

// What the poller asks of the main window; every hook may be left empty.
struct RemoteManagementPollerHooks
{
    // Makes the run's progress window (WMain.WThreadRemoteManagementInfo): a new WThreadInformation,
    // ShowMe("RemoteManagement"), for an automatic run parked with its top edge at the main screen's
    // height - 40, else moved 120 px up; then 120 px taller (and its information label with it) and
    // titled "Activity - Remote Management". Called once per run, at its first tick.
    std::function<void(bool automatic)> createWindow;
    // The current run's progress window, or null when it is gone (a run is still ended, just not shown).
    std::function<ProgressView *()> view;
    // Databases.ContentsGet with only the user-profiles and archive flags set.
    std::function<void()> refreshLists;
    // Enables the start page's button Tab1BBRemoteListManagement.
    std::function<void()> enableStartButton;
    // After a successful run, when the start page is the shown page: rerun the start-page statistics.
    std::function<void()> startPageStatistics;
    // Switches this poller's timer (WMain.TimerThreadRemoteManagement) off.
    std::function<void()> disableTimer;
    // Enables the scheduler's timer (WMain.TimerThreadRemoteManagementScheduler).
    std::function<void()> enableScheduler;
    // WMain.ThreadRemoteManagementSchedulerCommunication, whose "LastExecution" each ending sets; may
    // give null.
    std::function<std::shared_ptr<platform::SharedDictionary>()> schedulerCommunication;
};

// WMain.TimerThreadRemoteManagement_Action: the 100 ms poller of a remote-management run on the GUI thread.
// Each tick makes the run's progress window at its first tick, then mirrors the run record in it by the
// status: the intake steps (100, 150), the replies (201) and the scheduled mailings (250, 251) with the
// run report; while the run sends, a lost network or "SMTPStatus" -1 becomes 94 and a cancel request
// 99 (the cancel wins). It ends the run once, when it reads 89 with "SMTPStatus" 30, or 93, 94 or 99,
// and the worker has returned (until then each such tick asks the worker to stop):
// - the date of a generation of scheduled mailings that ran to its end in this run is recorded (the
//   generation's own present time, which the next run's due test and span start from), and after
//   success the date of the run; a database error there is logged and shown, rolled back, and the
//   ending goes on;
// - after success the profile clean-up and the archive state clearance run;
// - the scheduled mailing under way ("MailArchiveID") becomes "OK", or "PAUSED" while recipients are
//   pending;
// - the profiles and archive pages are refreshed, the start button enabled, after success the start
//   page statistics rerun, this timer switched off, the scheduler's enabled and "LastExecution" set to
//   the tick count;
// - the window shows the result ("Close" button), once the run's bookkeeping above is done: the run
//   report built from the run's final record, then the completion sentence after success, or the
//   failure's sentence; a completed run during which a database read or write failed (its worker's or
//   this ending's) ends with the database error's sentence.
class RemoteManagementPoller
{
public:
    // Polls the engine's current run.
    RemoteManagementPoller(RemoteManagementEngine &engine, RemoteManagementPollerHooks hooks);
    // Polls whatever run currentRun gives (null: nothing to poll).
    RemoteManagementPoller(std::function<std::shared_ptr<RemoteManagementRun>()> currentRun,
                           RemoteManagementPollerHooks hooks);

    // One tick of the timer.
    void tick();

private:
    void showInformation(ProgressView *view, const QString &text);
    void showEnding(RemoteManagementRun &run, int status);
    void finish(const std::shared_ptr<RemoteManagementRun> &run, int status);
    void recordRunDates(RemoteManagementRun &run, bool completed);

    std::function<std::shared_ptr<RemoteManagementRun>()> m_currentRun;
    RemoteManagementPollerHooks m_hooks;
};

} // namespace zelt::engines::remote_management
