/*
 * Sets the engine's sandbox-off variable when the real or the effective user is root, and logs
 * that once per process however often it is called.
 */
#include "platform/web_engine_sandbox.h"

#include "platform/log.h"

#include <QByteArray>
#include <QString>

#include <mutex>

#include <unistd.h>

namespace zelt::platform {

bool turnOffWebEngineSandboxUnderRoot()
{
    if (::getuid() != 0 && ::geteuid() != 0)
        return false;
    // The engine's own switch, read when it starts.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", QByteArrayLiteral("1"));
    // call_once keeps repeated calls, from any thread, from logging again.
    static std::once_flag logged;
    std::call_once(logged, [] {
        MyLog::AddEntry(QStringLiteral("Info"),
                        QStringLiteral("Platform.WebEngineSandbox: The program runs as root, so the HTML "
                                       "viewer's web engine runs without its sandbox."),
                        false);
    });
    return true;
}

} // namespace zelt::platform
