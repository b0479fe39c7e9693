#pragma once

#include "storage/contents/list_cell.h"
#include "storage/contents/page_rows.h"
#include "storage/contents/records.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace zelt::sql {
class Connection;
}

// Saving a record page's form into the row it was loaded from, below the window: the key tests, the
// row write, the renames carried into the other files, and the record's list row built from the saved
// values exactly as a refill builds it. Every value is bound; the shown row is written by its rowid.
namespace zelt::storage::contents {

// ---- Key tests

// A label key: one or more of A-Z, a-z and 0-9.
bool isLabelKey(const QString &text);
// A profile key is an address as storage/mail_address.h checks it.

// Whether a record other than the one at exceptRow (a rowid; -1 for none) holds the key. Keys that differ
// only in letter case name the same record, so this is the one test of a key taken for every new, copied
// or renamed record. Nothing, with *error set, when the SELECT failed.
std::optional<bool> keyTaken(sql::Connection &connection, RecordPage page, const QString &key,
                             qint64 exceptRow = -1, QString *error = nullptr);

enum class KeyProblem
{
    None,
    Invalid, // empty or malformed; nothing was read
    Taken,   // another record holds the typed key (letter case aside), or two hold the shown key
    Failed,  // the SELECT failed; the reason in the error
};

struct KeyTest
{
    KeyProblem problem = KeyProblem::None;
    QString error; // "DB engine error... <code>: <message>" for Failed
};

// Tests a typed key of a page whose key is typed (profiles, lists, languages, templates) against the
// key of the shown record: the format first, then the table. A typed key that equals the shown one is
// never taken by the shown record itself; a case-only change is a change.
KeyTest testKey(sql::Connection &connection, RecordPage page, const QString &typed, const QString &shown);

// ---- Saves

enum class SaveStatus
{
    Saved,
    InvalidKey,
    KeyTaken,
    Failed, // nothing written, or see WriteOutcome::committed; the reason in write.error
};

struct RecordSave
{
    SaveStatus status = SaveStatus::Failed;
    WriteOutcome write;
    // Saved: the record's row of its page's list, built by the refill's builders from the values now
    // stored. The running number of the lists and templates pages is 0; the list keeps its own.
    ListRow row;
};

// The profile form. status: the position of the chosen status entry (0 active, 1 disabled,
// 2 blocked); another value leaves status and deliverability as stored.
struct ProfileForm
{
    QString email, salutation, firstName, lastName;
    std::array<QString, 6> customFields;
    QString language;
    int status = -1;
    // The labels of the selected lists, in the order the form lists them.
    QStringList selectedLists;
};

// Writes the profile shown under shownKey. Its subscriptions are rebuilt from the selected lists:
// a selected list keeps an "OK" entry with its date, a pending entry of a selected list becomes "OK"
// at saveTime in its place, selected lists without an entry are appended "OK" at saveTime; pending
// entries of lists not selected stay as they are, "OK" entries of lists not selected go. An active
// profile whose deliverability was -1 gets 100; a disabled or blocked one -1.
RecordSave updateProfile(sql::Connection &profiles, const QString &shownKey, const ProfileForm &form,
                         const QString &saveTime, const QLocale &locale = QLocale::system());
// What a rebuild does with an active entry of a selected list.
enum class ActiveSelectedEntry
{
    KeepsItsDate, // a profile save: the subscription keeps the date its day-counted mailings count from
    TakesTheTime, // the profiles page's bulk task: every chosen list is subscribed anew at that time
};
// The subscriptions of a profile after its active lists became these, rebuilt as updateProfile
// rebuilds them (an active entry of a selected list as `active` says); the bulk subscription task of
// the profiles page shares it.
QString rebuiltSubscriptions(const QString &stored, const QStringList &selectedLists, const QString &saveTime,
                             ActiveSelectedEntry active = ActiveSelectedEntry::KeepsItsDate);
// The deliverability a profile stores with the status of that position (0 active, 1 disabled,
// 2 blocked): -1 for a disabled or blocked one; an active one turns a stored -1 into 100.
QString deliverabilityWithStatus(int status, const QString &stored);

struct ListForm
{
    QString label, description;
    bool internal = false, sendWelcome = false, sendGoodbye = false, requireOptOut = false;
};

// Whether saving the form changes the list shown under shownKey in a way its subscribers notice: a
// new label (a case-only change counts) or a flag that differs from the stored one. Nothing (and the
// reason in *error) when the SELECT failed or the list is no longer stored.
std::optional<bool> isListChange(sql::Connection &lists, const QString &shownKey, const ListForm &form,
                                 QString *error = nullptr);

// Writes the list shown under shownKey. After a confirmed change its "OK" entries take the new label
// (state and date kept) and its pending entries go; its scheduled mailings take the new label on every
// save. Other lists' entries ("MyNews" beside "News") and the profiles' UpdateDate stay. The files are
// committed in the order lists, profiles, scheduler.
RecordSave updateList(sql::Connection &lists, sql::Connection &profiles, sql::Connection &scheduler,
                      const QString &shownKey, const ListForm &form, bool confirmedChange,
                      const QString &saveTime);

// The language form: the label and the ten texts in the order of the Languages columns (opt-in subject
// and body, welcome, opt-out, goodbye, error notification).
struct LanguageForm
{
    QString label;
    std::array<QString, 10> texts;
};

// Writes the language shown under shownKey; profiles and scheduled mailings of the shown label take the
// typed one (their UpdateDate kept; archived mailings untouched). Committed in the order languages,
// profiles, scheduler.
RecordSave updateLanguage(sql::Connection &languages, sql::Connection &profiles, sql::Connection &scheduler,
                          const QString &shownKey, const LanguageForm &form, const QString &saveTime);

// A mailing form: its texts and its working folder of attachment files.
struct MailingForm
{
    QString subject, bodyText, bodyHtml;
    QString attachmentsFolder;
};

// Writes the template shown under shownKey with its attachments packed from the form's folder. A file
// that cannot be packed fails the save before anything is written.
RecordSave updateTemplate(sql::Connection &templates, const QString &shownKey, const QString &label,
                          const MailingForm &form, const QString &saveTime);

// The scheduled mailing's own fields beside its texts.
struct ScheduleForm
{
    QString language, targetList;
    QString timeCode; // "24.12" for a yearly date, "30" for days after subscription
};

// Writes the scheduled mailing of that identifier; year orders the yearly dates of its list row.
RecordSave updateScheduledMailing(sql::Connection &scheduler, const QString &identifier,
                                  const ScheduleForm &schedule, const MailingForm &form,
                                  const QString &saveTime, int year);

} // namespace zelt::storage::contents
