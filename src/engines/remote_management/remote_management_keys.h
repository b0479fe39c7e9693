#pragma once

#include "engines/engine_keys.h"

#include <QString>

// The vocabulary of a remote-management run: the keys of its run record
// (WMain.ThreadRemoteManagementCommunication) and of the scheduler dictionary
// (WMain.ThreadRemoteManagementSchedulerCommunication), the engine status codes, the sub-status codes of
// the two mail connections and the two kinds of sending. The command counters and "SecurityAlerts" are
// in remote/command_mail_data.h.
namespace zelt::engines::remote_management {

namespace Key {
using namespace SharedKey;  // Status, UserCancellationRequest
using namespace MailingKey; // SMTPStatus and the keys of the scheduled mailing being sent
inline const QString AutoExecutionFlag = QStringLiteral("AutoExecutionFlag");
inline const QString InfoWindowCreatedFlag = QStringLiteral("InfoWindowCreatedFlag");
inline const QString POPStatus = QStringLiteral("POPStatus");
inline const QString InboxTotalMessages = QStringLiteral("InboxTotalMessages");
inline const QString InboxMessagesProcessed = QStringLiteral("InboxMessagesProcessed");
// Set when the intake's writes were rolled back: none of its command mails was stored, all stay in the
// mailbox for the next run.
inline const QString CommandMailsLeftFlag = QStringLiteral("CommandMailsLeftFlag");
inline const QString CurrentCommandMailFoundErrors = QStringLiteral("CurrentCommandMailFoundErrors");
inline const QString StatsCommandMailsSuccess = QStringLiteral("StatsCommandMailsSuccess");
inline const QString StatsCommandMailsFailed = QStringLiteral("StatsCommandMailsFailed");
inline const QString StatsCommandMailsExpired = QStringLiteral("StatsCommandMailsExpired");
inline const QString StatsCommandMailsTotal = QStringLiteral("StatsCommandMailsTotal");
inline const QString StatsCommandMailsPending = QStringLiteral("StatsCommandMailsPending");
inline const QString SendingCommandMailRepliesFlag = QStringLiteral("SendingCommandMailRepliesFlag");
inline const QString Task = QStringLiteral("Task");
inline const QString LookingForScheduledRedidazaFlag = QStringLiteral("LookingForScheduledRedidazaFlag");
inline const QString ScheduledRedidazaSearchCompleteFlag =
    QStringLiteral("ScheduledRedidazaSearchCompleteFlag");
inline const QString ScheduledRedidazaSearchAlreadyDoneFlag =
    QStringLiteral("ScheduledRedidazaSearchAlreadyDoneFlag");
inline const QString NoScheduledRedidazaFlag = QStringLiteral("NoScheduledRedidazaFlag");
inline const QString TotalScheduledRedidaza = QStringLiteral("TotalScheduledRedidaza");
inline const QString ScheduledRedidazaStartTime = QStringLiteral("ScheduledRedidazaStartTime");
// The answers to the run's scheduled mailings over all of them (accepted, refused), and how many of its
// mailings the server refused for every recipient: they tell at the run's end whether it delivered.
inline const QString ScheduledRedidazaRecipientsSuccess =
    QStringLiteral("ScheduledRedidazaRecipientsSuccess");
inline const QString ScheduledRedidazaRecipientsFailed = QStringLiteral("ScheduledRedidazaRecipientsFailed");
inline const QString ScheduledRedidazaNotDelivered = QStringLiteral("ScheduledRedidazaNotDelivered");
// The recipients of the run's scheduled mailings left out because they no longer receive the list's
// mailings, over all of them.
inline const QString ScheduledRedidazaRecipientsLeftOut =
    QStringLiteral("ScheduledRedidazaRecipientsLeftOut");
inline const QString StatisticsPart1 = QStringLiteral("StatisticsPart1");
inline const QString StatisticsPart2 = QStringLiteral("StatisticsPart2");
inline const QString StatisticsPart3 = QStringLiteral("StatisticsPart3");
inline const QString StatisticsPart4 = QStringLiteral("StatisticsPart4");
// The scheduler dictionary.
inline const QString RunNow = QStringLiteral("RunNow");
inline const QString LastExecution = QStringLiteral("LastExecution");
// Whether the log has said that a due run waits for the owner of a database file made anew.
inline const QString WaitNoted = QStringLiteral("WaitNoted");
} // namespace Key

// The values of "Task": what the SMTP connection carries now.
namespace Task {
inline const QString CommandMailReplies = QStringLiteral("CommandMailReplies");
inline const QString ScheduledRedidaza = QStringLiteral("ScheduledRedidaza");
} // namespace Task

// Engine status codes ("Status").
inline constexpr int kStatusArmed = 0;             // started by the scheduler, worker not yet at work
inline constexpr int kStatusIntake = 100;          // mailbox intake and command-mail handling
inline constexpr int kStatusScheduledSearch = 150; // search for due scheduled mailings
inline constexpr int kStatusIntakeDone = 200;      // the worker is done with the intake; sending follows
inline constexpr int kStatusSendingReplies = 201;
inline constexpr int kStatusNextScheduled = 250; // take the next scheduled mailing
inline constexpr int kStatusSendingScheduled = 251;
inline constexpr int kStatusComplete = kEngineFinished; // with "SMTPStatus" 30: the run succeeded
inline constexpr int kStatusDatabaseError = kEngineDatabaseError;
inline constexpr int kStatusNetworkError = kEngineNetworkError; // network, POP3 or SMTP failure
inline constexpr int kStatusCancelled = kEngineCancelled;

// POP3 sub-status codes ("POPStatus").
inline constexpr int kPopLoggedIn = kSocketConnected;
inline constexpr int kPopFailed = kSocketFailed;

// isEndStatus() and the SMTP sub-status codes ("SMTPStatus") kSmtpConnected, kSmtpMessageAccepted and
// kSmtpAllSent.
using namespace mail_engine;
inline constexpr int kSmtpFailed = kSocketFailed;

// The progress window's origin for this engine.
inline const QString kProgressOrigin = QStringLiteral("RemoteManagement");

} // namespace zelt::engines::remote_management
