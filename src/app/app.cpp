#include "app/app.h"

#include "app/files_made_anew.h"
#include "app/generic_dialogues.h"
#include "app/input_shut.h"
#include "app/menu_bar_main.h"
#include "app/my_identity.h"
#include "app/work_progress.h"
#include "engines/engine_registry.h"
#include "mail/confirmation_token.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/program_threads.h"
#include "platform/secret_keys.h"
#include "platform/shared_dictionary.h"
#include "platform/startup_timeline.h"
#include "platform/system_folder.h"
#include "storage/database_files.h"
#include "storage/databases.h"
#include "storage/sql/connection.h"
#include "texts/composition.h"
#include "texts/say1.h"
#include "texts/say_project.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace App {
namespace {

const QString kInfo = QStringLiteral("Info");
const QString kError = QStringLiteral("Error");

// How long the quit sequence waits for a stopping engine, in ticks.
constexpr qint64 kSendMailingStopTicks = 600;
constexpr qint64 kOtherEngineStopTicks = 300;

// The working folders under Workspace; each has an Attachments folder emptied at every start.
const QStringList &workingFolders()
{
    static const QStringList folders = {
        QStringLiteral("NewMailing"),
        QStringLiteral("ActiveMailing"),
        QStringLiteral("CurrentArchive"),
        QStringLiteral("CurrentTemplate"),
        QStringLiteral("CurrentScheduledMailing"),
        QStringLiteral("NewTemplate"),
        QStringLiteral("NewScheduledMailing"),
    };
    return folders;
}

struct Hooks
{
    std::function<QWidget *()> mainWindowFactory;
    std::function<void()> activateHandler;
    const zelt::platform::SharedDictionary *dbStatus = nullptr;
    QPointer<QWidget> mainWindow;
    bool asking = false;         // the quit questions are on screen
    bool closed = false;         // the close tasks have run
    int exitCode = 0;            // the code the quit ended the event loop with
    // The program threads the log has named as still at work when the program ended them.
    QStringList threadsNamed;
    // The settings database is usable, the six database files exist and are connected.
    bool databasesReady = false;
};

Hooks &hooks()
{
    static Hooks instance;
    return instance;
}

// Asks every thread the program started and that still runs to stop and waits for them, at most boundMs;
// names in the log those still at work after it that it has not named before. Returns those still at work.
QStringList endThreads(int boundMs)
{
    Hooks &h = hooks();
    const QStringList running = zelt::platform::endProgramThreads(boundMs);
    QStringList unnamed = running;
    for (const QString &name : std::as_const(h.threadsNamed))
        unnamed.removeOne(name);
    if (!unnamed.isEmpty())
        MyLog::AddEntry(QStringLiteral("Warning"),
                        QStringLiteral("App.EndProgramThreads: Still at work after ") +
                            QString::number(ProgramThreadsEndMs() / 1000.0) + QStringLiteral(" seconds: ") +
                            unnamed.join(QStringLiteral(", ")) +
                            QStringLiteral(". The program ends without waiting for them."),
                        false);
    h.threadsNamed = running;
    return running;
}

// Creates a folder below the base folder when missing, with the Info line the start-up writes for it.
bool ensureWorkingFolder(const QString &relative)
{
    const QString path = QDir(zelt::platform::baseFolder()).filePath(relative);
    if (QFileInfo(path).isDir())
        return true;
    MyLog::AddEntry(kInfo,
                    QStringLiteral("The folder ./") + relative +
                        QStringLiteral("/ does not exist; creating a new one."),
                    false);
    QString error;
    if (!zelt::platform::ensureFolder(path, &error)) {
        MyLog::AddEntry(kError, QStringLiteral("App.StartupTasks: ") + error, true);
        return false;
    }
    return true;
}

// Deletes every entry of a folder: all entries are listed first, then deleted one by one. A link is
// removed itself, never what it points to.
void emptyFolder(const QString &relative)
{
    const QDir folder(QDir(zelt::platform::baseFolder()).filePath(relative));
    const QFileInfoList entries =
        folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(entry.absoluteFilePath());
    }
}

// The bare main window used until the real one registers its factory: it carries the menu bar and
// turns its close box into the quit request.
class StandInMainWindow : public QMainWindow
{
public:
    StandInMainWindow()
    {
        setObjectName(QStringLiteral("WMain"));
        setWindowTitle(MyIdentity::FullName());
        resize(950, 634);
        MenuBarMain::instance().installOn(this);
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        event->ignore();
        Quit(0);
    }
};

// Shows a question of the quit sequence over the main window; true when the user chose to go ahead.
bool askedToGoAhead(const zelt::texts::QuitQuestion &question)
{
    return WGenericTwoButtonDialogue::ShowMe(MainWindow(), question.headline, question.message,
                                             question.goAheadCaption,
                                             question.abandonCaption) == QLatin1String("1");
}

[[noreturn]] void onTerminate()
{
    QString message = QStringLiteral("The program was ended by an error that nothing caught.");
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception &error) {
            message = QString::fromLocal8Bit(error.what());
        } catch (...) {
        }
    }
    MyLog::AddEntry(kError, QStringLiteral("App.UnhandledException: ") + message, false);
    std::abort();
}

// Runs fn on the GUI thread after the current event, whichever thread asks.
template <typename Fn> void onGuiThread(Fn fn)
{
    if (QCoreApplication *application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, std::move(fn), Qt::QueuedConnection);
}

// The keys of the settings database and the six database files that exist are derived side by side
// while the start goes on; each open of them waits for its own key only.
void deriveKeysAhead()
{
    QList<std::pair<QString, QByteArray>> files;
    if (QFileInfo::exists(MyIdentity::SettingsDatabasePath()))
        files.append({MyIdentity::SettingsDatabasePath(), zelt::platform::settingsKey()});
    QByteArray databaseKey;
    for (zelt::storage::DatabaseFile file : zelt::storage::allDatabaseFiles()) {
        const QString path = zelt::storage::databaseFilePath(file);
        if (!QFileInfo::exists(path))
            continue;
        // Read only when a file exists, so a new installation makes its key where it always has.
        if (databaseKey.isEmpty())
            databaseKey = zelt::platform::databaseKey();
        files.append({path, databaseKey});
    }
    zelt::sql::deriveKeysAhead(files);
}

// A database file that its owner replaced by another while the program ran (a backup copied over a file
// made anew) is written no more: the owner is told that the program must be started again to use the
// copy, and the program ends, without a backup. A quit already under way ends so by itself.
void tellReplacedFileAndQuit(const QString &path)
{
    if (hooks().closed)
        return;
    const QString headline = SayProject::WindowNotificationDatabaseReplacedHeadline();
    const QString message =
        SayProject::WindowNotificationDatabaseReplacedMessage().arg(QDir::toNativeSeparators(path));
    MyLog::AddEntry(QStringLiteral("Warning"), QStringLiteral("App.DatabaseReplaced: ") + message, false);
    WGenericOneButtonDialogue::ShowMe(MainWindow(), headline, message, Say1::QuitAppNow());
    DataExchange().set(QStringLiteral("ForcedQuit"), true);
    Quit(0);
}

} // namespace

bool HoldInstanceLock(StartRefusal *refusal)
{
    QString reason;
    switch (zelt::platform::takeInstanceLock(&reason)) {
    case zelt::platform::InstanceLock::Taken:
        return true;
    case zelt::platform::InstanceLock::HeldElsewhere:
        if (refusal)
            *refusal = {SayProject::WindowNotificationAlreadyRunningHeadline(),
                        SayProject::WindowNotificationAlreadyRunningMessage().arg(
                            QDir::toNativeSeparators(zelt::platform::baseFolder()))};
        return false;
    case zelt::platform::InstanceLock::Unavailable:
        if (refusal)
            *refusal = {SayProject::WindowNotificationCannotStartHeadline(),
                        SayProject::WindowNotificationInstanceLockFailedMessage().arg(
                            QDir::toNativeSeparators(zelt::platform::instanceLockFilePath()), reason)};
        return false;
    }
    return false;
}

void ShowStartRefusal(const StartRefusal &refusal)
{
    std::fprintf(stderr, "%s\n", refusal.message.toLocal8Bit().constData());
    std::fflush(stderr);
    WGenericOneButtonDialogue::ShowMe(nullptr, refusal.headline, refusal.message, Say1::Okay());
}

bool Event_Open(StartRefusal *refusal)
{
    hooks().closed = false;
    hooks().asking = false;
    hooks().databasesReady = false;
    hooks().threadsNamed.clear();
    // No window may read the six databases while their connections are closed (a restore).
    WatchConnectionsForInput();
    Databases::SetReplacedFileWatcher(
        [](const QString &path) { onGuiThread([path] { tellReplacedFileAndQuit(path); }); });
    // Passwords, the confirmation secret and the keys live in System/: for its owner's eyes only, also
    // where an older version left it readable to every account.
    bool ok = zelt::platform::restrictSystemFolder();
    deriveKeysAhead();
    MyLog::Rotate();
    MyLog::AddEntry(kInfo, QStringLiteral("Starting application. Hello :-)"), false);
    ConfigDetails().reset(BuildConfiguration());
    DataExchange().reset();

    if (!ok)
        MyLog::AddEntry(kError,
                        QStringLiteral("App.Event_Open: The folder cannot be made private to its owner: ") +
                            zelt::platform::systemFolder(),
                        true);
    // Without its settings database the run would go on from the defaults and store them in the place of
    // the owner's file: the start ends here, as it does when a database file cannot be opened.
    if (!MyIdentity::DatabaseCreate(refusal))
        return false;
    zelt::platform::startupMark("settings read");
    QString error;
    if (!zelt::platform::ensureFolder(zelt::platform::workspaceFolder(), &error)) {
        MyLog::AddEntry(kError, QStringLiteral("App.Event_Open: ") + error, true);
        ok = false;
    }
    return StartupTasks(refusal) && ok;
}

bool StartupTasks(StartRefusal *refusal)
{
    bool ok = ensureWorkingFolder(QStringLiteral("Workspace/Temporary"));
    emptyFolder(QStringLiteral("Workspace/Temporary"));
    for (const QString &name : workingFolders()) {
        const QString folder = QStringLiteral("Workspace/") + name;
        const QString attachments = folder + QStringLiteral("/Attachments");
        ok = ensureWorkingFolder(folder) && ok;
        ok = ensureWorkingFolder(attachments) && ok;
        emptyFolder(attachments);
    }
    zelt::platform::startupMark("working folders ready");

    // A restore or a backup that a crash cut short is made whole before anything opens the files or
    // creates a missing one; when that cannot be done now, the start ends without touching them.
    QString problem;
    QStringList changed;
    if (!Databases::RecoverInterruptedRestoreAndBackup(&problem, &changed)) {
        hooks().databasesReady = false;
        QStringList sentences;
        for (const QString &change : std::as_const(changed))
            sentences.append(zelt::texts::sentenceStart(change));
        if (refusal)
            *refusal = {SayProject::WindowNotificationCannotStartHeadline(),
                        changed.isEmpty()
                            ? SayProject::WindowNotificationRestoreCannotFinishMessage().arg(problem)
                            : SayProject::WindowNotificationRestoreCannotFinishAfterChangesMessage().arg(
                                  problem, sentences.join(u' '))};
        return false;
    }
    hooks().databasesReady = Databases::Create();
    zelt::platform::startupMark("database files checked");
    hooks().databasesReady = hooks().databasesReady && Databases::Connect();
    zelt::platform::startupMark("databases connected");
    if (hooks().databasesReady) {
        // Rows it could not pause are shown paused all the same and settled at the next chance.
        if (!Databases::RecoverInterruptedMailings()) {
            zelt::engines::EngineRegistry::instance().keepArchiveClearance();
            ok = false;
        }
    } else
        ok = false;
    // The secret behind the confirmation links is made once per installation and kept with the
    // settings, so links sent before a restart still confirm afterwards.
    if (App::ConfigDetails().text(QLatin1StringView(zelt::mail::kConfirmationTokenSecretKey)).isEmpty()) {
        zelt::mail::confirmationSecret();
        ok = MyIdentity::ConfigSave(true) && ok;
    }
    return ok;
}

bool DatabasesReady()
{
    return hooks().databasesReady;
}

QWidget *OpenMainWindow()
{
    Hooks &h = hooks();
    const bool made = !h.mainWindow;
    if (made)
        h.mainWindow = h.mainWindowFactory ? h.mainWindowFactory() : new StandInMainWindow;
    zelt::platform::startupMark("main window built");
    h.mainWindow->show();
    zelt::platform::startupMark("main window shown");
    // A database file made anew while whole backups of it exist is the owner's to decide about, once the
    // window is there to ask from; until then nothing acts on the data by itself.
    if (made && !Databases::FilesMadeAnew().isEmpty())
        QTimer::singleShot(0, h.mainWindow, [] { AskAboutFilesMadeAnew(MainWindow()); });
    return h.mainWindow;
}

QWidget *MainWindow()
{
    return hooks().mainWindow;
}

void SetMainWindowFactory(std::function<QWidget *()> factory)
{
    hooks().mainWindowFactory = std::move(factory);
}

namespace {

// Asks every running engine at once, then waits for each in turn: the waits overlap.
void stopRunningEngines()
{
    using zelt::engines::Engine;
    zelt::engines::EngineRegistry &engines = zelt::engines::EngineRegistry::instance();
    const std::pair<Engine, qint64> stops[] = {
        {Engine::SendMailing, kSendMailingStopTicks},
        {Engine::RemoteManagement, kOtherEngineStopTicks},
        {Engine::DataExchange, kOtherEngineStopTicks},
    };
    for (const auto &[engine, ticks] : stops) {
        if (engines.isRunning(engine))
            engines.requestStop(engine);
    }
    for (const auto &[engine, ticks] : stops)
        engines.waitWhileRunning(engine, ticks);
}

} // namespace

bool CancelCloseTasks()
{
    using zelt::engines::Engine;
    if (DataExchange().boolean(QStringLiteral("ForcedQuit"), false))
        return false;
    // The open windows' own close questions come first: an answer that keeps one open keeps the program
    // running before any engine has been asked to stop.
    if (!CloseWindowsOnQuit())
        return true;

    zelt::engines::EngineRegistry &engines = zelt::engines::EngineRegistry::instance();
    zelt::texts::RunningEngines running;
    running.remoteManagement = engines.isRunning(Engine::RemoteManagement);
    running.mailing = engines.isRunning(Engine::SendMailing);
    running.dataExchange = engines.isRunning(Engine::DataExchange);
    if (const zelt::texts::QuitQuestion question = zelt::texts::runningTasksQuestion(running); question.ask) {
        if (!askedToGoAhead(question))
            return true;
        stopRunningEngines();
    }

    if (const zelt::platform::SharedDictionary *dbStatus = hooks().dbStatus) {
        const auto unsaved = [dbStatus](const char *page) {
            return dbStatus->boolean(QStringLiteral("UnsavedActionsTab") + QLatin1String(page), false);
        };
        zelt::texts::UnsavedPages pages;
        pages.mailing = unsaved("Mailing");
        pages.userProfiles = unsaved("UserProfiles");
        pages.lists = unsaved("Lists");
        pages.languages = unsaved("Languages");
        pages.templates = unsaved("Templates");
        pages.scheduler = unsaved("Scheduler");
        if (const zelt::texts::QuitQuestion question = zelt::texts::unsavedChangesQuestion(pages);
            question.ask) {
            if (!askedToGoAhead(question))
                return true;
        }
    }
    return false;
}

void Quit(int exitCode)
{
    Hooks &h = hooks();
    if (h.closed)
        return;
    // A second request while the questions are open waits for them, unless it is forced.
    if (h.asking && !DataExchange().boolean(QStringLiteral("ForcedQuit"), false))
        return;
    h.asking = true;
    const bool keepRunning = CancelCloseTasks();
    h.asking = false;
    if (keepRunning || h.closed)
        return;
    h.closed = true;
    h.exitCode = exitCode;
    Event_Close();
    QCoreApplication::exit(exitCode);
}

void Event_Close()
{
    // A quit forced by a file replaced while the program ran asked nothing of the engines: they stop before
    // the connections close, so that none of theirs is still open on the file that was replaced when its old
    // log goes.
    if (!Databases::FilesReplaced().isEmpty())
        stopRunningEngines();
    const qint64 cleanup = ConfigDetails().integer(QStringLiteral("MailArchiveCleanup"), 0);
    if (cleanup >= 1 && cleanup <= 4)
        Databases::MailArchiveCleanup();
    // The copies are taken off the GUI thread, so the windows stay painted and a backup that takes long
    // shows its progress; one that cannot be taken is told to the owner before the program ends.
    QString failure;
    const bool backedUp =
        Databases::Backup([] { return MyIdentity::ConfigSave(true); },
                          [](const Databases::BackgroundWork &work) {
                              return RunWithProgress(MainWindow(), SayProject::WindowProgressBackup(), work);
                          },
                          &failure);
    if (!backedUp && !failure.isEmpty())
        WGenericOneButtonDialogue::ShowMe(MainWindow(), SayProject::WindowNotificationBackupFailedHeadline(),
                                          SayProject::WindowNotificationBackupFailedMessage().arg(failure),
                                          Say1::Okay());
    Databases::Disconnect();
    // The threads end before the farewell, so that the log names one still at work before it.
    endThreads(ProgramThreadsEndMs());
    MyLog::AddEntry(kInfo, QStringLiteral("Goodbye."), false);
}

int &ProgramThreadsEndMs()
{
    static int bound = zelt::platform::kProgramThreadsEndMs;
    return bound;
}

void EndProgramThreads()
{
    // While one that the close tasks found still at work runs, the process ends without its teardown
    // anyway: the end's bound has passed for it, and nothing more is waited for.
    const QStringList &named = hooks().threadsNamed;
    const bool givenUp = std::any_of(named.cbegin(), named.cend(), [](const QString &name) {
        return zelt::platform::runningProgramThreads(name) > 0;
    });
    if (endThreads(givenUp ? 0 : ProgramThreadsEndMs()).isEmpty())
        return;
    // Tearing down Qt and the TLS library under a thread at work would crash the process.
    std::fflush(nullptr);
    std::_Exit(hooks().exitCode);
}

bool Event_UnhandledException(const QString &message)
{
    ShowWindow(QStringLiteral("WLogQuitAppMessage"));
    MyLog::AddEntry(kError, QStringLiteral("App.UnhandledException: ") + message, false);
    return true;
}

void Event_Activate()
{
    if (hooks().activateHandler)
        hooks().activateHandler();
}

void SetActivateHandler(std::function<void()> handler)
{
    hooks().activateHandler = std::move(handler);
}

void InstallErrorHandlers()
{
    // The error window opens on the GUI thread and never holds up the code that logged.
    MyLog::setShowHandler([](const QString &message) {
        onGuiThread([message] { ShowWindow(QStringLiteral("WLogMessage"), message); });
    });
    zelt::engines::setUnhandledExceptionHandler(
        [](const QString &message) { onGuiThread([message] { Event_UnhandledException(message); }); });
    std::set_terminate(&onTerminate);
}

void InstallMenuCommands()
{
    MenuBarMain::setCommands({
        {QStringLiteral("MIRedidazaNew"), &MIRedidazaNew_Action},
        {QStringLiteral("MIRedidazaTemplates"), &MIRedidazaTemplates_Action},
        {QStringLiteral("MIMailArchive"), &MIMailArchive_Action},
        {QStringLiteral("FileQuit"), &FileQuit_Action},
        {QStringLiteral("MIProfilesAdd"), &MIProfilesAdd_Action},
        {QStringLiteral("MIProfilesManage"), &MIProfilesManage_Action},
        {QStringLiteral("MIDataExchange"), &MIDataExchange_Action},
        {QStringLiteral("MIListsNew"), &MIListsNew_Action},
        {QStringLiteral("MIListsManage"), &MIListsManage_Action},
        {QStringLiteral("MIListsCodeGenerator"), &MIListsCodeGenerator_Action},
        {QStringLiteral("MILanguagesNew"), &MILanguagesNew_Action},
        {QStringLiteral("MILanguagesManage"), &MILanguagesManage_Action},
        {QStringLiteral("MIAdminGeneralSettings"), &MIAdminGeneralSettings_Action},
        {QStringLiteral("MIAdminLogs"), &MIAdminLogs_Action},
        {QStringLiteral("MIAssistanceAbout"), &MIAssistanceAbout_Action},
        {QStringLiteral("MIAssistanceUpdates"), &MIAssistanceUpdates_Action},
        {QStringLiteral("MIAssistanceCustServ"), &MIAssistanceCustServ_Action},
    });
}

void SetDBStatus(const zelt::platform::SharedDictionary *dbStatus)
{
    hooks().dbStatus = dbStatus;
}

namespace {
// A menu command that shows a window: handled whether or not the window exists yet.
bool showCommand(const QString &window)
{
    ShowWindow(window);
    return true;
}

// A configured address as the log may name it: its scheme and host, or only "the configured address"
// when they do not both parse. Whatever else it holds (a user name and password, a path, a query, a
// fragment; a scheme without "//" reads the rest as a path) may be a secret and stays out of the log.
QString addressForLog(const QUrl &url)
{
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return QStringLiteral("the configured address");
    return url.scheme() + QStringLiteral("://") + url.host();
}
} // namespace

QString MakerWebServer()
{
    static const QString builtIn = QStringLiteral("https://www.zelt.example");
    // The setting lets an installation (and the tests) name another server, but only one reached over
    // HTTPS: the product page decides which package is offered and the package comes from there.
    QString server = QString::fromUtf8(
        zelt::platform::systemSetting("ZELT_MAKER_WEB_SERVER", QByteArrayLiteral("MakerWebServer"), builtIn.toUtf8()));
    while (server.endsWith(QLatin1Char('/')))
        server.chop(1);
    const QUrl url(server, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty() ||
        !url.path().isEmpty() || url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty()) {
        MyLog::AddEntry(
            QStringLiteral("Warning"),
            QStringLiteral("App.MakerWebServer: The maker's web server must be an https:// address; ") +
                addressForLog(url) + QStringLiteral(" is not used."),
            false);
        return builtIn;
    }
    return url.toString();
}

bool MIRedidazaNew_Action()
{
    return showCommand(QStringLiteral("WMain.TabMailing"));
}
bool MIRedidazaTemplates_Action()
{
    return showCommand(QStringLiteral("WMain.TabTemplates"));
}
bool MIMailArchive_Action()
{
    return showCommand(QStringLiteral("WMain.TabArchive"));
}
bool MIProfilesAdd_Action()
{
    return showCommand(QStringLiteral("WAddUserProfile"));
}
bool MIProfilesManage_Action()
{
    return showCommand(QStringLiteral("WMain.TabUserProfiles"));
}
bool MIDataExchange_Action()
{
    return showCommand(QStringLiteral("WMain.TabDataExchange"));
}
bool MIListsNew_Action()
{
    return showCommand(QStringLiteral("WAddList"));
}
bool MIListsManage_Action()
{
    return showCommand(QStringLiteral("WMain.TabLists"));
}
bool MILanguagesNew_Action()
{
    return showCommand(QStringLiteral("WAddLanguage"));
}
bool MILanguagesManage_Action()
{
    return showCommand(QStringLiteral("WMain.TabLanguages"));
}
bool MIAdminGeneralSettings_Action()
{
    return showCommand(QStringLiteral("WManageConfiguration"));
}
bool MIAdminLogs_Action()
{
    return showCommand(QStringLiteral("WViewLogs"));
}
bool MIAssistanceAbout_Action()
{
    return showCommand(QStringLiteral("WAboutMe"));
}
bool MIAssistanceUpdates_Action()
{
    return showCommand(QStringLiteral("WUpdatesCheck"));
}

bool FileQuit_Action()
{
    Quit(0);
    return true;
}

bool MIListsCodeGenerator_Action()
{
    if (ConfigDetails().text(QStringLiteral("SystemMailAccountAddress")).isEmpty()) {
        WFeatureRequiresConfiguration::ShowMe(nullptr);
        return false;
    }
    ShowWindow(QStringLiteral("WCodeGenerator"));
    return true;
}

bool MIAssistanceCustServ_Action()
{
    QDesktopServices::openUrl(QUrl(MakerWebServer() + QStringLiteral("/Assistance/SoftwareCenter/")));
    return true;
}

} // namespace App
