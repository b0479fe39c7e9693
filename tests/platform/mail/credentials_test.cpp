// Passwords never reach a transcript or a returned text, in any form a session sends them.

#include "mail_test_support.h"

#include "platform/mail/transcript.h"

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
    const char *loginLine;
};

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
            SmtpServer server = smtpServer(peers->smtpPlainPort, SmtpSecurity::Normal, true);
            server.authMechanism = row.mechanism;
            server.password = password;
            SmtpClient client(server, transcript);
            const SmtpOutcome outcome =
                client.send({"sender@example.org", {"member@example.net"}, message("secret test")});
            client.close();
            return {outcome.serverText, outcome.errorText};
        }
        Pop3Server server = pop3Server(Pop3Security::None, row.apop);
        server.password = password;
        Pop3Client client(server, transcript);
        QStringList texts;
        if (client.login()) {
            (void)client.stat();
            texts << client.lastReply();
            (void)client.dele(99); // a refusal, to see its texts too
        }
        texts << client.lastReply() << client.lastErrorText() << client.lastServerError();
        return texts;
    }
};

TEST_P(MailCredentials, neverShowThePassword)
{
    const SessionCase &row = GetParam();
    const QString password = row.rightPassword ? peers->password : peers->password + QStringLiteral("-wrong");
    TranscriptCollector transcript;
    const QStringList returned = runSession(password, &transcript);
    const QStringList &lines = transcript.lines();
    ASSERT_TRUE(lines.contains(QString::fromLatin1(row.loginLine))) << lines.join(u'\n').toStdString();

    const QByteArray user = peers->user.toUtf8();
    const QByteArray pw = password.toUtf8();
    QList<QByteArray> secrets{pw, pw.toBase64(), ('\0' + user + '\0' + pw).toBase64(),
                              (user + '\0' + pw).toBase64()};
    // The APOP digest is MD5 over the greeting's time stamp and the password.
    static const QRegularExpression stamp(QStringLiteral("<[^<>]+@[^<>]+>"));
    const QRegularExpressionMatch match = stamp.match(lines.value(0));
    if (match.hasMatch())
        secrets << QCryptographicHash::hash(match.captured().toUtf8() + pw, QCryptographicHash::Md5).toHex();

    for (const QByteArray &secret : secrets) {
        const QString text = QString::fromUtf8(secret);
        for (const QString &line : lines + returned)
            EXPECT_FALSE(line.contains(text))
                << "\"" << line.toStdString() << "\" shows " << secret.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, MailCredentials,
    testing::Values(
        SessionCase{"SmtpAuthPlain", true, SmtpAuthMechanism::Plain, false, true, "C: AUTH PLAIN"},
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

} // namespace
} // namespace zelt::platform::mail
