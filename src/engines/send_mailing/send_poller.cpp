#include "engines/send_mailing/send_poller.h"

#include "engines/archive_settlement.h"
#include "engines/database_failures.h"
#include "engines/delivery_outcome.h"
#include "engines/engine_registry.h"
#include "engines/send_mailing/mailing_statistics.h"
#include "engines/send_mailing/send_mailing_engine.h"
#include "engines/send_mailing/send_mailing_keys.h"
#include "platform/network_status.h"
#include "storage/databases.h"
#include "texts/composition.h"
#include "texts/say1.h"
#include "texts/say_threads.h"

namespace zelt::engines::send_mailing {

namespace {

void call(const std::function<void()> &hook)
{
    if (hook)
        hook();
}

QString resultText(int status)
{
    switch (status) {
    case kStatusDatabaseError:
        return SayThreads::InfoDatabaseError();
    case kStatusSocketError:
        return SayThreads::InfoSocketError();
    default:
        return SayThreads::UserRequestedCancellation();
    }
}

} // namespace

SendMailingPoller::SendMailingPoller(SendMailingEngine &engine, SendMailingPollerHooks hooks)
    : SendMailingPoller([&engine] { return engine.currentRun(); }, std::move(hooks))
{}

SendMailingPoller::SendMailingPoller(std::function<std::shared_ptr<SendMailingRun>()> currentRun,
                                     SendMailingPollerHooks hooks)
    : m_currentRun(std::move(currentRun)), m_hooks(std::move(hooks))
{
    // The first question loads the system's network backend, which takes longer than a tick may.
    platform::isNetworkAvailable();
}

void SendMailingPoller::tick()
{
    const auto run = m_currentRun ? m_currentRun() : nullptr;
    if (!run || run->isFinished())
        return;
    platform::SharedDictionary &communication = run->communication();
    const int status = int(communication.integer(Key::Status));
    ProgressView *view = m_hooks.view ? m_hooks.view() : nullptr;

    switch (status) {
    case kStatusInitializing:
        if (view) {
            view->setStatusText(SayThreads::StatusInitializeMailing());
            view->setButtonEnabled(true);
            view->setBarMaximum(0);
        }
        return;
    case kStatusSending: {
        const qint64 total = communication.integer(Key::StatsRecipientsTotal);
        const qint64 pending = communication.integer(Key::StatsRecipientsPending);
        if (view) {
            view->setStatusText(SayThreads::StatusSendingMails());
            view->setButtonEnabled(true);
            // One recipient (every preview) shows a busy bar, not a jump from empty to full.
            view->setBarMaximum(total == 1 ? 0 : int(total));
            view->setBarValue(int(total - pending));
            view->setInformationText(Mails::GetStatisticsMailing(communication));
        }
        const bool lost =
            !platform::isNetworkAvailable() || communication.integer(Key::SMTPStatus) == kSmtpSocketError;
        const bool cancelled = communication.boolean(Key::UserCancellationRequest);
        if (lost || cancelled) {
            // Both at once: the user's request wins, as it would have overwritten the failure.
            run->end(cancelled ? kStatusCancelled : kStatusSocketError);
            run->requestStop();
            call(m_hooks.restartTimer);
        }
        return;
    }
    case kStatusAllSent:
        if (communication.integer(Key::SMTPStatus) == kSmtpAllSent)
            finish(run, status);
        return;
    case kStatusDatabaseError:
    case kStatusSocketError:
    case kStatusCancelled:
        finish(run, status);
        return;
    default:
        return;
    }
}

void SendMailingPoller::finish(const std::shared_ptr<SendMailingRun> &run, int status)
{
    // The archive row is settled only after the worker has folded its last answers and closed the
    // connection; until then each tick just asks it to stop.
    if (run->isWorkerRunning()) {
        run->requestStop();
        return;
    }
    platform::SharedDictionary &communication = run->communication();
    const QString source = communication.require(Key::Source).toString();
    // A run whose start failed wrote no archive row (or rolled its change back) and sent nothing: the
    // composed mailing stays on its page for another try.
    const bool archived =
        run->workerStarted() && (source == Source::TabMailing || source == Source::TabArchive);
    {
        // The ending's own writes belong to the run: one that fails keeps it from showing a success.
        const DatabaseFailureWatch watch(communication);
        // The mailing is no longer sent: its row reads "ACTIVE" only until it is settled.
        EngineRegistry::instance().setSendingMailing(Engine::SendMailing, QString());
        // The worker settles the row itself ("PAUSED" while recipients are pending, else "OK"), off this
        // thread: for a large mailing that is a long write. When it never ran, lost its connection or
        // could not write, the clearance below settles the row, with every answer the journal holds.
        const QString identifier = communication.value(Key::MailArchiveID, QString()).toString();
        if (archived && !run->isSettled() &&
            !EngineRegistry::instance().unsettledMailings().endings.contains(identifier))
            keepArchivedMailingEnding(App::DBMailArchive(), identifier, run->archiveEnding());
        if (status == kStatusAllSent || archivedMailingsUnsettled())
            settleArchivedMailings(App::DBMailArchive(), App::DBUserProfiles());
    }
    showEnding(*run, status == kStatusAllSent && databaseFailedDuringRun(communication) ? kStatusDatabaseError
                                                                                        : status);
    if (archived) {
        if (source == Source::TabMailing)
            call(m_hooks.clearMailingPage);
        call(m_hooks.refreshLists);
    }
    if (status == kStatusAllSent)
        call(m_hooks.startPageStatistics);
    run->setFinished();
    call(m_hooks.disableTimer);
}

void SendMailingPoller::showEnding(const SendMailingRun &run, int status)
{
    ProgressView *view = m_hooks.view ? m_hooks.view() : nullptr;
    if (!view)
        return;
    platform::SharedDictionary &communication = run.communication();
    // A run ends as delivered only for the recipients the server took: refusals are told apart.
    const DeliveryResult result = deliveryResult(communication.integer(Key::StatsRecipientsSuccess),
                                                 communication.integer(Key::StatsRecipientsFailed));
    const QString refusal =
        texts::lastRefusalLine(communication.value(kLastServerRefusalKey, QString()).toString());
    const bool preview = communication.require(Key::Source).toString() == Source::Preview;
    if (status == kStatusAllSent && result == DeliveryResult::Delivered) {
        view->setStatusColor(kSuccessColor);
        view->setStatusText(SayThreads::StatusReady());
        view->setInformationText(preview
                                     ? SayThreads::InfoMailingPreviewTaskCompleted()
                                     : Mails::GetStatisticsMailing(communication) + QStringLiteral("\n\n") +
                                           SayThreads::InfoMailingTaskCompleted());
    } else if (status == kStatusAllSent && result == DeliveryResult::PartlyDelivered) {
        view->setStatusColor(kSuccessColor);
        view->setStatusText(SayThreads::StatusCompletedWithRefusals());
        view->setInformationText(
            Mails::GetStatisticsMailing(communication) + QStringLiteral("\n\n") +
            texts::partlyDeliveredText(communication.integer(Key::StatsRecipientsSuccess),
                                       communication.integer(Key::StatsRecipientsFailed)) +
            refusal);
    } else {
        const QString reason = status != kStatusAllSent ? resultText(status)
                               : preview                ? SayThreads::InfoMailingPreviewNotDelivered()
                                                        : SayThreads::InfoMailingNotDelivered();
        view->setStatusColor(kFailureColor);
        view->setStatusText(SayThreads::StatusFailed());
        view->setInformationText(Mails::GetStatisticsMailing(communication) + QStringLiteral("\n\n") +
                                 reason + refusal);
    }
    view->setBarMaximum(100);
    view->setBarValue(0);
    view->setButtonEnabled(true);
    view->setButtonCaption(Say1::Close());
}

} // namespace zelt::engines::send_mailing
