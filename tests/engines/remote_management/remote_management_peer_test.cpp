// Whole remote-management runs against the real peers of the test run: command mails written into
// Dovecot's Maildir are fetched over POP3 and carried out, replies go out through the SMTP peer and
// arrive in the same Maildir, and a due scheduled mailing is generated and delivered in the same run.

#include "remote_fixture.h"
#include "test_peers.h"

#include "engines/remote_management/remote_management_keys.h"
#include "engines/remote_management/stored_reply.h"
#include "platform/app_state.h"
#include "platform/attachment_volume.h"
#include "platform/mail/mail_reader.h"
#include "remote/command_mail_data.h"
#include "storage/databases.h"
#include "storage/date_time.h"
#include "storage/sample_rows.h"
#include "storage/sql/connection.h"
#include "texts/say_threads.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace zelt::engines::remote_management;
using zelt::platform::mail::MailReader;
namespace counter = zelt::remote::counter;

namespace zelt::test {
namespace {

class RemoteManagementPeerTest : public RemoteManagementTest
{
protected:
    void SetUp() override
    {
        RemoteManagementTest::SetUp();
        peers = TestPeers::get();
        ASSERT_NE(peers, nullptr);
        peers->clearMailbox();
        // The plain POP3 port offers STLS, which the plain connection method takes.
        qputenv("ZELT_MAIL_CA_FILE", peers->caFile.toUtf8());
        useServers(peers->host, peers->pop3Port, peers->smtpPlainPort, peers->user, peers->password);
    }

    void TearDown() override
    {
        qunsetenv("ZELT_MAIL_CA_FILE");
        RemoteManagementTest::TearDown();
    }

    // The run's refusals are logged in one summary: three refused messages of one kind of reply, the
    // addresses taken out of it, the first one named as an example.
    void expectOneSummaryOfThreeRefusals() const
    {
        const QString log = logText();
        const QString routine = u"WMain.SocketSendMailsRemoteManagement.ServerError: the mail server refused "_s;
        EXPECT_EQ(log.count(routine + u"3 message(s): 550 5.1.1 <...>: Recipient address rejected (for example "
                                      u"reject-old@zelt.test)\n"_s),
                  1)
            << log.toStdString();
        EXPECT_EQ(log.count(routine), 1) << log.toStdString();
    }

    // The delivered messages by their first recipient (the Delivered-To line the peer adds).
    QHash<QString, QByteArray> delivered() const
    {
        QHash<QString, QByteArray> messages;
        static const QRegularExpression deliveredTo(u"^Delivered-To: (\\S+)\\r?$"_s,
                                                    QRegularExpression::MultilineOption);
        for (const QByteArray &raw : peers->mailboxMessages()) {
            const auto match = deliveredTo.match(QString::fromUtf8(raw));
            EXPECT_TRUE(match.hasMatch());
            messages.insert(match.captured(1), raw);
        }
        return messages;
    }

    static QString subjectOf(const QByteArray &raw)
    {
        return QString::fromUtf8(MailReader::read(raw).rawSubject);
    }

    // A yearly scheduled mailing "R1" to the list "Newsletter" in English, due today (committed).
    static void addMailingDueToday(const QString &subject, const QString &body, const QByteArray &volume)
    {
        const QDate today = QDate::currentDate();
        sql::Connection &scheduler = App::DBScheduler();
        ASSERT_TRUE(scheduler.insertRecord(
            u"Redidaza"_s,
            {{u"Identifier"_s, u"R1"_s},
             {u"TimeCode"_s, QString::number(today.day()) + u'.' + QString::number(today.month())},
             {u"Subject"_s, subject},
             {u"MessageBodyText"_s, body},
             {u"MessageBodyHTML"_s, QString()},
             {u"TargetList"_s, u"Newsletter"_s},
             {u"Language"_s, u"English"_s},
             {u"Attachments"_s, volume}}));
        ASSERT_TRUE(scheduler.commit());
    }

    const TestPeers *peers = nullptr;
};

TEST_F(RemoteManagementPeerTest, subscriptionIsConfirmedByReplyingToTheOptInRequest)
{
    // The opt-in request carries the confirmation subject itself, so a plain reply confirms.
    setColumn(u"Languages"_s, u"OptInSubject"_s, u"<.OptInConfirmationSubject>"_s);
    setColumn(u"Lists"_s, u"SendWelcomeMail"_s, u"TRUE"_s);
    ASSERT_FALSE(peers->deliver(commandMail(u"Anna <anna@zelt.test>"_s, subscriptionSubject())).isEmpty());
    RemoteHarness harness;

    ASSERT_TRUE(harness.runToEnd());
    ASSERT_EQ(harness.status(), kStatusComplete) << logText().toStdString();
    EXPECT_EQ(harness.value(counter::RequestSubscriptions), 1);
    EXPECT_EQ(harness.value(Key::StatsCommandMailsSuccess), 1);
    EXPECT_TRUE(subscriptions(u"anna@zelt.test"_s).startsWith(u"Newsletter,OPTIN,"_s));
    EXPECT_TRUE(queue().isEmpty());
    // The request left the mailbox; the opt-in request arrived in its place.
    ASSERT_TRUE(peers->waitForMailboxCount(1));
    const QByteArray optIn = delivered().value(u"anna@zelt.test"_s);
    ASSERT_FALSE(optIn.isEmpty());
    const QString optInSubject = subjectOf(optIn);
    EXPECT_TRUE(optInSubject.contains(u"**Action:*OptInConfirmation**List:*Newsletter**Token:*"_s))
        << optInSubject.toStdString();

    peers->clearMailbox();
    ASSERT_FALSE(peers->deliver(commandMail(u"anna@zelt.test"_s, u"Re: "_s + optInSubject)).isEmpty());
    ASSERT_TRUE(harness.runToEnd());
    ASSERT_EQ(harness.status(), kStatusComplete) << logText().toStdString();
    EXPECT_EQ(harness.value(counter::OptInRequests), 1);
    EXPECT_EQ(harness.value(counter::SecurityAlerts), 0);
    EXPECT_TRUE(subscriptions(u"anna@zelt.test"_s).startsWith(u"Newsletter,OK,"_s));
    // Only the welcome mail is in the mailbox now: the confirmation was deleted.
    ASSERT_TRUE(peers->waitForMailboxCount(1));
    const QList<QByteArray> left = peers->mailboxMessages();
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(subjectOf(left.first()), u"Welcome to Newsletter"_s);
    EXPECT_EQ(harness.view.information.endsWith(u"Remote management successfully completed."_s), true);
}

TEST_F(RemoteManagementPeerTest, mixedMailboxIsHandledCommittedAndAnswered)
{
    App::ConfigDetails().set(u"SafeErrorMessagesOnly"_s, true);
    addProfile(u"member@zelt.test"_s, u"Mia"_s, entry(u"Newsletter"_s));
    addProfile(u"bounced@zelt.test"_s, u"Ben"_s, entry(u"Newsletter"_s));
    // Replies left from earlier runs, both to a recipient the SMTP peer refuses: one still valid, one
    // older than the validity period (7 days).
    const QByteArray refused =
        "From: system@zelt.test\r\nTo: reject-old@zelt.test\r\nSubject: Hi\r\n\r\nHi\r\n";
    addQueueRow(u"fresh"_s, refused, storage::sqlDateTime(QDateTime::currentDateTime().addDays(-6)));
    addQueueRow(u"stale"_s, refused, storage::sqlDateTime(QDateTime::currentDateTime().addDays(-8)));
    for (const QByteArray &mail :
         {commandMail(u"new@zelt.test"_s, subscriptionSubject()),
          commandMail(u"member@zelt.test"_s,
                      u"Action:*RequestRemoval**List:*Newsletter**Language:*English*"_s),
          commandMail(u"MAILER-DAEMON@mx.zelt.test"_s, u"Undelivered Mail Returned to Sender"_s,
                      u"Could not deliver to bounced@zelt.test.\r\n"_s),
          commandMail(u"stranger@zelt.test"_s, u"Hello there"_s),
          commandMail(u"reject-me@zelt.test"_s, subscriptionSubject())})
        ASSERT_FALSE(peers->deliver(mail).isEmpty());
    RemoteHarness harness;

    ASSERT_TRUE(harness.runToEnd());

    ASSERT_EQ(harness.status(), kStatusComplete) << logText().toStdString();
    EXPECT_EQ(harness.value(Key::InboxTotalMessages), 5);
    EXPECT_EQ(harness.value(counter::RequestSubscriptions), 2);
    EXPECT_EQ(harness.value(counter::RequestRemovals), 1);
    EXPECT_EQ(harness.value(counter::ReturnedMessages), 1);
    EXPECT_EQ(harness.value(counter::UnknownMessages), 1);
    // Opt-in to new, goodbye to member, opt-in to reject-me (refused, kept), and the two old replies.
    EXPECT_EQ(harness.value(Key::StatsCommandMailsTotal), 5);
    EXPECT_EQ(harness.value(Key::StatsCommandMailsPending), 0);
    EXPECT_EQ(harness.value(Key::StatsCommandMailsSuccess), 2);
    EXPECT_EQ(harness.value(Key::StatsCommandMailsFailed), 2);
    EXPECT_EQ(harness.value(Key::StatsCommandMailsExpired), 1);

    EXPECT_TRUE(subscriptions(u"new@zelt.test"_s).startsWith(u"Newsletter,OPTIN,"_s));
    EXPECT_TRUE(subscriptions(u"member@zelt.test"_s).isEmpty());
    EXPECT_EQ(deliverability(u"bounced@zelt.test"_s), u"90"_s);
    QStringList kept;
    for (const QueueRow &row : queue())
        kept.append(
            row.identifier == u"fresh"_s
                ? row.identifier
                : QString::fromUtf8(storedReplyEnvelope(row.rawMessage.toUtf8())->recipients.value(0)));
    EXPECT_EQ(kept, (QStringList{u"fresh"_s, u"reject-me@zelt.test"_s}));

    // The five command mails are gone; the two accepted replies arrived.
    ASSERT_TRUE(peers->waitForMailboxCount(2));
    const QHash<QString, QByteArray> messages = delivered();
    EXPECT_EQ(QSet<QString>(messages.keyBegin(), messages.keyEnd()),
              (QSet<QString>{u"new@zelt.test"_s, u"member@zelt.test"_s}));
    EXPECT_EQ(subjectOf(messages.value(u"member@zelt.test"_s)), u"Goodbye from Newsletter"_s);

    // Refused replies are not reported as sent: the window says so with the server's last reply, and
    // each kind of reply is logged once, without the address it names, with its count.
    const QString rejectMe = u"550 5.1.1 <reject-me@zelt.test>: Recipient address rejected"_s;
    EXPECT_EQ(harness.view.statusText, SayThreads::StatusCompletedWithRefusals());
    EXPECT_EQ(harness.view.statusColor, engines::kSuccessColor);
    const QString &information = harness.view.information;
    EXPECT_TRUE(information.contains(SayThreads::InfoRemoteManagementCommandMailRepliesRefused() + u'\n'))
        << information.toStdString();
    EXPECT_TRUE(information.contains(u"\nLast refusal of the mail server: "_s + rejectMe))
        << information.toStdString();
    EXPECT_FALSE(information.contains(SayThreads::InfoRemoteManagementAllCommandMailRepliesSent()));
    EXPECT_FALSE(information.contains(SayThreads::InfoRemoteManagementTaskCompleted()));
    expectOneSummaryOfThreeRefusals();
}

// Another program holds the profiles file while a run carries out a subscription request: nothing of the
// intake can be stored, so the report counts no request and says that the mail waits for the next run,
// and it does wait in the mailbox. The next run, with the file free again, carries it out and counts it.
TEST_F(RemoteManagementPeerTest, aRunThatCouldNotStoreItsCommandMailsReportsThemAsLeftForTheNextRun)
{
    ASSERT_FALSE(peers->deliver(commandMail(u"Anna <anna@zelt.test>"_s, subscriptionSubject())).isEmpty());
    RemoteHarness harness;
    {
        const HeldWriteLock otherProgram(storage::DatabaseFile::UserProfiles);
        ASSERT_TRUE(harness.runToEnd());
    }

    ASSERT_EQ(harness.status(), kStatusDatabaseError) << logText().toStdString();
    const QString &failed = harness.view.information;
    EXPECT_TRUE(failed.startsWith(SayThreads::InfoRemoteManagementCommandMailsLeft() + u'\n' +
                                  SayThreads::InfoRemoteManagementRequestingSubscriptions() + u" 0\n"_s))
        << failed.toStdString();
    EXPECT_FALSE(failed.contains(SayThreads::InfoRemoteManagementAllCommandMailsProcessed()))
        << failed.toStdString();
    EXPECT_TRUE(failed.endsWith(u"\n\n"_s + SayThreads::InfoDatabaseError())) << failed.toStdString();
    EXPECT_EQ(subscriptions(u"anna@zelt.test"_s), QString());
    ASSERT_EQ(peers->mailboxCount(), 1);
    EXPECT_EQ(subjectOf(peers->mailboxMessages().first()), subscriptionSubject());

    ASSERT_TRUE(harness.runToEnd());
    ASSERT_EQ(harness.status(), kStatusComplete) << logText().toStdString();
    EXPECT_TRUE(harness.view.information.startsWith(
        SayThreads::InfoRemoteManagementAllCommandMailsProcessed() + u'\n' +
        SayThreads::InfoRemoteManagementRequestingSubscriptions() + u" 1\n"_s))
        << harness.view.information.toStdString();
    EXPECT_TRUE(subscriptions(u"anna@zelt.test"_s).startsWith(u"Newsletter,OPTIN,"_s));
    // The request left the mailbox; the opt-in request arrived in its place.
    ASSERT_TRUE(peers->waitForMailboxCount(1));
    EXPECT_EQ(delivered().keys(), QStringList{u"anna@zelt.test"_s});
}

// The mailbox is read ahead of the handling, a few mails at most: a mailbox far larger than that is
// still carried out whole and in mailbox order, and every mail leaves it with the one QUIT.
TEST_F(RemoteManagementPeerTest, aLargeMailboxIsCarriedOutInMailboxOrder)
{
    constexpr int kMails = 90;
    QStringList senders;
    for (int i = 0; i < kMails; ++i) {
        senders.append(u"reader%1@zelt.test"_s.arg((i * 37) % kMails));
        ASSERT_FALSE(peers->deliver(commandMail(senders.last(), subscriptionSubject())).isEmpty());
    }
    RemoteHarness harness;

    ASSERT_TRUE(harness.runToEnd());

    ASSERT_EQ(harness.status(), kStatusComplete) << logText().toStdString();
    EXPECT_EQ(harness.value(Key::InboxMessagesProcessed), kMails);
    EXPECT_EQ(harness.value(counter::RequestSubscriptions), kMails);
    // New profiles are added in the order their mails were handled.
    QStringList added;
    zelt::sql::RecordSet rows =
        App::DBUserProfiles().select(u"SELECT EMailAddress FROM UserProfiles ORDER BY rowid"_s);
    for (; !rows.eof(); rows.next())
        added.append(rows.field(u"EMailAddress"_s));
    EXPECT_EQ(added, senders);
    // The command mails are gone; what the mailbox holds now are the opt-in requests sent back.
    ASSERT_TRUE(peers->waitForMailboxCount(kMails)) << peers->mailboxCount();
    EXPECT_EQ(delivered().size(), kMails);
}

TEST_F(RemoteManagementPeerTest, hugeMailIsHandledLikeAnUnknownMailAndTheRunGoesOn)
{
    // A subject of 9 MB: more than the intake keeps of any mail.
    const QByteArray huge = commandMail(u"big@zelt.test"_s, QString(9 * 1024 * 1024, u'x'));
    for (const QByteArray &mail : {commandMail(u"first@zelt.test"_s, subscriptionSubject()), huge,
                                   commandMail(u"second@zelt.test"_s, subscriptionSubject()),
                                   commandMail(u"stranger@zelt.test"_s, u"Hello there"_s)})
        ASSERT_FALSE(peers->deliver(mail).isEmpty());
    RemoteHarness harness;

    ASSERT_TRUE(harness.runToEnd());

    ASSERT_EQ(harness.status(), kStatusComplete) << logText().toStdString();
    EXPECT_EQ(harness.value(Key::InboxTotalMessages), 4);
    EXPECT_EQ(harness.value(Key::InboxMessagesProcessed), 4);
    EXPECT_EQ(harness.value(counter::RequestSubscriptions), 2);
    EXPECT_EQ(harness.value(counter::UnknownMessages), 2);
    EXPECT_TRUE(subscriptions(u"first@zelt.test"_s).startsWith(u"Newsletter,OPTIN,"_s));
    EXPECT_TRUE(subscriptions(u"second@zelt.test"_s).startsWith(u"Newsletter,OPTIN,"_s));
    // The four mails are gone, the huge one like any other; the two opt-in requests arrived, and the
    // senders of the huge and of the ordinary unknown mail got the same notification.
    ASSERT_TRUE(peers->waitForMailboxCount(4)) << peers->mailboxCount();
    const QHash<QString, QByteArray> messages = delivered();
    EXPECT_EQ(QSet<QString>(messages.keyBegin(), messages.keyEnd()),
              (QSet<QString>{u"first@zelt.test"_s, u"second@zelt.test"_s, u"big@zelt.test"_s,
                             u"stranger@zelt.test"_s}));
    const QString notification = MailReader::read(messages.value(u"stranger@zelt.test"_s)).plainBody;
    EXPECT_FALSE(notification.isEmpty());
    EXPECT_EQ(MailReader::read(messages.value(u"big@zelt.test"_s)).plainBody, notification);
}

TEST_F(RemoteManagementPeerTest, dueScheduledMailingIsGeneratedAndDeliveredInTheSameRun)
{
    App::ConfigDetails().set(u"ScheduledRedidazaStatus"_s, true);
    addProfile(u"first@zelt.test"_s, u"Fay"_s, entry(u"Newsletter"_s));
    addProfile(u"second@zelt.test"_s, u"Sam"_s, entry(u"Newsletter"_s, u"OPTOUT"_s));
    addProfile(u"waiting@zelt.test"_s, u"Wes"_s, entry(u"Newsletter"_s, u"OPTIN"_s));
    QTemporaryDir files;
    QFile notes(files.filePath(u"notes.txt"_s));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write(QByteArray(1000, 'n'));
    notes.close();
    QByteArray volume;
    ASSERT_TRUE(platform::packFolder(files.path(), volume));
    const QString subject = u"Yearly news for <.FirstName>"_s;
    const QString body = u"Dear <.FirstName>, see the notes."_s;
    ASSERT_NO_FATAL_FAILURE(addMailingDueToday(subject, body, volume));
    RemoteHarness harness;
    const QString before = storage::sqlDateTimeNow();

    ASSERT_TRUE(harness.runToEnd());

    ASSERT_EQ(harness.status(), kStatusComplete) << logText().toStdString();
    EXPECT_TRUE(harness.has(Key::ScheduledRedidazaSearchCompleteFlag));
    EXPECT_EQ(harness.value(Key::TotalScheduledRedidaza), 1);
    EXPECT_EQ(harness.value(Key::StatsRecipientsSuccess), 2);
    EXPECT_EQ(harness.value(Key::RedidazAize), subject.size() + body.size() + 1024 + 1000);
    EXPECT_TRUE(harness.view.information.contains(u"1 scheduled mailing processed.\n\n"_s));
    sql::RecordSet row = App::DBMailArchive().select(
        u"SELECT RedidazAtatus, RecipientsPending, RecipientsSuccess, MailsSent FROM Archive "
        u"WHERE MailingOrigin = 'SCHEDULER'"_s);
    ASSERT_EQ(row.rowCount(), 1);
    EXPECT_EQ(row.field(u"RedidazAtatus"_s), u"OK"_s);
    EXPECT_EQ(row.field(u"RecipientsPending"_s), QString());
    EXPECT_EQ(row.field(u"RecipientsSuccess"_s), u"first@zelt.test|second@zelt.test|"_s);
    EXPECT_EQ(row.field(u"MailsSent"_s), u"2"_s);
    EXPECT_EQ(deliverability(u"first@zelt.test"_s), u"100"_s);
    // The generation is dated by its own present time, which lies within the run.
    const QString generated = statistics(u"LastScheduledRedidazaExecutionDate"_s);
    EXPECT_GE(generated, before);
    EXPECT_LE(generated, statistics(u"LastRemoteManagementExecutionDate"_s));

    ASSERT_TRUE(peers->waitForMailboxCount(2));
    const QHash<QString, QByteArray> messages = delivered();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(subjectOf(messages.value(u"second@zelt.test"_s)), u"Yearly news for Sam"_s);
    for (const QByteArray &raw : messages)
        EXPECT_TRUE(raw.contains("notes.txt"));

    // A second run the same day generates nothing again and sends nothing.
    peers->clearMailbox();
    ASSERT_TRUE(harness.runToEnd());
    ASSERT_EQ(harness.status(), kStatusComplete);
    EXPECT_TRUE(harness.has(Key::ScheduledRedidazaSearchAlreadyDoneFlag));
    EXPECT_TRUE(harness.has(Key::NoScheduledRedidazaFlag));
    EXPECT_EQ(App::DBMailArchive().count(u"SELECT COUNT(*) FROM Archive WHERE MailingOrigin = 'SCHEDULER'"_s),
              1);
    EXPECT_EQ(statistics(u"LastScheduledRedidazaExecutionDate"_s), generated);
    EXPECT_EQ(peers->mailboxCount(), 0);
}

// The refusals of a run's scheduled mailing join those of its replies in the run's one summary of
// refusals in the log, grouped alike: one line per kind of reply, with the addresses taken out.
TEST_F(RemoteManagementPeerTest, aScheduledMailingsRefusalsJoinTheRunsSummaryOfRefusals)
{
    App::ConfigDetails().set(u"ScheduledRedidazaStatus"_s, true);
    for (const QString &address :
         {u"first@zelt.test"_s, u"reject-ann@zelt.test"_s, u"reject-bob@zelt.test"_s})
        addProfile(address, u"Reader"_s, entry(u"Newsletter"_s));
    addQueueRow(u"waiting"_s,
                "From: system@zelt.test\r\nTo: reject-old@zelt.test\r\nSubject: Hi\r\n\r\nHi\r\n",
                storage::sqlDateTime(QDateTime::currentDateTime().addDays(-1)));
    ASSERT_NO_FATAL_FAILURE(addMailingDueToday(u"Yearly news"_s, u"The news."_s, platform::kEmptyVolume));
    RemoteHarness harness;

    ASSERT_TRUE(harness.runToEnd());

    ASSERT_EQ(harness.status(), kStatusComplete) << logText().toStdString();
    EXPECT_EQ(harness.value(Key::StatsCommandMailsFailed), 1);
    EXPECT_EQ(harness.value(Key::StatsRecipientsSuccess), 1);
    EXPECT_EQ(harness.value(Key::StatsRecipientsFailed), 2);
    expectOneSummaryOfThreeRefusals();
}

// A run's scheduled mailing that the server refused in part or whole: the run's ending tells the refusals
// apart from a delivery, as the mailing page does. Its count line keeps its place, followed by the
// delivered and refused counts when any recipient was refused; a mailing refused for every recipient
// ends the run as a failure, not as a success.
TEST_F(RemoteManagementPeerTest, aRefusedScheduledMailingIsNotReportedAsASuccess)
{
    const QString counts = u"1 scheduled mailing processed.\n     ...successfully sent messages: %1\n"
                           u"     ...failed delivery attempts: %2"_s;
    const struct
    {
        const char *name;
        QStringList recipients;
        QString section;
        QString statusText;
        engines::RgbColor statusColor;
    } cases[] = {
        {"delivered",
         {u"first@zelt.test"_s, u"second@zelt.test"_s},
         u"1 scheduled mailing processed.\n\n"_s + SayThreads::InfoRemoteManagementTaskCompleted(),
         SayThreads::StatusReady(),
         engines::kSuccessColor},
        {"partly refused",
         {u"first@zelt.test"_s, u"reject-ann@zelt.test"_s, u"reject-bob@zelt.test"_s},
         counts.arg(1).arg(2) + u"\n\n"_s,
         SayThreads::StatusCompletedWithRefusals(),
         engines::kSuccessColor},
        {"refused for every recipient",
         {u"reject-ann@zelt.test"_s, u"reject-bob@zelt.test"_s},
         counts.arg(0).arg(2) + u'\n' + SayThreads::InfoMailingNotDelivered() + u"\n\n"_s,
         SayThreads::StatusFailed(),
         engines::kFailureColor},
    };
    App::ConfigDetails().set(u"ScheduledRedidazaStatus"_s, true);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(App::DBUserProfiles().execute(u"DELETE FROM UserProfiles"_s));
        ASSERT_TRUE(App::DBUserProfiles().commit());
        ASSERT_TRUE(App::DBMailArchive().execute(u"DELETE FROM Archive"_s));
        ASSERT_TRUE(App::DBMailArchive().commit());
        for (const QString &address : c.recipients)
            addProfile(address, u"Reader"_s, entry(u"Newsletter"_s));
        addArchiveRow(u"M"_s, c.recipients.join(u'|') + u'|', QString(), QString(), u"PAUSED"_s,
                      u"Newsletter"_s);
        ASSERT_TRUE(App::DBMailArchive().execute(u"UPDATE Archive SET MailingOrigin = 'SCHEDULER'"_s));
        ASSERT_TRUE(App::DBMailArchive().commit());
        // A generation has just run: the run only delivers what waits.
        setColumn(u"Statistics"_s, u"LastScheduledRedidazaExecutionDate"_s, storage::sqlDateTimeNow());
        RemoteHarness harness;

        ASSERT_TRUE(harness.runToEnd());

        ASSERT_EQ(harness.status(), kStatusComplete) << logText().toStdString();
        EXPECT_EQ(harness.value(Key::TotalScheduledRedidaza), 1);
        EXPECT_EQ(archiveField(u"M"_s, u"RedidazAtatus"_s), u"OK"_s);
        const QString &information = harness.view.information;
        EXPECT_TRUE(information.endsWith(c.section)) << information.toStdString();
        EXPECT_EQ(harness.view.statusText, c.statusText);
        EXPECT_EQ(harness.view.statusColor, c.statusColor);
    }
}

} // namespace
} // namespace zelt::test
