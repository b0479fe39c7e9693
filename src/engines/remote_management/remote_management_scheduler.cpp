/*
 * Decides, once per scheduler tick, whether an automatic remote-management run starts, and starts
 * it. The tick walks a fixed ladder of tests against the configuration, the network, the engine
 * registry and the main window's hooks, and returns the first decision that stops it. Only when
 * every test passes and "RunNow" is true does it start the run, hand the run's record to the
 * communication slot and fire the window hooks. The scheduler dictionary carries "RunNow",
 * "LastExecution" and "WaitNoted" from one tick to the next, and openSchedulerCommunication()
 * seeds it when the window opens.
 */
#include "engines/remote_management/remote_management_scheduler.h"

#include "engines/engine_registry.h"
#include "engines/remote_management/remote_management_engine.h"
#include "engines/remote_management/remote_management_keys.h"
#include "platform/app_state.h"
#include "platform/log.h"
#include "platform/network_status.h"
#include "platform/ticks.h"
#include "storage/databases.h"

#include <QStringList>

namespace zelt::engines::remote_management {
namespace {

// An empty hook answers false, so a main window without a settings-window or profile test never
// blocks a run.
bool ask(const std::function<bool()> &hook)
{
    return hook && hook();
}

void call(const std::function<void()> &hook)
{
    if (hook)
        hook();
}

const QString kRoutine = QStringLiteral("WMain.ThreadRemoteManagementScheduler.Action");

} // namespace

QStringList requiredMailSettings()
{
    return {QStringLiteral("SystemMailAccountAddress"),
            QStringLiteral("POPServerAddress"),
            QStringLiteral("POPPort"),
            QStringLiteral("POPUserName"),
            QStringLiteral("POPPassword"),
            QStringLiteral("SMTPServerAddress"),
            QStringLiteral("SMTPPort"),
            QStringLiteral("SMTPUserName"),
            QStringLiteral("SMTPPassword"),
            QStringLiteral("AdminEMailAddress")};
}

QString firstMissingMailSetting()
{
    const platform::SharedDictionary &config = App::ConfigDetails();
    for (const QString &setting : requiredMailSettings()) {
        if (config.text(setting).isEmpty())
            return setting;
    }
    return {};
}

void openSchedulerCommunication(platform::SharedDictionary &scheduler)
{
    // LastExecution starts at the present tick count. With interval runs, the first one is
    // therefore due one full RemoteManagementInterval after the window opens, unless RunNow is
    // already true from RemoteManagementRunAtStartup.
    scheduler.reset(
        {{Key::RunNow, App::ConfigDetails().boolean(QStringLiteral("RemoteManagementRunAtStartup"))},
         {Key::LastExecution, platform::ticks()}});
}

SchedulerDecision TimerThreadRemoteManagementScheduler_Action(RemoteManagementEngine &engine,
                                                              platform::SharedDictionary &scheduler,
                                                              const SchedulerHooks &hooks)
{
    const platform::SharedDictionary &config = App::ConfigDetails();
    if (!config.boolean(QStringLiteral("RemoteManagementStatus")))
        return SchedulerDecision::SwitchedOff;
    if (!firstMissingMailSetting().isEmpty()) {
        MyLog::AddEntry(QStringLiteral("Warning"),
                        kRoutine + QStringLiteral(": Cannot execute remote management. This feature requires "
                                                  "proper software configuration. I'm trying it again next "
                                                  "cycle."),
                        false);
        return SchedulerDecision::IncompleteConfiguration;
    }
    if (!platform::isNetworkAvailable()) {
        MyLog::AddEntry(QStringLiteral("Warning"),
                        kRoutine + QStringLiteral(": Cannot execute remote management. No network connection "
                                                  "available. I'm trying it again next cycle."),
                        false);
        return SchedulerDecision::NoNetwork;
    }
    // The run poller counts too: between a run's worker and its ending no second run may start.
    if (EngineRegistry::instance().isBusy(BusyTest::WithPoller) || engine.isRunInProgress())
        return SchedulerDecision::Busy;
    if (ask(hooks.settingsWindowVisible))
        return SchedulerDecision::SettingsWindowOpen;
    if (ask(hooks.unsavedProfileEdits))
        return SchedulerDecision::UnsavedProfileEdits;

    if (config.boolean(QStringLiteral("RemoteManagementRunAtIntervals"))) {
        // Both values are read as doubles in the unit of platform::ticks(). With LastExecution
        // 1000 and an interval of 600, the run becomes due at the first tick that reads 1601 or
        // more. A missing interval reads 0, which makes any later tick due.
        const double due = scheduler.value(Key::LastExecution).toDouble() +
                           config.value(QStringLiteral("RemoteManagementInterval")).toDouble();
        if (due < double(platform::ticks()))
            scheduler.set(Key::RunNow, true);
    }
    if (!scheduler.boolean(Key::RunNow))
        return SchedulerDecision::NotDue;
    if (const QString waiting = Databases::FilesMadeAnewWaiting(); !waiting.isEmpty()) {
        // WaitNoted keeps the Info line to one per wait instead of one every tick; nothing in this
        // tick clears it.
        if (!scheduler.boolean(Key::WaitNoted)) {
            MyLog::AddEntry(QStringLiteral("Info"),
                            kRoutine + QStringLiteral(": Remote management waits: ") + waiting +
                                QStringLiteral(". It runs once that is settled."),
                            false);
            scheduler.set(Key::WaitNoted, true);
        }
        return SchedulerDecision::WaitingForOwner;
    }

    // A thread that did not start leaves everything as it was; the next tick tries again.
    if (!engine.StartRun(RunOrigin::Scheduler, hooks.runThread))
        return SchedulerDecision::Busy;
    // The record is placed in the slot before the poller is switched on, so the poller's first
    // tick finds it there.
    if (hooks.communication)
        *hooks.communication = engine.ThreadRemoteManagementCommunication();
    call(hooks.switchPollerOn);
    call(hooks.disableStartButton);
    // RunNow is cleared only after a successful start; a failed StartRun returns earlier and
    // leaves it true.
    scheduler.set(Key::RunNow, false);
    call(hooks.disableSchedulerTimer);
    return SchedulerDecision::Started;
}

} // namespace zelt::engines::remote_management
