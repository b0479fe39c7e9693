// The backup at the quit and the restore of a backup generation as the program is assembled, beside
// another program that has the database files open, and the start after a crash cut either of them short.

#include "another_program.h"
#include "app_test_support.h"
#include "disk_damage.h"
#include "held_rows_read.h"
#include "modal_answerer.h"
#include "program_fixture.h"
#include "settings_restore.h"

#include "app/app.h"
#include "app/generic_dialogues.h"
#include "platform/durable_files.h"
#include "platform/paths.h"
#include "platform/secret_keys.h"
#include "storage/backup.h"
#include "storage/database_set.h"
#include "storage/databases.h"
#include "storage/date_time.h"
#include "storage/file_checks.h"
#include "storage/restore.h"
#include "storage/sql/connection.h"
#include "storage/sql/content_copy.h"
#include "texts/composition.h"
#include "ui/aux/error_windows.h"
#include "ui/common/controls.h"
#include "ui/preview/preview_loader.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTabBar>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <functional>
#include <optional>
#include <ostream>

#include <gtest/gtest-spi.h>

using namespace Qt::StringLiterals;
using zelt::storage::DatabaseFile;
using zelt::test::logEntries;
using zelt::test::Program;
using zelt::test::restoreAsTold;
using zelt::test::restoreThroughTheSettingsWindow;

namespace {

QString path(DatabaseFile file)
{
    return zelt::storage::databaseFilePath(file);
}

QString askOther(const QString &file, const QString &query)
{
    return zelt::test::askAnotherProgram(file, zelt::platform::databaseKey(), query);
}

// The first column of the query's first row in the file, read through a connection of this process that
// writes nothing to it; the engine's reason when it cannot be read.
QString valueIn(const QString &file, const QString &query)
{
    zelt::sql::Connection connection;
    if (!connection.open(file, zelt::platform::databaseKey(), zelt::sql::OpenMode::ReadOnly))
        return u"(does not open: "_s + connection.errorMessage() + u')';
    zelt::sql::RecordSet rows = connection.select(query);
    if (connection.hasError())
        return u"("_s + connection.errorMessage() + u')';
    return rows.eof() ? u"(no row)"_s : rows.field(rows.columns().value(0));
}

bool logHas(const QString &text)
{
    for (const QString &entry : logEntries()) {
        if (entry.contains(text))
            return true;
    }
    return false;
}

// Whether a line of the log begins with start and holds text further on.
bool logLineHas(const QString &start, const QString &text)
{
    for (const QString &entry : logEntries()) {
        const qsizetype at = entry.indexOf(start);
        if (at >= 0 && entry.indexOf(text, at + start.size()) >= 0)
            return true;
    }
    return false;
}

// Files of the databases folder and the backups folder whose names end in one of the endings.
QStringList leftovers(const QStringList &endings)
{
    QStringList found;
    for (const QString &folder : {zelt::storage::databaseFolder(), zelt::storage::backupFolder()}) {
        for (const QString &name : QDir(folder).entryList(QDir::Files)) {
            for (const QString &ending : endings) {
                if (name.endsWith(ending))
                    found.append(name);
            }
        }
    }
    return found;
}

// ---- the backup at the quit -------------------------------------------------------------------------

// What another program does with one of the files while the program quits with a backup due.
struct BesideCase
{
    const char *name;
    DatabaseFile file;
    zelt::test::HeldConnections::Transaction transaction;
    // Whether the backup waits for the other program (it keeps the file from being compacted), so that its
    // progress window comes up; the other program lets go once it has.
    bool waits;
};

const BesideCase kBesideCases[] = {
    {"a read transaction", DatabaseFile::UserProfiles, zelt::test::HeldConnections::ReadTransaction, false},
    {"a write transaction", DatabaseFile::MailingLanguages, zelt::test::HeldConnections::WriteTransaction,
     true},
};

// Another program reads or writes one file while a backup is due at the quit: a whole generation of six
// checked copies is written all the same, holding what was committed before, and a backup held up shows
// its progress meanwhile.
TEST_F(Program, aBackupAtTheQuitBesideAnotherProgramWritesAWholeGeneration)
{
    for (const BesideCase &c : kBesideCases) {
        SCOPED_TRACE(c.name);
        for (DatabaseFile file : zelt::storage::backupOrder()) {
            for (int generation = 1; generation <= 3; ++generation)
                QFile::remove(zelt::storage::backupFilePath(file, generation));
        }
        ASSERT_NE(openMainWindow(), nullptr);
        App::ConfigDetails().set(u"LastDatabaseBackup"_s, QString());
        const QString address = QString::fromLatin1(c.name).replace(u' ', u'-') + u"@zelt.test"_s;
        ASSERT_TRUE(App::DBUserProfiles().insertRecord(u"UserProfiles"_s, {{u"EMailAddress"_s, address}}));
        ASSERT_TRUE(App::DBUserProfiles().commit());
        zelt::test::HeldConnections other({path(c.file)}, zelt::platform::databaseKey(), c.transaction);
        ASSERT_TRUE(other.held());

        bool progressShown = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (shownWindow(u"WWorkProgress"_s) && !progressShown) {
                progressShown = true;
                other.release();
            }
        });
        watch.start(10);
        zelt::test::ModalAnswerer answers;
        EXPECT_EQ(zelt::test::runInMainLoop([] { App::Quit(0); }), 0);
        watch.stop();

        EXPECT_EQ(answers.answered(), QStringList()) << "no notice";
        EXPECT_TRUE(logHas(u"Info | Internal database backup successfully completed."_s));
        EXPECT_FALSE(logHas(u"Error | Databases.Backup"_s));
        if (c.waits) {
            EXPECT_TRUE(progressShown);
        }
        for (DatabaseFile file : zelt::storage::backupOrder()) {
            const QString copy = zelt::storage::backupFilePath(file, 1);
            SCOPED_TRACE(copy.toStdString());
            QString error;
            EXPECT_TRUE(zelt::storage::checkWholeDatabase(copy, file, &error)) << error.toStdString();
        }
        EXPECT_EQ(valueIn(zelt::storage::backupFilePath(DatabaseFile::UserProfiles, 1),
                          u"SELECT COUNT(*) FROM UserProfiles WHERE EMailAddress = '"_s + address + u'\''),
                  u"1"_s);
        EXPECT_EQ(leftovers({u"-new"_s, u".pending"_s}), QStringList());
        other.release();
        ASSERT_TRUE(App::Event_Open());
    }
}

// What keeps the backup from being written.
struct BackupFault
{
    const char *name;
    std::function<void()> make;
    const char *reason; // what the notice and the log line say
};

// A backup that cannot be written at the quit is told in a notice before the program ends, naming the
// reason; the earlier generation stays as it was and the backup stays due.
TEST_F(Program, aBackupThatCannotBeWrittenIsToldInANoticeBeforeTheProgramEnds)
{
    App::ConfigDetails().set(u"DatabaseBackupInterval"_s, 1);
    ASSERT_TRUE(Databases::Backup({}));
    const QString earlier = zelt::storage::backupFilePath(DatabaseFile::Scheduler, 1);
    const QByteArray earlierBytes = zelt::test::fileBytes(earlier);
    const BackupFault faults[] = {
        {"a folder stands where a copy goes",
         [] {
             QDir().mkpath(zelt::storage::backupFilePath(DatabaseFile::MailingTemplates, 1) + u"-new/x"_s);
         },
         "MailingTemplates.db: the copy cannot be created"},
        {"the backups folder is a file",
         [] {
             const QString folder = zelt::storage::backupFolder();
             QDir(folder).removeRecursively();
             QFile file(folder);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         },
         "cannot create the folder"},
    };
    for (const BackupFault &fault : faults) {
        SCOPED_TRACE(fault.name);
        ASSERT_NE(openMainWindow(), nullptr);
        App::ConfigDetails().set(u"LastDatabaseBackup"_s, QString());
        fault.make();
        QString notice;
        zelt::test::answerNextModal([&](QWidget *modal) {
            notice = zelt::test::labelText(modal, u"LHeadline"_s) + u" | "_s +
                     zelt::test::labelText(modal, u"LMessage"_s);
            zelt::test::clickButton(modal, u"BBAction"_s);
        });
        EXPECT_EQ(zelt::test::runInMainLoop([] { App::Quit(0); }), 0);

        EXPECT_TRUE(notice.startsWith(
            u"The databases could not be backed up ! | No backup was made at this quit: "_s))
            << notice.toStdString();
        EXPECT_TRUE(notice.contains(QLatin1String(fault.reason))) << notice.toStdString();
        EXPECT_TRUE(logHas(u"Error | Databases.Backup: "_s + QLatin1String(fault.reason)))
            << logEntries().join(u'\n').toStdString();
        EXPECT_TRUE(logEntries().constLast().endsWith(u"Goodbye."_s));
        EXPECT_TRUE(App::ConfigDetails().text(u"LastDatabaseBackup"_s).isEmpty()) << "the backup stays due";
        if (QFileInfo(zelt::storage::backupFolder()).isDir()) {
            EXPECT_EQ(zelt::test::fileBytes(earlier), earlierBytes);
        }
        ASSERT_TRUE(App::Event_Open());
    }
}

// ---- the program started again -----------------------------------------------------------------------

// The program itself, started as a user starts it on the test's base folder; it notes its start's steps
// in the file timeline.
void startProgram(QProcess &program, const QString &timeline)
{
    QFile::remove(timeline);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"ZELT_STARTUP_TIMELINE"_s, timeline);
    zelt::test::startProgram(program, QStringLiteral(ZELT_EXECUTABLE), zelt::platform::baseFolder(),
                             environment);
}

bool mainWindowShown(const QString &timeline)
{
    return zelt::test::fileBytes(timeline).contains("main window shown");
}

// Starts the program and waits until its main window is shown; empty when it was, else what the program
// said on its error output.
QString startUntilShown(QProcess &program, const QString &timeline)
{
    startProgram(program, timeline);
    if (program.waitForStarted(zelt::test::kStateWaitMs) &&
        zelt::test::waitFor([&] { return mainWindowShown(timeline); }, 60000))
        return {};
    return u"(not shown) "_s + QString::fromLocal8Bit(program.readAllStandardError());
}

int linesWith(const QString &text)
{
    int lines = 0;
    for (const QString &entry : logEntries())
        lines += entry.contains(text) ? 1 : 0;
    return lines;
}

// ---- the restore beside another program -------------------------------------------------------------

// Another program keeps a read transaction open on two files across a restore. The restored content
// reaches the very files it holds open: the restarted program writes to them, the other program's end
// takes nothing from under it, and what it wrote is there after it has been killed.
TEST_F(Program, aRestoreBesideAnotherProgramReachesTheFilesItHoldsOpen)
{
    const QString mailing = u"12345678"_s;
    zelt::sql::Connection &profiles = App::DBUserProfiles();
    zelt::sql::Connection &archive = App::DBMailArchive();
    // Generation 1 holds a profile and a mailing that was being sent; the live files then lose both.
    ASSERT_TRUE(profiles.insertRecord(u"UserProfiles"_s, {{u"EMailAddress"_s, u"kept@zelt.test"_s}}));
    ASSERT_TRUE(profiles.commit());
    ASSERT_TRUE(archive.insertRecord(u"Archive"_s, {{u"Identifier"_s, mailing},
                                                    {u"Subject"_s, u"News"_s},
                                                    {u"Attachments"_s, u"None"_s},
                                                    {u"RedidazAtatus"_s, u"ACTIVE"_s},
                                                    {u"AdditionDate"_s, u"2024-01-01 00:00:00"_s}}));
    ASSERT_TRUE(archive.commit());
    App::ConfigDetails().set(u"DatabaseBackupInterval"_s, 1);
    ASSERT_TRUE(Databases::Backup({}));
    ASSERT_TRUE(profiles.execute(u"DELETE FROM UserProfiles"_s));
    ASSERT_TRUE(profiles.commit());
    ASSERT_TRUE(archive.execute(u"UPDATE Archive SET RedidazAtatus = 'OK'"_s));
    ASSERT_TRUE(archive.commit());

    zelt::test::HeldConnections other({path(DatabaseFile::UserProfiles), path(DatabaseFile::MailArchive)},
                                      zelt::platform::databaseKey(),
                                      zelt::test::HeldConnections::ReadTransaction);
    ASSERT_TRUE(other.held());
    ASSERT_NE(openMainWindow(), nullptr);
    ASSERT_TRUE(App::ShowWindow(u"WManageConfiguration"_s));
    QWidget *settings = shownWindow(u"WManageConfiguration"_s);
    ASSERT_NE(settings, nullptr);
    auto *restore = settings->findChild<QAbstractButton *>(u"BBRestoreBackup1"_s);
    ASSERT_NE(restore, nullptr);
    {
        zelt::test::Answers answers({u"BBAction1"_s, u"BBAction"_s}, zelt::test::Answers::Unexpected::Fail);
        restore->click();
        EXPECT_EQ(answers.asked(), (QStringList{u"Do you want to restore the database backups ?"_s,
                                                u"Backup successfully restored - restart now !"_s}));
    }
    ASSERT_TRUE(logHas(u"Info | Internal databases successfully restored from backup."_s))
        << logEntries().join(u'\n').toStdString();

    // The restarted program pauses the restored mailing at its start: a write to a file the other program
    // still holds open.
    const QString timeline = home.filePath(u"Timeline.txt"_s);
    QProcess program;
    ASSERT_EQ(startUntilShown(program, timeline), QString());
    ASSERT_EQ(linesWith(u"the mailing "_s + mailing + u" was interrupted"_s), 1);
    other.release();
    EXPECT_EQ(zelt::test::deletedFilesHeldOpen(pid_t(program.processId()), home.path()), QStringList());
    zelt::test::killProgram(program);

    EXPECT_EQ(askOther(path(DatabaseFile::MailArchive),
                       u"SELECT RedidazAtatus FROM Archive WHERE Identifier = '"_s + mailing + u'\''),
              u"PAUSED"_s);
    EXPECT_EQ(askOther(path(DatabaseFile::UserProfiles),
                       u"SELECT COUNT(*) FROM UserProfiles WHERE EMailAddress = 'kept@zelt.test'"_s),
              u"1"_s);
    // The next start finds the mailing paused already.
    ASSERT_EQ(startUntilShown(program, timeline), QString());
    zelt::test::killProgram(program);
    EXPECT_EQ(linesWith(u"the mailing "_s + mailing + u" was interrupted"_s), 1);
}

// The pages whose rows the window reads ahead at its opening.
constexpr Databases::ContentsPages kRecordPages =
    Databases::ContentsPage::UserProfiles | Databases::ContentsPage::Lists |
    Databases::ContentsPage::Archive | Databases::ContentsPage::Languages |
    Databases::ContentsPage::Templates | Databases::ContentsPage::Scheduler;

// The owner restores a backup while the window still fills its pages after the start (their rows read
// ahead on threads of their own). The pages wait while the restore has the window's connections closed:
// no page reads a closed connection, so no database error comes up beside the restore's own questions.
TEST_F(Program, aRestoreWhileThePagesAreStillFilledTellsOfNoDatabaseError)
{
    App::ConfigDetails().set(u"DatabaseBackupInterval"_s, 1);
    ASSERT_TRUE(Databases::Backup({}));
    zelt::test::HeldProfilesRead held;
    WMain *window = openMainWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(zelt::test::waitFor([&] { return held.read(Databases::ContentsPage::UserProfiles); }));
    ASSERT_TRUE(window->waitingPages().testFlag(Databases::ContentsPage::UserProfiles));
    ASSERT_TRUE(App::ShowWindow(u"WManageConfiguration"_s));
    QWidget *settings = shownWindow(u"WManageConfiguration"_s);
    ASSERT_NE(settings, nullptr);
    auto *restore = settings->findChild<QAbstractButton *>(u"BBRestoreBackup1"_s);
    ASSERT_NE(restore, nullptr);
    // The rows read ahead reach the window once the restore has closed its connections.
    QTimer release;
    QObject::connect(&release, &QTimer::timeout, [&] {
        if (!Databases::Connected())
            held.release();
    });
    release.start(1);
    const qsizetype linesBefore = logEntries().size();
    {
        zelt::test::Answers answers({u"BBAction1"_s, u"BBAction"_s}, zelt::test::Answers::Unexpected::Fail);
        restore->click();
        EXPECT_EQ(answers.asked(), (QStringList{u"Do you want to restore the database backups ?"_s,
                                                u"Backup successfully restored - restart now !"_s}));
    }
    ASSERT_TRUE(zelt::test::waitFor([&] { return held.read(kRecordPages); }));
    zelt::test::ModalAnswerer others;
    QTest::qWait(500); // the pages' turns come while nothing else happens
    EXPECT_EQ(others.answered(), QStringList());
    const QStringList lines = logEntries().mid(linesBefore);
    EXPECT_EQ(lines.filter(u"Error |"_s), QStringList()) << lines.join(u'\n').toStdString();
    EXPECT_NE(window->waitingPages(), Databases::ContentsPages()) << "the pages wait for the connections";
}

// ---- the restore over damage --------------------------------------------------------------------------

// Writes bytes over the file at path.
void overwrite(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The window's connection to the file.
zelt::sql::Connection &windowConnection(DatabaseFile file)
{
    switch (file) {
    case DatabaseFile::UserProfiles:
        return App::DBUserProfiles();
    case DatabaseFile::MailingLists:
        return App::DBMailingLists();
    case DatabaseFile::MailingTemplates:
        return App::DBMailingTemplates();
    case DatabaseFile::Scheduler:
        return App::DBScheduler();
    case DatabaseFile::MailingLanguages:
        return App::DBMailingLanguages();
    case DatabaseFile::MailArchive:
        break;
    }
    return App::DBMailArchive();
}

// Every live file and every file of backup generation 1 holds a table Mark with one row: "backup" in the
// generation, "live" in the live files; the program runs with its connections open.
class DamagedRestore : public Program
{
protected:
    void SetUp() override
    {
        Program::SetUp();
        if (HasFatalFailure())
            return;
        App::ConfigDetails().set(u"DatabaseBackupInterval"_s, 1);
        // The archive's clean-up is due at every quit, also the one that ends a restore.
        App::ConfigDetails().set(u"MailArchiveCleanup"_s, 1);
        backUp();
    }

    // Writes generation 1 anew from the live files, marked "backup"; the live files are marked "live"
    // afterwards.
    static void backUp()
    {
        setMarks(u"backup"_s);
        App::ConfigDetails().set(u"LastDatabaseBackup"_s, QString());
        ASSERT_TRUE(Databases::Backup({})) << logEntries().join(u'\n').toStdString();
        setMarks(u"live"_s);
    }

    // 300 profiles, enough for a table of many pages, in the backup and in the live file, where each is
    // changed afterwards.
    static void profilesBackedUpAndChanged()
    {
        zelt::sql::Connection &profiles = App::DBUserProfiles();
        for (int i = 0; i < 300; ++i)
            ASSERT_TRUE(
                profiles.insertRecord(u"UserProfiles"_s, {{u"EMailAddress"_s, u"p%1@zelt.test"_s.arg(i)},
                                                          {u"FirstName"_s, QString(40, u'n')}}));
        ASSERT_TRUE(profiles.commit());
        backUp();
        ASSERT_TRUE(profiles.execute(u"UPDATE UserProfiles SET FirstName = 'changed'"_s));
        ASSERT_TRUE(profiles.commit());
    }

    // The restore through the settings window (asked: what it asked) brought the backup into the six live
    // files, the profiles' file included, which is whole; the program started again opens the restored
    // files without a database error.
    void expectTheBackupRestored(const QStringList &asked)
    {
        ASSERT_EQ(asked.size(), 2) << asked.join(u'\n').toStdString();
        EXPECT_TRUE(asked.at(1).startsWith(u"Backup successfully restored - restart now !"_s))
            << asked.join(u'\n').toStdString();
        const QString live = path(DatabaseFile::UserProfiles);
        EXPECT_EQ(marks(), QStringList(6, u"backup"_s));
        EXPECT_EQ(askOther(live, u"SELECT COUNT(*) FROM UserProfiles WHERE FirstName = 'changed'"_s), u"0"_s);
        EXPECT_EQ(askOther(live, u"SELECT COUNT(*) FROM UserProfiles WHERE EMailAddress LIKE 'p%'"_s),
                  u"300"_s);
        EXPECT_EQ(zelt::test::quickCheck(live, zelt::platform::databaseKey()), u"ok"_s);
        EXPECT_FALSE(QFileInfo::exists(zelt::storage::restoreMarkerPath()));
        // The quit that ends the restore has nothing of this run to clean up or to back up, and warns of
        // nothing.
        EXPECT_EQ(logEntries().filter(u"Warning |"_s).filter(u"MailArchiveCleanup"_s), QStringList());
        EXPECT_EQ(logEntries().filter(u"Warning | Databases.Backup"_s), QStringList());

        const qsizetype linesBefore = logEntries().size();
        const QString timeline = home.filePath(u"Timeline.txt"_s);
        QProcess program;
        ASSERT_EQ(startUntilShown(program, timeline), QString());
        zelt::test::killProgram(program);
        const QStringList lines = logEntries().mid(linesBefore);
        EXPECT_EQ(lines.filter(u"Error |"_s), QStringList()) << lines.join(u'\n').toStdString();
    }

    static void setMarks(const QString &mark)
    {
        for (DatabaseFile file : zelt::storage::backupOrder()) {
            zelt::sql::Connection &connection = windowConnection(file);
            ASSERT_TRUE(connection.execute(u"CREATE TABLE IF NOT EXISTS Mark (v)"_s));
            ASSERT_TRUE(connection.execute(u"DELETE FROM Mark"_s));
            ASSERT_TRUE(connection.execute(u"INSERT INTO Mark VALUES (?)"_s, {mark}));
            ASSERT_TRUE(connection.commit()) << connection.errorMessage().toStdString();
        }
    }
    // The marks of the six live files as another program reads them.
    static QStringList marks()
    {
        QStringList found;
        for (DatabaseFile file : zelt::storage::backupOrder())
            found.append(askOther(path(file), u"SELECT v FROM Mark"_s));
        return found;
    }
};

// A damaged file is the usual reason to restore: a live file with a damaged inner page (its first page
// is whole, so the program starts) takes the backup all the same, beside another program that holds one
// of the other files open, and the next start of the program shows the restored data.
TEST_F(DamagedRestore, aLiveFileDamagedOnAnInnerPageTakesTheBackup)
{
    // The copy into the live file overwrites its last page, one of the profiles' table.
    profilesBackedUpAndChanged();
    zelt::sql::Connection &profiles = App::DBUserProfiles();
    zelt::sql::RecordSet layout = profiles.select(u"PRAGMA page_size"_s);
    const int pageSize = layout.field(layout.columns().value(0)).toInt();
    ASSERT_GT(pageSize, 0);
    Databases::Disconnect();
    const QString live = path(DatabaseFile::UserProfiles);
    ASSERT_TRUE(zelt::test::damagePage(live, QFileInfo(live).size() / pageSize, pageSize));
    ASSERT_NE(zelt::test::quickCheck(live, zelt::platform::databaseKey()), u"ok"_s);
    ASSERT_TRUE(Databases::Connect());

    zelt::test::HeldConnections other({path(DatabaseFile::MailArchive)}, zelt::platform::databaseKey(),
                                      zelt::test::HeldConnections::ReadTransaction);
    ASSERT_TRUE(other.held());
    expectTheBackupRestored(restoreThroughTheSettingsWindow());
    EXPECT_TRUE(logLineHas(u"Warning | Databases.Restore: UserProfiles.db had pages that no longer read"_s,
                           u"it was emptied before the backup was written into it"_s));
    other.release();
}

// A live file cut short (its header promises more pages than it has, as a crash or a full disk can leave
// it), at a page boundary or within a page, is damage like a page that does not read: it takes the backup
// through the settings window all the same, and the next start of the program shows the restored data.
class CutLiveFile : public DamagedRestore, public ::testing::WithParamInterface<int>
{
};

TEST_P(CutLiveFile, takesTheBackup)
{
    profilesBackedUpAndChanged();
    const QString live = path(DatabaseFile::UserProfiles);
    ASSERT_GT(zelt::test::cutShort(live, zelt::platform::databaseKey(), GetParam()), 4);
    ASSERT_NE(zelt::test::quickCheck(live, zelt::platform::databaseKey()), u"ok"_s);
    expectTheBackupRestored(restoreThroughTheSettingsWindow());
    // A page cut through does not read: the file was emptied first.
    EXPECT_EQ(logLineHas(u"Warning | Databases.Restore: UserProfiles.db had pages that no longer read"_s,
                         u"it was emptied before the backup was written into it"_s),
              GetParam() != 0);
    // Either way the log tells that the file was cut short and written anew.
    EXPECT_TRUE(logLineHas(u"Warning | Databases.Restore: UserProfiles.db was cut short"_s,
                           u"the backup is written into it anew"_s))
        << logEntries().join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cuts, CutLiveFile, ::testing::Values(0, 517), [](const auto &info) {
    return info.param == 0 ? std::string("AtAPageBoundary") : std::string("WithinAPage");
});

// A backup file that is no whole database of the program refuses the restore with a notice naming it (and
// no other file), and the six live files stay as they were: the check reads every page the restore would,
// also those the engine's quick check passes over, and needs the file's tables.
TEST_F(DamagedRestore, aBackupFileThatIsNoWholeDatabaseIsRefusedAndChangesNothing)
{
    const struct
    {
        const char *name;
        DatabaseFile file;
        std::function<void(const QString &backup)> damage;
    } cases[] = {
        {"an empty file", DatabaseFile::MailingLanguages,
         [](const QString &backup) { overwrite(backup, {}); }},
        {"bytes that are no database", DatabaseFile::UserProfiles,
         [](const QString &backup) { overwrite(backup, QByteArray(4096, 'x')); }},
        {"a free page damaged", DatabaseFile::Scheduler,
         [](const QString &backup) {
             ASSERT_NE(zelt::test::damageAFreePage(backup, zelt::platform::databaseKey()), 0);
         }},
        {"a table missing", DatabaseFile::MailingLists,
         [](const QString &backup) {
             zelt::sql::Connection connection;
             ASSERT_TRUE(
                 connection.open(backup, zelt::platform::databaseKey(), zelt::sql::OpenMode::MustExist));
             ASSERT_TRUE(connection.execute(u"DROP TABLE Lists"_s));
             ASSERT_TRUE(connection.commit());
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString backup = zelt::storage::backupFilePath(c.file, 1);
        const QByteArray whole = zelt::test::fileBytes(backup);
        QFile(backup).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        c.damage(backup);

        const QStringList asked = restoreThroughTheSettingsWindow();
        ASSERT_EQ(asked.size(), 2) << asked.join(u'\n').toStdString();
        EXPECT_TRUE(asked.at(1).startsWith(u"The backup cannot be restored now ! | The backup file "_s +
                                           backup + u" is no whole database"_s))
            << asked.at(1).toStdString();
        EXPECT_TRUE(asked.at(1).contains(u"choose another one. Nothing has been changed"_s))
            << asked.at(1).toStdString();
        // The restore's own copy of the backup is gone by then: only the backup file is named.
        EXPECT_FALSE(asked.at(1).contains(u".restore-new"_s)) << asked.at(1).toStdString();
        EXPECT_EQ(marks(), QStringList(6, u"live"_s));
        EXPECT_EQ(leftovers({u".restore-new"_s, u".pending"_s}), QStringList());
        EXPECT_TRUE(App::DBUserProfiles().isOpen());
        closeOtherWindows();
        overwrite(backup, whole);
    }
}

// A restore test that meets a question it does not expect (one beyond its answers, or one without the
// button it means to click) fails at once, naming the question, and the question is cancelled, so the test
// goes on to its end instead of waiting for its time to run out.
TEST_F(Program, aQuestionARestoreTestDoesNotExpectFailsItAtOnceNamingTheQuestion)
{
    const struct
    {
        QStringList answers;
        const char *failure;
    } cases[] = {
        {{}, "a question the test does not expect: Not expected | Its message"},
        {{u"BBAction1"_s},
         "a question the test does not expect (no button BBAction1): Not expected | Its message"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.failure);
        zelt::test::Answers answers(c.answers, zelt::test::Answers::Unexpected::Fail);
        EXPECT_NONFATAL_FAILURE(
            WGenericOneButtonDialogue::ShowMe(nullptr, u"Not expected"_s, u"Its message"_s, u"Okay"_s),
            c.failure);
        EXPECT_EQ(answers.asked(), QStringList{u"Not expected"_s});
    }
}

// ---- a database file that does not open at the start -------------------------------------------------

// How the owner gets a file's content back, as the start's notice says.
enum class Advice
{
    CopyTheBackup,      // the backup's file copied in place of the file moved away
    RestoreInTheWindow, // the program started with the file made anew, a generation restored in its window
    StartWithoutIt,     // no backup is whole: the program started with the file made anew
};

struct UnusableCase
{
    const char *name;
    std::function<void(const QString &live)> damage;
    Advice advice;
    const char *notice; // how the notice goes on after "Databases.Create: "
    const char *keep;   // what the notice says of keeping the files it has the owner move away
    // A generation whose backup of the lists is no whole database, so that the settings window cannot restore
    // it; 0 for none.
    int incompleteGeneration = 0;
};

void PrintTo(const UnusableCase &c, std::ostream *out)
{
    *out << c.name;
}

// The files of a folder with their bytes.
QMap<QString, QByteArray> folderBytes(const QString &path)
{
    QMap<QString, QByteArray> state;
    const QDir folder(path);
    for (const QString &name : folder.entryList(QDir::Files))
        state.insert(name, zelt::test::fileBytes(folder.filePath(name)));
    return state;
}

// The start's notice as the owner reads it: in the error window, read whole there and copied with the keys.
QString noticeAsShown()
{
    if (!zelt::test::waitFor([] { return Program::shownWindow(u"WLogMessage"_s) != nullptr; })) {
        ADD_FAILURE() << "the error window did not come up";
        return {};
    }
    QWidget *window = Program::shownWindow(u"WLogMessage"_s);
    zelt::test::expectMessageReadableAndCopyable(window);
    return QGuiApplication::clipboard()->text();
}

// The paragraph of the notice that begins with start; empty when there is none.
QString paragraphStarting(const QString &notice, const QString &start)
{
    for (const QString &paragraph : notice.split(u"\n\n"_s)) {
        if (paragraph.startsWith(start))
            return paragraph;
    }
    return {};
}

// Does, with the program ended, what the advice says to move: the files it names are moved out of the folder
// it names into a folder of the owner's own (away). They are all the files of file's name there.
void moveAsTold(const QString &advice, DatabaseFile file, const QDir &away)
{
    const QRegularExpressionMatch moving =
        QRegularExpression(uR"(move (.+?) out of the folder (\S+) into a folder of your own)"_s)
            .match(advice);
    ASSERT_TRUE(moving.hasMatch()) << advice.toStdString();
    const QDir folder(moving.captured(2));
    QStringList named = moving.captured(1).split(QRegularExpression(u", | and "_s));
    QStringList there = QDir(zelt::storage::databaseFolder())
                            .entryList({zelt::storage::databaseFileName(file) + u'*'}, QDir::Files);
    named.sort();
    there.sort();
    EXPECT_EQ(named, there);
    ASSERT_TRUE(away.mkpath(u"."_s));
    for (const QString &name : std::as_const(named)) {
        ASSERT_TRUE(QFile::rename(folder.filePath(name), away.filePath(name))) << name.toStdString();
    }
}

// Copies the backup file that the advice names to the place it names, each taken as written: a whole path.
void copyAsTold(const QString &advice)
{
    const QRegularExpressionMatch copying =
        QRegularExpression(
            uR"(copy (\S+) \((?:its whole backup|the newest whole backup of it; any whole one listed below will do)\) to (\S+) and start the program)"_s)
            .match(advice);
    ASSERT_TRUE(copying.hasMatch()) << advice.toStdString();
    for (int i : {1, 2}) {
        ASSERT_TRUE(QFileInfo(copying.captured(i)).isAbsolute()) << copying.captured(i).toStdString();
    }
    ASSERT_TRUE(QFile::copy(copying.captured(1), copying.captured(2))) << advice.toStdString();
}

// Starts the program over files that it cannot use: the start is refused, writes nothing into the databases
// folder and logs one error, whose message it returns.
QString refusedStart()
{
    const QMap<QString, QByteArray> folderBefore = folderBytes(zelt::storage::databaseFolder());
    const qsizetype linesBefore = logEntries().size();
    App::Event_Open();
    EXPECT_FALSE(App::DatabasesReady());
    const QStringList errors = logEntries().mid(linesBefore).filter(u"Error | "_s);
    EXPECT_EQ(errors.size(), 1) << errors.join(u'\n').toStdString();
    EXPECT_EQ(folderBytes(zelt::storage::databaseFolder()), folderBefore)
        << "the start wrote into the databases folder";
    return errors.value(0).mid(QStringLiteral("Error | ").size());
}

class UnusableAtTheStart : public DamagedRestore, public ::testing::WithParamInterface<UnusableCase>
{
protected:
    // The restore through the settings window that the advice names brought every file the backup.
    void expectRestoredAsTold(const QString &advice)
    {
        const QStringList asked = restoreAsTold(advice);
        ASSERT_EQ(asked.size(), 2) << asked.join(u'\n').toStdString();
        EXPECT_TRUE(asked.at(1).startsWith(u"Backup successfully restored - restart now !"_s))
            << asked.join(u'\n').toStdString();
        EXPECT_EQ(marks(), QStringList(6, u"backup"_s));
    }
};

const QString kWhatARestoreOfAllSixBringsBack = u"this brings back all six databases as they were at that "
                                                u"backup, so what changed since then in the other "
                                                u"5 databases is lost: the mailings sent and archived since "
                                                u"then, and the changes to the mailing lists, the "
                                                u"templates, the scheduled mailings and the languages."_s;

// The profiles' file is cut short, damaged, emptied or replaced by another database's file while the program
// is stopped: the start writes nothing into the folder, and its notice, readable and copyable in the error
// window, names the whole backups of the file with their dates and restore buttons (or why the settings
// window cannot restore their generation), what each way brings back and what to do by hand. The quit's
// backup then pushes out no generation. The owner who does word for word what the notice says starts the
// program again with the backup's content where it says so.
TEST_P(UnusableAtTheStart, theStartsAdviceFollowedWordForWordOpensTheProgram)
{
    const UnusableCase &c = GetParam();
    const QString live = path(DatabaseFile::UserProfiles);
    const QString backup = zelt::storage::backupFilePath(DatabaseFile::UserProfiles, 1);
    // Two generations of one day: only the place of their buttons tells them apart.
    backUp();
    Databases::Disconnect();
    c.damage(live);
    if (c.advice == Advice::StartWithoutIt) {
        overwrite(backup, QByteArray(4096, 'x'));
        overwrite(zelt::storage::backupFilePath(DatabaseFile::UserProfiles, 2), {});
    }
    if (c.incompleteGeneration > 0) {
        const QString lists =
            zelt::storage::backupFilePath(DatabaseFile::MailingLists, c.incompleteGeneration);
        QFile(lists).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        overwrite(lists, QByteArray(4096, 'x'));
    }
    const QByteArray damaged = zelt::test::fileBytes(live);
    refusedStart();
    // The quit's backup has nothing to save and keeps every generation.
    const QMap<QString, QByteArray> backupsBefore = folderBytes(zelt::storage::backupFolder());
    App::ConfigDetails().set(u"LastDatabaseBackup"_s, QString());
    EXPECT_TRUE(Databases::Backup({}));
    EXPECT_EQ(folderBytes(zelt::storage::backupFolder()), backupsBefore);

    // The advice the owner reads is the error window's, all of it.
    const QString notice = noticeAsShown();
    EXPECT_TRUE(notice.startsWith(u"Databases.Create: "_s + QLatin1String(c.notice))) << notice.toStdString();
    EXPECT_TRUE(notice.contains(u" into a folder of your own ("_s + QLatin1String(c.keep) + u')'))
        << notice.toStdString();
    if (c.advice == Advice::StartWithoutIt) {
        EXPECT_TRUE(notice.contains(u"No backup of UserProfiles.db is a whole database"_s))
            << notice.toStdString();
        EXPECT_TRUE(notice.contains(u"Not usable: UserProfiles.db.backup1 is no whole database"_s))
            << notice.toStdString();
    } else {
        // What each way brings back, and what the restore of all six takes back in the other five.
        EXPECT_TRUE(
            notice.contains(u" and start the program: this brings back UserProfiles.db alone, as it was "
                            u"at that backup, and the other databases stay as they are."_s))
            << notice.toStdString();
        EXPECT_TRUE(notice.contains(u"Or start the program, which makes UserProfiles.db anew and empty, and "
                                    u"restore a generation in the "
                                    u"settings window (\"Global Preferences\", \"Restore Databases From "
                                    u"Available Backups\", then the "
                                    u"button named below): "_s +
                                    kWhatARestoreOfAllSixBringsBack))
            << notice.toStdString();
        // Each whole backup by its time and by its button in the settings window, or why the window cannot
        // restore its generation.
        EXPECT_TRUE(notice.contains(u"Whole backups of UserProfiles.db in the folder "_s +
                                    zelt::storage::backupFolder() + u", newest first: "_s))
            << notice.toStdString();
        for (int generation : {1, 2}) {
            const QFileInfo made(zelt::storage::backupFilePath(DatabaseFile::UserProfiles, generation));
            const QString entry = u"UserProfiles.db.backup"_s + QString::number(generation) + u", made "_s +
                                  zelt::storage::sqlDateTime(made.lastModified()) + u", "_s;
            const QString button =
                generation == 1 ? u"the first restore button"_s : u"the second restore button"_s;
            if (generation == c.incompleteGeneration) {
                EXPECT_TRUE(notice.contains(
                    entry + u"whose generation the settings window cannot restore, as "_s +
                    u"MailingLists.db.backup"_s + QString::number(generation) + u" is no whole database ("_s))
                    << notice.toStdString();
                EXPECT_FALSE(notice.contains(button)) << notice.toStdString();
            } else {
                EXPECT_TRUE(notice.contains(entry + button + u", \""_s +
                                            zelt::texts::backupGenerationCaption(made.lastModified().date()) +
                                            u'"'))
                    << notice.toStdString();
            }
        }
    }
    closeOtherWindows();

    // With the program ended, the files named are moved out of the folder named: all of the file's there.
    const QDir away(home.filePath(u"moved-away"_s));
    moveAsTold(notice, DatabaseFile::UserProfiles, away);
    if (c.advice == Advice::CopyTheBackup)
        copyAsTold(notice);

    ASSERT_TRUE(App::Event_Open()) << logEntries().join(u'\n').toStdString();
    ASSERT_TRUE(App::DatabasesReady());
    EXPECT_EQ(zelt::test::fileBytes(away.filePath(u"UserProfiles.db"_s)), damaged);
    QStringList expected = QStringList(6, u"live"_s);
    switch (c.advice) {
    case Advice::CopyTheBackup:
        // That database holds the backup, the other five are as they were.
        expected[0] = u"backup"_s;
        EXPECT_EQ(marks(), expected);
        break;
    case Advice::RestoreInTheWindow:
        EXPECT_EQ(askOther(live, u"SELECT COUNT(*) FROM UserProfiles"_s), u"0"_s);
        // All six hold the backup: what the other five held since is gone, as the advice says.
        expectRestoredAsTold(notice);
        break;
    case Advice::StartWithoutIt:
        EXPECT_EQ(askOther(live, u"SELECT COUNT(*) FROM UserProfiles"_s), u"0"_s);
        expected[0] = askOther(live, u"SELECT v FROM Mark"_s);
        EXPECT_TRUE(expected[0].contains(u"no such table"_s)) << expected[0].toStdString();
        EXPECT_EQ(marks(), expected);
        break;
    }
}

const char *const kCannotBeOpened = "UserProfiles.db cannot be opened... ";
const char *const kKeepIt = "keep it: it holds what is left of the database";
const char *const kKeepThem = "keep them: they hold what is left of the database";

INSTANTIATE_TEST_SUITE_P(
    Damage, UnusableAtTheStart,
    ::testing::Values(
        UnusableCase{"CutAtAPageBoundary",
                     [](const QString &live) {
                         ASSERT_GT(zelt::test::cutShort(live, zelt::platform::databaseKey(), 0), 4);
                     },
                     Advice::CopyTheBackup, kCannotBeOpened, kKeepIt},
        UnusableCase{"CutWithinAPage",
                     [](const QString &live) {
                         ASSERT_GT(zelt::test::cutShort(live, zelt::platform::databaseKey(), 517), 4);
                     },
                     Advice::RestoreInTheWindow, kCannotBeOpened, kKeepIt},
        UnusableCase{"FirstPageDamaged",
                     [](const QString &live) { ASSERT_TRUE(zelt::test::damagePage(live, 1, 1024)); },
                     Advice::CopyTheBackup, kCannotBeOpened, kKeepIt},
        UnusableCase{"CutWithNoWholeBackup",
                     [](const QString &live) {
                         ASSERT_GT(zelt::test::cutShort(live, zelt::platform::databaseKey(), 0), 4);
                     },
                     Advice::StartWithoutIt, kCannotBeOpened, kKeepIt},
        UnusableCase{"CutWithItsOwnLog",
                     [](const QString &live) {
                         ASSERT_GT(zelt::test::cutShortWithALog(live, zelt::platform::databaseKey(), 0), 4);
                     },
                     Advice::RestoreInTheWindow, kCannotBeOpened, kKeepThem},
        UnusableCase{"CutWithAnotherFilesLog",
                     [](const QString &live) {
                         ASSERT_GT(zelt::test::cutShortWithALog(live, zelt::platform::databaseKey(), 517,
                                                                path(DatabaseFile::MailingLists)),
                                   4);
                     },
                     Advice::CopyTheBackup, kCannotBeOpened, kKeepThem},
        UnusableCase{"CutWithAJournalBeside",
                     [](const QString &live) {
                         ASSERT_GT(zelt::test::cutShort(live, zelt::platform::databaseKey(), 0), 4);
                         overwrite(live + u"-journal"_s, QByteArray(2048, 'j'));
                     },
                     Advice::CopyTheBackup, kCannotBeOpened, kKeepThem},
        UnusableCase{"CutWithItsOwnHotJournal",
                     [](const QString &live) {
                         ASSERT_GT(
                             zelt::test::cutWithItsHotJournal(live, zelt::platform::databaseKey(), 1, 40), 4);
                     },
                     Advice::CopyTheBackup, kCannotBeOpened, kKeepThem},
        UnusableCase{"WithAnotherDatabasesLogOfRows",
                     [](const QString &live) {
                         ASSERT_TRUE(zelt::test::putAnotherFilesLog(
                             live, path(DatabaseFile::MailArchive), zelt::platform::databaseKey(),
                             zelt::test::KilledLog::WriteAheadLog, {u"UPDATE Mark SET v = 'another'"_s}));
                     },
                     Advice::RestoreInTheWindow, kCannotBeOpened, kKeepThem},
        // A database tool killed within a change to the last rows of a bigger file left its hot journal, put
        // beside the profiles' file: taken in, it makes the file as long as the other one and writes the
        // other file's pages past the end that its header counts.
        UnusableCase{
            "WithABiggerDatabasesHotJournal",
            [](const QString &live) {
                ASSERT_TRUE(zelt::test::putAnotherFilesLog(
                    live, path(DatabaseFile::MailingLists), zelt::platform::databaseKey(),
                    zelt::test::KilledLog::HotJournal,
                    {u"CREATE TABLE Grown (v)"_s,
                     u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                     u"INSERT INTO Grown SELECT randomblob(900) FROM n"_s,
                     u"COMMIT"_s, u"BEGIN"_s, u"UPDATE Grown SET v = randomblob(900) WHERE rowid > 380"_s}));
                ASSERT_LT(QFileInfo(live).size(), 400 * 1024) << "the journal's file was the bigger one";
            },
            Advice::RestoreInTheWindow, kCannotBeOpened, kKeepThem},
        // A page of a long value zeroed, as a crash of the file system leaves a block, with no log beside the
        // file: the engine reads it as an empty page, and the value would come back cut short by zeros.
        UnusableCase{
            "AnOverflowPageZeroed",
            [](const QString &live) {
                {
                    zelt::sql::Connection connection;
                    ASSERT_TRUE(
                        connection.open(live, zelt::platform::databaseKey(), zelt::sql::OpenMode::MustExist));
                    ASSERT_TRUE(
                        connection.insertRecord(u"UserProfiles"_s, {{u"EMailAddress"_s, u"long@zelt.test"_s},
                                                                    {u"FirstName"_s, QString(3010, u'n')}}));
                    ASSERT_TRUE(connection.execute(u"CREATE TABLE MadeAfterIt (v)"_s));
                    ASSERT_TRUE(connection.commit());
                }
                ASSERT_GT(zelt::test::zeroAnOverflowPage(
                              live, zelt::platform::databaseKey(),
                              u"SELECT FirstName FROM UserProfiles WHERE EMailAddress = 'long@zelt.test'"_s),
                          0);
            },
            Advice::CopyTheBackup, kCannotBeOpened, kKeepIt},
        UnusableCase{
            "Emptied", [](const QString &live) { overwrite(live, {}); }, Advice::CopyTheBackup,
            "UserProfiles.db holds nothing (it is empty (0 bytes)), although whole backups of it exist",
            "it holds nothing, so it need not be kept"},
        // Emptied after a killed writer's commits, which its log beside it still holds.
        UnusableCase{
            "EmptiedBesideItsLogWithNoWholeBackup",
            [](const QString &live) {
                ASSERT_EQ(zelt::test::writeThenBeKilled(live, zelt::platform::databaseKey(),
                                                        {u"UPDATE Mark SET v = 'killed'"_s}),
                          QString());
                overwrite(live, {});
            },
            Advice::StartWithoutIt,
            "UserProfiles.db holds nothing (it is empty (0 bytes)), while a log beside it holds changes "
            "made to it. No empty database is made in its place;",
            "keep them: UserProfiles.db holds nothing, but the files beside it may hold what is left of "
            "the database"},
        UnusableCase{"AnotherDatabasesFile",
                     [](const QString &live) {
                         overwrite(live, zelt::test::fileBytes(path(DatabaseFile::MailingLists)));
                     },
                     Advice::RestoreInTheWindow,
                     "UserProfiles.db is no database of its kind: it holds none of its tables (UserProfiles)",
                     kKeepIt},
        // The newest generation lacks a whole backup of the lists: the settings window cannot restore it, but
        // the profiles' own backup in it can be copied.
        UnusableCase{"NewestGenerationIncompleteRestored",
                     [](const QString &live) {
                         ASSERT_GT(zelt::test::cutShort(live, zelt::platform::databaseKey(), 517), 4);
                     },
                     Advice::RestoreInTheWindow, kCannotBeOpened, kKeepIt, 1},
        UnusableCase{"NewestGenerationIncompleteCopied",
                     [](const QString &live) {
                         ASSERT_GT(zelt::test::cutShort(live, zelt::platform::databaseKey(), 0), 4);
                     },
                     Advice::CopyTheBackup, kCannotBeOpened, kKeepIt, 1},
        UnusableCase{"OlderGenerationIncomplete",
                     [](const QString &live) { ASSERT_TRUE(zelt::test::damagePage(live, 1, 1024)); },
                     Advice::RestoreInTheWindow, kCannotBeOpened, kKeepIt, 2}),
    [](const auto &info) { return std::string(info.param.name); });

// Two files that the start cannot use at once (the profiles cut short, the scheduler emptied): the notice,
// in the error window and in the log alike, says first how many and which, gives each its own paragraph, and
// tells what one restore in the settings window brings back for both. The owner who follows it for both,
// either way, starts the program again with the backup's content where it says so.
class TwoUnusableAtTheStart : public UnusableAtTheStart
{
};

TEST_P(TwoUnusableAtTheStart, theNoticeFollowedForBothOpensTheProgram)
{
    const Advice way = GetParam().advice;
    Databases::Disconnect();
    ASSERT_GT(zelt::test::cutShort(path(DatabaseFile::UserProfiles), zelt::platform::databaseKey(), 0), 4);
    overwrite(path(DatabaseFile::Scheduler), {});
    const QString logged = refusedStart();

    const QString notice = noticeAsShown();
    EXPECT_EQ(notice, logged + u"\n\n"_s + WLogMessage::SayMessageFooter())
        << "the log holds the text the window shows";
    EXPECT_TRUE(notice.startsWith(
        u"Databases.Create: 2 database files cannot be used: UserProfiles.db and Scheduler.db. The program "
        u"starts again only once each of them is dealt with as its paragraph below says; one restore in the "
        u"settings window serves both of them, as the last paragraph says.\n\n"_s))
        << notice.toStdString();
    const QString profiles = paragraphStarting(notice, u"UserProfiles.db cannot be opened... "_s);
    const QString scheduler = paragraphStarting(
        notice, u"Scheduler.db holds nothing (it is empty (0 bytes)), although whole backups of it exist"_s);
    const QString forBoth =
        paragraphStarting(notice, u"One restore in the settings window serves both of them: "_s);
    ASSERT_FALSE(profiles.isEmpty()) << notice.toStdString();
    ASSERT_FALSE(scheduler.isEmpty()) << notice.toStdString();
    ASSERT_FALSE(forBoth.isEmpty()) << notice.toStdString();
    // Either paragraph followed alone would bring the refusal back: each says that the other file is needed
    // too, and what the copy brings back.
    EXPECT_TRUE(
        profiles.contains(u"this brings back UserProfiles.db alone, as it was at that backup, and the "
                          u"other databases stay as they are (the program starts once Scheduler.db is "
                          u"dealt with too). Or bring both of them back with one restore in the settings "
                          u"window, as the last paragraph says."_s))
        << profiles.toStdString();
    EXPECT_TRUE(
        scheduler.contains(u"this brings back Scheduler.db alone, as it was at that backup, and the other "
                           u"databases stay as they are (the program starts once UserProfiles.db is dealt "
                           u"with too)."_s))
        << scheduler.toStdString();
    EXPECT_TRUE(
        scheduler.contains(u"move Scheduler.db out of the folder "_s + zelt::storage::databaseFolder() +
                           u" into a folder of your own (it holds nothing, so it need not be kept)"_s))
        << scheduler.toStdString();
    EXPECT_TRUE(forBoth.contains(
        u"then start the program, which makes UserProfiles.db and Scheduler.db anew and empty, and restore a "
        u"generation in the settings window (\"Global Preferences\", \"Restore Databases From Available "
        u"Backups\", then its button): this brings back all six databases as they were at that backup, so "
        u"what "
        u"changed since then in the other 4 databases is lost: the mailings sent and archived since then, "
        u"and "
        u"the changes to the mailing lists, the templates and the languages."_s))
        << forBoth.toStdString();
    closeOtherWindows();

    const QDir away(home.filePath(u"moved-away"_s));
    for (const auto &[file, paragraph] :
         {std::pair{DatabaseFile::UserProfiles, profiles}, std::pair{DatabaseFile::Scheduler, scheduler}}) {
        moveAsTold(paragraph, file, away);
        if (way == Advice::CopyTheBackup)
            copyAsTold(paragraph);
    }
    ASSERT_TRUE(App::Event_Open()) << logEntries().join(u'\n').toStdString();
    ASSERT_TRUE(App::DatabasesReady());
    if (way == Advice::CopyTheBackup) {
        // In backup order: the profiles first, the scheduler last.
        QStringList expected = QStringList(6, u"live"_s);
        expected.first() = u"backup"_s;
        expected.last() = u"backup"_s;
        EXPECT_EQ(marks(), expected);
    } else {
        EXPECT_EQ(askOther(path(DatabaseFile::UserProfiles), u"SELECT COUNT(*) FROM UserProfiles"_s), u"0"_s);
        expectRestoredAsTold(forBoth);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, TwoUnusableAtTheStart,
    ::testing::Values(UnusableCase{"CopyBothBackups", {}, Advice::CopyTheBackup, "", ""},
                      UnusableCase{"RestoreOnceInTheWindow", {}, Advice::RestoreInTheWindow, "", ""}),
    [](const auto &info) { return std::string(info.param.name); });

// A backup of the profiles with a page of a long value zeroed, as a crash of the file system leaves a block
// (the engine reads it as an empty page and its checks pass, so the value would come back cut short by
// zeros), is no whole backup: the restore in the settings window refuses its generation, naming the backup
// file and the page, and changes nothing; the start's advice about a damaged profiles' file does not offer
// it but the older whole one, and the owner who follows it starts the program with that backup.
class BackupWithAPageOfZeros : public UnusableAtTheStart
{
};

TEST_F(BackupWithAPageOfZeros, isNeitherRestoredNorOffered)
{
    ASSERT_TRUE(
        App::DBUserProfiles().insertRecord(u"UserProfiles"_s, {{u"EMailAddress"_s, u"long@zelt.test"_s},
                                                               {u"FirstName"_s, QString(3010, u'n')}}));
    ASSERT_TRUE(App::DBUserProfiles().commit());
    backUp();
    const QString backup = zelt::storage::backupFilePath(DatabaseFile::UserProfiles, 1);
    QFile(backup).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const qint64 page = zelt::test::zeroAnOverflowPage(
        backup, zelt::platform::databaseKey(),
        u"SELECT FirstName FROM UserProfiles WHERE EMailAddress = 'long@zelt.test'"_s);
    ASSERT_GT(page, 0);
    const QString zeros = u"page %1 is all zeros"_s.arg(page);

    const QStringList asked = restoreThroughTheSettingsWindow();
    ASSERT_EQ(asked.size(), 2) << asked.join(u'\n').toStdString();
    EXPECT_TRUE(asked.at(1).startsWith(u"The backup cannot be restored now ! | The backup file "_s + backup +
                                       u" is no whole database"_s))
        << asked.at(1).toStdString();
    EXPECT_TRUE(asked.at(1).contains(zeros)) << asked.at(1).toStdString();
    EXPECT_EQ(marks(), QStringList(6, u"live"_s));
    closeOtherWindows();

    Databases::Disconnect();
    const QString live = path(DatabaseFile::UserProfiles);
    ASSERT_TRUE(zelt::test::damagePage(live, 1, 1024));
    refusedStart();
    const QString notice = noticeAsShown();
    const QString older = zelt::storage::backupFilePath(DatabaseFile::UserProfiles, 2);
    EXPECT_TRUE(notice.contains(u"copy "_s + older + u" (its whole backup) to "_s)) << notice.toStdString();
    EXPECT_TRUE(notice.contains(u"Not usable: UserProfiles.db.backup1 is no whole database ("_s))
        << notice.toStdString();
    EXPECT_TRUE(notice.contains(zeros)) << notice.toStdString();
    EXPECT_FALSE(notice.contains(u"UserProfiles.db.backup1, made "_s)) << notice.toStdString();
    closeOtherWindows();

    const QDir away(home.filePath(u"moved-away"_s));
    moveAsTold(notice, DatabaseFile::UserProfiles, away);
    copyAsTold(notice);
    ASSERT_TRUE(App::Event_Open()) << logEntries().join(u'\n').toStdString();
    ASSERT_TRUE(App::DatabasesReady());
    QStringList expected = QStringList(6, u"live"_s);
    expected[0] = u"backup"_s;
    EXPECT_EQ(marks(), expected);
}

// ---- a log beside a missing file ------------------------------------------------------------------

struct LogOfAMissingFileCase
{
    const char *name;
    zelt::test::KilledLog log;
    const char *ending; // of the log the killed writer leaves
    const char *holds;  // what the notice says the log holds
};

void PrintTo(const LogOfAMissingFileCase &c, std::ostream *out)
{
    *out << c.name;
}

class LogOfAMissingFile : public DamagedRestore, public ::testing::WithParamInterface<LogOfAMissingFileCase>
{
};

// A database tool writing to the profiles' file is killed, and the owner moves the file away but leaves its
// log in the folder: the start neither deletes the log nor takes it into a file made anew. It stops with the
// folder as it was, and its notice names the log, what it holds and where it belongs. Followed word for word,
// the log goes back beside the moved file, which then reads with the changes it held (the committed ones of
// a write-ahead log; the journal's rollback of a change cut short), and the next start makes the file anew.
TEST_P(LogOfAMissingFile, isLeftWhereItIsAndTheNoticeSaysWhereItBelongs)
{
    const LogOfAMissingFileCase &c = GetParam();
    const QByteArray key = zelt::platform::databaseKey();
    const QString live = path(DatabaseFile::UserProfiles);
    const QString log = live + QLatin1String(c.ending);
    Databases::Disconnect();
    QString expected;
    if (c.log == zelt::test::KilledLog::WriteAheadLog) {
        ASSERT_EQ(zelt::test::writeThenBeKilled(
                      live, key, {u"UPDATE Mark SET v = 'first'"_s, u"UPDATE Mark SET v = 'second'"_s}),
                  QString());
        expected = u"second"_s;
    } else {
        // Rows enough to spill a change of them into the file before it is cut short.
        ASSERT_EQ(zelt::test::writeThenBeKilled(
                      live, key,
                      {u"CREATE TABLE KilledRows (v)"_s,
                       u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) "
                       u"INSERT INTO KilledRows SELECT randomblob(200) FROM n"_s}),
                  QString());
        const QString query = u"SELECT hex(v) FROM KilledRows WHERE rowid = 40"_s;
        expected = askOther(live, query);
        ASSERT_EQ(zelt::test::killedInARollback(live, key, {u"UPDATE KilledRows SET v = randomblob(200)"_s}),
                  QString());
    }
    ASSERT_TRUE(QFileInfo(log).size() > 32) << "the killed writer left no log with content";
    const QDir away(home.filePath(u"moved-away"_s));
    ASSERT_TRUE(away.mkpath(u"."_s));
    ASSERT_TRUE(QFile::rename(live, away.filePath(u"UserProfiles.db"_s)));

    refusedStart();
    const QString notice = noticeAsShown();
    const QString paragraph =
        paragraphStarting(notice, u"Databases.Create: UserProfiles.db is missing from the folder "_s);
    ASSERT_FALSE(paragraph.isEmpty()) << notice.toStdString();
    EXPECT_TRUE(
        paragraph.contains(u"UserProfiles.db"_s + QLatin1String(c.ending) + u" ("_s + QLatin1String(c.holds)))
        << paragraph.toStdString();
    EXPECT_TRUE(paragraph.contains(
        u"The log was left untouched, and no database was made in place of UserProfiles.db."_s))
        << paragraph.toStdString();
    closeOtherWindows();

    // With the program ended, the log named goes where the notice says: beside the moved file, under the name
    // it gives.
    const QRegularExpressionMatch folder =
        QRegularExpression(uR"(is missing from the folder (\S+), while its log stands there: )"_s)
            .match(paragraph);
    ASSERT_TRUE(folder.hasMatch()) << paragraph.toStdString();
    const QRegularExpressionMatch moving =
        QRegularExpression(
            uR"re(If you moved UserProfiles\.db away, end the program and move (\S+) into the folder that UserProfiles\.db is in now, beside it, under that file's name followed by "([^"]+)" \((\S+) if it kept its name\), before anything opens UserProfiles\.db)re"_s)
            .match(paragraph);
    ASSERT_TRUE(moving.hasMatch()) << paragraph.toStdString();
    EXPECT_EQ(moving.captured(3), u"UserProfiles.db"_s + moving.captured(2));
    ASSERT_TRUE(QFile::rename(QDir(folder.captured(1)).filePath(moving.captured(1)),
                              away.filePath(u"UserProfiles.db"_s + moving.captured(2))));
    // The moved file opened with its log holds what the killed writer left it.
    const QString moved = away.filePath(u"UserProfiles.db"_s);
    if (c.log == zelt::test::KilledLog::WriteAheadLog)
        EXPECT_EQ(askOther(moved, u"SELECT v FROM Mark"_s), expected);
    else
        EXPECT_EQ(askOther(moved, u"SELECT hex(v) FROM KilledRows WHERE rowid = 40"_s), expected);
    EXPECT_EQ(zelt::test::quickCheck(moved, key), u"ok"_s);

    // The profiles' file, still missing, is made anew by the next start.
    ASSERT_TRUE(App::Event_Open()) << logEntries().join(u'\n').toStdString();
    ASSERT_TRUE(App::DatabasesReady());
    EXPECT_EQ(Databases::FilesMadeAnew(), QList<DatabaseFile>{DatabaseFile::UserProfiles});
}

INSTANTIATE_TEST_SUITE_P(
    Logs, LogOfAMissingFile,
    ::testing::Values(LogOfAMissingFileCase{"WriteAheadLogOfCommits", zelt::test::KilledLog::WriteAheadLog,
                                            "-wal", "a write-ahead log of "},
                      LogOfAMissingFileCase{"HotJournal", zelt::test::KilledLog::HotJournal, "-journal",
                                            "a journal of "}),
    [](const auto &info) { return std::string(info.param.name); });

// A profiles' file left empty with no whole backup of it (a first start cut short leaves one) is made up as
// a first start makes it, with or without a damaged backup beside it: the program starts.
TEST_F(DamagedRestore, anEmptyFileWithoutAWholeBackupIsMadeUpAsAtAFirstStart)
{
    const QString live = path(DatabaseFile::UserProfiles);
    for (const bool damagedBackup : {false, true}) {
        SCOPED_TRACE(damagedBackup ? "a damaged backup" : "no backup");
        for (int generation = 1; generation <= 3; ++generation)
            QFile::remove(zelt::storage::backupFilePath(DatabaseFile::UserProfiles, generation));
        if (damagedBackup)
            overwrite(zelt::storage::backupFilePath(DatabaseFile::UserProfiles, 1), QByteArray(4096, 'x'));
        Databases::Disconnect();
        overwrite(live, {});
        ASSERT_TRUE(App::Event_Open()) << logEntries().join(u'\n').toStdString();
        EXPECT_TRUE(App::DatabasesReady());
        EXPECT_EQ(askOther(live, u"SELECT COUNT(*) FROM UserProfiles"_s), u"0"_s);
    }
}

// The databases folder on a disk of its own, mounted before the program starts.
class RestoreOnASmallDisk : public DamagedRestore
{
protected:
    void SetUp() override
    {
        m_disk.emplace(zelt::storage::databaseFolder(), 64 * 1024 * 1024);
        if (!m_disk->mounted())
            GTEST_SKIP() << "no small disk can be mounted here: " << m_disk->reason().toStdString();
        DamagedRestore::SetUp();
    }
    void TearDown() override
    {
        Program::TearDown();
        Databases::Disconnect();
    }

    std::optional<zelt::test::SmallDisk> m_disk;
};

// A full disk refuses the restore before it is committed to, with a notice naming the cause, and the six
// live files stay as they were: whether the disk has no room for the restore's copies of the backup, or
// room for those but not for what the copies then write into the live files.
TEST_F(RestoreOnASmallDisk, aDiskWithoutRoomRefusesTheRestoreAndChangesNothing)
{
    // The archive's rows make the restore write megabytes.
    zelt::sql::Connection &archive = App::DBMailArchive();
    for (int i = 0; i < 400; ++i)
        ASSERT_TRUE(archive.insertRecord(u"Archive"_s, {{u"Identifier"_s, QString::number(10000000 + i)},
                                                        {u"MessageBodyText"_s, QString(4000, u'b')}}));
    ASSERT_TRUE(archive.commit());
    backUp();
    qint64 generation = 0;
    for (DatabaseFile file : zelt::storage::backupOrder())
        generation += QFileInfo(zelt::storage::backupFilePath(file, 1)).size();
    ASSERT_GT(generation, 1024 * 1024);

    const struct
    {
        const char *name;
        qint64 free;
        const char *cause;
    } cases[] = {
        {"no room for the copies", generation / 2, "No space left on device"},
        {"no room for what the copies write", generation + generation / 4,
         "has too little free space for the restore"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_disk->leaveFree(c.free));
        const QStringList asked = restoreThroughTheSettingsWindow();
        ASSERT_EQ(asked.size(), 2) << asked.join(u'\n').toStdString();
        EXPECT_TRUE(asked.at(1).startsWith(u"The backup cannot be restored now ! | "_s))
            << asked.at(1).toStdString();
        EXPECT_TRUE(asked.at(1).contains(QLatin1String(c.cause))) << asked.at(1).toStdString();
        // The restore's own copies are gone by then: no file named is one the owner cannot find.
        EXPECT_FALSE(asked.at(1).contains(u".restore-new"_s)) << asked.at(1).toStdString();
        EXPECT_EQ(marks(), QStringList(6, u"live"_s));
        EXPECT_EQ(leftovers({u".restore-new"_s, u".pending"_s}), QStringList());
        closeOtherWindows();
        QFile::remove(QDir(zelt::storage::databaseFolder()).filePath(u"filler"_s));
    }
}

// The files of the databases folder, with their sizes.
QStringList filesWithSizes()
{
    QStringList state;
    for (const QFileInfo &file : QDir(zelt::storage::databaseFolder()).entryInfoList(QDir::Files, QDir::Name))
        state.append(file.fileName() + u' ' + QString::number(file.size()));
    return state;
}

// With only a few hundred kilobytes left on the disk once the restore's copies are made (too little for the
// engine's side files beside the copies and the live files), a restore over a live file cut short, and a
// start that completes such a restore, are refused naming the disk's room as the cause, before any file is
// opened: nothing changes, and no file of the engine's is left beside them.
TEST_F(RestoreOnASmallDisk, aFewHundredKilobytesLeftRefuseTheRestoreNamingTheCause)
{
    Databases::Disconnect();
    ASSERT_GT(zelt::test::cutShort(path(DatabaseFile::UserProfiles), zelt::platform::databaseKey(), 0), 4);
    const QString filler = QDir(zelt::storage::databaseFolder()).filePath(u"filler"_s);
    for (const qint64 kilobytes : {0, 24, 128, 300}) {
        SCOPED_TRACE(kilobytes);
        QString error;
        ASSERT_TRUE(zelt::storage::prepareRestore(1, {}, &error)) << error.toStdString();
        ASSERT_TRUE(m_disk->leaveFree(kilobytes * 1024));
        QStringList withoutCopies = filesWithSizes();
        withoutCopies.removeIf([](const QString &file) { return file.contains(u".restore-new"_s); });

        EXPECT_EQ(zelt::storage::restorePreparedFiles(1, {}, &error),
                  zelt::storage::RestoreOutcome::NothingChanged);
        EXPECT_TRUE(error.contains(u"has too little free space for the restore"_s)) << error.toStdString();
        EXPECT_EQ(filesWithSizes(), withoutCopies);

        // The same restore committed to and cut short before it wrote anything: the next start refuses too.
        QFile::remove(filler);
        ASSERT_TRUE(zelt::storage::prepareRestore(1, {}, &error)) << error.toStdString();
        ASSERT_TRUE(
            zelt::platform::writeFileDurably(zelt::storage::restoreMarkerPath(), "restore 1\n", &error));
        ASSERT_TRUE(m_disk->leaveFree(kilobytes * 1024));
        const QStringList committed = filesWithSizes();
        App::StartRefusal refusal;
        EXPECT_FALSE(App::Event_Open(&refusal));
        EXPECT_TRUE(refusal.message.contains(u"has too little free space for the restore"_s))
            << refusal.message.toStdString();
        EXPECT_EQ(filesWithSizes(), committed);

        QFile::remove(zelt::storage::restoreMarkerPath());
        zelt::storage::discardPreparedRestore();
        QFile::remove(filler);
    }
}

// A disk with room for the restore's copies of the backup and little more: the copies are checked without a
// file of the engine's beside them, so no backup is called damaged for want of room; the restore is refused
// naming the disk, and nothing changes.
TEST_F(RestoreOnASmallDisk, roomForTheCopiesAloneRefusesTheRestoreNamingTheDisk)
{
    // The disk counts whole blocks of 4 KB.
    qint64 copies = 0;
    for (DatabaseFile file : zelt::storage::backupOrder())
        copies += (QFileInfo(zelt::storage::backupFilePath(file, 1)).size() + 4095) / 4096 * 4096;
    ASSERT_TRUE(m_disk->leaveFree(copies + 16 * 1024));
    const QStringList asked = restoreThroughTheSettingsWindow();
    ASSERT_EQ(asked.size(), 2) << asked.join(u'\n').toStdString();
    EXPECT_TRUE(asked.at(1).startsWith(u"The backup cannot be restored now ! | "_s))
        << asked.at(1).toStdString();
    EXPECT_TRUE(asked.at(1).contains(u"has too little free space for the restore"_s))
        << asked.at(1).toStdString();
    EXPECT_FALSE(asked.at(1).contains(u"no whole database"_s)) << asked.at(1).toStdString();
    EXPECT_EQ(marks(), QStringList(6, u"live"_s));
    EXPECT_EQ(leftovers({u".restore-new"_s, u".restore-new-wal"_s, u".restore-new-shm"_s, u".pending"_s}),
              QStringList());
}

// A start over a live file cut short on a nearly full disk: the cut file's advice comes all the same, the
// other files that cannot be opened for want of room are named with the disk's room as the cause, in the
// same notice, and the start leaves the folder as it found it (no file of the engine's is left).
TEST_F(RestoreOnASmallDisk, aStartOverACutFileOnAFullDiskNamesTheDiskAndGivesTheAdvice)
{
    Databases::Disconnect();
    ASSERT_GT(zelt::test::cutShort(path(DatabaseFile::UserProfiles), zelt::platform::databaseKey(), 0), 4);
    const QString filler = QDir(zelt::storage::databaseFolder()).filePath(u"filler"_s);
    for (const qint64 kilobytes : {0, 24}) {
        SCOPED_TRACE(kilobytes);
        ASSERT_TRUE(m_disk->leaveFree(kilobytes * 1024));
        const QStringList before = filesWithSizes();
        const qsizetype linesBefore = logEntries().size();
        EXPECT_FALSE(App::Event_Open());
        const QStringList errors = logEntries().mid(linesBefore).filter(u"Error | "_s);
        ASSERT_EQ(errors.size(), 1) << errors.join(u'\n').toStdString();
        const QString &notice = errors.first();
        EXPECT_TRUE(
            notice.contains(u"MailingLists.db, MailingTemplates.db, Scheduler.db, MailingLanguages.db, "
                            u"MailArchive.db cannot be opened: the disk of "_s +
                            zelt::storage::databaseFolder() + u" has too little free space"_s))
            << notice.toStdString();
        EXPECT_TRUE(notice.contains(u"UserProfiles.db cannot be opened... "_s)) << notice.toStdString();
        EXPECT_TRUE(notice.contains(u"To get its content back, end the program"_s)) << notice.toStdString();
        EXPECT_FALSE(notice.contains(u"restore a backup or move it away"_s)) << notice.toStdString();
        EXPECT_EQ(filesWithSizes(), before);
        closeOtherWindows();
        QFile::remove(filler);
    }
}

// ---- the windows while a restore has the databases closed --------------------------------------------

const QString kConfirmRestore = u"Do you want to restore the database backups ?"_s;
const QString kRestored = u"Backup successfully restored - restart now !"_s;
const QString kRefused = u"The backup cannot be restored now !"_s;

// A click at a point of the widget as a user's click comes: through the window system to the window, which
// hands it to the widget under the point (a window that a modal window blocks gets none).
void clickAsUser(QWidget *widget, QPoint at)
{
    QWidget *window = widget->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window, at));
}

void clickAsUser(QWidget *widget)
{
    clickAsUser(widget, widget->rect().center());
}

// Keys as a user presses them in the window, which is brought to the front first: through the window
// system, so the menu's shortcuts (which work from every window) are looked up as for a real key press.
void pressInWindow(QWidget *window, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, zelt::test::kStateWaitMs));
    QTest::keyClick(window->windowHandle(), key, modifiers);
}

// Lets the event loop handle what has been posted so far (an error window's opening among it).
void handlePosted()
{
    bool handled = false;
    QTimer::singleShot(0, qApp, [&handled] { handled = true; });
    ASSERT_TRUE(zelt::test::waitFor([&handled] { return handled; }));
}

QStringList shownWindows()
{
    QStringList names;
    for (const QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            names.append(window->objectName());
    }
    names.sort();
    return names;
}

QTabBar *pageTabs(const WMain &window)
{
    return window.TPContents()->tabBar();
}

// The first profile of the profiles page's list, clicked.
void clickFirstProfile(const WMain &window)
{
    auto *list = window.control<zelt::ui::ListBox>(u"Tab3LBRecords"_s);
    ASSERT_GT(list->model()->rowCount(), 0);
    clickAsUser(list->viewport(), list->visualRect(list->model()->index(0, 1)).center());
}

// Restores backup generation 1 from the settings window, goes ahead at its question and, while the notice
// that ends the restore is up, calls whileNotice with it; then answers the notice. Returns the headlines
// of the questions and notices, in order.
QStringList restoreFromTheSettingsWindow(const std::function<void(QWidget *notice)> &whileNotice)
{
    if (!App::ShowWindow(u"WManageConfiguration"_s))
        return {u"(no settings window)"_s};
    QWidget *settings = Program::shownWindow(u"WManageConfiguration"_s);
    auto *restore = settings ? settings->findChild<QAbstractButton *>(u"BBRestoreBackup1"_s) : nullptr;
    if (!restore)
        return {u"(no restore button)"_s};
    QStringList asked;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        const QString headline = zelt::test::labelText(modal, u"LHeadline"_s);
        if (!asked.isEmpty() && asked.constLast() == headline)
            return; // its buttons were clicked already; it is on its way out
        asked.append(headline);
        const QString button = headline == kConfirmRestore ? u"BBAction1"_s : u"BBAction"_s;
        if (headline != kConfirmRestore && whileNotice) {
            answer.stop();
            whileNotice(modal);
            answer.start();
        }
        // The question and the notice take the owner's click.
        const QPointer<QWidget> answered = modal;
        clickAsUser(modal->findChild<QAbstractButton *>(button));
        if (answered && answered->isVisible()) {
            ADD_FAILURE() << headline.toStdString() << ": the click did not reach it";
            zelt::test::clickButton(answered, button);
        }
    });
    answer.start(10);
    restore->click();
    return asked;
}

// The profiles page chosen by a click on its tab.
void chooseProfilesPage(WMain &window)
{
    clickAsUser(pageTabs(window), pageTabs(window)->tabRect(2).center());
}

// The new-profile dialog opened from the main window with the menu's shortcut and filled in, ready to
// be saved.
void openNewProfileDialog(WMain &window)
{
    pressInWindow(&window, Qt::Key_P, Qt::ControlModifier);
    QWidget *dialog = Program::shownWindow(u"WAddUserProfile"_s);
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(dialog->findChild<QLineEdit *>(u"TFRecordEMail"_s), u"typed@zelt.test"_s);
    for (const QString &popup : {u"PMRecordLanguage"_s, u"PMRecordStatus"_s})
        dialog->findChild<QComboBox *>(popup)->setCurrentIndex(0);
    ASSERT_TRUE(dialog->findChild<QWidget *>(u"BBAddRecord"_s)->isEnabled());
}

// The HTML preview opened from the mailing page, its page shown and the keyboard's focus in it.
void openHtmlPreview(WMain &window)
{
    // The executable finds the preview library beside itself; this test's program is elsewhere.
    zelt::ui::RegisterPreviewWindowOnDemand(QStringLiteral(ZELT_PREVIEW_LIBRARY));
    window.TPContents()->setValue(1);
    window.control<zelt::ui::TabPanel>(u"Tab2TPMailBodies"_s)->setValue(1);
    window.control<QLineEdit>(u"Tab2TFSubject"_s)->setText(u"Spring"_s);
    window.control<QPlainTextEdit>(u"Tab2TAMessageBodyHTML"_s)->setPlainText(u"<p>Dear [[FirstName]]</p>"_s);
    clickAsUser(window.control(u"Tab2BBPreviewHTML"_s));
    QWidget *preview = Program::shownWindow(u"WPreviewHTML"_s);
    ASSERT_NE(preview, nullptr);
    auto *page = preview->findChild<QWidget *>(u"HTMLContents"_s);
    ASSERT_NE(page, nullptr);
    // The engine's own widget, which takes the page's keys, stands in for the view once the page is shown
    // (only compared here: the engine's classes carry no type information for the sanitizers' checks).
    ASSERT_TRUE(zelt::test::waitFor([page] { return page->focusProxy() != nullptr; }));
    preview->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(preview, zelt::test::kStateWaitMs));
    page->setFocus(Qt::MouseFocusReason);
}

// What the owner does in the program's windows while the restore's last notice is up.
struct InputWhileRestoring
{
    const char *name;
    bool pagesFilled;              // the main window's pages were filled before the restore; else they wait
    void (*before)(WMain &window); // done before the restore, with the connections open (or nullptr)
    void (*act)(WMain &window, QWidget *notice);
};

void PrintTo(const InputWhileRestoring &c, std::ostream *out)
{
    *out << c.name;
}

const InputWhileRestoring kInputWhileRestoring[] = {
    {"AnotherPageChosenWhileThePagesWait", false, nullptr,
     [](WMain &window, QWidget *) { chooseProfilesPage(window); }},
    {"TheStartPagesButtonToTheProfilesWhileThePagesWait", false, nullptr,
     [](WMain &window, QWidget *) { clickAsUser(window.control(u"Tab1BBUsers"_s)); }},
    {"TheMenusShortcutToTheProfilesPressedInTheNotice", false, nullptr,
     [](WMain &, QWidget *notice) {
         pressInWindow(notice, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
     }},
    {"AProfileClickedInItsList", true, chooseProfilesPage,
     [](WMain &window, QWidget *) { clickFirstProfile(window); }},
    {"TheProfilesPagesButtonForANewProfile", true, chooseProfilesPage,
     [](WMain &window, QWidget *) { clickAsUser(window.control(u"Tab3BBAddRecord"_s)); }},
    {"TheMenusShortcutForANewProfilePressedInTheMainWindow", true, nullptr,
     [](WMain &window, QWidget *) { pressInWindow(&window, Qt::Key_P, Qt::ControlModifier); }},
    {"TheMenusShortcutForANewProfilePressedInTheOpenHTMLPreview", true, openHtmlPreview,
     [](WMain &, QWidget *) {
         QWidget *preview = Program::shownWindow(u"WPreviewHTML"_s);
         ASSERT_NE(preview, nullptr);
         pressInWindow(preview, Qt::Key_P, Qt::ControlModifier);
     }},
    {"TheSaveButtonOfANewProfileDialogLeftOpen", true, openNewProfileDialog,
     [](WMain &, QWidget *) {
         clickAsUser(Program::shownWindow(u"WAddUserProfile"_s)->findChild<QWidget *>(u"BBAddRecord"_s));
     }},
};

class RestoreInput : public Program, public ::testing::WithParamInterface<InputWhileRestoring>
{
};

// While the restore has the window's connections closed (its last notice up, before the quit), the
// program's windows take no input: a click, a key or a menu shortcut in any window but the notice changes
// nothing and reads nothing, so no database error comes up beside the notice; the notice itself takes the
// owner's click and ends the restore as before.
TEST_P(RestoreInput, whileTheRestoreHasTheDatabasesClosedNoWindowButItsNoticeTakesInput)
{
    const InputWhileRestoring &c = GetParam();
    addSubscriber(u"kept@zelt.test"_s, u"Kept"_s);
    App::ConfigDetails().set(u"DatabaseBackupInterval"_s, 1);
    ASSERT_TRUE(Databases::Backup({}));
    std::optional<zelt::test::HeldProfilesRead> held;
    if (!c.pagesFilled)
        held.emplace();
    WMain *window = c.pagesFilled ? openFilledMainWindow() : openMainWindow();
    ASSERT_NE(window, nullptr);
    if (held) {
        // The profiles page and every page after it wait; their rows reach the window once the restore has
        // closed its connections.
        ASSERT_TRUE(zelt::test::waitFor([&] { return held->read(Databases::ContentsPage::UserProfiles); }));
    }
    if (c.before) {
        c.before(*window);
        ASSERT_FALSE(HasFatalFailure());
    }
    const int page = window->TPContents()->value();
    const qsizetype linesBefore = logEntries().size();

    QStringList windowsBefore;
    QStringList windowsAfter;
    bool acted = false;
    const QStringList asked = restoreFromTheSettingsWindow([&](QWidget *notice) {
        if (held)
            held->release();
        windowsBefore = shownWindows();
        c.act(*window, notice);
        handlePosted();
        windowsAfter = shownWindows();
        acted = true;
        EXPECT_EQ(window->TPContents()->value(), page) << "the main window's page stays";
    });

    EXPECT_TRUE(acted);
    EXPECT_EQ(asked, (QStringList{kConfirmRestore, kRestored}));
    EXPECT_EQ(windowsAfter, windowsBefore) << "no window opened or closed";
    const QStringList lines = logEntries().mid(linesBefore);
    EXPECT_EQ(lines.filter(u"Error |"_s), QStringList()) << lines.join(u'\n').toStdString();
    // The program ends once, after the notice.
    EXPECT_EQ(lines.filter(u"Goodbye."_s), QStringList{u"Info | Goodbye."_s});
    EXPECT_EQ(lines.constLast(), u"Info | Goodbye."_s);
    EXPECT_TRUE(lines.contains(u"Info | Internal databases successfully restored from backup."_s));
}

INSTANTIATE_TEST_SUITE_P(Inputs, RestoreInput, ::testing::ValuesIn(kInputWhileRestoring),
                         [](const auto &info) { return std::string(info.param.name); });

// A restore refused before anything changed (another program writes to one of the files) gives the windows
// back: afterwards the main window takes clicks and keys and reads the databases as before.
TEST_F(Program, aRefusedRestoreGivesTheWindowsBackWithTheirReads)
{
    addSubscriber(u"kept@zelt.test"_s, u"Kept"_s);
    App::ConfigDetails().set(u"DatabaseBackupInterval"_s, 1);
    ASSERT_TRUE(Databases::Backup({}));
    WMain *window = openFilledMainWindow();
    ASSERT_NE(window, nullptr);
    std::optional<zelt::test::HeldConnections> writer;
    writer.emplace(QStringList{path(DatabaseFile::MailArchive)}, zelt::platform::databaseKey(),
                   zelt::test::HeldConnections::WriteTransaction);
    ASSERT_TRUE(writer->held());
    const qsizetype linesBefore = logEntries().size();

    EXPECT_EQ(restoreFromTheSettingsWindow({}), (QStringList{kConfirmRestore, kRefused}));
    writer.reset();
    ASSERT_TRUE(Databases::Connected());

    clickAsUser(pageTabs(*window), pageTabs(*window)->tabRect(2).center());
    EXPECT_EQ(window->TPContents()->value(), 2);
    clickFirstProfile(*window);
    const auto *list = window->control<zelt::ui::ListBox>(u"Tab3LBRecords"_s);
    EXPECT_EQ(window->control<QLineEdit>(u"Tab3TFRecordEMail"_s)->text(),
              list->model()->index(0, 1).data().toString())
        << "the profile is read from the database";
    pressInWindow(window, Qt::Key_P, Qt::ControlModifier);
    EXPECT_NE(Program::shownWindow(u"WAddUserProfile"_s), nullptr);
    handlePosted();
    const QStringList lines = logEntries().mid(linesBefore);
    const QStringList errors = lines.filter(u"Error |"_s);
    ASSERT_EQ(errors.size(), 1) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(errors.constFirst().startsWith(u"Error | WManageConfiguration.RestoreBackup: "_s))
        << errors.constFirst().toStdString();
}

// ---- the start after a cut restore or backup ---------------------------------------------------------

const QString kAside = u".restore-old"_s;

// Every live file holds a table Mark with one row: "new" in backup generation 1, "old" in the live files.
class CutBase : public zelt::test::AppTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(App::Event_Open());
        App::ConfigDetails().set(u"DatabaseBackupInterval"_s, 1);
        backUpAs(u"new"_s);
        setMarks(u"old"_s);
        Databases::Disconnect();
    }

    static void setMarks(const QString &mark)
    {
        for (DatabaseFile file : zelt::storage::backupOrder()) {
            zelt::sql::Connection connection;
            ASSERT_TRUE(zelt::storage::openDatabaseFile(connection, file));
            ASSERT_TRUE(connection.execute(u"CREATE TABLE IF NOT EXISTS Mark (v)"_s));
            ASSERT_TRUE(connection.execute(u"DELETE FROM Mark"_s));
            ASSERT_TRUE(connection.execute(u"INSERT INTO Mark VALUES (?)"_s, {mark}));
            ASSERT_TRUE(connection.commit()) << connection.errorMessage().toStdString();
        }
    }
    // A backup generation of the live files with the mark.
    static void backUpAs(const QString &mark)
    {
        setMarks(mark);
        App::ConfigDetails().set(u"LastDatabaseBackup"_s, QString());
        ASSERT_TRUE(Databases::Backup({})) << logEntries().join(u'\n').toStdString();
    }
    // The marks of the six live files, or of backup generation n.
    static QStringList marks(int generation = 0)
    {
        QStringList found;
        for (DatabaseFile file : zelt::storage::backupOrder())
            found.append(
                valueIn(generation == 0 ? path(file) : zelt::storage::backupFilePath(file, generation),
                        u"SELECT v FROM Mark"_s));
        return found;
    }
    static QStringList all(const QString &mark) { return QStringList(6, mark); }
};

// A restore cut short, as the current one or an earlier version's left it.
void prepared(int files)
{
    QString error;
    ASSERT_TRUE(zelt::storage::prepareRestore(1, {}, &error)) << error.toStdString();
    for (int i = files; i < 6; ++i)
        zelt::storage::removeDatabaseFile(zelt::storage::restoreCopyPath(zelt::storage::backupOrder().at(i)));
}

void copiedIn(DatabaseFile file)
{
    zelt::sql::Connection copy;
    zelt::sql::Connection live;
    ASSERT_TRUE(copy.open(zelt::storage::restoreCopyPath(file), zelt::platform::databaseKey(),
                          zelt::sql::OpenMode::MustExist));
    ASSERT_TRUE(zelt::storage::openDatabaseFile(live, file));
    QString error;
    ASSERT_TRUE(zelt::sql::copyContent(copy, live, {}, 10000, &error)) << error.toStdString();
}

// The restore of generation 1 committed to; an earlier version's marker did not name the generation.
void committed(int filesCopiedIn, const QByteArray &marker = "restore 1\n")
{
    prepared(6);
    QString error;
    ASSERT_TRUE(zelt::platform::writeFileDurably(zelt::storage::restoreMarkerPath(), marker, &error));
    for (int i = 0; i < filesCopiedIn; ++i)
        copiedIn(zelt::storage::backupOrder().at(i));
}

// An earlier version's restore: each live file with its side files moved aside, the copy renamed in.
void swappedTheOldWay(int files, bool nextMovedAside)
{
    prepared(6);
    for (int i = 0; i < files; ++i) {
        const QString live = path(zelt::storage::backupOrder().at(i));
        for (const QString &suffix : {QString(), u"-wal"_s, u"-shm"_s}) {
            if (QFileInfo::exists(live + suffix)) {
                ASSERT_TRUE(QFile::rename(live + suffix, live + kAside + suffix));
            }
        }
        ASSERT_TRUE(QFile::rename(zelt::storage::restoreCopyPath(zelt::storage::backupOrder().at(i)), live));
    }
    // Cut after the live file went aside, before its copy came in.
    if (nextMovedAside) {
        const QString live = path(zelt::storage::backupOrder().at(files));
        ASSERT_TRUE(QFile::rename(live, live + kAside));
    }
}

// The files of the databases folder with their sizes, their engine's side files aside.
QStringList databaseFolderState()
{
    QStringList state;
    for (const QFileInfo &file :
         QDir(zelt::storage::databaseFolder()).entryInfoList(QDir::Files, QDir::Name)) {
        if (!file.fileName().endsWith(u"-wal"_s) && !file.fileName().endsWith(u"-shm"_s))
            state.append(file.fileName() + u' ' + QString::number(file.size()));
    }
    return state;
}

// The file of the databases folder whose name begins with start (its engine's side files aside); empty
// when there is none or more than one.
QString fileNamed(const QString &start)
{
    QStringList found;
    for (const QString &state : databaseFolderState()) {
        if (state.startsWith(start))
            found.append(state.section(u' ', 0, 0));
    }
    return found.size() == 1 ? QDir(zelt::storage::databaseFolder()).filePath(found.first()) : QString();
}

QString asideOf(DatabaseFile file)
{
    return path(file) + kAside;
}

// A whole database of the program at file's live path that the restore did not put there, marked mark:
// a copy of the file set aside, marked anew.
void anotherFileInPlaceOf(DatabaseFile file, const QString &mark)
{
    ASSERT_TRUE(QFile::copy(asideOf(file), path(file)));
    zelt::sql::Connection connection;
    ASSERT_TRUE(zelt::storage::openDatabaseFile(connection, file));
    ASSERT_TRUE(connection.execute(u"UPDATE Mark SET v = ?"_s, {mark}));
    ASSERT_TRUE(connection.commit());
}

// Checks that exactly one file whose name begins with start is kept in the databases folder, holding mark.
std::function<void()> keptWith(const QString &start, const QString &mark)
{
    return [start, mark] {
        const QString kept = fileNamed(start);
        ASSERT_FALSE(kept.isEmpty()) << start.toStdString() << " in "
                                     << databaseFolderState().join(u", "_s).toStdString();
        EXPECT_EQ(valueIn(kept, u"SELECT v FROM Mark"_s), mark);
    };
}

// Checks that the owner was told that the file set aside put back for file is no whole database, with the
// whole backup that can take its place and what to do.
std::function<void()> toldDamaged(DatabaseFile file)
{
    return [file] {
        const QString name = zelt::storage::databaseFileName(file);
        EXPECT_TRUE(logLineHas(
            u"Error | Databases.RecoverInterruptedRestoreAndBackup: "_s + name + u" was put back from "_s +
                name + kAside + u", the only copy of that database, but it is no whole database"_s,
            u"Whole backups of "_s + name + u" in the folder "_s + zelt::storage::backupFolder() +
                u", newest first: "_s + name + u".backup1, made "_s))
            << logEntries().join(u'\n').toStdString();
    };
}

struct CutCase
{
    const char *name;
    std::function<void()> cut;
    QStringList expected; // the marks of the six live files after the next start; empty: the start ends
    const char *logged;   // what the start's log line (or its notice when it ends) says
    std::function<void()> keptBeside = {}; // checks a file kept beside the live files
};

void PrintTo(const CutCase &c, std::ostream *out)
{
    *out << c.name;
}

const char *const kUndone = "an interrupted restore was undone";
const char *const kCompleted = "an interrupted restore was completed";
const char *const kCopiesRemoved = "the copies a restore left were removed";

class RestoreCut : public CutBase, public ::testing::WithParamInterface<CutCase>
{
};

// After a restore cut short at any point, the next start finds the six files all as they were or all
// restored, with no empty file made beside the owner's data, nothing of the restore left and a log line
// saying what was done; when the restore cannot be made whole, the start ends with a notice naming the
// problem and changes nothing.
TEST_P(RestoreCut, theNextStartFindsTheSixFilesAllAsTheyWereOrAllRestored)
{
    const CutCase &c = GetParam();
    c.cut();
    if (HasFatalFailure())
        return;
    const QStringList filesBefore = databaseFolderState();
    const QStringList before = marks();
    const bool markerBefore = QFileInfo::exists(zelt::storage::restoreMarkerPath());
    App::StartRefusal refusal;
    const bool started = App::Event_Open(&refusal);
    if (c.expected.isEmpty()) {
        EXPECT_FALSE(started);
        EXPECT_FALSE(App::DatabasesReady());
        EXPECT_EQ(refusal.headline, u"The program cannot start !"_s);
        EXPECT_TRUE(refusal.message.contains(QLatin1String(c.logged))) << refusal.message.toStdString();
        EXPECT_TRUE(refusal.message.contains(u"have been left as they are"_s))
            << refusal.message.toStdString();
        EXPECT_TRUE(logHas(u"Error | Databases.RecoverInterruptedRestoreAndBackup: "_s));
        EXPECT_EQ(marks(), before);
        EXPECT_EQ(databaseFolderState(), filesBefore);
        EXPECT_EQ(QFileInfo::exists(zelt::storage::restoreMarkerPath()), markerBefore);
        return;
    }
    EXPECT_TRUE(started) << logEntries().join(u'\n').toStdString();
    EXPECT_TRUE(App::DatabasesReady());
    EXPECT_TRUE(
        logLineHas(u"Warning | Databases.RecoverInterruptedRestoreAndBackup: "_s, QLatin1String(c.logged)))
        << logEntries().join(u'\n').toStdString();
    Databases::Disconnect();
    EXPECT_EQ(marks(), c.expected);
    EXPECT_EQ(leftovers({u".restore-new"_s, kAside, u".pending"_s}), QStringList());
    for (DatabaseFile file : zelt::storage::backupOrder()) {
        EXPECT_FALSE(QFileInfo::exists(path(file) + u".restore-new-wal"_s));
    }
    if (c.keptBeside)
        c.keptBeside();
    // What the start made of the files stands: the start after it finds nothing to settle and keeps them.
    const QStringList settled = databaseFolderState();
    const qsizetype linesBefore = logEntries().size();
    EXPECT_TRUE(App::Event_Open()) << logEntries().join(u'\n').toStdString();
    Databases::Disconnect();
    EXPECT_EQ(marks(), c.expected);
    EXPECT_EQ(databaseFolderState(), settled);
    EXPECT_EQ(logEntries().mid(linesBefore).filter(u"RecoverInterruptedRestoreAndBackup"_s), QStringList());
}

const QStringList kOld = QStringList(6, u"old"_s);
const QStringList kNew = QStringList(6, u"new"_s);

INSTANTIATE_TEST_SUITE_P(
    States, RestoreCut,
    ::testing::Values(
        CutCase{"CopiesBeingMade", [] { prepared(3); }, kOld, kCopiesRemoved},
        CutCase{"CommittedNoFileCopiedIn", [] { committed(0); }, kNew, kCompleted},
        CutCase{"CommittedThreeFilesCopiedIn", [] { committed(3); }, kNew, kCompleted},
        CutCase{"CommittedEveryFileCopiedIn", [] { committed(6); }, kNew, kCompleted},
        CutCase{"FinishedCopiesLeft",
                [] {
                    committed(6);
                    QFile::remove(zelt::storage::restoreMarkerPath());
                },
                kNew, kCopiesRemoved},
        CutCase{"CommittedByAnEarlierVersion", [] { committed(2, "restore\n"); }, kNew, kCompleted},
        // A copy the restore needs is gone or no whole database: it is made again from the generation.
        CutCase{"CommittedACopyMissing",
                [] {
                    committed(2);
                    zelt::storage::removeDatabaseFile(
                        zelt::storage::restoreCopyPath(DatabaseFile::Scheduler));
                },
                kNew, "made again from the backup (Scheduler.db.restore-new)"},
        CutCase{"CommittedACopyDamaged",
                [] {
                    committed(2);
                    overwrite(zelt::storage::restoreCopyPath(DatabaseFile::MailingTemplates),
                              QByteArray(4096, 'x'));
                },
                kNew, "made again from the backup (MailingTemplates.db.restore-new)"},
        CutCase{"CommittedACopyEmptied",
                [] {
                    committed(4);
                    overwrite(zelt::storage::restoreCopyPath(DatabaseFile::MailingLanguages), {});
                },
                kNew, "made again from the backup (MailingLanguages.db.restore-new)"},
        // The live files' old content is not needed: one whose schema no longer reads takes the copy.
        CutCase{"CommittedALiveFileDamagedInItsSchema",
                [] {
                    committed(1);
                    ASSERT_NE(zelt::test::damageASchemaPage(path(DatabaseFile::MailArchive),
                                                            zelt::platform::databaseKey()),
                              0);
                },
                kNew, kCompleted},
        // A live file cut short is damage like a page that does not read: it takes its copy as well.
        CutCase{"CommittedALiveFileCutAtAPageBoundary",
                [] {
                    committed(1);
                    ASSERT_GT(zelt::test::cutShort(path(DatabaseFile::MailArchive),
                                                   zelt::platform::databaseKey(), 0),
                              0);
                },
                kNew, kCompleted},
        CutCase{"CommittedALiveFileCutWithinAPage",
                [] {
                    committed(1);
                    ASSERT_GT(zelt::test::cutShort(path(DatabaseFile::Scheduler),
                                                   zelt::platform::databaseKey(), 517),
                              0);
                },
                kNew, kCompleted},
        // A live file whose first page does not read cannot take its copy in place: it is kept, and the
        // copy makes the file anew.
        CutCase{"CommittedALiveFileWhoseFirstPageDoesNotRead",
                [] {
                    committed(1);
                    ASSERT_TRUE(zelt::test::damagePage(path(DatabaseFile::MailingTemplates), 1, 1024));
                },
                kNew, "MailingTemplates.db was moved to MailingTemplates.db.unreadable-",
                [] { EXPECT_NE(fileNamed(u"MailingTemplates.db.unreadable-"_s), QString()); }},
        // A copy that cannot be made again is left as it is, and the notice names the missing file and
        // what can be done.
        CutCase{"CommittedACopyDamagedAndItsBackupGone",
                [] {
                    committed(2);
                    overwrite(zelt::storage::restoreCopyPath(DatabaseFile::Scheduler), QByteArray(4096, 'x'));
                    QFile::remove(zelt::storage::backupFilePath(DatabaseFile::Scheduler, 1));
                },
                {},
                "Scheduler.db.backup1 is missing. Put that backup file back in place"},
        CutCase{"CommittedACopyAndItsBackupGone",
                [] {
                    committed(2);
                    zelt::storage::removeDatabaseFile(
                        zelt::storage::restoreCopyPath(DatabaseFile::Scheduler));
                    QFile::remove(zelt::storage::backupFilePath(DatabaseFile::Scheduler, 1));
                },
                {},
                "Scheduler.db.backup1 is missing. Put that backup file back in place"},
        // Every backup file needed is read before any copy is made: a refusal leaves no copy behind.
        CutCase{"CommittedNoCopyLeftAndABackupDamaged",
                [] {
                    committed(0);
                    zelt::storage::discardPreparedRestore();
                    const QString backup = zelt::storage::backupFilePath(DatabaseFile::Scheduler, 1);
                    QFile(backup).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
                    ASSERT_NE(zelt::test::damageAFreePage(backup, zelt::platform::databaseKey()), 0);
                },
                {},
                "Scheduler.db.backup1 is no whole database"},
        CutCase{"CommittedByAnEarlierVersionACopyMissing",
                [] {
                    committed(2, "restore\n");
                    zelt::storage::removeDatabaseFile(
                        zelt::storage::restoreCopyPath(DatabaseFile::Scheduler));
                },
                {},
                "does not name the backup it came from. To keep the databases as they are now, remove"},
        CutCase{"EarlierVersionFirstFileMovedAside", [] { swappedTheOldWay(0, true); }, kOld, kUndone},
        CutCase{"EarlierVersionThreeFilesSwapped", [] { swappedTheOldWay(3, false); }, kOld, kUndone},
        CutCase{"EarlierVersionFourthFileMovedAside", [] { swappedTheOldWay(3, true); }, kOld, kUndone},
        CutCase{"EarlierVersionAllSwappedAsidesLeft", [] { swappedTheOldWay(6, false); }, kNew, kCompleted},
        CutCase{"EarlierVersionAllSwappedTwoAsidesRemoved",
                [] {
                    swappedTheOldWay(6, false);
                    for (DatabaseFile file : {DatabaseFile::UserProfiles, DatabaseFile::MailingLists})
                        zelt::storage::removeDatabaseFile(path(file) + kAside);
                },
                kNew, kCompleted},
        // A file set aside that is no whole database never replaces a live file: the restore is
        // completed from the copies left instead, or, when that cannot be done either, nothing changes.
        CutCase{"EarlierVersionThreeFilesSwappedOneSetAsideEmpty",
                [] {
                    swappedTheOldWay(3, true);
                    overwrite(path(DatabaseFile::MailingLists) + kAside, {});
                },
                kNew, "MailingLists.db.restore-old set aside before it was no whole database"},
        CutCase{"EarlierVersionOneSetAsideCutAndACopyDamaged",
                [] {
                    swappedTheOldWay(3, false);
                    const QString aside = path(DatabaseFile::UserProfiles) + kAside;
                    overwrite(aside, zelt::test::fileBytes(aside).left(2048));
                    overwrite(zelt::storage::restoreCopyPath(DatabaseFile::Scheduler), QByteArray(4096, 'x'));
                },
                {},
                "can neither be undone"},
        // ... and the advice names the files that restore left.
        CutCase{
            "EarlierVersionOneSetAsideEmptyAndACopyDamaged",
            [] {
                swappedTheOldWay(3, false);
                overwrite(asideOf(DatabaseFile::UserProfiles), {});
                overwrite(zelt::storage::restoreCopyPath(DatabaseFile::Scheduler), QByteArray(4096, 'x'));
            },
            {},
            "move the files that restore left (UserProfiles.db.restore-old, MailingLists.db.restore-old, "
            "MailArchive.db.restore-old, MailingLanguages.db.restore-new, MailingTemplates.db.restore-new, "
            "Scheduler.db.restore-new) out of that folder"},
        // The only copy of a file's data is never deleted nor written over, and no empty database is made
        // in its place: a file set aside goes back where its live file is missing, whole or not.
        CutCase{
            "EarlierVersionAllSwappedALiveFileMissing",
            [] {
                swappedTheOldWay(6, false);
                zelt::storage::removeDatabaseFile(path(DatabaseFile::MailArchive));
            },
            {u"new"_s, u"new"_s, u"old"_s, u"new"_s, u"new"_s, u"new"_s},
            "MailArchive.db.restore-old was moved to MailArchive.db (its content from before the restore"},
        CutCase{
            "EarlierVersionAllSwappedALiveFileEmptyItsSetAsideDamaged",
            [] {
                swappedTheOldWay(6, false);
                ASSERT_NE(zelt::test::damageAFreePage(asideOf(DatabaseFile::MailingLists),
                                                      zelt::platform::databaseKey()),
                          0);
                overwrite(path(DatabaseFile::MailingLists), {});
            },
            {u"new"_s, u"old"_s, u"new"_s, u"new"_s, u"new"_s, u"new"_s},
            "MailingLists.db.restore-old was moved to MailingLists.db (its content from before the restore: "
            "the restored file was empty)",
            toldDamaged(DatabaseFile::MailingLists)},
        CutCase{
            "EarlierVersionAllSwappedALiveFileDamaged",
            [] {
                swappedTheOldWay(6, false);
                ASSERT_NE(zelt::test::damageAFreePage(path(DatabaseFile::MailingLists),
                                                      zelt::platform::databaseKey()),
                          0);
            },
            {u"new"_s, u"old"_s, u"new"_s, u"new"_s, u"new"_s, u"new"_s},
            "MailingLists.db.restore-old was moved to MailingLists.db (its content from before the restore",
            keptWith(u"MailingLists.db.unreadable-"_s, u"new"_s)},
        CutCase{
            "EarlierVersionAllSwappedALiveFileMissingItsSetAsideDamaged",
            [] {
                swappedTheOldWay(6, false);
                ASSERT_NE(zelt::test::damageAFreePage(asideOf(DatabaseFile::UserProfiles),
                                                      zelt::platform::databaseKey()),
                          0);
                zelt::storage::removeDatabaseFile(path(DatabaseFile::UserProfiles));
            },
            {u"old"_s, u"new"_s, u"new"_s, u"new"_s, u"new"_s, u"new"_s},
            "UserProfiles.db.restore-old was moved to UserProfiles.db (its content from before the restore: "
            "the restored file was missing)",
            toldDamaged(DatabaseFile::UserProfiles)},
        // A file set aside that is no whole database is kept beside a restored file, damaged or not.
        CutCase{"EarlierVersionAllSwappedASetAsideDamaged",
                [] {
                    swappedTheOldWay(6, false);
                    ASSERT_NE(zelt::test::damageAFreePage(asideOf(DatabaseFile::MailingLists),
                                                          zelt::platform::databaseKey()),
                              0);
                },
                kNew, "MailingLists.db.restore-old was moved to MailingLists.db.unreadable-",
                keptWith(u"MailingLists.db.unreadable-"_s, u"old"_s)},
        CutCase{"EarlierVersionAllSwappedASetAsideAndItsLiveFileDamaged",
                [] {
                    swappedTheOldWay(6, false);
                    for (const QString &damaged :
                         {asideOf(DatabaseFile::MailingTemplates), path(DatabaseFile::MailingTemplates)})
                        ASSERT_NE(zelt::test::damageAFreePage(damaged, zelt::platform::databaseKey()), 0);
                },
                kNew, "MailingTemplates.db.restore-old was moved to MailingTemplates.db.unreadable-",
                [] {
                    keptWith(u"MailingTemplates.db.unreadable-"_s, u"old"_s)();
                    // The damaged restored file stays: the owner is told, with the backup to take its place.
                    EXPECT_TRUE(logLineHas(u"Error | Databases.RecoverInterruptedRestoreAndBackup: "
                                           u"MailingTemplates.db stays as that restore left it, but it is no "
                                           u"whole database"_s,
                                           u"Whole backups of MailingTemplates.db in the folder "_s +
                                               zelt::storage::backupFolder() +
                                               u", newest first: MailingTemplates.db.backup1, made "_s))
                        << logEntries().join(u'\n').toStdString();
                }},
        // A live file that the restore did not put there (its file set aside, its copy still waiting) is
        // kept under a name of its own, whether the restore is undone or completed.
        CutCase{"EarlierVersionFourthMovedAsideAnotherFileInItsPlace",
                [] {
                    swappedTheOldWay(3, true);
                    anotherFileInPlaceOf(DatabaseFile::MailingLanguages, u"found"_s);
                },
                kOld, "MailingLanguages.db was moved to MailingLanguages.db.kept-",
                keptWith(u"MailingLanguages.db.kept-"_s, u"found"_s)},
        CutCase{"EarlierVersionFourthMovedAsideAnotherFileInItsPlaceAndOneSetAsideEmpty",
                [] {
                    swappedTheOldWay(3, true);
                    anotherFileInPlaceOf(DatabaseFile::MailingLanguages, u"found"_s);
                    overwrite(asideOf(DatabaseFile::MailingLists), {});
                },
                kNew, "MailingLanguages.db was moved to MailingLanguages.db.kept-",
                keptWith(u"MailingLanguages.db.kept-"_s, u"found"_s)}),
    [](const auto &info) { return std::string(info.param.name); });

// A file set aside by an earlier version's restore that is cut short, while its live file is missing, is
// the only copy of that database: the start puts it back as it is (so the engine's error about it comes up
// and the owner can restore a backup or move it away), never makes an empty database in its place, and no
// later start removes it.
TEST_F(CutBase, aCutFileSetAsideThatIsTheOnlyCopyOfItsDatabaseIsKept)
{
    swappedTheOldWay(6, false);
    const QString aside = asideOf(DatabaseFile::UserProfiles);
    ASSERT_GT(zelt::test::cutShort(aside, zelt::platform::databaseKey(), 0), 0);
    zelt::storage::removeDatabaseFile(path(DatabaseFile::UserProfiles));
    const QByteArray only = zelt::test::fileBytes(aside);
    const qsizetype linesBefore = logEntries().size();

    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        App::Event_Open();
        Databases::Disconnect();
        EXPECT_EQ(zelt::test::fileBytes(path(DatabaseFile::UserProfiles)), only);
        EXPECT_FALSE(QFileInfo::exists(aside));
    }
    EXPECT_TRUE(
        logHas(u"UserProfiles.db.restore-old was moved to UserProfiles.db (its content from before the "
               u"restore"_s))
        << logEntries().join(u'\n').toStdString();
    const QStringList lines = logEntries().mid(linesBefore);
    EXPECT_EQ(lines.filter(u"Databases.Create: UserProfiles.db created"_s), QStringList())
        << lines.join(u'\n').toStdString();
}

// A start that changed files before it had to stop says so in its notice, instead of telling that the
// files were left as they are: here the files set aside by an earlier version's restore are settled, and
// then the copy that a later restore's marker needs can be made neither from its copy nor from its backup.
TEST_F(CutBase, aStartThatStopsAfterChangingFilesSaysWhatItChanged)
{
    swappedTheOldWay(6, false);
    QString error;
    ASSERT_TRUE(zelt::platform::writeFileDurably(zelt::storage::restoreMarkerPath(), "restore 1\n", &error));
    QFile::remove(zelt::storage::backupFilePath(DatabaseFile::Scheduler, 1));

    App::StartRefusal refusal;
    EXPECT_FALSE(App::Event_Open(&refusal));
    EXPECT_TRUE(refusal.message.contains(u"Scheduler.db.backup1 is missing"_s))
        << refusal.message.toStdString();
    EXPECT_TRUE(
        refusal.message.contains(u"Before it stopped, this start changed only this: An interrupted restore: "
                                 u"UserProfiles.db.restore-old was removed"_s))
        << refusal.message.toStdString();
    EXPECT_FALSE(refusal.message.contains(u"left as they are"_s)) << refusal.message.toStdString();
    EXPECT_EQ(leftovers({kAside}), QStringList());
}

// When an earlier version's restore can be neither undone nor completed, the start's notice names the
// files it left; the owner who does what it says (the six files of a backup generation put in place of the
// database files, the files named moved out of the folder) starts the program with that backup.
TEST_F(CutBase, theAdviceOfARefusedStartWorksWhenFollowed)
{
    swappedTheOldWay(3, true);
    overwrite(asideOf(DatabaseFile::MailingLists), {});
    overwrite(zelt::storage::restoreCopyPath(DatabaseFile::MailingTemplates), QByteArray(4096, 'x'));

    App::StartRefusal refusal;
    ASSERT_FALSE(App::Event_Open(&refusal));
    const QString opening = u"move the files that restore left ("_s;
    const qsizetype from = refusal.message.indexOf(opening);
    const qsizetype to = refusal.message.indexOf(u") out of that folder"_s, from);
    ASSERT_TRUE(from >= 0 && to > from) << refusal.message.toStdString();
    const QStringList named =
        refusal.message.mid(from + opening.size(), to - from - opening.size()).split(u", "_s);

    for (DatabaseFile file : zelt::storage::backupOrder()) {
        zelt::storage::removeDatabaseFile(path(file));
        ASSERT_TRUE(QFile::copy(zelt::storage::backupFilePath(file, 1), path(file)));
        QFile(path(file)).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    const QDir away(home.filePath(u"moved-away"_s));
    ASSERT_TRUE(away.mkpath(u"."_s));
    for (const QString &name : named)
        ASSERT_TRUE(QFile::rename(QDir(zelt::storage::databaseFolder()).filePath(name), away.filePath(name)))
            << name.toStdString();

    ASSERT_TRUE(App::Event_Open()) << logEntries().join(u'\n').toStdString();
    Databases::Disconnect();
    EXPECT_EQ(marks(), kNew);
    EXPECT_EQ(leftovers({u".restore-new"_s, kAside, u".pending"_s}), QStringList());
}

// A restore cut short is not completed over the log of a live file that the owner moved away: the start
// would make the file anew for the backup, and the engine would delete the log beside it. The start ends
// with the folder as it was (no copy made again either) and says where the log belongs; followed, the log
// goes back beside the moved file, which reads with the change it held, and the next start completes the
// restore.
TEST_F(CutBase, aStartCompletingARestoreKeepsTheLogOfAFileMovedAway)
{
    committed(2);
    const QString live = path(DatabaseFile::Scheduler);
    ASSERT_EQ(zelt::test::writeThenBeKilled(live, zelt::platform::databaseKey(),
                                            {u"UPDATE Mark SET v = 'killed'"_s}),
              QString());
    ASSERT_GT(QFileInfo(live + u"-wal"_s).size(), 32);
    const QDir away(home.filePath(u"moved-away"_s));
    ASSERT_TRUE(away.mkpath(u"."_s));
    ASSERT_TRUE(QFile::rename(live, away.filePath(u"Scheduler.db"_s)));
    // A copy that the completion makes again from the backup is not made before the start stops either.
    ASSERT_TRUE(QFile::remove(zelt::storage::restoreCopyPath(DatabaseFile::UserProfiles)));
    const QMap<QString, QByteArray> before = folderBytes(zelt::storage::databaseFolder());

    App::StartRefusal refusal;
    ASSERT_FALSE(App::Event_Open(&refusal));
    EXPECT_EQ(folderBytes(zelt::storage::databaseFolder()), before);
    const QRegularExpressionMatch moving =
        QRegularExpression(
            uR"re(Scheduler\.db is missing from the folder (\S+), while its log stands there: .* If you moved Scheduler\.db away, end the program and move (\S+) into the folder that Scheduler\.db is in now, beside it, under that file's name followed by "([^"]+)" \((\S+) if it kept its name\))re"_s)
            .match(refusal.message);
    ASSERT_TRUE(moving.hasMatch()) << refusal.message.toStdString();
    EXPECT_EQ(moving.captured(4), u"Scheduler.db"_s + moving.captured(3));
    ASSERT_TRUE(QFile::rename(QDir(moving.captured(1)).filePath(moving.captured(2)),
                              away.filePath(u"Scheduler.db"_s + moving.captured(3))));
    EXPECT_EQ(valueIn(away.filePath(u"Scheduler.db"_s), u"SELECT v FROM Mark"_s), u"killed"_s);

    ASSERT_TRUE(App::Event_Open()) << logEntries().join(u'\n').toStdString();
    Databases::Disconnect();
    EXPECT_EQ(marks(), kNew);
}

// A start that completes a restore takes the write locks of all six files before it writes any: when
// another program holds one, the start ends with every file as it was; once it lets go, the next start
// completes the restore.
TEST_F(CutBase, aStartThatCompletesARestoreBesideAHeldFileChangesNoFile)
{
    committed(0);
    // A live file that is missing is made by the copy: not before all six are locked.
    zelt::storage::removeDatabaseFile(path(DatabaseFile::MailingLists));
    const QStringList before = databaseFolderState();
    {
        zelt::test::HeldConnections other({path(DatabaseFile::MailArchive)}, zelt::platform::databaseKey(),
                                          zelt::test::HeldConnections::WriteTransaction);
        ASSERT_TRUE(other.held());
        App::StartRefusal refusal;
        EXPECT_FALSE(App::Event_Open(&refusal));
        EXPECT_TRUE(refusal.message.contains(u"MailArchive.db is held by another program"_s))
            << refusal.message.toStdString();
        EXPECT_EQ(databaseFolderState(), before);
    }
    ASSERT_TRUE(App::Event_Open()) << logEntries().join(u'\n').toStdString();
    Databases::Disconnect();
    EXPECT_EQ(marks(), kNew);
}

// What a backup cut short left that no step can act on never keeps later backups from being made: a
// rotation marker that names no step is set aside, and a copy's journal left alone is removed.
TEST_F(CutBase, leftoversOfABackupCutShortKeepNoLaterBackupFromBeingMade)
{
    QString error;
    ASSERT_TRUE(zelt::platform::writeFileDurably(zelt::storage::rotationMarkerPath(), "7\n", &error));
    const QString journal = zelt::storage::backupFilePath(DatabaseFile::MailArchive, 1) + u"-new-journal"_s;
    overwrite(journal, QByteArray(512, 'j'));

    ASSERT_TRUE(App::Event_Open()) << logEntries().join(u'\n').toStdString();
    EXPECT_TRUE(
        logHas(u"Warning | Databases.RecoverInterruptedRestoreAndBackup: the marker of a rotation of the "
               u"backup generations named no step; it was set aside as Rotation.pending.unreadable-"_s))
        << logEntries().join(u'\n').toStdString();
    EXPECT_TRUE(logHas(u"were removed (MailArchive.db.backup1-new)"_s))
        << logEntries().join(u'\n').toStdString();
    EXPECT_EQ(leftovers({u"-new"_s, u"-journal"_s, u".pending"_s}), QStringList());

    App::ConfigDetails().set(u"LastDatabaseBackup"_s, QString());
    ASSERT_TRUE(Databases::Backup({})) << logEntries().join(u'\n').toStdString();
    Databases::Disconnect();
    EXPECT_EQ(marks(1), kOld);
    EXPECT_EQ(marks(2), kNew);
}

// A start that finishes a restore cut short is killed while it waits for the lock of the fourth file,
// which another program holds; it has written none of the files meanwhile. The start after it completes
// the restore.
TEST_F(CutBase, aStartKilledWhileItCompletesARestoreLeavesItToTheNextStart)
{
    committed(2);
    const QStringList before = marks();
    const QString timeline = home.filePath(u"Timeline.txt"_s);
    QProcess program;
    {
        zelt::test::HeldDatabaseLock other(path(DatabaseFile::MailingLanguages));
        ASSERT_TRUE(other.held());
        startProgram(program, timeline);
        ASSERT_TRUE(program.waitForStarted(zelt::test::kStateWaitMs));
        // The first three files are locked; the start waits at the fourth.
        ASSERT_TRUE(zelt::test::waitFor(
            [&] {
                return zelt::test::processHasOpen(program.processId(), path(DatabaseFile::MailingLanguages));
            },
            60000));
        EXPECT_EQ(askOther(path(DatabaseFile::MailArchive), u"SELECT v FROM Mark"_s), u"old"_s);
        zelt::test::killProgram(program);
    }
    EXPECT_EQ(marks(), before);
    EXPECT_TRUE(QFileInfo::exists(zelt::storage::restoreMarkerPath()));

    ASSERT_EQ(startUntilShown(program, timeline), QString());
    zelt::test::killProgram(program);
    EXPECT_TRUE(
        logHas(u"Warning | Databases.RecoverInterruptedRestoreAndBackup: "_s + QLatin1String(kCompleted)));
    EXPECT_EQ(marks(), all(u"new"_s));
    EXPECT_EQ(leftovers({u".restore-new"_s, u".pending"_s}), QStringList());
}

// Four backups were made ("g3" oldest to "g1"), and the copies of a fifth ("n") are written.
class RotationCut : public CutBase, public ::testing::WithParamInterface<std::pair<int, int>>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(App::Event_Open());
        App::ConfigDetails().set(u"DatabaseBackupInterval"_s, 1);
        for (const QString &mark : {u"g3"_s, u"g2"_s, u"g1"_s})
            backUpAs(mark);
        setMarks(u"n"_s);
        for (DatabaseFile file : zelt::storage::backupOrder()) {
            zelt::sql::Connection live;
            zelt::sql::Connection copy;
            ASSERT_TRUE(zelt::storage::openDatabaseFile(live, file));
            ASSERT_TRUE(copy.open(newCopy(file), zelt::platform::databaseKey()));
            QString error;
            ASSERT_TRUE(zelt::sql::copyContent(live, copy, {}, 10000, &error)) << error.toStdString();
        }
        Databases::Disconnect();
    }
    static QString newCopy(DatabaseFile file) { return zelt::storage::backupFilePath(file, 1) + u"-new"_s; }

    // Step 1 drops generation 3, step 2 moves 2 to 3, step 3 1 to 2, step 4 the new copies to 1.
    static void rotationStep(int step, DatabaseFile file)
    {
        const auto move = [](const QString &from, const QString &to) {
            ASSERT_EQ(std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()), 0);
        };
        switch (step) {
        case 1:
            ASSERT_TRUE(QFile::remove(zelt::storage::backupFilePath(file, 3)));
            break;
        case 2:
            move(zelt::storage::backupFilePath(file, 2), zelt::storage::backupFilePath(file, 3));
            break;
        case 3:
            move(zelt::storage::backupFilePath(file, 1), zelt::storage::backupFilePath(file, 2));
            break;
        case 4:
            move(newCopy(file), zelt::storage::backupFilePath(file, 1));
            break;
        }
    }
};

// A backup cut short in its rotation (at each step, after some files of it) is rotated to its end by the
// next start; a backup cut short before its rotation leaves the generations as they were and its copies
// are removed. Each is logged.
TEST_P(RotationCut, theNextStartFindsTheGenerationsWhole)
{
    const auto [step, filesDone] = GetParam();
    if (step > 0) {
        QString error;
        ASSERT_TRUE(zelt::platform::writeFileDurably(zelt::storage::rotationMarkerPath(),
                                                     QByteArray::number(step) + '\n', &error));
        for (int earlier = 1; earlier < step; ++earlier) {
            for (DatabaseFile file : zelt::storage::backupOrder())
                rotationStep(earlier, file);
        }
        for (int i = 0; i < filesDone; ++i)
            rotationStep(step, zelt::storage::backupOrder().at(i));
    }

    ASSERT_TRUE(App::Event_Open()) << logEntries().join(u'\n').toStdString();
    Databases::Disconnect();

    EXPECT_EQ(leftovers({u"-new"_s, u".pending"_s}), QStringList());
    if (step > 0) {
        EXPECT_TRUE(
            logHas(u"Warning | Databases.RecoverInterruptedRestoreAndBackup: a rotation of the backup "
                   u"generations cut short at step "_s +
                   QString::number(step)))
            << logEntries().join(u'\n').toStdString();
        EXPECT_EQ(marks(1), all(u"n"_s));
        EXPECT_EQ(marks(2), all(u"g1"_s));
        EXPECT_EQ(marks(3), all(u"g2"_s));
    } else {
        EXPECT_TRUE(
            logHas(u"Warning | Databases.RecoverInterruptedRestoreAndBackup: the copies of a backup cut "
                   u"short before its generations were rotated were removed"_s))
            << logEntries().join(u'\n').toStdString();
        EXPECT_EQ(marks(1), all(u"g1"_s));
        EXPECT_EQ(marks(2), all(u"g2"_s));
        EXPECT_EQ(marks(3), all(u"g3"_s));
    }
}

// (step of the rotation under way, files done in it); step 0: cut before the rotation began.
INSTANTIATE_TEST_SUITE_P(Steps, RotationCut,
                         ::testing::Values(std::pair{0, 0}, std::pair{1, 0}, std::pair{1, 3}, std::pair{2, 3},
                                           std::pair{3, 3}, std::pair{4, 3}, std::pair{4, 6}),
                         [](const auto &info) {
                             return "Step" + std::to_string(info.param.first) + "After" +
                                    std::to_string(info.param.second) + "Files";
                         });

} // namespace
