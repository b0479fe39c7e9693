// A database file that is gone while whole backups of it exist (moved away as the start's advice says, or
// lost) is made anew and empty by the next start. In the program as the executable assembles it, against
// the real mail peers of the test run: until its owner restores a backup or goes on with the empty file,
// neither the remote-management run due at the start nor one started from the start page takes the
// command mails waiting in the system mailbox, no scheduled mailing goes out and the quit's backup pushes
// out no generation. With the backup copied back in, the next start's run does all of it.

#include "another_program.h"
#include "modal_answerer.h"
#include "sending_program_fixture.h"
#include "settings_restore.h"

#include "message_headers.h"
#include "smtp_peer_settings.h"

#include "app/app.h"
#include "app/my_identity.h"
#include "platform/secret_keys.h"
#include "storage/backup.h"
#include "storage/database_files.h"
#include "storage/databases.h"
#include "storage/sql/connection.h"
#include "ui/common/controls.h"
#include "ui/main/background_members.h"
#include "ui/main/engine_wiring.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <ostream>

using namespace Qt::StringLiterals;
using zelt::storage::DatabaseFile;

namespace {

const QByteArray kMailingSubject = "Today's news";

// The two ways the owner is told to get the file back.
enum class Way
{
    CopyTheBackup,      // with the program ended, the whole backup copied over the empty file
    RestoreInTheWindow, // a generation restored in the settings window, which ends the program
};

void PrintTo(Way way, std::ostream *out)
{
    *out << (way == Way::CopyTheBackup ? "the backup copied in" : "a restore in the settings window");
}

// How an owner puts a backup in the place of a file while the program runs: copied over it (the same file,
// its bytes replaced), or copied beside it and renamed over it (another file under its name).
enum class Replacement
{
    InPlace,
    ByRename,
};

// The owner's answer to the question about the file made anew.
enum class Answer
{
    GoOnWithItEmpty,
    WaitForARestore,
};

struct CopiedIn
{
    Replacement replacement;
    Answer answer;
};

void PrintTo(const CopiedIn &copied, std::ostream *out)
{
    *out << (copied.replacement == Replacement::InPlace ? "copied over it" : "renamed over it") << ", then "
         << (copied.answer == Answer::GoOnWithItEmpty ? "\"Go on with it empty\"" : "\"Wait for a restore\"");
}

// Puts the file at from in the place of the file at to as the owner's own tools do, from another program.
void copyOver(const QString &from, const QString &to, Replacement how)
{
    if (how == Replacement::InPlace) {
        ASSERT_EQ(QProcess::execute(u"cp"_s, {from, to}), 0);
        return;
    }
    const QString beside = to + u".copy"_s;
    ASSERT_EQ(QProcess::execute(u"cp"_s, {from, beside}), 0);
    ASSERT_EQ(QProcess::execute(u"mv"_s, {beside, to}), 0);
}

class MadeAnewProgram : public zelt::test::SendingProgram
{
protected:
    void SetUp() override
    {
        SendingProgram::SetUp();
        if (HasFatalFailure())
            return;
        zelt::test::useSmtpPeer(*peers);
        zelt::test::usePop3Peer(*peers);
        // As an owner has it once remote management is set up: a run at each start, scheduled mailings
        // and a backup at the quit.
        zelt::platform::SharedDictionary &config = App::ConfigDetails();
        config.set(u"RemoteManagementRunAtStartup"_s, u"True"_s);
        config.set(u"ScheduledRedidazaStatus"_s, true);
        config.set(u"DatabaseBackupInterval"_s, 1);
        // Each start reads them from the settings database.
        ASSERT_TRUE(MyIdentity::ConfigSave(true));
    }
    void TearDown() override
    {
        zelt::test::closeProgressWindows();
        SendingProgram::TearDown();
    }

    // A yearly scheduled mailing to the list "Newsletter" in English, due today (committed).
    static void addMailingDueToday()
    {
        const QDate today = QDate::currentDate();
        zelt::sql::Connection &scheduler = App::DBScheduler();
        ASSERT_TRUE(scheduler.insertRecord(
            u"Redidaza"_s,
            {{u"Identifier"_s, u"R1"_s},
             {u"TimeCode"_s, QString::number(today.day()) + u'.' + QString::number(today.month())},
             {u"Subject"_s, QString::fromLatin1(kMailingSubject)},
             {u"MessageBodyText"_s, u"Hello <.FirstName>"_s},
             {u"MessageBodyHTML"_s, QString()},
             {u"TargetList"_s, u"Newsletter"_s},
             {u"Language"_s, u"English"_s},
             {u"Attachments"_s, u"None"_s}}));
        ASSERT_TRUE(scheduler.commit());
    }

    static QByteArray commandMail(const QString &from, const QString &action)
    {
        return "From: " + from.toUtf8() + "\r\nTo: list@zelt.test\r\nSubject: Action:*" + action.toUtf8() +
               "**List:*Newsletter**Language:*English*\r\nMessage-ID: <" + action.toUtf8() + '-' +
               from.toUtf8() +
               ">\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\nPlease.\r\n";
    }

    // The program started as the owner starts it: the main window opened, its pages filled.
    void start()
    {
        ASSERT_TRUE(App::Event_Open()) << zelt::test::logEntries().join(u'\n').toStdString();
        ASSERT_TRUE(App::DatabasesReady());
        window = openFilledMainWindow();
        ASSERT_NE(window, nullptr);
    }
    // The program started, its question about the file made anew answered by the button of that name.
    void startAndAnswer(const QString &button)
    {
        bool asked = false;
        zelt::test::answerNextModal([&asked, button](QWidget *question) {
            asked = true;
            zelt::test::clickButton(question, button);
        });
        start();
        ASSERT_TRUE(zelt::test::waitFor([&asked] { return asked; }));
    }
    // The quit as the menu's Quit asks it, its close tasks (the backup when due) included; the window goes.
    void quit()
    {
        zelt::test::runInMainLoop([] { App::Quit(0); });
        delete window;
        window = nullptr;
    }
    // The scheduler's tick, as its timer gives it.
    void schedulerTick() const
    {
        emit window->background().timer(u"TimerThreadRemoteManagementScheduler"_s)->action();
    }
    bool remoteRunEnded() const
    {
        const zelt::ui::PollTimer *poller = window->background().timer(u"TimerThreadRemoteManagement"_s);
        return QTest::qWaitFor(
            [this, poller] {
                return !window->remoteManagementEngine().isRunInProgress() && !poller->isActive();
            },
            kDeadlineMs);
    }
    static QMap<QString, QByteArray> backups()
    {
        QMap<QString, QByteArray> files;
        const QDir folder(zelt::storage::backupFolder());
        for (const QString &name : folder.entryList(QDir::Files))
            files.insert(name, zelt::test::fileBytes(folder.filePath(name)));
        return files;
    }
    // Copies the backup over the empty file as the notice says, word for word: the paths it names are those.
    static void copyAsTold(const QString &notice, const QString &backup, const QString &live)
    {
        const QRegularExpressionMatch copying =
            QRegularExpression(
                uR"(either end the program, copy (\S+) \(its whole backup\) to (\S+) over the empty file made anew, and start the program: this brings back UserProfiles.db alone)"_s)
                .match(notice);
        ASSERT_TRUE(copying.hasMatch()) << notice.toStdString();
        EXPECT_EQ(copying.captured(1), backup);
        EXPECT_EQ(copying.captured(2), live);
        ASSERT_TRUE(QFile::remove(copying.captured(2)));
        ASSERT_TRUE(QFile::copy(copying.captured(1), copying.captured(2)));
    }
    static QStringList subjects(const QList<QByteArray> &messages)
    {
        QStringList found;
        for (const QByteArray &message : messages)
            found.append(QString::fromUtf8(zelt::test::sourceHeader(message, "Subject")));
        found.sort();
        return found;
    }

    // The profiles of "stays" and "leaves" and today's mailing backed up; the program ended with the command
    // mails of "new" and "leaves" waiting, the profiles' file moved away and the quit's backup due again (as
    // stored for the next start). The mails go to *commandMails.
    void backedUpThenMovedAway(QList<QByteArray> *commandMails)
    {
        addSubscriber(u"stays@zelt.test"_s, u"Stella"_s);
        addSubscriber(u"leaves@zelt.test"_s, u"Leo"_s);
        addMailingDueToday();
        ASSERT_TRUE(Databases::Backup({})) << zelt::test::logEntries().join(u'\n').toStdString();
        ASSERT_TRUE(QFile::exists(zelt::storage::backupFilePath(DatabaseFile::UserProfiles, 1)));
        Databases::Disconnect();
        *commandMails = {commandMail(u"new@zelt.test"_s, u"RequestSubscription"_s),
                         commandMail(u"leaves@zelt.test"_s, u"RequestRemoval"_s)};
        for (const QByteArray &mail : std::as_const(*commandMails))
            ASSERT_FALSE(peers->deliver(mail).isEmpty());
        ASSERT_TRUE(QFile::rename(zelt::storage::databaseFilePath(DatabaseFile::UserProfiles),
                                  home.filePath(u"UserProfiles.db.moved"_s)));
        App::ConfigDetails().set(u"LastDatabaseBackup"_s, QString());
        ASSERT_TRUE(MyIdentity::ConfigSave(true));
    }

    // The next start takes the profiles' file as its owner put it back: nothing waits or asks, and the run
    // due at the start takes and answers the command mails, and the day's mailing goes to the one still
    // subscribed.
    void startAndExpectTheRunToDoItAll(const QList<QByteArray> &commandMails)
    {
        zelt::test::Answers none({}, zelt::test::Answers::Unexpected::Fail);
        start();
        EXPECT_TRUE(Databases::FilesMadeAnew().isEmpty());
        schedulerTick();
        ASSERT_TRUE(window->remoteManagementEngine().isRunInProgress());
        ASSERT_TRUE(remoteRunEnded()) << zelt::test::logEntries().join(u'\n').toStdString();
        EXPECT_TRUE(none.asked().isEmpty());

        QStringList recipients = peers->acceptedRecipients();
        recipients.sort();
        EXPECT_EQ(recipients, (QStringList{u"leaves@zelt.test"_s, u"new@zelt.test"_s, u"stays@zelt.test"_s}));
        const QList<QByteArray> left = peers->mailboxMessages();
        for (const QByteArray &mail : commandMails)
            EXPECT_FALSE(left.contains(mail));
        const QList<QByteArray> mailing = [&left] {
            QList<QByteArray> found;
            std::copy_if(left.cbegin(), left.cend(), std::back_inserter(found),
                         [](const QByteArray &message) {
                             return zelt::test::sourceHeader(message, "Subject") == kMailingSubject;
                         });
            return found;
        }();
        ASSERT_EQ(mailing.size(), 1) << subjects(left).join(u'\n').toStdString();
        EXPECT_TRUE(zelt::test::sourceHeader(mailing.first(), "To").contains("stays@zelt.test"));
    }

    // Whether the program has ended its run: its close tasks logged their farewell.
    bool ended(qsizetype farewellsBefore) const
    {
        return zelt::test::waitFor([farewellsBefore] {
            return zelt::test::logEntries().count(u"Info | Goodbye."_s) > farewellsBefore;
        });
    }
    static qsizetype farewells() { return zelt::test::logEntries().count(u"Info | Goodbye."_s); }
    // The next modal window, taken for the notice that the file was replaced: its headline and message go to
    // *notice, read whole and copied as the window shows them, and it is answered. The error window of a
    // refused read or write, which comes over the notice, is let be first, its message noted in *errors.
    static void answerTheNoticeOfTheReplacedFile(QStringList *notice, QStringList *errors = nullptr)
    {
        zelt::test::answerNextModal([notice, errors](QWidget *modal) {
            if (errors && modal->objectName() == u"WLogMessage"_s) {
                errors->append(zelt::test::labelText(modal, u"LMessage"_s));
                zelt::test::clickButton(modal, u"BBCancel"_s);
                answerTheNoticeOfTheReplacedFile(notice, errors);
                return;
            }
            zelt::test::expectMessageReadableAndCopyable(modal);
            *notice = QStringList{zelt::test::labelText(modal, u"LHeadline"_s),
                                  QGuiApplication::clipboard()->text()};
            zelt::test::clickButton(modal, u"BBAction"_s);
        });
    }
    // What the owner is told when the program finds the copy in place of the profiles' file.
    static QStringList noticeOfTheReplacedFile()
    {
        return {
            u"A database file has been replaced !"_s,
            zelt::storage::databaseFilePath(DatabaseFile::UserProfiles) +
                u" has been replaced by another file (a copy put in its place) while the software was "
                "running. So that the copy stays whole, nothing more is written to it and this quit makes "
                "no backup: the software must quit now. Start it again to use the copied file."_s};
    }
    // After the program's end: the profiles' file holds the backup's bytes, and nothing of the file it
    // replaced lies beside it; no generation of the backups was pushed out.
    void expectTheCopyLeftWhole(const QString &backup, const QMap<QString, QByteArray> &backupsBefore) const
    {
        const QString live = zelt::storage::databaseFilePath(DatabaseFile::UserProfiles);
        EXPECT_TRUE(zelt::test::fileBytes(live) == zelt::test::fileBytes(backup))
            << "the copy was written into";
        EXPECT_FALSE(QFile::exists(live + u"-wal"_s));
        EXPECT_FALSE(QFile::exists(live + u"-shm"_s));
        EXPECT_EQ(backups(), backupsBefore);
        EXPECT_TRUE(peers->acceptedRecipients().isEmpty()) << "nothing was sent";
    }
};

class FileMadeAnew : public MadeAnewProgram, public ::testing::WithParamInterface<Way>
{
};

class BackupCopiedIn : public MadeAnewProgram, public ::testing::WithParamInterface<CopiedIn>
{
};

TEST_P(FileMadeAnew, nothingActsOnItUntilTheBackupIsBackAndThenTheRunDoesItAll)
{
    // Mail waits for the system account: a subscription, and a removal from a subscribed profile.
    QList<QByteArray> commandMails;
    ASSERT_NO_FATAL_FAILURE(backedUpThenMovedAway(&commandMails));
    const QString backup = zelt::storage::backupFilePath(DatabaseFile::UserProfiles, 1);
    const QString live = zelt::storage::databaseFilePath(DatabaseFile::UserProfiles);

    // The start asks the owner, in a notice read whole and copied as the window shows it.
    QString notice;
    zelt::test::answerNextModal([&notice](QWidget *modal) {
        zelt::test::expectMessageReadableAndCopyable(modal);
        notice = QGuiApplication::clipboard()->text();
        zelt::test::clickButton(modal, u"BBAction2"_s); // "Wait for a restore"
    });
    start();
    ASSERT_TRUE(zelt::test::waitFor([&notice] { return !notice.isEmpty(); }));
    EXPECT_TRUE(notice.startsWith(u"UserProfiles.db was missing at a start and has been made anew and empty, "
                                  u"although whole backups of it exist."_s))
        << notice.toStdString();
    EXPECT_EQ(Databases::FilesMadeAnew(), QList<DatabaseFile>{DatabaseFile::UserProfiles});
    // The log keeps the question whole, as the window shows it: one entry, its paragraphs on the lines after.
    EXPECT_EQ(
        zelt::test::logEntries().filter(u"App.AskAboutFilesMadeAnew"_s),
        QStringList{u"Warning | App.AskAboutFilesMadeAnew: A database has been made anew and is empty !\n"_s +
                    notice});
    {
        zelt::test::Answers answers({u"BBAction2"_s}, zelt::test::Answers::Unexpected::Fail);
        // The run due at the start waits, and so does one the owner starts, who is asked first.
        schedulerTick();
        EXPECT_FALSE(window->remoteManagementEngine().isRunInProgress());
        ASSERT_TRUE(control<QAbstractButton>("Tab1BBRemoteListManagement")->isEnabled());
        QTest::mouseClick(control<QAbstractButton>("Tab1BBRemoteListManagement"), Qt::LeftButton);
        ASSERT_EQ(answers.asked(), QStringList{u"A database has been made anew and is empty !"_s});
        EXPECT_FALSE(window->remoteManagementEngine().isRunInProgress());
        EXPECT_TRUE(control<QAbstractButton>("Tab1BBRemoteListManagement")->isEnabled());
        schedulerTick();
        EXPECT_FALSE(window->remoteManagementEngine().isRunInProgress());
        EXPECT_EQ(zelt::test::logEntries().filter(u"Remote management waits: UserProfiles.db"_s).size(), 1)
            << "the wait is logged once";
    }
    // The quit's backup, due, pushes out no generation; nor does the quit that ends a restore.
    App::ConfigDetails().set(u"LastDatabaseBackup"_s, QString());
    const QMap<QString, QByteArray> before = backups();
    if (GetParam() == Way::RestoreInTheWindow) {
        // Done as the notice says, word for word: the restore ends the program.
        QStringList asked;
        zelt::test::runInMainLoop([&notice, &asked] { asked = zelt::test::restoreAsTold(notice); });
        ASSERT_EQ(asked.size(), 2) << asked.join(u'\n').toStdString();
        EXPECT_TRUE(asked.at(1).startsWith(u"Backup successfully restored - restart now !"_s))
            << asked.at(1).toStdString();
        closeOtherWindows();
        delete window;
        window = nullptr;
    } else {
        quit();
    }
    EXPECT_EQ(backups(), before);
    EXPECT_EQ(peers->mailboxMessages(), commandMails) << "the command mails stay in the mailbox";
    EXPECT_TRUE(peers->acceptedRecipients().isEmpty()) << "nothing was sent";

    if (GetParam() == Way::CopyTheBackup) {
        // The owner does what the notice says to get the file alone back, word for word.
        copyAsTold(notice, backup, live);
    }
    startAndExpectTheRunToDoItAll(commandMails);
}

// The owner who answers "Go on with it empty" takes the file as it is: the run due at the start goes ahead,
// the quit backs the databases up again, and no later start asks.
TEST_F(FileMadeAnew, anOwnerWhoGoesOnWithTheEmptyFileIsNotAskedAgain)
{
    addSubscriber(u"stays@zelt.test"_s, u"Stella"_s);
    ASSERT_TRUE(Databases::Backup({})) << zelt::test::logEntries().join(u'\n').toStdString();
    Databases::Disconnect();
    const QString live = zelt::storage::databaseFilePath(DatabaseFile::UserProfiles);
    ASSERT_TRUE(QFile::rename(live, home.filePath(u"UserProfiles.db.moved"_s)));

    ASSERT_NO_FATAL_FAILURE(startAndAnswer(u"BBAction1"_s)); // "Go on with it empty"
    EXPECT_TRUE(Databases::FilesMadeAnew().isEmpty());
    schedulerTick();
    EXPECT_TRUE(window->remoteManagementEngine().isRunInProgress()) << "the run due at the start goes ahead";
    ASSERT_TRUE(remoteRunEnded()) << zelt::test::logEntries().join(u'\n').toStdString();

    App::ConfigDetails().set(u"LastDatabaseBackup"_s, QString());
    quit();
    EXPECT_TRUE(QFile::exists(zelt::storage::backupFilePath(DatabaseFile::UserProfiles, 2)))
        << "the quit backed up again";

    zelt::test::Answers none({}, zelt::test::Answers::Unexpected::Fail);
    start();
    EXPECT_TRUE(Databases::FilesMadeAnew().isEmpty());
    EXPECT_TRUE(none.asked().isEmpty());
}

// The owner copies the whole backup over the empty file while the question is open, and then answers it
// either way: the program writes nothing into the copy, not at its end either, says that it must be started
// again to use the copy, and ends without a backup. The next start takes the copy, and its run does it all.
TEST_P(BackupCopiedIn, whileTheQuestionIsOpenItIsLeftWholeForTheNextStart)
{
    QList<QByteArray> commandMails;
    ASSERT_NO_FATAL_FAILURE(backedUpThenMovedAway(&commandMails));
    const QString backup = zelt::storage::backupFilePath(DatabaseFile::UserProfiles, 1);
    const QString live = zelt::storage::databaseFilePath(DatabaseFile::UserProfiles);
    const QMap<QString, QByteArray> before = backups();
    const qsizetype farewellsBefore = farewells();

    QStringList notice;
    // A read of the window's that meets the copy first (its pages refresh on their own) is told in an error
    // window of its own, which names the replacement too.
    QStringList errors;
    zelt::test::answerNextModal([this, &backup, &live, &notice, &errors](QWidget *question) {
        copyOver(backup, live, GetParam().replacement);
        zelt::test::clickButton(question, GetParam().answer == Answer::GoOnWithItEmpty ? u"BBAction1"_s
                                                                                       : u"BBAction2"_s);
        answerTheNoticeOfTheReplacedFile(&notice, &errors);
    });
    start();
    ASSERT_TRUE(ended(farewellsBefore)) << zelt::test::logEntries().join(u'\n').toStdString();
    EXPECT_EQ(notice, noticeOfTheReplacedFile());
    for (const QString &error : std::as_const(errors))
        EXPECT_TRUE(error.contains(live + u" has been replaced by another file"_s)) << error.toStdString();
    delete window;
    window = nullptr;
    expectTheCopyLeftWhole(backup, before);
    EXPECT_EQ(peers->mailboxMessages(), commandMails) << "the command mails stay in the mailbox";

    startAndExpectTheRunToDoItAll(commandMails);
}

INSTANTIATE_TEST_SUITE_P(Answers, BackupCopiedIn,
                         ::testing::Values(CopiedIn{Replacement::InPlace, Answer::GoOnWithItEmpty},
                                           CopiedIn{Replacement::InPlace, Answer::WaitForARestore},
                                           CopiedIn{Replacement::ByRename, Answer::GoOnWithItEmpty},
                                           CopiedIn{Replacement::ByRename, Answer::WaitForARestore}),
                         [](const ::testing::TestParamInfo<CopiedIn> &info) {
                             return std::string(info.param.replacement == Replacement::InPlace ? "InPlace"
                                                                                               : "ByRename") +
                                    (info.param.answer == Answer::GoOnWithItEmpty ? "ThenGoOn" : "ThenWait");
                         });

// The owner moves the file that was moved away back in its place while the question is open, with the log
// that a database tool killed at work left beside it: the program writes nothing into the file, and the end
// of its connections removes neither that log (the engine would, by its name) nor leaves its own beside it.
// The next start takes the file with its log, and its run does it all.
TEST_F(FileMadeAnew, theFileMovedBackWithItsLogWhileTheQuestionIsOpenKeepsItsLog)
{
    QList<QByteArray> commandMails;
    ASSERT_NO_FATAL_FAILURE(backedUpThenMovedAway(&commandMails));
    const QString live = zelt::storage::databaseFilePath(DatabaseFile::UserProfiles);
    const QString moved = home.filePath(u"UserProfiles.db.moved"_s);
    ASSERT_EQ(zelt::test::writeThenBeKilled(
                  moved, zelt::platform::databaseKey(),
                  {u"UPDATE UserProfiles SET FirstName = 'Logged' WHERE EMailAddress = 'stays@zelt.test'"_s}),
              QString());
    const QByteArray file = zelt::test::fileBytes(moved);
    const QByteArray log = zelt::test::fileBytes(moved + u"-wal"_s);
    ASSERT_GT(log.size(), 32);
    const QMap<QString, QByteArray> before = backups();
    const qsizetype farewellsBefore = farewells();

    QStringList notice;
    QStringList errors;
    zelt::test::answerNextModal([&](QWidget *question) {
        // As a file manager moves them, each by its name.
        ASSERT_EQ(QProcess::execute(u"mv"_s, {moved + u"-wal"_s, live + u"-wal"_s}), 0);
        ASSERT_EQ(QProcess::execute(u"mv"_s, {moved, live}), 0);
        zelt::test::clickButton(question, u"BBAction2"_s); // "Wait for a restore"
        answerTheNoticeOfTheReplacedFile(&notice, &errors);
    });
    start();
    ASSERT_TRUE(ended(farewellsBefore)) << zelt::test::logEntries().join(u'\n').toStdString();
    EXPECT_EQ(notice, noticeOfTheReplacedFile());
    delete window;
    window = nullptr;
    EXPECT_TRUE(zelt::test::fileBytes(live) == file) << "the file was written into";
    EXPECT_TRUE(zelt::test::fileBytes(live + u"-wal"_s) == log) << "its log was removed or written into";
    EXPECT_EQ(backups(), before);

    startAndExpectTheRunToDoItAll(commandMails);
    EXPECT_EQ(App::DBUserProfiles()
                  .select(u"SELECT FirstName FROM UserProfiles WHERE EMailAddress = 'stays@zelt.test'"_s)
                  .field(u"FirstName"_s),
              u"Logged"_s);
}

// The owner waits for a restore, copies the backup over the empty file and goes on working: a new profile
// saved from the main window is refused, nothing is written into the copy, and the program ends as told.
TEST_F(FileMadeAnew, anEditSavedAfterTheBackupWasCopiedInIsRefusedAndWritesNothing)
{
    QList<QByteArray> commandMails;
    ASSERT_NO_FATAL_FAILURE(backedUpThenMovedAway(&commandMails));
    const QString backup = zelt::storage::backupFilePath(DatabaseFile::UserProfiles, 1);
    const QString live = zelt::storage::databaseFilePath(DatabaseFile::UserProfiles);
    ASSERT_NO_FATAL_FAILURE(startAndAnswer(u"BBAction2"_s)); // "Wait for a restore"
    const QMap<QString, QByteArray> before = backups();
    const qsizetype farewellsBefore = farewells();
    ASSERT_NO_FATAL_FAILURE(copyOver(backup, live, Replacement::InPlace));

    // A new profile, from the main window's menu, filled in and saved.
    MenuBarMain::instance().action(u"MIProfilesAdd"_s)->trigger();
    QWidget *dialog = shownWindow(u"WAddUserProfile"_s);
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(dialog->findChild<QLineEdit *>(u"TFRecordEMail"_s), u"typed@zelt.test"_s);
    for (const QString &popup : {u"PMRecordLanguage"_s, u"PMRecordStatus"_s})
        dialog->findChild<QComboBox *>(popup)->setCurrentIndex(0);
    auto *save = dialog->findChild<QAbstractButton *>(u"BBAddRecord"_s);
    ASSERT_TRUE(save->isEnabled());
    QStringList notice;
    QStringList errors;
    answerTheNoticeOfTheReplacedFile(&notice, &errors);
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(dialog->findChild<QLabel *>(u"STStatus"_s)->text(),
              u"There occurred a database error while adding the record."_s);

    ASSERT_TRUE(ended(farewellsBefore)) << zelt::test::logEntries().join(u'\n').toStdString();
    EXPECT_EQ(notice, noticeOfTheReplacedFile());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.constFirst().contains(live + u" has been replaced by another file"_s))
        << errors.constFirst().toStdString();
    closeOtherWindows();
    delete window;
    window = nullptr;
    expectTheCopyLeftWhole(backup, before);

    startAndExpectTheRunToDoItAll(commandMails);
}

INSTANTIATE_TEST_SUITE_P(Ways, FileMadeAnew, ::testing::Values(Way::CopyTheBackup, Way::RestoreInTheWindow),
                         [](const ::testing::TestParamInfo<Way> &info) {
                             return info.param == Way::CopyTheBackup ? std::string("CopyTheBackup")
                                                                     : std::string("RestoreInTheWindow");
                         });

} // namespace
