#pragma once

#include "app/configuration_defaults.h"
#include "app/start_refusal.h"
#include "app/window_registry.h"
#include "platform/app_state.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class QWidget;

namespace zelt::platform {
class SharedDictionary;
}

// The application object's routines: start-up, the quit sequence, shut-down, unhandled errors,
// activation, the menu commands, and the hooks through which the main window and the windows of
// other libraries are reached (those libraries sit above this one, so they register here; the window
// registry, the configuration defaults and the start's refusal come with this header).
namespace App {

// One running program per base folder: takes the base folder's instance lock, before start-up reads or
// recovers anything. False when the start must end, with the notice in refusal (when given): another
// running program holds the lock (the notice names the base folder), or the lock cannot be taken at all
// (it names the lock file and the reason), since without the lock a second program could start too.
bool HoldInstanceLock(StartRefusal *refusal = nullptr);
// The notice of a refused start: on standard error and in the one-button notice; returns once the user
// has closed it. Touches no file.
void ShowStartRefusal(const StartRefusal &refusal);

// Start-up, in order: makes System/ and its files owner-only, rotates the log, writes the hello line, builds
// the configuration defaults, reads the stored settings over them (creating the settings database when
// missing), creates the Workspace folder when missing, then StartupTasks(). Every failure is logged and
// shown and start-up goes on, except when no usable settings database could be had
// (MyIdentity::DatabaseCreate): then it stops there, the databases do not count as ready, and a settings
// database that cannot be used now gives the notice that ends the start in refusal (when given), as does
// an interrupted restore that cannot be completed now (StartupTasks()). False when any step failed.
bool Event_Open(StartRefusal *refusal = nullptr);

// Creates the working folders when missing (an Info line for each), empties Workspace/Temporary and
// every Attachments folder, makes a restore or a backup that a crash cut short whole, creates and
// connects the six database files, recovers interrupted mailings and makes the confirmation secret when
// the settings hold none. False when any step failed; when an interrupted restore cannot be made whole
// now it stops there, the databases do not count as ready and refusal (when given) holds the notice that
// ends the start.
bool StartupTasks(StartRefusal *refusal = nullptr);

// True once start-up has opened the settings database and created (where missing) and connected the
// six database files.
bool DatabasesReady();

// Opens the main window (the registered one, or a bare stand-in until the main window exists),
// gives it the menu bar and shows it.
QWidget *OpenMainWindow();
// The main window while it is open, else nullptr.
QWidget *MainWindow();
// Installs the factory of the real main window.
void SetMainWindowFactory(std::function<QWidget *()> factory);

// The quit sequence; true keeps the application running. Asks nothing when "ForcedQuit" is set;
// otherwise closes the windows given to CloseOnQuit, each through its own close question, then asks
// about running engines (stopping them and waiting for them when the user agrees) and about unsaved
// page forms.
bool CancelCloseTasks();
// The quit request: runs CancelCloseTasks() and, unless it refuses, the close tasks, then ends the
// event loop with exitCode.
void Quit(int exitCode = 0);
// The close tasks: archive clean-up and backup when due (its progress shown when it takes long, and a
// backup that cannot be made told in a notice), the connections closed, the threads the program started
// ended (every one still running asked to stop and waited for within ProgramThreadsEndMs(), the log naming
// those still at work after it), "Goodbye.".
void Event_Close();
// How long the end of the program waits for its threads, in all (zelt::platform::kProgramThreadsEndMs; a
// test shortens it to see a thread outlast it).
int &ProgramThreadsEndMs();
// The program's last step, once its event loop has ended (the application object's end): asks every
// thread the program started and that still runs to stop, and waits for them within the bound; threads
// that the close tasks already found still at work are not waited for again. When one is still at work
// after it, the log names it (unless the close tasks did) and the process ends at once with the quit's
// exit code, without tearing down the libraries under it.
void EndProgramThreads();

// Handles an error that escaped an event handler or a worker: opens the fatal-error window and logs
// "App.UnhandledException: " + message. Returns true (handled); the application goes on until the
// user quits from that window.
bool Event_UnhandledException(const QString &message);

// Runs on every activation of the application: calls the installed activation handler (the update
// scheduler) when there is one, else does nothing.
void Event_Activate();
void SetActivateHandler(std::function<void()> handler);

// Installs the error handlers of the process: the log's error window (queued to the GUI thread),
// the workers' guard and std::set_terminate. The application object calls it once.
void InstallErrorHandlers();
// Hands the menu commands below to the menu bar, each under its entry's name. The application object
// calls it once.
void InstallMenuCommands();

// The main window's page state (WMain.DBStatus), read by the quit sequence for its six
// "UnsavedActionsTab" keys; nullptr when no main window registered one.
void SetDBStatus(const zelt::platform::SharedDictionary *dbStatus);

// The maker's web server (scheme and host, no trailing slash): "https://www.zelt.example", or the
// setting ZELT_MAKER_WEB_SERVER (environment) or "MakerWebServer=" in System/zelt.conf when it is an
// https:// address of a host (and port); any other setting is refused (a Warning line) for the built-in.
QString MakerWebServer();

// Menu commands; each returns true when the command was handled.
bool MIRedidazaNew_Action();
bool MIRedidazaTemplates_Action();
bool MIMailArchive_Action();
bool FileQuit_Action();
bool MIProfilesAdd_Action();
bool MIProfilesManage_Action();
bool MIDataExchange_Action();
bool MIListsNew_Action();
bool MIListsManage_Action();
// Opens the code generator, or the configuration notice while SystemMailAccountAddress is empty (then false).
bool MIListsCodeGenerator_Action();
bool MILanguagesNew_Action();
bool MILanguagesManage_Action();
bool MIAdminGeneralSettings_Action();
bool MIAdminLogs_Action();
bool MIAssistanceAbout_Action();
bool MIAssistanceUpdates_Action();
bool MIAssistanceCustServ_Action();

} // namespace App
