// Passwords never reach a transcript or a returned text, in any form a session sends them.

#include "list_queue.h"
#include "mail_test_support.h"
#include "waiting.h"

#include "platform/mail/smtp_queue_sender.h"
#include "platform/mail/transcript.h"
#include "scripted_peer.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace zelt::platform::mail {
namespace {

struct SessionCase
{
    const char *name;
    bool smtp;
    SmtpAuthMechanism mechanism; // SMTP
    bool apop;                   // POP3
    bool rightPassword;
    // The transcript line that must appear, proving the session reached its login; secrets in it
    // show only as ***.
    const char *loginLine;
};

// Lets gtest print a parameter by its name.
void PrintTo(const SessionCase &c, std::ostream *out)
{
    *out << c.name;
}

class MailCredentials : public MailPeersTest, public testing::WithParamInterface<SessionCase>
{
protected:
    // Runs one session and returns every text the client handed back.
    QStringList runSession(const QString &password, TranscriptSink *transcript)
    {
        const SessionCase &row = GetParam();
        if (row.smtp) {
            // SMTP uses the STARTTLS port with the row's mechanism and one queued message; texts
            // from the queue end, the close and each message outcome are gathered.
            SmtpServer server = smtpServer(peers->smtpStarttlsPort, SmtpSecurity::Normal, true);
            server.authMechanism = row.mechanism;
            server.password = password;
            SmtpQueueSender sender(server, transcript);
            ListQueue queue({{"sender@example.org", {"member@example.net"}, message("secret test")}});
            const SmtpQueueEnd end = sender.send(queue);
            const SmtpOutcome closed = sender.close();
            QStringList texts{end.serverText, end.errorText, closed.serverText, closed.errorText};
            for (const SmtpOutcome &outcome : std::as_const(queue.outcomes))
                texts << outcome.serverText << outcome.errorText;
            return texts;
        }
        // POP3 uses STARTTLS and APOP as the row says; after a successful login, STAT gives a
        // success reply and the deletion a refusal, both collected.
        Pop3Server server = pop3Server(Pop3Security::StartTls, row.apop);
        server.password = password;
        Pop3Client client(server, transcript);
        QStringList texts;
        if (client.login()) {
            (void)client.stat();
            texts << client.lastReply();
            (void)client.dele(99); // a refusal, to see its texts too
        }
        // Collected whether or not login succeeded, so wrong-password rows check the failure
        // texts.
        texts << client.lastReply() << client.lastErrorText() << client.lastServerError();
        return texts;
    }
};

TEST_P(MailCredentials, neverShowThePassword)
{
    const SessionCase &row = GetParam();
    // The wrong password is the right one plus a suffix, so the secrets searched for below are the
    // ones the client actually sent.
    const QString password = row.rightPassword ? peers->password : peers->password + QStringLiteral("-wrong");
    TranscriptCollector transcript;
    const QStringList returned = runSession(password, &transcript);
    const QStringList &lines = transcript.lines();
    // Without this line the session never reached its login and the absence checks below would
    // pass trivially.
    ASSERT_TRUE(lines.contains(QString::fromLatin1(row.loginLine))) << lines.join(u'\n').toStdString();

    const QByteArray user = peers->user.toUtf8();
    const QByteArray pw = password.toUtf8();
    // Forms the password can take on the wire: plain as in PASS, base64 alone as in AUTH LOGIN,
    // and base64 of the SASL PLAIN message with and without the leading empty authorization part.
    QList<QByteArray> secrets{pw, pw.toBase64(), ('\0' + user + '\0' + pw).toBase64(),
                              (user + '\0' + pw).toBase64()};
    // The APOP digest is MD5 over the greeting's time stamp and the password.
    static const QRegularExpression stamp(QStringLiteral("<[^<>]+@[^<>]+>"));
    // The stamp is sought in the first transcript line, the greeting; value(0) gives an empty
    // string when there are no lines, which never matches.
    const QRegularExpressionMatch match = stamp.match(lines.value(0));
    if (match.hasMatch())
        secrets << QCryptographicHash::hash(match.captured().toUtf8() + pw, QCryptographicHash::Md5).toHex();

    // Each form is checked against every transcript line and every returned text.
    for (const QByteArray &secret : secrets) {
        const QString text = QString::fromUtf8(secret);
        for (const QString &line : lines + returned)
            EXPECT_FALSE(line.contains(text))
                << "\"" << line.toStdString() << "\" shows " << secret.toStdString();
    }
}

// Seven sessions: SMTP over PLAIN and LOGIN, POP3 over SASL and APOP, with LOGIN, SASL and APOP
// also run with a wrong password; each test is named after its row.
INSTANTIATE_TEST_SUITE_P(
    Sessions, MailCredentials,
    testing::Values(
        SessionCase{"SmtpAuthPlain", true, SmtpAuthMechanism::Plain, false, true, "C: AUTH PLAIN ***"},
        SessionCase{"SmtpAuthLogin", true, SmtpAuthMechanism::Login, false, true, "C: AUTH LOGIN"},
        SessionCase{"SmtpAuthLoginWrongPassword", true, SmtpAuthMechanism::Login, false, false,
                    "C: AUTH LOGIN"},
        SessionCase{"Pop3Sasl", false, SmtpAuthMechanism::Automatic, false, true, "C: AUTH PLAIN"},
        SessionCase{"Pop3SaslWrongPassword", false, SmtpAuthMechanism::Automatic, false, false,
                    "C: AUTH PLAIN"},
        SessionCase{"Pop3Apop", false, SmtpAuthMechanism::Automatic, true, true, "C: APOP zelt ***"},
        SessionCase{"Pop3ApopWrongPassword", false, SmtpAuthMechanism::Automatic, true, false,
                    "C: APOP zelt ***"}),
    [](const testing::TestParamInfo<SessionCase> &info) { return std::string(info.param.name); });

// Servers that offer no encryption: the SMTP greeting lists no STARTTLS, the POP3 capabilities no STLS.
const QHash<QByteArray, QByteArray> kPlainSmtp{{"EHLO", "250-test\r\n250-AUTH PLAIN LOGIN\r\n250 8BITMIME"},
                                               {"STARTTLS", "502 not offered"},
                                               {"AUTH", "235 ok"},
                                               {"MAIL", "250 ok"},
                                               {"RCPT", "250 ok"},
                                               {"DATA", "354 go ahead"},
                                               {".", "250 queued"}};
// CAPA offers USER and SASL PLAIN but no STLS while every login command succeeds, just as
// kPlainSmtp answers AUTH with 235, so only the client itself can hold the login back.
const QHash<QByteArray, QByteArray> kPlainPop3{{"CAPA", "+OK\r\nUSER\r\nSASL PLAIN\r\n."},
                                               {"USER", "+OK"},
                                               {"PASS", "+OK logged in"},
                                               {"AUTH", "+OK logged in"},
                                               {"APOP", "+OK logged in"},
                                               {"STAT", "+OK 0 0"},
                                               {"QUIT", "+OK bye"}};

// What the server received after the greeting: only the opening of the session and the request for
// encryption, never a line that carries the user name or the password.
void expectNoCredentialsReceived(const QStringList &received, const QStringList &allowed)
{
    // Only client lines, prefixed "C: ", are checked; the verb is the first word upper-cased, so
    // "C: ehlo host" gives EHLO, which must be allowed, and the test user name and password must
    // appear nowhere in the line.
    for (const QString &line : received) {
        if (!line.startsWith(QLatin1String("C: ")))
            continue;
        const QString verb = line.mid(3).section(u' ', 0, 0).toUpper();
        EXPECT_TRUE(allowed.contains(verb)) << line.toStdString();
        EXPECT_FALSE(line.contains(QLatin1String("s3cret")) || line.contains(QLatin1String("zelt")))
            << line.toStdString();
    }
}

// For every mechanism, a server listing AUTH but no STARTTLS must end the queue as Failed with
// CredentialsNeedTls before any message gets an outcome.
TEST(CredentialsWithoutTls, smtpWithALoginNeverSendsItToAServerWithoutStarttls)
{
    for (const SmtpAuthMechanism mechanism :
         {SmtpAuthMechanism::Automatic, SmtpAuthMechanism::Plain, SmtpAuthMechanism::Login}) {
        test::ScriptedPeer peer(test::ScriptedPeer::Scripted, "220 test ESMTP\r\n", kPlainSmtp);
        SmtpServer server;
        server.host = QStringLiteral("127.0.0.1");
        server.port = peer.port();
        server.user = QStringLiteral("zelt");
        server.password = QStringLiteral("s3cret");
        server.authMechanism = mechanism;
        SmtpQueueSender sender(server);
        ListQueue queue({{"sender@example.org", {"member@example.net"}, "Subject: x\r\n\r\nx\r\n"}});
        const SmtpQueueEnd end = sender.send(queue);
        EXPECT_EQ(end.result, SmtpQueueEnd::Failed);
        EXPECT_EQ(end.errorCode, MailError::CredentialsNeedTls);
        EXPECT_TRUE(queue.outcomes.isEmpty());
        EXPECT_EQ(end.errorText, QStringLiteral("The SMTP server 127.0.0.1 offers no encryption, so the "
                                                "password was not sent. Use a server that offers "
                                                "encryption or the secure connection method."));
        sender.close();
        // STARTTLS is allowed because the client may ask for it and is answered 502; AUTH, MAIL
        // and RCPT are not.
        expectNoCredentialsReceived(peer.transcript(),
                                    {QStringLiteral("EHLO"), QStringLiteral("STARTTLS"), QStringLiteral("QUIT")});
    }
}

// Credentials (a user name or a password) go out only over TLS and only to a server that announces AUTH;
// a server that announces none is used without a login, whatever was typed into the settings.
TEST_F(MailPeersTest, smtpLogsInOnlyWhereTheServerAsksAndOnlyOverTls)
{
    // Each row picks the server kind by port and which settings are filled; a password without a
    // user name still counts as a credential and is refused without TLS.
    const struct
    {
        const char *name;
        int port;
        bool user;
        bool password;
        MailError error; // None: delivered
        bool login;      // an AUTH command went out
    } cases[] = {
        {"no AUTH, no TLS, user and password", peers->smtpNoAuthPort, true, true, MailError::None, false},
        {"no AUTH, no TLS, password only", peers->smtpNoAuthPort, false, true, MailError::None, false},
        {"AUTH without TLS, password only", peers->smtpPlainPort, false, true, MailError::CredentialsNeedTls,
         false},
        {"AUTH without TLS, user and password", peers->smtpPlainPort, true, true,
         MailError::CredentialsNeedTls, false},
        {"AUTH after STARTTLS", peers->smtpStarttlsPort, true, true, MailError::None, true},
        {"no credentials, AUTH without TLS", peers->smtpPlainPort, false, false, MailError::None, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The mailbox is cleared per row, so the count awaited at the end belongs to this row
        // alone: one delivered message, or none after a refusal.
        peers->clearMailbox();
        SmtpServer server = smtpServer(c.port);
        server.user = c.user ? peers->user : QString();
        server.password = c.password ? peers->password : QString();
        TranscriptCollector transcript;
        SmtpQueueSender sender(server, &transcript);
        ListQueue queue({{"sender@example.org", {"member@example.net"}, message("rule")}});
        const SmtpQueueEnd end = sender.send(queue);
        sender.close();
        if (c.error == MailError::None) {
            ASSERT_EQ(queue.outcomes.size(), 1) << end.errorText.toStdString();
            EXPECT_EQ(queue.outcomes[0].result, SmtpOutcome::Accepted);
        }
        const QString dialogue = transcript.lines().join(u'\n');
        EXPECT_EQ(end.errorCode, c.error) << dialogue.toStdString();
        // Only the STARTTLS row, where both TLS and AUTH are present, may send an AUTH command.
        EXPECT_EQ(dialogue.contains(QStringLiteral("C: AUTH")), c.login) << dialogue.toStdString();
        EXPECT_TRUE(peers->waitForMailboxCount(c.error == MailError::None ? 1 : 0));
    }
}

TEST(CredentialsWithoutTls, pop3NeverLogsInToAServerWithoutStls)
{
    // Four runs, no security and STARTTLS-if-offered, each with and without APOP; the greeting
    // carries a time stamp so APOP is possible, yet login must fail with CredentialsNeedTls before
    // USER, PASS, AUTH or APOP is sent.
    for (const Pop3Security security : {Pop3Security::None, Pop3Security::StartTlsIfOffered}) {
        for (const bool apop : {false, true}) {
            test::ScriptedPeer peer(test::ScriptedPeer::Scripted, "+OK ready <1.2@test>\r\n", kPlainPop3);
            Pop3Server server;
            server.host = QStringLiteral("127.0.0.1");
            server.port = peer.port();
            server.security = security;
            server.user = QStringLiteral("zelt");
            server.password = QStringLiteral("s3cret");
            server.apop = apop;
            Pop3Client client(server);
            EXPECT_FALSE(client.login());
            EXPECT_EQ(client.lastError(), MailError::CredentialsNeedTls);
            EXPECT_EQ(client.lastErrorText(),
                      QStringLiteral("The POP3 server 127.0.0.1 offers no encryption, so the password was "
                                     "not sent. Use a server that offers encryption or the secure "
                                     "connection method."));
            client.abort();
            // Only CAPA and QUIT may appear among the client lines the peer received.
            expectNoCredentialsReceived(peer.transcript(), {QStringLiteral("CAPA"), QStringLiteral("QUIT")});
        }
    }
}

} // namespace
} // namespace zelt::platform::mail
