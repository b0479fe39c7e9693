/*
 * Tests for the start page of the main window. The statistics texts are written by a background
 * run and shown by its poller, the activity line follows the engine registry, and the
 * remote-management button runs its start checks. The StartPage fixture fills databases, clears
 * the engine registry around each test and builds the window only in open(). Every label and
 * poller helper goes through that window, so each test calls open() before using them.
 * RemoteManagementStart reuses the fixture with one parameter per start case.
 */
#include "contents_fixture.h"
#include "modal_answerer.h"
#include "waiting.h"
#include "wmain_test_support.h"

#include "engines/engine_registry.h"
#include "platform/log.h"
#include "platform/network_status.h"
#include "ui/main/background_members.h"
#include "ui/common/controls.h"
#include "ui/main/engine_wiring.h"
#include "ui/main/start_page.h"
#include "ui/main/wmain.h"
#include "ui/progress/wthread_information.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using zelt::engines::EngineMember;
using zelt::engines::EngineRegistry;

namespace {

// Reads the first log file whole, or gives an empty string when it cannot be opened, so a later
// contains() check fails instead of throwing.
QString logText()
{
    QFile file(MyLog::logFilePath(0));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class StartPage : public zelt::test::ContentsDatabases
{
protected:
    // The registry is cleared so that engines marked active by an earlier test cannot change the
    // activity line or the busy check here.
    void SetUp() override
    {
        ContentsDatabases::SetUp();
        EngineRegistry::instance().reset();
    }
    void TearDown() override
    {
        // The window is released first, then the registry and the databases, reversing the order
        // SetUp and open() built them.
        window.reset();
        EngineRegistry::instance().reset();
        ContentsDatabases::TearDown();
    }
    // A fatal assertion inside this helper returns only from the helper, so a test calling it goes
    // on after a failed showWithPagesFilled.
    void open()
    {
        window = std::make_unique<WMain>();
        ASSERT_TRUE(zelt::test::showWithPagesFilled(*window));
    }
    // Finds a label of the open window by object name; the window must exist.
    QLabel *label(const char *name) const { return window->control<QLabel>(QString::fromLatin1(name)); }
    zelt::ui::PollTimer *statisticsPoller() const
    {
        return window->background().timer(u"TimerThreadHomeScreenStatistics"_s);
    }
    // Waits until the statistics poller has shown a run and switched itself off.
    bool statisticsShown() const
    {
        // qWaitFor returns false if the poller is still active after kStateWaitMs, which the tests
        // turn into a failed ASSERT.
        return QTest::qWaitFor([this] { return !statisticsPoller()->isActive(); }, zelt::test::kStateWaitMs);
    }
    // Each text line becomes one entry; blank lines give empty strings, so indexes count them too.
    QStringList leftLines() const { return label("Tab1STOverallStatistics2")->text().split(u'\n'); }
    QStringList rightLines() const { return label("Tab1STOverallStatistics3")->text().split(u'\n'); }

    std::unique_ptr<WMain> window;
};

TEST_F(StartPage, theStatisticsTellProfilesListsLanguagesSubscriptionsAndSettings)
{
    addList(u"News"_s);
    addList(u"Offers"_s, {}, u"TRUE"_s);
    addLanguage(u"english"_s, u"TRUE"_s);
    const QString both = u"News,OK,2010-01-01 10:00:00|Offers,OK,2010-01-01 10:00:00|"_s;
    addProfile({.email = u"a@x.org"_s, .subscribedLists = both});
    addProfile({.email = u"b@x.org"_s, .subscribedLists = both});
    addProfile({.email = u"c@x.org"_s, .status = u"BLOCKED"_s, .subscribedLists = both});
    addProfile({.email = u"d@x.org"_s, .subscribedLists = u"News,OPTIN,2010-01-01 10:00:00|"_s});
    // The settings are stored before open() so the run started with the window reads them.
    App::ConfigDetails().set(u"RemoteManagementStatus"_s, u"True"_s);
    App::ConfigDetails().set(u"RemoteManagementRunAtIntervals"_s, true);
    App::ConfigDetails().set(u"RemoteManagementInterval"_s, u"108000"_s);
    App::ConfigDetails().set(u"ScheduledRedidazaStatus"_s, false);
    open();
    ASSERT_TRUE(statisticsShown());

    const QStringList left = leftLines();
    // Guards the fixed indexes below against a shorter text.
    ASSERT_GE(left.size(), 13);
    EXPECT_EQ(left[0], u"Information about managed user profiles:"_s);
    EXPECT_EQ(left[2], u"4 total profiles are stored in database..."_s);
    EXPECT_EQ(left[3], u"     3 active profiles (75 % of total profiles)."_s);
    EXPECT_EQ(left[4], u"     1 disabled/blocked profile (25 % of total profiles)."_s);
    EXPECT_EQ(left[11], u"2 mailing lists (1 configured for internal use)."_s);
    EXPECT_EQ(left[12], u"1 language: english set as default language."_s);

    const QStringList right = rightLines();
    ASSERT_GE(right.size(), 13);
    EXPECT_EQ(right[2], u"7 total mailing list entries..."_s);
    EXPECT_EQ(right[3], u"     6 subscriptions (\u00F81.5 subscriptions for each user profile)."_s);
    EXPECT_EQ(right[4], u"     1 waiting for opt-in."_s);
    EXPECT_EQ(right[5], u"     0 waiting for opt-out."_s);
    EXPECT_EQ(right[9], u"Remote management is enabled (runs automatically every 30 minutes)."_s);
    EXPECT_EQ(right[10], u"The scheduler is disabled."_s);
    EXPECT_TRUE(right[12].startsWith(u"Last update: "_s));
}

// Without lists, languages or profiles the run still ends and says so.
TEST_F(StartPage, anEmptyDatabaseStillGivesItsStatistics)
{
    open();
    ASSERT_TRUE(statisticsShown());
    // With nothing stored the left text ends after eight lines, with no active or blocked lines
    // and an empty language name.
    EXPECT_EQ(leftLines(), QStringList({u"Information about managed user profiles:"_s, QString(),
                                        u"0 total profiles are stored in database..."_s, QString(),
                                        u"Information about available mailing lists and languages:"_s,
                                        QString(), u"0 mailing lists (0 configured for internal use)."_s,
                                        u"0 languages:  set as default language."_s}));
}

// The poller shows only the texts of the latest start; texts of an earlier run wait for nothing.
TEST_F(StartPage, thePollerNeverShowsTheTextsOfAnEarlierRun)
{
    open();
    ASSERT_TRUE(statisticsShown());
    // The dictionary the run and its poller share; the test writes its fields by hand to act as a
    // run.
    zelt::platform::SharedDictionary &handOver =
        *window->background().ThreadHomeScreenStatisticsCommunication;
    const QString shown = label("Tab1STOverallStatistics2")->text();

    // A start whose run has begun while the texts of the run before it are in place.
    const qint64 latest = handOver.integer(u"RunNumber"_s) + 1;
    handOver.set(u"RunNumber"_s, latest);
    handOver.set(u"RunStarted"_s, latest);
    handOver.set(u"StatisticsOutputPart1"_s, u"earlier run"_s);
    // Switching the poller on and emitting action() drives one poll by hand instead of waiting for
    // its timer.
    statisticsPoller()->setMode(2);
    statisticsPoller()->setEnabled(true);
    emit statisticsPoller()->action();
    // The stored text still belongs to the earlier run, since StatisticsRunNumber does not name
    // the latest one, so the label keeps its text and the poller keeps waiting.
    EXPECT_EQ(label("Tab1STOverallStatistics2")->text(), shown);
    EXPECT_TRUE(statisticsPoller()->isActive());

    // Its own texts arrive.
    handOver.set(u"StatisticsOutputPart1"_s, u"latest run"_s);
    // Once both the run number of the texts and RunEnded equal the latest start, the next poll
    // shows the text and switches the poller off.
    handOver.set(u"StatisticsRunNumber"_s, latest);
    handOver.set(u"RunEnded"_s, latest);
    emit statisticsPoller()->action();
    EXPECT_EQ(label("Tab1STOverallStatistics2")->text(), u"latest run"_s);
    EXPECT_FALSE(statisticsPoller()->isActive());
}

// Starts close together: the thread never runs twice at once, and what is shown counts everything
// stored before the last start.
TEST_F(StartPage, startsDuringARunEndWithTheCountOfTheLastStart)
{
    open();
    // Each start follows one more stored profile, so only the last start sees all five.
    for (int i = 1; i <= 5; ++i) {
        addProfile({.email = u"p%1@x.org"_s.arg(i)});
        window->background().homeScreenStatistics().start();
    }
    ASSERT_TRUE(statisticsShown());
    EXPECT_EQ(leftLines().value(2), u"5 total profiles are stored in database..."_s);
}

TEST_F(StartPage, aFailedCountLeavesTheLabelsAndIsLogged)
{
    open();
    ASSERT_TRUE(statisticsShown());
    const QString shown = label("Tab1STOverallStatistics2")->text();
    // Dropping and committing the Lists table makes the next count fail.
    ASSERT_TRUE(App::DBMailingLists().execute(u"DROP TABLE Lists"_s));
    ASSERT_TRUE(App::DBMailingLists().commit());
    window->background().homeScreenStatistics().start();
    ASSERT_TRUE(statisticsShown());
    EXPECT_EQ(label("Tab1STOverallStatistics2")->text(), shown);
    // The earlier text stays and the failure is logged as a warning naming the run.
    EXPECT_TRUE(logText().contains(u"Warning | WMain.ThreadHomeScreenStatistics_Run: DB engine error"_s));
}

TEST_F(StartPage, theActivityLineNamesEachWorkingEngineOnce)
{
    open();
    auto *line = label("Tab1STOverallStatistics1");
    // The rectangle's object name is used exactly as the window gives it.
    auto *box = window->control<zelt::ui::Rectangle>(u"Tab1Rectangel1"_s);
    const QColor idle(178, 243, 226), working(255, 250, 138);
    const QString heading = u"These background tasks are currently running:"_s;
    const QString mailing = u"\n     Sending a mailing"_s;
    const QString remote = u"\n     Remote management"_s;
    const QString exchange = u"\n     Data exchange (import/export)"_s;
    // Each case lists the active members and the expected line. Import and export share one
    // exchange line, a socket counts like its thread, and lines follow the order mailing, remote,
    // exchange whatever the order of the members.
    const struct
    {
        QList<EngineMember> active;
        QString text;
    } cases[] = {
        {{}, u"Ready to use."_s},
        {{EngineMember::ThreadDataImport, EngineMember::ThreadDataExport}, heading + exchange},
        {{EngineMember::SocketSendMailsRemoteManagement}, heading + remote},
        {{EngineMember::ThreadDataImport, EngineMember::ThreadSendMailing}, heading + mailing + exchange},
        {{EngineMember::SocketSendMailing, EngineMember::ThreadRemoteManagement,
          EngineMember::ThreadDataExport},
         heading + mailing + remote + exchange},
        // The remote-management poller alone is no working engine.
        {{EngineMember::TimerThreadRemoteManagement}, u"Ready to use."_s},
    };
    for (const auto &c : cases) {
        // Cleared per case so members of the previous case do not carry over.
        EngineRegistry::instance().reset();
        for (EngineMember member : c.active)
            EngineRegistry::instance().setActive(member, true);
        // Emitting the status poller's action recomputes the line at once.
        emit window->background().timer(u"TimerThreadHomeScreenStatus"_s)->action();
        EXPECT_EQ(line->text(), c.text);
        // The box is idle whenever the line reads Ready, including the case with only the poller
        // active, and working otherwise.
        EXPECT_EQ(box->fillColor(), c.active.isEmpty() || c.text.startsWith(u"Ready"_s) ? idle : working)
            << c.text.toStdString();
    }
}

// One start of remote management: settings over a full configuration, network state, whether
// another task is active and the notice expected.
struct RemoteStartCase
{
    // Also the test name through the name generator below, so it must stay a valid identifier.
    const char *why;
    QList<std::pair<const char *, QVariant>> settings; // over a complete mail configuration
    bool network;
    bool busy;
    QString notice; // the window shown, "" for none
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const RemoteStartCase &c, std::ostream *out)
{
    *out << c.why;
}

class RemoteManagementStart : public StartPage, public ::testing::WithParamInterface<RemoteStartCase>
{
};

// Every refusal shows its one notice and gives the button back; a start that passes the tests runs
// the window's engine on the thread ThreadRemoteManagement, whose poller shows the run in its progress
// window. With no mail server to reach the run ends with 94, and the poller's end of it gives the
// button back and switches itself off.
TEST_P(RemoteManagementStart, refusesWithItsNoticeOrRunsUntilItsEndGivesTheButtonBack)
{
    const RemoteStartCase &c = GetParam();
    // Every required setting is filled so only the case's own settings can cause a refusal.
    for (const char *key : {"SystemMailAccountAddress", "POPUserName", "POPPassword", "SMTPUserName",
                            "SMTPPassword", "AdminEMailAddress"})
        App::ConfigDetails().set(QLatin1String(key), u"set"_s);
    // Both servers point at a port on the loopback address where nothing listens, so an accepted
    // run fails on its own without any outside server.
    const quint16 port = zelt::test::closedPort();
    App::ConfigDetails().set(u"POPServerAddress"_s, u"127.0.0.1"_s);
    App::ConfigDetails().set(u"SMTPServerAddress"_s, u"127.0.0.1"_s);
    App::ConfigDetails().set(u"POPPort"_s, port);
    App::ConfigDetails().set(u"SMTPPort"_s, QString::number(port));
    App::ConfigDetails().set(u"RemoteManagementStatus"_s, u"True"_s);
    // Applied after the base, so a case overrides single entries.
    for (const auto &[key, value] : c.settings)
        App::ConfigDetails().set(QLatin1String(key), value);
    open();
    auto *button = window->control<QAbstractButton>(u"Tab1BBRemoteListManagement"_s);
    ASSERT_TRUE(button->isEnabled());
    // Marked active after open() and before the click, so only the start check sees it.
    if (c.busy)
        EngineRegistry::instance().setActive(EngineMember::ThreadDataImport, true);
    // The network state holds until the end of the test, covering the click and the wait.
    const zelt::platform::ScopedNetworkStatusOverride network(c.network);

    // Records the name and text of each modal window shown and answers it, so the click does not
    // block.
    const zelt::test::ModalAnswerer answerer;
    button->click();
    zelt::ui::WMainBackground &members = window->background();
    zelt::ui::PollTimer *poller = members.timer(u"TimerThreadRemoteManagement"_s);
    if (c.notice.isEmpty()) {
        EXPECT_FALSE(button->isEnabled());
        EXPECT_TRUE(poller->isActive());
        ASSERT_TRUE(members.ThreadRemoteManagementCommunication);
        EXPECT_EQ(members.ThreadRemoteManagementCommunication,
                  window->remoteManagementEngine().ThreadRemoteManagementCommunication());
        EXPECT_FALSE(members.ThreadRemoteManagementCommunication->contains(u"AutoExecutionFlag"_s));
        // The poller switches itself off when the run ends; the run may take up to a minute.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !poller->isActive(); }, 60000));
        EXPECT_EQ(members.ThreadRemoteManagementCommunication->integer(u"Status"_s), 94);
        EXPECT_TRUE(answerer.answered().isEmpty()) << answerer.answered().join(u' ').toStdString();
        WThreadInformation *view = members.engines().WThreadRemoteManagementInfo;
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->MyOrigin(), u"RemoteManagement"_s);
        EXPECT_EQ(view->windowTitle(), u"Activity - Remote Management"_s);
        EXPECT_EQ(view->BBCancelThread->text(), u"Close"_s);
        // Closed so no progress window outlives the test.
        view->close();
    } else {
        EXPECT_EQ(answerer.answered(), QStringList({c.notice}));
        EXPECT_FALSE(members.ThreadRemoteManagementCommunication);
    }
    // Both paths end with the button enabled, the thread stopped and the poller no longer
    // registered as active.
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(members.thread(u"ThreadRemoteManagement"_s)->isRunning());
    EXPECT_FALSE(EngineRegistry::instance().isActive(EngineMember::TimerThreadRemoteManagement));
}

const QString kConfigurationNotice =
    u"WFeatureRequiresConfiguration: This feature requires proper software configuration !"_s;
const QString kNetworkNotice = u"WGenericOneButtonDialogue: No network connection available !"_s;
const QString kBusyNotice = u"WGenericOneButtonDialogue: Currently running an other task !"_s;

// The cases also fix the order of checks: configurationBeforeNetwork lacks network and has a task
// running yet gets the configuration notice, and noNetwork has a task running yet gets the network
// notice.
INSTANTIATE_TEST_SUITE_P(
    Cases, RemoteManagementStart,
    ::testing::Values(
        RemoteStartCase{"allTestsPass", {}, true, false, {}},
        RemoteStartCase{"anEmptyPassword", {{"POPPassword", u""_s}}, true, false, kConfigurationNotice},
        RemoteStartCase{"blanksCountAsFilled", {{"SMTPPassword", u"  "_s}}, true, false, {}},
        RemoteStartCase{
            "noAdministrator", {{"AdminEMailAddress", QVariant()}}, true, false, kConfigurationNotice},
        RemoteStartCase{
            "configurationBeforeNetwork", {{"SMTPServerAddress", u""_s}}, false, true, kConfigurationNotice},
        RemoteStartCase{"noNetwork", {}, false, true, kNetworkNotice},
        RemoteStartCase{"anImportRuns", {}, true, true, kBusyNotice}),
    [](const ::testing::TestParamInfo<RemoteStartCase> &info) { return std::string(info.param.why); });

TEST_F(StartPage, theRemoteManagementButtonFollowsTheSettingWhenTheWindowIsBuilt)
{
    // Runs once with the setting on and once off; each open() replaces the window built before.
    for (const char *stored : {"True", "False"}) {
        App::ConfigDetails().set(u"RemoteManagementStatus"_s, QString::fromLatin1(stored));
        open();
        EXPECT_EQ(window->control(u"Tab1BBRemoteListManagement"_s)->isEnabled(),
                  QLatin1String(stored) == QLatin1String("True"));
        // A later change of the setting does not change the button.
        App::ConfigDetails().set(u"RemoteManagementStatus"_s, QLatin1String(stored) != QLatin1String("True"));
        // Moving to another page and back does not read the setting again.
        window->TPContents()->setValue(3);
        window->TPContents()->setValue(0);
        EXPECT_EQ(window->control(u"Tab1BBRemoteListManagement"_s)->isEnabled(),
                  QLatin1String(stored) == QLatin1String("True"));
    }
}

} // namespace
