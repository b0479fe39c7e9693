#include "app/app.h"
#include "app/application.h"
#include "app/my_identity.h"
#include "platform/app_state.h"
#include "platform/startup_timeline.h"
#include "ui/program/program_windows.h"

#include <QEvent>
#include <QMainWindow>
#include <QTimer>

namespace {

// The executable's initialisers run after every shared library has been loaded and initialised.
[[gnu::constructor]] void noteLibrariesLoaded()
{
    zelt::platform::startupMark("shared libraries loaded");
}

// Notes the end of the main window's first paint on the start-up's timeline, then goes.
class FirstPaintWatcher : public QObject
{
public:
    // Watches the window's content area: it covers the window, which may get no paint event itself.
    explicit FirstPaintWatcher(QWidget *window) : QObject(window)
    {
        auto *main = qobject_cast<QMainWindow *>(window);
        (main && main->centralWidget() ? main->centralWidget() : window)->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // Runs once the painted frame has been handed to the screen.
            QTimer::singleShot(0, this, [this] {
                zelt::platform::startupMark("first paint");
                deleteLater();
            });
        }
        return false;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    zelt::platform::startupMark("main");
    // The HTML preview's engine (loaded with the first preview) shares its drawing contexts; this must
    // precede the application object.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    ZeltApplication application(argc, argv);
    zelt::platform::startupMark("application object");
    // A second program on the same base folder would recover and send the first one's mailings.
    // Without the lock nothing would keep a second program away, so a lock that cannot be taken ends
    // the start as well.
    if (App::StartRefusal refusal; !App::HoldInstanceLock(&refusal)) {
        App::ShowStartRefusal(refusal);
        return 1;
    }
    zelt::ui::RegisterProgramWindows();
    MyIdentity::InstallUpdatesScheduler();
    zelt::platform::startupMark("windows registered");
    // Every failed step has been logged and shown already. Other failures leave the main window
    // opening all the same, so the owner sees the error window and can act on it.
    App::Event_Open();
    if (!App::DatabasesReady()) {
        // A database file (the settings database or one of the six) that exists but cannot be used is
        // left exactly as it is and the error window names it; nothing can work without it, so the
        // application ends once the owner has read the error (then the file can be freed, a backup
        // restored or the key set right).
        App::DataExchange().set(QStringLiteral("ForcedQuit"), true);
        QObject::connect(&application, &QGuiApplication::lastWindowClosed, [] { App::Quit(1); });
        return application.exec();
    }
    QWidget *window = App::OpenMainWindow();
    if (zelt::platform::startupTimelineOn())
        new FirstPaintWatcher(window);
    return application.exec();
}
