#pragma once

#include "storage/contents/list_cell.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <optional>

namespace zelt::sql {
class Connection;
}

// The record lists of the main window's pages as data: one SELECT per page, read in one pass into rows
// of cells (texts, tags, colours, sort keys). Nothing here touches a widget; the window puts the rows
// into its lists in one reset.
namespace zelt::storage::contents {

// The rows of one page's record list, or the reason its SELECT failed.
struct PageRows
{
    bool ok = false;
    // "DB engine error... <code>: <message>" when the SELECT failed.
    QString error;
    // One row per record, in the order the SELECT returned them.
    QList<ListRow> rows;
};

// The record pages, with the column that holds each row's key.
enum class RecordPage
{
    UserProfiles, // key: text of column 1 (the e-mail address)
    Lists,        // key: text of column 1 (the label)
    Archive,      // key: tag of column 1 (the identifier)
    Languages,    // key: tag of column 0 (the plain label)
    Templates,    // key: text of column 1 (the label)
    Scheduler,    // key: tag of column 0 (the identifier)
};

// The key of a row of that page's list: the record's key as loading and saving use it.
QString rowKey(RecordPage page, const ListRow &row);

// Profiles: state and deliverability (coloured by score), address, name, last update as short date
// (sorting by the full date-time), subscription summary. Engine order.
PageRows userProfilesRows(sql::Connection &profiles, const QLocale &locale = QLocale::system());
// The profiles a search or filter finds, as userProfilesRows builds them except that the date column
// shows the profile's addition date. condition follows WHERE with its values bound from params; keep,
// when given, is asked for each found record's SubscribedLists and drops those it refuses.
PageRows foundProfilesRows(sql::Connection &profiles, const QString &condition, const QVariantList &params,
                           const std::function<bool(const QString &subscribedLists)> &keep = {},
                           const QLocale &locale = QLocale::system());
// Lists: running number, label, description; by label.
PageRows listsRows(sql::Connection &lists);
// The state an archived mailing's row is shown with, given its identifier and stored RedidazAtatus.
using ArchiveShownState = std::function<QString(const QString &identifier, const QString &redidazAtatus)>;
// Archive: running number with the status mark (coloured by status), date and time, target list and
// language, subject, "X" for attachments. Engine order. shownState (when given) gives the state each row is
// shown with; it is called on the reading thread.
PageRows archiveRows(sql::Connection &archive, const QLocale &locale = QLocale::system(),
                     const ArchiveShownState &shownState = {});
// Languages: the label, marked on the default language; by label.
PageRows languagesRows(sql::Connection &languages);
// Templates: running number, label, subject, "X" for attachments; by label.
PageRows templatesRows(sql::Connection &templates);
// Scheduled mailings: date rule (sorting in calendar order of year, then days after subscription),
// target list and language, subject, "X" for attachments. Engine order; year is the year whose
// calendar orders the yearly dates.
PageRows schedulerRows(sql::Connection &scheduler, int year);

// One row of a page's list from a record's stored values, exactly as the refill builds it, so a row
// that a save, an add or a search writes equals the refilled one.
struct ProfileRowValues
{
    QString email, firstName, lastName, subscribedLists, profileStatus, deliverability, updateDate;
};
ListRow profileRow(const ProfileRowValues &values, const QLocale &locale = QLocale::system());
// number: the row's running number (its place in the list, from 1).
ListRow listRow(qint64 number, const QString &label, const QString &description);
struct ArchiveRowValues
{
    QString identifier, subject, targetList, language, mailingOrigin, redidazAtatus, additionDate;
    bool hasAttachments = false;
};
ListRow archiveRow(qint64 number, const ArchiveRowValues &values, const QLocale &locale = QLocale::system());
ListRow languageRow(const QString &label, bool isDefault);
ListRow templateRow(qint64 number, const QString &label, const QString &subject, bool hasAttachments);
struct SchedulerRowValues
{
    QString identifier, timeCode, targetList, language, subject;
    bool hasAttachments = false;
};
ListRow schedulerRow(const SchedulerRowValues &values, int year);
// Whether a stored Attachments value counts as a volume for the lists' "X" column: anything but the
// text "None", as the refill's SELECT reads it.
bool isAttachmentVolume(const QVariant &attachments);

// The text colour of a profile's state cell for its tag read as an integer (the deliverability, -1
// for a profile that is not active).
quint32 deliverabilityColor(qint64 tag);
// The text colour of an archived mailing's number cell for its stored status; 0 for another value.
quint32 archiveStatusColor(const QString &redidazAtatus);
// The status mark after the running number of an archived mailing: " (OK)", " (SCHED_PAUSE)" ...
QString archiveStatusMark(const QString &redidazAtatus, const QString &mailingOrigin);
// The sort key of a date rule: yearly dates by their day in the year's calendar (a month outside 1-12
// after all of them), then days after subscription from 1000 on, by number of days.
qint64 dateRuleSortKey(const QString &timeCode, int year);

// The tables whose labels fill the pop-up menus.
enum class LabelTable
{
    Lists,
    Languages,
    Templates,
};

// The labels of a table in engine order, or the reason the SELECT failed.
struct Labels
{
    bool ok = false;
    QString error;
    QStringList labels;
};
Labels selectLabels(sql::Connection &connection, LabelTable table);

// Whether the profiles table holds a profile; nothing (and the reason in *error) when the SELECT failed.
std::optional<bool> hasProfiles(sql::Connection &profiles, QString *error = nullptr);

// "DB engine error... <code>: <message>" of the connection's last error.
QString engineError(const sql::Connection &connection);

} // namespace zelt::storage::contents
