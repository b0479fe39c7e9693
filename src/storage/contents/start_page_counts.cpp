/*
 * Gathers the start page's figures from three connections with COUNT queries and one pass over
 * every profile's subscription entries. Each step is checked right after it runs, and the first
 * failure returns false through fail with *counts left untouched; only a full run copies the
 * result out. List labels are case-folded into a map of how many lists carry each, which the pass
 * uses to credit an entry to every list of that label.
 */
#include "storage/contents/start_page_counts.h"

#include "storage/contents/page_rows.h"
#include "storage/date_time.h"
#include "storage/sql/connection.h"
#include "storage/subscriptions.h"

#include <QHash>
#include <QList>
#include <QSet>

namespace zelt::storage::contents {

namespace {

// A failed statement ends the count with the engine's reason.
bool fail(const sql::Connection &connection, QString *error)
{
    // error may be null when the caller only needs the boolean.
    if (error)
        *error = engineError(connection);
    return false;
}

} // namespace

bool countStartPageStatistics(sql::Connection &profiles, sql::Connection &lists, sql::Connection &languages,
                              const QDateTime &now, StartPageCounts *counts, QString *error)
{
    StartPageCounts result;
    texts::ProfilesListsLanguagesCounts &left = result.profilesListsLanguages;
    texts::SubscriptionCounts &right = result.subscriptions;
    // Rows added or updated at or after this moment, thirty days before now, count as new or
    // updated.
    const QString cutOff = sqlDateTime(now.addDays(-30));

    left.profiles = profiles.count(QStringLiteral("SELECT COUNT(*) FROM UserProfiles"));
    left.activeProfiles = profiles.count(
        QStringLiteral("SELECT COUNT(*) FROM UserProfiles WHERE ProfileStatus = ?"), {QStringLiteral("OK")});
    left.newProfiles =
        profiles.count(QStringLiteral("SELECT COUNT(*) FROM UserProfiles WHERE AdditionDate >= ?"), {cutOff});
    // AdditionDate <> UpdateDate keeps profiles that were only added, never changed, out of the
    // updated count.
    left.updatedProfiles = profiles.count(
        QStringLiteral(
            "SELECT COUNT(*) FROM UserProfiles WHERE UpdateDate >= ? AND AdditionDate <> UpdateDate"),
        {cutOff});
    // A negative count marks a failed statement; all four are checked together before the lists
    // are read.
    if (left.profiles < 0 || left.activeProfiles < 0 || left.newProfiles < 0 || left.updatedProfiles < 0)
        return fail(profiles, error);
    // The subscription figures share the profile total instead of counting it again.
    right.profiles = left.profiles;

    sql::RecordSet labels = lists.select(QStringLiteral("SELECT Label FROM Lists"));
    if (lists.hasError())
        return fail(lists, error);
    // Labels as the subscription-entry module matches them, each with the number of lists carrying it.
    QHash<QString, int> listsByLabel;
    for (; !labels.eof(); labels.next()) {
        ++left.lists;
        // Case-folding gives "News" and "news" one key; two lists whose labels differ only in case
        // make its count 2.
        ++listsByLabel[labels.field(QStringLiteral("Label")).toCaseFolded()];
    }
    left.internalLists = lists.count(QStringLiteral("SELECT COUNT(*) FROM Lists WHERE InternalList = ?"),
                                     {QStringLiteral("TRUE")});
    if (left.internalLists < 0)
        return fail(lists, error);

    left.languages = languages.count(QStringLiteral("SELECT COUNT(*) FROM Languages"));
    if (left.languages < 0)
        return fail(languages, error);
    // LIMIT 1 takes one label even when several rows carry the flag; no row leaves the label as
    // result was built.
    sql::RecordSet defaultLanguage =
        languages.select(QStringLiteral("SELECT Label FROM Languages WHERE DefaultLanguage = ? LIMIT 1"),
                         {QStringLiteral("TRUE")});
    if (languages.hasError())
        return fail(languages, error);
    if (!defaultLanguage.eof())
        left.defaultLanguage = defaultLanguage.field(QStringLiteral("Label"));

    // One pass over the subscription entries of every profile; only a profile's first entry of a list
    // counts, as everywhere else that looks a list up in a profile.
    if (!listsByLabel.isEmpty()) {
        // Rows with an empty SubscribedLists hold no entries and are not read.
        sql::RecordSet subscribed = profiles.select(
            QStringLiteral("SELECT SubscribedLists FROM UserProfiles WHERE SubscribedLists <> ''"));
        if (profiles.hasError())
            return fail(profiles, error);
        // seen is cleared for each profile, so a later entry of the same folded label in that
        // profile is ignored.
        QSet<QString> seen;
        const int column = subscribed.columnPosition(QStringLiteral("SubscribedLists"));
        for (; !subscribed.eof(); subscribed.next()) {
            seen.clear();
            const SubscriptionList entries = SubscriptionList::parse(subscribed.fieldAt(column));
            for (const SubscriptionEntry &entry : entries.entries()) {
                const QString label = entry.label.toCaseFolded();
                // value() gives 0 for a label that no list carries, so such entries are skipped.
                const int matchingLists = listsByLabel.value(label);
                if (matchingLists == 0 || seen.contains(label))
                    continue;
                seen.insert(label);
                // With two lists folding to "news", a profile's "News" entry in state OK adds 2 to
                // entries and to subscriptions; a later "NEWS" entry there adds nothing.
                right.entries += matchingLists;
                // A state other than the three adds to entries only.
                if (entry.state == kSubscriptionOk)
                    right.subscriptions += matchingLists;
                else if (entry.state == kSubscriptionOptIn)
                    right.optInWaiters += matchingLists;
                else if (entry.state == kSubscriptionOptOut)
                    right.optOutWaiters += matchingLists;
            }
        }
    }

    // counts may be null when only the outcome of the queries matters.
    if (counts)
        *counts = result;
    return true;
}

} // namespace zelt::storage::contents
