#include "another_program.h"
#include "app_test_support.h"

#include "app/app.h"
#include "app/my_identity.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/secret_keys.h"
#include "platform/system_folder.h"
#include "storage/database_files.h"
#include "storage/databases.h"
#include "storage/sql/connection.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMap>
#include <QMenuBar>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <utility>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Every file and folder below root with its permissions and, for files, a digest of its bytes.
QMap<QString, QString> treeState(const QString &root)
{
    QMap<QString, QString> state;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QString entry = QString::number(int(info.permissions()), 16);
        if (info.isFile())
            entry += QLatin1Char(' ') +
                     QString::fromLatin1(QCryptographicHash::hash(zelt::test::fileBytes(info.filePath()),
                                                                  QCryptographicHash::Sha256)
                                             .toHex()) +
                     QLatin1Char(' ') + QString::number(info.lastModified().toMSecsSinceEpoch());
        state.insert(info.filePath(), entry);
    }
    return state;
}

// The steps of a start as the program itself notes them (its start-up timeline), kept outside the base
// folder: they tell when the start has come to its end.
class StartSteps
{
public:
    // Has the program note its steps here.
    void noteIn(QProcessEnvironment &environment) const
    {
        environment.insert(QStringLiteral("ZELT_STARTUP_TIMELINE"),
                           m_folder.filePath(QStringLiteral("Timeline.txt")));
    }
    // Whether the start has come as far as step.
    bool reached(const char *step) const
    {
        return zelt::test::fileBytes(m_folder.filePath(QStringLiteral("Timeline.txt"))).contains(step);
    }
    // The main window is on the screen with every page filled: the last step of a start.
    bool ended() const { return reached("every page filled"); }

private:
    QTemporaryDir m_folder;
};

// The program itself, as a user starts it.
const QString kProgram = QStringLiteral(ZELT_EXECUTABLE);

// Starts the program on the base folder and waits until its start has ended: the main window is up with its
// pages filled, and nothing more is written. Returns the files' state then; nothing when it did not get
// there.
std::optional<QMap<QString, QString>> startAndWaitUntilUp(QProcess &program, const QString &home)
{
    const StartSteps steps;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    steps.noteIn(environment);
    zelt::test::startProgram(program, kProgram, home, environment);
    if (!program.waitForStarted(zelt::test::kStateWaitMs) ||
        !zelt::test::waitFor([&] { return steps.ended() || program.state() == QProcess::NotRunning; }) ||
        !steps.ended()) {
        ADD_FAILURE() << "the start did not end: " << program.readAllStandardError().toStdString();
        return std::nullopt;
    }
    return treeState(home);
}

TEST_F(Startup, aSecondProgramOnTheSameBaseFolderEndsWithANoticeAndChangesNothing)
{
    QProcess first;
    const std::optional<QMap<QString, QString>> started = startAndWaitUntilUp(first, home.path());
    ASSERT_TRUE(started);
    QMap<QString, QString> before = *started;

    QProcess second;
    zelt::test::startProgram(second, kProgram, home.path());
    ASSERT_TRUE(second.waitForStarted(zelt::test::kStateWaitMs));
    QString notice;
    EXPECT_TRUE(zelt::test::waitFor(
        [&] {
            notice += QString::fromLocal8Bit(second.readAllStandardError());
            return notice.contains(home.path());
        },
        30000))
        << notice.toStdString();
    EXPECT_TRUE(notice.contains(QStringLiteral("already working with the folder"))) << notice.toStdString();
    EXPECT_EQ(treeState(home.path()), before);
    EXPECT_EQ(first.state(), QProcess::Running);
    // Nor may this process take the base folder while the first program runs.
    EXPECT_FALSE(App::HoldInstanceLock());
    zelt::test::killProgram(second);
    EXPECT_EQ(treeState(home.path()), before);

    // However the first program ends, even killed, the base folder is free again at once.
    zelt::test::killProgram(first);
    EXPECT_TRUE(App::HoldInstanceLock());
}

// Another program reads the six database files while the program runs, as a user's database tool does. The
// running program keeps its hold on every file it has open, so the other program's close cannot take the
// write-ahead logs and their index from under it.
TEST_F(Startup, anotherProgramReadingTheDatabasesLeavesTheRunningProgramsFilesInPlace)
{
    QProcess program;
    ASSERT_TRUE(startAndWaitUntilUp(program, home.path()));
    const auto pid = pid_t(program.processId());
    QStringList paths;
    for (zelt::storage::DatabaseFile file : zelt::storage::allDatabaseFiles())
        paths.append(zelt::storage::databaseFilePath(file));
    for (const QString &path : paths) {
        ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
        EXPECT_TRUE(zelt::test::holdsLock(pid, path)) << path.toStdString();
    }

    EXPECT_EQ(zelt::test::readByAnotherProgram(paths, zelt::platform::databaseKey()), QString());
    EXPECT_EQ(zelt::test::deletedFilesHeldOpen(pid, home.path()), QStringList());
    for (const QString &path : paths) {
        EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral("-wal"))) << path.toStdString();
        EXPECT_TRUE(zelt::test::holdsLock(pid, path)) << path.toStdString();
    }
    EXPECT_EQ(program.state(), QProcess::Running);
    zelt::test::killProgram(program);
}

TEST_F(Startup, theNoticeOfARefusedStartNamesTheBaseFolder)
{
    // Another program holds the base folder: a lock taken on a file description of its own.
    QDir().mkpath(zelt::platform::systemFolder());
    const int other =
        ::open(QFile::encodeName(zelt::platform::instanceLockFilePath()).constData(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    const QMap<QString, QString> before = treeState(home.path());

    App::StartRefusal refusal;
    EXPECT_FALSE(App::HoldInstanceLock(&refusal));
    QString headline, message;
    zelt::test::answerNextModal([&](QWidget *modal) {
        headline = zelt::test::labelText(modal, QStringLiteral("LHeadline"));
        message = zelt::test::labelText(modal, QStringLiteral("LMessage"));
        zelt::test::clickButton(modal, QStringLiteral("BBAction"));
    });
    App::ShowStartRefusal(refusal);
    EXPECT_EQ(headline, QStringLiteral("The program is already running !"));
    EXPECT_TRUE(message.contains(home.path())) << message.toStdString();
    EXPECT_EQ(treeState(home.path()), before);

    ::close(other);
    EXPECT_TRUE(App::HoldInstanceLock());
}

// A lock file that cannot be used keeps no second program away: the start ends with a notice naming
// the lock file and the reason, and touches nothing.
struct LockFailure
{
    const char *name;
    std::function<void(const QDir &home)> make; // puts the fault in place
    const char *reason;                         // as the system says it (C locale)
    bool asOtherUser = false;                   // started without the right to open the lock file
};

// Test names and failure messages show the row by its name.
void PrintTo(const LockFailure &row, std::ostream *out)
{
    *out << row.name;
}

class UnusableInstanceLock : public Startup, public ::testing::WithParamInterface<LockFailure>
{
};

// Changes the owner of everything below root (root included).
void chownTree(const QString &root, uid_t user, gid_t group)
{
    ASSERT_EQ(::lchown(QFile::encodeName(root).constData(), user, group), 0);
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        ASSERT_EQ(::lchown(QFile::encodeName(it.next()).constData(), user, group), 0);
}

// As root: the program is to run as "nobody", which is given everything below root except file.
void runAsNobodyAllButFile(QProcess &program, const QString &root, const QString &file)
{
    constexpr uid_t kNobody = 65534;
    chownTree(root, kNobody, kNobody);
    ASSERT_EQ(::lchown(QFile::encodeName(file).constData(), 0, 0), 0);
    program.setChildProcessModifier([] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(125);
    });
}

TEST_P(UnusableInstanceLock, endsTheStartWithANoticeNamingTheLockFileAndTheReason)
{
    const QDir base(home.path());
    GetParam().make(base);
    QProcess program;
    if (GetParam().asOtherUser) {
        // The lock file stays its owner's alone; the program runs as another account that owns the
        // rest of the base folder (as root: "nobody"; otherwise the file's mode shuts this account out).
        const QString lock = zelt::platform::instanceLockFilePath();
        touch(lock, {});
        if (::geteuid() == 0) {
            runAsNobodyAllButFile(program, base.path(), lock);
        } else {
            ASSERT_EQ(::chmod(QFile::encodeName(lock).constData(), 0), 0);
        }
    }
    const QMap<QString, QString> before = treeState(base.path());

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    zelt::test::startProgram(program, kProgram, base.path(), environment);
    ASSERT_TRUE(program.waitForStarted(zelt::test::kStateWaitMs));
    QString notice;
    bool startedUp = false;
    EXPECT_TRUE(zelt::test::waitFor(
        [&] {
            notice += QString::fromLocal8Bit(program.readAllStandardError());
            startedUp =
                logEntries().contains(QStringLiteral("Info | Software configuration loaded successfully."));
            return notice.contains(QStringLiteral("This start has been ended")) || startedUp ||
                   program.state() == QProcess::NotRunning;
        },
        60000));
    EXPECT_FALSE(startedUp) << "the program started without its lock";
    EXPECT_TRUE(notice.contains(zelt::platform::instanceLockFilePath())) << notice.toStdString();
    EXPECT_TRUE(notice.contains(QLatin1String(GetParam().reason))) << notice.toStdString();
    // It waits in its notice, having touched nothing.
    EXPECT_EQ(program.state(), QProcess::Running);
    EXPECT_EQ(treeState(base.path()), before);
    zelt::test::killProgram(program);
    EXPECT_EQ(treeState(base.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, UnusableInstanceLock,
    ::testing::Values(
        LockFailure{"AFolderOfItsName",
                    [](const QDir &) { ASSERT_TRUE(QDir().mkpath(zelt::platform::instanceLockFilePath())); },
                    "Is a directory"},
        LockFailure{"ADanglingLink",
                    [](const QDir &base) {
                        QDir().mkpath(zelt::platform::systemFolder());
                        ASSERT_TRUE(QFile::link(base.filePath(QStringLiteral("Elsewhere/Instance.lock")),
                                                zelt::platform::instanceLockFilePath()));
                    },
                    "it is a symbolic link"},
        LockFailure{"ADanglingLinkIntoAnExistingFolder",
                    [](const QDir &base) {
                        QDir().mkpath(zelt::platform::systemFolder());
                        ASSERT_TRUE(QFile::link(base.filePath(QStringLiteral("Elsewhere.lock")),
                                                zelt::platform::instanceLockFilePath()));
                    },
                    "it is a symbolic link"},
        LockFailure{"SystemIsAFile", [](const QDir &) { touch(zelt::platform::systemFolder()); },
                    "Not a directory"},
        LockFailure{"NoPermission", [](const QDir &) { QDir().mkpath(zelt::platform::systemFolder()); },
                    "Permission denied", true}),
    [](const auto &info) { return std::string(info.param.name); });

// A settings database that cannot be opened or read at the start: only a file shown not to be a settings
// database (its rows included) is set aside (and the run goes on from the defaults); a file that cannot be
// used now ends the start with a notice naming the file and the reason, and stays as it was, with its mail
// servers, passwords and confirmation secret. Once the start has read the file, another program may hold
// it: the run goes on with the owner's settings and writes nothing over them.
enum class AtStart
{
    SetsItAside, // kept under a new name; the run goes on from the defaults in a new file
    Ends,        // the start ends with its notice; the file stays as it was
    GoesOn,      // the run goes on with the owner's settings; the file stays as it was
};

// When another program holds the settings database in a write transaction.
enum class Held
{
    Never,
    FromTheStart,
    OnceTheProgramHasOpenedIt, // from the moment the program goes on to its other database files
};

struct SettingsFault
{
    const char *name;
    std::function<void(const QString &path)> make; // puts the file in place at the settings database's path
    AtStart outcome;
    const char *reason = nullptr; // the reason the notice names, when the start ends
    Held held = Held::Never;
    bool asOtherUser = false; // started without the right to open the file
};

// Test names and failure messages show the row by its name.
void PrintTo(const SettingsFault &row, std::ostream *out)
{
    *out << row.name;
}

class SettingsDatabaseAtStart : public Startup, public ::testing::WithParamInterface<SettingsFault>
{
};

// A settings database as this program writes it, with a mail server, a password and the secret.
void writeOwnersSettings(const QString &path)
{
    QString error;
    ASSERT_TRUE(MyIdentity::WriteSettingsFile(
        path,
        {{QStringLiteral("ID"), MyIdentity::FullName()},
         {QStringLiteral("SMTPServerAddress"), QStringLiteral("mail.example.org")},
         {QStringLiteral("SMTPPassword"), QStringLiteral("s3cret")},
         {QStringLiteral("ConfirmationTokenSecret"), QStringLiteral("abc123")}},
        &error))
        << error.toStdString();
}

// The owner's settings database with the page of its settings rows damaged: the file opens and shows its
// settings table, but its rows cannot be read.
void writeOwnersSettingsWithDamagedRows(const QString &path)
{
    writeOwnersSettings(path);
    qint64 pageSize = 0;
    qint64 rowsPage = 0;
    {
        zelt::sql::Connection connection;
        ASSERT_TRUE(connection.open(path, zelt::platform::settingsKey(), zelt::sql::OpenMode::ReadOnly));
        pageSize = connection.count(QStringLiteral("PRAGMA page_size"));
        rowsPage = connection.count(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ?"),
                                    {QStringLiteral("Configuration")});
    }
    ASSERT_GT(pageSize, 0);
    ASSERT_GT(rowsPage, 1);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const qint64 middle = (rowsPage - 1) * pageSize + pageSize / 2;
    ASSERT_TRUE(file.seek(middle));
    QByteArray bytes = file.read(16);
    for (char &byte : bytes)
        byte = char(~byte);
    ASSERT_TRUE(file.seek(middle));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A database at path with the given key holding one table of the given name.
void writeDatabase(const QString &path, const QByteArray &key, const QString &table)
{
    zelt::sql::Connection connection;
    ASSERT_TRUE(connection.open(path, key, zelt::sql::OpenMode::CreateIfMissing));
    ASSERT_TRUE(connection.execute(QStringLiteral("CREATE TABLE %1 (Label TEXT, Value TEXT)").arg(table)));
    ASSERT_TRUE(connection.insertRecord(table, {{QStringLiteral("Label"), QStringLiteral("ID")},
                                                {QStringLiteral("Value"), MyIdentity::FullName()}}));
    ASSERT_TRUE(connection.commit());
}

// The System folder without the files every start writes (the log files, the instance lock).
QMap<QString, QString> settingsFolderState()
{
    QMap<QString, QString> state = treeState(zelt::platform::systemFolder());
    state.removeIf([](const auto &entry) {
        const QString name = QFileInfo(entry.key()).fileName();
        return name.startsWith(QLatin1String("AppLog")) || name == QLatin1String("Instance.lock");
    });
    return state;
}

TEST_P(SettingsDatabaseAtStart, isSetAsideOnlyWhenItIsNoSettingsDatabase)
{
    const SettingsFault &fault = GetParam();
    if (fault.asOtherUser && ::geteuid() != 0)
        GTEST_SKIP() << "needs another account: the start makes its owner's files readable to the owner";
    const QString path = MyIdentity::SettingsDatabasePath();
    const QString profiles = home.filePath(QStringLiteral("Workspace/Databases/UserProfiles.db"));
    if (fault.held == Held::OnceTheProgramHasOpenedIt) {
        // The base folder of an earlier run: the program opens its database files after the settings.
        ASSERT_TRUE(App::Event_Open());
        Databases::Disconnect();
        ASSERT_TRUE(QFileInfo::exists(profiles));
    }
    ASSERT_TRUE(QDir().mkpath(zelt::platform::systemFolder()));
    ::chmod(QFile::encodeName(zelt::platform::systemFolder()).constData(), 0700);
    fault.make(path);
    ASSERT_FALSE(HasFailure());
    QProcess program;
    if (fault.asOtherUser) {
        // The settings database stays root's alone; the program runs as "nobody", which owns the rest.
        runAsNobodyAllButFile(program, home.path(), path);
    }
    // "database is locked": another connection holds the file in a write transaction. Closing any
    // descriptor of the file would end this process's locks on it, so the file is read before the lock is
    // taken and not again before the program has met it.
    zelt::sql::Connection other;
    if (fault.held != Held::Never) {
        ASSERT_TRUE(other.open(path, zelt::platform::settingsKey(), zelt::sql::OpenMode::MustExist));
        ASSERT_TRUE(other.executeOutsideTransaction(QStringLiteral("PRAGMA journal_mode=DELETE")));
    }
    const QByteArray original = zelt::test::fileBytes(path);
    const QMap<QString, QString> before = settingsFolderState();
    const std::optional<MyIdentity::SettingsRows> owners = MyIdentity::ReadSettingsFile(path);
    ASSERT_FALSE(original.isEmpty());
    if (fault.held == Held::FromTheStart) {
        ASSERT_TRUE(other.executeOutsideTransaction(QStringLiteral("BEGIN EXCLUSIVE")));
    }
    // Until the settings database is held, the program waits at its profiles file, which it opens only
    // after it has done with the settings database.
    std::optional<zelt::test::HeldDatabaseLock> atProfiles;
    if (fault.held == Held::OnceTheProgramHasOpenedIt) {
        atProfiles.emplace(profiles);
        ASSERT_TRUE(atProfiles->held());
    }

    const StartSteps steps;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    steps.noteIn(environment);
    zelt::test::startProgram(program, kProgram, home.path(), environment);
    ASSERT_TRUE(program.waitForStarted(zelt::test::kStateWaitMs));
    if (fault.held == Held::OnceTheProgramHasOpenedIt) {
        ASSERT_TRUE(zelt::test::waitFor(
            [&] {
                return zelt::test::processHasOpen(program.processId(), profiles) ||
                       program.state() == QProcess::NotRunning;
            },
            60000));
        ASSERT_TRUE(other.executeOutsideTransaction(QStringLiteral("BEGIN EXCLUSIVE")));
        atProfiles->release();
    }
    QString notice;
    const auto startedUp = [&] { return steps.reached("main window shown"); };
    const auto readNotice = [&] {
        notice += QString::fromLocal8Bit(program.readAllStandardError());
        return notice.contains(QStringLiteral("this start has been ended"));
    };
    const auto ended = [] {
        const QStringList entries = logEntries();
        return std::any_of(entries.cbegin(), entries.cend(), [](const QString &entry) {
            return entry.contains(QStringLiteral("the start ends"));
        });
    };
    ASSERT_TRUE(zelt::test::waitFor(
        [&] { return readNotice() || ended() || startedUp() || program.state() == QProcess::NotRunning; },
        60000))
        << notice.toStdString();
    QString error;
    for (const QString &entry : logEntries()) {
        if (entry.startsWith(QStringLiteral("Error | MyIdentity.")))
            error += entry;
    }
    const QStringList kept =
        QDir(zelt::platform::systemFolder()).entryList({QStringLiteral("AppSettings.db.unreadable-*")});

    switch (fault.outcome) {
    case AtStart::SetsItAside:
        // The run goes on from the defaults in a new settings database; the file is kept beside it.
        EXPECT_TRUE(zelt::test::waitFor(startedUp, 60000));
        EXPECT_EQ(kept.size(), 1) << kept.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(MyIdentity::ReadSettingsFile(path)
                      .value_or(MyIdentity::SettingsRows())
                      .value(QStringLiteral("ID")),
                  MyIdentity::FullName());
        break;
    case AtStart::Ends:
        // The program waits in its notice, having left the file and everything beside it as it was.
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(fault.reason))) << error.toStdString();
        EXPECT_TRUE(zelt::test::waitFor(readNotice)) << notice.toStdString();
        EXPECT_TRUE(notice.contains(path)) << notice.toStdString();
        EXPECT_TRUE(notice.contains(QLatin1String(fault.reason))) << notice.toStdString();
        EXPECT_EQ(program.state(), QProcess::Running);
        EXPECT_FALSE(startedUp());
        EXPECT_FALSE(
            logEntries().contains(QStringLiteral("Info | Software configuration loaded successfully.")));
        EXPECT_TRUE(kept.isEmpty()) << kept.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(zelt::test::fileBytes(path), original);
        EXPECT_EQ(settingsFolderState(), before);
        EXPECT_FALSE(QFileInfo::exists(zelt::platform::workspaceFolder()));
        break;
    case AtStart::GoesOn:
        // The run goes on with the settings it read; the file, held by the other program meanwhile, keeps
        // the owner's mail server, password and secret.
        EXPECT_TRUE(startedUp()) << error.toStdString();
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_TRUE(kept.isEmpty()) << kept.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(settingsFolderState().keys(), before.keys());
        other.close();
        ASSERT_TRUE(owners.has_value());
        EXPECT_EQ(MyIdentity::ReadSettingsFile(path), owners);
        break;
    }
    zelt::test::killProgram(program);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SettingsDatabaseAtStart,
    ::testing::Values(
        SettingsFault{"NotADatabase", [](const QString &path) { touch(path, QByteArray(4096, '\x5a')); },
                      AtStart::SetsItAside},
        SettingsFault{"AnotherKey",
                      [](const QString &path) {
                          writeDatabase(path, QByteArrayLiteral("a key of another installation"),
                                        QStringLiteral("Configuration"));
                      },
                      AtStart::SetsItAside},
        SettingsFault{"NoSettingsTable",
                      [](const QString &path) {
                          writeDatabase(path, zelt::platform::settingsKey(), QStringLiteral("Other"));
                      },
                      AtStart::SetsItAside},
        SettingsFault{"DamagedSettingsRows", &writeOwnersSettingsWithDamagedRows, AtStart::SetsItAside},
        SettingsFault{"LockedByAnotherProgram", &writeOwnersSettings, AtStart::Ends, "database is locked",
                      Held::FromTheStart},
        SettingsFault{"LockedByAnotherProgramOnceOpened", &writeOwnersSettings, AtStart::GoesOn, nullptr,
                      Held::OnceTheProgramHasOpenedIt},
        SettingsFault{"NoPermission", &writeOwnersSettings, AtStart::Ends, "unable to open database file",
                      Held::Never, true}),
    [](const auto &info) { return std::string(info.param.name); });

// The System folder holds the passwords, the confirmation secret and the keys: its owner's alone, also
// when an older version left it and its files readable to every account.
TEST_F(Startup, theSystemFolderAndEveryFileInItAreTheOwnersAlone)
{
    for (const bool olderVersion : {false, true}) {
        SCOPED_TRACE(olderVersion ? "left by an older version" : "new");
        const QDir system(zelt::platform::systemFolder());
        if (olderVersion) {
            ::chmod(QFile::encodeName(system.path()).constData(), 0755);
            for (const QString &name : system.entryList(QDir::Files))
                ::chmod(QFile::encodeName(system.filePath(name)).constData(), 0644);
        }
        ASSERT_TRUE(App::Event_Open());
        ASSERT_TRUE(App::HoldInstanceLock());
        ASSERT_TRUE(MyIdentity::ConfigSave(false));
        EXPECT_EQ(zelt::test::runInMainLoop([] { App::Quit(0); }), 0);

        struct stat folder {};
        ASSERT_EQ(::stat(QFile::encodeName(system.path()).constData(), &folder), 0);
        EXPECT_EQ(folder.st_mode & 0777, 0700u);
        const QStringList files = system.entryList(QDir::Files | QDir::Hidden);
        for (const QString &expected : {QStringLiteral("AppSettings.db"), QStringLiteral("AppLog.dat"),
                                        QStringLiteral("AppLog3.dat"), QStringLiteral("DatabaseKey.dat"),
                                        QStringLiteral("Instance.lock")})
            EXPECT_TRUE(files.contains(expected)) << expected.toStdString();
        for (const QString &name : files) {
            struct stat file {};
            ASSERT_EQ(::stat(QFile::encodeName(system.filePath(name)).constData(), &file), 0);
            EXPECT_EQ(file.st_mode & 0777, 0600u) << name.toStdString();
        }
    }
}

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
