// Checks that the mail peers started for the test run are what peers.env promises:
// the right greetings and TLS on each port, a certificate valid for "localhost" only,
// and one mailbox shared by aiosmtpd, Dovecot and the TestPeers fixture.

#include "test_peers.h"

#include <QFile>
#include <QSslConfiguration>
#include <QSslSocket>

#include <gtest/gtest.h>

namespace {

using zelt::test::TestPeers;

// Every wait on a socket is bounded by these ten seconds.
constexpr int kTimeoutMs = 10000;

// This selects what greetsAndSecuresAsAdvertised checks after the greeting. None and Implicit need
// no further talk.
enum class Security
{
    None,          // plain, nothing more to check
    PlainWithAuth, // plain, EHLO offers AUTH but not STARTTLS
    Implicit,      // TLS from the first byte
    Stls,          // POP3 STLS upgrade
    Starttls,      // SMTP STARTTLS upgrade
};

QSslConfiguration testCaOnly(const TestPeers &peers)
{
    // Only the test CA is trusted, with other defaults kept, so a handshake succeeds only for a
    // certificate that this CA issued.
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setCaCertificates(QSslCertificate::fromPath(peers.caFile));
    return config;
}

// Line-based talk over one socket; failures are recorded and yield empty replies.
class Talk
{
public:
    // The socket is held by reference and must outlive the Talk.
    explicit Talk(QSslSocket &socket) : m_socket(socket) {}

    // One line with its CRLF.
    QByteArray rawLine()
    {
        // It waits in steps of up to ten seconds until a whole line is buffered. A timeout records
        // a non-fatal failure and returns empty, and callers take that as the end of the reply.
        while (!m_socket.canReadLine()) {
            if (!m_socket.waitForReadyRead(kTimeoutMs)) {
                ADD_FAILURE() << "no reply: " << m_socket.errorString().toStdString();
                return {};
            }
        }
        return m_socket.readLine();
    }

    QByteArray line() { return rawLine().trimmed(); }

    // A whole SMTP reply: continuation lines ("250-…") up to the last one ("250 …").
    QByteArray smtpReply()
    {
        QByteArray reply;
        // An empty line also ends the reply, so a timeout cannot keep the loop running.
        for (QByteArray l = line(); !l.isEmpty(); l = line()) {
            reply += l + '\n';
            // A hyphen at position 3 marks a continuation: "250-STARTTLS" goes on, while "250 OK"
            // or any line shorter than four bytes ends the reply.
            if (l.size() < 4 || l.at(3) != '-')
                break;
        }
        return reply;
    }

    QByteArray ask(const QByteArray &command, bool smtp)
    {
        m_socket.write(command + "\r\n");
        // POP3 answers are read as one line; multi-line POP3 data is read afterwards with rawLine.
        return smtp ? smtpReply() : line();
    }

private:
    QSslSocket &m_socket;
};

struct PortCase
{
    const char *name;
    // A pointer to a member lets each case take its port from the running TestPeers instance at
    // test time.
    int TestPeers::*port;
    Security security;
    const char *greeting;
    // When set, the POP3 greeting must end in an APOP timestamp of the form "<…@…>".
    bool apopStamp;
};

const PortCase kPorts[] = {
    {"pop3_with_stls", &TestPeers::pop3Port, Security::Stls, "+OK", true},
    {"pop3s", &TestPeers::pop3sPort, Security::Implicit, "+OK", true},
    {"smtp_plain", &TestPeers::smtpPlainPort, Security::PlainWithAuth, "220", false},
    {"smtp_starttls", &TestPeers::smtpStarttlsPort, Security::Starttls, "220", false},
    {"smtps", &TestPeers::smtpsPort, Security::Implicit, "220", false},
    {"smtp_sink", &TestPeers::sinkPort, Security::None, "220", false},
};

// This gives gtest the case name to print in messages instead of the struct's raw bytes.
void PrintTo(const PortCase &c, std::ostream *out)
{
    *out << c.name;
}

class PeerPort : public testing::TestWithParam<PortCase>
{
};

TEST_P(PeerPort, greetsAndSecuresAsAdvertised)
{
    const TestPeers *peers = TestPeers::get();
    ASSERT_NE(peers, nullptr);
    const PortCase &c = GetParam();

    QSslSocket socket;
    socket.setSslConfiguration(testCaOnly(*peers));
    // Implicit-TLS ports must finish the handshake before the greeting. All other ports start
    // plain.
    if (c.security == Security::Implicit) {
        socket.connectToHostEncrypted(peers->host, quint16(peers->*c.port));
        ASSERT_TRUE(socket.waitForEncrypted(kTimeoutMs)) << socket.errorString().toStdString();
    } else {
        socket.connectToHost(peers->host, quint16(peers->*c.port));
        ASSERT_TRUE(socket.waitForConnected(kTimeoutMs)) << socket.errorString().toStdString();
    }
    Talk talk(socket);
    const QByteArray greeting = talk.line();
    EXPECT_TRUE(greeting.startsWith(c.greeting)) << greeting.constData();
    if (c.apopStamp) {
        const qsizetype open = greeting.indexOf('<');
        // The angle bracket must not open the greeting, an at sign must follow it, and the
        // greeting must close with ">".
        EXPECT_TRUE(open > 0 && greeting.indexOf('@', open) > open && greeting.endsWith('>'))
            << "no APOP timestamp in " << greeting.constData();
    }

    switch (c.security) {
    case Security::None:
    case Security::Implicit:
        break;
    case Security::PlainWithAuth: {
        // The plain SMTP port must offer AUTH without any upgrade to TLS.
        const QByteArray ehlo = talk.ask("EHLO test", true);
        EXPECT_TRUE(ehlo.contains("AUTH")) << ehlo.constData();
        EXPECT_FALSE(ehlo.contains("STARTTLS")) << ehlo.constData();
        break;
    }
    case Security::Stls:
        ASSERT_TRUE(talk.ask("STLS", false).startsWith("+OK"));
        // The upgrade starts only after the server's +OK, and the handshake is then checked
        // against the test CA.
        socket.startClientEncryption();
        EXPECT_TRUE(socket.waitForEncrypted(kTimeoutMs)) << socket.errorString().toStdString();
        break;
    case Security::Starttls:
        // STARTTLS must be listed in EHLO and answered with 220 before encryption starts.
        ASSERT_TRUE(talk.ask("EHLO test", true).contains("STARTTLS"));
        ASSERT_TRUE(talk.ask("STARTTLS", true).startsWith("220"));
        socket.startClientEncryption();
        EXPECT_TRUE(socket.waitForEncrypted(kTimeoutMs)) << socket.errorString().toStdString();
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Peers, PeerPort, testing::ValuesIn(kPorts),
                         [](const testing::TestParamInfo<PortCase> &info) { return info.param.name; });

// Clients must connect by name: the certificate does not name the loopback address, so a
// test that connects to it sees the verification fail as a real server would make it fail.
TEST(PeerCertificate, doesNotNameTheLoopbackAddress)
{
    const TestPeers *peers = TestPeers::get();
    ASSERT_NE(peers, nullptr);
    QSslSocket socket;
    socket.setSslConfiguration(testCaOnly(*peers));
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), quint16(peers->pop3sPort));
    EXPECT_FALSE(socket.waitForEncrypted(kTimeoutMs));
    bool mismatch = false;
    // Other handshake errors may also occur; the test only needs a host name mismatch to be among
    // them.
    for (const QSslError &error : socket.sslHandshakeErrors())
        mismatch = mismatch || error.error() == QSslError::HostNameMismatch;
    EXPECT_TRUE(mismatch);
}

class PeerMailbox : public testing::Test
{
protected:
    void SetUp() override
    {
        peers = TestPeers::get();
        ASSERT_NE(peers, nullptr);
        // Each mailbox test starts from an empty mailbox and checks that the clearing worked.
        peers->clearMailbox();
        ASSERT_EQ(peers->mailboxCount(), 0);
    }

    const TestPeers *peers = nullptr;
};

TEST_F(PeerMailbox, deliveredMessagesComeBackUnchangedInOrder)
{
    const QByteArray first = "Subject: one\r\n\r\nfirst\r\n";
    // The second message uses bare LF line ends, which must be stored unchanged.
    const QByteArray second = "Subject: two\n\nbare line ends stay as given\n";
    const QString path = peers->deliver(first);
    ASSERT_FALSE(path.isEmpty());
    ASSERT_FALSE(peers->deliver(second).isEmpty());

    EXPECT_EQ(peers->mailboxCount(), 2);
    EXPECT_EQ(peers->mailboxMessages(), (QList<QByteArray>{first, second}));
    // A delivered message lands as a file in the Maildir's new folder.
    EXPECT_TRUE(path.startsWith(peers->maildir + QStringLiteral("/new/"))) << path.toStdString();

    peers->clearMailbox();
    EXPECT_EQ(peers->mailboxCount(), 0);
}

// One message through the whole loop: aiosmtpd refuses a "reject…" recipient, files the
// message for the other, and Dovecot serves and deletes it from the same Maildir.
TEST_F(PeerMailbox, smtpDeliveryReachesPop3)
{
    QSslSocket smtp;
    smtp.connectToHost(peers->host, quint16(peers->smtpPlainPort));
    ASSERT_TRUE(smtp.waitForConnected(kTimeoutMs));
    Talk s(smtp);
    ASSERT_TRUE(s.smtpReply().startsWith("220"));
    ASSERT_TRUE(s.ask("EHLO test", true).startsWith("250"));
    ASSERT_TRUE(s.ask("MAIL FROM:<sender@example.org>", true).startsWith("250"));
    // The refused recipient gets exactly this 550 reply, and the session goes on to the next
    // recipient.
    EXPECT_EQ(s.ask("RCPT TO:<Reject-me@example.org>", true),
              "550 5.1.1 <Reject-me@example.org>: Recipient address rejected\n");
    ASSERT_TRUE(s.ask("RCPT TO:<reader@example.org>", true).startsWith("250"));
    ASSERT_TRUE(s.ask("DATA", true).startsWith("354"));
    // The body line starting with two dots is dot-stuffed, so the server must strip one of them.
    const QByteArray body = "Subject: loop\r\n\r\n..leading dot\r\n";
    // The body already ends in CR LF, so the appended dot forms the end-of-data line.
    ASSERT_TRUE(s.ask(body + ".", true).startsWith("250"));
    s.ask("QUIT", true);

    ASSERT_TRUE(peers->waitForMailboxCount(1));
    const QByteArray received = "Subject: loop\r\n\r\n.leading dot\r\n";
    // The stored copy gains Return-Path and Delivered-To headers in front of the received text.
    const QByteArray stored =
        "Return-Path: <sender@example.org>\r\nDelivered-To: reader@example.org\r\n" + received;
    EXPECT_EQ(peers->mailboxMessages().value(0), stored);
    QFile journal(peers->smtpJournal);
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    // The journal holds one line of sender, accepted recipient and received size; the refused
    // recipient is not listed.
    EXPECT_EQ(journal.readAll(),
              "sender@example.org\treader@example.org\t" + QByteArray::number(received.size()) + '\n');

    QSslSocket pop;
    pop.connectToHost(peers->host, quint16(peers->pop3Port));
    ASSERT_TRUE(pop.waitForConnected(kTimeoutMs));
    Talk p(pop);
    ASSERT_TRUE(p.line().startsWith("+OK"));
    ASSERT_TRUE(p.ask("USER " + peers->user.toUtf8(), false).startsWith("+OK"));
    ASSERT_TRUE(p.ask("PASS " + peers->password.toUtf8(), false).startsWith("+OK"));
    // STAT counts the stored bytes, including the two added headers.
    EXPECT_EQ(p.ask("STAT", false), "+OK 1 " + QByteArray::number(stored.size()));
    ASSERT_TRUE(p.ask("RETR 1", false).startsWith("+OK"));
    QByteArray retrieved;
    // Reading stops at the lone-dot terminator, or at an empty line that signals a timeout.
    for (QByteArray l = p.rawLine(); l != ".\r\n" && !l.isEmpty(); l = p.rawLine())
        retrieved += l;
    // Dot-stuffed again on the wire, as it was sent.
    EXPECT_EQ(retrieved, "Return-Path: <sender@example.org>\r\nDelivered-To: reader@example.org\r\n"
                         "Subject: loop\r\n\r\n..leading dot\r\n");
    ASSERT_TRUE(p.ask("DELE 1", false).startsWith("+OK"));
    ASSERT_TRUE(p.ask("QUIT", false).startsWith("+OK"));
    // DELE followed by QUIT removes the message, so the mailbox must drop to zero.
    EXPECT_TRUE(peers->waitForMailboxCount(0));
}

} // namespace
