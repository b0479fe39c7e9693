#pragma once

#include <QApplication>

// The application object. It routes what the platform delivers to the App routines: an error that
// escapes an event handler goes to App::Event_UnhandledException instead of ending the process,
// activation to App::Event_Activate, and a close request of the whole application to App::Quit.
class ZeltApplication : public QApplication
{
    Q_OBJECT

public:
    // Creates the application object and installs the process's error handlers and the menu commands.
    ZeltApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

protected:
    bool event(QEvent *event) override;
};
