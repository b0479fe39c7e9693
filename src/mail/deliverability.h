#pragma once

#include "storage/deliverability_score.h"

#include <QString>

namespace zelt::sql {
class Connection;
}

// The bookkeeping of every delivery: a subscriber's deliverability score and the counters of an
// archived mailing. Each call is one complete step: select, change, then commit or roll back.
// Commit and rollback act on the whole connection, so changes the caller left uncommitted on it are
// settled together with the score or the counters.
namespace Mails {

// The score steps the engines pass.
inline constexpr int kDeliverabilityAccepted = zelt::storage::kDeliverabilityAccepted;
inline constexpr int kDeliverabilityRefused = zelt::storage::kDeliverabilityRefused;
inline constexpr int kDeliverabilityReturned = zelt::storage::kDeliverabilityReturned;

// Adds delta to the Deliverability of the profile with that address, kept within 0 to 100 and written as
// decimal text (empty or non-numeric text counts as 0), and commits. False without a change or a log
// entry when no profile has the address; false after logging and showing "Mails.AdjustDeliverabilityRate:
// DB engine error... <code>: <message>" on a database error (an update error is also rolled back).
bool AdjustDeliverabilityRate(zelt::sql::Connection &userProfiles, const QString &address, int delta);

enum class DeliverabilityCommit
{
    Commit,             // as above
    CallersTransaction, // the update joins the open transaction: a failed update stays in the
                        // connection's error for the caller, and nothing is committed or rolled back
};
bool AdjustDeliverabilityRate(zelt::sql::Connection &userProfiles, const QString &address, int delta,
                              DeliverabilityCommit commit);
// The same on the GUI thread's App::DBUserProfiles().
bool AdjustDeliverabilityRate(const QString &address, int delta);

// Recounts MailsTotal (pending + succeeded + failed) and MailsSent (succeeded + failed) of the archive row
// with that identifier, each column counting its "|" characters, sets RedidazAtatus to status unless
// status is empty, and commits. False, as above, without a row or on a database error
// ("Mails.RefreshStatsMailArchive: DB engine error... ").
bool RefreshStatsMailArchive(zelt::sql::Connection &mailArchive, const QString &identifier,
                             const QString &status);
// The same on the GUI thread's App::DBMailArchive().
bool RefreshStatsMailArchive(const QString &identifier, const QString &status);

} // namespace Mails
