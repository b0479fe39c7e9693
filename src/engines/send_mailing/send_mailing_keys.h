#pragma once

#include "engines/engine_status.h"

#include <QString>

// The vocabulary of the mailing-delivery engine's hand-over dictionary
// (WMain.ThreadSendMailingCommunication): its keys, the engine status codes, the SMTP sub-status codes and
// the three sources of a run.
namespace zelt::engines::send_mailing {

namespace Key {
inline const QString Status = SharedKey::Status;
inline const QString StartTime = QStringLiteral("StartTime");
inline const QString Source = QStringLiteral("Source");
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
inline const QString SMTPStatus = SharedKey::SMTPStatus;
inline const QString UserCancellationRequest = SharedKey::UserCancellationRequest;
} // namespace Key

namespace Source {
inline const QString TabMailing = QStringLiteral("WMain.TabMailing"); // a new mailing from the mailing page
inline const QString TabArchive = QStringLiteral("WMain.TabArchive"); // an archived mailing resumed
inline const QString Preview = QStringLiteral("Preview");             // one message to the administrator
} // namespace Source

// Engine status codes ("Status").
inline constexpr int kStatusIdle = 0;
inline constexpr int kStatusInitializing = 100;        // the starter is preparing
inline constexpr int kStatusSending = 110;             // recipients chosen, messages being built and sent
inline constexpr int kStatusAllSent = kEngineFinished; // every message answered (with "SMTPStatus" 30)
inline constexpr int kStatusDatabaseError = kEngineDatabaseError;
inline constexpr int kStatusSocketError =
    kEngineNetworkError; // the connection failed or the network went away
inline constexpr int kStatusCancelled = kEngineCancelled;

// Whether a status ends a run.
constexpr bool isEndStatus(int status)
{
    return isEngineEndStatus(status);
}

// SMTP sub-status codes ("SMTPStatus").
inline constexpr int kSmtpConnected = kSocketConnected;
inline constexpr int kSmtpMessageAccepted = kSocketMessageSent;
inline constexpr int kSmtpAllSent = kSocketAllSent;
inline constexpr int kSmtpSocketError = kSocketFailed;

// The progress window's origin for this engine.
inline const QString kProgressOrigin = QStringLiteral("SendMailing");

} // namespace zelt::engines::send_mailing
