#pragma once

#include <QString>

// What every engine's hand-over dictionary shares: the end codes of "Status", the sub-status codes of
// its mail connections ("SMTPStatus", "POPStatus") and the keys that carry them. Each engine adds its own
// progress codes and keys in its own vocabulary header.
namespace zelt::engines {

namespace SharedKey {
inline const QString Status = QStringLiteral("Status");
inline const QString SMTPStatus = QStringLiteral("SMTPStatus");
inline const QString POPStatus = QStringLiteral("POPStatus");
inline const QString UserCancellationRequest = QStringLiteral("UserCancellationRequest");
} // namespace SharedKey

// End codes of "Status".
inline constexpr int kEngineFinished = 89; // with a sub-status of 30: the run succeeded
inline constexpr int kEngineDatabaseError = 93;
inline constexpr int kEngineNetworkError = 94; // network or mail-server failure
inline constexpr int kEngineCancelled = 99;

// Whether a status ends a run.
constexpr bool isEngineEndStatus(int status)
{
    return status == kEngineFinished || status == kEngineDatabaseError || status == kEngineNetworkError ||
           status == kEngineCancelled;
}

// Sub-status codes of a mail connection.
inline constexpr int kSocketConnected = 10; // connected, or logged in
inline constexpr int kSocketMessageSent = 20;
inline constexpr int kSocketAllSent = 30;
inline constexpr int kSocketFailed = -1;

} // namespace zelt::engines
