#include "app/app.h"
#include "app/application.h"
#include "platform/startup_timeline.h"
#include "ui/program/program_start.h"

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
    if (const std::optional<int> ended = zelt::ui::StartProgram())
        return *ended;
    if (QWidget *window = App::MainWindow(); window && zelt::platform::startupTimelineOn())
        new FirstPaintWatcher(window);
    return application.exec();
}
