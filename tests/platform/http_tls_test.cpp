/*
 * Checks that applyHttpTls makes Qt network requests verify both the certificate chain and the
 * host name, and that the test CA is trusted only once ZELT_HTTP_CA_FILE names it. fetch runs one
 * blocking GET through a fresh QNetworkAccessManager and returns the error, status and body. A
 * second test checks the scripted HttpTestServer that the TLS test relies on.
 */
#include "platform/http_tls.h"
#include "waiting.h"

#include "http_test_server.h"
#include "test_peers.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>

#include <gtest/gtest.h>

using zelt::test::HttpTestServer;

namespace {

struct Fetched
{
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray body;
};

// The requests need an application object for their event loop.
void ensureApplication()
{
    // QCoreApplication keeps references to argc and argv, so both live in statics that outlast the
    // application object.
    static int argc = 1;
    static char name[] = "zelt_platform_http_tests";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

Fetched fetch(const QString &url)
{
    ensureApplication();
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    // Redirects are not followed, so a 302 comes back as is and the server counts only the path
    // asked for.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    zelt::platform::applyHttpTls(request);
    QNetworkReply *reply = manager.get(request);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    EXPECT_TRUE(finished.wait(zelt::test::kStateWaitMs));
    Fetched result{reply->error(), reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                   reply->readAll()};
    reply->deleteLater();
    return result;
}

class HttpTls : public ::testing::Test
{
protected:
    // The variable is cleared after each test, so later tests start without the test CA trusted.
    void TearDown() override { qunsetenv("ZELT_HTTP_CA_FILE"); }
};

// The certificate chain and the host name are checked; the test CA is trusted only through its setting.
TEST_F(HttpTls, verifiesTheChainAndTheHostNameAndTrustsTheTestCaOnlyThroughItsSetting)
{
    ensureApplication();
    const auto *peers = zelt::test::TestPeers::get();
    ASSERT_TRUE(peers);
    HttpTestServer localhost(HttpTestServer::Tls::Localhost, peers->runDir);
    HttpTestServer wrongHost(HttpTestServer::Tls::WrongHost, peers->runDir);
    ASSERT_TRUE(localhost.isListening() && wrongHost.isListening());
    for (HttpTestServer *server : {&localhost, &wrongHost})
        server->setReply("/page", {200, "hello"});

    const Fetched untrusted = fetch(localhost.baseUrl() + QStringLiteral("/page"));
    EXPECT_EQ(untrusted.error, QNetworkReply::SslHandshakeFailedError);

    // The same request that failed the handshake above succeeds once the CA file is set.
    qputenv("ZELT_HTTP_CA_FILE", peers->caFile.toUtf8());
    const Fetched trusted = fetch(localhost.baseUrl() + QStringLiteral("/page"));
    EXPECT_EQ(trusted.error, QNetworkReply::NoError);
    EXPECT_EQ(trusted.status, 200);
    EXPECT_EQ(trusted.body, "hello");

    const Fetched otherName = fetch(wrongHost.baseUrl() + QStringLiteral("/page"));
    EXPECT_EQ(otherName.error, QNetworkReply::SslHandshakeFailedError);
    // Even with the CA trusted, a certificate for another name fails the handshake, so no request
    // reaches wrongHost and localhost saw only the trusted fetch.
    EXPECT_EQ(wrongHost.totalRequests(), 0);
    EXPECT_EQ(localhost.requestCount("/page"), 1);
}

TEST(HttpTestServer, answersFromItsScriptAndCountsRequests)
{
    ensureApplication();
    HttpTestServer server;
    server.setReply("/moved", {302, "elsewhere", {{"Location", "/page"}}});
    const Fetched moved = fetch(server.baseUrl() + QStringLiteral("/moved"));
    EXPECT_EQ(moved.status, 302);
    const Fetched missing = fetch(server.baseUrl() + QStringLiteral("/nothing"));
    // A path with no scripted reply gets 404, and the Location of the 302 is never requested.
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(server.requestCount("/moved"), 1);
    EXPECT_EQ(server.requestCount("/page"), 0);
    EXPECT_EQ(server.totalRequests(), 2);
}

} // namespace
