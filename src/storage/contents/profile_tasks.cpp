#include "storage/contents/profile_tasks.h"

#include "storage/contents/page_rows.h"
#include "storage/contents/record_update.h"
#include "storage/contents/records_internal.h"
#include "storage/sql/connection.h"
#include "storage/subscriptions.h"
#include "texts/composition.h"

#include <algorithm>
#include <vector>

namespace zelt::storage::contents {

namespace {

// A marked profile as read, then as the task leaves it.
struct MarkedProfile
{
    qint64 rowid = -1;
    ProfileRowValues row;
    QString language;
};

// The profiles the opt-in tasks write: those whose column holds "OPTIN" anywhere, in any letter case, as
// a LIKE '%OPTIN%' finds them. A list label holding it is enough; such a profile is dated while its
// entries stay as they are.
bool mentionsOptIn(const QString &column)
{
    return column.contains(kSubscriptionOptIn, Qt::CaseInsensitive);
}

// The pending opt-ins of a column made active at taskTime, in place; one of a list already active goes,
// so the active entry keeps its date.
QString confirmedOptIns(const QString &stored, const QString &taskTime)
{
    SubscriptionList entries = SubscriptionList::parse(stored);
    QStringList active;
    for (const SubscriptionEntry &entry : entries.entries()) {
        if (entry.state == kSubscriptionOk)
            active.append(entry.label);
    }
    entries.changeEntries([&](SubscriptionEntry &entry) {
        if (entry.state != kSubscriptionOptIn)
            return EntryAction::Keep;
        if (std::any_of(active.cbegin(), active.cend(),
                        [&entry](const QString &label) { return sameListLabel(label, entry.label); }))
            return EntryAction::Remove;
        active.append(entry.label);
        entry.state = kSubscriptionOk;
        entry.date = taskTime;
        return EntryAction::Change;
    });
    return entries.toString();
}

QString withoutOptIns(const QString &stored)
{
    SubscriptionList entries = SubscriptionList::parse(stored);
    entries.changeEntries([](SubscriptionEntry &entry) {
        return entry.state == kSubscriptionOptIn ? EntryAction::Remove : EntryAction::Keep;
    });
    return entries.toString();
}

// Applies the task to one profile's values; true when the profile is to be written (and dated), which
// every task does to every marked profile, changed or not, but the opt-in tasks only to the profiles
// that mention an opt-in.
bool apply(const ProfileTaskChange &change, const QString &taskTime, MarkedProfile &profile)
{
    ProfileRowValues &row = profile.row;
    switch (change.task) {
    case ProfileTask::ManageSubscriptions:
        row.subscribedLists = rebuiltSubscriptions(row.subscribedLists, change.lists, taskTime,
                                                   ActiveSelectedEntry::TakesTheTime);
        return true;
    case ProfileTask::ChangeLanguage:
        profile.language = change.language;
        return true;
    case ProfileTask::ChangeStatus:
        // The stored rate stays, so a profile disabled for a while comes back with it. Only the "-1" an
        // inactive profile may carry becomes 100 when it is made active, as the profile form does: an
        // active profile at -1 would be taken for an unreliable one and deleted by the clean-up.
        if (change.status == 0)
            row.deliverability = deliverabilityWithStatus(0, row.deliverability);
        row.profileStatus = QString::fromLatin1(texts::kProfileStatuses[change.status]);
        return true;
    case ProfileTask::ConfirmOptIns:
        if (!mentionsOptIn(row.subscribedLists))
            return false;
        row.subscribedLists = confirmedOptIns(row.subscribedLists, taskTime);
        return true;
    case ProfileTask::RemoveOptIns:
        if (!mentionsOptIn(row.subscribedLists))
            return false;
        row.subscribedLists = withoutOptIns(row.subscribedLists);
        return true;
    case ProfileTask::ResetDeliverability:
        row.deliverability = QStringLiteral("100");
        return true;
    }
    return false;
}

} // namespace

ProfileTaskOutcome runProfileTask(sql::Connection &profiles, const QStringList &keys,
                                  const ProfileTaskChange &change, const QString &taskTime, const QLocale &locale)
{
    ProfileTaskOutcome outcome;
    if (change.task == ProfileTask::ChangeStatus && (change.status < 0 || change.status > 2)) {
        outcome.write.error = QStringLiteral("No profile status at position ") + QString::number(change.status) +
                              QLatin1Char('.');
        return outcome;
    }
    const auto files = {FileWrite{profiles, "UserProfiles.db"}};
    if (!beginAll(files, outcome.write))
        return outcome;

    // The same two statements for every profile, so each is prepared once; the pass goes on past a
    // failing profile and the transaction's first error decides at its end.
    const QString read = QStringLiteral(
        "SELECT rowid,EMailAddress,FirstName,LastName,SubscribedLists,ProfileStatus,Deliverability,"
        "UpdateDate,Language FROM UserProfiles WHERE EMailAddress = ? LIMIT 1");
    const QString write = QStringLiteral("UPDATE UserProfiles SET SubscribedLists = ?, Language = ?, "
                                         "ProfileStatus = ?, Deliverability = ?, UpdateDate = ? WHERE rowid = ?");
    std::vector<MarkedProfile> found;
    found.reserve(size_t(keys.size()));
    int written = 0;
    for (const QString &key : keys) {
        MarkedProfile profile;
        profiles.selectTexts(read, {key}, [&profile](const QString *columns) {
            profile.rowid = columns[0].toLongLong();
            profile.row = {columns[1], columns[2], columns[3], columns[4], columns[5], columns[6], columns[7]};
            profile.language = columns[8];
        });
        if (profile.rowid < 0)
            continue;
        if (apply(change, taskTime, profile)) {
            profile.row.updateDate = taskTime;
            profiles.execute(write, {profile.row.subscribedLists, profile.language, profile.row.profileStatus,
                                     profile.row.deliverability, taskTime, profile.rowid});
            ++written;
        }
        found.push_back(std::move(profile));
    }

    outcome.write = finishAll(files);
    if (!outcome.write.ok)
        return outcome;
    outcome.written = written;
    outcome.rows.reserve(qsizetype(found.size()));
    for (const MarkedProfile &profile : found)
        outcome.rows.insert(profile.row.email, profileRow(profile.row, locale));
    return outcome;
}

} // namespace zelt::storage::contents
