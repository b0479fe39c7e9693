#pragma once

#include <QApplication>

// The application object. It routes what the platform delivers to the App routines: an error that
// escapes an event handler goes to App::Event_UnhandledException instead of ending the process,
// activation to App::Event_Activate, and a close request of the whole application to App::Quit. Its end
// ends the threads the program started.
class ZeltApplication : public QApplication
{
    Q_OBJECT

public:
    // Creates the application object and installs the process's error handlers and the menu commands.
    ZeltApplication(int &argc, char **argv);
    // Ends the threads the program started before anything of the application goes (App::EndProgramThreads).
    ~ZeltApplication() override;

    bool notify(QObject *receiver, QEvent *event) override;

protected:
    bool event(QEvent *event) override;
};
