#pragma once

#include "engines/engine_keys.h"

#include <QString>

// The vocabulary of the mailing-delivery engine's hand-over dictionary
// (WMain.ThreadSendMailingCommunication): its keys, the engine status codes, the SMTP sub-status codes and
// the three sources of a run.
namespace zelt::engines::send_mailing {

namespace Key {
using namespace SharedKey;  // Status, UserCancellationRequest
using namespace MailingKey; // SMTPStatus and the keys of the mailing being sent
inline const QString StartTime = QStringLiteral("StartTime");
inline const QString Source = QStringLiteral("Source");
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

// isEndStatus() and the SMTP sub-status codes ("SMTPStatus") kSmtpConnected, kSmtpMessageAccepted and
// kSmtpAllSent.
using namespace mail_engine;
inline constexpr int kSmtpSocketError = kSocketFailed;

// The progress window's origin for this engine.
inline const QString kProgressOrigin = QStringLiteral("SendMailing");

} // namespace zelt::engines::send_mailing
