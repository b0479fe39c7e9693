/*
 * Starts a run the user asked for: without an engine it logs and refuses, otherwise the engine
 * starts from the start page, its dictionary is handed over and the poller switched on.
 */
#include "engines/remote_management_start.h"

#include "engines/remote_management/remote_management_engine.h"
#include "platform/log.h"

namespace zelt::engines {

bool StartRemoteManagementRun(const RemoteManagementStart &start)
{
    if (!start.engine) {
        MyLog::AddEntry(QStringLiteral("Info"),
                        QStringLiteral("RemoteManagement.Start: Remote management is not available yet."),
                        false);
        return false;
    }
    if (!start.engine->StartRun(remote_management::RunOrigin::StartPage, start.runThread))
        return false;
    // Filled only after StartRun succeeded, so the slot never receives the dictionary of a run
    // that did not start.
    if (start.communication)
        *start.communication = start.engine->ThreadRemoteManagementCommunication();
    if (start.switchPollerOn)
        start.switchPollerOn();
    return true;
}

} // namespace zelt::engines
