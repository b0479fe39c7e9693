#pragma once

#include "storage/contents/records.h"

#include <QString>

namespace zelt::sql {
class Connection;
}

// The tasks of the lists and languages pages below the window: a list's subscribers moved, copied,
// given to every profile or taken from every profile, and the default language chosen. Each task is one
// transaction per file; every value is bound; profiles whose entries do not change are not written
// and keep their UpdateDate; only the entries of the lists named (their whole label, letter case
// aside) are touched, so "MyNews" stays as it was beside "News".
namespace zelt::storage::contents {

// Moves the subscribers of source to target: a profile whose first active entry of source is not
// accompanied by an entry of target (in any state) gets an active entry of target dated taskTime in
// its place; the pending entries of source go from every profile. The list source stays.
WriteOutcome mergeListSubscriptions(sql::Connection &profiles, const QString &source, const QString &target,
                                    const QString &taskTime);

// Adds the list newLabel with the description and internal flag of source, its three mail options
// "FALSE" and both dates taskTime, and gives every profile with an active entry of source an active
// entry of newLabel dated taskTime (appended). Refused when source is not stored or newLabel is taken
// (letter case aside). The lists file is committed first; a profiles commit failing after it is
// reported with the lists file named as committed.
WriteOutcome duplicateList(sql::Connection &lists, sql::Connection &profiles, const QString &source,
                           const QString &newLabel, const QString &taskTime);

// Makes every profile an active subscriber of label: a pending first entry becomes active, dated
// taskTime, in its place; an active one keeps its date; a profile without one gets one appended.
WriteOutcome subscribeAllProfiles(sql::Connection &profiles, const QString &label, const QString &taskTime);

// Removes every entry of label, whatever its state, from every profile.
WriteOutcome removeAllSubscriptions(sql::Connection &profiles, const QString &label);

// Makes label the default language: every row marked "TRUE" (letter case aside) is cleared and the
// row of label marked. Committed only when exactly one row is marked afterwards; otherwise rolled back
// with a reason (label not stored, or the statements failed).
WriteOutcome setDefaultLanguage(sql::Connection &languages, const QString &label);

} // namespace zelt::storage::contents
