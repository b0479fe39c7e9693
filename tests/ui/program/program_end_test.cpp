// The program ended at once while an update check is at work. The program itself is started as a user
// starts it, on the tests' X display, with the maker's web server set to a local HTTPS server; it is
// activated by a click into its main window (the scheduled check is due) and ended by that window's close
// box. A check still waiting on the network is abandoned, and the program ends normally, every time.

#include "app_test_support.h"
#include "desktop_windows.h"
#include "http_test_server.h"
#include "test_peers.h"

#include "app/app.h"
#include "app/my_identity.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "storage/databases.h"
#include "storage/date_time.h"
#include "ui/aux/wupdates_check.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <ostream>

using namespace Qt::StringLiterals;
using zelt::test::HttpTestServer;

namespace {

const QByteArray kProductPage = "/BusinessSoftware/ORVIRedidazaStudioRuruzur/";
// The times the program is started and ended for each case: an end that races the check's thread shows
// only in some of them.
constexpr int kRuns = 20;

// Where the program is when the owner ends it.
enum class EndWhen
{
    ScheduledCheckStarted, // the scheduled check has just begun (it logs its start)
    ScheduledCheckAsked,   // the scheduled check's request has reached the server
    UpdateWindowShown,     // the scheduled check found a release; the update window has just come up
    UpdateWindowCheckAsked // the update window's own request has reached the server
};

struct EndCase
{
    const char *name;
    // The server's replies to the product page's requests in turn (the last to every later one).
    QList<HttpTestServer::Reply> replies;
    EndWhen when;
};

void PrintTo(const EndCase &c, std::ostream *out)
{
    *out << c.name;
}

const HttpTestServer::Reply kNewRelease{200, "<h1>Latest: ZELT1978</h1>"};
const HttpTestServer::Reply kSilent{.silent = true};
// A long page, a byte at a time, so the check reads all the while.
const HttpTestServer::Reply kByteAtATime{
    .status = 200, .body = QByteArray(20000, 'x') + "ZELT1978", .trickleBytes = 1, .trickleMs = 1};
// The headers and a little of the page, then nothing more for as long as the connection stays.
const HttpTestServer::Reply kHeadersThenStall{
    .status = 200, .body = "<h1>Latest", .announcedLength = 100000, .holdAfterBody = true};

const EndCase kEndCases[] = {
    {"scheduledCheckJustStarted", {kSilent}, EndWhen::ScheduledCheckStarted},
    {"scheduledCheckUnanswered", {kSilent}, EndWhen::ScheduledCheckAsked},
    {"updateWindowJustShown", {kNewRelease, kSilent}, EndWhen::UpdateWindowShown},
    {"updateWindowCheckUnanswered", {kNewRelease, kSilent}, EndWhen::UpdateWindowCheckAsked},
    {"updateWindowCheckAnsweredAByteAtATime", {kNewRelease, kByteAtATime}, EndWhen::UpdateWindowCheckAsked},
    {"updateWindowCheckStalledAfterTheHeaders",
     {kNewRelease, kHeadersThenStall},
     EndWhen::UpdateWindowCheckAsked},
};

// What Qt writes when a thread is still at work after the application object or the thread's own
// object has gone.
const QRegularExpression kThreadWarnings(
    uR"(QEventLoop: |QThread: |QObject::|QSocketNotifier: |QTimer: |QBasicTimer|without QApplication)"_s);

class ProgramEnd : public zelt::test::AppTest, public ::testing::WithParamInterface<EndCase>
{
protected:
    void SetUp() override
    {
        if (!zelt::test::desktopAvailable())
            GTEST_FAIL() << "no X display: run the tests under xvfb-run, as tools/test.sh does";
        peers = zelt::test::TestPeers::get();
        ASSERT_TRUE(peers);
        ASSERT_TRUE(App::Event_Open());
        Databases::Disconnect();
    }

    // The installation checks for updates on its own, and a check is due (each check stores its date);
    // its backup is not, so the end has nothing else to do.
    static void makeCheckDue()
    {
        App::ConfigDetails().set(u"UpdateAutoSearch"_s, true);
        App::ConfigDetails().set(u"LastUpdateSearchDate"_s, u"2000-01-01 00:00:00"_s);
        App::ConfigDetails().set(u"LastDatabaseBackup"_s, zelt::storage::sqlDateTimeNow());
        ASSERT_TRUE(MyIdentity::ConfigSave(true));
    }

    // The program as a user starts it, its update server the local one.
    void start(QProcess &program)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"ZELT_MAKER_WEB_SERVER"_s, server->baseUrl());
        environment.insert(u"ZELT_HTTP_CA_FILE"_s, peers->caFile);
        zelt::test::startProgramOnDisplay(program, QStringLiteral(ZELT_EXECUTABLE),
                                          zelt::platform::baseFolder(), environment);
    }

    bool shown(const QProcess &program, const QString &title) const
    {
        return zelt::test::shownWindowTitles(program.processId()).contains(title);
    }

    const zelt::test::TestPeers *peers = nullptr;
    std::unique_ptr<HttpTestServer> server;
};

TEST_P(ProgramEnd, anUpdateCheckStillAtWorkIsAbandonedAndTheProgramEndsNormally)
{
    const EndCase &c = GetParam();
    const QString mainTitle = MyIdentity::FullName();
    const QString updateTitle = WUpdatesCheck::SayWindowHeadline();
    for (int run = 1; run <= kRuns; ++run) {
        SCOPED_TRACE(run);
        makeCheckDue();
        // A new server: its replies go in turn from the first request on.
        server = std::make_unique<HttpTestServer>(HttpTestServer::Tls::Localhost, peers->runDir);
        ASSERT_TRUE(server->isListening());
        server->setReplies(kProductPage, c.replies);
        QFile::remove(MyLog::logFilePath(0));

        QProcess program;
        start(program);
        ASSERT_TRUE(program.waitForStarted(zelt::test::kStateWaitMs));
        ASSERT_TRUE(zelt::test::waitUntil([&] { return shown(program, mainTitle); }))
            << program.readAllStandardError().toStdString();
        ASSERT_TRUE(zelt::test::focusWindow(program.processId(), mainTitle));
        const bool reached = zelt::test::waitUntil([&] {
            switch (c.when) {
            case EndWhen::ScheduledCheckStarted:
                return zelt::test::logEntries().contains(u"Info | Searching for new software releases."_s);
            case EndWhen::ScheduledCheckAsked:
                return server->requestCount(kProductPage) >= 1;
            case EndWhen::UpdateWindowShown:
                return shown(program, updateTitle);
            case EndWhen::UpdateWindowCheckAsked:
                return server->requestCount(kProductPage) >= 2;
            }
            return false;
        });
        ASSERT_TRUE(reached) << zelt::test::logEntries().join(u'\n').toStdString();
        ASSERT_TRUE(zelt::test::closeWindow(program.processId(), mainTitle));

        ASSERT_TRUE(program.waitForFinished(zelt::test::kStateWaitMs));
        const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << errors.toStdString();
        EXPECT_EQ(program.exitCode(), 0) << errors.toStdString();
        EXPECT_FALSE(errors.contains(kThreadWarnings)) << errors.toStdString();
        const QStringList entries = zelt::test::logEntries();
        EXPECT_EQ(entries.value(entries.size() - 1), u"Info | Goodbye."_s)
            << entries.join(u'\n').toStdString();
        // No thread of the program outlasted the end's wait.
        EXPECT_EQ(entries.filter(u"App.EndProgramThreads"_s), QStringList())
            << entries.join(u'\n').toStdString();
        if (HasFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Checks, ProgramEnd, ::testing::ValuesIn(kEndCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
