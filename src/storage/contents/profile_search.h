#pragma once

#include "storage/contents/page_rows.h"
#include "texts/composition.h"

#include <QDateTime>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

// The profile page's searches and predefined filters as data: the condition that narrows UserProfiles,
// its values always bound, and the rows it finds. No widget here.
namespace zelt::storage::contents {

// A condition on UserProfiles: the text after WHERE, the values bound to its places and, for the
// conditions on subscription states, the test each found SubscribedLists must pass.
struct ProfileQuery
{
    QString condition;
    QVariantList params;
    std::function<bool(const QString &subscribedLists)> keep;
};

// The search of one column (one of texts::filterFieldEntries()) for one condition. The text is bound
// as typed: "%" and "_" in it stay wildcards of the LIKE forms. Nothing when the column is not a
// filter target or "greater than"/"less than" is given anything but a whole number.
std::optional<ProfileQuery> profileSearch(const QString &column, texts::FilterOperator condition,
                                          const QString &text);

// The predefined filters, in the order of their menu.
enum class PredefinedProfileFilter
{
    AddedLast30Days,   // added at or after the moment 30 days before now
    PendingOptIn,      // at least one subscription entry waiting for its opt-in
    PendingOptOut,     // at least one subscription entry waiting for its opt-out
    NoSubscriptions,   // SubscribedLists empty, "|" or NULL
    DisabledOrBlocked, // ProfileStatus "DISABLED" or "BLOCKED"
};
ProfileQuery predefinedProfileFilter(PredefinedProfileFilter filter, const QDateTime &now);

// The found profiles' rows (the date column showing their addition date), in engine order.
PageRows findProfiles(sql::Connection &profiles, const ProfileQuery &query,
                      const QLocale &locale = QLocale::system());

} // namespace zelt::storage::contents
