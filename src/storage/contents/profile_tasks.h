#pragma once

#include "storage/contents/list_cell.h"
#include "storage/contents/records.h"

#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>

namespace zelt::sql {
class Connection;
}

// The bulk tasks on the profiles marked in the profiles page's list, below the window: one transaction
// over all of them, each profile read and written by its key with the same prepared statements, and
// the marked profiles' list rows built from their stored values as the refill builds them.
namespace zelt::storage::contents {

// The tasks, in the order of the page's tasks menu.
enum class ProfileTask
{
    ManageSubscriptions, // the chosen lists become the active ones
    ChangeLanguage,
    ChangeStatus,
    ConfirmOptIns,       // pending opt-ins become active subscriptions
    RemoveOptIns,        // pending opt-ins are dropped
    ResetDeliverability, // "100"
};

// A task with what its dialog chose.
struct ProfileTaskChange
{
    ProfileTask task = ProfileTask::ResetDeliverability;
    QStringList lists = {}; // ManageSubscriptions: the chosen labels, possibly none
    QString language = {};  // ChangeLanguage
    int status = 0;    // ChangeStatus: 0 "OK", 1 "DISABLED", 2 "BLOCKED"
};

struct ProfileTaskOutcome
{
    WriteOutcome write;
    // Committed: the list row of every marked profile still stored, by key, built from what is stored
    // now (a profile the task did not write keeps its UpdateDate and so its date cell).
    QHash<QString, ListRow> rows;
    // Committed: how many profiles were written.
    int written = 0;
};

// Runs the task on the profiles of these keys in one transaction at taskTime (SQL date-time text):
// each written profile gets its new column and UpdateDate = taskTime. Every profile found is written,
// changed or not, except that the opt-in tasks write only a profile whose subscriptions mention "OPTIN"
// (in any letter case, a list label holding it included). A key no profile has is passed over. Labels
// match the subscription entries as their module matches them. On an error nothing is written and the
// first error is reported.
//   ManageSubscriptions: the chosen lists are active from taskTime on, whatever their state was (an
//   active entry is dated anew, a pending one becomes active in its place, a chosen list without an
//   entry is added); active entries of lists not chosen go, pending ones stay.
//   ChangeStatus: the status alone; the stored deliverability stays as it is.
//   ConfirmOptIns / RemoveOptIns: act on "OPTIN" entries only; an opt-in of a list the profile is
//   already subscribed to goes when confirmed, so the active entry keeps its date.
ProfileTaskOutcome runProfileTask(sql::Connection &profiles, const QStringList &keys,
                                  const ProfileTaskChange &change, const QString &taskTime,
                                  const QLocale &locale = QLocale::system());

} // namespace zelt::storage::contents
