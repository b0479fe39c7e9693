#include "engines/remote_management_start.h"

#include "platform/log.h"

namespace zelt::engines {

// The remote-management engine is not part of the program yet: a run asked for by hand only leaves a
// note in the log, and the caller keeps its start button usable.
bool StartRemoteManagementRun(const RemoteManagementStart &start)
{
    Q_UNUSED(start);
    MyLog::AddEntry(QStringLiteral("Info"),
                    QStringLiteral("RemoteManagement.Start: Remote management is not available yet."), false);
    return false;
}

} // namespace zelt::engines
