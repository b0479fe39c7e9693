#include "app_test_support.h"

#include "app/app.h"
#include "app/my_identity.h"
#include "platform/log.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenuBar>

namespace {

using zelt::test::logEntries;

const QStringList kWorkingFolders = {QStringLiteral("NewMailing"),
                                     QStringLiteral("ActiveMailing"),
                                     QStringLiteral("CurrentArchive"),
                                     QStringLiteral("CurrentTemplate"),
                                     QStringLiteral("CurrentScheduledMailing"),
                                     QStringLiteral("NewTemplate"),
                                     QStringLiteral("NewScheduledMailing")};

const QStringList kDatabaseFiles = {QStringLiteral("UserProfiles.db"),     QStringLiteral("MailingLists.db"),
                                    QStringLiteral("MailingTemplates.db"), QStringLiteral("Scheduler.db"),
                                    QStringLiteral("MailingLanguages.db"), QStringLiteral("MailArchive.db")};

void touch(const QString &path, const QByteArray &bytes = "scratch")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class Startup : public zelt::test::AppTest
{
};

TEST_F(Startup, onAnEmptyBaseFolderCreatesSettingsLogFoldersAndDatabasesAndShowsTheMainWindow)
{
    EXPECT_TRUE(App::Event_Open());

    EXPECT_TRUE(QFileInfo(MyIdentity::SettingsDatabasePath()).isFile());
    for (int n = 0; n <= 3; ++n)
        EXPECT_TRUE(QFileInfo(MyLog::logFilePath(n)).isFile()) << n;
    EXPECT_TRUE(QFileInfo(home.filePath(QStringLiteral("Workspace/Temporary"))).isDir());
    for (const QString &folder : kWorkingFolders)
        EXPECT_TRUE(QFileInfo(home.filePath(QStringLiteral("Workspace/%1/Attachments").arg(folder))).isDir())
            << folder.toStdString();
    for (const QString &file : kDatabaseFiles)
        EXPECT_TRUE(QFileInfo(home.filePath(QStringLiteral("Workspace/Databases/") + file)).isFile())
            << file.toStdString();

    const QStringList entries = logEntries();
    ASSERT_GE(entries.size(), 3);
    EXPECT_TRUE(entries.at(0).startsWith(QStringLiteral("Info | "))); // the new log file's first line
    EXPECT_EQ(entries.at(1), QStringLiteral("Info | Starting application. Hello :-)"));
    EXPECT_TRUE(entries.contains(
        QStringLiteral("Info | The folder ./Workspace/Temporary/ does not exist; creating a new one.")));
    EXPECT_TRUE(entries.contains(QStringLiteral(
        "Info | The folder ./Workspace/NewTemplate/Attachments/ does not exist; creating a new one.")));
    EXPECT_TRUE(entries.contains(QStringLiteral("Info | Software configuration loaded successfully.")));
    for (const QString &entry : entries)
        EXPECT_FALSE(entry.startsWith(QStringLiteral("Error"))) << entry.toStdString();

    QWidget *window = App::OpenMainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->objectName(), QStringLiteral("WMain"));
    auto *main = qobject_cast<QMainWindow *>(window);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->menuBar()->actions().size(), 6);
}

TEST_F(Startup, aSecondStartLoadsTheSavedSettingsAndKeepsTheFirstLaunchDate)
{
    ASSERT_TRUE(App::Event_Open());
    const QString firstLaunch = App::ConfigDetails().text(QStringLiteral("AppInitialExecutionDate"));
    // The confirmation secret is made at the first start and kept from then on.
    const QString secret = App::ConfigDetails().text(QStringLiteral("ConfirmationTokenSecret"));
    EXPECT_EQ(secret.size(), 64);
    App::ConfigDetails().set(QStringLiteral("AdminEMailAddress"), QStringLiteral("owner@example.org"));
    App::ConfigDetails().set(QStringLiteral("RemoteManagementRunAtStartup"), false);
    ASSERT_TRUE(MyIdentity::ConfigSave(true));
    EXPECT_EQ(zelt::test::runInMainLoop([] { App::Quit(0); }), 0);
    EXPECT_EQ(logEntries().constLast(), QStringLiteral("Info | Goodbye."));

    ASSERT_TRUE(App::Event_Open());
    EXPECT_EQ(App::ConfigDetails().text(QStringLiteral("AdminEMailAddress")),
              QStringLiteral("owner@example.org"));
    EXPECT_FALSE(App::ConfigDetails().boolean(QStringLiteral("RemoteManagementRunAtStartup"), true));
    EXPECT_EQ(App::ConfigDetails().text(QStringLiteral("AppInitialExecutionDate")), firstLaunch);
    EXPECT_EQ(App::ConfigDetails().text(QStringLiteral("ConfirmationTokenSecret")), secret);
    // Folders that exist already are not announced again.
    int announced = 0;
    for (const QString &entry : logEntries())
        announced += entry.contains(QStringLiteral("./Workspace/Temporary/ does not exist")) ? 1 : 0;
    EXPECT_EQ(announced, 1);
}

TEST_F(Startup, anUnreadableDatabaseFileIsKeptAndTheDatabasesCountAsNotReady)
{
    ASSERT_TRUE(App::Event_Open());
    EXPECT_TRUE(App::DatabasesReady());
    EXPECT_EQ(zelt::test::runInMainLoop([] { App::Quit(0); }), 0);

    const QString scheduler = home.filePath(QStringLiteral("Workspace/Databases/Scheduler.db"));
    QFile::remove(scheduler + QStringLiteral("-wal"));
    QFile::remove(scheduler + QStringLiteral("-shm"));
    const QByteArray damaged(4096, 'x');
    touch(scheduler, damaged);

    EXPECT_FALSE(App::Event_Open());
    EXPECT_FALSE(App::DatabasesReady());
    QFile file(scheduler);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), damaged);
}

TEST_F(Startup, emptiesTemporaryAndEveryAttachmentsFolderButNothingElse)
{
    ASSERT_TRUE(App::Event_Open());
    touch(home.filePath(QStringLiteral("Workspace/Temporary/File123")));
    touch(home.filePath(QStringLiteral("Workspace/Temporary/nested/deeper/file")));
    for (const QString &folder : kWorkingFolders)
        touch(home.filePath(QStringLiteral("Workspace/%1/Attachments/report.pdf").arg(folder)));
    touch(home.filePath(QStringLiteral("Workspace/NewMailing/notes.txt")));
    // A link in a staging folder goes, the folder it points to stays whole.
    touch(home.filePath(QStringLiteral("Outside/keep.txt")));
    ASSERT_TRUE(QFile::link(home.filePath(QStringLiteral("Outside")),
                            home.filePath(QStringLiteral("Workspace/NewTemplate/Attachments/link"))));

    ASSERT_TRUE(App::StartupTasks());

    EXPECT_TRUE(QDir(home.filePath(QStringLiteral("Workspace/Temporary")))
                    .isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    for (const QString &folder : kWorkingFolders)
        EXPECT_TRUE(QDir(home.filePath(QStringLiteral("Workspace/%1/Attachments").arg(folder)))
                        .isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
            << folder.toStdString();
    EXPECT_TRUE(QFileInfo::exists(home.filePath(QStringLiteral("Workspace/NewMailing/notes.txt"))));
    EXPECT_TRUE(QFileInfo::exists(home.filePath(QStringLiteral("Outside/keep.txt"))));
}

TEST_F(Startup, aDamagedSettingsDatabaseIsKeptAndTheRunGoesOnFromTheDefaults)
{
    touch(MyIdentity::SettingsDatabasePath(), QByteArray(2048, '\x13'));
    App::Event_Open();
    EXPECT_EQ(App::ConfigDetails().text(QStringLiteral("SMTPPort")), QStringLiteral("25"));
    EXPECT_EQ(QDir(zelt::platform::systemFolder())
                  .entryList({QStringLiteral("AppSettings.db.unreadable-*")})
                  .size(),
              1);
    EXPECT_TRUE(logEntries().contains(QStringLiteral("Info | Software configuration loaded successfully.")));
}

} // namespace
