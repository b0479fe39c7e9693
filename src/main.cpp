#include "app/app.h"
#include "app/application.h"
#include "ui/aux/error_windows.h"

int main(int argc, char *argv[])
{
    ZeltApplication application(argc, argv);
    zelt::ui::RegisterErrorWindows();
    // A failed step has been logged and shown already; the main window opens all the same, so the
    // owner sees the error window and can quit.
    App::Event_Open();
    App::OpenMainWindow();
    return application.exec();
}
