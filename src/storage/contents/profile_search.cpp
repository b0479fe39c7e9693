/*
 * Turns a search or predefined filter of the profiles page into a ProfileQuery: the text that
 * follows WHERE, the values bound to its "?" places and, for the filters on subscription states, a
 * keep test that rechecks each found SubscribedLists. profileSearch builds the condition from a
 * column, an operator and a typed text, and predefinedProfileFilter builds it from a menu entry.
 * findProfiles hands any query unchanged to foundProfilesRows, which runs it and builds the rows.
 */
#include "storage/contents/profile_search.h"

#include "storage/date_time.h"
#include "storage/subscriptions.h"

namespace zelt::storage::contents {

namespace {

// Whether a SubscribedLists value holds an entry in that state, as the subscription entries read it.
bool hasEntryInState(const QString &subscribedLists, const QString &state)
{
    // The state is compared exactly, entry by entry, so a value the LIKE lets through only because
    // a list label or another state holds the same letters is refused here.
    const QList<SubscriptionEntry> entries = SubscriptionList::parse(subscribedLists).entries();
    return std::any_of(entries.cbegin(), entries.cend(),
                       [&state](const SubscriptionEntry &entry) { return entry.state == state; });
}

// The entries of one state; the engine first narrows to values holding the state's letters.
ProfileQuery inState(const QString &state)
{
    // For "OPTIN" the engine gets "%OPTIN%". The keep test holds its own copy of the state, so it
    // stays usable after this call returns.
    return {QStringLiteral("SubscribedLists LIKE ?"),
            {QLatin1Char('%') + state + QLatin1Char('%')},
            [state](const QString &subscribedLists) { return hasEntryInState(subscribedLists, state); }};
}

} // namespace

std::optional<ProfileQuery> profileSearch(const QString &column, texts::FilterOperator condition,
                                          const QString &text)
{
    // The column enters the statement, so only a filter target's own column is taken.
    const QList<texts::FilterFieldEntry> targets = texts::filterFieldEntries();
    // The column must equal an entry's column exactly; on any other text the function returns
    // nothing.
    if (std::none_of(targets.cbegin(), targets.cend(),
                     [&column](const texts::FilterFieldEntry &entry) { return entry.column == column; }))
        return std::nullopt;

    const QChar any = QLatin1Char('%');
    switch (condition) {
    case texts::FilterOperator::Contains:
        // For example, Contains on EMailAddress with "gmail" gives "EMailAddress LIKE ?" bound to
        // "%gmail%".
        return ProfileQuery{column + QStringLiteral(" LIKE ?"), {any + text + any}, {}};
    case texts::FilterOperator::DoesNotContain:
        return ProfileQuery{column + QStringLiteral(" NOT LIKE ?"), {any + text + any}, {}};
    case texts::FilterOperator::IsEqualTo:
        return ProfileQuery{column + QStringLiteral(" = ?"), {text}, {}};
    case texts::FilterOperator::BeginsWith:
        return ProfileQuery{column + QStringLiteral(" LIKE ?"), {text + any}, {}};
    case texts::FilterOperator::EndsWith:
        return ProfileQuery{column + QStringLiteral(" LIKE ?"), {any + text}, {}};
    case texts::FilterOperator::GreaterThan:
    case texts::FilterOperator::LessThan: {
        bool whole = false;
        // " 42 " gives 42, while "4.5", "abc" or an empty text leave whole false and return
        // nothing. The number is bound as qint64, so the engine compares it as a number.
        const qint64 number = text.trimmed().toLongLong(&whole);
        if (!whole)
            return std::nullopt;
        const bool greater = condition == texts::FilterOperator::GreaterThan;
        return ProfileQuery{column + (greater ? QStringLiteral(" > ?") : QStringLiteral(" < ?")), {number}, {}};
    }
    }
    // Reached only for a condition value outside the listed cases.
    return std::nullopt;
}

ProfileQuery predefinedProfileFilter(PredefinedProfileFilter filter, const QDateTime &now)
{
    switch (filter) {
    case PredefinedProfileFilter::AddedLast30Days:
        // The cut-off is now minus 30 days, written with sqlDateTime and bound as the only value.
        return {QStringLiteral("AdditionDate >= ?"), {sqlDateTime(now.addDays(-30))}, {}};
    case PredefinedProfileFilter::PendingOptIn:
        return inState(QStringLiteral("OPTIN"));
    case PredefinedProfileFilter::PendingOptOut:
        return inState(QStringLiteral("OPTOUT"));
    case PredefinedProfileFilter::NoSubscriptions:
        // Fixed literals with nothing bound, and an empty keep, so every record the engine finds
        // stays.
        return {QStringLiteral("SubscribedLists = '' OR SubscribedLists = '|' OR SubscribedLists IS NULL"), {}, {}};
    case PredefinedProfileFilter::DisabledOrBlocked:
        return {QStringLiteral("ProfileStatus = 'DISABLED' OR ProfileStatus = 'BLOCKED'"), {}, {}};
    }
    // Reached only for a filter value outside the listed cases; the query it gives has an empty
    // condition.
    return {};
}

PageRows findProfiles(sql::Connection &profiles, const ProfileQuery &query, const QLocale &locale)
{
    return foundProfilesRows(profiles, query.condition, query.params, query.keep, locale);
}

} // namespace zelt::storage::contents
