/*
 * Tests the settings window's restore of database backup generation 1. The fixture starts a
 * program run and makes one backup generation, which holds an empty reply queue. It then queues
 * one reply in the live mail archive, so a restored file can be told apart from a live one by its
 * reply count. One test checks the captions of the restore buttons. One damages the backup or the
 * conditions case by case and expects the live files untouched. One confirms a restore and checks
 * the files, the log and the quit. ModalScript answers every question that comes up.
 */
#include "settings_test_support.h"

#include "another_program.h"

#include "app/app.h"
#include "engines/engine_registry.h"
#include "platform/log.h"
#include "platform/secret_keys.h"
#include "storage/backup.h"
#include "storage/database_files.h"
#include "storage/database_set.h"
#include "storage/file_checks.h"
#include "ui/settings/wmanage_configuration.h"

#include <QAbstractButton>
#include <QFile>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;
using zelt::storage::DatabaseFile;
using zelt::test::ModalScript;
using zelt::test::logText;
using zelt::test::textOf;
using zelt::test::typeInto;

namespace {

// Reads the whole file. A missing or unreadable file gives an empty array, so two missing files
// compare equal.
QByteArray bytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Counts the replies in the live mail archive. After SetUp this is 1, while generation 1 holds 0,
// which is how a restored file shows.
qint64 queuedReplies()
{
    return App::DBMailArchive().count(u"SELECT COUNT(*) FROM CommandMails"_s);
}

class BackupRestore : public zelt::test::SettingsWindowTest
{
protected:
    void SetUp() override
    {
        // A confirmed restore ends the program's run with its quit: each test has a run of its own, started
        // as the program starts it.
        ASSERT_TRUE(App::Event_Open());
        SettingsWindowTest::SetUp();
        // Generation 1 holds an empty reply queue; the live files then get one queued reply.
        App::ConfigDetails().set(u"DatabaseBackupInterval"_s, 1);
        ASSERT_TRUE(Databases::Backup({}));
        // The Scheduler file of generation 1 stands as proof that Backup wrote the generation
        // before the reply below is queued.
        ASSERT_TRUE(QFile::exists(zelt::storage::backupFilePath(DatabaseFile::Scheduler, 1)));
        insert(App::DBMailArchive(), "CommandMails",
               {{u"Identifier"_s, u"1"_s}, {u"RawMessage"_s, u"x"_s}, {u"AdditionDate"_s, u"2024-01-01 00:00:00"_s}});
        // The flag is cleared before the hook is installed, so a flag set during an earlier test
        // cannot carry into this one.
        statisticsStopped = false;
        WManageConfiguration::stopStatisticsHook() = [this] { statisticsStopped = true; };
    }
    void TearDown() override
    {
        // The hook's lambda captures this, which is gone once the fixture is destroyed, so the
        // hook is emptied before anything else can call it.
        WManageConfiguration::stopStatisticsHook() = {};
        SettingsWindowTest::TearDown();
    }

    bool statisticsStopped = false;
};

// SetUp made generation 1 and no generation 2. The second button therefore reads "No backup found"
// and is disabled, and the info line shows a real date instead of "-".
TEST_F(BackupRestore, backupControlsShowTheGenerationsFound)
{
    WManageConfiguration *window = WManageConfiguration::open();
    EXPECT_TRUE(textOf(*window, u"BBRestoreBackup1"_s).startsWith(u"Backup from "_s));
    EXPECT_TRUE(window->control(u"BBRestoreBackup1"_s)->isEnabled());
    EXPECT_EQ(textOf(*window, u"BBRestoreBackup2"_s), u"No backup found"_s);
    EXPECT_FALSE(window->control(u"BBRestoreBackup2"_s)->isEnabled());
    EXPECT_TRUE(textOf(*window, u"LBackupInfo"_s).startsWith(u"Last backup: "_s));
    EXPECT_NE(textOf(*window, u"LBackupInfo"_s), u"Last backup: -"_s);
}

// Each way a restore can be refused or fail: the notice or the error, the button usable again, the
// connections open and the live files as they were. Another program writing to a live file keeps it
// from being restored, and then none is.
TEST_F(BackupRestore, refusalsAndFailuresLeaveTheLiveFiles)
{
    // The intact bytes of both generation-1 files are kept so that each case can start again from
    // a whole backup.
    const QString scheduler = zelt::storage::backupFilePath(DatabaseFile::Scheduler, 1);
    const QString archive = zelt::storage::backupFilePath(DatabaseFile::MailArchive, 1);
    const QByteArray goodScheduler = bytes(scheduler);
    const QByteArray goodArchive = bytes(archive);
    // Rewrites both backup files from the kept bytes, which undoes whatever damage the previous
    // case did, including a deleted file.
    const auto restoreFile = [&] {
        QFile::remove(scheduler);
        QFile::remove(archive);
        QFile s(scheduler), a(archive);
        ASSERT_TRUE(s.open(QIODevice::WriteOnly) && a.open(QIODevice::WriteOnly));
        s.write(goodScheduler);
        a.write(goodArchive);
    };
    const auto write = [](const QString &path, const QByteArray &content) {
        QFile::remove(path);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    };
    // Builds a valid database with a table at the Scheduler backup path, but opens it with a key
    // other than the program's. The journal files it leaves beside that path are removed, so only
    // the main file is restored from.
    const auto otherKey = [&] {
        QFile::remove(scheduler);
        zelt::sql::Connection foreign;
        ASSERT_TRUE(foreign.open(scheduler, QByteArrayLiteral("another key")));
        ASSERT_TRUE(foreign.execute(u"CREATE TABLE t (a)"_s));
        ASSERT_TRUE(foreign.commit());
        foreign.close();
        QFile::remove(scheduler + u"-wal"_s);
        QFile::remove(scheduler + u"-shm"_s);
    };

    // The held connection keeps the live MailArchive file in a write transaction for as long as it
    // exists. Each case resets it first, so the hold covers only the case that sets it.
    std::optional<zelt::test::HeldConnections> writer;
    const auto anotherProgramWrites = [&] {
        writer.emplace(QStringList{zelt::storage::databaseFilePath(DatabaseFile::MailArchive)},
                       zelt::platform::databaseKey(), zelt::test::HeldConnections::WriteTransaction);
        ASSERT_TRUE(writer->held());
    };

    // In the answers, BBAction1 confirms the restore question, BBAction closes the one-button
    // notice and BBAction2 declines. Cases with no answers rely on ModalScript clicking the
    // cancelling button of the notice.
    const struct
    {
        const char *name;
        std::function<void()> damage;
        QStringList answers;
        QStringList expectedDialogues;
        const char *logged; // an Error line expected to contain this
    } cases[] = {
        {"missing file", [&] { QFile::remove(archive); }, {}, {u"WGenericOneButtonDialogue: Backup files are incomplete !"_s}, nullptr},
        {"busy", [] { zelt::engines::EngineRegistry::instance().setActive(zelt::engines::EngineMember::TimerThreadRemoteManagement, true); },
         {}, {u"WGenericOneButtonDialogue: Running background tasks detected !"_s}, nullptr},
        {"declined", [] {}, {u"BBAction2"_s}, {u"WGenericTwoButtonDialogue: Do you want to restore the database backups ?"_s}, nullptr},
        {"garbage", [&] { write(scheduler, QByteArray(4096, 'g')); }, {u"BBAction1"_s, u"BBAction"_s},
         {u"WGenericTwoButtonDialogue: Do you want to restore the database backups ?"_s,
          u"WGenericOneButtonDialogue: The backup cannot be restored now !"_s},
         "Scheduler.db.backup1 is no whole database"},
        {"truncated", [&] { write(archive, goodArchive.left(goodArchive.size() / 2)); }, {u"BBAction1"_s, u"BBAction"_s},
         {u"WGenericTwoButtonDialogue: Do you want to restore the database backups ?"_s,
          u"WGenericOneButtonDialogue: The backup cannot be restored now !"_s},
         "MailArchive.db.backup1 is no whole database"},
        {"another key", otherKey, {u"BBAction1"_s, u"BBAction"_s},
         {u"WGenericTwoButtonDialogue: Do you want to restore the database backups ?"_s,
          u"WGenericOneButtonDialogue: The backup cannot be restored now !"_s},
         "Scheduler.db.backup1 is no whole database"},
        {"another program writes", anotherProgramWrites, {u"BBAction1"_s, u"BBAction"_s},
         {u"WGenericTwoButtonDialogue: Do you want to restore the database backups ?"_s,
          u"WGenericOneButtonDialogue: The backup cannot be restored now !"_s},
         "MailArchive.db is held by another program"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The held transaction is released before the backup files are rewritten and the next
        // case's damage is applied.
        writer.reset();
        restoreFile();
        // Resetting the registry switches off the engine that the busy case made active.
        zelt::engines::EngineRegistry::instance().reset();
        c.damage();
        WManageConfiguration *window = WManageConfiguration::open();
        {
            // The script lives in its own scope, so its timer stops before the checks after the
            // click.
            ModalScript answers(c.answers);
            QTest::mouseClick(window->control<QAbstractButton>(u"BBRestoreBackup1"_s), Qt::LeftButton);
            EXPECT_EQ(answers.answered(), c.expectedDialogues);
        }
        // These outcomes hold for every case: the button usable again, no forced quit, the archive
        // open and still holding its one live reply.
        EXPECT_TRUE(window->control(u"BBRestoreBackup1"_s)->isEnabled());
        EXPECT_FALSE(App::DataExchange().boolean(u"ForcedQuit"_s, false));
        EXPECT_TRUE(App::DBMailArchive().isOpen());
        EXPECT_EQ(queuedReplies(), 1);
        // Only cases that reach the restore attempt log an error. The last matching line is taken,
        // so a line logged by an earlier case cannot satisfy this case.
        if (c.logged) {
            const QStringList errors =
                logText().split(u'\n').filter(u"Error | WManageConfiguration.RestoreBackup: "_s);
            const QString line = errors.isEmpty() ? QString() : errors.last();
            EXPECT_TRUE(line.contains(QLatin1String(c.logged))) << logText().toStdString();
            // A refused restore leaves no half-written replacement beside the live Scheduler file.
            EXPECT_FALSE(QFile::exists(zelt::storage::databaseFilePath(DatabaseFile::Scheduler) + u".restore-new"_s));
        }
        // Each case opens a fresh window, so the previous one is deleted here.
        delete window;
    }
    EXPECT_FALSE(logText().contains(u"successfully restored"_s));
}

// A confirmed restore: the statistics stopped first, the live files replaced by the generation (no old
// journal left beside them), the Info line, the notice, and the quit without questions, which makes no
// backup of its own.
TEST_F(BackupRestore, restoreReplacesTheFilesAndQuits)
{
    // The generation's bytes are recorded before the restore, so it can be shown afterwards that
    // the restore read the backup without changing it.
    const QList<DatabaseFile> files = zelt::storage::allDatabaseFiles();
    QHash<int, QByteArray> generation;
    for (DatabaseFile file : files)
        generation.insert(int(file), bytes(zelt::storage::backupFilePath(file, 1)));
    App::ConfigDetails().set(u"LastDatabaseBackup"_s, QString()); // a backup would be due at the quit

    WManageConfiguration *window = WManageConfiguration::open();
    // The unsaved edit must not bring up a save question: only the two answers below are expected,
    // because the quit asks nothing.
    typeInto(*window, u"TFMailOrganization"_s, u"unsaved edit"_s);
    ModalScript answers({u"BBAction1"_s, u"BBAction"_s});
    QTest::mouseClick(window->control<QAbstractButton>(u"BBRestoreBackup1"_s), Qt::LeftButton);
    EXPECT_EQ(answers.answered(),
              (QStringList{u"WGenericTwoButtonDialogue: Do you want to restore the database backups ?"_s,
                           u"WGenericOneButtonDialogue: Backup successfully restored - restart now !"_s}));
    EXPECT_TRUE(statisticsStopped);
    EXPECT_TRUE(App::DataExchange().boolean(u"ForcedQuit"_s, false));
    EXPECT_TRUE(logText().contains(u"Info | Internal databases successfully restored from backup."_s));
    EXPECT_TRUE(logText().contains(u"Info | Goodbye."_s));
    for (DatabaseFile file : files) {
        const QString live = zelt::storage::databaseFilePath(file);
        SCOPED_TRACE(live.toStdString());
        EXPECT_FALSE(QFile::exists(live + u"-wal"_s));
        EXPECT_FALSE(QFile::exists(live + u".restore-old"_s));
        EXPECT_EQ(bytes(zelt::storage::backupFilePath(file, 1)), generation.value(int(file)));
        // No generation 2 exists, so the quit made no backup, although the empty
        // LastDatabaseBackup made one due.
        EXPECT_FALSE(QFile::exists(zelt::storage::backupFilePath(file, 2)));
        QString error;
        EXPECT_TRUE(zelt::storage::checkWholeDatabase(live, file, &error)) << error.toStdString();
    }
    zelt::sql::Connection restored;
    QString openError;
    // The restored archive holds 0 queued replies, the content of generation 1, not the 1 reply of
    // the replaced live file.
    ASSERT_TRUE(zelt::storage::openDatabaseFile(restored, DatabaseFile::MailArchive, &openError));
    EXPECT_EQ(restored.count(u"SELECT COUNT(*) FROM CommandMails"_s), 0);
}

} // namespace
