#include "app/application.h"

#include "app/app.h"

#include <QEvent>

#include <exception>

ZeltApplication::ZeltApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("ZELT"));
    // Quitting is the quit sequence's decision, not a side effect of the last window closing.
    setQuitOnLastWindowClosed(false);
    App::InstallErrorHandlers();
    App::InstallMenuCommands();
}

ZeltApplication::~ZeltApplication()
{
    App::EndProgramThreads();
}

bool ZeltApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        App::Event_UnhandledException(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        App::Event_UnhandledException(QStringLiteral("An unknown error was thrown."));
    }
    return false;
}

bool ZeltApplication::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ApplicationActivate:
        App::Event_Activate();
        break;
    case QEvent::Close:
        // The platform asks the whole application to end: the quit sequence decides.
        event->ignore();
        App::Quit(0);
        return true;
    default:
        break;
    }
    return QApplication::event(event);
}
