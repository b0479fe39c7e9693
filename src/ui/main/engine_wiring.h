#pragma once

#include "engines/remote_management/remote_management_engine.h"
#include "engines/remote_management/remote_management_poller.h"
#include "engines/remote_management/remote_management_scheduler.h"
#include "engines/send_mailing/send_mailing_engine.h"
#include "engines/send_mailing/send_poller.h"

#include <QPointer>

#include <functional>

namespace zelt::ui {
class MainWindowParts;
}
class WThreadInformation;

// The main window's two mail engines (mailing delivery and remote management), their pollers and the
// scheduler's hooks, joined to the window's members: the timers drive the pollers, the thread
// ThreadRemoteManagement carries the remote-management worker, the progress windows reach the engines'
// dictionaries and cancel requests.
namespace zelt::ui {

class WMainBackground;

class EngineWiring
{
public:
    // Makes both engines and installs the progress windows' source of hand-over dictionaries.
    explicit EngineWiring(WMainBackground &members);
    // Stops a run still under way and waits for its worker; removes the dictionaries' source.
    ~EngineWiring();
    EngineWiring(const EngineWiring &) = delete;
    EngineWiring &operator=(const EngineWiring &) = delete;

    engines::send_mailing::SendMailingEngine &sendEngine() { return m_sendEngine; }
    engines::remote_management::RemoteManagementEngine &remoteManagementEngine() { return m_remoteEngine; }

    // WMain.WThreadSendMailingInfo: the progress window a mailing's starter makes (ShowMe("SendMailing")
    // and its title) before it starts the run; the send poller drives whatever it holds.
    QPointer<WThreadInformation> WThreadSendMailingInfo;
    // WMain.WThreadRemoteManagementInfo: made by the remote-management poller at a run's first tick.
    QPointer<WThreadInformation> WThreadRemoteManagementInfo;

    // What the mailing page does at the end of a run sent from it; the window sets it once its page and
    // this wiring exist.
    std::function<void()> sentMailingEnded;

    // The handlers behind the members (see WMainBackground).
    void TimerThreadSendMailing_Action() { m_sendPoller.tick(); }
    void TimerThreadRemoteManagement_Action() { m_remotePoller.tick(); }
    void ThreadRemoteManagement_Run() { m_remoteEngine.ThreadRemoteManagement_Run(); }
    engines::remote_management::SchedulerDecision TimerThreadRemoteManagementScheduler_Action();

    // A remote-management run has started: the mailing engine reads its dictionary for "<.FoundErrors>".
    void remoteManagementRunStarted();

private:
    engines::send_mailing::SendMailingPollerHooks sendHooks();
    engines::remote_management::RemoteManagementPollerHooks remoteHooks();
    engines::remote_management::SchedulerHooks schedulerHooks();
    void createRemoteManagementWindow(bool automatic);

    WMainBackground &m_members;
    engines::send_mailing::SendMailingEngine m_sendEngine;
    engines::send_mailing::SendMailingPoller m_sendPoller;
    engines::remote_management::RemoteManagementEngine m_remoteEngine;
    engines::remote_management::RemoteManagementPoller m_remotePoller;
};

} // namespace zelt::ui
