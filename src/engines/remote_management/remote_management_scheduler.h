#pragma once

#include "platform/shared_dictionary.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace zelt::engines::remote_management {

class RemoteManagementEngine;

// The ten mail settings a run needs, in the order they are tested.
QStringList requiredMailSettings();
// The first of requiredMailSettings() whose text is empty in App::ConfigDetails(), or an empty text
// when every one is filled (blanks count as filled).
QString firstMissingMailSetting();

// Makes the scheduler dictionary's two keys as the main window opens (WMain.Event_Open): "RunNow" from
// RemoteManagementRunAtStartup, "LastExecution" the tick count now.
void openSchedulerCommunication(platform::SharedDictionary &scheduler);

// What the scheduler asks of the main window; every hook may be left empty.
struct SchedulerHooks
{
    // Whether a settings window (WManageConfiguration) is open and visible.
    std::function<bool()> settingsWindowVisible;
    // "UnsavedActionsTabUserProfiles" of WMain.DBStatus (absent: false).
    std::function<bool()> unsavedProfileEdits;
    // Switches the run poller (WMain.TimerThreadRemoteManagement) on: repeating mode, enabled.
    std::function<void()> switchPollerOn;
    // Disables the start page's button Tab1BBRemoteListManagement.
    std::function<void()> disableStartButton;
    // Disables the scheduler's own timer (WMain.TimerThreadRemoteManagementScheduler); the run's ending
    // enables it again.
    std::function<void()> disableSchedulerTimer;
    // Runs the main window's WMain.ThreadRemoteManagement (whose Run handler calls
    // RemoteManagementEngine::ThreadRemoteManagement_Run()); empty: the engine's own thread.
    std::function<bool()> runThread;
    // WMain.ThreadRemoteManagementCommunication: receives the new run's record; may be null.
    std::shared_ptr<platform::SharedDictionary> *communication = nullptr;
};

// What a scheduler tick decided.
enum class SchedulerDecision
{
    SwitchedOff,             // RemoteManagementStatus is off
    IncompleteConfiguration, // a mail setting is empty (logged)
    NoNetwork,               // logged
    Busy,                    // an engine works, or a run is in progress
    SettingsWindowOpen,
    UnsavedProfileEdits,
    NotDue,
    WaitingForOwner, // a due run waits while a database file made anew waits for its owner (logged once)
    Started,
};

// WMain.TimerThreadRemoteManagementScheduler_Action: one tick of the 10-second scheduler. In this
// order, the first test that fails ends the tick and leaves "RunNow" and "LastExecution" as they are:
// remote management switched on; the ten mail settings filled (else the "Warning" log line, every
// tick); the network up (else its "Warning" line); no engine at work, by the busy test with the run
// poller counted, so no run starts inside another; no visible settings window; no unsaved profile
// edits. Then, with interval runs on, "RunNow" becomes true once LastExecution + RemoteManagementInterval
// is strictly below the tick count. A due run waits, "RunNow" kept, while a database file that the start
// made anew waits for its owner (Databases::FilesMadeAnew()). When "RunNow" is true an automatic run starts
// ("Status" 0, "AutoExecutionFlag"; its record goes into the communication slot), then the poller is switched
// on, the start button disabled, "RunNow" set false and the scheduler's timer disabled. (All of it happens
// within the tick, so no other piece sees the steps in another order.)
SchedulerDecision TimerThreadRemoteManagementScheduler_Action(RemoteManagementEngine &engine,
                                                              platform::SharedDictionary &scheduler,
                                                              const SchedulerHooks &hooks);

} // namespace zelt::engines::remote_management
