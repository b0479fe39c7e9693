// The program's own files while it runs, as the program is assembled, on real encrypted files: no file
// dialog of the program reads the files of a folder it shows (a process that opens and closes a file
// drops its locks on it), Qt's own behind the print dialogs included, and no path the owner chooses in
// one, nor a print dialog's output file, reaches a file the program works in.

#include "another_program.h"
#include "app_test_support.h"
#include "program_fixture.h"

#include "app/app.h"
#include "app/generic_dialogues.h"
#include "app/menu_bar_main.h"
#include "app/my_configuration.h"
#include "engines/data_exchange/data_exchange_poller.h"
#include "engines/data_exchange/export_run.h"
#include "engines/data_exchange/import_run.h"
#include "platform/attachment_volume.h"
#include "platform/paths.h"
#include "platform/secret_keys.h"
#include "platform/system_folder.h"
#include "storage/database_files.h"
#include "storage/databases.h"
#include "storage/live_files.h"
#include "storage/recipient_journal.h"
#include "storage/sql/connection.h"
#include "texts/composition.h"
#include "texts/say1.h"
#include "texts/say_project.h"
#include "ui/aux/wview_logs.h"
#include "ui/common/controls.h"
#include "ui/main/attachment_list.h"
#include "ui/main/background_members.h"
#include "ui/main/wmain.h"
#include "ui/preview/preview_loader.h"
#include "ui/tools/wmailing_recipients.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <ostream>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using zelt::test::Program;

namespace {

// The name of the attachment of the archived mailing: the name of one of the program's own files.
const QString kAttachmentName = u"UserProfiles.db"_s;

QStringList databasePaths()
{
    QStringList paths;
    for (zelt::storage::DatabaseFile file : zelt::storage::allDatabaseFiles())
        paths.append(zelt::storage::databaseFilePath(file));
    return paths;
}

// What stat() tells of a file, without opening it: "absent", or its inode and size and, unless
// withTime is false, its modification time.
std::string fileState(const QString &path, bool withTime = true)
{
    struct stat status
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return "absent";
    std::string state =
        "inode " + std::to_string(status.st_ino) + ", " + std::to_string(status.st_size) + " bytes";
    if (withTime)
        state += ", modified " + std::to_string(status.st_mtim.tv_sec) + "." +
                 std::to_string(status.st_mtim.tv_nsec);
    return state;
}

// The state of a file and of its write-ahead log and index: the index's time is left out, since the
// program's own reads note themselves there.
std::string filesState(const QString &path)
{
    return fileState(path) + " | -wal " + fileState(path + u"-wal"_s) + " | -shm " +
           fileState(path + u"-shm"_s, false);
}

// Acts as the owner on the modal windows that come up while it lives: a file dialog is handed to
// fileDialog and a print dialog to printDialog on every tick while it is open; the question whether an
// existing file is to be replaced is noted and answered "Yes", a question of the program's two-button
// dialogue and the choice of a mailing's part to print with their first (going-ahead) button; a notice of the
// one-button dialogue is noted ("headline | message") and closed.
class Owner
{
public:
    explicit Owner(std::function<void(QFileDialog &)> fileDialog,
                   std::function<void(QPrintDialog &)> printDialog = {})
        : m_fileDialog(std::move(fileDialog)), m_printDialog(std::move(printDialog))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
                if (dialog != m_lastDialog) {
                    m_lastDialog = dialog;
                    ++m_fileDialogs;
                }
                m_fileDialog(*dialog);
            } else if (auto *print = qobject_cast<QPrintDialog *>(modal)) {
                if (m_printDialog)
                    m_printDialog(*print);
                else
                    print->reject();
            } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                m_questions.append(box->text());
                if (QAbstractButton *yes = box->button(QMessageBox::Yes))
                    yes->click();
            } else if (modal->objectName() == u"WGenericTwoButtonDialogue"_s ||
                       modal->objectName() == u"WPrintMailing"_s) {
                zelt::test::clickButton(modal, u"BBAction1"_s);
            } else if (modal->objectName() == u"WGenericOneButtonDialogue"_s) {
                m_notices.append(zelt::test::labelText(modal, u"LHeadline"_s) + u" | "_s +
                                 zelt::test::labelText(modal, u"LMessage"_s));
                zelt::test::clickButton(modal, u"BBAction"_s);
            }
        });
        m_timer.start(10);
    }
    int fileDialogs() const { return m_fileDialogs; }
    QStringList notices() const { return m_notices; }
    // Qt's questions, each answered "Yes".
    QStringList questions() const { return m_questions; }

private:
    std::function<void(QFileDialog &)> m_fileDialog;
    std::function<void(QPrintDialog &)> m_printDialog;
    QTimer m_timer;
    QPointer<QFileDialog> m_lastDialog;
    int m_fileDialogs = 0;
    QStringList m_notices;
    QStringList m_questions;
};

// Whether model has named the type of each of files in folder that it shows (a model for folders, or
// with a name filter, lists the others without showing them). Asked once the model has listed the folder,
// so that it looks up nothing it has not met.
bool typesNamed(const QFileSystemModel &model, const QDir &folder, const QStringList &files)
{
    for (const QString &file : files) {
        const QModelIndex type = model.index(folder.filePath(file), 2);
        if (type.isValid() && type.data().toString().isEmpty())
            return false;
    }
    return true;
}

// The model of a file dialog; a failure, and the dialog cancelled, when it has none.
QFileSystemModel *modelOf(QFileDialog &dialog)
{
    auto *model = dialog.findChild<QFileSystemModel *>();
    if (!model) {
        ADD_FAILURE() << "the file dialog has no model of its own";
        dialog.reject();
    }
    return model;
}

// Calls listed once model has listed folder, while context lives.
void whenListed(QFileSystemModel &model, QObject &context, const QString &folder,
                std::function<void()> listed)
{
    QObject::connect(&model, &QFileSystemModel::directoryLoaded, &context,
                     [folder, listed = std::move(listed)](const QString &path) {
                         if (QDir(path) == QDir(folder))
                             listed();
                     });
}

// Takes a file dialog to folder as the owner would, typing the path of one of files into the name field
// and then opening the folder, and cancels it once the dialog's model has listed the folder and named
// the type of each of files it shows (a dialog for folders, or with a name filter, lists the others
// without showing them). Counts the dialogs it cancelled so.
class FolderVisit
{
public:
    FolderVisit(QString folder, QStringList files) : m_state(std::make_shared<State>())
    {
        m_state->folder = std::move(folder);
        m_state->files = std::move(files);
    }
    int visited() const { return m_state->visited; }

    void operator()(QFileDialog &dialog) const
    {
        State &state = *m_state;
        QFileSystemModel *model = modelOf(dialog);
        if (!model)
            return;
        const QDir folder(state.folder);
        if (state.dialog != &dialog) {
            state.dialog = &dialog;
            state.listed = false;
            whenListed(*model, dialog, state.folder, [shared = m_state] { shared->listed = true; });
            if (auto *name = dialog.findChild<QLineEdit *>(u"fileNameEdit"_s))
                name->setText(folder.filePath(state.files.constFirst()));
            dialog.setDirectory(state.folder);
            return;
        }
        if (!state.listed || !typesNamed(*model, folder, state.files))
            return;
        ++state.visited;
        dialog.reject();
    }

private:
    struct State
    {
        QString folder;
        QStringList files;
        QPointer<QFileDialog> dialog;
        bool listed = false;
        int visited = 0;
    };
    std::shared_ptr<State> m_state;
};

QStringList databaseFileNames()
{
    QStringList names;
    for (zelt::storage::DatabaseFile file : zelt::storage::allDatabaseFiles())
        names.append(zelt::storage::databaseFileName(file));
    return names;
}

// A visit to the databases' folder, which waits for the type of each of the six database files.
FolderVisit databaseFolderVisit()
{
    return FolderVisit(zelt::storage::databaseFolder(), databaseFileNames());
}

// Chooses path in a file dialog as the owner would: typed into the name field as it is, then accepted.
void choosePath(QFileDialog &dialog, const QString &path)
{
    if (dialog.selectedFiles() != QStringList{path}) {
        // The dialog may complete a typed name while it fills its folder view: typed again until it holds it.
        if (auto *name = dialog.findChild<QLineEdit *>(u"fileNameEdit"_s))
            name->setText(path);
        return;
    }
    // QFileDialog::accept() checks the chosen path, reached through QDialog, where it is public. It may ask
    // whether to replace the file, so it runs after this tick, which answers the question at a later one.
    QMetaObject::invokeMethod(
        &dialog, [&dialog] { static_cast<QDialog *>(&dialog)->accept(); }, Qt::QueuedConnection);
}

class OwnFiles : public Program
{
protected:
    void SetUp() override
    {
        Program::SetUp();
        if (HasFatalFailure())
            return;
        // An archived mailing with one attachment and one recipient, for its tasks.
        QTemporaryDir attachments;
        {
            QFile file(QDir(attachments.path()).filePath(kAttachmentName));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("attached");
        }
        QByteArray volume;
        ASSERT_TRUE(zelt::platform::packFolder(attachments.path(), volume));
        zelt::sql::Connection &archive = App::DBMailArchive();
        ASSERT_TRUE(archive.insertRecord(u"Archive"_s, {{u"Identifier"_s, u"m1"_s},
                                                        {u"Subject"_s, u"Subject"_s},
                                                        {u"MessageBodyText"_s, u"text"_s},
                                                        {u"MessageBodyHTML"_s, u"<p>html"_s},
                                                        {u"Attachments"_s, volume},
                                                        {u"MailsTotal"_s, u"1"_s},
                                                        {u"MailsSent"_s, u"1"_s},
                                                        {u"RedidazAtatus"_s, u"OK"_s},
                                                        {u"MailingOrigin"_s, u"USER"_s},
                                                        {u"RecipientsSuccess"_s, u"ann@x.org|"_s},
                                                        {u"AdditionDate"_s, u"2010-05-03 09:00:00"_s}}));
        ASSERT_TRUE(archive.commit());
        window = openMainWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !window->waitingPages(); }, zelt::test::kStateWaitMs));
        for (const QString &path : databasePaths())
            ASSERT_TRUE(zelt::test::holdsLock(::getpid(), path)) << path.toStdString();
    }

public:
    using Program::shownWindow;
    template <typename T = QWidget> T *control(const char *name) const
    {
        T *found = window->control<T>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    void showPage(const char *entry, int page) const
    {
        MenuBarMain::instance().action(QString::fromLatin1(entry))->trigger();
        EXPECT_EQ(window->TPContents()->value(), page);
    }
    static void chooseRow(zelt::ui::MenuButton *tasks, int row)
    {
        ASSERT_NE(tasks, nullptr);
        ASSERT_LT(row, tasks->menu()->actions().size());
        tasks->menu()->actions().at(row)->trigger();
    }
    // The settings window's task.
    void chooseSettingsTask(zelt::texts::SettingsTask task) const
    {
        MenuBarMain::instance().action(u"MIAdminGeneralSettings"_s)->trigger();
        QWidget *settings = shownWindow(u"WManageConfiguration"_s);
        ASSERT_NE(settings, nullptr);
        const QList<zelt::texts::SettingsTasksEntry> entries = zelt::texts::settingsTasksMenuEntries();
        for (int row = 0; row < entries.size(); ++row) {
            if (entries.at(row).task == task)
                chooseRow(settings->findChild<zelt::ui::MenuButton *>(u"BBTasks"_s), row);
        }
    }
    // The archive page's task on the archived mailing.
    void chooseArchiveTask(int row) const
    {
        showPage("MIMailArchive", 4);
        auto *list = control<zelt::ui::ListBox>("Tab5LBRecords");
        ASSERT_GT(list->model()->rowCount(), 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(0, 1)).center());
        chooseRow(control<zelt::ui::MenuButton>("Tab5BBTasks"), row);
    }
    // The log window's button.
    void clickInLogs(const QString &button) const
    {
        MenuBarMain::instance().action(u"MIAdminLogs"_s)->trigger();
        QWidget *logs = shownWindow(u"WViewLogs"_s);
        ASSERT_NE(logs, nullptr);
        QTest::mouseClick(logs->findChild<QAbstractButton *>(button), Qt::LeftButton);
    }
    // The archived mailing's recipient list's task.
    void chooseRecipientListTask(int row) const
    {
        chooseArchiveTask(3);
        QWidget *recipients = shownWindow(u"WMailingRecipients"_s);
        ASSERT_NE(recipients, nullptr);
        chooseRow(recipients->findChild<zelt::ui::MenuButton *>(u"BBTasks"_s), row);
    }
    void startDataExchange(const char *button, std::initializer_list<const char *> popups) const
    {
        showPage("MIDataExchange", 8);
        for (const char *popup : popups)
            control<QComboBox>(popup)->setCurrentIndex(0);
        QTest::mouseClick(control<QAbstractButton>(button), Qt::LeftButton);
    }
    bool dataExchangeRunning() const
    {
        return window->background().timer(u"TimerThreadDataExchange"_s)->isActive();
    }

    // The program still holds its lock on each of the six database files, so another program reading
    // them all takes no write-ahead log or index from under it, and the program's next write succeeds.
    void expectDatabasesWhole() const
    {
        const QStringList paths = databasePaths();
        for (const QString &path : paths)
            EXPECT_TRUE(zelt::test::holdsLock(::getpid(), path)) << path.toStdString();
        EXPECT_EQ(zelt::test::readByAnotherProgram(paths, zelt::platform::databaseKey()), QString());
        EXPECT_EQ(zelt::test::deletedFilesHeldOpen(::getpid(), home.path()).join(u"\n"_s).toStdString(), "");
        zelt::sql::Connection &profiles = App::DBUserProfiles();
        const qint64 before = profiles.count(u"SELECT COUNT(*) FROM UserProfiles"_s);
        EXPECT_TRUE(profiles.insertRecord(u"UserProfiles"_s, {{u"EMailAddress"_s, u"new@x.org"_s}}) &&
                    profiles.commit())
            << profiles.errorMessage().toStdString();
        EXPECT_EQ(profiles.count(u"SELECT COUNT(*) FROM UserProfiles"_s), before + 1);
    }

    WMain *window = nullptr;
};

// A file dialog of the program and the owner's way to it through the program's windows.
struct DialogWay
{
    const char *dialog;
    void (*open)(OwnFiles &program);
};

const DialogWay kMailingAttachment{
    "the mailing's attachments \"+\"", [](OwnFiles &program) {
        program.showPage("MIRedidazaNew", 1);
        QTest::mouseClick(program.control<QAbstractButton>("Tab2BBAttachmentsAdd"), Qt::LeftButton);
    }};
const DialogWay kDataImport{"the data import's source", [](OwnFiles &program) {
                                program.startDataExchange(
                                    "Tab9BBImportStart",
                                    {"Tab9PMImportList", "Tab9PMImportLanguage", "Tab9PMImportTask"});
                            }};
const DialogWay kDataExport{"the data export's target", [](OwnFiles &program) {
                                program.startDataExchange("Tab9BBExportStart",
                                                          {"Tab9PMExportList", "Tab9PMExportLanguage",
                                                           "Tab9PMExportStatus", "Tab9PMExportFormat"});
                            }};
const DialogWay kSettingsExport{
    "the settings export's target",
    [](OwnFiles &program) { program.chooseSettingsTask(zelt::texts::SettingsTask::ExportConfiguration); }};
const DialogWay kSettingsImport{
    "the settings import's source",
    [](OwnFiles &program) { program.chooseSettingsTask(zelt::texts::SettingsTask::ImportConfiguration); }};
const DialogWay kConfigurationSheet{
    "the configuration sheet's target",
    [](OwnFiles &program) { program.chooseSettingsTask(zelt::texts::SettingsTask::SaveConfigurationSheet); }};
const DialogWay kLogSaving{"the log's copy", [](OwnFiles &program) { program.clickInLogs(u"BBSave"_s); }};
const DialogWay kRecipientList{"the recipient list's export",
                               [](OwnFiles &program) { program.chooseRecipientListTask(1); }};
const DialogWay kAttachmentExport{"the attachments' export folder",
                                  [](OwnFiles &program) { program.chooseArchiveTask(2); }};
const DialogWay kHtmlImport{
    "the HTML file import", [](OwnFiles &program) {
        program.showPage("MIRedidazaNew", 1);
        program.control<zelt::ui::TabPanel>("Tab2TPMailBodies")->setValue(1);
        QTest::mouseClick(program.control<QAbstractButton>("Tab2BBFormatImportHTMLFile"), Qt::LeftButton);
    }};

std::ostream &operator<<(std::ostream &out, const DialogWay &way)
{
    return out << way.dialog;
}

class FileDialogs : public OwnFiles, public ::testing::WithParamInterface<DialogWay>
{
};

// Each file dialog, opened through the program's own controls, is taken to the databases' folder (the
// path typed, then the folder opened), lists it with a type for every database file it shows, and is
// cancelled: the program keeps its lock on each of the six files, so another program reading them all
// afterwards takes no write-ahead log or index from under it, and the program's next write succeeds.
TEST_P(FileDialogs, showingTheDatabasesFolderKeepsTheProgramsLocks)
{
    FolderVisit visit = databaseFolderVisit();
    {
        Owner owner(visit);
        GetParam().open(*this);
        ASSERT_TRUE(QTest::qWaitFor([&] { return visit.visited() == 1 && !dataExchangeRunning(); },
                                    zelt::test::kStateWaitMs))
            << "file dialogs: " << owner.fileDialogs();
        EXPECT_EQ(owner.fileDialogs(), 1);
    }

    expectDatabasesWhole();
}

INSTANTIATE_TEST_SUITE_P(EveryFileDialog, FileDialogs,
                         ::testing::Values(kMailingAttachment, kDataImport, kDataExport, kSettingsExport,
                                           kSettingsImport, kConfigurationSheet, kLogSaving, kRecipientList,
                                           kAttachmentExport, kHtmlImport));

// How a chosen path reaches the program's own file.
enum class Reach
{
    Directly,      // the file's own path
    Link,          // a symbolic link to it (for a file that does not exist yet, a link to where it would be)
    FolderLink,    // the file's name in a symbolic link to its folder
    ThroughParent, // its folder named again after "..": <folder>/../<folder's name>/<name>
};

namespace dx = zelt::engines::data_exchange;

// A run of the data-exchange engine on path, on the program's own profile connection, and the
// poller's tick that finishes it, with its notice shown as the main window shows it.
void runDataExchange(OwnFiles &program, const QString &job, const QString &path)
{
    auto communication = std::make_shared<zelt::platform::SharedDictionary>();
    communication->set(dx::Key::Job, job);
    if (job == dx::kJobImport)
        dx::runImport(dx::ImportJob::fromCommunication(*communication, path), *communication,
                      App::DBUserProfiles(), {});
    else
        dx::runExport(dx::ExportJob::fromCommunication(*communication, path), *communication,
                      App::DBUserProfiles());
    EXPECT_EQ(communication->integer(dx::Key::Status), dx::kStatusFileError);
    dx::DataExchangePollerHooks hooks;
    hooks.communication = [communication] { return communication; };
    hooks.notice = [&program](const QString &headline, const QString &message) {
        WGenericOneButtonDialogue::ShowMe(program.window, headline, message, Say1::Okay());
    };
    dx::DataExchangePoller(hooks).tick();
}

// A consumer of a chosen path and where it is handed the path: through the file dialog its window opens
// (the owner types the path), or directly at the function where it checks the path.
struct ChoiceCase
{
    const DialogWay *dialog;                                 // through this dialog, or
    const char *consumer;                                    // this function
    void (*consume)(OwnFiles &program, const QString &path); // called with the path
    const char *ownFile;                                     // below the base folder
    Reach reach;
    bool choosesFolder =
        false; // the path names the file's folder (an attachment of the file's name goes there)
};

ChoiceCase throughDialog(const DialogWay &dialog, const char *ownFile, Reach reach,
                         bool choosesFolder = false)
{
    return {&dialog, dialog.dialog, nullptr, ownFile, reach, choosesFolder};
}

ChoiceCase directly(const char *consumer, void (*consume)(OwnFiles &, const QString &), const char *ownFile)
{
    return {nullptr, consumer, consume, ownFile, Reach::ThroughParent};
}

std::ostream &operator<<(std::ostream &out, const ChoiceCase &c)
{
    return out << c.consumer << ": " << c.ownFile;
}

class ChosenPaths : public OwnFiles, public ::testing::WithParamInterface<ChoiceCase>
{
protected:
    // The path that reaches target in the way of reach.
    QString pathReaching(const QString &target, Reach reach) const
    {
        const QFileInfo file(target);
        switch (reach) {
        case Reach::Directly:
            return target;
        case Reach::Link: {
            const QString link = home.filePath(u"chosen-link"_s);
            EXPECT_TRUE(QFile::link(target, link));
            return link;
        }
        case Reach::FolderLink: {
            const QString link = home.filePath(u"chosen-folder"_s);
            EXPECT_TRUE(QFile::link(file.absolutePath(), link));
            return QDir(link).filePath(file.fileName());
        }
        case Reach::ThroughParent:
            return file.absolutePath() + u"/../"_s + QFileInfo(file.absolutePath()).fileName() + u"/"_s +
                   file.fileName();
        }
        return {};
    }
};

// A chosen path that reaches one of the program's own files, by its name, a link or "..", is refused by
// its consumer with a plain notice naming the file: the file and its write-ahead log and index stay as
// they were (a file that did not exist still does not), and the program keeps its locks on the six
// database files. A file dialog hands over a typed path with "." and ".." taken out by their names, so
// the paths through ".." are handed to the consumers' functions directly.
TEST_P(ChosenPaths, reachingOneOfTheProgramsOwnFilesIsRefusedWithANotice)
{
    const ChoiceCase &c = GetParam();
    const QString ownFile = QDir(zelt::platform::baseFolder()).filePath(QString::fromLatin1(c.ownFile));
    const QString chosen =
        pathReaching(c.choosesFolder ? QFileInfo(ownFile).absolutePath() : ownFile, c.reach);
    const std::string before = filesState(ownFile);

    Owner owner([&chosen](QFileDialog &dialog) { choosePath(dialog, QDir::cleanPath(chosen)); });
    if (c.dialog)
        c.dialog->open(*this);
    else
        c.consume(*this, chosen);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !owner.notices().isEmpty() && !dataExchangeRunning(); },
                                zelt::test::kStateWaitMs))
        << "chosen: " << chosen.toStdString();
    EXPECT_EQ(owner.fileDialogs(), c.dialog ? 1 : 0);
    EXPECT_EQ(owner.notices().join(u"\n"_s).toStdString(),
              (SayProject::WindowNotificationFileInUseHeadline() + u" | "_s +
               zelt::texts::fileInUseMessage(ownFile))
                  .toStdString())
        << "chosen: " << chosen.toStdString();
    EXPECT_EQ(filesState(ownFile), before);
    for (const QString &path : databasePaths())
        EXPECT_TRUE(zelt::test::holdsLock(::getpid(), path)) << path.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    EveryConsumer, ChosenPaths,
    ::testing::Values(
        throughDialog(kMailingAttachment, "Workspace/Databases/MailingTemplates.db", Reach::Link),
        throughDialog(kDataImport, "Workspace/Databases/UserProfiles.db", Reach::FolderLink),
        throughDialog(kDataExport, "Workspace/Databases/MailingLists.db", Reach::Directly),
        throughDialog(kDataExport, "Workspace/Databases/Scheduler.db-journal", Reach::Link),
        throughDialog(kSettingsExport, "System/AppSettings.db", Reach::Directly),
        throughDialog(kSettingsImport, "Workspace/Databases/MailArchive.db-wal", Reach::FolderLink),
        throughDialog(kConfigurationSheet, "System/DatabaseKey.dat", Reach::Directly),
        throughDialog(kLogSaving, "System/Instance.lock", Reach::Link),
        throughDialog(kRecipientList, "Workspace/Databases/RecipientJournal.dat", Reach::FolderLink),
        throughDialog(kHtmlImport, "Workspace/Databases/MailingLanguages.db-shm", Reach::Directly),
        throughDialog(kAttachmentExport, "Workspace/Databases/UserProfiles.db", Reach::Link, true),
        directly(
            "the data import's run",
            [](OwnFiles &program, const QString &path) { runDataExchange(program, dx::kJobImport, path); },
            "Workspace/Databases/MailArchive.db"),
        directly(
            "the data export's run",
            [](OwnFiles &program, const QString &path) { runDataExchange(program, dx::kJobExport, path); },
            "Workspace/Databases/UserProfiles.db-wal"),
        directly(
            "the settings import",
            [](OwnFiles &program, const QString &path) {
                EXPECT_FALSE(MyConfiguration::ImportAppSettingsDBFrom(path, program.window));
            },
            "Workspace/Databases/MailingLists.db-shm"),
        directly(
            "the mailing's attachment list",
            [](OwnFiles &program, const QString &path) {
                zelt::ui::AttachmentList list(
                    nullptr, zelt::platform::workspaceFolder() + u"/NewMailing/Attachments"_s,
                    program.window);
                EXPECT_EQ(list.addFile(path), zelt::ui::AttachmentList::Change::Refused);
            },
            "Workspace/Databases/Scheduler.db"),
        directly(
            "the log's copy",
            [](OwnFiles &program, const QString &path) {
                MenuBarMain::instance().action(u"MIAdminLogs"_s)->trigger();
                auto *logs = qobject_cast<WViewLogs *>(program.shownWindow(u"WViewLogs"_s));
                ASSERT_NE(logs, nullptr);
                EXPECT_FALSE(logs->saveCopy(path));
            },
            "System/AppSettings.db-journal"),
        directly(
            "the recipient list's export",
            [](OwnFiles &, const QString &path) {
                WMailingRecipients *recipients = WMailingRecipients::Open({{u"ann@x.org"_s, Say1::Okay()}},
                                                                          u"1"_s, u"1"_s, u"OK"_s, u"USER"_s);
                EXPECT_FALSE(recipients->exportTo(path));
            },
            "Workspace/Databases/MailingTemplates.db-wal")));

// The print dialogs of the program and the owner's ways to them through the program's windows.
const DialogWay kLogPrint{"the log's print", [](OwnFiles &program) { program.clickInLogs(u"BBPrint"_s); }};
const DialogWay kRecipientListPrint{"the recipient list's print",
                                    [](OwnFiles &program) { program.chooseRecipientListTask(0); }};
const DialogWay kMailingPrint{"the archived mailing's print",
                              [](OwnFiles &program) { program.chooseArchiveTask(0); }};
const DialogWay kConfigurationSheetPrint{"the configuration sheet's print", [](OwnFiles &program) {
                                             program.chooseSettingsTask(
                                                 zelt::texts::SettingsTask::PrintConfigurationSheet);
                                         }};
const DialogWay kPreviewPrint{
    "the HTML preview's print", [](OwnFiles &program) {
        // The executable finds the preview library beside itself; this test's program is elsewhere.
        zelt::ui::RegisterPreviewWindowOnDemand(QStringLiteral(ZELT_PREVIEW_LIBRARY));
        program.showPage("MIMailArchive", 4);
        auto *list = program.control<zelt::ui::ListBox>("Tab5LBRecords");
        ASSERT_GT(list->model()->rowCount(), 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(0, 1)).center());
        QTest::mouseClick(program.control<QAbstractButton>("Tab5BBPreviewHTML"), Qt::LeftButton);
        QWidget *preview = program.shownWindow(u"WPreviewHTML"_s);
        ASSERT_NE(preview, nullptr);
        QTest::mouseClick(preview->findChild<QAbstractButton *>(u"BBPrint"_s), Qt::LeftButton);
    }};

// The print dialog's output file field and its printer list set to print to a file, as the owner does.
QLineEdit *printToFile(QPrintDialog &dialog)
{
    if (auto *printers = dialog.findChild<QComboBox *>(u"printers"_s))
        printers->setCurrentIndex(printers->count() - 1); // "Print to File (PDF)"
    auto *field = dialog.findChild<QLineEdit *>(u"filename"_s);
    if (!field)
        ADD_FAILURE() << "the print dialog has no output file field";
    return field;
}

// Takes a print dialog's "..." button, whose file dialog (Qt's own, made by Qt) the owner handles
// elsewhere, and cancels the print dialog once fileDialogDone.
class OutputFileBrowse
{
public:
    explicit OutputFileBrowse(std::function<bool()> fileDialogDone)
        : m_state(std::make_shared<State>(State{std::move(fileDialogDone)}))
    {}
    bool done() const { return m_state->done; }

    void operator()(QPrintDialog &dialog) const
    {
        State &state = *m_state;
        if (!state.clicked) {
            auto *browse = dialog.findChild<QAbstractButton *>(u"fileBrowser"_s);
            if (!browse) {
                ADD_FAILURE() << "the print dialog has no \"...\" button";
                dialog.reject();
                return;
            }
            // The file dialog runs its own event loop: it opens after this tick.
            QMetaObject::invokeMethod(browse, &QAbstractButton::click, Qt::QueuedConnection);
            state.clicked = true;
        } else if (state.fileDialogDone()) {
            dialog.reject();
            state.done = true;
        }
    }

private:
    struct State
    {
        std::function<bool()> fileDialogDone;
        bool clicked = false;
        bool done = false;
    };
    std::shared_ptr<State> m_state;
};

// Types text into a print dialog's output file field as the owner does, one key at a time at a person's
// pace, and cancels the dialog once the field's completer (Qt's own, made by Qt) has listed folder and
// named the type of each of files there.
class OutputFileTyping
{
public:
    OutputFileTyping(QString text, QString folder, QStringList files) : m_state(std::make_shared<State>())
    {
        m_state->text = std::move(text);
        m_state->folder = std::move(folder);
        m_state->files = std::move(files);
    }
    bool done() const { return m_state->done; }

    void operator()(QPrintDialog &dialog) const
    {
        State &state = *m_state;
        if (state.done)
            return;
        if (!state.field) {
            QLineEdit *field = printToFile(dialog);
            QCompleter *completer = field ? field->completer() : nullptr;
            auto *model = qobject_cast<QFileSystemModel *>(completer ? completer->model() : nullptr);
            if (!model) {
                ADD_FAILURE() << "the output file field has no completer that lists folders";
                dialog.reject();
                return;
            }
            whenListed(*model, dialog, state.folder, [shared = m_state] { shared->listed = true; });
            state.field = field;
            state.model = model;
            field->setFocus();
            field->clear();
            state.sinceKey.start();
            return;
        }
        if (state.typed < state.text.size()) {
            if (state.sinceKey.elapsed() >= kKeyPauseMs) {
                QTest::keyClicks(state.field, state.text.mid(state.typed++, 1));
                state.sinceKey.restart();
            }
            return;
        }
        if (state.listed && state.model && typesNamed(*state.model, QDir(state.folder), state.files)) {
            state.done = true;
            dialog.reject();
        }
    }

private:
    static constexpr qint64 kKeyPauseMs = 60;
    struct State
    {
        QString text;
        QString folder;
        QStringList files;
        QPointer<QLineEdit> field;
        QPointer<QFileSystemModel> model;
        QElapsedTimer sinceKey;
        qsizetype typed = 0;
        bool listed = false;
        bool done = false;
    };
    std::shared_ptr<State> m_state;
};

class PrintDialogs : public OwnFiles, public ::testing::WithParamInterface<DialogWay>
{
};

// A print dialog, opened through the program's own controls, has the databases' folder typed into its
// output file field at a person's pace, so that the field's completer lists the folder with a type for
// each database file, and is cancelled: the program keeps its lock on each of the six files.
TEST_P(PrintDialogs, typingTheDatabasesFolderAsTheOutputFileKeepsTheProgramsLocks)
{
    OutputFileTyping typing(zelt::storage::databaseFolder() + u"/"_s, zelt::storage::databaseFolder(),
                            databaseFileNames());
    {
        Owner owner(
            [](QFileDialog &dialog) {
                ADD_FAILURE() << "a file dialog came up";
                dialog.reject();
            },
            typing);
        GetParam().open(*this);
        ASSERT_TRUE(QTest::qWaitFor([&] { return typing.done(); }, zelt::test::kStateWaitMs));
        EXPECT_EQ(owner.notices().join(u"\n"_s).toStdString(), "");
    }

    expectDatabasesWhole();
}

// A print dialog, opened through the program's own controls (without a parent window and over one), has
// its "..." button's file dialog (Qt's own, made by Qt) taken to the databases' folder and cancelled: the
// program keeps its lock on each of the six files.
TEST_P(PrintDialogs, browsingForTheOutputFileInTheDatabasesFolderKeepsTheProgramsLocks)
{
    FolderVisit visit = databaseFolderVisit();
    OutputFileBrowse browse([visit] { return visit.visited() > 0; });
    {
        Owner owner(visit, browse);
        GetParam().open(*this);
        ASSERT_TRUE(QTest::qWaitFor([&] { return browse.done(); }, zelt::test::kStateWaitMs))
            << "file dialogs: " << owner.fileDialogs() << ", cancelled in the folder: " << visit.visited();
        EXPECT_EQ(owner.fileDialogs(), 1);
        EXPECT_EQ(owner.notices().join(u"\n"_s).toStdString(), "");
    }

    expectDatabasesWhole();
}

INSTANTIATE_TEST_SUITE_P(EveryPrintPlace, PrintDialogs,
                         ::testing::Values(kLogPrint, kRecipientListPrint, kMailingPrint,
                                           kConfigurationSheetPrint, kPreviewPrint));

// How the owner confirms a print dialog.
enum class Confirm
{
    PrintButton, // its Print button, where Qt's dialog checks the output file before it closes
    Accept,      // its accept(), which goes past those checks straight to the printer's settings
};

// A print dialog, the output file typed into it (below the base folder) and the way it is confirmed.
struct PrintToOwnFile
{
    const DialogWay *way;
    const char *ownFile;
    Confirm confirm = Confirm::PrintButton;
};

std::ostream &operator<<(std::ostream &out, const PrintToOwnFile &c)
{
    return out << c.way->dialog << ": " << c.ownFile << (c.confirm == Confirm::Accept ? " (accepted)" : "");
}

class PrintToOwnFiles : public OwnFiles, public ::testing::WithParamInterface<PrintToOwnFile>
{
};

// A print to a file that is one of the program's own files is refused with the plain notice naming it,
// before anything opens the file: the file and its write-ahead log and index stay as they were, nothing
// is printed, and the program keeps its locks on the six database files. Refused at the Print button, the
// print dialog stays open for another choice (the owner cancels it then).
TEST_P(PrintToOwnFiles, isRefusedWithANoticeAndPrintsNothing)
{
    const PrintToOwnFile &c = GetParam();
    const QString ownFile = QDir(zelt::platform::baseFolder()).filePath(QString::fromLatin1(c.ownFile));
    const std::string before = filesState(ownFile);

    bool confirmed = false;
    bool openAfterNotice = false;
    Owner owner(
        [](QFileDialog &dialog) {
            ADD_FAILURE() << "a file dialog came up";
            dialog.reject();
        },
        [&](QPrintDialog &dialog) {
            if (!confirmed) {
                QLineEdit *field = printToFile(dialog);
                if (!field) {
                    dialog.reject();
                    return;
                }
                field->setText(ownFile);
                confirmed = true;
                // Either way runs after this tick: a notice or a question it brings up is answered at a
                // later one.
                if (c.confirm == Confirm::Accept) {
                    QMetaObject::invokeMethod(
                        &dialog, [&dialog] { static_cast<QDialog &>(dialog).accept(); },
                        Qt::QueuedConnection);
                } else if (auto *buttons = dialog.findChild<QDialogButtonBox *>()) {
                    QMetaObject::invokeMethod(buttons->button(QDialogButtonBox::Ok), &QAbstractButton::click,
                                              Qt::QueuedConnection);
                }
            } else if (!owner.notices().isEmpty()) {
                openAfterNotice = true;
                dialog.reject();
            }
        });
    c.way->open(*this);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return !owner.notices().isEmpty() &&
                   !qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        },
        zelt::test::kStateWaitMs))
        << "typed: " << ownFile.toStdString();
    EXPECT_EQ(openAfterNotice, c.confirm == Confirm::PrintButton);
    EXPECT_EQ(owner.notices().join(u"\n"_s).toStdString(),
              (SayProject::WindowNotificationFileInUseHeadline() + u" | "_s +
               zelt::texts::fileInUseMessage(ownFile))
                  .toStdString());
    EXPECT_EQ(filesState(ownFile), before);
    for (const QString &path : databasePaths())
        EXPECT_TRUE(zelt::test::holdsLock(::getpid(), path)) << path.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    EveryPrintPlace, PrintToOwnFiles,
    ::testing::Values(PrintToOwnFile{&kLogPrint, "Workspace/Databases/UserProfiles.db"},
                      PrintToOwnFile{&kRecipientListPrint, "System/DatabaseKey.dat"},
                      PrintToOwnFile{&kMailingPrint, "Workspace/Databases/MailArchive.db-wal"},
                      PrintToOwnFile{&kConfigurationSheetPrint, "System/AppSettings.db"},
                      PrintToOwnFile{&kPreviewPrint, "Workspace/Databases/RecipientJournal.dat"},
                      PrintToOwnFile{&kLogPrint, "System/Instance.lock", Confirm::Accept},
                      PrintToOwnFile{&kRecipientListPrint, "Workspace/Databases/Scheduler.db",
                                     Confirm::Accept}));

// How the owner deletes or renames a file in a file dialog, the file selected with a click.
enum class Change
{
    DeleteFromMenu, // the context menu's "Delete" (and "Yes" to Qt's question)
    DeleteKey,      // the Delete key
    RenameFromMenu, // the context menu's "Rename", a new name typed into the name's editor and Return
    RenameKey,      // the key for editing a name in place (F2), then the same
};

// Takes a file dialog to the folder of path, selects the file (or folder) there with a click and
// changes it by change, typing newName where an editor opens, as the owner does; cancels the dialog once
// settled() holds.
class FileChange
{
public:
    FileChange(QString path, Change change, QString newName) : m_state(std::make_shared<State>())
    {
        m_state->path = std::move(path);
        m_state->change = change;
        m_state->newName = std::move(newName);
    }
    void settleWhen(std::function<bool()> settled) { m_state->settled = std::move(settled); }
    bool done() const { return m_state->done; }

    void operator()(QFileDialog &dialog) const
    {
        State &state = *m_state;
        QFileSystemModel *model = modelOf(dialog);
        if (!model)
            return;
        const QString folder = QFileInfo(state.path).absolutePath();
        if (state.dialog != &dialog) {
            state.dialog = &dialog;
            whenListed(*model, dialog, folder, [shared = m_state] { shared->listed = true; });
            dialog.setDirectory(folder);
            return;
        }
        if (state.done)
            return;
        if (state.settled && state.settled()) {
            state.done = true;
            dialog.reject();
            return;
        }
        QAbstractItemView *view = shownView(dialog, *model);
        const QModelIndex file = state.listed ? model->index(state.path) : QModelIndex();
        if (!view || !file.isValid())
            return;
        if (state.step == Step::Select) {
            view->scrollTo(file);
            const QRect place = view->visualRect(file);
            if (place.isEmpty())
                return;
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, place.center());
            state.step = Step::Change;
        } else if (state.step == Step::Change) {
            if (view->currentIndex().siblingAtColumn(0) != file)
                return;
            state.step = change(*view, view->visualRect(file).center());
        } else if (state.step == Step::Menu) {
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                chooseInMenu(*menu);
                state.step = Step::Name;
            }
        } else if (auto *editor = qobject_cast<QLineEdit *>(view->indexWidget(file));
                   editor && !state.named) {
            editor->setText(state.newName);
            QMetaObject::invokeMethod(
                editor, [editor] { QTest::keyClick(editor, Qt::Key_Return); }, Qt::QueuedConnection);
            state.named = true;
        }
    }

private:
    // The dialog's list or its detailed list, whichever it shows.
    static QAbstractItemView *shownView(QFileDialog &dialog, const QFileSystemModel &model)
    {
        for (QAbstractItemView *view : dialog.findChildren<QAbstractItemView *>()) {
            if (view->model() == &model && view->isVisible())
                return view;
        }
        return nullptr;
    }

    enum class Step
    {
        Select,
        Change,
        Menu,
        Name,
    };

    // The change on the selected file at place in view, or the context menu for it; the step after it.
    // Whatever it brings up (Qt's context menu, which runs an event loop of its own, a question, an
    // editor, a notice) comes after this tick and is handled at later ones.
    Step change(QAbstractItemView &view, QPoint place) const
    {
        const Change change = m_state->change;
        if (change == Change::DeleteKey || change == Change::RenameKey) {
            const Qt::Key key = change == Change::DeleteKey ? Qt::Key_Delete : Qt::Key_F2;
            QMetaObject::invokeMethod(
                &view, [&view, key] { QTest::keyClick(&view, key); }, Qt::QueuedConnection);
            return Step::Name;
        }
        QMetaObject::invokeMethod(
            &view,
            [viewport = view.viewport(), place] {
                QContextMenuEvent request(QContextMenuEvent::Mouse, place, viewport->mapToGlobal(place));
                QCoreApplication::sendEvent(viewport, &request);
            },
            Qt::QueuedConnection);
        return Step::Menu;
    }

    // Clicks the entry of menu that the change takes; it runs after this tick.
    void chooseInMenu(QMenu &menu) const
    {
        const QString entry =
            m_state->change == Change::DeleteFromMenu ? u"qt_delete_action"_s : u"qt_rename_action"_s;
        QAction *action = nullptr;
        for (QAction *candidate : menu.actions()) {
            if (candidate->objectName() == entry)
                action = candidate;
        }
        if (!action || !action->isEnabled()) {
            ADD_FAILURE() << "the context menu offers no " << entry.toStdString();
            menu.close();
            return;
        }
        QMetaObject::invokeMethod(
            &menu,
            [menu = QPointer<QMenu>(&menu), action] {
                if (menu)
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            },
            Qt::QueuedConnection);
    }

    struct State
    {
        QString path;
        Change change;
        QString newName;
        std::function<bool()> settled;
        QPointer<QFileDialog> dialog;
        bool listed = false;
        Step step = Step::Select;
        bool named = false;
        bool done = false;
    };
    std::shared_ptr<State> m_state;
};

// A file of the databases' folder that is none of the program's own.
const char *const kPlainFile = "Workspace/Databases/Notes.txt";

// A file dialog (one of the program's, or Qt's own behind a print dialog's "..."), a file or folder in it
// (below the base folder), how the owner changes it, and the file the notice of its refusal names.
struct FileChangeCase
{
    const DialogWay *way;
    bool throughPrintBrowse; // way opens a print dialog, whose "..." opens the file dialog
    const char *file;
    Change change;
    const char *newName = "Renamed.txt"; // typed where an editor opens
    const char *refusedFor = nullptr;    // the file the notice names; none when the change goes through
};

std::ostream &operator<<(std::ostream &out, const FileChangeCase &c)
{
    static const char *const changes[] = {"delete from the menu", "Delete key", "rename from the menu",
                                          "rename by key"};
    out << c.way->dialog << (c.throughPrintBrowse ? " (its \"...\")" : "") << ": "
        << changes[static_cast<int>(c.change)] << " " << c.file;
    if (c.change == Change::RenameFromMenu || c.change == Change::RenameKey)
        out << " to " << c.newName;
    return out;
}

class FileChanges : public OwnFiles, public ::testing::WithParamInterface<FileChangeCase>
{
};

// In a file dialog opened through the program's own controls, a deletion or renaming that takes one of
// the program's own files along (the file itself, or the folder holding it) or gives a file the name of
// one is refused with the plain notice naming that file: the file stays as it was, and the program keeps
// its lock on each of the six database files. Another file of the same folder is deleted or renamed.
TEST_P(FileChanges, takingOneOfTheProgramsOwnFilesAlongIsRefusedWithANotice)
{
    const FileChangeCase &c = GetParam();
    const QDir base(zelt::platform::baseFolder());
    const QString path = base.filePath(QString::fromLatin1(c.file));
    const QString renamed = QDir(QFileInfo(path).absolutePath()).filePath(QString::fromLatin1(c.newName));
    {
        QFile plain(base.filePath(QString::fromLatin1(kPlainFile)));
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
        plain.write("notes");
    }
    const std::string before = filesState(path);
    const std::string beforeRenamed = filesState(renamed);

    FileChange change(path, c.change, QString::fromLatin1(c.newName));
    OutputFileBrowse browse([change] { return change.done(); });
    std::function<void(QPrintDialog &)> printDialog;
    if (c.throughPrintBrowse)
        printDialog = browse;
    const bool renaming = c.change == Change::RenameFromMenu || c.change == Change::RenameKey;
    {
        Owner owner(change, printDialog);
        // A notice, or the file deleted or renamed.
        change.settleWhen([&] {
            return !owner.notices().isEmpty() || filesState(path) != before ||
                   filesState(renamed) != beforeRenamed;
        });
        GetParam().way->open(*this);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return change.done() && (!c.throughPrintBrowse || browse.done()) && !dataExchangeRunning() &&
                       !QApplication::activeModalWidget();
            },
            zelt::test::kStateWaitMs))
            << "notices: " << owner.notices().join(u"\n"_s).toStdString();
        EXPECT_EQ(owner.fileDialogs(), 1);
        if (c.refusedFor) {
            // The notice tells what was refused: a change of the program's own file, of a folder holding
            // one (any of them), or a name that is one.
            const QString named = base.filePath(QString::fromLatin1(c.refusedFor));
            const auto shown = [](const QString &file) { return QDir::toNativeSeparators(file); };
            QStringList expected;
            for (const QString &live : zelt::storage::liveFilePaths()) {
                if (QFileInfo(named).isDir() && live.startsWith(named + u"/"_s))
                    expected.append(SayProject::WindowNotificationFolderInUseHeadline() + u" | "_s +
                                    SayProject::WindowNotificationFolderChangeRefusedMessage().arg(
                                        shown(path), shown(live)));
                else if (live == named && named != path)
                    expected.append(SayProject::WindowNotificationFileInUseHeadline() + u" | "_s +
                                    SayProject::WindowNotificationFileNameInUseMessage().arg(shown(live)));
                else if (live == named)
                    expected.append(
                        SayProject::WindowNotificationFileInUseHeadline() + u" | "_s +
                        SayProject::WindowNotificationFileChangeRefusedMessage().arg(shown(live)));
            }
            EXPECT_EQ(owner.notices().size(), 1);
            EXPECT_TRUE(expected.contains(owner.notices().value(0)))
                << "notices: " << owner.notices().join(u"\n"_s).toStdString();
            // So does the log's warning.
            const QString logged =
                QFileInfo(named).isDir() ? u"FileDialog.Change: "_s + path + u" is a folder holding"_s
                : named != path          ? u"FileDialog.NewName: no file may be given the name "_s
                                         : u"FileDialog.Change: "_s + path + u" is the program's own file "_s;
            EXPECT_EQ(zelt::test::logEntries().filter(logged).size(), 1)
                << zelt::test::logEntries().join(u"\n"_s).toStdString();
            EXPECT_EQ(filesState(path), before);
            EXPECT_EQ(filesState(renamed), beforeRenamed);
        } else {
            EXPECT_EQ(owner.notices().join(u"\n"_s).toStdString(), "");
            EXPECT_EQ(fileState(path), "absent");
            if (renaming) {
                EXPECT_NE(fileState(renamed), "absent");
            }
        }
    }

    expectDatabasesWhole();
}

INSTANTIATE_TEST_SUITE_P(
    EveryWay, FileChanges,
    ::testing::Values(
        FileChangeCase{&kLogSaving, false, "Workspace/Databases/MailArchive.db-wal", Change::DeleteFromMenu,
                       "Renamed.txt", "Workspace/Databases/MailArchive.db-wal"},
        FileChangeCase{&kDataImport, false, "Workspace/Databases/UserProfiles.db", Change::DeleteKey,
                       "Renamed.txt", "Workspace/Databases/UserProfiles.db"},
        FileChangeCase{&kSettingsExport, false, "Workspace/Databases/MailingLists.db-wal",
                       Change::RenameFromMenu, "Renamed.txt", "Workspace/Databases/MailingLists.db-wal"},
        FileChangeCase{&kMailingAttachment, false, "Workspace/Databases/Scheduler.db", Change::RenameKey,
                       "Renamed.txt", "Workspace/Databases/Scheduler.db"},
        FileChangeCase{&kAttachmentExport, false, "Workspace/Databases", Change::DeleteFromMenu,
                       "Renamed.txt", "Workspace/Databases"},
        FileChangeCase{&kConfigurationSheetPrint, true, "Workspace/Databases/MailingLanguages.db-wal",
                       Change::DeleteFromMenu, "Renamed.txt", "Workspace/Databases/MailingLanguages.db-wal"},
        FileChangeCase{&kLogPrint, true, "Workspace/Databases/MailingTemplates.db", Change::RenameFromMenu,
                       "Renamed.txt", "Workspace/Databases/MailingTemplates.db"},
        FileChangeCase{&kDataExport, false, kPlainFile, Change::RenameKey, "Scheduler.db-journal",
                       "Workspace/Databases/Scheduler.db-journal"},
        FileChangeCase{&kLogSaving, false, kPlainFile, Change::DeleteFromMenu},
        FileChangeCase{&kRecipientListPrint, true, kPlainFile, Change::DeleteKey},
        FileChangeCase{&kDataExport, false, kPlainFile, Change::RenameFromMenu}));

// ---- a refused renaming chooses nothing -------------------------------------------------------------

// How the owner ends the editing of a name.
enum class EditingEnd
{
    Return,       // the Return key in the name's editor
    Enter,        // the keypad's Enter key in the name's editor
    AcceptButton, // a click on the dialog's own "Open" or "Save" button
};

// What the owner renames.
enum class Renamed
{
    PlainFile, // a plain file of the owner's, selected and then F2
    NewFolder, // the folder the dialog's "Create New Folder" makes, its name edited at once
};

// A file dialog of the program, the view it shows, what is renamed, how the owner ends the renaming,
// whether a refused renaming of one of the program's own files came first in the same dialog, and
// whether another file leaves the folder while the name is edited (as a database's journal does when
// the program ends a write, or another program's file): the view then forgets that it is editing, and
// the key that ends the editing goes on to the view as a choice of the file being renamed.
struct RefusedRenameCase
{
    const DialogWay *way;
    QFileDialog::ViewMode view;
    EditingEnd end;
    bool afterRefusedEditor;
    bool aFileGoes = false;
    Renamed renamed = Renamed::PlainFile;
};

std::ostream &operator<<(std::ostream &out, const RefusedRenameCase &c)
{
    static const char *const ends[] = {"Return", "Enter", "a click on the dialog's button"};
    return out << c.way->dialog << (c.view == QFileDialog::List ? " (list)" : " (details)")
               << (c.renamed == Renamed::NewFolder ? ", a new folder" : "") << ", ended by "
               << ends[static_cast<int>(c.end)] << (c.afterRefusedEditor ? ", after a refused F2" : "")
               << (c.aFileGoes ? ", a file going meanwhile" : "");
}

// The name of one of the program's own files that a case's renaming tries to give.
QString ownNameFor(const RefusedRenameCase &c)
{
    return c.renamed == Renamed::NewFolder ? u"Scheduler.db-journal"_s : u"UserProfiles.db-journal"_s;
}

// Acts in a file dialog as the owner does at the keyboard, each key sent to the widget that has the focus:
// goes to the databases' folder, optionally first presses F2 on one of the program's own files there,
// then selects the plain file by typing its name into the view and presses F2 (or clicks the dialog's
// "Create New Folder"), types the name of one of the program's own files, optionally removes goingFile
// and waits for the view to drop it, and ends the editing as the case says. Once the refusal's notice has
// come and gone, it notes what the dialog holds and cancels it.
class RenameAsOwner
{
public:
    RenameAsOwner(const RefusedRenameCase &c, QString plainFile, QString goingFile)
        : m_state(std::make_shared<State>())
    {
        m_state->c = c;
        m_state->plainFile = std::move(plainFile);
        m_state->goingFile = std::move(goingFile);
    }
    // The owner whose notices tell when a refusal has been shown.
    void seeNoticesOf(const Owner &owner) { m_state->owner = &owner; }
    bool done() const { return m_state->done; }
    bool accepted() const { return m_state->accepted; }
    // The dialog's name field and selected rows once the refusal was shown, and its folder when the
    // notice had been answered: "name: …; selected: …; folder: …".
    QString choice() const { return m_state->choice; }

    void operator()(QFileDialog &dialog) const
    {
        State &state = *m_state;
        QFileSystemModel *model = modelOf(dialog);
        if (!model)
            return;
        const QString folder = zelt::storage::databaseFolder();
        if (state.dialog != &dialog) {
            state.dialog = &dialog;
            QObject::connect(&dialog, &QDialog::accepted, [shared = m_state] { shared->accepted = true; });
            whenListed(*model, dialog, folder, [shared = m_state] { shared->listed = true; });
            QObject::connect(model, &QFileSystemModel::rowsRemoved, &dialog,
                             [shared = m_state] { shared->rowsRemoved = true; });
            dialog.setViewMode(state.c.view);
            dialog.setDirectory(folder);
            return;
        }
        QAbstractItemView *view = shownView(dialog, *model);
        if (state.done || !state.listed || !view)
            return;
        // After a notice the dialog is the active window again, as the window system makes it, and the
        // owner types into its list.
        QWidget *focus = QApplication::focusWidget();
        const bool inList = state.step == Step::RefusedEditor || state.step == Step::Select;
        if (!focus || focus->window() != &dialog || (inList && focus != view)) {
            dialog.activateWindow();
            view->setFocus(Qt::MouseFocusReason);
            return;
        }
        const int notices = int(state.owner->notices().size());
        const auto current = [&] {
            return view->currentIndex().siblingAtColumn(0).data(QFileSystemModel::FilePathRole).toString();
        };
        const QString ownFile = zelt::storage::databaseFilePath(zelt::storage::DatabaseFile::UserProfiles);
        switch (state.step) {
        case Step::RefusedEditor:
            state.noticesBefore = notices;
            state.step = Step::Select;
            if (state.c.afterRefusedEditor) {
                typeIntoList(*view, QFileInfo(ownFile).fileName());
                EXPECT_EQ(current(), ownFile);
                QTest::keyClick(focus, Qt::Key_F2);
            }
            break;
        case Step::Select:
            if (state.c.afterRefusedEditor && notices == state.noticesBefore)
                return; // the first refusal's notice is still to come
            state.noticesBefore = notices;
            if (state.c.renamed == Renamed::NewFolder) {
                auto *newFolder = dialog.findChild<QAbstractButton *>(u"newFolderButton"_s);
                ASSERT_NE(newFolder, nullptr);
                QTest::mouseClick(newFolder, Qt::LeftButton);
            } else {
                typeIntoList(*view, QFileInfo(state.plainFile).fileName());
                EXPECT_EQ(current(), state.plainFile);
                QTest::keyClick(focus, Qt::Key_F2);
            }
            state.step = Step::Name;
            break;
        case Step::Name:
            if (!qobject_cast<QLineEdit *>(focus) || !view->isAncestorOf(focus))
                return;
            QTest::keyClicks(focus, ownNameFor(state.c));
            if (state.c.aFileGoes) {
                state.rowsRemoved = false;
                EXPECT_TRUE(QFile::remove(state.goingFile));
                state.step = Step::FileGoing;
                return;
            }
            endEditing(dialog, *focus);
            state.step = Step::Refused;
            break;
        case Step::FileGoing:
            if (!state.rowsRemoved)
                return;
            endEditing(dialog, *focus);
            state.step = Step::Refused;
            break;
        case Step::Refused:
            if (notices == state.noticesBefore)
                return;
            state.folder = dialog.directory().absolutePath();
            // Nothing of the dialog's own acts on the refused file afterwards either (Return on a new
            // folder still enters it, as on any folder).
            QTest::mouseClick(acceptButton(dialog), Qt::LeftButton);
            QTest::keyClick(focus, Qt::Key_Return);
            state.step = Step::Settled;
            break;
        case Step::Settled: {
            QStringList selected;
            for (const QModelIndex &row : view->selectionModel()->selectedRows())
                selected.append(row.data().toString());
            auto *name = dialog.findChild<QLineEdit *>(u"fileNameEdit"_s);
            state.choice = u"name: "_s + (name ? name->text() : u"(no field)"_s) + u"; selected: "_s +
                           selected.join(u", "_s) + u"; folder: "_s + state.folder;
            state.done = true;
            dialog.reject();
            break;
        }
        }
    }

private:
    // Ends the editing of the name in editor as the case says.
    void endEditing(QFileDialog &dialog, QWidget &editor) const
    {
        switch (m_state->c.end) {
        case EditingEnd::Return:
            QTest::keyClick(&editor, Qt::Key_Return);
            break;
        case EditingEnd::Enter:
            QTest::keyClick(&editor, Qt::Key_Enter, Qt::KeypadModifier);
            break;
        case EditingEnd::AcceptButton:
            QTest::mouseClick(acceptButton(dialog), Qt::LeftButton);
            break;
        }
    }
    // Types a file's name into the list, which selects the file of that name. A list takes keys typed in
    // quick succession as one name: this one starts afresh, as after the owner's pause.
    static void typeIntoList(QAbstractItemView &view, const QString &name)
    {
        view.keyboardSearch(QString());
        QTest::keyClicks(&view, name);
    }
    static QAbstractItemView *shownView(QFileDialog &dialog, const QFileSystemModel &model)
    {
        for (QAbstractItemView *view : dialog.findChildren<QAbstractItemView *>()) {
            if (view->model() == &model && view->isVisible() && !qobject_cast<QHeaderView *>(view))
                return view;
        }
        return nullptr;
    }
    static QAbstractButton *acceptButton(QFileDialog &dialog)
    {
        auto *box = dialog.findChild<QDialogButtonBox *>();
        for (QAbstractButton *button : box ? box->buttons() : QList<QAbstractButton *>()) {
            if (box->buttonRole(button) == QDialogButtonBox::AcceptRole)
                return button;
        }
        ADD_FAILURE() << "the file dialog has no button that accepts it";
        return nullptr;
    }

    enum class Step
    {
        RefusedEditor,
        Select,
        Name,
        FileGoing,
        Refused,
        Settled,
    };
    struct State
    {
        RefusedRenameCase c;
        QString plainFile;
        QString goingFile;
        const Owner *owner = nullptr;
        QPointer<QFileDialog> dialog;
        bool listed = false;
        bool rowsRemoved = false;
        QString folder;
        Step step = Step::RefusedEditor;
        int noticesBefore = 0;
        bool accepted = false;
        bool done = false;
        QString choice;
    };
    std::shared_ptr<State> m_state;
};

// Qt's warnings that a view was handed another view's editor, noted while it lives.
class ForeignEditorWarnings
{
public:
    ForeignEditorWarnings()
    {
        s_noted.clear();
        s_previous = qInstallMessageHandler(&ForeignEditorWarnings::handle);
    }
    ~ForeignEditorWarnings() { qInstallMessageHandler(s_previous); }
    QStringList noted() const { return s_noted; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (message.contains(u"does not belong to this view"_s))
            s_noted.append(message);
        if (s_previous)
            s_previous(type, context, message);
    }
    static inline QtMessageHandler s_previous = nullptr;
    static inline QStringList s_noted;
};

class RefusedRenames : public OwnFiles, public ::testing::WithParamInterface<RefusedRenameCase>
{
};

// A renaming in a file dialog that would give a plain file of the owner's, or a new folder, the name of
// one of the program's own files is refused with the notice naming that file, and it leaves the dialog
// open in its folder with nothing chosen, whatever ends the editing, whatever came before it and whatever
// the folder's other files do meanwhile: the plain file keeps its name and content, and no import,
// attachment, export or save goes on with it; Qt asks nothing; neither the dialog's button nor the
// Return key afterwards chooses it; no view of the dialog is handed another view's editor.
TEST_P(RefusedRenames, leaveTheDialogOpenWithNothingChosen)
{
    const RefusedRenameCase &c = GetParam();
    const QDir folder(zelt::storage::databaseFolder());
    const QString plain = folder.filePath(u"oldcontacts.txt"_s);
    const QString going = folder.filePath(u"another-program.tmp"_s);
    const QByteArray content = "ann.import@zelt.test\nbob.import@zelt.test\n";
    for (const QString &path : {plain, going}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(content), content.size());
    }
    const qint64 profiles = App::DBUserProfiles().count(u"SELECT COUNT(*) FROM UserProfiles"_s);
    ForeignEditorWarnings warnings;
    // The owner stays at work to the end: a dialog that accepted in spite of the refusal still has its
    // notice to come.
    RenameAsOwner rename(c, plain, going);
    Owner acting(rename);
    rename.seeNoticesOf(acting);
    const int notices = c.afterRefusedEditor ? 2 : 1;
    c.way->open(*this);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return (rename.done() || (rename.accepted() && acting.notices().size() >= notices)) &&
                   !dataExchangeRunning() && !QApplication::activeModalWidget();
        },
        zelt::test::kStateWaitMs))
        << "notices: " << acting.notices().join(u"\n"_s).toStdString();
    EXPECT_FALSE(rename.accepted());
    EXPECT_EQ(rename.choice(), u"name: ; selected: ; folder: "_s + folder.absolutePath());
    EXPECT_EQ(acting.questions(), QStringList());
    const QString refusal = SayProject::WindowNotificationFileInUseHeadline() + u" | "_s +
                            SayProject::WindowNotificationFileNameInUseMessage().arg(
                                QDir::toNativeSeparators(folder.filePath(ownNameFor(c))));
    EXPECT_EQ(acting.notices().filter(refusal).size(), 1) << acting.notices().join(u"\n"_s).toStdString();
    EXPECT_EQ(acting.notices().size(), notices) << acting.notices().join(u"\n"_s).toStdString();
    EXPECT_EQ(zelt::test::fileBytes(plain), content);
    EXPECT_EQ(App::DBUserProfiles().count(u"SELECT COUNT(*) FROM UserProfiles"_s), profiles);
    EXPECT_EQ(warnings.noted(), QStringList());
    expectDatabasesWhole();
}

INSTANTIATE_TEST_SUITE_P(
    EveryEnd, RefusedRenames,
    ::testing::Values(
        RefusedRenameCase{&kDataImport, QFileDialog::Detail, EditingEnd::Return, false},
        RefusedRenameCase{&kDataImport, QFileDialog::List, EditingEnd::AcceptButton, true},
        RefusedRenameCase{&kMailingAttachment, QFileDialog::Detail, EditingEnd::AcceptButton, false},
        RefusedRenameCase{&kMailingAttachment, QFileDialog::List, EditingEnd::Enter, true},
        RefusedRenameCase{&kDataExport, QFileDialog::Detail, EditingEnd::AcceptButton, false},
        RefusedRenameCase{&kRecipientList, QFileDialog::List, EditingEnd::Return, true},
        RefusedRenameCase{&kLogSaving, QFileDialog::Detail, EditingEnd::AcceptButton, true},
        RefusedRenameCase{&kMailingAttachment, QFileDialog::Detail, EditingEnd::Return, false, true},
        RefusedRenameCase{&kMailingAttachment, QFileDialog::List, EditingEnd::Enter, false, true},
        RefusedRenameCase{&kDataExport, QFileDialog::List, EditingEnd::Return, false, true},
        RefusedRenameCase{&kDataExport, QFileDialog::Detail, EditingEnd::Enter, true, true},
        RefusedRenameCase{&kLogSaving, QFileDialog::Detail, EditingEnd::Return, false, true},
        RefusedRenameCase{&kLogSaving, QFileDialog::List, EditingEnd::AcceptButton, false, true},
        RefusedRenameCase{&kDataImport, QFileDialog::List, EditingEnd::Return, false, true},
        RefusedRenameCase{&kDataImport, QFileDialog::List, EditingEnd::Return, false, true,
                          Renamed::NewFolder},
        RefusedRenameCase{&kDataExport, QFileDialog::Detail, EditingEnd::Enter, false, true,
                          Renamed::NewFolder}));

// The name of one of the program's own files typed into a save dialog's name field, ended with the
// Return key, is refused with the notice naming that file before Qt asks whether to replace it: the
// dialog stays open, and the file is not touched.
class OwnFileNamesTyped : public OwnFiles, public ::testing::WithParamInterface<DialogWay>
{
};

TEST_P(OwnFileNamesTyped, areRefusedBeforeAnyQuestion)
{
    const QString ownFile = zelt::storage::databaseFilePath(zelt::storage::DatabaseFile::MailArchive);
    const std::string before = filesState(ownFile);
    bool accepted = false;
    bool listed = false;
    bool typed = false;
    bool openAfterNotice = false;
    const Owner *acting = nullptr;
    QPointer<QFileDialog> seen;
    Owner owner([&](QFileDialog &dialog) {
        QFileSystemModel *model = modelOf(dialog);
        if (!model)
            return;
        if (seen != &dialog) {
            seen = &dialog;
            QObject::connect(&dialog, &QDialog::accepted, [&accepted] { accepted = true; });
            whenListed(*model, dialog, zelt::storage::databaseFolder(), [&listed] { listed = true; });
            dialog.setDirectory(zelt::storage::databaseFolder());
            return;
        }
        auto *name = dialog.findChild<QLineEdit *>(u"fileNameEdit"_s);
        if (!listed || !name)
            return;
        if (!typed) {
            dialog.activateWindow();
            name->setFocus(Qt::MouseFocusReason);
            name->clear();
            QTest::keyClicks(name, QFileInfo(ownFile).fileName());
            // After this tick, so that the notice it brings is answered at a later one.
            QMetaObject::invokeMethod(
                name, [name] { QTest::keyClick(name, Qt::Key_Return); }, Qt::QueuedConnection);
            typed = true;
        } else if (!acting->notices().isEmpty()) {
            openAfterNotice = dialog.isVisible();
            dialog.reject();
        }
    });
    acting = &owner;
    GetParam().open(*this);
    ASSERT_TRUE(QTest::qWaitFor([&] { return typed && !QApplication::activeModalWidget(); },
                                zelt::test::kStateWaitMs));
    EXPECT_FALSE(accepted);
    EXPECT_EQ(owner.questions(), QStringList());
    EXPECT_EQ(owner.notices().join(u"\n"_s).toStdString(),
              (SayProject::WindowNotificationFileInUseHeadline() + u" | "_s +
               zelt::texts::fileInUseMessage(ownFile))
                  .toStdString());
    EXPECT_TRUE(openAfterNotice);
    EXPECT_EQ(filesState(ownFile), before);
    expectDatabasesWhole();
}

INSTANTIATE_TEST_SUITE_P(EverySaveDialog, OwnFileNamesTyped, ::testing::Values(kLogSaving, kDataExport));

} // namespace
