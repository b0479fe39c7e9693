// The mailing-delivery engine against the real SMTP peer of the test run: a new mailing, a resume and a
// preview, from the starter to the poller's end, read back from the Maildir.

#include "engine_fixture.h"
#include "send_test_support.h"
#include "test_peers.h"

#include "engines/send_mailing/send_mailing_keys.h"
#include "platform/app_state.h"
#include "platform/mail/mail_reader.h"
#include "storage/databases.h"
#include "storage/recipient_journal.h"
#include "storage/sql/connection.h"
#include "texts/say1.h"
#include "texts/say_threads.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace zelt::engines::send_mailing;
using zelt::platform::mail::MailReader;

namespace zelt::test {
namespace {

// Fixture that points the engine's SMTP settings at the shared test peer over its plain port and
// empties the peer's mailbox before each test, so mailbox counts and read-backs only see mail sent
// by the current test.
class SendEnginePeerTest : public EngineDatabaseTest
{
protected:
    void SetUp() override
    {
        EngineDatabaseTest::SetUp();
        // TestPeers::get hands back the peers of the whole test run; a null result is a fatal
        // failure in SetUp, so GoogleTest skips the test body.
        peers = TestPeers::get();
        ASSERT_NE(peers, nullptr);
        // Without this, messages left by an earlier test would be counted by mailboxCount and
        // returned by deliveredByRecipient.
        peers->clearMailbox();
        platform::SharedDictionary &config = App::ConfigDetails();
        config.set(u"SMTPServerAddress"_s, peers->host);
        config.set(u"SMTPPort"_s, QString::number(peers->smtpPlainPort));
        config.set(u"SMTPConnectionMethod"_s, 0);
    }

    // The delivered messages by recipient: the Delivered-To line the peer adds names it.
    QHash<QString, QByteArray> deliveredByRecipient() const
    {
        QHash<QString, QByteArray> messages;
        // MultilineOption makes ^ and $ match at each line; the \r? is needed because raw messages
        // use CRLF and $ stops before the \n, which would otherwise leave the \r at the end of the
        // capture.
        static const QRegularExpression deliveredTo(u"^Delivered-To: (\\S+)\\r?$"_s,
                                                    QRegularExpression::MultilineOption);
        for (const QByteArray &raw : peers->mailboxMessages()) {
            const auto match = deliveredTo.match(QString::fromUtf8(raw));
            // A message without the header fails the expectation but is still inserted, under an
            // empty key; two messages to the same address collapse into one entry because insert
            // overwrites.
            EXPECT_TRUE(match.hasMatch());
            messages.insert(match.captured(1), raw);
        }
        return messages;
    }

    // Null until SetUp has run.
    const TestPeers *peers = nullptr;
};

TEST_F(SendEnginePeerTest, aNewMailingReachesItsSubscribersEachWithTheirOwnText)
{
    // Ann, Bob and Rex make up the three expected recipients; Carl is on another list and Dora's
    // OPTIN entry is not counted, as the totals below check.
    addProfile(u"ann@zelt.test"_s, u"Ann"_s, entry(u"News"_s), u"OK"_s, u"English"_s, u"98"_s);
    addProfile(u"bob@zelt.test"_s, u"Bob"_s, entry(u"News"_s, u"OPTOUT"_s), u"OK"_s, u"English"_s, u"50"_s);
    // The peer refuses this address with a 550 reply, as the window text below expects.
    addProfile(u"rejectrex@zelt.test"_s, u"Rex"_s, entry(u"News"_s), u"OK"_s, u"English"_s, u"5"_s);
    addProfile(u"carl@zelt.test"_s, u"Carl"_s, entry(u"MyNews"_s));
    addProfile(u"dora@zelt.test"_s, u"Dora"_s, entry(u"News"_s, u"OPTIN"_s));
    // A row another run left "ACTIVE" is paused by a successful run's clearance.
    addArchiveRow(u"stale"_s, u"x@zelt.test|"_s, {}, {}, u"ACTIVE"_s);
    // The attachment is written into a temporary directory whose path goes to StartNewMailing; the
    // directory is removed when the test ends.
    QTemporaryDir attachments;
    QFile notes(attachments.filePath(u"notes.txt"_s));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("Agenda: the spring meeting.\n");
    notes.close();

    SendHarness harness;
    QString identifier;
    const NewMailing mailing =
        newsMailing(u"Hello <.FirstName>"_s, u"Dear <.FirstName>,\r\nhere is the news."_s);
    ASSERT_TRUE(harness.engine.StartNewMailing(mailing, attachments.path(), &identifier));
    EXPECT_EQ(archiveField(identifier, u"RedidazAtatus"_s), u"ACTIVE"_s);
    // The expected size is the subject and body lengths plus a fixed 1052; for the texts as passed
    // (18 and 37 characters, counting CRLF as two) that gives 1107.
    EXPECT_EQ(harness.value(Key::RedidazAize),
              mailing.subject.size() + mailing.messageBodyText.size() + 1024 + 28);
    // finish runs the poller until the run ends; on failure the log is printed to show why.
    ASSERT_TRUE(harness.finish()) << logText().toStdString();

    EXPECT_EQ(harness.value(Key::Status), kStatusAllSent);
    EXPECT_EQ(harness.value(Key::SMTPStatus), kSmtpAllSent);
    // Total 3 splits as 2 delivered plus 1 refused, with none left pending.
    EXPECT_EQ(harness.value(Key::StatsRecipientsTotal), 3);
    EXPECT_EQ(harness.value(Key::StatsRecipientsSuccess), 2);
    EXPECT_EQ(harness.value(Key::StatsRecipientsFailed), 1);
    EXPECT_EQ(harness.value(Key::StatsRecipientsPending), 0);

    EXPECT_EQ(archiveField(identifier, u"RecipientsPending"_s), QString());
    EXPECT_EQ(archiveField(identifier, u"RecipientsSuccess"_s), u"ann@zelt.test|bob@zelt.test|"_s);
    EXPECT_EQ(archiveField(identifier, u"RecipientsFailed"_s), u"rejectrex@zelt.test|"_s);
    EXPECT_EQ(archiveField(identifier, u"MailsTotal"_s), u"3"_s);
    // MailsSent counts the refused recipient too, matching MailsTotal.
    EXPECT_EQ(archiveField(identifier, u"MailsSent"_s), u"3"_s);
    EXPECT_EQ(archiveField(identifier, u"RedidazAtatus"_s), u"OK"_s);
    EXPECT_EQ(archiveField(u"stale"_s, u"RedidazAtatus"_s), u"PAUSED"_s);
    // The expected scores fit a delivery raising the score by 5 capped at 100 (98 becomes 100, 50
    // becomes 55); the refused address drops from 5 to 0.
    EXPECT_EQ(deliverability(u"ann@zelt.test"_s), u"100"_s);
    EXPECT_EQ(deliverability(u"bob@zelt.test"_s), u"55"_s);
    EXPECT_EQ(deliverability(u"rejectrex@zelt.test"_s), u"0"_s);
    // After the run no journal row is left waiting to be applied to the archive or the profiles.
    EXPECT_EQ(storage::pendingJournalRows(App::DBMailArchive(), App::DBUserProfiles()), 0);

    const QHash<QString, QByteArray> delivered = deliveredByRecipient();
    // Only two messages arrive: the refused recipient has no mailbox entry.
    ASSERT_EQ(delivered.size(), 2);
    for (const auto &[address, name] :
         {std::pair{u"ann@zelt.test"_s, u"Ann"_s}, {u"bob@zelt.test"_s, u"Bob"_s}}) {
        SCOPED_TRACE(address.toStdString());
        const QByteArray raw = delivered.value(address);
        const auto content = MailReader::read(raw);
        // The placeholder is filled per recipient; plainBody is compared with LF line ends
        // although the body was given with CRLF.
        EXPECT_EQ(content.rawSubject, (u"Hello "_s + name).toUtf8());
        EXPECT_EQ(content.plainBody, u"Dear "_s + name + u",\nhere is the news."_s);
        EXPECT_TRUE(raw.contains("notes.txt")) << "every message carries the staged attachment";
    }

    // Delivered to two, refused for one: said so, with the server's reply, never "delivered" alone.
    EXPECT_EQ(harness.view.statusText, SayThreads::StatusCompletedWithRefusals());
    EXPECT_EQ(harness.view.statusColor, engines::kSuccessColor);
    EXPECT_TRUE(harness.view.information.endsWith(
        u"\n\nThe mailing has been delivered to 2 recipient(s); the mail server refused 1 recipient(s). The "
        "refused recipients can be sent again with \"Resume / try failed deliveries again\" on the Mail "
        "Archive page.\nLast refusal of the mail server: 550 5.1.1 <rejectrex@zelt.test>: Recipient address "
        "rejected"_s))
        << harness.view.information.toStdString();
    EXPECT_EQ(harness.view.buttonCaption, Say1::Close());
    EXPECT_TRUE(harness.view.buttonEnabled);
    EXPECT_EQ(harness.view.barMaximum, 100);
    // The view calls are checked in order; the new mailing starts by clearing the mailing page,
    // which a resume does not.
    EXPECT_EQ(harness.calls, (QStringList{u"clearMailingPage"_s, u"refreshLists"_s, u"startPageStatistics"_s,
                                          u"disableTimer"_s}));
}

// The server refused every recipient (three with a reply naming the recipient, three with one reply for
// all): the run ends as a failure in the window, the archive row keeps its stored state, and each kind of
// reply is logged once, without the address in it, with its count and one of its recipients.
TEST_F(SendEnginePeerTest, aMailingRefusedForEveryRecipientEndsAsAFailureAndLogsTheServersReplies)
{
    // The peer refuses every toobig- address with this 552 reply.
    const QString tooBig = u"552 5.3.4 Message size exceeds the limit for this recipient"_s;
    // The mixed-case RejectBob is expected among the three 550 refusals, so the grouping ignores
    // the address's case.
    for (const QString &address :
         {u"rejectrex@zelt.test"_s, u"rejectann@zelt.test"_s, u"RejectBob@zelt.test"_s,
          u"toobig-ann@zelt.test"_s, u"toobig-bob@zelt.test"_s, u"toobig-cid@zelt.test"_s})
        addProfile(address, u"X"_s, entry(u"News"_s), u"OK"_s, u"English"_s, u"50"_s);
    SendHarness harness;
    QString identifier;
    const NewMailing mailing = newsMailing(u"Large"_s, u"A large mailing."_s);
    ASSERT_TRUE(harness.engine.StartNewMailing(mailing, QString(), &identifier));
    ASSERT_TRUE(harness.finish()) << logText().toStdString();

    EXPECT_EQ(harness.value(Key::Status), kStatusAllSent);
    EXPECT_EQ(harness.value(Key::StatsRecipientsSuccess), 0);
    EXPECT_EQ(harness.value(Key::StatsRecipientsFailed), 6);
    // The archive row still reads OK although nothing was delivered; only the window reports the
    // failure.
    EXPECT_EQ(archiveField(identifier, u"RedidazAtatus"_s), u"OK"_s);
    EXPECT_EQ(peers->mailboxCount(), 0);

    EXPECT_EQ(harness.view.statusText, SayThreads::StatusFailed());
    EXPECT_EQ(harness.view.statusColor, engines::kFailureColor);
    const QString &information = harness.view.information;
    // The last refusal shown is the 552 reply, not one of the 550 replies.
    EXPECT_TRUE(information.endsWith(u"\n\n"_s + SayThreads::InfoMailingNotDelivered() +
                                     u"\nLast refusal of the mail server: "_s + tooBig))
        << information.toStdString();
    EXPECT_FALSE(information.contains(SayThreads::InfoMailingTaskCompleted()));

    const QString log = logText();
    const QString routine = u"WMain.SocketSendMailing.ServerError: the mail server refused "_s;
    // Each distinct reply is logged once with its count; the 552 reply names no address, so it is
    // logged as the peer sent it.
    EXPECT_EQ(log.count(routine + u"3 message(s): "_s + tooBig + u" (for example toobig-ann@zelt.test)\n"_s),
              1)
        << log.toStdString();
    // In the 550 reply the recipient's address is replaced by <...>, which is what lets three
    // replies naming different addresses be grouped as one.
    EXPECT_EQ(log.count(routine + u"3 message(s): 550 5.1.1 <...>: Recipient address rejected (for example "
                                  u"rejectrex@zelt.test)\n"_s),
              1)
        << log.toStdString();
    // Exactly two ServerError lines: one per kind of reply, none per recipient.
    EXPECT_EQ(log.count(routine), 2) << log.toStdString();
}

TEST_F(SendEnginePeerTest, aResumeSendsPendingThenFailedAddressesAndRecordsEachOnce)
{
    addProfile(u"ann@zelt.test"_s, u"Ann"_s, entry(u"News"_s), u"OK"_s, u"English"_s, u"60"_s);
    addProfile(u"bob@zelt.test"_s, u"Bob"_s, entry(u"News"_s), u"OK"_s, u"English"_s, u"60"_s);
    addProfile(u"rejectrex@zelt.test"_s, u"Rex"_s, entry(u"News"_s));
    // The row holds Ann as pending, old@ as already delivered and Rex and Bob as failed; the
    // resume sends Ann before Bob, as the order in RecipientsSuccess shows.
    addArchiveRow(u"m1"_s, u"ann@zelt.test|"_s, u"old@zelt.test|"_s, u"rejectrex@zelt.test|bob@zelt.test|"_s);

    SendHarness harness;
    ASSERT_TRUE(harness.engine.ResumeMailing(u"m1"_s, QString()));
    EXPECT_EQ(archiveField(u"m1"_s, u"RedidazAtatus"_s), u"ACTIVE"_s);
    ASSERT_TRUE(harness.finish()) << logText().toStdString();

    EXPECT_EQ(harness.value(Key::Status), kStatusAllSent);
    EXPECT_EQ(archiveField(u"m1"_s, u"RecipientsPending"_s), QString());
    // Earlier successes stay first and newly delivered addresses are appended, each only once.
    EXPECT_EQ(archiveField(u"m1"_s, u"RecipientsSuccess"_s), u"old@zelt.test|ann@zelt.test|bob@zelt.test|"_s);
    EXPECT_EQ(archiveField(u"m1"_s, u"RecipientsFailed"_s), u"rejectrex@zelt.test|"_s);
    // Four matches the four distinct addresses of the row.
    EXPECT_EQ(archiveField(u"m1"_s, u"MailsTotal"_s), u"4"_s);
    EXPECT_EQ(archiveField(u"m1"_s, u"RedidazAtatus"_s), u"OK"_s);
    // Bob's score rises from 60 to 65 on his successful retry.
    EXPECT_EQ(deliverability(u"bob@zelt.test"_s), u"65"_s);
    // Ann and Bob arrive; Rex is refused again and old@ is not resent.
    EXPECT_EQ(peers->mailboxCount(), 2);
    // A resume leaves the mailing page as it is, so clearMailingPage is not called.
    EXPECT_EQ(harness.calls, (QStringList{u"refreshLists"_s, u"startPageStatistics"_s, u"disableTimer"_s}));
}

TEST_F(SendEnginePeerTest, aPreviewGoesToTheAdministratorInPreviewFormAndBooksNothing)
{
    addProfile(u"admin@zelt.test"_s, u"Ada"_s, entry(u"News"_s), u"OK"_s, u"English"_s, u"50"_s);
    SendHarness harness;
    PreviewMailing preview;
    preview.subject = u"Hello <.FirstName>"_s;
    preview.messageBodyText = u"Dear <.FirstName>"_s;
    ASSERT_TRUE(harness.engine.StartPreview(preview, QString()));
    // With only a text body given, the preview puts no HTML body into the engine's communication
    // map.
    EXPECT_FALSE(harness.engine.ThreadSendMailingCommunication()->contains(Key::MessageBodyHTML));
    ASSERT_TRUE(harness.finish()) << logText().toStdString();

    EXPECT_EQ(harness.value(Key::Status), kStatusAllSent);
    EXPECT_EQ(harness.value(Key::StatsRecipientsSuccess), 1);
    const QHash<QString, QByteArray> delivered = deliveredByRecipient();
    ASSERT_TRUE(delivered.contains(u"admin@zelt.test"_s));
    const auto content = MailReader::read(delivered.value(u"admin@zelt.test"_s));
    // In a preview the placeholder is kept literally instead of being filled from the profile, and
    // the subject carries an appended suffix.
    EXPECT_EQ(content.rawSubject, "Hello <.FirstName>Okay");
    EXPECT_EQ(deliverability(u"admin@zelt.test"_s), u"50"_s) << "a preview moves no score";
    // A preview creates no archive row of user origin.
    EXPECT_EQ(App::DBMailArchive().count(u"SELECT COUNT(*) FROM Archive WHERE MailingOrigin = 'USER'"_s), 0);
    EXPECT_EQ(harness.view.information, SayThreads::InfoMailingPreviewTaskCompleted());
    EXPECT_EQ(harness.calls, (QStringList{u"startPageStatistics"_s, u"disableTimer"_s}));
}

TEST_F(SendEnginePeerTest, aPreviewTheServerRefusesIsShownAsNotSent)
{
    // Sending the preview to a toobig- address makes the peer refuse it with its 552 reply.
    App::ConfigDetails().set(u"AdminEMailAddress"_s, u"toobig-admin@zelt.test"_s);
    SendHarness harness;
    PreviewMailing preview;
    preview.subject = u"Preview"_s;
    preview.messageBodyText = u"Text"_s;
    ASSERT_TRUE(harness.engine.StartPreview(preview, QString()));
    ASSERT_TRUE(harness.finish()) << logText().toStdString();

    // The status key still reads all sent, meaning the run ended; the window reports the refusal
    // as a failure.
    EXPECT_EQ(harness.value(Key::Status), kStatusAllSent);
    EXPECT_EQ(harness.view.statusText, SayThreads::StatusFailed());
    EXPECT_EQ(harness.view.statusColor, engines::kFailureColor);
    EXPECT_TRUE(harness.view.information.endsWith(
        u"\n\n"_s + SayThreads::InfoMailingPreviewNotDelivered() +
        u"\nLast refusal of the mail server: 552 5.3.4 Message size exceeds the limit for this recipient"_s))
        << harness.view.information.toStdString();
}

TEST_F(SendEnginePeerTest, aMailingWithoutRecipientsEndsAtOnceWithoutConnecting)
{
    addProfile(u"dora@zelt.test"_s, u"Dora"_s, entry(u"News"_s, u"OPTIN"_s));
    // Nothing listens here: a connection attempt would end the run as a socket error.
    App::ConfigDetails().set(u"SMTPPort"_s, u"1"_s);
    SendHarness harness;
    QString identifier;
    const NewMailing mailing = newsMailing(u"Nobody"_s);
    ASSERT_TRUE(harness.engine.StartNewMailing(mailing, QString(), &identifier));
    // No log is printed here; the run is expected to end without touching the network.
    ASSERT_TRUE(harness.finish());
    EXPECT_EQ(harness.value(Key::Status), kStatusAllSent);
    EXPECT_EQ(harness.value(Key::StatsRecipientsTotal), 0);
    EXPECT_EQ(archiveField(identifier, u"RedidazAtatus"_s), u"OK"_s);
    // The archive row is still written and closed, with zero mails.
    EXPECT_EQ(archiveField(identifier, u"MailsTotal"_s), u"0"_s);
}

} // namespace
} // namespace zelt::test
