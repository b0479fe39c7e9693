#include "list_queue.h"
#include "mail_test_support.h"

#include "platform/mail/smtp_queue_sender.h"
#include "platform/mail/transcript.h"
#include "scripted_peer.h"
#include "waiting.h"

#include <atomic>
#include <thread>

namespace zelt::platform::mail {
namespace {

QList<SmtpMessage> messagesTo(const QList<QByteArray> &recipients, const QByteArray &body = "Hello.\r\n")
{
    QList<SmtpMessage> messages;
    for (const QByteArray &recipient : recipients)
        messages.append({"sender@example.org", {recipient}, MailPeersTest::message("to " + recipient, body)});
    return messages;
}

using SmtpQueueSenderTest = MailPeersTest;

TEST_F(SmtpQueueSenderTest, deliversTheQueueInOrderWithTheRefusalInItsPlace)
{
    SmtpQueueSender sender(smtpServer(peers->smtpPlainPort));
    // A line of a single dot and one starting with a dot must arrive as they were written.
    ListQueue queue(messagesTo({"a@example.net", "reject-b@example.net", "c@example.net"},
                               ".\r\n..two dots\r\n.one dot\r\n"));
    const SmtpQueueEnd end = sender.send(queue);
    const SmtpOutcome closed = sender.close();

    ASSERT_EQ(end.result, SmtpQueueEnd::Finished) << end.errorText.toStdString();
    EXPECT_EQ(closed.result, SmtpOutcome::Accepted) << closed.errorText.toStdString();
    EXPECT_EQ(closed.serverCode, 221);
    ASSERT_EQ(queue.outcomes.size(), 3);
    EXPECT_EQ(queue.outcomes[0].result, SmtpOutcome::Accepted);
    EXPECT_EQ(queue.outcomes[1].result, SmtpOutcome::Refused);
    EXPECT_EQ(queue.outcomes[1].serverCode, 550);
    EXPECT_EQ(queue.outcomes[1].serverText,
              QStringLiteral("550 5.1.1 <reject-b@example.net>: Recipient address rejected"));
    EXPECT_EQ(queue.outcomes[2].result, SmtpOutcome::Accepted);
    ASSERT_TRUE(peers->waitForMailboxCount(2));
    const QList<QByteArray> delivered = peers->mailboxMessages();
    for (const QByteArray &raw : delivered)
        EXPECT_TRUE(raw.contains("\r\n.\r\n..two dots\r\n.one dot\r\n")) << raw.toStdString();
}

struct SecureCase
{
    const char *name;
    enum Port
    {
        Plain,
        Starttls,
        Smtps
    } port;
    bool login;
    bool byAddress; // the certificate names "localhost" only
    bool trustTestCa;
    bool wrongPassword;
    MailError error; // None: delivered
    SmtpAuthMechanism mechanism = SmtpAuthMechanism::Automatic;
};

void PrintTo(const SecureCase &c, std::ostream *out)
{
    *out << c.name;
}

class SmtpQueueSenderSecurity : public MailPeersTest, public testing::WithParamInterface<SecureCase>
{
};

TEST_P(SmtpQueueSenderSecurity, checksTheServerAndNeverSendsThePasswordInTheClear)
{
    const SecureCase &row = GetParam();
    if (!row.trustTestCa)
        qunsetenv("ZELT_MAIL_CA_FILE");
    const int port = row.port == SecureCase::Plain      ? peers->smtpPlainPort
                     : row.port == SecureCase::Starttls ? peers->smtpStarttlsPort
                                                        : peers->smtpsPort;
    SmtpServer server = smtpServer(port, row.port == SecureCase::Smtps ? SmtpSecurity::SecureSsl : SmtpSecurity::Normal,
                                   row.login);
    if (row.byAddress)
        server.host = QStringLiteral("127.0.0.1");
    if (row.wrongPassword)
        server.password = QStringLiteral("wrong");
    server.authMechanism = row.mechanism;
    TranscriptCollector transcript;
    SmtpQueueSender sender(server, &transcript);
    ListQueue queue(messagesTo({"member@example.net"}));
    const SmtpQueueEnd end = sender.send(queue);
    sender.close();

    const std::string dialogue = transcript.lines().join(u'\n').toStdString();
    if (row.error == MailError::None) {
        EXPECT_EQ(end.result, SmtpQueueEnd::Finished) << end.errorText.toStdString() << "\n" << dialogue;
        ASSERT_EQ(queue.outcomes.size(), 1);
        EXPECT_EQ(queue.outcomes[0].result, SmtpOutcome::Accepted);
        EXPECT_TRUE(peers->waitForMailboxCount(1));
    } else {
        EXPECT_EQ(end.result, SmtpQueueEnd::Failed);
        EXPECT_EQ(end.errorCode, row.error) << end.errorText.toStdString() << "\n" << dialogue;
        EXPECT_TRUE(queue.outcomes.isEmpty());
        EXPECT_EQ(peers->mailboxCount(), 0);
        // Only a refused login ends on a reply of the server, which the caller can show.
        EXPECT_EQ(end.serverCode, row.error == MailError::LoginFailed ? 535 : 0) << dialogue;
        if (row.error == MailError::LoginFailed) {
            EXPECT_TRUE(end.serverText.startsWith(QStringLiteral("535"))) << end.serverText.toStdString();
        }
    }
    const QByteArray secret = server.password.toUtf8();
    for (const QString &line : secret.isEmpty() ? QStringList() : transcript.lines()) {
        EXPECT_FALSE(line.contains(QString::fromUtf8(secret))) << line.toStdString();
        EXPECT_FALSE(line.contains(QString::fromLatin1(secret.toBase64()))) << line.toStdString();
    }
    // A login that was made used the configured mechanism (PLAIN, the stronger, when left to the sender).
    if (row.error == MailError::None || row.error == MailError::LoginFailed) {
        const QString mechanism = row.mechanism == SmtpAuthMechanism::Login
                                      ? QStringLiteral("C: AUTH LOGIN")
                                      : QStringLiteral("C: AUTH PLAIN ***");
        EXPECT_EQ(transcript.lines().contains(mechanism), row.login) << dialogue;
    }
    if (row.port == SecureCase::Plain && row.login) {
        EXPECT_TRUE(end.errorText.contains(QStringLiteral("no encryption"))) << end.errorText.toStdString();
        EXPECT_FALSE(transcript.lines().join(u'\n').contains(QStringLiteral("C: AUTH"))) << dialogue;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Servers, SmtpQueueSenderSecurity,
    testing::Values(
        SecureCase{"StarttlsLogin", SecureCase::Starttls, true, false, true, false, MailError::None},
        SecureCase{"SmtpsLogin", SecureCase::Smtps, true, false, true, false, MailError::None},
        SecureCase{"StarttlsUntrusted", SecureCase::Starttls, false, false, false, false,
                   MailError::TlsFailed},
        SecureCase{"StarttlsWrongName", SecureCase::Starttls, false, true, true, false, MailError::TlsFailed},
        SecureCase{"SmtpsUntrusted", SecureCase::Smtps, true, false, false, false, MailError::TlsFailed},
        SecureCase{"SmtpsWrongName", SecureCase::Smtps, true, true, true, false, MailError::TlsFailed},
        SecureCase{"PlainWithPasswordRefusedBeforeLogin", SecureCase::Plain, true, false, true, false,
                   MailError::CredentialsNeedTls},
        SecureCase{"WrongPassword", SecureCase::Smtps, true, false, true, true, MailError::LoginFailed},
        SecureCase{"StarttlsAuthPlain", SecureCase::Starttls, true, false, true, false, MailError::None,
                   SmtpAuthMechanism::Plain},
        SecureCase{"StarttlsAuthLogin", SecureCase::Starttls, true, false, true, false, MailError::None,
                   SmtpAuthMechanism::Login},
        SecureCase{"WrongPasswordPlain", SecureCase::Starttls, true, false, true, true,
                   MailError::LoginFailed, SmtpAuthMechanism::Plain},
        SecureCase{"WrongPasswordLoginOverTls", SecureCase::Smtps, true, false, true, true,
                   MailError::LoginFailed, SmtpAuthMechanism::Login}),
    [](const testing::TestParamInfo<SecureCase> &info) { return std::string(info.param.name); });

// Raises the stop flag as soon as the server invites the message data.
class StopAtData final : public TranscriptSink
{
public:
    explicit StopAtData(std::atomic_bool &stop) : m_stop(stop) {}
    void addLine(const QString &line) override
    {
        if (line.startsWith(QLatin1String("S: 354")))
            m_stop = true;
    }

private:
    std::atomic_bool &m_stop;
};

// A stop while a message's data is going out cuts the connection: the message is not delivered and not
// reported. While the flag stays raised no message starts; once it is lowered the sender works again.
TEST_F(SmtpQueueSenderTest, stopFlagEndsTheMessageWithoutDeliveringIt)
{
    std::atomic_bool stop = false;
    StopAtData stopper(stop);
    SmtpQueueSender sender(smtpServer(peers->smtpPlainPort), &stopper);
    sender.setStopFlag(&stop);

    // Big enough that the data is still going out when the stop comes.
    ListQueue big(messagesTo({"member@example.net"}, (QByteArray(998, 'x') + "\r\n").repeated(4096)));
    const SmtpQueueEnd stopped = sender.send(big);
    EXPECT_EQ(stopped.result, SmtpQueueEnd::Failed);
    EXPECT_EQ(stopped.errorCode, MailError::Cancelled) << stopped.errorText.toStdString();
    EXPECT_TRUE(big.outcomes.isEmpty());

    // Still raised: the next message does not start at all.
    const int connections = sender.connectionsOpened();
    ListQueue notSent(messagesTo({"not-sent@example.net"}));
    EXPECT_EQ(sender.send(notSent).errorCode, MailError::Cancelled);
    EXPECT_TRUE(notSent.outcomes.isEmpty());
    EXPECT_EQ(sender.connectionsOpened(), connections);

    stop = false;
    sender.setStopFlag(nullptr);
    ListQueue after(messagesTo({"after@example.net"}));
    const SmtpQueueEnd end = sender.send(after);
    sender.close();
    EXPECT_EQ(end.result, SmtpQueueEnd::Finished) << end.errorText.toStdString();
    ASSERT_EQ(after.outcomes.size(), 1);
    EXPECT_EQ(after.outcomes[0].result, SmtpOutcome::Accepted);
    ASSERT_TRUE(peers->waitForMailboxCount(1));
    const QList<QByteArray> delivered = peers->mailboxMessages();
    ASSERT_EQ(delivered.size(), 1);
    EXPECT_TRUE(delivered[0].contains("\r\nSubject: to after@example.net\r\n"))
        << delivered[0].left(400).toStdString();
}

// close() tells a clean close (QUIT answered 2xx) from a refused QUIT and from a line dropped at QUIT.
TEST(SmtpQueueSenderClose, reportsWhetherTheServerAnsweredQuit)
{
    const struct
    {
        const char *name;
        QByteArray quit;
        SmtpOutcome::Result result;
        int serverCode;
        MailError error;
    } cases[] = {
        {"answered", "221 2.0.0 bye", SmtpOutcome::Accepted, 221, MailError::None},
        {"refused", "554 5.0.0 not now", SmtpOutcome::Refused, 554, MailError::None},
        {"dropped", test::ScriptedPeer::kClose, SmtpOutcome::Failed, 0, MailError::ConnectionClosed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        test::ScriptedPeer peer(test::ScriptedPeer::Scripted, "220 test ESMTP\r\n",
                                {{"EHLO", "250-test\r\n250 PIPELINING"},
                                 {"MAIL", "250 ok"},
                                 {"RCPT", "250 ok"},
                                 {"DATA", "354 go ahead"},
                                 {".", "250 queued"},
                                 {"QUIT", c.quit}});
        SmtpServer server;
        server.host = QStringLiteral("127.0.0.1");
        server.port = peer.port();
        server.ioTimeoutMs = 2000;
        SmtpQueueSender sender(server);
        ListQueue queue(messagesTo({"a@example.net"}));
        ASSERT_EQ(sender.send(queue).result, SmtpQueueEnd::Finished);
        const SmtpOutcome closed = sender.close();
        EXPECT_EQ(closed.result, c.result) << closed.errorText.toStdString();
        EXPECT_EQ(closed.serverCode, c.serverCode);
        EXPECT_EQ(closed.errorCode, c.error);
        EXPECT_TRUE(peer.transcript().contains(QStringLiteral("C: QUIT")));
        // Nothing is open any more: a second close says so without a word to the server.
        EXPECT_EQ(sender.close().result, SmtpOutcome::Failed);
    }
}

// The end of one message's data goes out with the next message's envelope, and only after the previous
// answer was taken; without PIPELINING every command waits for its answer.
TEST(SmtpQueueSenderPipelining, groupsTheCommandsOnlyWhenTheServerAnnouncesIt)
{
    for (const bool announced : {true, false}) {
        SCOPED_TRACE(announced ? "PIPELINING" : "lock-step");
        const QHash<QByteArray, QByteArray> script{
            {"EHLO", announced ? "250-test\r\n250 PIPELINING" : "250-test\r\n250 8BITMIME"},
            {"MAIL", "250 ok"},
            {"RCPT", "250 ok"},
            {"DATA", "354 go ahead"},
            {".", "250 queued"}};
        test::ScriptedPeer peer(test::ScriptedPeer::Scripted, "220 test ESMTP\r\n", script);
        SmtpServer server;
        server.host = QStringLiteral("127.0.0.1");
        server.port = peer.port();
        server.ioTimeoutMs = 2000;
        TranscriptCollector transcript;
        SmtpQueueSender sender(server, &transcript);
        ListQueue queue(messagesTo({"a@example.net", "b@example.net"}));
        ASSERT_EQ(sender.send(queue).result, SmtpQueueEnd::Finished);
        sender.close();
        EXPECT_EQ(sender.pipelining(), announced);

        QStringList lines = transcript.lines();
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [](const QString &line) { return line.startsWith(QLatin1String("C: [")); }),
                    lines.end());
        const qsizetype firstEnd = lines.indexOf(QStringLiteral("C: ."));
        ASSERT_GE(firstEnd, 0) << lines.join(u'\n').toStdString();
        const QStringList after = lines.mid(firstEnd, 5);
        const QStringList expected =
            QString::fromLatin1(announced ? "C: .|C: MAIL FROM:<sender@example.org>|C: RCPT TO:<b@example.net>|"
                                            "C: DATA|S: 250 queued"
                                          : "C: .|S: 250 queued|C: MAIL FROM:<sender@example.org>|S: 250 ok|"
                                            "C: RCPT TO:<b@example.net>")
                .split(u'|');
        EXPECT_EQ(after, expected) << lines.join(u'\n').toStdString();
        ASSERT_EQ(queue.outcomes.size(), 2);
        EXPECT_EQ(peer.connections(), 1);
    }
}

} // namespace
} // namespace zelt::platform::mail

namespace zelt::platform::mail {
namespace {

// A reply that does not fit its command (a stray 250, a 354 to anything but DATA, a 250 to DATA, one
// reply too many) ends the connection at once as out of step; nothing waits for the time-out. What the
// server answered in step before the misfit stands, an answer directly followed by an unasked reply too,
// so a message it took is not sent twice.
TEST(SmtpQueueSenderPipelining, endsAtOnceWhenAReplyDoesNotFitItsCommand)
{
    const struct
    {
        const char *name;
        QByteArray key;
        QByteArray reply;
        int answered;         // outcomes reported when pipelined
        int answeredLockStep; // outcomes reported in lock-step
    } cases[] = {
        // In lock-step the unasked reply is seen right after the answer to the end of the data; pipelined,
        // it is taken for the answer to MAIL, and the batch misfits at DATA.
        {"unsolicited 250 after the first message", ".#1", "250 queued\r\n250 unsolicited", 1, 1},
        {"354 to a recipient", "RCPT#2", "354 go ahead", 1, 1},
        {"250 to DATA", "DATA#2", "250 ok", 1, 1},
        {"one reply too many at the end", ".#2", "250 queued\r\n250 once more", 2, 2},
    };
    for (const bool announced : {true, false}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (announced ? ", pipelined" : ", lock-step"));
            QHash<QByteArray, QByteArray> script{
                {"EHLO", announced ? "250-test\r\n250 PIPELINING" : "250-test\r\n250 8BITMIME"},
                {"MAIL", "250 ok"},
                {"RCPT", "250 ok"},
                {"DATA", "354 go ahead"},
                {".", "250 queued"}};
            script.insert(c.key, c.reply);
            test::ScriptedPeer peer(test::ScriptedPeer::Scripted, "220 test ESMTP\r\n", script);
            SmtpServer server;
            server.host = QStringLiteral("127.0.0.1");
            server.port = peer.port();
            server.ioTimeoutMs = 20000;
            SmtpQueueSender sender(server);
            ListQueue queue(messagesTo({"a@example.net", "b@example.net"}));
            const SmtpQueueEnd end = sender.send(queue);
            sender.close();

            EXPECT_EQ(end.result, SmtpQueueEnd::Failed);
            EXPECT_EQ(end.errorCode, MailError::OutOfStep) << end.errorText.toStdString();
            EXPECT_EQ(queue.outcomes.size(), announced ? c.answered : c.answeredLockStep);
            for (const SmtpOutcome &outcome : std::as_const(queue.outcomes))
                EXPECT_EQ(outcome.serverText, QStringLiteral("250 queued"));
            // Not tried again on a new connection: the server's state is unknown.
            EXPECT_EQ(peer.connections(), 1);
        }
    }
}

} // namespace
} // namespace zelt::platform::mail

namespace zelt::platform::mail {
namespace {

// A stop raised while the server's answer to an end of data is on its way (a cancel or a quit in the
// middle of a send) still waits for that answer and reports it, so a message the server took is never
// left pending to be sent twice; nothing further goes out and the queue ends as cancelled.
TEST(SmtpQueueSenderStop, reportsTheAnswerToAnEndOfDataAlreadySent)
{
    for (const bool announced : {true, false}) {
        SCOPED_TRACE(announced ? "pipelined" : "lock-step");
        const QHash<QByteArray, QByteArray> script{
            {"EHLO", announced ? "250-test\r\n250 PIPELINING" : "250-test\r\n250 8BITMIME"},
            {"MAIL", "250 ok"},
            {"RCPT", "250 ok"},
            {"DATA", "354 go ahead"},
            {".", QByteArray(test::ScriptedPeer::kUntilReleased) + "250 queued"}};
        test::ScriptedPeer peer(test::ScriptedPeer::Scripted, "220 test ESMTP\r\n", script);
        SmtpServer server;
        server.host = QStringLiteral("127.0.0.1");
        server.port = peer.port();
        server.ioTimeoutMs = test::kStateWaitMs;
        std::atomic_bool stop{false};
        SmtpQueueSender sender(server);
        sender.setStopFlag(&stop);
        ListQueue queue(messagesTo({"a@example.net", "b@example.net", "c@example.net"}));
        SmtpQueueEnd end;
        std::thread sending([&] { end = sender.send(queue); });
        // The stop comes while the server holds back its answer to the first message's end of data.
        const bool dataEnded =
            test::waitUntil([&] { return peer.transcript().contains(QStringLiteral("C: .")); });
        stop.store(true);
        peer.release();
        sending.join();
        ASSERT_TRUE(dataEnded) << peer.transcript().join(u'\n').toStdString();

        EXPECT_EQ(end.result, SmtpQueueEnd::Failed);
        EXPECT_EQ(end.errorCode, MailError::Cancelled) << end.errorText.toStdString();
        ASSERT_EQ(queue.outcomes.size(), 1) << peer.transcript().join(u'\n').toStdString();
        EXPECT_EQ(queue.outcomes[0].result, SmtpOutcome::Accepted);
        EXPECT_EQ(queue.outcomes[0].serverText, QStringLiteral("250 queued"));
        EXPECT_EQ(peer.transcript().count(QStringLiteral("C: .")), 1);
    }
}

// A server that says "250" while a message's data is still coming and refuses the message once its end
// arrives: the early reply is waiting on the connection when the end of the data is to go out, so the
// connection ends there, out of step. Nothing is reported (no refusal taken for a delivery), the end of
// the data never goes out (the server delivers nothing, however often the message is tried), and the
// reason names the command and the reply. Over TLS the waiting reply is read through the TLS layer.
TEST_F(SmtpQueueSenderTest, aReplyDuringTheDataEndsTheConnectionBeforeTheEndOfTheData)
{
    const struct
    {
        const char *name;
        bool pipelining;
        bool tls;
    } cases[] = {
        {"lock-step", false, false},
        {"pipelined", true, false},
        {"lock-step over STARTTLS", false, true},
        {"pipelined over STARTTLS", true, true},
    };
    // The peer answers the first line while the rest is still being sent.
    const QByteArray line = QByteArray(76, 'x') + "\r\n";
    const QByteArray body = line.repeated(test::ScriptedPeer::dataOutlastingSendBuffer() / line.size() + 1);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray ehlo = "250-test\r\n";
        if (c.pipelining)
            ehlo += "250-PIPELINING\r\n";
        if (c.tls)
            ehlo += "250-STARTTLS\r\n";
        ehlo += "250 8BITMIME";
        test::ScriptedPeer peer(test::ScriptedPeer::Scripted, "220 test ESMTP\r\n",
                                {{"EHLO", ehlo},
                                 {"STARTTLS", "220 go ahead"},
                                 {"MAIL", "250 ok"},
                                 {"RCPT", "250 ok"},
                                 {"DATA", "354 go ahead"},
                                 {test::ScriptedPeer::kFirstDataLine, "250 2.0.0 early"},
                                 {".", "554 5.7.1 rejected"}});
        if (c.tls)
            peer.offerTls(peers->runDir + QStringLiteral("/server.pem"),
                          peers->runDir + QStringLiteral("/server.key"));
        SmtpServer server = smtpServer(peer.port());
        TranscriptCollector transcript;
        SmtpQueueSender sender(server, &transcript);
        ListQueue queue(messagesTo({"a@example.net", "b@example.net"}, body));
        const SmtpQueueEnd end = sender.send(queue);
        sender.close();

        const std::string dialogue = peer.transcript().join(u'\n').toStdString();
        EXPECT_EQ(end.result, SmtpQueueEnd::Failed) << dialogue;
        EXPECT_EQ(end.errorCode, MailError::OutOfStep);
        EXPECT_EQ(end.errorText,
                  QStringLiteral("The server's replies do not match the commands sent: before the "
                                 "end of the data (\".\") went out, it sent \"250 2.0.0 early\" "
                                 "unasked"));
        EXPECT_TRUE(queue.outcomes.isEmpty());
        EXPECT_FALSE(peer.transcript().contains(QStringLiteral("C: ."))) << dialogue;
        EXPECT_EQ(peer.transcript().count(QStringLiteral("C: DATA")), 1) << dialogue;
        EXPECT_EQ(sender.pipelining(), c.pipelining);
        // The debug transcript shows what came unasked.
        EXPECT_TRUE(transcript.lines().contains(QStringLiteral("S: 250 2.0.0 early")))
            << transcript.lines().join(u'\n').toStdString();
    }
}

} // namespace
} // namespace zelt::platform::mail
