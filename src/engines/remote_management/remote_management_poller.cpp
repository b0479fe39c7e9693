/*
 * Each timer tick asks the engine-given function for the current run, reads the run's shared
 * record and its status, and drives the main window only through the hooks, any of which may be
 * empty. While the run works, the tick mirrors the status and report into the progress view.
 * During sending, the tick turns a lost network or a cancel request into an ending status. Once an
 * ending status is read and the worker has returned, finish() runs exactly once: it stores the
 * run's dates, settles the archived mailings, shows the result, and marks the run finished. Only
 * that last mark lets the engine's StartRun accept a new run.
 */
#include "engines/remote_management/remote_management_poller.h"

#include "engines/archive_settlement.h"
#include "engines/database_failures.h"
#include "engines/delivery_outcome.h"
#include "engines/engine_registry.h"
#include "engines/remote_management/remote_management_engine.h"
#include "engines/remote_management/remote_management_keys.h"
#include "engines/remote_management/remote_management_run.h"
#include "engines/remote_management/run_report.h"
#include "platform/log.h"
#include "platform/network_status.h"
#include "platform/ticks.h"
#include "storage/databases.h"
#include "storage/date_time.h"
#include "storage/sample_rows.h"
#include "storage/sql/connection.h"
#include "texts/say1.h"
#include "texts/say_threads.h"

namespace zelt::engines::remote_management {
namespace {

// Runs a hook only when it is set, so every member of RemoteManagementPollerHooks may stay empty.
void call(const std::function<void()> &hook)
{
    if (hook)
        hook();
}

// Gives the sentence added to the report of a failed ending; any status other than a database or
// network error, which in practice is kStatusCancelled, gets the cancellation sentence.
QString failureSentence(int status)
{
    switch (status) {
    case kStatusDatabaseError:
        return SayThreads::InfoDatabaseError();
    case kStatusNetworkError:
        return SayThreads::InfoSocketError();
    default:
        return SayThreads::UserRequestedCancellation();
    }
}

} // namespace

RemoteManagementPoller::RemoteManagementPoller(RemoteManagementEngine &engine,
                                               RemoteManagementPollerHooks hooks)
    : RemoteManagementPoller([&engine] { return engine.currentRun(); }, std::move(hooks))
{}

// The engine constructor delegates here with a lambda that holds a reference to the engine, so
// that engine must outlive the poller.
RemoteManagementPoller::RemoteManagementPoller(
    std::function<std::shared_ptr<RemoteManagementRun>()> currentRun, RemoteManagementPollerHooks hooks)
    : m_currentRun(std::move(currentRun)), m_hooks(std::move(hooks))
{}

void RemoteManagementPoller::showInformation(ProgressView *view, const QString &text)
{
    if (view)
        view->setInformationText(text);
}

void RemoteManagementPoller::tick()
{
    // No function, no run, or a run already finished by an earlier finish() leaves the tick with
    // nothing to do.
    const auto run = m_currentRun ? m_currentRun() : nullptr;
    if (!run || run->isFinished())
        return;
    platform::SharedDictionary &record = run->record();
    // The record flag marks the window as made even when createWindow is empty, so the hook is
    // called at most once per run.
    if (!record.contains(Key::InfoWindowCreatedFlag)) {
        if (m_hooks.createWindow)
            m_hooks.createWindow(record.contains(Key::AutoExecutionFlag));
        record.set(Key::InfoWindowCreatedFlag, true);
    }
    const int status = run->status();
    // An armed scheduler run has its window but nothing to show until the worker moves the status
    // on.
    if (status == kStatusArmed)
        return;
    ProgressView *view = m_hooks.view ? m_hooks.view() : nullptr;

    switch (status) {
    case kStatusComplete:
        // Status 89 alone is not the end: until "SMTPStatus" reads 30, later ticks keep coming
        // back here.
        if (record.integer(Key::SMTPStatus) == kSmtpAllSent)
            finish(run, status);
        return;
    case kStatusDatabaseError:
    case kStatusNetworkError:
    case kStatusCancelled:
        finish(run, status);
        return;
    case kStatusIntake:
    case kStatusScheduledSearch:
        if (view) {
            view->setStatusText(status == kStatusIntake ? SayThreads::StatusRemoteManagementStep1()
                                                        : SayThreads::StatusRemoteManagementStep2());
            view->setButtonEnabled(true);
            view->setBarMaximum(0);
        }
        showInformation(view, Mails::GetStatisticsRemoteManagement(record));
        return;
    case kStatusSendingReplies:
    case kStatusNextScheduled:
    case kStatusSendingScheduled: {
        const bool replies = status == kStatusSendingReplies;
        if (view) {
            view->setStatusText(replies ? SayThreads::StatusSendingCommandMailReplies()
                                        : SayThreads::StatusSendingScheduledRedidaza());
            if (replies)
                view->setButtonEnabled(true);
            // While the next scheduled mailing is being picked, the bar keeps its last values and
            // the network or cancel test is skipped.
            if (status != kStatusNextScheduled) {
                const qint64 total =
                    record.integer(replies ? Key::StatsCommandMailsTotal : Key::StatsRecipientsTotal);
                const qint64 pending =
                    record.integer(replies ? Key::StatsCommandMailsPending : Key::StatsRecipientsPending);
                // One message shows a busy bar, not a jump from empty to full.
                view->setBarMaximum(total == 1 ? 0 : int(total));
                view->setBarValue(int(total - pending));
            }
        }
        showInformation(view, Mails::GetStatisticsRemoteManagement(record));
        if (status == kStatusNextScheduled)
            return;
        // Only while sending does the poller end the run itself; the next tick reads 94 or 99 and
        // goes on to finish().
        const bool lost = !platform::isNetworkAvailable() || record.integer(Key::SMTPStatus) == kSmtpFailed;
        const bool cancelled = record.boolean(Key::UserCancellationRequest);
        if (lost || cancelled) {
            // Both at once: the user's request wins.
            run->end(cancelled ? kStatusCancelled : kStatusNetworkError);
            run->requestStop();
        }
        return;
    }
    default:
        return;
    }
}

// Writes the run date only after a completed run, and the generation date only when the scheduled
// search ran to its end. For example, a cancelled run whose search had finished updates only
// LastScheduledRedidazaExecutionDate.
void RemoteManagementPoller::recordRunDates(RemoteManagementRun &run, bool completed)
{
    const bool generated = run.record().contains(Key::ScheduledRedidazaSearchCompleteFlag);
    if (!completed && !generated)
        return;
    const QString now = storage::sqlDateTimeNow();
    // The generation's own present time: the next run's due test and the span of its generation start
    // there, so a mailing falling due during this run is not lost.
    const QString generation = storage::sqlDateTime(run.generationMoment());
    sql::Connection &scheduler = App::DBScheduler();
    if (completed && generated)
        scheduler.execute(QStringLiteral("UPDATE Statistics SET LastRemoteManagementExecutionDate = ?, "
                                         "LastScheduledRedidazaExecutionDate = ?"),
                          {now, generation});
    else if (completed)
        scheduler.execute(QStringLiteral("UPDATE Statistics SET LastRemoteManagementExecutionDate = ?"),
                          {now});
    else
        scheduler.execute(QStringLiteral("UPDATE Statistics SET LastScheduledRedidazaExecutionDate = ?"),
                          {generation});
    // No error and no changed row means the Statistics row is missing; the column not written this
    // time gets kNeverDate.
    if (!scheduler.hasError() && scheduler.changes() == 0) {
        // The one row is missing: it is made again rather than the date lost.
        scheduler.insertRecord(
            QStringLiteral("Statistics"),
            {{QStringLiteral("LastRemoteManagementExecutionDate"), completed ? now : storage::kNeverDate},
             {QStringLiteral("LastScheduledRedidazaExecutionDate"),
              generated ? generation : storage::kNeverDate}});
    }
    // A failed write or commit is rolled back so none of it stays half done, and the ending still
    // goes on.
    if (scheduler.hasError() || !scheduler.commit()) {
        MyLog::AddEntry(QStringLiteral("Error"),
                        QStringLiteral("WMain.TimerThreadRemoteManagement.Action: DB engine error... ") +
                            QString::number(scheduler.errorCode()) + QStringLiteral(": ") +
                            scheduler.errorMessage(),
                        true);
        scheduler.rollback();
    }
}

void RemoteManagementPoller::finish(const std::shared_ptr<RemoteManagementRun> &run, int status)
{
    // The run is settled only after the worker has folded its last answers and closed its connections;
    // until then each tick just asks it to stop.
    if (run->isWorkerRunning()) {
        // The status stays unchanged, so every later tick comes back here and asks again until the
        // worker has returned.
        run->requestStop();
        return;
    }
    platform::SharedDictionary &record = run->record();
    const bool completed = status == kStatusComplete;
    {
        // The ending's own writes belong to the run: one that fails keeps it from showing a success.
        const DatabaseFailureWatch watch(record);
        recordRunDates(*run, completed);
        if (completed)
            Databases::UserProfilesCleanup();
        // The scheduled mailing under way is no longer sent: its row takes its state, or keeps it for a
        // later write, and the clearance leaves no other row "ACTIVE".
        EngineRegistry::instance().setSendingMailing(Engine::RemoteManagement, QString());
        // An empty "MailArchiveID" means no scheduled mailing was under way. Otherwise the mailing
        // becomes "OK" once no recipient is pending, or "PAUSED" so a later run can resume it.
        const QString mailing = record.value(Key::MailArchiveID, QString()).toString();
        if (!mailing.isEmpty())
            endArchivedMailing(App::DBMailArchive(), mailing,
                               record.integer(Key::StatsRecipientsPending) == 0 ? QStringLiteral("OK")
                                                                                : QStringLiteral("PAUSED"));
        // A failed run settles the archive only when archived mailings were left unsettled.
        if (completed || archivedMailingsUnsettled())
            settleArchivedMailings(App::DBMailArchive(), App::DBUserProfiles());
    }
    // A completed run during which a database read or write failed is shown with the database
    // error's sentence and colour.
    showEnding(*run, completed && databaseFailedDuringRun(record) ? kStatusDatabaseError : status);
    call(m_hooks.refreshLists);
    call(m_hooks.enableStartButton);
    if (completed)
        call(m_hooks.startPageStatistics);
    // From here tick() returns at once, and the engine's isRunInProgress turns false, because the
    // worker has already ended.
    run->setFinished();
    EngineRegistry::instance().setActive(EngineMember::TimerThreadRemoteManagement, false);
    call(m_hooks.disableTimer);
    call(m_hooks.enableScheduler);
    // "LastExecution" takes the tick count of the ending, not a calendar time.
    if (const auto scheduler = m_hooks.schedulerCommunication ? m_hooks.schedulerCommunication() : nullptr)
        scheduler->set(Key::LastExecution, platform::ticks());
}

void RemoteManagementPoller::showEnding(RemoteManagementRun &run, int status)
{
    platform::SharedDictionary &record = run.record();
    ProgressView *view = m_hooks.view ? m_hooks.view() : nullptr;
    // Built from the run's final record, not the last tick's text: the counts are those the run booked
    // to its end.
    QString text = Mails::GetStatisticsRemoteManagement(record);
    if (status == kStatusComplete) {
        // The run did its work; whether its replies and scheduled mailings were delivered is told apart
        // (the report's reply and scheduled-mailing sections say what was refused).
        const DeliveryResult result = Mails::RemoteManagementDeliveryResult(record.snapshot());
        if (result == DeliveryResult::Delivered)
            text += SayThreads::InfoRemoteManagementTaskCompleted();
        if (view) {
            view->setStatusColor(result == DeliveryResult::NotDelivered ? kFailureColor : kSuccessColor);
            view->setStatusText(result == DeliveryResult::Delivered ? SayThreads::StatusReady()
                                : result == DeliveryResult::NotDelivered
                                    ? SayThreads::StatusFailed()
                                    : SayThreads::StatusCompletedWithRefusals());
        }
    } else {
        if (view) {
            view->setStatusColor(kFailureColor);
            view->setStatusText(SayThreads::StatusFailed());
        }
        text += failureSentence(status);
    }
    showInformation(view, text);
    if (view) {
        // The ending leaves an empty bar with a fixed maximum, so no busy bar remains, and the
        // button becomes the window's Close button.
        view->setBarMaximum(100);
        view->setBarValue(0);
        view->setButtonEnabled(true);
        view->setButtonCaption(Say1::Close());
    }
}

} // namespace zelt::engines::remote_management
