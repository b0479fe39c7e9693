// The mailing-delivery engine against a scripted SMTP server: each fault at its exact step ends the run
// with the status and the archive columns it must leave, and the log line that says what happened.

#include "engine_fixture.h"
#include "scripted_peer.h"
#include "send_test_support.h"

#include "engines/send_mailing/send_mailing_keys.h"
#include "platform/app_state.h"
#include "storage/databases.h"
#include "storage/recipient_journal.h"
#include "storage/sql/connection.h"
#include "texts/say1.h"
#include "texts/say_threads.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace zelt::engines::send_mailing;

namespace zelt::test {
namespace {

const QHash<QByteArray, QByteArray> kAccepting{{"EHLO", "250-test\r\n250 8BITMIME"},
                                               {"MAIL", "250 ok"},
                                               {"RCPT", "250 ok"},
                                               {"DATA", "354 go ahead"},
                                               {".", "250 queued"}};

struct FaultCase
{
    const char *name;
    ScriptedPeer::Behaviour behaviour;
    // Replies that differ from an accepting server.
    QHash<QByteArray, QByteArray> changes;
    // The three recipients, in profile order.
    QStringList recipients;
    bool login = false;
    // Makes every journal write fail.
    bool journalFails = false;
    int status;
    int smtpStatus;
    const char *pending;
    const char *success;
    const char *failed;
    const char *rowStatus;
    // A line the log must hold; the unspecified network error is logged only where this line is it.
    const char *logged = nullptr;
    // The messages carry more data than the sockets' buffers hold, so the data is still going out when
    // the server hangs up in the middle of it.
    bool largeData = false;
};

void PrintTo(const FaultCase &row, std::ostream *out)
{
    *out << row.name;
}

const QStringList kPlain{u"a@zelt.test"_s, u"b@zelt.test"_s, u"c@zelt.test"_s};

// A change that makes the server announce PIPELINING.
const std::pair<QByteArray, QByteArray> kPipelined{"EHLO", "250-test\r\n250-PIPELINING\r\n250 8BITMIME"};
const QByteArray kShutDown = QByteArray("421 4.3.2 shutting down") + ScriptedPeer::kClose;

class SendEngineFault : public EngineDatabaseTest, public ::testing::WithParamInterface<FaultCase>
{
};

TEST_P(SendEngineFault, endsWithTheStatusAndColumnsOfTheFault)
{
    const FaultCase &row = GetParam();
    QHash<QByteArray, QByteArray> script = kAccepting;
    for (auto it = row.changes.cbegin(); it != row.changes.cend(); ++it)
        script.insert(it.key(), it.value());
    ScriptedPeer peer(row.behaviour, "220 test ESMTP\r\n", script);
    platform::SharedDictionary &config = App::ConfigDetails();
    config.set(u"SMTPServerAddress"_s, u"127.0.0.1"_s);
    config.set(u"SMTPPort"_s, QString::number(peer.port()));
    if (row.login) {
        config.set(u"SMTPUserName"_s, u"zelt"_s);
        config.set(u"SMTPPassword"_s, u"s3cret"_s);
    }
    for (const QString &address : row.recipients)
        addProfile(address, u"Member"_s, entry(u"News"_s));
    if (row.journalFails) {
        // The journal file on a full disk: it opens, but no line can be written.
        ASSERT_TRUE(QFile::link(u"/dev/full"_s, storage::recipientJournalPath()));
    }
    QTemporaryDir attachments;
    if (row.largeData) {
        QFile large(attachments.filePath(u"large.bin"_s));
        ASSERT_TRUE(large.open(QIODevice::WriteOnly));
        large.write(QByteArray(ScriptedPeer::dataOutlastingSendBuffer(), 'z'));
    }

    SendWorkerOptions options;
    options.connectTimeoutMs = 1000;
    options.ioTimeoutMs = 1000;
    SendHarness harness(options);
    QString identifier;
    const NewMailing mailing = newsMailing(u"Faults"_s, u"Text"_s);
    ASSERT_TRUE(
        harness.engine.StartNewMailing(mailing, row.largeData ? attachments.path() : QString(), &identifier));
    ASSERT_TRUE(harness.finish()) << peer.transcript().join(u'\n').toStdString();

    EXPECT_EQ(harness.value(Key::Status), row.status) << peer.transcript().join(u'\n').toStdString();
    EXPECT_EQ(harness.value(Key::SMTPStatus), row.smtpStatus);
    EXPECT_EQ(archiveField(identifier, u"RecipientsPending"_s), QString::fromLatin1(row.pending));
    EXPECT_EQ(archiveField(identifier, u"RecipientsSuccess"_s), QString::fromLatin1(row.success));
    EXPECT_EQ(archiveField(identifier, u"RecipientsFailed"_s), QString::fromLatin1(row.failed));
    EXPECT_EQ(archiveField(identifier, u"RedidazAtatus"_s), QString::fromLatin1(row.rowStatus));
    const QString log = logText();
    if (row.logged) {
        EXPECT_TRUE(log.contains(QString::fromUtf8(row.logged) + u'\n')) << log.toStdString();
    }
    const QString unspecified = u"An unspecified network error occurred."_s;
    EXPECT_EQ(log.contains(unspecified), QString::fromUtf8(row.logged).contains(unspecified))
        << log.toStdString();
    if (row.status == kStatusSocketError) {
        EXPECT_EQ(harness.view.information.section(u'\n', -1), SayThreads::InfoSocketError());
    }
    if (row.status == kStatusDatabaseError) {
        EXPECT_TRUE(
            logText().contains(u"| Error | WMain.SocketSendMailing.MessageSent: DB engine error... "_s));
        EXPECT_EQ(m_shown.size(), 1) << "the database error is shown";
        // The progress counts only what was recorded.
        EXPECT_EQ(harness.value(Key::StatsRecipientsSuccess), 0);
        EXPECT_EQ(harness.value(Key::StatsRecipientsPending), row.recipients.size());
    }
    if (row.login) {
        EXPECT_FALSE(peer.transcript().join(u'\n').contains(u"C: AUTH"_s));
        EXPECT_TRUE(logText().contains(u"| Error | WMain.SocketSendMailing.Error: The SMTP server 127.0.0.1 "
                                       u"offers no encryption, so the password was not sent."_s));
    }
    EXPECT_FALSE(harness.view.statusText.isEmpty());
    EXPECT_FALSE(harness.engine.isWorkerRunning());
}

INSTANTIATE_TEST_SUITE_P(
    Steps, SendEngineFault,
    ::testing::Values(FaultCase{"RecipientRefused550",
                                ScriptedPeer::Scripted,
                                {{"RCPT TO:<reject@zelt.test>", "550 5.1.1 no such user"}},
                                {u"a@zelt.test"_s, u"reject@zelt.test"_s, u"c@zelt.test"_s},
                                false,
                                false,
                                kStatusAllSent,
                                kSmtpAllSent,
                                "",
                                "a@zelt.test|c@zelt.test|",
                                "reject@zelt.test|",
                                "OK"},
                      FaultCase{"RecipientDeferred451",
                                ScriptedPeer::Scripted,
                                {{"RCPT TO:<later@zelt.test>", "451 4.3.0 try again later"}},
                                {u"a@zelt.test"_s, u"later@zelt.test"_s, u"c@zelt.test"_s},
                                false,
                                false,
                                kStatusAllSent,
                                kSmtpAllSent,
                                "",
                                "a@zelt.test|c@zelt.test|",
                                "later@zelt.test|",
                                "OK"},
                      FaultCase{"ConnectionDroppedDuringData",
                                ScriptedPeer::Scripted,
                                {{".#2", ScriptedPeer::kClose}},
                                kPlain,
                                false,
                                false,
                                kStatusSocketError,
                                kSmtpSocketError,
                                "b@zelt.test|c@zelt.test|",
                                "a@zelt.test|",
                                "",
                                "PAUSED",
                                "| Error | WMain.SocketSendMailing.Error: The server closed the connection "
                                "before its answer to the end of the data (\".\"), after its reply \"354 go "
                                "ahead\" to \"DATA\""},
                      // A server that ends the session: the log names the step it closed at and its last
                      // reply before it.
                      FaultCase{"ConnectionDroppedDuringDataPipelined",
                                ScriptedPeer::Scripted,
                                {kPipelined, {".#2", ScriptedPeer::kClose}},
                                kPlain,
                                false,
                                false,
                                kStatusSocketError,
                                kSmtpSocketError,
                                "b@zelt.test|c@zelt.test|",
                                "a@zelt.test|",
                                "",
                                "PAUSED",
                                "| Error | WMain.SocketSendMailing.Error: The server closed the connection "
                                "before its answer to the end of the data (\".\"), after its reply \"354 go "
                                "ahead\" to \"DATA\""},
                      // In lock-step the refusal answers its message, which is booked as refused; the next
                      // message goes out on a new connection.
                      FaultCase{"ShutsDownAtARecipient",
                                ScriptedPeer::Scripted,
                                {{"RCPT TO:<b@zelt.test>", kShutDown}},
                                kPlain,
                                false,
                                false,
                                kStatusAllSent,
                                kSmtpAllSent,
                                "",
                                "a@zelt.test|c@zelt.test|",
                                "b@zelt.test|",
                                "OK",
                                "| Warning | WMain.SocketSendMailing.ServerError: the mail server refused 1 "
                                "message(s): 421 4.3.2 shutting down (for example b@zelt.test)"},
                      // Pipelined the connection is gone before the answer to DATA: the message is tried
                      // once more on a new connection, which ends the same way.
                      FaultCase{
                          "ShutsDownAtARecipientPipelined",
                          ScriptedPeer::Scripted,
                          {kPipelined, {"RCPT TO:<b@zelt.test>", kShutDown}},
                          kPlain,
                          false,
                          false,
                          kStatusSocketError,
                          kSmtpSocketError,
                          "b@zelt.test|c@zelt.test|",
                          "a@zelt.test|",
                          "",
                          "PAUSED",
                          "| Error | WMain.SocketSendMailing.Error: The server closed the connection "
                          "before its answer to \"DATA\", after its reply \"421 4.3.2 shutting down\" to "
                          "\"RCPT TO:<b@zelt.test>\""},
                      FaultCase{"ClosesInTheData",
                                ScriptedPeer::Scripted,
                                {{ScriptedPeer::kFirstDataLine, ScriptedPeer::kClose}},
                                kPlain,
                                false,
                                false,
                                kStatusSocketError,
                                kSmtpSocketError,
                                "a@zelt.test|b@zelt.test|c@zelt.test|",
                                "",
                                "",
                                "PAUSED",
                                "| Error | WMain.SocketSendMailing.Error: The server closed the connection "
                                "while the message data went out, after its reply \"354 go ahead\" to "
                                "\"DATA\"",
                                true},
                      FaultCase{"ClosesInTheDataPipelined",
                                ScriptedPeer::Scripted,
                                {kPipelined, {ScriptedPeer::kFirstDataLine, ScriptedPeer::kClose}},
                                kPlain,
                                false,
                                false,
                                kStatusSocketError,
                                kSmtpSocketError,
                                "a@zelt.test|b@zelt.test|c@zelt.test|",
                                "",
                                "",
                                "PAUSED",
                                "| Error | WMain.SocketSendMailing.Error: The server closed the connection "
                                "while the message data went out, after its reply \"354 go ahead\" to "
                                "\"DATA\"",
                                true},
                      // Before EHLO is answered nothing is pipelined.
                      FaultCase{"ClosesAfterTheGreeting",
                                ScriptedPeer::Scripted,
                                {{"EHLO", ScriptedPeer::kClose}},
                                kPlain,
                                false,
                                false,
                                kStatusSocketError,
                                kSmtpSocketError,
                                "a@zelt.test|b@zelt.test|c@zelt.test|",
                                "",
                                "",
                                "PAUSED",
                                "| Error | WMain.SocketSendMailing.Error: The server closed the connection "
                                "before its answer to \"EHLO localhost\", after its greeting \"220 test "
                                "ESMTP\""},
                      FaultCase{"NoGreeting",
                                ScriptedPeer::Silent,
                                {},
                                kPlain,
                                false,
                                false,
                                kStatusSocketError,
                                kSmtpSocketError,
                                "a@zelt.test|b@zelt.test|c@zelt.test|",
                                "",
                                "",
                                "PAUSED",
                                "| Error | WMain.SocketSendMailing.Error: An unspecified network error "
                                "occurred."},
                      // A login is configured and the server offers no encryption: the password is not
                      // sent, and the run ends before the first message.
                      FaultCase{"LoginWithoutEncryption",
                                ScriptedPeer::Scripted,
                                {{"EHLO", "250-test\r\n250 AUTH PLAIN LOGIN"},
                                 {"STARTTLS", "454 4.7.0 TLS not available"},
                                 {"AUTH", "235 2.7.0 accepted"}},
                                kPlain,
                                true,
                                false,
                                kStatusSocketError,
                                kSmtpSocketError,
                                "a@zelt.test|b@zelt.test|c@zelt.test|",
                                "",
                                "",
                                "PAUSED",
                                "| Error | WMain.SocketSendMailing.Error: An unspecified network error "
                                "occurred."},
                      FaultCase{"JournalWriteFails",
                                ScriptedPeer::Scripted,
                                {},
                                kPlain,
                                false,
                                true,
                                kStatusDatabaseError,
                                kSmtpMessageAccepted,
                                "a@zelt.test|b@zelt.test|c@zelt.test|",
                                "",
                                "",
                                "PAUSED"}),
    [](const ::testing::TestParamInfo<FaultCase> &info) { return std::string(info.param.name); });

// A port setting outside 1-65535 is refused before any connection, with a log line that says so. The
// texts are those a wrapping reader would turn into the peer's own port (65536 and 2^32 above it), so a
// wrapped port would reach the peer.
class SendEnginePort : public EngineDatabaseTest
{
};

TEST_F(SendEnginePort, aPortOutsideTheRangeConnectsNowhereAndSaysWhy)
{
    ScriptedPeer peer(ScriptedPeer::Scripted, "220 test ESMTP\r\n", kAccepting);
    App::ConfigDetails().set(u"SMTPServerAddress"_s, u"127.0.0.1"_s);
    addProfile(u"a@zelt.test"_s, u"Member"_s, entry(u"News"_s));
    const QStringList ports{QString::number(peer.port() + 65536),
                            QString::number(qint64(peer.port()) + (qint64(1) << 32)), u"0"_s, u"-1"_s,
                            u"25a"_s};
    for (const QString &port : ports) {
        SCOPED_TRACE(port.toStdString());
        App::ConfigDetails().set(u"SMTPPort"_s, port);
        const qsizetype logBefore = logText().size();
        SendHarness harness;
        QString identifier;
        ASSERT_TRUE(
            harness.engine.StartNewMailing(newsMailing(u"Port"_s, u"Text"_s), QString(), &identifier));
        ASSERT_TRUE(harness.finish());
        EXPECT_EQ(harness.value(Key::Status), kStatusSocketError);
        EXPECT_EQ(archiveField(identifier, u"RecipientsPending"_s), u"a@zelt.test|"_s);
        EXPECT_EQ(peer.connections(), 0) << peer.transcript().join(u'\n').toStdString();
        const QString log = logText().mid(logBefore);
        EXPECT_TRUE(
            log.contains(u"| Error | WMain.SocketSendMailing.Error: The port of the SMTP server is not a "
                         u"whole number from 1 to 65535, so no connection was made.\n"_s))
            << log.toStdString();
    }
}

class SendEngineCancel : public EngineDatabaseTest
{
};

TEST_F(SendEngineCancel, cancellingWhileAMessageIsUnderWayEndsCancelledAndKeepsTheRestPending)
{
    QHash<QByteArray, QByteArray> script = kAccepting;
    script.insert(".#2", ScriptedPeer::kHold);
    ScriptedPeer peer(ScriptedPeer::Scripted, "220 test ESMTP\r\n", script);
    App::ConfigDetails().set(u"SMTPServerAddress"_s, u"127.0.0.1"_s);
    App::ConfigDetails().set(u"SMTPPort"_s, QString::number(peer.port()));
    for (const QString &address : kPlain)
        addProfile(address, u"Member"_s, entry(u"News"_s));

    SendHarness harness;
    QString identifier;
    const NewMailing mailing = newsMailing(u"Cancel me"_s, u"Text"_s);
    ASSERT_TRUE(harness.engine.StartNewMailing(mailing, QString(), &identifier));
    ASSERT_TRUE(waitUntil([&] { return peer.transcript().count(u"C: ."_s) == 2; }))
        << peer.transcript().join(u'\n').toStdString();
    harness.poller.tick();
    EXPECT_EQ(harness.value(Key::Status), kStatusSending) << "the second message is still unanswered";

    harness.engine.Cancel();
    ASSERT_TRUE(harness.finish(10000));
    EXPECT_EQ(harness.value(Key::Status), kStatusCancelled);
    EXPECT_EQ(harness.value(Key::StatsRecipientsPending), 2);
    EXPECT_EQ(archiveField(identifier, u"RecipientsSuccess"_s), u"a@zelt.test|"_s);
    EXPECT_EQ(archiveField(identifier, u"RecipientsPending"_s), u"b@zelt.test|c@zelt.test|"_s);
    EXPECT_EQ(archiveField(identifier, u"RedidazAtatus"_s), u"PAUSED"_s);
    EXPECT_EQ(harness.view.information.section(u'\n', -1), SayThreads::UserRequestedCancellation());
    EXPECT_EQ(harness.calls, (QStringList{u"clearMailingPage"_s, u"refreshLists"_s, u"disableTimer"_s}));
}

// A server that says "250" while a message's data is still coming and refuses the message once its end
// arrives, in lock-step and pipelined: the early reply is unasked, so the run ends as a socket error before
// the end of the data goes out. Nobody is recorded as delivered (nor as refused: the server never answered
// a whole message), the log names the server's misfit rather than a network error, and a Resume meets the
// server the same way: the message is never completed, so it is never delivered, let alone twice.
class SendEngineEarlyReply : public EngineDatabaseTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(SendEngineEarlyReply, endsBeforeTheEndOfTheDataAndLogsTheMisfit)
{
    QHash<QByteArray, QByteArray> script = kAccepting;
    if (GetParam())
        script.insert("EHLO", "250-test\r\n250-PIPELINING\r\n250 8BITMIME");
    script.insert(ScriptedPeer::kFirstDataLine, "250 2.0.0 early");
    script.insert(".", "554 5.7.1 rejected");
    ScriptedPeer peer(ScriptedPeer::Scripted, "220 test ESMTP\r\n", script);
    App::ConfigDetails().set(u"SMTPServerAddress"_s, u"127.0.0.1"_s);
    App::ConfigDetails().set(u"SMTPPort"_s, QString::number(peer.port()));
    for (const QString &address : {u"a@zelt.test"_s, u"b@zelt.test"_s})
        addProfile(address, u"Member"_s, entry(u"News"_s));
    // The peer answers the data's first line while the rest is still being sent.
    QTemporaryDir attachments;
    QFile large(attachments.filePath(u"large.bin"_s));
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    large.write(QByteArray(ScriptedPeer::dataOutlastingSendBuffer(), 'z'));
    large.close();

    SendHarness harness;
    QString identifier;
    ASSERT_TRUE(
        harness.engine.StartNewMailing(newsMailing(u"Early"_s, u"Text"_s), attachments.path(), &identifier));
    ASSERT_TRUE(harness.finish()) << peer.transcript().join(u'\n').toStdString();
    ASSERT_TRUE(harness.engine.ResumeMailing(identifier, attachments.path()));
    ASSERT_TRUE(harness.finish()) << peer.transcript().join(u'\n').toStdString();

    const std::string dialogue = peer.transcript().join(u'\n').toStdString();
    EXPECT_EQ(harness.value(Key::Status), kStatusSocketError) << dialogue;
    EXPECT_EQ(archiveField(identifier, u"RecipientsPending"_s), u"a@zelt.test|b@zelt.test|"_s) << dialogue;
    EXPECT_EQ(archiveField(identifier, u"RecipientsSuccess"_s), QString()) << dialogue;
    EXPECT_EQ(archiveField(identifier, u"RecipientsFailed"_s), QString()) << dialogue;
    EXPECT_EQ(archiveField(identifier, u"RedidazAtatus"_s), u"PAUSED"_s);
    EXPECT_EQ(peer.connections(), 2);
    EXPECT_FALSE(peer.transcript().contains(u"C: ."_s)) << dialogue;
    const QString log = logText();
    EXPECT_EQ(
        log.count(
            u"| Error | WMain.SocketSendMailing.Error: The server's replies do not match the commands "
            u"sent: before the end of the data (\".\") went out, it sent \"250 2.0.0 early\" unasked"_s),
        2)
        << log.toStdString();
    EXPECT_FALSE(log.contains(u"An unspecified network error occurred."_s)) << log.toStdString();
    EXPECT_EQ(harness.view.information.section(u'\n', -1), SayThreads::InfoSocketError());
}

INSTANTIATE_TEST_SUITE_P(Modes, SendEngineEarlyReply, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "Pipelined" : "LockStep");
                         });

// A server without PIPELINING that sends a stray "250" right after its answer to each message's end of
// data: the answer came in its step and is recorded, then the connection ends as out of step. Each Resume
// sends only what is still pending, so every recipient gets exactly one copy and the mailing completes.
// A delivery test against a scripted server.
class ScriptedSendTest : public EngineDatabaseTest
{
protected:
    // Points the outgoing server at peer and subscribes recipients to the list "News".
    static void sendThrough(const ScriptedPeer &peer, const QStringList &recipients)
    {
        App::ConfigDetails().set(u"SMTPServerAddress"_s, u"127.0.0.1"_s);
        App::ConfigDetails().set(u"SMTPPort"_s, QString::number(peer.port()));
        for (const QString &address : recipients)
            addProfile(address, u"Member"_s, entry(u"News"_s));
    }
};

class SendEngineStrayReply : public ScriptedSendTest
{
};

TEST_F(SendEngineStrayReply, inLockStepTheAnswerIsRecordedAndEachMessageSentOnce)
{
    QHash<QByteArray, QByteArray> script = kAccepting;
    script.insert(".", "250 2.0.0 queued\r\n250 2.0.0 stray");
    ScriptedPeer peer(ScriptedPeer::Scripted, "220 test ESMTP\r\n", script);
    sendThrough(peer, kPlain);

    SendHarness harness;
    QString identifier;
    ASSERT_TRUE(harness.engine.StartNewMailing(newsMailing(u"Stray"_s, u"Text"_s), QString(), &identifier));
    ASSERT_TRUE(harness.finish()) << peer.transcript().join(u'\n').toStdString();
    for (int resume = 0; resume < 5 && !archiveField(identifier, u"RecipientsPending"_s).isEmpty();
         ++resume) {
        ASSERT_TRUE(harness.engine.ResumeMailing(identifier, QString()));
        ASSERT_TRUE(harness.finish()) << peer.transcript().join(u'\n').toStdString();
    }

    const QStringList dialogue = peer.transcript();
    const std::string shown = dialogue.join(u'\n').toStdString();
    for (const QString &address : kPlain)
        EXPECT_EQ(dialogue.count(u"C: RCPT TO:<"_s + address + u'>'), 1) << address.toStdString() << "\n"
                                                                         << shown;
    EXPECT_EQ(dialogue.count(u"C: ."_s), kPlain.size()) << shown;
    EXPECT_EQ(archiveField(identifier, u"RecipientsPending"_s), QString()) << shown;
    EXPECT_EQ(archiveField(identifier, u"RecipientsSuccess"_s), kPlain.join(u'|') + u'|');
    EXPECT_EQ(archiveField(identifier, u"RecipientsFailed"_s), QString());
    EXPECT_TRUE(logText().contains(
        u"| Error | WMain.SocketSendMailing.Error: The server's replies do not match the commands sent: "
        u"after its answer \"250 2.0.0 queued\" to the end of the data (\".\") it sent \"250 2.0.0 stray\" "
        u"unasked"_s))
        << logText().toStdString();
}

} // namespace
} // namespace zelt::test

namespace zelt::test {
namespace {

class SendEngineStart : public EngineDatabaseTest
{
};

TEST_F(SendEngineStart, aFailedArchiveWriteEndsTheRunAsADatabaseErrorWithoutStartingTheWorker)
{
    ASSERT_TRUE(
        App::DBMailArchive().execute(u"CREATE TRIGGER Full BEFORE INSERT ON Archive "
                                     u"BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"_s));
    ASSERT_TRUE(App::DBMailArchive().commit());
    addProfile(u"a@zelt.test"_s, u"Ann"_s, entry(u"News"_s));

    SendHarness harness;
    const NewMailing mailing = newsMailing(u"Never sent"_s);
    QString identifier;
    EXPECT_FALSE(harness.engine.StartNewMailing(mailing, QString(), &identifier));
    EXPECT_FALSE(harness.engine.isWorkerRunning());
    EXPECT_EQ(harness.value(Key::Status), kStatusDatabaseError);
    for (const QString &key : {Key::StatsRecipientsTotal, Key::StatsRecipientsPending,
                               Key::StatsRecipientsSuccess, Key::StatsRecipientsFailed})
        EXPECT_TRUE(harness.engine.ThreadSendMailingCommunication()->contains(key)) << key.toStdString();
    EXPECT_TRUE(logText().contains(u"| Error | WMain.Tab2BBRedidazAend.Action: DB engine error... "_s));
    EXPECT_EQ(m_shown.size(), 1);
    EXPECT_EQ(
        App::DBMailArchive().count(u"SELECT COUNT(*) FROM Archive WHERE Identifier = ?"_s, {identifier}), 0);

    // The window can be closed: the poller ends the run like any failed one.
    harness.poller.tick();
    EXPECT_TRUE(harness.engine.currentRun()->isFinished());
    EXPECT_EQ(harness.view.buttonCaption, Say1::Close());
    EXPECT_EQ(harness.view.information.section(u'\n', -1), SayThreads::InfoDatabaseError());
    // Nothing was written or sent: the composed mailing stays on its page.
    EXPECT_EQ(harness.calls, QStringList{u"disableTimer"_s});
}

// Another program holds the archive file while a delivered run ends: the ending's archive state clearance
// cannot write, and the window tells the database error instead of the delivery, for a mailing and for a
// preview alike. The delivered mailing's own row was settled by the worker before and stays so.
TEST_F(SendEngineStart, aDeliveredRunWhoseEndingCannotWriteEndsWithTheDatabaseError)
{
    ScriptedPeer peer(ScriptedPeer::Scripted, "220 test ESMTP\r\n", kAccepting);
    App::ConfigDetails().set(u"SMTPServerAddress"_s, u"127.0.0.1"_s);
    App::ConfigDetails().set(u"SMTPPort"_s, QString::number(peer.port()));
    addProfile(u"a@zelt.test"_s, u"Ann"_s, entry(u"News"_s));
    addProfile(u"b@zelt.test"_s, u"Bob"_s, entry(u"News"_s));

    for (const bool preview : {false, true}) {
        SCOPED_TRACE(preview ? "preview" : "mailing");
        SendHarness harness;
        QString identifier;
        if (preview)
            ASSERT_TRUE(harness.engine.StartPreview({u"Preview"_s, u"Text"_s, std::nullopt}, QString()));
        else
            ASSERT_TRUE(harness.engine.StartNewMailing(newsMailing(u"Delivered"_s, u"Text"_s), QString(),
                                                       &identifier));
        ASSERT_TRUE(harness.engine.waitForWorker(60000));
        {
            const HeldWriteLock otherProgram(storage::DatabaseFile::MailArchive);
            ASSERT_TRUE(harness.finish());
        }

        EXPECT_EQ(harness.value(Key::Status), kStatusAllSent);
        EXPECT_EQ(harness.value(Key::StatsRecipientsSuccess), preview ? 1 : 2);
        if (!preview) {
            EXPECT_EQ(archiveField(identifier, u"RedidazAtatus"_s), u"OK"_s);
        }
        EXPECT_TRUE(
            logText().contains(u"| Error | Databases.MailArchiveStateClearance: DB engine error... 5: "_s))
            << logText().toStdString();
        EXPECT_EQ(harness.view.statusText, SayThreads::StatusFailed());
        EXPECT_EQ(harness.view.statusColor, engines::kFailureColor);
        EXPECT_EQ(harness.view.information.section(u'\n', -1), SayThreads::InfoDatabaseError());
    }
}

TEST_F(SendEngineStart, aStagingCopyThatFailsEndsTheStartBeforeTheArchiveWrite)
{
    addProfile(u"a@zelt.test"_s, u"Ann"_s, entry(u"News"_s));
    QTemporaryDir attachments;
    QFile file(attachments.filePath(u"agenda.txt"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("agenda");
    file.close();
    // The delivery folder cannot be made: a file holds its place.
    const QString delivery = SendMailingEngine::stagingFolder();
    QDir(delivery).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(delivery).path()));
    QFile blocker(delivery);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    SendHarness harness;
    const NewMailing mailing = newsMailing(u"Never sent"_s);
    QString identifier;
    EXPECT_FALSE(harness.engine.StartNewMailing(mailing, attachments.path(), &identifier));
    EXPECT_FALSE(harness.engine.isWorkerRunning());
    EXPECT_EQ(harness.value(Key::Status), kStatusDatabaseError);
    EXPECT_TRUE(logText().contains(u"\"agenda.txt\" could not be staged"_s));
    EXPECT_EQ(App::DBMailArchive().count(u"SELECT COUNT(*) FROM Archive"_s), 0);
    harness.poller.tick();
    EXPECT_TRUE(harness.engine.currentRun()->isFinished());
    EXPECT_EQ(harness.calls, QStringList{u"disableTimer"_s});
    QFile::remove(delivery);
}

} // namespace
} // namespace zelt::test

namespace zelt::test {
namespace {

// A reply that does not fit its step, at each step of a message's exchange.
struct MisfitCase
{
    const char *name;
    // Replies that differ from an accepting server.
    QHash<QByteArray, QByteArray> changes;
    // The misfit as the log line tells it, after "The server's replies do not match the commands sent: ".
    const char *reason;
};

void PrintTo(const MisfitCase &row, std::ostream *out)
{
    *out << row.name;
}

const MisfitCase kMisfits[] = {
    {"Mail",
     {{"MAIL#1", "354 go ahead"}},
     "to \"MAIL FROM:<system@zelt.test>\" it answered \"354 go ahead\""},
    {"Recipient", {{"RCPT#1", "354 go ahead"}}, "to \"RCPT TO:<a@zelt.test>\" it answered \"354 go ahead\""},
    {"Data", {{"DATA#1", "250 2.0.0 not 354"}}, "to \"DATA\" it answered \"250 2.0.0 not 354\""},
    {"EndOfData", {{".#1", "354 go ahead"}}, "to the end of the data (\".\") it answered \"354 go ahead\""},
    // The first message is refused at its recipient, so the second begins with RSET.
    {"Reset",
     {{"RCPT#1", "550 5.1.1 no such user"}, {"DATA#1", "554 no valid recipients"}, {"RSET", "354 go ahead"}},
     "to \"RSET\" it answered \"354 go ahead\""},
    {"UnaskedAfterTheLastAnswer",
     {{".#2", "250 2.0.0 queued\r\n250 2.0.0 stray"}},
     "after its answer \"250 2.0.0 queued\" to the end of the data (\".\") it sent \"250 2.0.0 stray\" "
     "unasked"},
};

class SendEngineMisfit : public ScriptedSendTest,
                         public ::testing::WithParamInterface<std::tuple<MisfitCase, bool>>
{
};

// The log line of a misfit names the command that was sent and holds the server's reply, in lock-step and
// pipelined alike.
TEST_P(SendEngineMisfit, theLogLineNamesTheCommandAndTheReply)
{
    const auto &[row, pipelined] = GetParam();
    QHash<QByteArray, QByteArray> script = kAccepting;
    if (pipelined)
        script.insert("EHLO", "250-test\r\n250-PIPELINING\r\n250 8BITMIME");
    for (auto it = row.changes.cbegin(); it != row.changes.cend(); ++it)
        script.insert(it.key(), it.value());
    ScriptedPeer peer(ScriptedPeer::Scripted, "220 test ESMTP\r\n", script);
    sendThrough(peer, {u"a@zelt.test"_s, u"b@zelt.test"_s});

    SendHarness harness;
    QString identifier;
    ASSERT_TRUE(harness.engine.StartNewMailing(newsMailing(u"Misfit"_s, u"Text"_s), QString(), &identifier));
    ASSERT_TRUE(harness.finish()) << peer.transcript().join(u'\n').toStdString();

    EXPECT_EQ(harness.value(Key::Status), kStatusSocketError);
    const QString log = logText();
    EXPECT_TRUE(
        log.contains(u"| Error | WMain.SocketSendMailing.Error: The server's replies do not match the "
                     u"commands sent: "_s +
                     QString::fromUtf8(row.reason) + u'\n'))
        << log.toStdString() << peer.transcript().join(u'\n').toStdString();
    EXPECT_FALSE(log.contains(u"the login"_s)) << log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Steps, SendEngineMisfit,
                         ::testing::Combine(::testing::ValuesIn(kMisfits), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<MisfitCase, bool>> &info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "Pipelined" : "LockStep");
                         });

} // namespace
} // namespace zelt::test
