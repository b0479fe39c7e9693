#include "ui/program/program_start.h"

#include "app/app.h"
#include "app/my_identity.h"
#include "platform/app_state.h"
#include "platform/startup_timeline.h"
#include "ui/program/program_windows.h"

#include <QGuiApplication>

namespace zelt::ui {

std::optional<int> StartProgram()
{
    // A second program on the same base folder would recover and send the first one's mailings.
    // Without the lock nothing would keep a second program away, so a lock that cannot be taken ends
    // the start as well.
    if (App::StartRefusal refusal; !App::HoldInstanceLock(&refusal)) {
        App::ShowStartRefusal(refusal);
        return 1;
    }
    RegisterProgramWindows();
    MyIdentity::InstallUpdatesScheduler();
    zelt::platform::startupMark("windows registered");
    // A settings database that cannot be used now ends the start with its notice, as the lock does.
    // Every other failed step has been logged and shown already. Other failures leave the main window
    // opening all the same, so the owner sees the error window and can act on it.
    if (App::StartRefusal refusal; !App::Event_Open(&refusal) && !refusal.message.isEmpty()) {
        App::ShowStartRefusal(refusal);
        return 1;
    }
    if (!App::DatabasesReady()) {
        // A database file (the settings database or one of the six) that exists but cannot be used is
        // left exactly as it is and the error window names it; nothing can work without it, so the
        // application ends once the owner has read the error (then the file can be freed, a backup
        // restored or the key set right).
        App::DataExchange().set(QStringLiteral("ForcedQuit"), true);
        QObject::connect(qGuiApp, &QGuiApplication::lastWindowClosed, [] { App::Quit(1); });
        return std::nullopt;
    }
    App::OpenMainWindow();
    return std::nullopt;
}

} // namespace zelt::ui
