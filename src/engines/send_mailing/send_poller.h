#pragma once

#include "engines/progress_view.h"

#include <functional>
#include <memory>

namespace zelt::engines::send_mailing {

class SendMailingEngine;
class SendMailingRun;

// What the poller asks of the main window; every hook may be left empty.
struct SendMailingPollerHooks
{
    // The current run's progress window (WMain.WThreadSendMailingInfo), or null when it is gone; a run
    // whose window is gone is still finished, just not shown.
    std::function<ProgressView *()> view;
    // WMain.TimerThreadSendMailing: restart its period; switch it off (the run is finished).
    std::function<void()> restartTimer;
    std::function<void()> disableTimer;
    // The end of a run sent from the mailing page: Databases.ContentsReset("TabMailingComplete"), then
    // "UnsavedActionsTabMailing" of WMain.DBStatus = false, unless the page was edited since the send
    // started.
    std::function<void()> clearMailingPage;
    // Databases.ContentsGet with only the user-profiles and archive flags set.
    std::function<void()> refreshLists;
    // When the start page is the shown page: rerun the start-page statistics.
    std::function<void()> startPageStatistics;
};

// WMain.TimerThreadSendMailing_Action: the 100 ms poller of the mailing-delivery engine on the GUI thread.
// tick() reads the current run's dictionary and mirrors it in the progress window; it turns a lost
// network (or "SMTPStatus" -1) into status 94 and a cancel request into 99 while the run sends, and when
// the run has ended (89 with "SMTPStatus" 30, 93, 94, 99) and its worker has returned, it settles the
// archive row ("PAUSED" while recipients are pending, else "OK"), shows the result (a delivered run
// during which a database read or write failed, its threads' or this ending's, ends with the database
// error's sentence), refreshes the pages and switches its timer off. A run is finished once; later ticks
// leave it alone.
class SendMailingPoller
{
public:
    // Polls the engine's current run.
    SendMailingPoller(SendMailingEngine &engine, SendMailingPollerHooks hooks);
    // Polls whatever run currentRun gives (null: nothing to poll).
    SendMailingPoller(std::function<std::shared_ptr<SendMailingRun>()> currentRun,
                      SendMailingPollerHooks hooks);

    // One tick of the timer.
    void tick();

private:
    void finish(const std::shared_ptr<SendMailingRun> &run, int status);
    void showEnding(const SendMailingRun &run, int status);

    std::function<std::shared_ptr<SendMailingRun>()> m_currentRun;
    SendMailingPollerHooks m_hooks;
};

} // namespace zelt::engines::send_mailing
