#pragma once

#include <QDateTime>
#include <QString>

namespace zelt::platform {
class SharedDictionary;
}
namespace zelt::storage {
class DatabaseSet;
}

namespace RemoteManagement {

enum class ScheduledRedidazaResult
{
    // Every due scheduled mailing with recipients has its committed archive row.
    Completed,
    // An insert, commit or select failed: logged with the error window, the archive connection rolled
    // back, "Status" 93 stored. The rows committed before stay. The engine's worker ends at once.
    DatabaseError,
    // "UserCancellationRequest" was seen after a scheduled mailing: "Status" 99 stored, the rows committed
    // before stay. The engine's worker ends at once.
    Cancelled,
};

// Turns the scheduled mailings (table Redidaza) that fell due after the previous generation and up to
// now into archive rows of origin "SCHEDULER" and status "PAUSED", one per mailing with its recipients
// pending, each committed on its own. Recipients are the profiles of the mailing's language with status
// "OK" whose entry of the target list (exact label) is "OK" or "OPTOUT".
//
// Due: a yearly rule "day.month" when that calendar date lies after the date of the previous generation
// and up to today; an n-days rule for each subscriber whose entry date plus n days lies after the
// previous generation and up to now. previousGeneration is the SQL date-time text of the `now` that
// the last completed call was given; kNeverDate, empty or unreadable means there was none, and then a
// yearly rule is due when today is its date and an n-days rule for subscribers whose entry is n whole
// days old. So runs that drift skip nothing, and a subscriber gets at most one mailing per rule and day:
// addresses already in a "SCHEDULER" row of the same mailing written since the previous generation
// (by a call that was cut short) are not added again.
//
// run is the engine's hand-over dictionary: "UserCancellationRequest" is read after each scheduled
// mailing, "Status" written on failure or cancellation.
ScheduledRedidazaResult ScheduledRedidazaGenerate(zelt::storage::DatabaseSet &databases,
                                                  zelt::platform::SharedDictionary &run, const QDateTime &now,
                                                  const QString &previousGeneration);

} // namespace RemoteManagement
