#include "app/app.h"
#include "app/my_identity.h"
#include "http_test_server.h"
#include "platform/app_state.h"
#include "platform/log.h"
#include "test_peers.h"
#include "ui/aux/aux_windows.h"
#include "ui/aux/wabout_me.h"
#include "ui/aux/wupdates_check.h"
#include "ui/common/document_window.h"
#include "waiting.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <optional>
#include <stop_token>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using zelt::test::HttpTestServer;
using zelt::test::kStateWaitMs;

namespace {

QString desktop()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

QStringList logText()
{
    QFile file(MyLog::logFilePath(0));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n');
}

TEST(UpdatesCheckResult, readsTheFirstReleaseOfA200PageAndComparesItsNumber)
{
    struct Case
    {
        bool network;
        int status;
        const char *body;
        const char *error;
        bool available;
        const char *latest;
    };
    const Case cases[] = {
        {true, 0, "", "Network", false, nullptr},
        {false, 200, "<p>ZELT1978</p>", "Success", true, "ZELT1978"},
        {false, 200, "ZELT1977", "Success", false, "ZELT1977"},
        {false, 200, "ZELT1976 and later ZELT1980", "Success", false, "ZELT1976"},
        // Release numbers, not texts: ten thousand follows 1977, leading zeros count for nothing.
        {false, 200, "ZELT10000", "Success", true, "ZELT10000"},
        {false, 200, "ZELT19780", "Success", true, "ZELT19780"},
        {false, 200, "ZELT2000", "Success", true, "ZELT2000"},
        {false, 200, "ZELT01977", "Success", false, "ZELT01977"},
        {false, 200, "ZELT0001978", "Success", true, "ZELT0001978"},
        {false, 200, "ZELT0999", "Success", false, "ZELT0999"},
        {false, 200, "ZELT123456789012345678901234567890", "Success", true, "ZELT123456789012345678901234567890"},
        {false, 200, "ZELT197 only", "Contents", false, nullptr},
        {false, 200, "", "Contents", false, nullptr},
        {false, 404, "ZELT1978", "Contents", false, nullptr},
        {false, 302, "ZELT1978", "Contents", false, nullptr},
    };
    for (const Case &c : cases) {
        const QVariantMap result = MyIdentity::UpdatesCheckResult(c.network, 99, c.status, QByteArray(c.body));
        EXPECT_EQ(result.value(u"Error"_s).toString(), QString::fromLatin1(c.error)) << c.body;
        EXPECT_EQ(result.value(u"UpdateAvailable"_s).toBool(), c.available) << c.body;
        EXPECT_EQ(result.value(u"LatestSoftwareRelease"_s).toString(), QString::fromLatin1(c.latest)) << c.body;
        EXPECT_EQ(result.contains(u"DownloadFile"_s), c.available);
        EXPECT_EQ(result.value(u"CurrentSoftwareRelease"_s).toString(), u"ZELT1977"_s);
    }
    EXPECT_EQ(MyIdentity::UpdatesCheckResult(false, 0, 200, "ZELT1978").value(u"DownloadFile"_s).toString(),
              u"ZELT_SoftwarePackage_AppIB.zip"_s);
}

// The product page decides which package is offered, so the maker's server is reached over HTTPS only:
// a setting naming anything else is refused for the built-in server.
TEST(MakerWebServer, takesOnlyAnHttpsServerFromTheSetting)
{
    struct Case
    {
        const char *setting;
        const char *server;
    };
    const Case cases[] = {
        {"https://localhost:4433", "https://localhost:4433"},
        {"https://updates.example.org/", "https://updates.example.org"},
        {"HTTPS://updates.example.org", "https://updates.example.org"},
        {"http://updates.example.org", "https://www.zelt.example"},
        {"ftp://updates.example.org", "https://www.zelt.example"},
        {"updates.example.org", "https://www.zelt.example"},
        {"https://", "https://www.zelt.example"},
        {"https://updates.example.org/elsewhere", "https://www.zelt.example"},
        {"https://ann:s3cret-pw@updates.example.org", "https://www.zelt.example"},
    };
    for (const Case &c : cases) {
        qputenv("ZELT_MAKER_WEB_SERVER", c.setting);
        EXPECT_EQ(App::MakerWebServer().toStdString(), c.server) << c.setting;
        EXPECT_TRUE(MyIdentity::ProductPageUrl().startsWith(QString::fromLatin1(c.server) + u'/')) << c.setting;
    }
    qunsetenv("ZELT_MAKER_WEB_SERVER");
    EXPECT_EQ(App::MakerWebServer(), u"https://www.zelt.example"_s);
    // A refused address is named in the log without the password it carried.
    EXPECT_TRUE(logText().join(u'\n').contains(u"https://updates.example.org is not used"_s));
    EXPECT_FALSE(logText().join(u'\n').contains(u"s3cret-pw"_s));
}

// A refused setting may carry a password in any of its parts: the log names its scheme and host when
// both parse, else only "the configured address".
TEST(MakerWebServer, namesARefusedSettingInTheLogByItsSchemeAndHostOnly)
{
    struct Case
    {
        const char *setting;
        const char *named;
    };
    const Case cases[] = {
        {"user:s3cret@www.example.org", "the configured address"},
        {"https:/user:s3cret@www.example.org", "the configured address"},
        {"https:user:s3cret@www.example.org", "the configured address"},
        {"https://user:s3cret@www.example.org/path", "https://www.example.org"},
        {"https://www.example.org/?password=s3cret", "https://www.example.org"},
        {"https://www.example.org/#s3cret", "https://www.example.org"},
        {"https://www.example.org/s3cret", "https://www.example.org"},
        {"http://user:s3cret@www.example.org:8080", "http://www.example.org"},
        {"https://user:s3 cret@www.example.org", "the configured address"},
    };
    for (const Case &c : cases) {
        QFile::remove(MyLog::logFilePath(0));
        qputenv("ZELT_MAKER_WEB_SERVER", c.setting);
        EXPECT_EQ(App::MakerWebServer(), u"https://www.zelt.example"_s) << c.setting;
        const QString log = logText().join(u'\n');
        EXPECT_TRUE(
            log.contains(u"App.MakerWebServer: The maker's web server must be an https:// address; "_s +
                         QLatin1String(c.named) + u" is not used."_s))
            << c.setting << "\n"
            << log.toStdString();
        EXPECT_FALSE(log.contains(u"s3cret"_s) || log.contains(u"s3 cret"_s) || log.contains(u"s3%20cret"_s))
            << c.setting << "\n"
            << log.toStdString();
    }
    qunsetenv("ZELT_MAKER_WEB_SERVER");
}

TEST(UpdatesScheduler, isDueThirtyDaysAfterTheLastCheckWhenSwitchedOn)
{
    App::ConfigDetails().set(u"LastUpdateSearchDate"_s, u"2010-01-31 10:00:00"_s);
    App::ConfigDetails().set(u"UpdateAutoSearch"_s, true);
    const QDateTime due(QDate(2010, 3, 2), QTime(10, 0, 0));
    EXPECT_TRUE(MyIdentity::UpdatesScheduler(30, due));
    EXPECT_FALSE(MyIdentity::UpdatesScheduler(30, due.addSecs(-1)));
    App::ConfigDetails().set(u"UpdateAutoSearch"_s, u"False"_s);
    EXPECT_FALSE(MyIdentity::UpdatesScheduler(30, due.addDays(400)));
    App::ConfigDetails().reset();
}

TEST(Placement, topAtFifteenPerCentAndCentredAcross)
{
    EXPECT_EQ(zelt::ui::dialogPlacement(QSize(1280, 900), 800), QPoint(240, 135));
}

// The product page and the package come from a local HTTPS server that uses the test peers' CA.
class UpdatesOverHttps : public ::testing::Test
{
protected:
    void SetUp() override
    {
        peers = zelt::test::TestPeers::get();
        ASSERT_TRUE(peers);
        server = std::make_unique<HttpTestServer>(HttpTestServer::Tls::Localhost, peers->runDir);
        ASSERT_TRUE(server->isListening());
        qputenv("ZELT_HTTP_CA_FILE", peers->caFile.toUtf8());
        qputenv("ZELT_MAKER_WEB_SERVER", server->baseUrl().toUtf8());
        ASSERT_TRUE(MyLog::Rotate());
        ASSERT_TRUE(MyIdentity::DatabaseCreate());
        // Answers may take long on a busy machine; the cases of silence set short time-outs of their own.
        WUpdatesCheck::checkTimeoutMs() = kStateWaitMs;
        WUpdatesCheck::downloadStallMs() = kStateWaitMs;
        QDir(desktop()).removeRecursively();
        QDir().mkpath(desktop());
    }
    void TearDown() override
    {
        delete WUpdatesCheck::current();
        qunsetenv("ZELT_HTTP_CA_FILE");
        qunsetenv("ZELT_MAKER_WEB_SERVER");
        App::ConfigDetails().reset();
    }

    static QVariantMap checkOnWorker(int timeoutMs)
    {
        QVariantMap result;
        QThread *worker = QThread::create([&] { result = MyIdentity::UpdatesCheck(timeoutMs); });
        worker->start();
        EXPECT_TRUE(QTest::qWaitFor([&] { return worker->isFinished(); }, timeoutMs + kStateWaitMs));
        delete worker;
        return result;
    }

    void offer(const QByteArray &package, HttpTestServer::Reply packageReply = {})
    {
        server->setReply("/BusinessSoftware/ORVIRedidazaStudioRuruzur/", {200, "<h1>Latest: ZELT1978</h1>"});
        packageReply.body = package;
        server->setReply("/Downloads/BusinessSoftware/ZELT/ZELT_SoftwarePackage_AppIB.zip", packageReply);
    }

    // Opens the window and waits for the state the check leads to.
    WUpdatesCheck &openAndWait(int state)
    {
        WUpdatesCheck::showWindow();
        WUpdatesCheck *window = WUpdatesCheck::current();
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->WorkflowStatus() == state; }, kStateWaitMs))
            << "state " << window->WorkflowStatus();
        window->TimerThreadWorkflow_Action(); // the display tick that shows that state
        return *window;
    }

    QStringList desktopFiles() const
    {
        return QDir(desktop()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    const zelt::test::TestPeers *peers = nullptr;
    std::unique_ptr<HttpTestServer> server;
};

TEST_F(UpdatesOverHttps, theCheckStoresItsDateAndNeedsATrustedServer)
{
    App::ConfigDetails().set(u"LastUpdateSearchDate"_s, u"2000-01-01 00:00:00"_s);
    server->setReply("/BusinessSoftware/ORVIRedidazaStudioRuruzur/", {200, "ZELT1978"});
    QVariantMap result = checkOnWorker(kStateWaitMs);
    EXPECT_EQ(result.value(u"Error"_s).toString(), u"Success"_s);
    EXPECT_TRUE(result.value(u"UpdateAvailable"_s).toBool());
    EXPECT_NE(App::ConfigDetails().text(u"LastUpdateSearchDate"_s), u"2000-01-01 00:00:00"_s);
    EXPECT_TRUE(logText().join(u'\n').contains(u"Info | Searching for new software releases."_s));

    // Silence past the time-out, and a server whose certificate is not trusted, are network errors.
    server->setReply("/BusinessSoftware/ORVIRedidazaStudioRuruzur/", {.silent = true});
    EXPECT_EQ(checkOnWorker(500).value(u"Error"_s).toString(), u"Network"_s);
    qunsetenv("ZELT_HTTP_CA_FILE");
    server->setReply("/BusinessSoftware/ORVIRedidazaStudioRuruzur/", {200, "ZELT1978"});
    EXPECT_EQ(checkOnWorker(kStateWaitMs).value(u"Error"_s).toString(), u"Network"_s);
}

// The program's end asks a check to stop at whatever step it is. A stop asked as a step begins ends the
// check there: no later step begins, it reports nothing and logs nothing more, no request goes out before
// the wait, and the date is stored only when the stop came after that.
TEST_F(UpdatesOverHttps, aStopAskedAsAStepBeginsEndsTheCheckThere)
{
    using Step = MyIdentity::UpdatesCheckStep;
    const QList<Step> steps = {Step::Announce,           Step::StoreDate,   Step::SetUpTls,
                               Step::MakeNetworkManager, Step::SendRequest, Step::WaitForReply};
    const QString earlier = u"2000-01-01 00:00:00"_s;
    const QString searching = u" | Info | Searching for new software releases."_s;
    server->setReply("/BusinessSoftware/ORVIRedidazaStudioRuruzur/", {.silent = true});
    // No step: the stop was asked before the check began.
    QList<std::optional<Step>> stops = {std::nullopt};
    for (const Step step : steps)
        stops.append(step);
    for (const std::optional<Step> stopAt : std::as_const(stops)) {
        SCOPED_TRACE(stopAt ? int(*stopAt) : -1);
        App::ConfigDetails().set(u"LastUpdateSearchDate"_s, earlier);
        ASSERT_TRUE(MyIdentity::ConfigSave(true));
        const qsizetype logged = logText().size();
        std::stop_source stop;
        if (!stopAt)
            stop.request_stop();
        QList<Step> begun;
        QVariantMap result{{u"Error"_s, u"not returned"_s}};
        // The check's own time-out is far beyond the wait: only a check that sees the stop ends in time.
        QThread *worker = QThread::create([&] {
            result = MyIdentity::UpdatesCheck(10 * kStateWaitMs, stop.get_token(), [&](Step step) {
                begun.append(step);
                if (step == stopAt)
                    stop.request_stop();
            });
        });
        worker->start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return worker->isFinished(); }, kStateWaitMs));
        delete worker;

        EXPECT_TRUE(result.isEmpty()) << result.value(u"Error"_s).toString().toStdString();
        EXPECT_EQ(begun, stopAt ? steps.mid(0, steps.indexOf(*stopAt) + 1) : QList<Step>());
        QStringList lines = logText().mid(logged - 1);
        lines.removeAll(QString());
        EXPECT_EQ(lines.size(), stopAt ? 1 : 0) << lines.join(u'\n').toStdString();
        EXPECT_TRUE(lines.isEmpty() || lines.constFirst().endsWith(searching))
            << lines.join(u'\n').toStdString();
        if (!stopAt || *stopAt < Step::WaitForReply) {
            EXPECT_EQ(server->totalRequests(), 0);
        }
        const bool stored = stopAt && *stopAt > Step::StoreDate;
        EXPECT_EQ(App::ConfigDetails().text(u"LastUpdateSearchDate"_s) != earlier, stored);
        const std::optional<MyIdentity::SettingsRows> rows =
            MyIdentity::ReadSettingsFile(MyIdentity::SettingsDatabasePath());
        ASSERT_TRUE(rows);
        EXPECT_EQ(rows->value(u"LastUpdateSearchDate"_s) != earlier, stored);
    }
}

TEST_F(UpdatesOverHttps, downloadsTheCompletePackageToAFreeDesktopName)
{
    const QByteArray package(3 * 1024 * 1024 + 17, 'p');
    offer(package, {.trickleBytes = 512 * 1024, .trickleMs = 30});
    WUpdatesCheck &window = openAndWait(10);
    auto *action = window.findChild<QPushButton *>(u"BBAction"_s);
    EXPECT_EQ(action->text(), WUpdatesCheck::SayButtonStartDownload());
    EXPECT_TRUE(action->isEnabled());
    EXPECT_EQ(window.findChild<QLabel *>(u"LHeadline"_s)->text(), WUpdatesCheck::SayHeadlineFoundUpdate());

    // An earlier package of that name stays as it is.
    QFile earlier(QDir(desktop()).filePath(u"ZELT_SoftwarePackage_AppIB.zip"_s));
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("old");
    earlier.close();

    action->click();
    EXPECT_EQ(window.WorkflowStatus(), 11);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.WorkflowStatus() == 12; }, kStateWaitMs));
    window.TimerThreadWorkflow_Action();
    EXPECT_EQ(action->text(), WUpdatesCheck::SayButtonComplete());
    EXPECT_EQ(window.findChild<QPushButton *>(u"BBCancel"_s)->text(), u"Close"_s);
    EXPECT_TRUE(window.findChild<QLabel *>(u"LDownloadStatus"_s)->text().isEmpty());
    const QString target = QDir(desktop()).filePath(u"ZELT_SoftwarePackage_AppIB (2).zip"_s);
    EXPECT_EQ(window.DownloadItem(), target);
    QFile downloaded(target);
    ASSERT_TRUE(downloaded.open(QIODevice::ReadOnly));
    EXPECT_EQ(downloaded.readAll(), package);
    const QFileDevice::Permissions modeBits = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                              QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                              QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(downloaded.permissions() & modeBits,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    EXPECT_EQ(desktopFiles(), (QStringList{u"ZELT_SoftwarePackage_AppIB (2).zip"_s, u"ZELT_SoftwarePackage_AppIB.zip"_s}));
    EXPECT_EQ(WUpdatesCheck::megabytes(5242880), u"5.0"_s);
    EXPECT_EQ(WUpdatesCheck::megabytes(524288), u".5"_s);
}

// The server sends half of a 10 MB package and holds the connection: the bar and the amount show every
// byte that has arrived. The last two pieces come after a pause, the second soon after the first, as
// data comes after a stall, when the network layer's own progress signal is held back.
TEST_F(UpdatesOverHttps, theBarAndTheAmountShowEveryByteReceivedWhileTheServerPauses)
{
    WUpdatesCheck::downloadStallMs() = 60000;
    offer(QByteArray(5242880, 'p'), {.announcedLength = 10485760,
                                     .pieces = {{4980736, 0}, {131072, 1000}, {131072, 20}},
                                     .holdAfterBody = true});
    WUpdatesCheck &window = openAndWait(10);
    auto *bar = window.findChild<QProgressBar *>(u"PBDownloadStatus"_s);
    auto *amount = window.findChild<QLabel *>(u"LDownloadStatus"_s);
    window.findChild<QPushButton *>(u"BBAction"_s)->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() == 50 && amount->text() == u"5.0 MB / 10.0 MB"_s; },
                                kStateWaitMs))
        << bar->value() << " " << amount->text().toStdString();
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(window.WorkflowStatus(), 11);
}

TEST_F(UpdatesOverHttps, aFailedDownloadLeavesNothingBehind)
{
    struct Case
    {
        const char *what;
        HttpTestServer::Reply reply;
        int stallMs = kStateWaitMs; // how long the download may go without data
    };
    const Case cases[] = {
        {"missing package", {.status = 404, .body = "no such file"}},
        {"truncated package", {.status = 200, .body = "short", .announcedLength = 1000}},
        {"stalled package", {.status = 200, .body = "slow", .silent = true}, 1000},
    };
    for (const Case &c : cases) {
        WUpdatesCheck::downloadStallMs() = c.stallMs;
        server->setReply("/BusinessSoftware/ORVIRedidazaStudioRuruzur/", {200, "ZELT1978"});
        server->setReply("/Downloads/BusinessSoftware/ZELT/ZELT_SoftwarePackage_AppIB.zip", c.reply);
        WUpdatesCheck &window = openAndWait(10);
        window.findChild<QPushButton *>(u"BBAction"_s)->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.WorkflowStatus() == 40; }, kStateWaitMs)) << c.what;
        window.TimerThreadWorkflow_Action();
        EXPECT_FALSE(window.findChild<QPushButton *>(u"BBAction"_s)->isEnabled()) << c.what;
        EXPECT_TRUE(desktopFiles().isEmpty()) << c.what << ": " << desktopFiles().join(u", "_s).toStdString();
        delete &window;
    }
}

TEST_F(UpdatesOverHttps, theWindowShowsEachOutcomeOfTheCheck)
{
    server->setReply("/BusinessSoftware/ORVIRedidazaStudioRuruzur/", {200, "ZELT1977"});
    WUpdatesCheck *window = &openAndWait(30);
    EXPECT_FALSE(window->findChild<QPushButton *>(u"BBAction"_s)->isEnabled());
    EXPECT_EQ(window->findChild<QLabel *>(u"LHeadline"_s)->text(), WUpdatesCheck::SayHeadlineLatestRelease());
    // Showing it again starts no second check.
    const int before = server->totalRequests();
    WUpdatesCheck::showWindow();
    QTest::qWait(200);
    EXPECT_EQ(server->totalRequests(), before);
    delete window;

    server->setReply("/BusinessSoftware/ORVIRedidazaStudioRuruzur/", {200, "nothing here"});
    window = &openAndWait(41);
    EXPECT_EQ(window->findChild<QPushButton *>(u"BBAction"_s)->text(), WUpdatesCheck::SayButtonVisitWebsite());
    delete window;

    server->setReply("/BusinessSoftware/ORVIRedidazaStudioRuruzur/", {503, "ZELT1978"});
    delete &openAndWait(41);
    server->setReply("/BusinessSoftware/ORVIRedidazaStudioRuruzur/", {.silent = true});
    // Closing during the check does not wait for it: the check would wait far longer than the test.
    WUpdatesCheck::checkTimeoutMs() = 10 * kStateWaitMs;
    WUpdatesCheck::showWindow();
    QElapsedTimer closing;
    closing.start();
    WUpdatesCheck::current()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_LT(closing.elapsed(), kStateWaitMs);
    EXPECT_EQ(WUpdatesCheck::current(), nullptr);
    // Silence past the check's time-out is a network error.
    WUpdatesCheck::checkTimeoutMs() = 2000;
    window = &openAndWait(40);
    EXPECT_EQ(window->findChild<QLabel *>(u"LMessage"_s)->text(), WUpdatesCheck::SayTextErrorNetwork());
}

TEST_F(UpdatesOverHttps, aboutShowsTheReleaseAndFirstLaunchAndOpensTheUpdateWindow)
{
    App::ConfigDetails().set(u"AppInitialExecutionDate"_s, u"2011-03-05 14:30:00"_s);
    server->setReply("/BusinessSoftware/ORVIRedidazaStudioRuruzur/", {200, "ZELT1977"});
    WAboutMe::showWindow();
    WAboutMe *about = WAboutMe::current();
    ASSERT_TRUE(about);
    WAboutMe::showWindow();
    EXPECT_EQ(WAboutMe::current(), about);
    EXPECT_EQ(about->findChild<QLabel *>(u"LText1"_s)->text(),
              u"Installed version: ZELT1977\nApplication's first launch was on "_s +
                  QLocale::system().toString(QDate(2011, 3, 5), QLocale::LongFormat) + u"."_s);
    EXPECT_EQ(about->findChild<QLabel *>(u"LSoftware"_s)->text(), MyIdentity::FullName());
    zelt::ui::RegisterAuxiliaryWindows();
    about->findChild<QPushButton *>(u"BBUpdatesCheck"_s)->click();
    ASSERT_TRUE(WUpdatesCheck::current());
    EXPECT_TRUE(about->isVisible());
    EXPECT_TRUE(
        QTest::qWaitFor([] { return WUpdatesCheck::current()->WorkflowStatus() == 30; }, kStateWaitMs));
    about->close();
}

} // namespace
