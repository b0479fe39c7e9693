#include "http_test_server.h"
#include "test_peers.h"
#include "waiting.h"

#include "texts/composition.h"
#include "texts/say_project.h"
#include "ui/html/insert_windows.h"
#include "ui/html/link_check.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using zelt::test::HttpTestServer;
using zelt::ui::html::LinkCheck;

namespace {

struct Shown
{
    QString text;
    QColor colour;
    bool validateEnabled = false;
};

QLabel *resultLine(const zelt::ui::html::HTMLHelperWindow &window)
{
    return window.control<QLabel>(u"STVerifyLinkResult"_s);
}

// Waits until the window has shown the end of its check: its poller stops once it has put up the verdict,
// hidden the wheel and let Validate be used again. Counts the looks that found the wheel shown.
bool waitForTheVerdict(const zelt::ui::html::HTMLHelperWindow &window, int *wheelShown = nullptr)
{
    const auto *poller = window.findChild<QTimer *>(u"TimerVerifyLink"_s);
    const auto *wheel = window.findChild<QWidget *>(u"PWTaskRunning"_s);
    if (!poller || !wheel) {
        ADD_FAILURE() << "the window has no poller or no wheel";
        return false;
    }
    return QTest::qWaitFor(
        [&] {
            if (wheelShown && wheel->isVisible())
                ++*wheelShown;
            return !poller->isActive();
        },
        zelt::test::kStateWaitMs);
}

// Validates address in a fresh window of the given kind and waits until the window shows the verdict.
template <typename Window> Shown validate(const QString &address, int *wheelShown = nullptr)
{
    Window window;
    window.show();
    window.template control<QLineEdit>(u"TFLink"_s)->setText(address);
    auto *validateButton = window.template control<QAbstractButton>(u"BBVerifyLink"_s);
    validateButton->click();
    EXPECT_EQ(resultLine(window)->text(), SayProject::ValidatingLinks());
    EXPECT_TRUE(waitForTheVerdict(window, wheelShown));
    const QLabel *line = resultLine(window);
    return {line->text(), line->palette().color(QPalette::WindowText), validateButton->isEnabled()};
}

class LinkCheckTest : public ::testing::Test
{
protected:
    void TearDown() override { qunsetenv("ZELT_HTTP_CA_FILE"); }
};

// Each kind of answer gets its verdict, text and colour; redirects are not followed.
TEST_F(LinkCheckTest, answersGetTheirVerdicts)
{
    HttpTestServer server;
    ASSERT_TRUE(server.isListening());
    server.setReply("/ok", {200, "hello"});
    server.setReply("/empty", {200, ""});
    server.setReply("/created", {201, "made"});
    server.setReply("/moved", {302, "see there", {{"Location", "/elsewhere"}}});
    server.setReply("/moved-empty", {302, "", {{"Location", "/elsewhere"}}});
    server.setReply("/missing", {404, "not here"});
    server.setReply("/broken", {500, "oops"});
    server.setReply("/broken-empty", {500, ""});
    server.setReply("/huge", {200, QByteArray(8 * 1024 * 1024, 'x')});
    server.setReply("/slow", {200, "abcdefgh", {}, 0, false, 1, 200});

    const QColor green(0, 194, 144), red(255, 0, 0), grey(96, 96, 96);
    const struct
    {
        const char *path;
        QString text;
        QColor colour;
    } cases[] = {
        {"/ok", WHTMLInsertLink::SayResultOkay(), green},
        {"/empty", zelt::texts::linkCheckTimeoutText(), grey},
        {"/created", WHTMLInsertLink::SayResultOkay(), green},
        {"/moved", WHTMLInsertLink::SayResultOkay(), green},
        {"/moved-empty", zelt::texts::linkCheckTimeoutText(), grey},
        {"/missing", WHTMLInsertLink::SayResultError(), red},
        {"/broken", WHTMLInsertLink::SayResultError(), red},
        {"/broken-empty", zelt::texts::linkCheckTimeoutText(), grey},
        {"/huge", WHTMLInsertLink::SayResultOkay(), green},
        {"/slow", WHTMLInsertLink::SayResultOkay(), green},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const Shown shown = validate<WHTMLInsertLink>(server.baseUrl() + QLatin1String(c.path));
        EXPECT_EQ(shown.text, c.text);
        EXPECT_EQ(shown.colour, c.colour);
        EXPECT_TRUE(shown.validateEnabled);
    }
    EXPECT_EQ(server.requestCount("/elsewhere"), 0);
    EXPECT_EQ(server.requestCount("/moved"), 1);

    // The image window shows its own texts.
    EXPECT_EQ(validate<WHTMLInsertImage>(server.baseUrl() + u"/ok"_s).text, WHTMLInsertImage::SayResultOkay());
    EXPECT_EQ(validate<WHTMLInsertImage>(server.baseUrl() + u"/missing"_s).text,
              WHTMLInsertImage::SayResultError());
}

// Addresses that are not http or https are never requested; a refused connection and a wrong host are
// no answer.
TEST_F(LinkCheckTest, unreachableAndForeignAddressesReadAsTimeout)
{
    HttpTestServer server;
    const QString timeout = zelt::texts::linkCheckTimeoutText();
    for (const QString &address :
         {u"ftp://127.0.0.1/x"_s, u"file:///etc/passwd https://"_s, u"httpx://localhost/"_s,
          u"http://127.0.0.1:1/"_s, u"http://nonexistent.invalid/"_s}) {
        SCOPED_TRACE(address.toStdString());
        EXPECT_EQ(validate<WHTMLInsertLink>(address).text, timeout);
    }
    EXPECT_EQ(server.totalRequests(), 0);
}

// A server that never answers ends the check after the transfer time-out; the busy wheel shows while
// it waits and the window stays usable.
TEST_F(LinkCheckTest, silenceEndsAfterTheTimeOutWithTheWheelShown)
{
    HttpTestServer server;
    HttpTestServer::Reply silent;
    silent.silent = true;
    server.setReply("/silent", silent);
    int wheelTicks = 0;
    QElapsedTimer took;
    took.start();
    const Shown shown = validate<WHTMLInsertLink>(server.baseUrl() + u"/silent"_s, &wheelTicks);
    EXPECT_EQ(shown.text, zelt::texts::linkCheckTimeoutText());
    EXPECT_GE(took.elapsed(), LinkCheck::kTimeoutMs - 500);
    EXPECT_GT(wheelTicks, 0);
}

// TLS is verified: the test CA is trusted only through its setting, a wrong host name never.
TEST_F(LinkCheckTest, certificatesAreVerified)
{
    const auto *peers = zelt::test::TestPeers::get();
    ASSERT_TRUE(peers);
    HttpTestServer localhost(HttpTestServer::Tls::Localhost, peers->runDir);
    HttpTestServer wrongHost(HttpTestServer::Tls::WrongHost, peers->runDir);
    ASSERT_TRUE(localhost.isListening() && wrongHost.isListening());
    for (HttpTestServer *server : {&localhost, &wrongHost})
        server->setReply("/ok", {200, "hello"});

    EXPECT_EQ(validate<WHTMLInsertLink>(localhost.baseUrl() + u"/ok"_s).text, zelt::texts::linkCheckTimeoutText());
    qputenv("ZELT_HTTP_CA_FILE", peers->caFile.toUtf8());
    EXPECT_EQ(validate<WHTMLInsertLink>(localhost.baseUrl().toUpper().replace(u"LOCALHOST"_s, u"localhost"_s) +
                                        u"/ok"_s)
                  .text,
              WHTMLInsertLink::SayResultOkay());
    EXPECT_EQ(validate<WHTMLInsertLink>(wrongHost.baseUrl() + u"/ok"_s).text, zelt::texts::linkCheckTimeoutText());
    EXPECT_EQ(wrongHost.totalRequests(), 0);
}

// The latest check wins: a second Validate aborts the first request, whose verdict never shows.
TEST_F(LinkCheckTest, theLatestCheckWins)
{
    HttpTestServer server;
    HttpTestServer::Reply slowError;
    slowError.status = 404;
    slowError.body = "late";
    slowError.delayMs = 1500;
    server.setReply("/slow-missing", slowError);
    server.setReply("/ok", {200, "hello"});

    WHTMLInsertLink window;
    window.show();
    auto *link = window.control<QLineEdit>(u"TFLink"_s);
    auto *validateButton = window.control<QAbstractButton>(u"BBVerifyLink"_s);
    link->setText(server.baseUrl() + u"/slow-missing"_s);
    validateButton->click();
    link->setText(server.baseUrl() + u"/ok"_s);
    ASSERT_TRUE(validateButton->isEnabled());
    validateButton->click();
    ASSERT_TRUE(waitForTheVerdict(window));
    EXPECT_EQ(resultLine(window)->text(), WHTMLInsertLink::SayResultOkay());
    // Past the time the first answer would have come, it has not shown either.
    QTest::qWait(slowError.delayMs + 1000);
    EXPECT_EQ(resultLine(window)->text(), WHTMLInsertLink::SayResultOkay());
}

// Completion and the Validate switch of the address field.
TEST(LinkWindowFields, completionAndValidateAvailability)
{
    WHTMLInsertLink window;
    auto *link = window.control<QLineEdit>(u"TFLink"_s);
    auto *validateButton = window.control<QAbstractButton>(u"BBVerifyLink"_s);
    EXPECT_FALSE(validateButton->isEnabled());
    for (const auto &[text, on] : {std::pair{"", false}, std::pair{"HTTP://", false}, std::pair{"https://", false},
                                   std::pair{"h", true}, std::pair{"http://a", true}}) {
        link->setText(QLatin1String(text));
        EXPECT_EQ(validateButton->isEnabled(), on) << text;
    }
    const struct
    {
        const char *typed, *completed;
    } addresses[] = {
        {"", "http://"},
        {"example.org", "http://example.org"},
        {"ftp://x", "http://ftp://x"},
        {"HTTPsomething", "HTTPsomething"},
        {"see https://x", "see https://x"},
    };
    for (const auto &a : addresses) {
        link->setText(QLatin1String(a.typed));
        window.VerifyUserInput();
        EXPECT_EQ(link->text(), QLatin1String(a.completed)) << a.typed;
    }
    auto *title = window.control<QLineEdit>(u"TFTitle"_s);
    title->setText(u"  "_s);
    window.VerifyUserInput();
    EXPECT_EQ(title->text(), u"  "_s);
}

} // namespace
