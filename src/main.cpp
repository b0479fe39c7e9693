#include "app/app.h"
#include "app/application.h"
#include "app/my_identity.h"
#include "platform/app_state.h"
#include "ui/aux/aux_windows.h"
#include "ui/aux/error_windows.h"
#include "ui/dialogs/register_dialogs.h"
#include "ui/main/wmain.h"
#include "ui/settings/wmanage_configuration.h"
#include "ui/preview/wpreview_html.h"
#include "ui/tools/register_tools.h"

int main(int argc, char *argv[])
{
    // The HTML preview's engine shares its drawing contexts; this must precede the application object.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    ZeltApplication application(argc, argv);
    // A second program on the same base folder would recover and send the first one's mailings.
    if (!App::HoldInstanceLock()) {
        App::ShowAlreadyRunningNotice();
        return 1;
    }
    zelt::ui::RegisterErrorWindows();
    zelt::ui::RegisterAuxiliaryWindows();
    zelt::ui::RegisterToolWindows();
    zelt::ui::RegisterPreviewWindow();
    zelt::ui::RegisterMainWindow();
    zelt::ui::RegisterSettingsWindow();
    zelt::ui::RegisterDialogWindows();
    MyIdentity::InstallUpdatesScheduler();
    // Every failed step has been logged and shown already. Other failures leave the main window
    // opening all the same, so the owner sees the error window and can act on it.
    App::Event_Open();
    if (!App::DatabasesReady()) {
        // A database file that exists but cannot be opened is left exactly as it is and the error
        // window names it; nothing can work without it, so the application ends once the owner has
        // read the error (then a backup can be restored or the key set right).
        App::DataExchange().set(QStringLiteral("ForcedQuit"), true);
        QObject::connect(&application, &QGuiApplication::lastWindowClosed, [] { App::Quit(1); });
        return application.exec();
    }
    App::OpenMainWindow();
    return application.exec();
}
