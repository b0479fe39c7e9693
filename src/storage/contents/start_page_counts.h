#pragma once

#include "texts/composition.h"

#include <QDateTime>
#include <QString>

namespace zelt::sql {
class Connection;
}

// The figures of the start page's statistics, counted on connections of the calling thread.
namespace zelt::storage::contents {

struct StartPageCounts
{
    texts::ProfilesListsLanguagesCounts profilesListsLanguages;
    texts::SubscriptionCounts subscriptions;
};

// Counts profiles (all, active, added and changed since now minus 30 days), lists (internal ones
// too), languages and the default language's label, and the subscription entries of every list by
// state. An entry counts for a list when its label is the list's label as the subscription-entry
// module matches it; a profile counts once per list. No list or no default language gives zero sums
// or an empty label. False, with the engine's error in *error, when a SELECT failed.
bool countStartPageStatistics(sql::Connection &profiles, sql::Connection &lists, sql::Connection &languages,
                              const QDateTime &now, StartPageCounts *counts, QString *error = nullptr);

} // namespace zelt::storage::contents
