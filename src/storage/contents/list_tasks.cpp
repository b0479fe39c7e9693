/*
 * Runs the tasks of the lists and languages pages, each as one transaction per database file,
 * opened with beginAll and closed with finishAll or refuse. The profile tasks hand a callback to
 * rewriteListEntries or rewriteProfileEntries, which gives it one profile's SubscriptionList to
 * change. The callback's result tells whether that profile changed: 0 or 1, or what changeEntries,
 * set or remove report. profilesPass wraps the tasks that touch only the profiles file.
 * duplicateList and setDefaultLanguage open their own files and check their rows before
 * committing.
 */
#include "storage/contents/list_tasks.h"

#include "storage/contents/record_update.h"
#include "storage/contents/records_internal.h"
#include "storage/sql/connection.h"
#include "storage/subscriptions.h"

namespace zelt::storage::contents {

namespace {

// True only for an entry of label in the ok state, matched by sameListLabel; a pending entry of
// label does not count, so duplicateList copies only active subscribers.
bool holdsActive(const SubscriptionList &entries, const QString &label)
{
    for (const SubscriptionEntry &entry : entries.entries()) {
        if (entry.state == kSubscriptionOk && sameListLabel(entry.label, label))
            return true;
    }
    return false;
}

// One pass over the profiles file in its own transaction.
WriteOutcome profilesPass(sql::Connection &profiles, const std::function<void()> &pass)
{
    // When beginAll fails, pass never runs and the outcome beginAll filled in is returned as it
    // is.
    const auto files = {FileWrite{profiles, "UserProfiles.db"}};
    WriteOutcome outcome;
    if (!beginAll(files, outcome))
        return outcome;
    pass();
    return finishAll(files);
}

} // namespace

WriteOutcome mergeListSubscriptions(sql::Connection &profiles, const QString &source, const QString &target,
                                    const QString &taskTime)
{
    return profilesPass(profiles, [&] {
        rewriteListEntries(profiles, source, [&](SubscriptionList &entries) {
            // A subscriber of the target already keeps the source's entry beside it.
            bool moved = entries.contains(target);
            // Walks the profile's entries in order. Example: "News pending, News ok, Sport ok"
            // merged from News into Sport: moved starts true because Sport is present, so the
            // pending News entry is removed and the active one is kept beside Sport. Without
            // Sport, the active News entry would become Sport, dated taskTime.
            return entries.changeEntries([&](SubscriptionEntry &entry) {
                if (!sameListLabel(entry.label, source))
                    return EntryAction::Keep;
                // Pending entries of source go whether or not an active one is moved.
                if (entry.state != kSubscriptionOk)
                    return EntryAction::Remove;
                // Either the target was already there or the first active entry has been renamed;
                // any later active entry of source stays as it is.
                if (moved)
                    return EntryAction::Keep;
                moved = true;
                entry.label = target;
                entry.date = taskTime;
                return EntryAction::Change;
            });
        });
    });
}

WriteOutcome duplicateList(sql::Connection &lists, sql::Connection &profiles, const QString &source,
                           const QString &newLabel, const QString &taskTime)
{
    // The lists file comes first in files, so it is begun and committed before the profiles file.
    const auto files = {FileWrite{lists, "MailingLists.db"}, FileWrite{profiles, "UserProfiles.db"}};
    WriteOutcome outcome;
    if (!beginAll(files, outcome))
        return outcome;
    sql::RecordSet original = lists.select(
        QStringLiteral("SELECT Description, InternalList FROM Lists WHERE Label = ? LIMIT 1"), {source});
    // The refusal is only decided on a read that succeeded; with an engine error the task goes on
    // to finishAll.
    if (!lists.hasError() && original.eof())
        return refuse(files, QStringLiteral("The list \"") + source + QStringLiteral("\" does not exist."));
    // A check that gives no answer counts as a free label; a label that fails isLabelKey is
    // refused like a taken one.
    const bool taken = keyTaken(lists, RecordPage::Lists, newLabel).value_or(false);
    if (!lists.hasError() && (taken || !isLabelKey(newLabel)))
        return refuse(files, QStringLiteral("The label \"") + newLabel +
                                 QStringLiteral("\" cannot be given to a new list."));

    // The three mail options are truth texts like every list's; the copy starts with them off.
    const QString off = QStringLiteral("FALSE");
    sql::Record row;
    row.set(QStringLiteral("Label"), newLabel)
        .set(QStringLiteral("Description"), original.field(QStringLiteral("Description")))
        .set(QStringLiteral("InternalList"), original.field(QStringLiteral("InternalList")))
        .set(QStringLiteral("SendWelcomeMail"), off)
        .set(QStringLiteral("SendGoodbyeMail"), off)
        .set(QStringLiteral("RequireOptOut"), off)
        .set(QStringLiteral("AdditionDate"), taskTime)
        .set(QStringLiteral("UpdateDate"), taskTime);
    lists.insertRecord(QStringLiteral("Lists"), row);

    // Only profiles holding an active source entry get newLabel. A profile whose set reports no
    // change returns 0 and is left unwritten.
    rewriteListEntries(profiles, source, [&](SubscriptionList &entries) {
        return holdsActive(entries, source) && entries.set(newLabel, kSubscriptionOk, taskTime) ? 1 : 0;
    });
    return finishAll(files);
}

WriteOutcome subscribeAllProfiles(sql::Connection &profiles, const QString &label, const QString &taskTime)
{
    const auto subscribe = [&](SubscriptionList &entries) {
        const std::optional<SubscriptionEntry> entry = entries.find(label);
        // An active entry already present returns 0, so that profile is not rewritten and keeps
        // its date.
        if (entry && entry->state == kSubscriptionOk)
            return 0;
        return entries.set(label, kSubscriptionOk, taskTime) ? 1 : 0;
    };
    // Every profile is read once; its own entries decide.
    return profilesPass(profiles, [&] { rewriteProfileEntries(profiles, QStringLiteral("1"), {}, subscribe); });
}

WriteOutcome removeAllSubscriptions(sql::Connection &profiles, const QString &label)
{
    return profilesPass(profiles, [&] {
        rewriteListEntries(profiles, label,
                           [&label](SubscriptionList &entries) { return entries.remove(label); });
    });
}

WriteOutcome setDefaultLanguage(sql::Connection &languages, const QString &label)
{
    const auto files = {FileWrite{languages, "MailingLanguages.db"}};
    WriteOutcome outcome;
    if (!beginAll(files, outcome))
        return outcome;
    // Every mark is cleared first, letter case aside, so an older default stored as "true" does
    // not survive beside the new one.
    languages.execute(QStringLiteral("UPDATE Languages SET DefaultLanguage = 'FALSE' "
                                     "WHERE DefaultLanguage = 'TRUE' COLLATE NOCASE"));
    languages.execute(QStringLiteral("UPDATE Languages SET DefaultLanguage = 'TRUE' WHERE Label = ?"),
                      {label});
    // Example: label not stored leaves 0 rows marked, and two rows sharing label leave 2; either
    // way the task is refused and the old default stays.
    const qint64 marked = languages.count(
        QStringLiteral("SELECT COUNT(*) FROM Languages WHERE DefaultLanguage = 'TRUE' COLLATE NOCASE"));
    if (!languages.hasError() && marked != 1)
        return refuse(files, QStringLiteral("The default language would not be exactly one language (") +
                                 QString::number(marked) + QStringLiteral(" marked)."));
    return finishAll(files);
}

} // namespace zelt::storage::contents
