#pragma once

#include "platform/shared_dictionary.h"

#include <functional>
#include <memory>

namespace zelt::engines {

namespace remote_management {
class RemoteManagementEngine;
}

// What a run started by hand hands to the remote-management engine: the main window's members it
// starts, reached without the window.
struct RemoteManagementStart
{
    // WMain.ThreadRemoteManagementCommunication: the slot the run's new hand-over dictionary goes into.
    std::shared_ptr<platform::SharedDictionary> *communication = nullptr;
    // Switches the engine's poller TimerThreadRemoteManagement on: mode multiple, then enabled.
    std::function<void()> switchPollerOn;
    // Runs the engine's thread ThreadRemoteManagement, whose Run handler calls
    // engine->ThreadRemoteManagement_Run(); false when it did not start. Empty: the engine's own thread.
    std::function<bool()> runThread;
    // The main window's remote-management engine. Without it nothing starts (a log line says so).
    remote_management::RemoteManagementEngine *engine = nullptr;
};

// Starts one remote-management run that the user asked for, after the caller's configuration, network
// and busy tests passed: a new hand-over dictionary holding only "Status" = 100 (no
// "AutoExecutionFlag": the user started it), the engine's working lists of received mails and
// scheduled mailings emptied, the thread run, the dictionary put into the communication slot and the
// poller switched on (all within the caller's event handler, so no other piece sees another order). True
// when the run started (the engine's poller enables the start button again when it ends); false when
// nothing was started: no engine, a run still in progress, or a thread that did not start.
bool StartRemoteManagementRun(const RemoteManagementStart &start);

} // namespace zelt::engines
