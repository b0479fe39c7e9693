// Failures that need no real server: closed ports, unknown hosts, a server that never
// answers, one that hangs up after its greeting, and SMTP refusals at exact steps.

#include "list_queue.h"
#include "platform/mail/pop3_client.h"
#include "platform/mail/smtp_queue_sender.h"
#include "scripted_peer.h"

#include <QHash>
#include <QtGlobal>

#include <gtest/gtest.h>

namespace zelt::platform::mail {
namespace {

// The shared scripted endpoint of tests/support.
using LocalPeer = zelt::test::ScriptedPeer;

// Selects which client a connection-failure row drives: SmtpQueueSender for Smtp, Pop3Client for
// Pop3.
enum class Protocol
{
    Smtp,
    Pop3
};

// One row of the connection-failure table: the peer to start, where to connect, and the MailError
// the client must end with.
struct FailureCase
{
    // Also used as the gtest test name by the name generator below, so it must be unique and hold
    // only letters, digits and underscores.
    const char *name;
    Protocol protocol;
    // Empty host: a LocalPeer with this behaviour on 127.0.0.1.
    const char *host;
    // Always used to start a LocalPeer, even in rows with a real host name. Those rows use only
    // its port, because the host lookup fails first.
    LocalPeer::Behaviour behaviour;
    MailError expected;
};

// Lets gtest print a row by its name in failure messages instead of dumping the struct's bytes.
void PrintTo(const FailureCase &c, std::ostream *out)
{
    *out << c.name;
}

// The shortest time-out the clients accept; the silent rows wait this long, no more.
constexpr int kTimeoutMs = 1000;

class ConnectionFailure : public testing::TestWithParam<FailureCase>
{
};

TEST_P(ConnectionFailure, reportsTheReasonInsteadOfHanging)
{
    const FailureCase &row = GetParam();
    const bool smtp = row.protocol == Protocol::Smtp;
    // The greeting is the protocol's opening line. GreetsThenCloses sends it and hangs up, so the
    // client fails at its next read, not at connect.
    LocalPeer peer(row.behaviour, smtp ? "220 test ESMTP\r\n" : "+OK test ready\r\n");
    // Testing the first character makes an empty host string fall back to the local peer's
    // address.
    const QString host = *row.host ? QString::fromLatin1(row.host) : QStringLiteral("127.0.0.1");

    MailError error = MailError::None;
    QString errorText;
    if (smtp) {
        SmtpServer server;
        server.host = host;
        server.port = peer.port();
        server.connectTimeoutMs = kTimeoutMs;
        server.ioTimeoutMs = kTimeoutMs;
        SmtpQueueSender sender(server);
        // A single queued message. The connection never gets far enough to send it, so the failure
        // belongs to the whole queue and no outcome may be recorded.
        ListQueue queue({{"a@example.org", {"b@example.org"}, "Subject: x\r\n\r\nx\r\n"}});
        const SmtpQueueEnd end = sender.send(queue);
        EXPECT_EQ(end.result, SmtpQueueEnd::Failed);
        EXPECT_TRUE(queue.outcomes.isEmpty());
        error = end.errorCode;
        errorText = end.errorText;
    } else {
        Pop3Server server;
        server.host = host;
        server.port = peer.port();
        server.user = QStringLiteral("zelt");
        server.password = QStringLiteral("s3cret");
        server.connectTimeoutMs = kTimeoutMs;
        server.ioTimeoutMs = kTimeoutMs;
        Pop3Client client(server);
        // Login must fail and must leave no half-open session behind.
        EXPECT_FALSE(client.login());
        EXPECT_FALSE(client.isOpen());
        error = client.lastError();
        errorText = client.lastErrorText();
    }
    // The error's name and text are streamed with the check, so a mismatch shows what the client
    // actually reported.
    EXPECT_EQ(error, row.expected) << mailErrorName(error).toStdString() << ": " << errorText.toStdString();
    // Every failure must come with readable text, not just a code.
    EXPECT_FALSE(errorText.isEmpty());
}

// Eight rows: the same four failures for each protocol. The unknown hosts sit under the reserved
// .invalid top-level domain, which never resolves.
INSTANTIATE_TEST_SUITE_P(
    Peers, ConnectionFailure,
    testing::Values(
        FailureCase{"SmtpClosedPort", Protocol::Smtp, "", LocalPeer::ClosedPort, MailError::ConnectFailed},
        FailureCase{"SmtpUnknownHost", Protocol::Smtp, "zelt-test.invalid", LocalPeer::ClosedPort,
                    MailError::HostNotFound},
        FailureCase{"SmtpSilentServer", Protocol::Smtp, "", LocalPeer::Silent, MailError::TimedOut},
        FailureCase{"SmtpHangUpAfterGreeting", Protocol::Smtp, "", LocalPeer::GreetsThenCloses,
                    MailError::ConnectionClosed},
        FailureCase{"Pop3ClosedPort", Protocol::Pop3, "", LocalPeer::ClosedPort, MailError::ConnectFailed},
        FailureCase{"Pop3UnknownHost", Protocol::Pop3, "zelt-test.invalid", LocalPeer::ClosedPort,
                    MailError::HostNotFound},
        FailureCase{"Pop3SilentServer", Protocol::Pop3, "", LocalPeer::Silent, MailError::TimedOut},
        FailureCase{"Pop3HangUpAfterGreeting", Protocol::Pop3, "", LocalPeer::GreetsThenCloses,
                    MailError::ConnectionClosed}),
    [](const testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

struct RefusalCase
{
    const char *name;
    const char *step; // the verb whose reply refuses
    // The full reply line that replaces the step's default. Its first three characters are the
    // numeric code the test expects back.
    const char *reply;
};

void PrintTo(const RefusalCase &c, std::ostream *out)
{
    *out << c.name;
}

class SmtpRefusal : public testing::TestWithParam<RefusalCase>
{
};

TEST_P(SmtpRefusal, reportsTheServersCodeAndText)
{
    // The default script lets every step succeed. "." stands for the line that ends the message
    // data.
    QHash<QByteArray, QByteArray> script{{"EHLO", "250 test"},
                                         {"MAIL", "250 ok"},
                                         {"RCPT", "250 ok"},
                                         {"DATA", "354 go ahead"},
                                         {".", "250 queued"}};
    // QHash keys are unique, so insert replaces that step's default reply with the refusal.
    script.insert(GetParam().step, GetParam().reply);
    LocalPeer peer(LocalPeer::Scripted, "220 test ESMTP\r\n", script);
    SmtpServer server;
    server.host = QStringLiteral("127.0.0.1");
    server.port = peer.port();
    SmtpQueueSender sender(server);

    ListQueue queue({{"a@example.org", {"b@example.org"}, "Subject: x\r\n\r\nx\r\n"}});
    const SmtpQueueEnd end = sender.send(queue);
    // A refused message does not fail the queue: the send finishes and the refusal becomes that
    // message's outcome.
    EXPECT_EQ(end.result, SmtpQueueEnd::Finished) << end.errorText.toStdString();
    ASSERT_EQ(queue.outcomes.size(), 1);
    const SmtpOutcome &outcome = queue.outcomes[0];
    EXPECT_EQ(outcome.result, SmtpOutcome::Refused) << outcome.errorText.toStdString();
    // For "553 5.1.8 sender rejected", left(3) is "553", which gives 553.
    EXPECT_EQ(outcome.serverCode, QByteArray(GetParam().reply).left(3).toInt());
    // serverText must hold the whole reply line, code included.
    EXPECT_EQ(outcome.serverText, QString::fromLatin1(GetParam().reply));
    // errorCode stays None, which tells a server refusal apart from a transport error.
    EXPECT_EQ(outcome.errorCode, MailError::None);
}

// Refusals at each step after EHLO, including a temporary 4xx at RCPT and one at the final "."
// after the data.
INSTANTIATE_TEST_SUITE_P(Steps, SmtpRefusal,
                         testing::Values(RefusalCase{"Mail", "MAIL", "553 5.1.8 sender rejected"},
                                         RefusalCase{"RcptTemporary", "RCPT", "450 4.2.0 mailbox busy"},
                                         RefusalCase{"Data", "DATA", "554 5.5.1 no valid recipients"},
                                         RefusalCase{"AfterData", ".", "552 5.3.4 message too big"}),
                         [](const testing::TestParamInfo<RefusalCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(SmtpQueueSenderFailure, refusedGreetingFailsTheConnectionNotTheMessage)
{
    // The greeting itself refuses with 554, before any command is sent. The queue must fail with
    // that code, and the message must never be tried.
    LocalPeer peer(LocalPeer::Scripted, "554 5.3.2 no service here\r\n", {{"EHLO", "250 test"}});
    SmtpServer server;
    server.host = QStringLiteral("127.0.0.1");
    server.port = peer.port();
    SmtpQueueSender sender(server);
    ListQueue queue({{"a@example.org", {"b@example.org"}, "x\r\n"}});
    const SmtpQueueEnd end = sender.send(queue);
    EXPECT_EQ(end.result, SmtpQueueEnd::Failed);
    EXPECT_NE(end.errorCode, MailError::None);
    EXPECT_EQ(end.serverCode, 554);
    EXPECT_TRUE(queue.outcomes.isEmpty());
}

// The messages are kept in a global because a Qt message handler is a plain function pointer with
// no context argument.
QStringList g_logged;

void collectTranscriptLog(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    // context.category may be null. Only messages in the transcript category are kept, and all
    // others are dropped.
    if (context.category && qstrcmp(context.category, "zelt.mail.transcript") == 0)
        g_logged.append(message);
}

TEST(SmtpQueueSenderFailure, writesItsTranscriptToTheLogWhenSwitchedOn)
{
    LocalPeer peer(LocalPeer::GreetsThenCloses, "220 test ESMTP\r\n");
    SmtpServer server;
    server.host = QStringLiteral("127.0.0.1");
    server.port = peer.port();
    // The variable is set only while the sender is built and removed before send. The test
    // therefore relies on the sender reading it at construction.
    qputenv("ZELT_MAIL_TRANSCRIPT", "1");
    SmtpQueueSender sender(server);
    qunsetenv("ZELT_MAIL_TRANSCRIPT");

    g_logged.clear();
    // The collector is installed only around send, and the previous handler is restored so later
    // tests log as before.
    const QtMessageHandler previous = qInstallMessageHandler(collectTranscriptLog);
    ListQueue queue({{"a@example.org", {"b@example.org"}, "x\r\n"}});
    sender.send(queue);
    qInstallMessageHandler(previous);
    // The server's greeting must appear with an "S: " prefix and without its CRLF.
    EXPECT_TRUE(g_logged.contains(QStringLiteral("S: 220 test ESMTP"))) << g_logged.join(u'\n').toStdString();
}

TEST(Pop3Client, commandsWithoutLoginFailCleanly)
{
    // A client built from a default Pop3Server that never logged in: every command must fail and
    // leave error text.
    Pop3Client client(Pop3Server{});
    EXPECT_FALSE(client.stat().has_value());
    EXPECT_FALSE(client.dele(1));
    EXPECT_FALSE(client.quit());
    EXPECT_FALSE(client.lastErrorText().isEmpty());
}

} // namespace
} // namespace zelt::platform::mail
