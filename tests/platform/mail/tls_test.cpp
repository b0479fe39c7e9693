// The POP3 client checks the certificate chain and the host name, for every way it encrypts; the SMTP
// sender's checks are in smtp_queue_sender_test.cpp (SmtpQueueSenderSecurity).

#include "mail_test_support.h"

namespace zelt::platform::mail {
namespace {

// One table row: a name for the test, the POP3 encryption mode, whether to connect by IP address,
// whether the test CA stays trusted, and whether login must succeed.
struct TlsCase
{
    const char *name;
    // Mapped onto Pop3Security in the test body; any value that is neither Pop3s nor Pop3Stls
    // becomes StartTlsIfOffered.
    enum Transport
    {
        Pop3Stls,
        Pop3StlsIfOffered,
        Pop3s
    } transport;
    // The certificate names "localhost" only.
    bool byAddress;
    // When false, the test clears ZELT_MAIL_CA_FILE before the login.
    bool trustTestCa;
    bool works;
};

// Lets gtest print a row by its name instead of dumping its bytes.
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

    const Pop3Security security = row.transport == TlsCase::Pop3s      ? Pop3Security::Implicit
                                  : row.transport == TlsCase::Pop3Stls ? Pop3Security::StartTls
                                                                       : Pop3Security::StartTlsIfOffered;
    Pop3Server server = pop3Server(security);
    server.host = host;
    Pop3Client client(server);
    // Error code and text are read right after the login so that a failing row can report them.
    const bool worked = client.login();
    const MailError error = client.lastError();
    const QString errorText = client.lastErrorText();
    if (row.works) {
        EXPECT_TRUE(worked) << errorText.toStdString();
    } else {
        EXPECT_FALSE(worked);
        // A refused certificate must surface as TlsFailed, not as another error such as a failed
        // login.
        EXPECT_EQ(error, MailError::TlsFailed)
            << mailErrorName(error).toStdString() << ": " << errorText.toStdString();
    }
}

// The lambda makes each row's name the test suffix. The StartTlsIfOffered row must still fail with
// TlsFailed under an untrusted CA rather than log in.
INSTANTIATE_TEST_SUITE_P(
    Transports, MailTls,
    testing::Values(TlsCase{"Pop3StlsTrusted", TlsCase::Pop3Stls, false, true, true},
                    TlsCase{"Pop3StlsUntrusted", TlsCase::Pop3Stls, false, false, false},
                    TlsCase{"Pop3StlsWrongName", TlsCase::Pop3Stls, true, true, false},
                    TlsCase{"Pop3StlsIfOfferedUntrusted", TlsCase::Pop3StlsIfOffered, false, false, false},
                    TlsCase{"Pop3sTrusted", TlsCase::Pop3s, false, true, true},
                    TlsCase{"Pop3sUntrusted", TlsCase::Pop3s, false, false, false},
                    TlsCase{"Pop3sWrongName", TlsCase::Pop3s, true, true, false}),
    [](const testing::TestParamInfo<TlsCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace zelt::platform::mail
