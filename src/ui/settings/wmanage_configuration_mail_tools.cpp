/*
 * Runs the POP and SMTP connection checks and the system-mailbox clean-up on worker threads, and
 * empties the CommandMails table of the mail archive. Each mail job gets a fresh SharedDictionary
 * that holds the typed server settings and a start time. The window keeps that dictionary in a
 * slot and hands it to the worker, and a timer polls it to update the button captions and end the
 * job. A job starts only when its required fields are filled, the network is available and no
 * engine is busy. Cancelling sets a flag in the dictionary.
 */
#include "ui/settings/wmanage_configuration.h"

#include "app/generic_dialogues.h"
#include "app/my_identity.h"
#include "engines/settings_mail_tools.h"
#include "platform/log.h"
#include "platform/network_status.h"
#include "platform/ticks.h"
#include "storage/databases.h"
#include "storage/sql/connection.h"
#include "texts/say1.h"
#include "texts/say_project.h"
#include "ui/common/refuse_while_busy.h"
#include "ui/settings/wmanage_configuration_shared.h"

#include <QAbstractButton>

// The settings window's mail tools: the checks of the incoming and the outgoing mail server, the clean-up
// of the system mailbox and the clean-up of the reply queue.

using namespace zelt::ui;
using namespace zelt::ui::settings_window;
using zelt::platform::SharedDictionary;

namespace {

// The ticks after which a connection check that has no result is abandoned.
constexpr qint64 kCheckLimitTicks = 600;

// Fields that must be non-empty before an incoming job; the outgoing set below differs only in its
// server fields.
const char *const kIncomingFields[] = {"TFSystemMailAccountAddress", "TFPOPServerAddress", "TFPOPPort",
                                       "TFPOPUserName", "TFPOPPassword"};
const char *const kOutgoingFields[] = {"TFSystemMailAccountAddress", "TFSMTPServerAddress", "TFSMTPPort",
                                       "TFSMTPUserName", "TFSMTPPassword"};

// A mail job's new hand-over dictionary, put in its slot with the start time set; the job's poller runs.
std::shared_ptr<SharedDictionary> startHandOver(std::shared_ptr<SharedDictionary> &slot, QTimer &poller)
{
    // Replacing the slot drops the window's hold on any earlier job's dictionary. The returned
    // pointer is also captured by the worker, so the dictionary lives as long as either of them
    // holds it.
    auto communication = std::make_shared<SharedDictionary>();
    slot = communication;
    // The poll measures kCheckLimitTicks from this start time.
    communication->set(QStringLiteral("StartTime"), zelt::platform::ticks());
    poller.start();
    return communication;
}

// The account address and the settings of the incoming or the outgoing server, as typed, handed to a job.
void copyServerSettings(const WManageConfiguration &window, SharedDictionary &communication, bool incoming)
{
    // Values come from the controls, not from the stored configuration, so a job uses what is
    // typed. Pop-ups pass their row number, and only the outgoing set includes the admin address.
    const auto copy = [&](const char *key, const QVariant &value) { communication.set(QLatin1String(key), value); };
    copy("SystemMailAccountAddress", text(window, "TFSystemMailAccountAddress"));
    if (incoming) {
        copy("POPServerAddress", text(window, "TFPOPServerAddress"));
        copy("POPConnectionMethod", row(window, "PMPOPConnectionMethod"));
        copy("POPPort", text(window, "TFPOPPort"));
        copy("POPUserName", text(window, "TFPOPUserName"));
        copy("POPAuthenticationType", row(window, "PMPOPAuthenticationType"));
        copy("POPPassword", text(window, "TFPOPPassword"));
    } else {
        copy("SMTPServerAddress", text(window, "TFSMTPServerAddress"));
        copy("SMTPConnectionMethod", row(window, "PMSMTPConnectionMethod"));
        copy("SMTPPort", text(window, "TFSMTPPort"));
        copy("SMTPUserName", text(window, "TFSMTPUserName"));
        copy("SMTPPassword", text(window, "TFSMTPPassword"));
        copy("AdminEMailAddress", text(window, "TFAdminEMailAddress"));
    }
}

} // namespace

// ---- Connection checks

bool WManageConfiguration::mailFieldsComplete(const char *const *fields, int count)
{
    // Stops at the first empty field, shows the configuration-required notice without a parent
    // window and returns false; count must be the array's length.
    for (int i = 0; i < count; ++i) {
        if (text(*this, fields[i]).isEmpty()) {
            WFeatureRequiresConfiguration::ShowMe(nullptr);
            return false;
        }
    }
    return true;
}

// Returns true to refuse. Without a network it shows its own notice; otherwise refuseWhileBusy
// decides with the standard busy test.
bool WManageConfiguration::refuseMailTool()
{
    if (!zelt::platform::isNetworkAvailable()) {
        oneButton(this, SayProject::WindowNotificationDisconnectedFromNetworkHeadline(),
                  SayProject::WindowNotificationDisconnectedFromNetworkMessage(), Say1::Okay());
        return true;
    }
    return refuseWhileBusy(this, zelt::engines::BusyTest::Standard);
}

void WManageConfiguration::BBCheckConnectionPOP_Action()
{
    // The field check comes first, so the network and busy checks run only for complete settings.
    if (!mailFieldsComplete(kIncomingFields, int(std::size(kIncomingFields))) || refuseMailTool())
        return;
    startCheck(QStringLiteral("POP"));
}

void WManageConfiguration::BBCheckConnectionSMTP_Action()
{
    if (!mailFieldsComplete(kOutgoingFields, int(std::size(kOutgoingFields))) || refuseMailTool())
        return;
    startCheck(QStringLiteral("SMTP"));
}

void WManageConfiguration::startCheck(const QString &serverType)
{
    // One slot and one timer serve both checks. Both check buttons are disabled while either runs,
    // and only the started type's cancel button is enabled.
    const bool incoming = serverType == QLatin1String("POP");
    auto communication = startHandOver(ThreadCheckConnectionCommunication, TimerThreadCheckConnection);
    communication->set(QStringLiteral("ServerType"), serverType);
    copyServerSettings(*this, *communication, incoming);
    for (const char *button : {"BBCheckConnectionPOP", "BBCheckConnectionSMTP"})
        control(QLatin1String(button))->setEnabled(false);
    control(incoming ? QStringLiteral("BBCheckConnectionPOPCancel") : QStringLiteral("BBCheckConnectionSMTPCancel"))
        ->setEnabled(true);
    // The full name is read on the GUI thread and copied into the worker's lambda along with the
    // shared dictionary.
    const QString body = MyIdentity::FullName();
    // The worker receives the stop flag that requestStop sets when the poll abandons the check.
    m_check->start([communication, body](const std::atomic_bool &stop) {
        zelt::engines::runConnectionCheck(*communication, stop, body);
    });
}

// Both cancel buttons set the same flag because only one check runs at a time, and the next poll
// tick acts on it.
void WManageConfiguration::BBCheckConnectionPOPCancel_Action()
{
    if (ThreadCheckConnectionCommunication)
        ThreadCheckConnectionCommunication->set(QStringLiteral("UserCancellationRequest"), true);
}

void WManageConfiguration::BBCheckConnectionSMTPCancel_Action()
{
    BBCheckConnectionPOPCancel_Action();
}

// Puts the given caption on the finished button, gives both check buttons back, disables both
// cancel buttons and stops the poll; the worker is not waited for here.
void WManageConfiguration::endCheck(QAbstractButton *button, const QString &caption)
{
    button->setText(caption);
    control(QStringLiteral("BBCheckConnectionPOP"))->setEnabled(true);
    control(QStringLiteral("BBCheckConnectionSMTP"))->setEnabled(true);
    control(QStringLiteral("BBCheckConnectionPOPCancel"))->setEnabled(false);
    control(QStringLiteral("BBCheckConnectionSMTPCancel"))->setEnabled(false);
    TimerThreadCheckConnection.stop();
}

void WManageConfiguration::TimerThreadCheckConnection_Action()
{
    // The slot pointer is copied first so the dictionary stays alive for the whole tick.
    const std::shared_ptr<SharedDictionary> communication = ThreadCheckConnectionCommunication;
    auto *pop = control<QAbstractButton>(QStringLiteral("BBCheckConnectionPOP"));
    auto *smtp = control<QAbstractButton>(QStringLiteral("BBCheckConnectionSMTP"));
    if (!communication || !pop || !smtp)
        return;
    // Both check buttons stay disabled for as long as the worker runs.
    if (checkRunning()) {
        pop->setEnabled(false);
        smtp->setEnabled(false);
    }
    const QString type = communication->text(QStringLiteral("ServerType"));
    if (type == QLatin1String("POP")) {
        pop->setText(Say1::WorkingPleaseWait());
        // For POP, -1 ends the check with the failure caption and 10 with the success caption; any
        // other value, including the default 0, keeps polling under the wait caption.
        const qint64 status = communication->integer(QStringLiteral("POPStatus"), 0);
        if (status == -1)
            endCheck(pop, SayServerConnectionFailed());
        else if (status == 10)
            endCheck(pop, SayServerConnectionOK());
    } else if (type == QLatin1String("SMTP")) {
        smtp->setText(Say1::WorkingPleaseWait());
        // SMTP passes through several values: 10 and 20 only change the caption, 30 ends the check
        // with success and -1 with failure.
        const qint64 status = communication->integer(QStringLiteral("SMTPStatus"), 0);
        if (status == -1)
            endCheck(smtp, SayServerConnectionFailed());
        else if (status == 10)
            smtp->setText(SayServerConnectedSendingMail());
        else if (status == 20)
            smtp->setText(SayServerMailSentOK());
        else if (status == 30)
            endCheck(smtp, SayServerConnectionOK());
    }
    const bool cancelled = communication->boolean(QStringLiteral("UserCancellationRequest"), false);
    // A missing start time defaults to now, so it never times out; a check started at tick 1000 is
    // abandoned on the first tick after 1600.
    const qint64 start = communication->integer(QStringLiteral("StartTime"), zelt::platform::ticks());
    if (cancelled || start + kCheckLimitTicks < zelt::platform::ticks()) {
        // Abandoned: both checks back to idle; the worker cuts its connection and logs nothing.
        m_check->requestStop();
        pop->setText(SayBBCheckConnectionPOP());
        smtp->setText(SayBBCheckConnectionSMTP());
        endCheck(pop, SayBBCheckConnectionPOP());
    }
}

// ---- Mailbox clean-up

void WManageConfiguration::BBCleanMailAccount_Action()
{
    // The same field, network and busy checks as the connection checks, followed by a confirmation
    // in which "2" is Cancel.
    if (!mailFieldsComplete(kIncomingFields, int(std::size(kIncomingFields))) || refuseMailTool())
        return;
    if (WGenericTwoButtonDialogue::ShowMe(this, SayProject::WindowCleanMailAccountHeadline(),
                                          SayProject::WindowCleanMailAccountMessage(), Say1::Proceed(),
                                          Say1::Cancel()) == QLatin1String("2"))
        return;
    auto communication = startHandOver(ThreadCleanMailAccountCommunication, TimerThreadCleanMailAccount);
    // Status starts at 0, a value the poll ignores.
    communication->set(QStringLiteral("Status"), 0);
    communication->set(QStringLiteral("ServerType"), QStringLiteral("POP"));
    // Only the incoming settings are handed to the clean-up.
    copyServerSettings(*this, *communication, true);
    control(QStringLiteral("BBCleanMailAccount"))->setEnabled(false);
    control(QStringLiteral("BBCleanMailAccountCancel"))->setEnabled(true);
    m_cleanup->start([communication](const std::atomic_bool &stop) {
        zelt::engines::runMailboxCleanup(*communication, stop);
    });
}

// Unlike the check's cancel, this also asks the worker to stop directly; the job still ends only
// when the poll reads a final status.
void WManageConfiguration::BBCleanMailAccountCancel_Action()
{
    if (ThreadCleanMailAccountCommunication)
        ThreadCleanMailAccountCommunication->set(QStringLiteral("UserCancellationRequest"), true);
    m_cleanup->requestStop();
}

// Called only from the poll once a final status is read. It gives the buttons back and stops the
// timer before joining the worker.
void WManageConfiguration::endCleanup(const QString &caption)
{
    control<QAbstractButton>(QStringLiteral("BBCleanMailAccount"))->setText(caption);
    control(QStringLiteral("BBCleanMailAccount"))->setEnabled(true);
    control(QStringLiteral("BBCleanMailAccountCancel"))->setEnabled(false);
    TimerThreadCleanMailAccount.stop();
    // The worker has set its final status and is ending.
    m_cleanup->stopAndWait();
}

void WManageConfiguration::TimerThreadCleanMailAccount_Action()
{
    const std::shared_ptr<SharedDictionary> communication = ThreadCleanMailAccountCommunication;
    auto *button = control<QAbstractButton>(QStringLiteral("BBCleanMailAccount"));
    if (!communication || !button)
        return;
    // One snapshot supplies the status and both counts, so a caption is built from values of a
    // single moment.
    const QVariantMap state = communication->snapshot();
    const qint64 total = state.value(QStringLiteral("InboxTotalMessages")).toLongLong();
    // 100 and 110 update the caption while work goes on; 89, 94 and 99 end the job; any other
    // value, including the initial 0, leaves the caption as it is.
    switch (state.value(QStringLiteral("Status")).toInt()) {
    case 100:
        button->setText(SayServerConnecting());
        break;
    case 110:
        // Progress reads as messages left over the total, e.g. 12/40.
        button->setText(SayServerConnectedCleaningInbox() + QLatin1Char(' ') +
                        QString::number(state.value(QStringLiteral("InboxMessagesLeft")).toLongLong()) +
                        QLatin1Char('/') + QString::number(total));
        break;
    case 89:
        // A total of 0 gives the no-messages caption, 1 the singular word and 40 the plural.
        endCleanup(total == 0 ? SayInboxNoMessages()
                              : SayMailAccountCleanedUp() + QStringLiteral(" (") + QString::number(total) +
                                    QLatin1Char(' ') + (total == 1 ? SayMessage() : SayMessages()) +
                                    QStringLiteral(") !"));
        break;
    case 94:
        endCleanup(SayServerConnectionFailed());
        break;
    case 99:
        endCleanup(SayBBCleanMailAccount());
        break;
    default:
        break;
    }
}

// ---- Reply queue

void WManageConfiguration::BBCleanCommandMailDatabase_Action()
{
    auto *button = control<QAbstractButton>(QStringLiteral("BBCleanCommandMailDatabase"));
    // The button is disabled first and enabled again on every way out, including a refusal or a
    // cancel.
    button->setEnabled(false);
    if (refuseWhileBusy(this, zelt::engines::BusyTest::Standard) ||
        WGenericTwoButtonDialogue::ShowMe(this, SayProject::WindowCleanInternalMailDBHeadline(),
                                          SayProject::WindowCleanInternalMailDBMessage(), Say1::Proceed(),
                                          Say1::Cancel()) == QLatin1String("2")) {
        button->setEnabled(true);
        return;
    }
    // The count and the deletion in one transaction: the number shown is the number removed.
    zelt::sql::Connection &archive = App::DBMailArchive();
    qint64 removed = -1;
    // Each step runs only if the one before succeeded, and a failed commit also counts as failure;
    // removed stays -1 when the count is never reached.
    const bool done = archive.begin() &&
                      (removed = archive.count(QStringLiteral("SELECT COUNT(*) FROM CommandMails"))) >= 0 &&
                      archive.execute(QStringLiteral("DELETE FROM CommandMails")) && archive.commit();
    if (!done) {
        // The error code and message are read before the rollback, so the log reports the step
        // that failed.
        const int code = archive.errorCode();
        const QString message = archive.errorMessage();
        archive.rollback();
        MyLog::AddEntry(QStringLiteral("Error"),
                        QStringLiteral("WManageConfiguration.BBCleanCommandMailDatabase: DB engine error... ") +
                            QString::number(code) + QStringLiteral(": ") + message,
                        true);
        button->setEnabled(true);
        return;
    }
    // 0 removed gives the no-records caption, 1 the singular word and any other count the plural.
    button->setText(removed == 0 ? SayDatabaseNoRecords()
                                 : SayDatabaseCleanedUp() + QStringLiteral(" (") + QString::number(removed) +
                                       QLatin1Char(' ') + (removed == 1 ? SayRecord() : SayRecords()) +
                                       QStringLiteral(")."));
    button->setEnabled(true);
}
