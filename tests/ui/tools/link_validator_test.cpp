#include "http_test_server.h"
#include "test_peers.h"
#include "texts/say1.h"
#include "texts/say_project.h"
#include "tools_test_support.h"
#include "ui/common/controls.h"
#include "ui/tools/link_check.h"
#include "ui/tools/wvalidate_links.h"
#include "waiting.h"

#include <QLabel>
#include <QPushButton>

#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

using namespace zelt::tools;
using namespace Qt::StringLiterals;
using zelt::test::child;
using zelt::test::HttpTestServer;

namespace {

TEST(LinkCheckRule, turnsAReplyIntoOkayErrorOrTimeout)
{
    struct Case
    {
        LinkReply reply;
        const char *expected;
    };
    const Case cases[] = {
        {{200, true}, "Okay (200)\nTRUE"},   {{204, true}, "Okay (204)\nTRUE"},
        {{302, true}, "Okay (302)\nTRUE"},   {{404, true}, "Error (404)\nFALSE"},
        {{503, true}, "Error (503)\nFALSE"}, {{101, true}, "Error (101)\nFALSE"},
        {{200, false}, "Timeout\nTIMEOUT"},  {{0, false}, "Timeout\nTIMEOUT"},
    };
    for (const Case &c : cases) {
        const QString result = linkCheckResult(c.reply);
        EXPECT_EQ(result, QString::fromLatin1(c.expected));
        const auto [display, flag] = splitLinkCheckResult(result);
        EXPECT_EQ(display + QLatin1Char('\n') + flag, result);
    }
    EXPECT_EQ(withScheme(QStringLiteral("www.x.example")), QStringLiteral("http://www.x.example"));
    EXPECT_EQ(withScheme(QStringLiteral("HTTPS://x.example")), QStringLiteral("HTTPS://x.example"));
    EXPECT_EQ(withScheme(QStringLiteral("hTtP://x.example")), QStringLiteral("hTtP://x.example"));
}

class LinkValidator : public ::testing::Test
{
protected:
    void SetUp() override
    {
        peers = zelt::test::TestPeers::get();
        ASSERT_TRUE(peers);
        qputenv("ZELT_HTTP_CA_FILE", peers->caFile.toUtf8());
        WValidateLinks::linkTimeoutMs() = kLinkTimeoutMs;
    }
    void TearDown() override
    {
        if (WValidateLinks *window = WValidateLinks::current())
            delete window;
        qunsetenv("ZELT_HTTP_CA_FILE");
        WValidateLinks::linkTimeoutMs() = 0;
        WValidateLinks::linkFetcher() = {};
    }

    static QList<QStringList> rows(WValidateLinks &window)
    {
        auto *list = child<zelt::ui::ListBox>(&window, "LBLinks");
        QList<QStringList> rows;
        for (int r = 0; r < list->records()->rowCount(); ++r)
            rows.append({list->records()->text(r, 0), list->records()->text(r, 1),
                         list->records()->tag(r, 1).toString(), list->records()->text(r, 2)});
        return rows;
    }

    // Long enough for any answer on a busy machine, short enough for the silent link's wait.
    static constexpr int kLinkTimeoutMs = 4000;
    const zelt::test::TestPeers *peers = nullptr;
};

TEST_F(LinkValidator, checksEveryDistinctLinkOverHttpAndHttpsAndListsThemInOnePass)
{
    HttpTestServer plain;
    HttpTestServer secure(HttpTestServer::Tls::Localhost, peers->runDir);
    HttpTestServer wrongHost(HttpTestServer::Tls::WrongHost, peers->runDir);
    ASSERT_TRUE(plain.isListening() && secure.isListening() && wrongHost.isListening());
    plain.setReply("/ok", {200, "fine"});
    plain.setReply("/moved", {302, "elsewhere", {{"Location", "/target"}}});
    plain.setReply("/target", {200, "target"});
    plain.setReply("/missing", {404, "not here"});
    plain.setReply("/empty", {200, ""});
    plain.setReply("/silent", {.silent = true});
    // Longer in all than the time-out, but never that long without data.
    plain.setReply(
        "/slow",
        {.status = 200, .body = "slowly but surely", .trickleBytes = 3, .trickleMs = kLinkTimeoutMs / 4});
    plain.setReply("/big", {200, QByteArray(300 * 1024, 'x')});
    secure.setReply("/down", {503, "busy"});
    wrongHost.setReply("/x", {200, "never"});

    const QString hostPort = QStringLiteral("localhost:%1").arg(plain.port());
    const QStringList links = {
        hostPort + QStringLiteral("/ok"),                    // bare address: plain HTTP
        QStringLiteral("http://") + hostPort + QStringLiteral("/ok"), // the same link again
        QStringLiteral("HTTP://") + hostPort + QStringLiteral("/moved"),
        QStringLiteral("hTTp://") + hostPort + QStringLiteral("/missing"),
        QStringLiteral("HTTPS://localhost:%1/down").arg(secure.port()),
        QStringLiteral("https://localhost:%1/x").arg(wrongHost.port()),
        QStringLiteral("http://") + hostPort + QStringLiteral("/empty"),
        QStringLiteral("http://") + hostPort + QStringLiteral("/silent"),
        QStringLiteral("http://") + hostPort + QStringLiteral("/slow"),
        QStringLiteral("http://") + hostPort + QStringLiteral("/big"),
    };
    EXPECT_TRUE(WValidateLinks::ShowMe(links));
    WValidateLinks *window = WValidateLinks::current();
    ASSERT_TRUE(window);
    auto *status = child<QLabel>(window, "STStatus");
    auto *button = child<QPushButton>(window, "BBCancelClose");
    EXPECT_EQ(status->text(), SayProject::ValidatingLinks());
    EXPECT_EQ(button->text(), Say1::Cancel());
    EXPECT_TRUE(QTest::qWaitFor([&] { return child<QWidget>(window, "PWTaskRunning")->isVisible(); },
                                zelt::test::kStateWaitMs));
    EXPECT_TRUE(rows(*window).isEmpty());

    // Ten links one after another, two of them taking seconds each.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return button->text() == Say1::Close(); }, 2 * zelt::test::kStateWaitMs));
    EXPECT_EQ(status->text(), SayProject::TaskCompleted());
    EXPECT_FALSE(child<QWidget>(window, "PWTaskRunning")->isVisible());
    const QString http = QStringLiteral("http://") + hostPort;
    const QList<QStringList> expected = {
        {u"1"_s, u"Okay (200)"_s, u"TRUE"_s, http + u"/ok"_s},
        {u"2"_s, u"Okay (302)"_s, u"TRUE"_s, QStringLiteral("HTTP://") + hostPort + u"/moved"_s},
        {u"3"_s, u"Error (404)"_s, u"FALSE"_s, QStringLiteral("hTTp://") + hostPort + u"/missing"_s},
        {u"4"_s, u"Timeout"_s, u"TIMEOUT"_s, http + u"/empty"_s},
        {u"5"_s, u"Timeout"_s, u"TIMEOUT"_s, http + u"/silent"_s},
        {u"6"_s, u"Okay (200)"_s, u"TRUE"_s, http + u"/slow"_s},
        {u"7"_s, u"Okay (200)"_s, u"TRUE"_s, http + u"/big"_s},
        {u"8"_s, u"Error (503)"_s, u"FALSE"_s, QStringLiteral("HTTPS://localhost:%1/down").arg(secure.port())},
        {u"9"_s, u"Timeout"_s, u"TIMEOUT"_s, QStringLiteral("https://localhost:%1/x").arg(wrongHost.port())},
    };
    EXPECT_EQ(rows(*window), expected);
    // One request per given link, none for the redirect target or the untrusted server.
    EXPECT_EQ(plain.requestCount("/ok"), 2);
    EXPECT_EQ(plain.requestCount("/target"), 0);
    EXPECT_EQ(wrongHost.totalRequests(), 0);

    // A new check in the open window keeps the old rows until its own are ready.
    plain.setReply("/ok", {.status = 200, .body = "fine", .delayMs = 300});
    WValidateLinks::ShowMe({http + QStringLiteral("/ok")});
    EXPECT_EQ(WValidateLinks::current(), window);
    EXPECT_EQ(status->text(), SayProject::ValidatingLinks());
    EXPECT_EQ(rows(*window).size(), 9);
    ASSERT_TRUE(QTest::qWaitFor([&] { return status->text() == SayProject::TaskCompleted(); },
                                zelt::test::kStateWaitMs));
    EXPECT_EQ(rows(*window), (QList<QStringList>{{u"1"_s, u"Okay (200)"_s, u"TRUE"_s, http + u"/ok"_s}}));
}

TEST_F(LinkValidator, anEmptyListFinishesAtOnceAndClosingStopsTheWorker)
{
    WValidateLinks::ShowMe({});
    WValidateLinks *window = WValidateLinks::current();
    auto *button = child<QPushButton>(window, "BBCancelClose");
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->text() == Say1::Close(); }, zelt::test::kStateWaitMs));
    EXPECT_TRUE(rows(*window).isEmpty());

    // A request that would wait far longer than the test: only the stop ends it.
    HttpTestServer plain;
    plain.setReply("/silent", {.silent = true});
    WValidateLinks::linkTimeoutMs() = 10 * zelt::test::kStateWaitMs;
    WValidateLinks::ShowMe({plain.baseUrl() + QStringLiteral("/silent"), plain.baseUrl() + QStringLiteral("/next")});
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return plain.requestCount("/silent") == 1; }, zelt::test::kStateWaitMs));
    EXPECT_TRUE(window->isChecking());
    button->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(WValidateLinks::current(), nullptr);
    EXPECT_TRUE(
        QTest::qWaitFor([] { return WValidateLinks::workersRunning() == 0; }, zelt::test::kStateWaitMs));
    EXPECT_EQ(plain.requestCount("/next"), 0);
}

// A fetch that holds every link ending in "/held" until the test lets it go (or two minutes pass), and
// answers every other link at once with 200 and a body; it ignores the stop flag, as a worker stuck in
// a name look-up would.
struct HeldFetch
{
    std::mutex mutex;
    std::condition_variable letGo;
    bool released = false;
    QStringList fetched;
    int holding = 0;

    LinkReply operator()(const QString &url)
    {
        std::unique_lock lock(mutex);
        fetched.append(url);
        if (!url.endsWith(u"/held"_s))
            return {200, true};
        ++holding;
        letGo.wait_for(lock, std::chrono::milliseconds(2 * zelt::test::kStateWaitMs),
                       [this] { return released; });
        --holding;
        return {200, true};
    }
    int held()
    {
        std::lock_guard lock(mutex);
        return holding;
    }
    void release()
    {
        {
            std::lock_guard lock(mutex);
            released = true;
        }
        letGo.notify_all();
    }
};

// A new check and a close leave a worker that is still busy behind without waiting for it: the GUI
// thread goes on while the worker is held, the given-up check never lists a row nor fetches its next
// link, and the workers end on their own once let go.
TEST_F(LinkValidator, aNewCheckOrAClosingNeverWaitsForTheWorker)
{
    auto fetch = std::make_shared<HeldFetch>();
    WValidateLinks::linkFetcher() = [fetch](const QString &url, int, qint64, const std::atomic<bool> *) {
        return (*fetch)(url);
    };
    const QString site = u"http://links.example"_s;
    WValidateLinks::ShowMe({site + u"/held"_s, site + u"/after"_s});
    WValidateLinks *window = WValidateLinks::current();
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fetch->held() == 1; }, zelt::test::kStateWaitMs));

    // A new check while the first worker is held: it starts at once and finishes on its own.
    WValidateLinks::ShowMe({site + u"/fine"_s});
    EXPECT_EQ(fetch->held(), 1);
    auto *status = child<QLabel>(window, "STStatus");
    ASSERT_TRUE(QTest::qWaitFor([&] { return status->text() == SayProject::TaskCompleted(); },
                                zelt::test::kStateWaitMs));
    EXPECT_EQ(rows(*window), (QList<QStringList>{{u"1"_s, u"Okay (200)"_s, u"TRUE"_s, site + u"/fine"_s}}));
    EXPECT_EQ(fetch->held(), 1);
    EXPECT_TRUE(
        QTest::qWaitFor([] { return WValidateLinks::workersRunning() == 1; }, zelt::test::kStateWaitMs));

    // Closing while a second worker is held.
    WValidateLinks::ShowMe({site + u"/held"_s});
    ASSERT_TRUE(QTest::qWaitFor([&] { return fetch->held() == 2; }, zelt::test::kStateWaitMs));
    child<QPushButton>(window, "BBCancelClose")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(WValidateLinks::current(), nullptr);
    EXPECT_EQ(fetch->held(), 2);
    EXPECT_EQ(WValidateLinks::workersRunning(), 2);

    fetch->release();
    EXPECT_TRUE(
        QTest::qWaitFor([] { return WValidateLinks::workersRunning() == 0; }, zelt::test::kStateWaitMs));
    std::lock_guard lock(fetch->mutex);
    EXPECT_EQ(fetch->fetched, (QStringList{site + u"/held"_s, site + u"/fine"_s, site + u"/held"_s}));
}

} // namespace
