// A paused mailing taken up again, in the program as the executable assembles it, against the real mail
// peers of the test run: "Resume / try failed deliveries again" on the archive page, and a remote-management
// run started from the start page that delivers a paused scheduled mailing. Either goes only to the
// recipients whom a new mailing to its list would choose now. Those who left the list since the pause (a
// confirmed removal, by a command mail of the run itself too, an unconfirmed subscription, a profile
// disabled, blocked or deleted) are left out of the run and of the archive row, and the run's report and
// the log say how many.

#include "modal_answerer.h"
#include "sending_program_fixture.h"

#include "message_headers.h"
#include "smtp_peer_settings.h"

#include "app/app.h"
#include "storage/databases.h"
#include "storage/recipient_journal.h"
#include "storage/sql/connection.h"
#include "ui/common/controls.h"
#include "ui/main/background_members.h"
#include "ui/main/engine_wiring.h"
#include "ui/progress/wthread_information.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include <algorithm>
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
    // Asks by command mail, waiting in the system account's mailbox, to be removed from the list.
    bool removalByCommandMail = false;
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
const Recipient kRemovedByCommandMail{
    u"rita@zelt.test"_s, Column::Pending, u"rita@zelt.test"_s, u"OK"_s, kList + u",OK"_s + kSince, true};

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

// A scheduled mailing delivered by a remote-management run whose intake carries out a removal request
// first.
const ResumeCase kScheduledCases[] = {
    {"someLeftOut",
     {kStillSubscribed, kRemovedByCommandMail, kRemovalConfirmed, kDisabled, kRemovalNotConfirmed, kBlocked,
      kDeleted, kRefusedInJournalThenRemoved, kRefusedStillSubscribed},
     {u"ann@zelt.test"_s, u"otto@zelt.test"_s, u"Dan@zelt.test"_s},
     6,
     u"carl@zelt.test|ann@zelt.test|otto@zelt.test|Dan@zelt.test|"_s,
     u"Status: Completed | 4 recipients (100 % sent)"_s},
    {"everyoneLeftOut",
     {kRemovedByCommandMail, kDeleted, kRefusedThenRemoved},
     {},
     3,
     u"carl@zelt.test|"_s,
     u"Status: Completed | 1 recipients (100 % sent)"_s},
};

// The run report's and the log's words for the recipients left out.
QString leftOutSentence(qsizetype count)
{
    return QString::number(count) + u" recipient(s) were left out because they are no longer subscribed."_s;
}
QString leftOutLogEntry(const QString &routine, qsizetype count)
{
    return u"Info | "_s + routine + u": "_s + QString::number(count) +
           u" recipient(s) of the mailing m1 were left out because they are no longer subscribed to the list "
           u"\"Newsletter\"."_s;
}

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

    // The mailing of origin as a stopped run leaves it: "PAUSED", one recipient served before the stop, the
    // others pending or refused, the counters counted from the columns; the profiles as they are now.
    static void pausedMailing(const QList<Recipient> &recipients, const QString &origin = u"USER"_s)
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
                                          {u"MailingOrigin"_s, origin},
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
    static QString archiveField(const QString &column)
    {
        return App::DBMailArchive()
            .select(u"SELECT "_s + column + u" FROM Archive WHERE Identifier = ?"_s, {kMailing})
            .field(column);
    }
    // The row once the run has ended: nobody pending or refused, the served ones counted, completed.
    static void expectCompletedRow(const ResumeCase &c)
    {
        EXPECT_EQ(archiveField(u"RecipientsPending"_s), QString());
        EXPECT_EQ(archiveField(u"RecipientsFailed"_s), QString());
        EXPECT_EQ(archiveField(u"RecipientsSuccess"_s), c.success);
        const QString total = QString::number(c.success.count(u'|'));
        EXPECT_EQ(archiveField(u"MailsTotal"_s), total);
        EXPECT_EQ(archiveField(u"MailsSent"_s), total);
        EXPECT_EQ(archiveField(u"RedidazAtatus"_s), u"OK"_s);
    }
};

TEST_P(ResumeMailing, sendsOnlyToThoseStillSubscribedAndTakesTheOthersOutOfTheRow)
{
    const ResumeCase &c = GetParam();
    pausedMailing(c.recipients);
    window = openFilledMainWindow();
    ASSERT_NE(window, nullptr);
    showArchivedMailing();
    ASSERT_TRUE(control("Tab5BBTasks")->isEnabled());

    ASSERT_TRUE(resume()) << zelt::test::logEntries().join(u'\n').toStdString();
    // The server stores each message before it answers it: all are there once the run has ended.
    EXPECT_EQ(peers->acceptedRecipients(), c.sentTo);
    EXPECT_EQ(peers->mailboxCount(), c.sentTo.size());

    expectCompletedRow(c);

    // The run's report, and the archive page's statistics of the mailing shown again.
    WThreadInformation *progress = window->background().engines().WThreadSendMailingInfo.data();
    ASSERT_NE(progress, nullptr);
    const QString report = progress->findChild<QLabel *>(u"STThreadInformation"_s)->text();
    const QString leftOut = leftOutSentence(c.leftOut);
    EXPECT_TRUE(
        report.contains(u"Total number of recipients: "_s + QString::number(c.sentTo.size()) + u" |"_s))
        << report.toStdString();
    EXPECT_TRUE(report.endsWith(u"\n"_s + leftOut +
                                u"\n\nTask successfully completed; the mailing has been delivered."_s))
        << report.toStdString();
    showArchivedMailing();
    EXPECT_EQ(control<QLabel>("Tab5STRecordStatistics")->text(), c.statistics);

    const QStringList entries = zelt::test::logEntries();
    EXPECT_EQ(entries.count(leftOutLogEntry(u"WMain.ThreadSendMailing.Run"_s, c.leftOut)), 1)
        << entries.join(u'\n').toStdString();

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

// The same mailing made by the scheduler, delivered by a remote-management run started from the start page:
// the run fetches the system account's command mails from the real POP3 peer first, so a recipient who
// asks there to leave the list is left out of the mailing of the same run.
class ScheduledMailingResumed : public ResumeMailing
{
protected:
    void SetUp() override
    {
        ResumeMailing::SetUp();
        if (HasFatalFailure())
            return;
        zelt::test::usePop3Peer(*peers);
        App::ConfigDetails().set(u"ScheduledRedidazaStatus"_s, true);
    }

    // A removal request from address to the system account, as a subscriber writes it.
    static QByteArray removalRequest(const QString &address)
    {
        return "From: " + address.toUtf8() +
               "\r\nTo: list@zelt.test\r\nSubject: "
               "Action:*RequestRemoval**List:*Newsletter**Language:*English*"
               "\r\nMessage-ID: <leave-" +
               address.toUtf8() +
               ">\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\nPlease.\r\n";
    }

    // Starts a run from the start page's button and waits until its poller has ended it.
    bool runRemoteManagement() const
    {
        auto *start = control<QAbstractButton>("Tab1BBRemoteListManagement");
        if (!start->isEnabled())
            return false;
        QTest::mouseClick(start, Qt::LeftButton);
        const zelt::ui::PollTimer *poller = window->background().timer(u"TimerThreadRemoteManagement"_s);
        return QTest::qWaitFor([poller] { return !poller->isActive(); }, kDeadlineMs);
    }
};

TEST_P(ScheduledMailingResumed, sendsOnlyToThoseStillSubscribedAndTakesTheOthersOutOfTheRow)
{
    const ResumeCase &c = GetParam();
    pausedMailing(c.recipients, u"SCHEDULER"_s);
    QStringList leaving;
    for (const Recipient &recipient : c.recipients) {
        if (!recipient.removalByCommandMail)
            continue;
        leaving.append(recipient.address);
        ASSERT_FALSE(peers->deliver(removalRequest(recipient.address)).isEmpty());
    }
    window = openFilledMainWindow();
    ASSERT_NE(window, nullptr);

    ASSERT_TRUE(runRemoteManagement()) << zelt::test::logEntries().join(u'\n').toStdString();
    // The goodbye replies to those who left go out first, then the mailing; the server stores each message
    // before it answers it.
    EXPECT_EQ(peers->acceptedRecipients(), leaving + c.sentTo);
    const QList<QByteArray> messages = peers->mailboxMessages();
    EXPECT_EQ(std::count_if(messages.cbegin(), messages.cend(),
                            [](const QByteArray &message) {
                                return zelt::test::sourceHeader(message, "Subject") == "Spring news";
                            }),
              c.sentTo.size());
    expectCompletedRow(c);

    WThreadInformation *progress = window->background().engines().WThreadRemoteManagementInfo;
    ASSERT_NE(progress, nullptr);
    const QString report = progress->STThreadInformation->text();
    EXPECT_TRUE(report.contains(u"     ...mailing list removal requests: "_s +
                                QString::number(leaving.size()) + u'\n'))
        << report.toStdString();
    EXPECT_TRUE(report.endsWith(u"\n\n1 scheduled mailing processed.\n"_s + leftOutSentence(c.leftOut) +
                                u"\n\nRemote management successfully completed."_s))
        << report.toStdString();
    showArchivedMailing();
    EXPECT_EQ(control<QLabel>("Tab5STRecordStatistics")->text(), c.statistics);

    const QStringList entries = zelt::test::logEntries();
    EXPECT_EQ(entries.count(leftOutLogEntry(u"WMain.TimerThreadRemoteManagement.Action"_s, c.leftOut)), 1)
        << entries.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Recipients, ScheduledMailingResumed, ::testing::ValuesIn(kScheduledCases),
                         [](const ::testing::TestParamInfo<ResumeCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
