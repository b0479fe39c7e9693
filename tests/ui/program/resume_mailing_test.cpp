// "Resume / try failed deliveries again" on the archive page, in the program as the executable assembles
// it, against the real SMTP peer of the test run: a paused mailing goes only to the recipients whom a new
// mailing to its list would choose now. Those who left the list since the pause (a confirmed removal, an
// unconfirmed subscription, a profile disabled, blocked or deleted) are left out of the run and of the
// archive row, and the run's report and the log say how many.

#include "modal_answerer.h"
#include "sending_program_fixture.h"

#include "smtp_peer_settings.h"

#include "app/app.h"
#include "app/menu_bar_main.h"
#include "storage/databases.h"
#include "storage/recipient_journal.h"
#include "storage/sql/connection.h"
#include "ui/common/controls.h"
#include "ui/main/background_members.h"
#include "ui/main/engine_wiring.h"
#include "ui/progress/wthread_information.h"

#include <QAction>
#include <QLabel>
#include <QTest>

#include <ostream>

using namespace Qt::StringLiterals;

namespace {

const QString kMailing = u"m1"_s;
const QString kList = u"Newsletter"_s; // the fresh installation's list

// Where a recipient of the paused mailing stands in its archive row.
enum class Column
{
    Pending,
    Failed,
    // Pending in the row, and refused by the server in the run that was stopped: its answer is still in the
    // journal, not yet folded into the row.
    RefusedInJournal,
};

// One recipient of the paused mailing and its profile now.
struct Recipient
{
    QString address; // as the archive row holds it
    Column column;
    // Its profile's address, status and subscription entries now; no profile when the address is empty.
    QString profileAddress;
    QString status;
    QString subscribedLists;
};

const QString kSince = u",2026-03-01 10:00:00|"_s;

// Every case a paused mailing's recipient can be in: sent to while a new mailing to the list would choose
// it, left out otherwise.
const Recipient kStillSubscribed{u"ann@zelt.test"_s, Column::Pending, u"ann@zelt.test"_s, u"OK"_s,
                                 kList + u",OK"_s + kSince};
const Recipient kRemovalNotConfirmed{u"otto@zelt.test"_s, Column::Pending, u"otto@zelt.test"_s, u"OK"_s,
                                     u"Other,OK"_s + kSince + kList + u",OPTOUT"_s + kSince};
const Recipient kRefusedStillSubscribed{u"Dan@zelt.test"_s, Column::Failed, u"dan@zelt.test"_s, u"OK"_s,
                                        kList + u",OK"_s + kSince};
const Recipient kRemovalConfirmed{u"ulla@zelt.test"_s, Column::Pending, u"ulla@zelt.test"_s, u"OK"_s,
                                  u"Other,OK"_s + kSince};
const Recipient kSubscribedAgainUnconfirmed{u"ida@zelt.test"_s, Column::Pending, u"ida@zelt.test"_s, u"OK"_s,
                                            kList + u",OPTIN"_s + kSince};
const Recipient kDisabled{u"dora@zelt.test"_s, Column::Pending, u"dora@zelt.test"_s, u"DISABLED"_s,
                          kList + u",OK"_s + kSince};
const Recipient kBlocked{u"bert@zelt.test"_s, Column::Pending, u"bert@zelt.test"_s, u"BLOCKED"_s,
                         kList + u",OK"_s + kSince};
const Recipient kDeleted{u"gone@zelt.test"_s, Column::Pending, QString(), QString(), QString()};
const Recipient kRefusedThenRemoved{u"fritz@zelt.test"_s, Column::Failed, u"fritz@zelt.test"_s, u"OK"_s,
                                    u"Other,OK"_s + kSince};
const Recipient kRefusedInJournalThenRemoved{u"jo@zelt.test"_s, Column::RefusedInJournal, u"jo@zelt.test"_s,
                                             u"OK"_s, QString()};

struct ResumeCase
{
    const char *name;
    QList<Recipient> recipients;
    // What the run and the row show afterwards.
    QStringList sentTo;
    qsizetype leftOut;
    QString success; // the row's RecipientsSuccess; pending and failed end empty
    QString statistics;
};

void PrintTo(const ResumeCase &c, std::ostream *out)
{
    *out << c.name;
}

const ResumeCase kCases[] = {
    {"someLeftOut",
     {kStillSubscribed, kRemovalConfirmed, kSubscribedAgainUnconfirmed, kDisabled, kRemovalNotConfirmed,
      kBlocked, kDeleted, kRefusedInJournalThenRemoved, kRefusedThenRemoved, kRefusedStillSubscribed},
     {u"ann@zelt.test"_s, u"otto@zelt.test"_s, u"Dan@zelt.test"_s},
     7,
     u"carl@zelt.test|ann@zelt.test|otto@zelt.test|Dan@zelt.test|"_s,
     u"Status: Completed | 4 recipients (100 % sent)"_s},
    {"everyoneLeftOut",
     {kRemovalConfirmed, kDeleted, kRefusedThenRemoved},
     {},
     3,
     u"carl@zelt.test|"_s,
     u"Status: Completed | 1 recipients (100 % sent)"_s},
};

class ResumeMailing : public zelt::test::SendingProgram, public ::testing::WithParamInterface<ResumeCase>
{
protected:
    void SetUp() override
    {
        SendingProgram::SetUp();
        if (HasFatalFailure())
            return;
        zelt::test::useSmtpPeer(*peers);
    }

    // The mailing as a stopped run leaves it: "PAUSED", one recipient served before the stop, the others
    // pending or refused, the counters counted from the columns; the profiles as they are now.
    static void pausedMailing(const QList<Recipient> &recipients)
    {
        zelt::sql::Connection &profiles = App::DBUserProfiles();
        QString pending;
        QString failed;
        QStringList refusedInJournal;
        for (const Recipient &recipient : recipients) {
            (recipient.column == Column::Failed ? failed : pending) += recipient.address + u'|';
            if (recipient.column == Column::RefusedInJournal)
                refusedInJournal.append(recipient.address);
            if (recipient.profileAddress.isEmpty())
                continue;
            ASSERT_TRUE(
                profiles.insertRecord(u"UserProfiles"_s, {{u"EMailAddress"_s, recipient.profileAddress},
                                                          {u"SubscribedLists"_s, recipient.subscribedLists},
                                                          {u"Language"_s, u"English"_s},
                                                          {u"ProfileStatus"_s, recipient.status},
                                                          {u"Deliverability"_s, u"100"_s},
                                                          {u"AdditionDate"_s, u"2026-03-01 10:00:00"_s},
                                                          {u"UpdateDate"_s, u"2026-03-02 10:00:00"_s}}));
        }
        ASSERT_TRUE(profiles.commit());
        const qsizetype total = recipients.size() + 1;
        const qsizetype sent = 1 + failed.count(u'|');
        zelt::sql::Connection &archive = App::DBMailArchive();
        ASSERT_TRUE(archive.insertRecord(u"Archive"_s,
                                         {{u"Identifier"_s, kMailing},
                                          {u"Subject"_s, u"Spring news"_s},
                                          {u"MessageBodyText"_s, u"Dear reader, the meeting is on Friday."_s},
                                          {u"MessageBodyHTML"_s, QString()},
                                          {u"Attachments"_s, u"None"_s},
                                          {u"TargetList"_s, kList},
                                          {u"Language"_s, u"English"_s},
                                          {u"MailingOrigin"_s, u"USER"_s},
                                          {u"MailsTotal"_s, QString::number(total)},
                                          {u"MailsSent"_s, QString::number(sent)},
                                          {u"RedidazAtatus"_s, u"PAUSED"_s},
                                          {u"RecipientsPending"_s, pending},
                                          {u"RecipientsSuccess"_s, u"carl@zelt.test|"_s},
                                          {u"RecipientsFailed"_s, failed},
                                          {u"AdditionDate"_s, u"2026-03-03 09:00:00"_s}}));
        ASSERT_TRUE(archive.commit());

        if (refusedInJournal.isEmpty())
            return;
        QString error;
        qint64 sequence = zelt::storage::nextJournalSequence(archive, profiles, &error);
        ASSERT_GT(sequence, 0) << error.toStdString();
        zelt::storage::RecipientJournalWriter journal;
        ASSERT_TRUE(journal.open(&error)) << error.toStdString();
        for (const QString &address : std::as_const(refusedInJournal)) {
            int code = 0;
            ASSERT_TRUE(journal.append(sequence++, kMailing, address, zelt::storage::RecipientOutcome::Failed,
                                       &code, &error))
                << error.toStdString();
        }
    }
    void showArchivedMailing() const
    {
        MenuBarMain::instance().action(u"MIMailArchive"_s)->trigger();
        auto *list = control<zelt::ui::ListBox>("Tab5LBRecords");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(0, 1)).center());
    }
    // "Resume / try failed deliveries again" from the tasks menu; waits for the run's end.
    bool resume() const
    {
        auto *tasks = control<zelt::ui::MenuButton>("Tab5BBTasks");
        tasks->setMenuValue(5);
        emit tasks->rowChosen(5);
        zelt::ui::PollTimer *poller = window->background().timer(u"TimerThreadSendMailing"_s);
        return QTest::qWaitFor([poller] { return !poller->isActive(); }, kDeadlineMs);
    }
    static QString archiveField(const QString &column)
    {
        return App::DBMailArchive()
            .select(u"SELECT "_s + column + u" FROM Archive WHERE Identifier = ?"_s, {kMailing})
            .field(column);
    }
};

TEST_P(ResumeMailing, sendsOnlyToThoseStillSubscribedAndTakesTheOthersOutOfTheRow)
{
    const ResumeCase &c = GetParam();
    pausedMailing(c.recipients);
    window = openMainWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window->waitingPages(); }, 30000));
    showArchivedMailing();
    ASSERT_TRUE(control("Tab5BBTasks")->isEnabled());

    ASSERT_TRUE(resume()) << zelt::test::logEntries().join(u'\n').toStdString();
    // The server stores each message before it answers it: all are there once the run has ended.
    EXPECT_EQ(peers->acceptedRecipients(), c.sentTo);
    EXPECT_EQ(peers->mailboxCount(), c.sentTo.size());

    EXPECT_EQ(archiveField(u"RecipientsPending"_s), QString());
    EXPECT_EQ(archiveField(u"RecipientsFailed"_s), QString());
    EXPECT_EQ(archiveField(u"RecipientsSuccess"_s), c.success);
    const QString total = QString::number(c.success.count(u'|'));
    EXPECT_EQ(archiveField(u"MailsTotal"_s), total);
    EXPECT_EQ(archiveField(u"MailsSent"_s), total);
    EXPECT_EQ(archiveField(u"RedidazAtatus"_s), u"OK"_s);

    // The run's report, and the archive page's statistics of the mailing shown again.
    WThreadInformation *progress = window->background().engines().WThreadSendMailingInfo.data();
    ASSERT_NE(progress, nullptr);
    const QString report = progress->findChild<QLabel *>(u"STThreadInformation"_s)->text();
    const QString leftOut =
        QString::number(c.leftOut) + u" recipient(s) were left out because they are no longer subscribed."_s;
    EXPECT_TRUE(
        report.contains(u"Total number of recipients: "_s + QString::number(c.sentTo.size()) + u" |"_s))
        << report.toStdString();
    EXPECT_TRUE(report.endsWith(u"\n"_s + leftOut +
                                u"\n\nTask successfully completed; the mailing has been delivered."_s))
        << report.toStdString();
    showArchivedMailing();
    EXPECT_EQ(control<QLabel>("Tab5STRecordStatistics")->text(), c.statistics);

    const QStringList entries = zelt::test::logEntries();
    const QString logged = u"Info | WMain.ThreadSendMailing.Run: "_s + QString::number(c.leftOut) +
                           u" recipient(s) of the mailing m1 were left out because they are no longer "
                           u"subscribed to the list \"Newsletter\"."_s;
    EXPECT_EQ(entries.count(logged), 1) << entries.join(u'\n').toStdString();

    // Nothing is owed any more: a second resume is refused as for any completed mailing.
    zelt::test::ModalAnswerer answerer;
    auto *tasks = control<zelt::ui::MenuButton>("Tab5BBTasks");
    tasks->setMenuValue(5);
    emit tasks->rowChosen(5);
    EXPECT_EQ(answerer.answered(),
              QStringList{u"WGenericOneButtonDialogue: Resume / try failed deliveries again"_s});
    EXPECT_EQ(peers->acceptedRecipients(), c.sentTo);
}

INSTANTIATE_TEST_SUITE_P(Recipients, ResumeMailing, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ResumeCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
