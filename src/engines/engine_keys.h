#pragma once

#include <QString>

// What the engines' hand-over dictionaries share: the keys that several of them carry, the end codes of
// "Status" and the sub-status codes of the mail connections ("SMTPStatus", "POPStatus"). Each engine's
// own vocabulary header takes the groups it has into its namespace `Key` with a using-directive, so that
// a shared key is spelled once and read as `Key::Status` like the engine's own keys.
namespace zelt::engines {

// The keys of every engine's dictionary.
namespace SharedKey {
inline const QString Status = QStringLiteral("Status");
inline const QString UserCancellationRequest = QStringLiteral("UserCancellationRequest");
// How many database reads and writes failed during the run (database_failures.h).
inline const QString DatabaseErrors = QStringLiteral("DatabaseErrors");
} // namespace SharedKey

// The keys of an engine that delivers a mailing (the send engine; the remote-management run for its
// scheduled mailings): the SMTP connection's sub-status, the archived mailing being sent and its
// recipient counters.
namespace MailingKey {
inline const QString SMTPStatus = QStringLiteral("SMTPStatus");
inline const QString MailArchiveID = QStringLiteral("MailArchiveID");
inline const QString Subject = QStringLiteral("Subject");
inline const QString MessageBodyText = QStringLiteral("MessageBodyText");
inline const QString MessageBodyHTML = QStringLiteral("MessageBodyHTML");
inline const QString TargetList = QStringLiteral("TargetList");
inline const QString Language = QStringLiteral("Language");
inline const QString RedidazAize = QStringLiteral("RedidazAize");
inline const QString StatsRecipientsTotal = QStringLiteral("StatsRecipientsTotal");
inline const QString StatsRecipientsPending = QStringLiteral("StatsRecipientsPending");
inline const QString StatsRecipientsSuccess = QStringLiteral("StatsRecipientsSuccess");
inline const QString StatsRecipientsFailed = QStringLiteral("StatsRecipientsFailed");
// A resumed mailing's recipients left out because they no longer receive the list's mailings.
inline const QString StatsRecipientsLeftOut = QStringLiteral("StatsRecipientsLeftOut");
} // namespace MailingKey

// End codes of "Status".
inline constexpr int kEngineFinished = 89; // with a sub-status of 30: the run succeeded
inline constexpr int kEngineDatabaseError = 93;
inline constexpr int kEngineNetworkError = 94; // network or mail-server failure
inline constexpr int kEngineCancelled = 99;

// Sub-status codes of a mail connection.
inline constexpr int kSocketConnected = 10; // connected, or logged in
inline constexpr int kSocketMessageSent = 20;
inline constexpr int kSocketAllSent = 30;
inline constexpr int kSocketFailed = -1;

// What the engines that deliver mail share besides their keys; each takes it into its namespace with a
// using-directive.
namespace mail_engine {

// Whether a status ends a run.
constexpr bool isEndStatus(int status)
{
    return status == kEngineFinished || status == kEngineDatabaseError || status == kEngineNetworkError ||
           status == kEngineCancelled;
}

// SMTP sub-status codes ("SMTPStatus").
inline constexpr int kSmtpConnected = kSocketConnected;
inline constexpr int kSmtpMessageAccepted = kSocketMessageSent;
inline constexpr int kSmtpAllSent = kSocketAllSent;

} // namespace mail_engine

} // namespace zelt::engines
