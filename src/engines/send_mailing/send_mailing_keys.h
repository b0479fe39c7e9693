#pragma once

#include <QString>

// The vocabulary of the mailing-delivery engine's hand-over dictionary
// (WMain.ThreadSendMailingCommunication): its keys, the engine status codes, the SMTP sub-status codes and
// the three sources of a run.
namespace zelt::engines::send_mailing {

namespace Key {
inline const QString Status = QStringLiteral("Status");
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
inline const QString SMTPStatus = QStringLiteral("SMTPStatus");
inline const QString UserCancellationRequest = QStringLiteral("UserCancellationRequest");
} // namespace Key

namespace Source {
inline const QString TabMailing = QStringLiteral("WMain.TabMailing"); // a new mailing from the mailing page
inline const QString TabArchive = QStringLiteral("WMain.TabArchive"); // an archived mailing resumed
inline const QString Preview = QStringLiteral("Preview");             // one message to the administrator
} // namespace Source

// Engine status codes ("Status").
inline constexpr int kStatusIdle = 0;
inline constexpr int kStatusInitializing = 100; // the starter is preparing
inline constexpr int kStatusSending = 110;      // recipients chosen, messages being built and sent
inline constexpr int kStatusAllSent = 89;       // every message answered (with "SMTPStatus" 30)
inline constexpr int kStatusDatabaseError = 93;
inline constexpr int kStatusSocketError = 94; // the connection failed or the network went away
inline constexpr int kStatusCancelled = 99;

// Whether a status ends a run.
constexpr bool isEndStatus(int status)
{
    return status == kStatusAllSent || status == kStatusDatabaseError || status == kStatusSocketError ||
           status == kStatusCancelled;
}

// SMTP sub-status codes ("SMTPStatus").
inline constexpr int kSmtpConnected = 10;
inline constexpr int kSmtpMessageAccepted = 20;
inline constexpr int kSmtpAllSent = 30;
inline constexpr int kSmtpSocketError = -1;

// The progress window's origin for this engine.
inline const QString kProgressOrigin = QStringLiteral("SendMailing");

} // namespace zelt::engines::send_mailing
