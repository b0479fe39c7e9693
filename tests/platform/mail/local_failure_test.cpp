// Failures that need no real server: closed ports, unknown hosts, a server that never
// answers, one that hangs up after its greeting, and SMTP refusals at exact steps.

#include "platform/mail/pop3_client.h"
#include "platform/mail/smtp_client.h"

#include <QHash>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace zelt::platform::mail {
namespace {

// A TCP endpoint on 127.0.0.1 with a chosen misbehaviour.
class LocalPeer
{
public:
    enum Behaviour
    {
        // Bound but not listening: connections are refused.
        ClosedPort,
        // Listening; the kernel completes the handshake, and nothing is ever sent.
        Silent,
        // Sends a greeting, reads the client's first line and hangs up.
        GreetsThenCloses,
        // Sends a greeting and answers each command by its verb from a script
        // ("EHLO", "MAIL", "RCPT", "DATA", and "." for the end of the data).
        Scripted,
    };

    LocalPeer(Behaviour behaviour, QByteArray greeting, QHash<QByteArray, QByteArray> script = {})
        : m_greeting(std::move(greeting)), m_script(std::move(script))
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
            ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
            ADD_FAILURE() << "cannot bind a local socket";
            return;
        }
        m_port = ntohs(address.sin_port);
        if (behaviour == ClosedPort)
            return;
        ::listen(m_socket, 8);
        if (behaviour == GreetsThenCloses || behaviour == Scripted) {
            if (::pipe(m_wake) != 0)
                ADD_FAILURE() << "pipe";
            m_thread = std::thread([this] { serve(); });
        }
    }

    ~LocalPeer()
    {
        if (m_thread.joinable()) {
            (void)::write(m_wake[1], "x", 1);
            m_thread.join();
            ::close(m_wake[0]);
            ::close(m_wake[1]);
        }
        if (m_socket >= 0)
            ::close(m_socket);
    }

    int port() const { return m_port; }

private:
    // Waits for fd to become readable or for the destructor's wake-up; true for fd.
    bool waitReadable(int fd)
    {
        pollfd fds[2] = {{fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        return ::poll(fds, 2, -1) > 0 && (fds[0].revents & (POLLIN | POLLHUP)) && !(fds[1].revents & POLLIN);
    }

    void serve()
    {
        while (waitReadable(m_socket)) {
            const int client = ::accept(m_socket, nullptr, nullptr);
            if (client < 0)
                continue;
            say(client, m_greeting);
            bool inData = false;
            QByteArray line;
            while (readLine(client, line) && !m_script.isEmpty()) {
                if (inData && line != ".")
                    continue;
                const QByteArray verb = inData ? QByteArray(".") : line.left(4).toUpper();
                const QByteArray reply = m_script.value(verb, verb == "QUIT" ? "221 bye" : "500 unexpected");
                say(client, reply + "\r\n");
                inData = reply.startsWith("354");
                if (verb == "QUIT")
                    break;
            }
            ::close(client);
        }
    }

    static void say(int client, const QByteArray &text)
    {
        (void)::send(client, text.constData(), text.size(), MSG_NOSIGNAL);
    }

    // One line without its line end; false when the client is gone.
    bool readLine(int client, QByteArray &line)
    {
        line.clear();
        char c = 0;
        while (waitReadable(client) && ::recv(client, &c, 1, 0) == 1) {
            if (c == '\n') {
                line.chop(line.endsWith('\r') ? 1 : 0);
                return true;
            }
            line.append(c);
        }
        return false;
    }

    QByteArray m_greeting;
    QHash<QByteArray, QByteArray> m_script;
    int m_socket = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
};

enum class Protocol
{
    Smtp,
    Pop3
};

struct FailureCase
{
    const char *name;
    Protocol protocol;
    // Empty host: a LocalPeer with this behaviour on 127.0.0.1.
    const char *host;
    LocalPeer::Behaviour behaviour;
    MailError expected;
};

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
    LocalPeer peer(row.behaviour, smtp ? "220 test ESMTP\r\n" : "+OK test ready\r\n");
    const QString host = *row.host ? QString::fromLatin1(row.host) : QStringLiteral("127.0.0.1");

    MailError error = MailError::None;
    QString errorText;
    if (smtp) {
        SmtpServer server;
        server.host = host;
        server.port = peer.port();
        server.connectTimeoutMs = kTimeoutMs;
        server.ioTimeoutMs = kTimeoutMs;
        SmtpClient client(server);
        const SmtpOutcome outcome =
            client.send({"a@example.org", {"b@example.org"}, "Subject: x\r\n\r\nx\r\n"});
        EXPECT_EQ(outcome.result, SmtpOutcome::Failed);
        error = outcome.errorCode;
        errorText = outcome.errorText;
    } else {
        Pop3Server server;
        server.host = host;
        server.port = peer.port();
        server.user = QStringLiteral("zelt");
        server.password = QStringLiteral("s3cret");
        server.connectTimeoutMs = kTimeoutMs;
        server.ioTimeoutMs = kTimeoutMs;
        Pop3Client client(server);
        EXPECT_FALSE(client.login());
        EXPECT_FALSE(client.isOpen());
        error = client.lastError();
        errorText = client.lastErrorText();
    }
    EXPECT_EQ(error, row.expected) << mailErrorName(error).toStdString() << ": " << errorText.toStdString();
    EXPECT_FALSE(errorText.isEmpty());
}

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

TEST(SmtpClient, refusesAHostThatWouldRewriteTheUrl)
{
    SmtpServer server;
    server.host = QStringLiteral("user:pw@example.org");
    SmtpClient client(server);
    const SmtpOutcome outcome = client.send({"a@example.org", {"b@example.org"}, "x\r\n"});
    EXPECT_EQ(outcome.result, SmtpOutcome::Failed);
    EXPECT_EQ(outcome.errorCode, MailError::Other);
}

struct RefusalCase
{
    const char *name;
    const char *step; // the verb whose reply refuses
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
    QHash<QByteArray, QByteArray> script{{"EHLO", "250 test"},
                                         {"MAIL", "250 ok"},
                                         {"RCPT", "250 ok"},
                                         {"DATA", "354 go ahead"},
                                         {".", "250 queued"}};
    script.insert(GetParam().step, GetParam().reply);
    LocalPeer peer(LocalPeer::Scripted, "220 test ESMTP\r\n", script);
    SmtpServer server;
    server.host = QStringLiteral("127.0.0.1");
    server.port = peer.port();
    SmtpClient client(server);

    const SmtpOutcome outcome = client.send({"a@example.org", {"b@example.org"}, "Subject: x\r\n\r\nx\r\n"});
    EXPECT_EQ(outcome.result, SmtpOutcome::Refused) << outcome.errorText.toStdString();
    EXPECT_EQ(outcome.serverCode, QByteArray(GetParam().reply).left(3).toInt());
    EXPECT_EQ(outcome.serverText, QString::fromLatin1(GetParam().reply));
    EXPECT_EQ(outcome.errorCode, MailError::None);
}

INSTANTIATE_TEST_SUITE_P(Steps, SmtpRefusal,
                         testing::Values(RefusalCase{"Mail", "MAIL", "553 5.1.8 sender rejected"},
                                         RefusalCase{"RcptTemporary", "RCPT", "450 4.2.0 mailbox busy"},
                                         RefusalCase{"Data", "DATA", "554 5.5.1 no valid recipients"},
                                         RefusalCase{"AfterData", ".", "552 5.3.4 message too big"}),
                         [](const testing::TestParamInfo<RefusalCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(SmtpClient, refusedGreetingFailsTheConnectionNotTheMessage)
{
    LocalPeer peer(LocalPeer::Scripted, "554 5.3.2 no service here\r\n", {{"EHLO", "250 test"}});
    SmtpServer server;
    server.host = QStringLiteral("127.0.0.1");
    server.port = peer.port();
    SmtpClient client(server);
    const SmtpOutcome outcome = client.send({"a@example.org", {"b@example.org"}, "x\r\n"});
    EXPECT_EQ(outcome.result, SmtpOutcome::Failed);
    EXPECT_NE(outcome.errorCode, MailError::None);
    EXPECT_EQ(outcome.serverCode, 554);
}

QStringList g_logged;

void collectTranscriptLog(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    if (context.category && qstrcmp(context.category, "zelt.mail.transcript") == 0)
        g_logged.append(message);
}

TEST(SmtpClient, writesItsTranscriptToTheLogWhenSwitchedOn)
{
    LocalPeer peer(LocalPeer::GreetsThenCloses, "220 test ESMTP\r\n");
    SmtpServer server;
    server.host = QStringLiteral("127.0.0.1");
    server.port = peer.port();
    qputenv("ZELT_MAIL_TRANSCRIPT", "1");
    SmtpClient client(server);
    qunsetenv("ZELT_MAIL_TRANSCRIPT");

    g_logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectTranscriptLog);
    client.send({"a@example.org", {"b@example.org"}, "x\r\n"});
    qInstallMessageHandler(previous);
    EXPECT_TRUE(g_logged.contains(QStringLiteral("S: 220 test ESMTP"))) << g_logged.join(u'\n').toStdString();
}

TEST(Pop3Client, commandsWithoutLoginFailCleanly)
{
    Pop3Client client(Pop3Server{});
    EXPECT_FALSE(client.stat().has_value());
    EXPECT_FALSE(client.dele(1));
    EXPECT_FALSE(client.quit());
    EXPECT_FALSE(client.lastErrorText().isEmpty());
}

} // namespace
} // namespace zelt::platform::mail
