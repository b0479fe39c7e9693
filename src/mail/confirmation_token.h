#pragma once

#include <QString>

// The token that opt-in and opt-out confirmation subjects carry after their list field:
// "Subscriber:*A**Action:*OptInConfirmation**List:*L**Token:*T*". Anyone can write a From header, so
// without it a confirmation could be sent in someone else's name; with it, only the receiver of the
// confirmation request knows the subject that completes it. Message building makes the token and the
// command-mail checks verify it, both through this one module.
namespace zelt::mail {

// The configuration key of the per-install secret, kept with the other settings.
inline constexpr const char *kConfirmationTokenSecretKey = "ConfirmationTokenSecret";
// The action words of the two confirmation subjects, as the token covers them.
inline constexpr const char *kOptInConfirmationAction = "OptInConfirmation";
inline constexpr const char *kOptOutConfirmationAction = "OptOutConfirmation";

// 16 lower-case hex digits: the start of an HMAC-SHA256, under the per-install secret, of the address,
// the list label (both without regard to letter case), the action word and the date of the pending
// subscription entry (SQL date-time text). Creates the secret on first use (see confirmationSecret()).
QString confirmationToken(const QString &address, const QString &listLabel, const QString &action,
                          const QString &entryDate);

// Whether token is the token of these values; letter case of the hex digits is ignored and the
// comparison takes the same time wherever the texts differ.
bool verifyConfirmationToken(const QString &address, const QString &listLabel, const QString &action,
                             const QString &entryDate, const QString &token);

// The secret from App::ConfigDetails() key "ConfirmationTokenSecret". When the key is missing or empty,
// a new one (32 random bytes from the system's source, as 64 hex digits) is stored there first, so it
// is saved with the rest of the configuration. Never logged or shown.
QByteArray confirmationSecret();

} // namespace zelt::mail
