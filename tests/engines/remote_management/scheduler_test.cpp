// The 10-second scheduler: every refusal in its order, the interval, and the start of an automatic run.

#include "remote_fixture.h"

#include "engines/engine_registry.h"
#include "engines/remote_management/remote_management_keys.h"
#include "engines/remote_management/remote_management_scheduler.h"
#include "engines/remote_management_start.h"
#include "platform/app_state.h"
#include "platform/network_status.h"
#include "platform/ticks.h"

#include <optional>

using namespace Qt::StringLiterals;
using namespace zelt::engines::remote_management;
using zelt::engines::EngineMember;

namespace zelt::test {
namespace {

// One scheduler tick: the settings, network state, busy engines and window state around the call,
// followed by the decision, the RunNow value and the log text the call must leave.
struct SchedulerCase
{
    // Used by PrintTo and as the instance name, so it must be unique and a valid test-name suffix.
    const char *name;
    // Applied after the base settings, so a key here replaces the base value; for example, an
    // empty SMTPPassword makes the configuration incomplete.
    QVariantMap config; // over a complete configuration with interval runs every 600 ticks
    bool network;
    // When set, that engine member is marked active in the registry before the tick; both
    // importRunning and anotherRunStillEnding expect Busy from this.
    std::optional<EngineMember> busyMember;
    // Answer returned by the settingsWindowVisible hook.
    bool settingsWindow;
    // Answer returned by the unsavedProfileEdits hook.
    bool unsavedEdits;
    // Initial RunNow flag in the scheduler dictionary, a request to run regardless of the
    // interval.
    bool runNow;
    qint64 now; // the tick count; LastExecution is 1000
    // The refusal or start the action must return.
    SchedulerDecision decision;
    // Every Started row expects false here. Every refusal row leaves RunNow as it was, so a
    // pending request survives a refused tick.
    bool runNowAfter;
    const char *logged; // a text the log must hold, or "" for no log line
};

// Lets gtest name a failing row by its name.
void PrintTo(const SchedulerCase &row, std::ostream *out)
{
    *out << row.name;
}

// Must appear word for word in the log, including its level and source prefix.
const char *const kConfigurationWarning =
    "Warning | WMain.ThreadRemoteManagementScheduler.Action: Cannot execute remote management. This feature "
    "requires proper software configuration. I'm trying it again next cycle.";
// Expected for the noNetwork row, with the same level and source prefix as the configuration
// warning.
const char *const kNetworkWarning =
    "Warning | WMain.ThreadRemoteManagementScheduler.Action: Cannot execute remote management. No network "
    "connection available. I'm trying it again next cycle.";

// Adds row parameters to the remote-management fixture, which provides useServers and logText.
class Scheduler : public RemoteManagementTest, public ::testing::WithParamInterface<SchedulerCase>
{
};

TEST_P(Scheduler, startsOnlyWhenEveryTestPasses)
{
    const SchedulerCase &row = GetParam();
    // The process-wide configuration that the scheduler checks; the base settings below make a
    // complete configuration that runs at intervals.
    platform::SharedDictionary &config = App::ConfigDetails();
    useServers(u"127.0.0.1"_s, 1, 1, u"zelt"_s, u"secret"_s);
    // The SMTP credentials are part of the completeness check; one row clears the password to get
    // IncompleteConfiguration.
    config.set(u"SMTPUserName"_s, u"zelt"_s);
    config.set(u"SMTPPassword"_s, u"secret"_s);
    // A boolean setting stored as text must still read as on; the row switchedOffKeepsAPendingRun
    // overrides it with "False".
    config.set(u"RemoteManagementStatus"_s, u"True"_s); // stored settings come back as text
    config.set(u"RemoteManagementRunAtIntervals"_s, true);
    // The interval is stored as text as well. With LastExecution at 1000, a tick of 1600 is still
    // NotDue and 1601 is Started, so more than 600 ticks must have passed.
    config.set(u"RemoteManagementInterval"_s, u"600"_s);
    for (auto it = row.config.cbegin(); it != row.config.cend(); ++it)
        config.set(it.key(), it.value());
    // Scoped: the network state goes back to its previous value when the test body ends.
    platform::ScopedNetworkStatusOverride network(row.network);
    // Makes the registry report this member as running, which the scheduler treats as a reason to
    // wait.
    if (row.busyMember)
        engines::EngineRegistry::instance().setActive(*row.busyMember, true);
    platform::ManualTickSource clock(row.now);
    platform::TickSourceOverride useClock(clock);
    // The scheduler's own state: a pending RunNow request and the tick of the last execution.
    platform::SharedDictionary scheduler({{Key::RunNow, row.runNow}, {Key::LastExecution, 1000}});

    // Records UI hook calls in call order, so the start sequence and the absence of calls on
    // refusal can both be checked.
    QStringList calls;
    SchedulerHooks hooks;
    hooks.settingsWindowVisible = [&] { return row.settingsWindow; };
    hooks.unsavedProfileEdits = [&] { return row.unsavedEdits; };
    hooks.switchPollerOn = [&] { calls.append(u"switchPollerOn"_s); };
    hooks.disableStartButton = [&] { calls.append(u"disableStartButton"_s); };
    hooks.disableSchedulerTimer = [&] { calls.append(u"disableSchedulerTimer"_s); };
    // The main window's thread: started, but its run is left to the test.
    hooks.runThread = [&] {
        calls.append(u"runThread"_s);
        return true;
    };
    // The hooks publish the new run record through this pointer, the slot the main window reads.
    std::shared_ptr<platform::SharedDictionary> published;
    hooks.communication = &published;
    // Has no current run until a tick starts one.
    RemoteManagementEngine engine;

    EXPECT_EQ(TimerThreadRemoteManagementScheduler_Action(engine, scheduler, hooks), row.decision);

    EXPECT_EQ(scheduler.boolean(Key::RunNow), row.runNowAfter);
    // No row moves LastExecution during the action, not even a row that starts a run.
    EXPECT_EQ(scheduler.integer(Key::LastExecution), 1000);
    // An empty expectation means no scheduler log line at all, so the Busy, SettingsWindowOpen,
    // UnsavedProfileEdits and NotDue refusals must stay silent.
    if (QByteArrayView(row.logged).isEmpty())
        EXPECT_FALSE(logText().contains(u"RemoteManagementScheduler"_s)) << logText().toStdString();
    else
        EXPECT_TRUE(logText().contains(QString::fromUtf8(row.logged))) << logText().toStdString();
    // A refusal must leave every UI hook uncalled and the engine without a run.
    if (row.decision != SchedulerDecision::Started) {
        EXPECT_TRUE(calls.isEmpty());
        EXPECT_EQ(engine.currentRun(), nullptr);
        return;
    }
    // The thread is started first, then the poller, the start button and the scheduler timer
    // follow. When the thread fails to start, the poller is never switched on (see
    // threadThatDoesNotStartLeavesTheRunPending).
    EXPECT_EQ(calls, (QStringList{u"runThread"_s, u"switchPollerOn"_s, u"disableStartButton"_s,
                                  u"disableSchedulerTimer"_s}));
    const auto record = engine.ThreadRemoteManagementCommunication();
    ASSERT_NE(record, nullptr);
    // The engine and the main window share one record object, so status written by the worker is
    // visible through both.
    EXPECT_EQ(published, record);
    // Armed, with AutoExecutionFlag present, marks a start made by the scheduler; a start-page run
    // instead holds only Status at kStatusIntake.
    EXPECT_EQ(record->integer(Key::Status, -1), kStatusArmed);
    EXPECT_TRUE(record->contains(Key::AutoExecutionFlag));
    // A second tick finds the run in progress.
    scheduler.set(Key::RunNow, true);
    EXPECT_EQ(TimerThreadRemoteManagementScheduler_Action(engine, scheduler, hooks), SchedulerDecision::Busy);

    // The worker on the main window's thread, here without network: it ends at its first check.
    platform::ScopedNetworkStatusOverride offline(false);
    // Runs the worker on this thread; with no network it ends at its first check and writes the
    // network error into the shared record.
    engine.ThreadRemoteManagement_Run();
    EXPECT_EQ(record->integer(Key::Status), kStatusNetworkError);
}

// Each row is named after its case, e.g.
// Ticks/Scheduler.startsOnlyWhenEveryTestPasses/intervalPassed.
INSTANTIATE_TEST_SUITE_P(Ticks, Scheduler,
                         ::testing::Values(SchedulerCase{"switchedOffKeepsAPendingRun",
                                                         {{u"RemoteManagementStatus"_s, u"False"_s}},
                                                         true,
                                                         std::nullopt,
                                                         false,
                                                         false,
                                                         true,
                                                         5000,
                                                         SchedulerDecision::SwitchedOff,
                                                         true,
                                                         ""},
                                           SchedulerCase{"emptySmtpPasswordIsIncomplete",
                                                         {{u"SMTPPassword"_s, QString()}},
                                                         true,
                                                         std::nullopt,
                                                         false,
                                                         false,
                                                         true,
                                                         5000,
                                                         SchedulerDecision::IncompleteConfiguration,
                                                         true,
                                                         kConfigurationWarning},
                                           SchedulerCase{"portHeldAsANumberIsFilled",
                                                         {{u"POPPort"_s, 110}, {u"POPPassword"_s, u" "_s}},
                                                         true,
                                                         std::nullopt,
                                                         false,
                                                         false,
                                                         false,
                                                         1601,
                                                         SchedulerDecision::Started,
                                                         false,
                                                         ""},
                                           SchedulerCase{"noNetwork",
                                                         {},
                                                         false,
                                                         std::nullopt,
                                                         false,
                                                         false,
                                                         true,
                                                         5000,
                                                         SchedulerDecision::NoNetwork,
                                                         true,
                                                         kNetworkWarning},
                                           SchedulerCase{"importRunning",
                                                         {},
                                                         true,
                                                         EngineMember::ThreadDataImport,
                                                         false,
                                                         false,
                                                         true,
                                                         5000,
                                                         SchedulerDecision::Busy,
                                                         true,
                                                         ""},
                                           SchedulerCase{"anotherRunStillEnding",
                                                         {},
                                                         true,
                                                         EngineMember::TimerThreadRemoteManagement,
                                                         false,
                                                         false,
                                                         true,
                                                         5000,
                                                         SchedulerDecision::Busy,
                                                         true,
                                                         ""},
                                           SchedulerCase{"settingsWindowOpen",
                                                         {},
                                                         true,
                                                         std::nullopt,
                                                         true,
                                                         false,
                                                         true,
                                                         5000,
                                                         SchedulerDecision::SettingsWindowOpen,
                                                         true,
                                                         ""},
                                           SchedulerCase{"unsavedProfileEdits",
                                                         {},
                                                         true,
                                                         std::nullopt,
                                                         false,
                                                         true,
                                                         false,
                                                         5000,
                                                         SchedulerDecision::UnsavedProfileEdits,
                                                         false,
                                                         ""},
                                           SchedulerCase{"intervalReachedExactlyIsNotYetDue",
                                                         {},
                                                         true,
                                                         std::nullopt,
                                                         false,
                                                         false,
                                                         false,
                                                         1600,
                                                         SchedulerDecision::NotDue,
                                                         false,
                                                         ""},
                                           SchedulerCase{"intervalPassed",
                                                         {},
                                                         true,
                                                         std::nullopt,
                                                         false,
                                                         false,
                                                         false,
                                                         1601,
                                                         SchedulerDecision::Started,
                                                         false,
                                                         ""},
                                           SchedulerCase{"withoutIntervalsOnlyRunNowStarts",
                                                         {{u"RemoteManagementRunAtIntervals"_s, false}},
                                                         true,
                                                         std::nullopt,
                                                         false,
                                                         false,
                                                         false,
                                                         999999,
                                                         SchedulerDecision::NotDue,
                                                         false,
                                                         ""},
                                           SchedulerCase{"runAtStartup",
                                                         {{u"RemoteManagementRunAtIntervals"_s, false}},
                                                         true,
                                                         std::nullopt,
                                                         false,
                                                         false,
                                                         true,
                                                         1000,
                                                         SchedulerDecision::Started,
                                                         false,
                                                         ""}),
                         [](const auto &info) { return std::string(info.param.name); });

// Opening the scheduler's dictionary is independent of any engine: it is filled only from
// configuration and the clock.
TEST(SchedulerCommunication, opensWithTheStartupSettingAndTheTickCount)
{
    // RunAtStartup stored as the text "True" becomes a pending RunNow, so the first tick runs
    // without waiting for the interval.
    App::ConfigDetails().reset({{u"RemoteManagementRunAtStartup"_s, u"True"_s}});
    platform::ManualTickSource clock(777);
    platform::TickSourceOverride useClock(clock);
    platform::SharedDictionary scheduler;

    openSchedulerCommunication(scheduler);

    EXPECT_TRUE(scheduler.boolean(Key::RunNow));
    // LastExecution starts at the current tick, so an interval run is due only once more than one
    // interval has passed after opening.
    EXPECT_EQ(scheduler.integer(Key::LastExecution), 777);
    // This test has no fixture teardown, so it clears the configuration itself.
    App::ConfigDetails().reset();
}

TEST_F(RemoteManagementTest, threadThatDoesNotStartLeavesTheRunPending)
{
    useServers(u"127.0.0.1"_s, 1, 1, u"zelt"_s, u"secret"_s);
    App::ConfigDetails().set(u"SMTPUserName"_s, u"zelt"_s);
    App::ConfigDetails().set(u"SMTPPassword"_s, u"secret"_s);
    // Stored as a boolean here, while the parameterised test stores text; both count as switched
    // on.
    App::ConfigDetails().set(u"RemoteManagementStatus"_s, true);
    platform::ScopedNetworkStatusOverride network(true);
    // RunAtIntervals is not set, so the pending RunNow alone asks for the run.
    platform::SharedDictionary scheduler({{Key::RunNow, true}, {Key::LastExecution, 0}});
    QStringList calls;
    SchedulerHooks hooks;
    hooks.switchPollerOn = [&] { calls.append(u"switchPollerOn"_s); };
    // The thread is reported as not started.
    hooks.runThread = [] { return false; };
    RemoteManagementEngine engine;

    // The failed start is reported as Busy, not as a decision of its own.
    EXPECT_EQ(TimerThreadRemoteManagementScheduler_Action(engine, scheduler, hooks), SchedulerDecision::Busy);

    // The request stays pending, so a later tick tries again.
    EXPECT_TRUE(scheduler.boolean(Key::RunNow));
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(engine.currentRun(), nullptr);
    // The failed start leaves nothing in the registry that would block later starts.
    EXPECT_FALSE(engines::EngineRegistry::instance().isBusy(engines::BusyTest::WithPoller));
}

TEST_F(RemoteManagementTest, startFromTheStartPageFillsTheWindowsSlotAndRefusesASecondRun)
{
    // The start page's request: an engine, the window's slot and two hooks. No configuration is
    // set in this test, and the run still starts.
    engines::RemoteManagementStart start;
    std::shared_ptr<platform::SharedDictionary> slot;
    QStringList calls;
    start.communication = &slot;
    start.switchPollerOn = [&] { calls.append(u"switchPollerOn"_s); };
    start.runThread = [&] {
        calls.append(u"runThread"_s);
        return true;
    };
    EXPECT_FALSE(engines::StartRemoteManagementRun(start)); // no engine: nothing starts
    EXPECT_TRUE(calls.isEmpty());
    RemoteManagementEngine engine;
    start.engine = &engine;

    ASSERT_TRUE(engines::StartRemoteManagementRun(start));

    // The start-page path calls runThread and then switchPollerOn, the same order as the
    // scheduler.
    EXPECT_EQ(calls, (QStringList{u"runThread"_s, u"switchPollerOn"_s}));
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot, engine.ThreadRemoteManagementCommunication());
    // Status is the record's only key, so the record has no AutoExecutionFlag, unlike a scheduled
    // start.
    EXPECT_EQ(slot->keys(), QStringList{Key::Status});
    EXPECT_EQ(slot->integer(Key::Status), kStatusIntake);
    // Refused while the engine holds the run, and no hook is called again.
    EXPECT_FALSE(engines::StartRemoteManagementRun(start));
    EXPECT_EQ(calls.size(), 2);

    platform::ScopedNetworkStatusOverride offline(false);
    // Ends the run the way the scheduler test does: offline, the worker stops at its first check
    // and reports a network error through the same slot.
    engine.ThreadRemoteManagement_Run();
    EXPECT_EQ(slot->integer(Key::Status), kStatusNetworkError);
}

} // namespace
} // namespace zelt::test
