// The intake against a scripted POP3 server: a fault at each step of the session ends the run with its
// status, the databases hold no half-finished intake, and the mails stay on the server unless the
// intake was committed. The sending against a scripted SMTP server: a fault books nothing the server did
// not answer in step.

#include "remote_fixture.h"
#include "scripted_peer.h"
#include "test_peers.h"

#include "engines/delivery_outcome.h"
#include "engines/remote_management/remote_management_keys.h"
#include "platform/app_state.h"
#include "remote/command_mail_data.h"
#include "storage/database_set.h"
#include "storage/databases.h"
#include "storage/date_time.h"
#include "storage/sql/connection.h"
#include "texts/say_threads.h"

#include <memory>
#include <thread>

using namespace Qt::StringLiterals;
using namespace zelt::engines::remote_management;

namespace zelt::test {
namespace {

QByteArray topReply(const QByteArray &from)
{
    return "+OK\r\nFrom: " + from +
           "\r\nSubject: Action:*RequestSubscription**List:*Newsletter**Language:*English*\r\n"
           "Content-Type: text/plain\r\n\r\nPlease.\r\n.";
}

// A mailbox of two subscription requests, served without fault. The password travels only inside TLS,
// so the session begins with STLS.
const QHash<QByteArray, QByteArray> kMailbox{{"CAPA", "+OK\r\nSTLS\r\nUSER\r\n."},
                                             {"STLS", "+OK Begin TLS"},
                                             {"USER", "+OK"},
                                             {"PASS", "+OK logged in"},
                                             {"STAT", "+OK 2 400"},
                                             {"TOP 1", topReply("anna@zelt.test")},
                                             {"TOP 2", topReply("bert@zelt.test")},
                                             {"DELE", "+OK marked"},
                                             {"RSET", "+OK"},
                                             {"QUIT", "+OK bye"}};

const QHash<QByteArray, QByteArray> kSmtp{{"EHLO", "250-test\r\n250 8BITMIME"},
                                          {"MAIL", "250 ok"},
                                          {"RCPT", "250 ok"},
                                          {"DATA", "354 go ahead"},
                                          {".", "250 queued"},
                                          {"QUIT", "221 bye"}};

struct FaultCase
{
    const char *name;
    QHash<QByteArray, QByteArray> changes;
    // Cancels the run once the server holds its answer to this command line.
    const char *cancelAt;
    // Makes every insert into the reply queue fail.
    bool queueFails;
    int status;
    int popStatus;
    // What the databases hold afterwards: the two new profiles and their queued replies, or nothing.
    bool committed;
    qint64 queued;
    const char *logged;
    bool reset; // RSET was sent
};

void PrintTo(const FaultCase &row, std::ostream *out)
{
    *out << row.name;
}

// Lets the scripted mailbox server take the session into TLS with the test peers' certificate, which
// the client trusts through the mail settings; the client reaches it under the certificate's name.
void serveWithTls(ScriptedPeer &pop3)
{
    const TestPeers *peers = TestPeers::get();
    ASSERT_NE(peers, nullptr);
    pop3.offerTls(peers->runDir + u"/server.pem"_s, peers->runDir + u"/server.key"_s);
    qputenv("ZELT_MAIL_CA_FILE", peers->caFile.toUtf8());
}

// Whether the server was told to delete: a QUIT that it confirmed after a DELE.
bool deletionsCommitted(const QStringList &transcript)
{
    const qsizetype dele = transcript.indexOf(u"C: DELE 1"_s);
    const qsizetype quit = transcript.indexOf(u"C: QUIT"_s);
    return dele >= 0 && quit > dele && transcript.value(quit + 1) == u"S: +OK bye"_s;
}

// Every step also with a server that takes pipelined commands: the next mails' TOP and DELE are then on
// their way when the fault strikes.
class Pop3Faults : public RemoteManagementTest,
                   public ::testing::WithParamInterface<std::tuple<FaultCase, bool>>
{
};

TEST_P(Pop3Faults, leaveNoHalfFinishedIntake)
{
    const FaultCase &row = std::get<0>(GetParam());
    QHash<QByteArray, QByteArray> script = kMailbox;
    if (std::get<1>(GetParam()))
        script.insert("CAPA", "+OK\r\nSTLS\r\nUSER\r\nPIPELINING\r\n.");
    for (auto it = row.changes.cbegin(); it != row.changes.cend(); ++it)
        script.insert(it.key(), it.value());
    ScriptedPeer pop3(ScriptedPeer::Scripted, "+OK test ready\r\n", script);
    serveWithTls(pop3);
    ScriptedPeer smtp(ScriptedPeer::Scripted, "220 test ESMTP\r\n", kSmtp);
    useServers(u"localhost"_s, pop3.port(), smtp.port(), u"zelt"_s, u"s3cret"_s);
    if (row.queueFails) {
        ASSERT_TRUE(
            App::DBMailArchive().execute(u"CREATE TRIGGER Full BEFORE INSERT ON CommandMails "
                                         u"BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"_s));
        ASSERT_TRUE(App::DBMailArchive().commit());
    }
    RemoteManagementOptions options;
    options.connectTimeoutMs = 1500;
    options.ioTimeoutMs = 1500;
    RemoteHarness harness(options);

    ASSERT_TRUE(harness.engine.StartRun(RunOrigin::StartPage));
    if (!QByteArrayView(row.cancelAt).isEmpty()) {
        const QString line = u"C: "_s + QString::fromLatin1(row.cancelAt);
        ASSERT_TRUE(waitUntil([&] { return pop3.transcript().contains(line); }));
        harness.engine.Cancel();
    }
    ASSERT_TRUE(harness.finish());

    const QStringList transcript = pop3.transcript();
    EXPECT_EQ(harness.status(), row.status) << transcript.join(u'\n').toStdString();
    EXPECT_EQ(harness.value(Key::POPStatus), row.popStatus);
    EXPECT_EQ(profileCount(), row.committed ? 2 : 0);
    EXPECT_EQ(queue().size(), row.queued);
    EXPECT_EQ(deletionsCommitted(transcript), row.status == kStatusComplete);
    EXPECT_EQ(transcript.contains(u"C: RSET"_s), row.reset);
    EXPECT_TRUE(logText().contains(QString::fromUtf8(row.logged))) << logText().toStdString();
    // The password never reaches the log.
    EXPECT_FALSE(logText().contains(u"s3cret"_s));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, Pop3Faults,
    ::testing::Combine(::testing::Values(
        FaultCase{"noFault", {}, "", false, kStatusComplete, kPopLoggedIn, true, 0, "", false},
        FaultCase{
            "loginRefused",
            {{"PASS", "-ERR [AUTH] Authentication failed."}},
            "",
            false,
            kStatusNetworkError,
            kPopFailed,
            false,
            0,
            "Error | WMain.SocketReceiveMailsRemoteManagement.ServerError: Mail service error... 107: -ERR "
            "[AUTH] Authentication failed.",
            false},
        // Without STLS the password would cross in plain text: the session ends before the login.
        FaultCase{"serverOffersNoEncryption",
                  {{"CAPA", "+OK\r\nUSER\r\n."}},
                  "",
                  false,
                  kStatusNetworkError,
                  kPopFailed,
                  false,
                  0,
                  "Error | WMain.SocketReceiveMailsRemoteManagement.Disconnected: The POP3 server localhost "
                  "offers no encryption, so the password was not sent.",
                  false},
        FaultCase{"statRefused",
                  {{"STAT#2", "-ERR mailbox in use"}},
                  "",
                  false,
                  kStatusNetworkError,
                  kPopFailed,
                  false,
                  0,
                  "Mail service error... 0: -ERR mailbox in use",
                  false},
        FaultCase{"topRefused",
                  {{"TOP 2", "-ERR no such message"}},
                  "",
                  false,
                  kStatusNetworkError,
                  kPopFailed,
                  false,
                  0,
                  "Mail service error... 0: -ERR no such message",
                  false},
        FaultCase{
            "connectionDroppedDuringATop",
            {{"TOP 2", ScriptedPeer::kClose}},
            "",
            false,
            kStatusNetworkError,
            kPopFailed,
            false,
            0,
            "WMain.SocketReceiveMailsRemoteManagement.Disconnected: The mail server closed the connection "
            "before the intake was complete.",
            false},
        FaultCase{
            "serverSilentDuringATop",
            {{"TOP 2", ScriptedPeer::kHold}},
            "",
            false,
            kStatusNetworkError,
            kPopFailed,
            false,
            0,
            "WMain.SocketReceiveMailsRemoteManagement.Disconnected: An unspecified network error occurred.",
            false},
        FaultCase{"deleRefused",
                  {{"DELE 2", "-ERR message locked"}},
                  "",
                  false,
                  kStatusNetworkError,
                  kPopFailed,
                  false,
                  0,
                  "Mail service error... 0: -ERR message locked",
                  false},
        FaultCase{"cancelWhileADeleIsAnswered",
                  {{"DELE 2", ScriptedPeer::kHold}},
                  "DELE 2",
                  false,
                  kStatusCancelled,
                  kPopLoggedIn,
                  false,
                  0,
                  "",
                  false},
        FaultCase{"quitRefusedAfterTheCommit",
                  {{"QUIT", "-ERR deletion failed"}},
                  "",
                  false,
                  kStatusNetworkError,
                  kPopFailed,
                  true,
                  2,
                  "Mail service error... 0: -ERR deletion failed",
                  false},
        FaultCase{"queueWriteFails",
                  {},
                  "",
                  true,
                  kStatusDatabaseError,
                  kPopLoggedIn,
                  false,
                  0,
                  "Error | WMain.ThreadRemoteManagement.Run: DB engine error... 19: database or disk is full",
                  true}),
                       ::testing::Bool()),
    [](const auto &info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "Pipelined" : "");
    });

// The reply queue's commit fails after the profiles were committed: the mails stay on the server, and the
// next run queues the replies of the first and deletes the mails without carrying them out again, so
// every change stays and every reply goes out once, with the confirmation token of the entry it names.
TEST_F(RemoteManagementTest, aFailedReplyQueueCommitLosesNothingAndSendsNothingTwice)
{
    ScriptedPeer pop3(ScriptedPeer::Scripted, "+OK test ready\r\n", kMailbox);
    serveWithTls(pop3);
    ScriptedPeer smtp(ScriptedPeer::Scripted, "220 test ESMTP\r\n", kSmtp);
    useServers(u"localhost"_s, pop3.port(), smtp.port(), u"zelt"_s, u"s3cret"_s);
    QString entriesAfterFirstRun;
    {
        RemoteManagementOptions options;
        options.beforeReplyQueueCommit = [](storage::DatabaseSet &databases) {
            databases.mailArchive().close();
        };
        RemoteHarness harness(options);
        ASSERT_TRUE(harness.runToEnd());
        EXPECT_EQ(harness.status(), kStatusDatabaseError);
        EXPECT_EQ(profileCount(), 2) << "the profiles were committed";
        EXPECT_TRUE(queue().isEmpty()) << "the reply queue was not";
        EXPECT_FALSE(deletionsCommitted(pop3.transcript())) << "the mails stay on the server";
        entriesAfterFirstRun = subscriptions(u"anna@zelt.test"_s) + subscriptions(u"bert@zelt.test"_s);
    }
    const qsizetype firstSession = pop3.transcript().size();

    RemoteHarness harness;
    ASSERT_TRUE(harness.runToEnd());

    EXPECT_EQ(harness.status(), kStatusComplete) << logText().toStdString();
    const QStringList second = pop3.transcript().mid(firstSession);
    EXPECT_TRUE(deletionsCommitted(second)) << second.join(u'\n').toStdString();
    // Carried out once: the entries (and so the tokens of the replies) are those of the first run.
    EXPECT_EQ(profileCount(), 2);
    EXPECT_EQ(subscriptions(u"anna@zelt.test"_s) + subscriptions(u"bert@zelt.test"_s), entriesAfterFirstRun);
    EXPECT_EQ(harness.value(zelt::remote::counter::RequestSubscriptions), 0);
    // The two opt-in requests went out once each, and nothing is left to do.
    EXPECT_EQ(smtp.transcript().count(u"C: ."_s), 2) << smtp.transcript().join(u'\n').toStdString();
    EXPECT_TRUE(queue().isEmpty());
    EXPECT_EQ(App::DBUserProfiles().count(u"SELECT COUNT(*) FROM IntakeHandOver"_s), 0);
}

// Closing the engine while its worker waits on a mail server that never answers: the stop cuts the call,
// the worker ends at once instead of after the long time-out, and it never needs the closed engine.
TEST_F(RemoteManagementTest, closingDuringAStalledMailCallEndsTheWorkerAtOnce)
{
    for (const bool onMainWindowThread : {false, true}) {
        SCOPED_TRACE(onMainWindowThread ? "worker on the main window's thread" : "worker of the engine");
        QHash<QByteArray, QByteArray> script = kMailbox;
        script.insert("STAT", ScriptedPeer::kHold);
        ScriptedPeer pop3(ScriptedPeer::Scripted, "+OK test ready\r\n", script);
        serveWithTls(pop3);
        ScriptedPeer smtp(ScriptedPeer::ClosedPort, {});
        useServers(u"localhost"_s, pop3.port(), smtp.port(), u"zelt"_s, u"s3cret"_s);
        RemoteManagementOptions options;
        options.ioTimeoutMs = 600000; // far beyond the test's own time limit

        auto engine = std::make_unique<RemoteManagementEngine>(options);
        std::thread mainWindowThread;
        const auto runThread = [&] {
            mainWindowThread = std::thread([raw = engine.get()] { raw->ThreadRemoteManagement_Run(); });
            return true;
        };
        ASSERT_TRUE(onMainWindowThread ? engine->StartRun(RunOrigin::StartPage, runThread)
                                       : engine->StartRun(RunOrigin::StartPage));
        ASSERT_TRUE(waitUntil([&] { return pop3.transcript().contains(u"C: STAT"_s); }));
        const std::shared_ptr<RemoteManagementRun> run = engine->currentRun();

        engine.reset();

        EXPECT_FALSE(run->isWorkerRunning());
        EXPECT_EQ(run->status(), kStatusCancelled);
        if (mainWindowThread.joinable())
            mainWindowThread.join();
        EXPECT_EQ(profileCount(), 0);
        EXPECT_FALSE(pop3.transcript().contains(u"C: QUIT"_s));
    }
}

TEST_F(RemoteManagementTest, unreachableSmtpServerKeepsTheQueuedReplies)
{
    QHash<QByteArray, QByteArray> script = kMailbox;
    script.insert("STAT", "+OK 0 0");
    ScriptedPeer pop3(ScriptedPeer::Scripted, "+OK test ready\r\n", script);
    serveWithTls(pop3);
    ScriptedPeer smtp(ScriptedPeer::ClosedPort, {});
    useServers(u"localhost"_s, pop3.port(), smtp.port(), u"zelt"_s, u"s3cret"_s);
    addQueueRow(u"earlier"_s, "From: system@zelt.test\r\nTo: anna@zelt.test\r\nSubject: Hi\r\n\r\nHi\r\n",
                u"2026-01-01 10:00:00"_s);
    RemoteManagementOptions options;
    options.connectTimeoutMs = 1500;
    RemoteHarness harness(options);

    ASSERT_TRUE(harness.runToEnd());

    EXPECT_EQ(harness.status(), kStatusNetworkError);
    EXPECT_EQ(harness.value(Key::SMTPStatus), kSmtpFailed);
    // The empty mailbox was signed off with QUIT before the sending began.
    EXPECT_TRUE(pop3.transcript().contains(u"C: QUIT"_s));
    ASSERT_EQ(queue().size(), 1);
    EXPECT_EQ(queue().first().identifier, u"earlier"_s);
    EXPECT_TRUE(logText().contains(
        u"Error | WMain.SocketSendMailsRemoteManagement.Error: An unspecified network error occurred."_s));
    EXPECT_TRUE(harness.view.information.endsWith(
        u"A network error occurred. Please check your network connection and mail server settings."_s));
}

TEST_F(RemoteManagementTest, mailingWithADamagedVolumeIsSkippedAndTheOthersAreDelivered)
{
    QHash<QByteArray, QByteArray> script = kMailbox;
    script.insert("STAT", "+OK 0 0");
    ScriptedPeer pop3(ScriptedPeer::Scripted, "+OK test ready\r\n", script);
    serveWithTls(pop3);
    ScriptedPeer smtp(ScriptedPeer::Scripted, "220 test ESMTP\r\n", kSmtp);
    useServers(u"localhost"_s, pop3.port(), smtp.port(), u"zelt"_s, u"s3cret"_s);
    App::ConfigDetails().set(u"ScheduledRedidazaStatus"_s, true);
    // A generation has just run: this run only delivers what waits.
    setColumn(u"Statistics"_s, u"LastScheduledRedidazaExecutionDate"_s, storage::sqlDateTimeNow());
    addProfile(u"anna@zelt.test"_s, u"Anna"_s, entry(u"Newsletter"_s));
    sql::Connection &archive = App::DBMailArchive();
    for (const auto &[identifier, volume] :
         {std::pair{u"damaged"_s, QVariant(QByteArray("not a volume at all"))},
          std::pair{u"sound"_s, QVariant(u"None"_s)}}) {
        ASSERT_TRUE(archive.insertRecord(u"Archive"_s, {{u"Identifier"_s, identifier},
                                                        {u"Subject"_s, u"Hello"_s},
                                                        {u"MessageBodyText"_s, u"Hello <.FirstName>"_s},
                                                        {u"MessageBodyHTML"_s, QString()},
                                                        {u"Attachments"_s, volume},
                                                        {u"TargetList"_s, u"Newsletter"_s},
                                                        {u"Language"_s, u"English"_s},
                                                        {u"MailingOrigin"_s, u"SCHEDULER"_s},
                                                        {u"RedidazAtatus"_s, u"PAUSED"_s},
                                                        {u"RecipientsPending"_s, u"anna@zelt.test|"_s},
                                                        {u"RecipientsSuccess"_s, QString()},
                                                        {u"RecipientsFailed"_s, QString()}}));
    }
    ASSERT_TRUE(archive.commit());
    RemoteHarness harness;

    ASSERT_TRUE(harness.runToEnd());

    EXPECT_EQ(harness.status(), kStatusComplete) << logText().toStdString();
    EXPECT_EQ(harness.value(Key::TotalScheduledRedidaza), 2);
    EXPECT_EQ(archiveField(u"sound"_s, u"RedidazAtatus"_s), u"OK"_s);
    EXPECT_EQ(archiveField(u"sound"_s, u"RecipientsSuccess"_s), u"anna@zelt.test|"_s);
    // Never marked "OK" nor "ACTIVE": the next run tries it again.
    EXPECT_EQ(archiveField(u"damaged"_s, u"RedidazAtatus"_s), u"PAUSED"_s);
    EXPECT_EQ(archiveField(u"damaged"_s, u"RecipientsPending"_s), u"anna@zelt.test|"_s);
    EXPECT_TRUE(
        logText().contains(u"the scheduled mailing damaged was not sent, its attachments could not be "
                           u"unpacked"_s))
        << logText().toStdString();
    EXPECT_EQ(smtp.transcript().count(u"C: DATA"_s), 1);
}

TEST_F(RemoteManagementTest, cancelDuringAScheduledMailingKeepsItsAnswersAndPausesIt)
{
    QHash<QByteArray, QByteArray> script = kMailbox;
    script.insert("STAT", "+OK 0 0");
    ScriptedPeer pop3(ScriptedPeer::Scripted, "+OK test ready\r\n", script);
    serveWithTls(pop3);
    QHash<QByteArray, QByteArray> smtpScript = kSmtp;
    smtpScript.insert(".#2", ScriptedPeer::kHold); // the second message is never answered
    ScriptedPeer smtp(ScriptedPeer::Scripted, "220 test ESMTP\r\n", smtpScript);
    useServers(u"localhost"_s, pop3.port(), smtp.port(), u"zelt"_s, u"s3cret"_s);
    App::ConfigDetails().set(u"ScheduledRedidazaStatus"_s, true);
    setColumn(u"Statistics"_s, u"LastScheduledRedidazaExecutionDate"_s, storage::sqlDateTimeNow());
    for (const QString &address : {u"a@zelt.test"_s, u"b@zelt.test"_s, u"c@zelt.test"_s})
        addProfile(address, u"Member"_s, entry(u"Newsletter"_s), u"OK"_s, u"English"_s, u"50"_s);
    addArchiveRow(u"M"_s, u"a@zelt.test|b@zelt.test|"_s, QString(), u"c@zelt.test|"_s, u"PAUSED"_s,
                  u"Newsletter"_s);
    ASSERT_TRUE(App::DBMailArchive().execute(u"UPDATE Archive SET MailingOrigin = 'SCHEDULER'"_s));
    ASSERT_TRUE(App::DBMailArchive().commit());
    RemoteHarness harness;

    ASSERT_TRUE(harness.engine.StartRun(RunOrigin::StartPage));
    ASSERT_TRUE(waitUntil([&] { return smtp.transcript().count(u"C: ."_s) == 2; }));
    harness.engine.Cancel();
    ASSERT_TRUE(harness.finish());

    EXPECT_EQ(harness.status(), kStatusCancelled);
    EXPECT_EQ(harness.value(Key::StatsRecipientsPending), 2);
    // The answered message is booked, the cut-off one and the rest stay to be sent again.
    EXPECT_EQ(archiveField(u"M"_s, u"RedidazAtatus"_s), u"PAUSED"_s);
    EXPECT_EQ(archiveField(u"M"_s, u"RecipientsSuccess"_s), u"a@zelt.test|"_s);
    EXPECT_EQ(archiveField(u"M"_s, u"RecipientsPending"_s), u"b@zelt.test|"_s);
    EXPECT_EQ(archiveField(u"M"_s, u"RecipientsFailed"_s), u"c@zelt.test|"_s);
    EXPECT_EQ(archiveField(u"M"_s, u"MailsSent"_s), u"2"_s);
    EXPECT_EQ(deliverability(u"a@zelt.test"_s), u"55"_s);
    EXPECT_EQ(deliverability(u"b@zelt.test"_s), u"50"_s);
    EXPECT_TRUE(harness.view.information.endsWith(u"This task has been cancelled upon your request."_s));
}

// Replies delivered before a misfit ends the run: the window's last text, written by a tick before the
// server answered anything, gives way to the counts the run booked to its end, in lock-step and
// pipelined, and they are those of the queue left behind.
class RemoteMisfitAfterReplies : public RemoteManagementTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(RemoteMisfitAfterReplies, theEndingReportsTheRepliesTheRunDelivered)
{
    const bool pipelined = GetParam();
    QHash<QByteArray, QByteArray> mailbox = kMailbox;
    mailbox.insert("STAT", "+OK 0 0");
    ScriptedPeer pop3(ScriptedPeer::Scripted, "+OK test ready\r\n", mailbox);
    serveWithTls(pop3);
    QHash<QByteArray, QByteArray> script = kSmtp;
    // Greets only once the test lets it, so the window shows the sending before any reply is answered.
    script.insert(
        "EHLO", QByteArray(ScriptedPeer::kUntilReleased) +
                    (pipelined ? "250-test\r\n250-PIPELINING\r\n250 8BITMIME" : "250-test\r\n250 8BITMIME"));
    script.insert(ScriptedPeer::kFirstDataLine + QByteArray("#3"), "250 2.0.0 early");
    ScriptedPeer smtp(ScriptedPeer::Scripted, "220 test ESMTP\r\n", script);
    useServers(u"localhost"_s, pop3.port(), smtp.port(), u"zelt"_s, u"s3cret"_s);
    const QByteArray reply = "From: system@zelt.test\r\nTo: anna@zelt.test\r\nSubject: Hi\r\n\r\n";
    const QByteArray line = QByteArray(76, 'x') + "\r\n";
    const QString added = storage::sqlDateTime(QDateTime::currentDateTime().addDays(-1));
    addQueueRow(u"first"_s, reply + "Hi\r\n", added);
    addQueueRow(u"second"_s, reply + "Hi\r\n", added);
    addQueueRow(u"large"_s, reply + line.repeated(ScriptedPeer::dataOutlastingSendBuffer() / line.size() + 1),
                added);
    RemoteHarness harness;

    ASSERT_TRUE(harness.engine.StartRun(RunOrigin::StartPage));
    const bool sending = waitUntil([&] {
        harness.poller.tick();
        return harness.status() == kStatusSendingReplies;
    });
    EXPECT_TRUE(harness.view.information.contains(u"Sending replies to command mails: 3 of 3\n"_s))
        << harness.view.information.toStdString();
    smtp.release();
    ASSERT_TRUE(sending);
    ASSERT_TRUE(harness.engine.waitForWorker(60000));
    ASSERT_TRUE(harness.finish());

    EXPECT_EQ(harness.status(), kStatusNetworkError) << smtp.transcript().join(u'\n').toStdString();
    EXPECT_EQ(smtp.transcript().count(u"C: ."_s), 2);
    QStringList queued;
    for (const QueueRow &row : queue())
        queued.append(row.identifier);
    EXPECT_EQ(queued, QStringList{u"large"_s});
    EXPECT_EQ(harness.view.statusText, SayThreads::StatusFailed());
    EXPECT_EQ(harness.view.information, u"No new command mails have been arrived since last execution.\n\n"
                                        u"Skipped searching for scheduled mailings (feature is disabled).\n\n"
                                        u"Sending replies to command mails: 1 of 3\n"
                                        u"     ...successfully sent messages: 2\n"
                                        u"     ...failed delivery attempts: 0\n"
                                        u"     ...messages removed due to expiration: 0\n\n"_s +
                                            SayThreads::InfoSocketError());
}

INSTANTIATE_TEST_SUITE_P(Modes, RemoteMisfitAfterReplies, ::testing::Bool(),
                         [](const auto &info) { return std::string(info.param ? "Pipelined" : "LockStep"); });

// Another program holds the profiles file while a run that did its work ends: the ending's profile
// clean-up cannot write, and the window tells the database error instead of the completion, after the
// report of what the run did.
TEST_F(RemoteManagementTest, aRunWhoseEndingCannotWriteEndsWithTheDatabaseError)
{
    ScriptedPeer pop3(ScriptedPeer::Scripted, "+OK test ready\r\n", kMailbox);
    serveWithTls(pop3);
    ScriptedPeer smtp(ScriptedPeer::Scripted, "220 test ESMTP\r\n", kSmtp);
    useServers(u"localhost"_s, pop3.port(), smtp.port(), u"zelt"_s, u"s3cret"_s);
    RemoteHarness harness;

    ASSERT_TRUE(harness.engine.StartRun(RunOrigin::StartPage));
    ASSERT_TRUE(harness.engine.waitForWorker(60000));
    {
        const HeldWriteLock otherProgram(storage::DatabaseFile::UserProfiles);
        ASSERT_TRUE(harness.finish());
    }

    EXPECT_EQ(harness.status(), kStatusComplete) << logText().toStdString();
    EXPECT_EQ(profileCount(), 2);
    EXPECT_TRUE(logText().contains(u"| Error | Databases.UserProfilesCleanup: DB engine error... 5: "_s))
        << logText().toStdString();
    EXPECT_EQ(harness.view.statusText, SayThreads::StatusFailed());
    EXPECT_EQ(harness.view.statusColor, engines::kFailureColor);
    EXPECT_TRUE(harness.view.information.contains(u"All replies to command mails have been sent.\n"
                                                  u"     ...successfully sent messages: 2\n"_s))
        << harness.view.information.toStdString();
    EXPECT_TRUE(harness.view.information.endsWith(u"\n\n"_s + SayThreads::InfoDatabaseError()))
        << harness.view.information.toStdString();
    EXPECT_FALSE(harness.view.information.contains(SayThreads::InfoRemoteManagementTaskCompleted()));
}

// A server that says "250" while a message's data is still coming and refuses the message once its end
// arrives, in lock-step and pipelined, met by a reply or by a scheduled mailing's first message (after a
// reply that went out in step): the early reply is unasked, so the run ends as a network error before the
// end of that data goes out. Nothing is booked that the server did not answer in step: the reply stays
// queued and uncounted, the mailing's recipients stay pending, no later message is charged with the late
// refusal, and the log names the misfit instead of a network error.
class RemoteEarlyReply : public RemoteManagementTest,
                         public ::testing::WithParamInterface<std::tuple<bool, bool>>
{
};

TEST_P(RemoteEarlyReply, endsBeforeTheEndOfTheDataAndBooksNothingOutOfStep)
{
    const auto [pipelined, onMailing] = GetParam();
    QHash<QByteArray, QByteArray> mailbox = kMailbox;
    mailbox.insert("STAT", "+OK 0 0");
    ScriptedPeer pop3(ScriptedPeer::Scripted, "+OK test ready\r\n", mailbox);
    serveWithTls(pop3);
    QHash<QByteArray, QByteArray> script = kSmtp;
    if (pipelined)
        script.insert("EHLO", "250-test\r\n250-PIPELINING\r\n250 8BITMIME");
    const QByteArray misfit = onMailing ? "#2" : "#1";
    script.insert(ScriptedPeer::kFirstDataLine + misfit, "250 2.0.0 early");
    script.insert("." + misfit, "554 5.7.1 rejected");
    ScriptedPeer smtp(ScriptedPeer::Scripted, "220 test ESMTP\r\n", script);
    useServers(u"localhost"_s, pop3.port(), smtp.port(), u"zelt"_s, u"s3cret"_s);

    // The peer answers the data's first line while the rest is still being sent.
    const QByteArray line = QByteArray(76, 'x') + "\r\n";
    const QByteArray large = line.repeated(ScriptedPeer::dataOutlastingSendBuffer() / line.size() + 1);
    const QByteArray reply = "From: system@zelt.test\r\nTo: anna@zelt.test\r\nSubject: Hi\r\n\r\n";
    const QString added = storage::sqlDateTime(QDateTime::currentDateTime().addDays(-1));
    if (onMailing) {
        addQueueRow(u"small"_s, reply + "Hi\r\n", added);
    } else {
        addQueueRow(u"large"_s, reply + large, added);
        addQueueRow(u"small"_s, reply + "Hi\r\n", added);
    }
    App::ConfigDetails().set(u"ScheduledRedidazaStatus"_s, true);
    setColumn(u"Statistics"_s, u"LastScheduledRedidazaExecutionDate"_s, storage::sqlDateTimeNow());
    for (const QString &address : {u"a@zelt.test"_s, u"b@zelt.test"_s})
        addProfile(address, u"Member"_s, entry(u"Newsletter"_s));
    addArchiveRow(u"M"_s, u"a@zelt.test|b@zelt.test|"_s, QString(), QString(), u"PAUSED"_s, u"Newsletter"_s);
    ASSERT_TRUE(App::DBMailArchive().execute(u"UPDATE Archive SET MailingOrigin = 'SCHEDULER', "
                                             u"MessageBodyText = ?"_s,
                                             {QString::fromLatin1(large)}));
    ASSERT_TRUE(App::DBMailArchive().commit());
    RemoteManagementOptions options;
    options.connectTimeoutMs = 5000;
    options.ioTimeoutMs = 5000;
    RemoteHarness harness(options);

    ASSERT_TRUE(harness.runToEnd());

    const std::string dialogue = smtp.transcript().join(u'\n').toStdString();
    EXPECT_EQ(harness.status(), kStatusNetworkError) << dialogue;
    EXPECT_EQ(harness.value(Key::SMTPStatus), kSmtpFailed);
    // Only the reply before the mailing was answered in step.
    EXPECT_EQ(smtp.transcript().count(u"C: ."_s), onMailing ? 1 : 0) << dialogue;
    EXPECT_EQ(harness.value(Key::StatsCommandMailsSuccess), onMailing ? 1 : 0);
    EXPECT_EQ(harness.value(Key::StatsCommandMailsFailed), 0);
    QStringList queued;
    for (const QueueRow &row : queue())
        queued.append(row.identifier);
    EXPECT_EQ(queued, onMailing ? QStringList() : (QStringList{u"large"_s, u"small"_s}));
    EXPECT_EQ(archiveField(u"M"_s, u"RecipientsPending"_s), u"a@zelt.test|b@zelt.test|"_s);
    EXPECT_EQ(archiveField(u"M"_s, u"RecipientsSuccess"_s), QString());
    EXPECT_EQ(archiveField(u"M"_s, u"RecipientsFailed"_s), QString());
    EXPECT_EQ(archiveField(u"M"_s, u"RedidazAtatus"_s), u"PAUSED"_s);
    EXPECT_EQ(deliverability(u"a@zelt.test"_s), u"100"_s);
    EXPECT_FALSE(harness.has(engines::kLastServerRefusalKey));
    const QString log = logText();
    EXPECT_TRUE(
        log.contains(u"| Error | WMain.SocketSendMailsRemoteManagement.Error: The server's replies do not "
                     u"match the commands sent: before the end of the data (\".\") went out, it sent "
                     u"\"250 2.0.0 early\" unasked"_s))
        << log.toStdString();
    EXPECT_FALSE(log.contains(u"An unspecified network error occurred."_s)) << log.toStdString();
    EXPECT_FALSE(log.contains(u"554 5.7.1"_s)) << log.toStdString();
    EXPECT_TRUE(harness.view.information.endsWith(SayThreads::InfoSocketError()));
}

INSTANTIATE_TEST_SUITE_P(Modes, RemoteEarlyReply, ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param) ? "Pipelined" : "LockStep") +
                                    (std::get<1>(info.param) ? "OnAScheduledMailing" : "OnAReply");
                         });

} // namespace
} // namespace zelt::test
