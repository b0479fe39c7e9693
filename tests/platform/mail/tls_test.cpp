#include "mail_test_support.h"

namespace zelt::platform::mail {
namespace {

struct TlsCase
{
    const char *name;
    enum Transport
    {
        SmtpStarttls,
        Smtps,
        Pop3Stls,
        Pop3StlsIfOffered,
        Pop3s
    } transport;
    // The certificate names "localhost" only.
    bool byAddress;
    bool trustTestCa;
    bool works;
};

void PrintTo(const TlsCase &c, std::ostream *out)
{
    *out << c.name;
}

class MailTls : public MailPeersTest, public testing::WithParamInterface<TlsCase>
{
};

TEST_P(MailTls, verifiesTheCertificateAndTheHostName)
{
    const TlsCase &row = GetParam();
    if (!row.trustTestCa)
        qunsetenv("ZELT_MAIL_CA_FILE");
    const QString host = row.byAddress ? QStringLiteral("127.0.0.1") : peers->host;

    MailError error = MailError::None;
    QString errorText;
    bool worked = false;
    if (row.transport == TlsCase::SmtpStarttls || row.transport == TlsCase::Smtps) {
        const bool smtps = row.transport == TlsCase::Smtps;
        SmtpServer server = smtpServer(smtps ? peers->smtpsPort : peers->smtpStarttlsPort,
                                       smtps ? SmtpSecurity::SecureSsl : SmtpSecurity::Normal, true);
        server.host = host;
        SmtpClient client(server);
        const SmtpOutcome outcome =
            client.send({"sender@example.org", {"member@example.net"}, message(row.name)});
        worked = outcome.result == SmtpOutcome::Accepted;
        error = outcome.errorCode;
        errorText = outcome.errorText;
    } else {
        const Pop3Security security = row.transport == TlsCase::Pop3s      ? Pop3Security::Implicit
                                      : row.transport == TlsCase::Pop3Stls ? Pop3Security::StartTls
                                                                           : Pop3Security::StartTlsIfOffered;
        Pop3Server server = pop3Server(security);
        server.host = host;
        Pop3Client client(server);
        worked = client.login();
        error = client.lastError();
        errorText = client.lastErrorText();
    }
    if (row.works) {
        EXPECT_TRUE(worked) << errorText.toStdString();
    } else {
        EXPECT_FALSE(worked);
        EXPECT_EQ(error, MailError::TlsFailed)
            << mailErrorName(error).toStdString() << ": " << errorText.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Transports, MailTls,
    testing::Values(TlsCase{"SmtpStarttlsTrusted", TlsCase::SmtpStarttls, false, true, true},
                    TlsCase{"SmtpStarttlsUntrusted", TlsCase::SmtpStarttls, false, false, false},
                    TlsCase{"SmtpStarttlsWrongName", TlsCase::SmtpStarttls, true, true, false},
                    TlsCase{"SmtpsTrusted", TlsCase::Smtps, false, true, true},
                    TlsCase{"SmtpsUntrusted", TlsCase::Smtps, false, false, false},
                    TlsCase{"SmtpsWrongName", TlsCase::Smtps, true, true, false},
                    TlsCase{"Pop3StlsTrusted", TlsCase::Pop3Stls, false, true, true},
                    TlsCase{"Pop3StlsUntrusted", TlsCase::Pop3Stls, false, false, false},
                    TlsCase{"Pop3StlsWrongName", TlsCase::Pop3Stls, true, true, false},
                    TlsCase{"Pop3StlsIfOfferedUntrusted", TlsCase::Pop3StlsIfOffered, false, false, false},
                    TlsCase{"Pop3sTrusted", TlsCase::Pop3s, false, true, true},
                    TlsCase{"Pop3sUntrusted", TlsCase::Pop3s, false, false, false},
                    TlsCase{"Pop3sWrongName", TlsCase::Pop3s, true, true, false}),
    [](const testing::TestParamInfo<TlsCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace zelt::platform::mail
