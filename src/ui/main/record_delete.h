#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;
namespace zelt::ui {
class MainWindowParts;
}

// Deleting the records of the main window's pages. Each deletion asks first, deletes in one
// transaction (with what it cascades into other files), brings the page up to date (the deleted rows
// leave the record list by key, the count label is rewritten, the next record is selected and loaded)
// and reports in the page's status line. An engine error is logged ("Databases.<routine>: DB engine
// error... <code>: <message>", shown), everything rolled back and false returned. Each refuses, without
// a question, what the page's delete button does not offer: no row selected (profiles, archive), no
// record shown (the other pages), the last list or language.
namespace Databases {

// The selected profiles.
bool TabUserProfilesDeleteRecords();
// The selected archived mailings; one being sent ("ACTIVE", or the mailing a running engine sends)
// stays, with its row, and the status line says so.
bool TabArchiveDeleteRecords();
// The shown template; the template pop-ups of the mailing and scheduler pages are refilled.
bool TabTemplatesDeleteRecord();
// The shown scheduled mailing.
bool TabSchedulerDeleteRecord();
// The shown list, its subscription entries and the scheduled mailings that target it, after two more
// questions; the profiles, lists, scheduler and data-exchange pages and the mailing page's list
// pop-up are refilled.
bool TabListsDeleteRecord();
// The shown language, after the user picked its replacement, which takes over its profiles, its
// scheduled mailings and the default mark; the profiles, languages, scheduler and data-exchange pages
// and the mailing page's language pop-up are refilled.
bool TabLanguagesDeleteRecord();

// The replacement-language picker: given the main window and the label of the language to delete, the
// label the user chose, or nothing when the user cancelled. The dialogs register the real window; until
// one is registered a language deletion is cancelled at this step.
using ReplacementLanguagePicker = std::function<std::optional<QString>(QWidget *parent, const QString &label)>;
void setReplacementLanguagePicker(ReplacementLanguagePicker picker);

} // namespace Databases

namespace zelt::ui {

// The question before a record list's key or click replaces a form that holds unsaved edits
// ("Do you want to load the selected record ?"); true to go on. Asked only when the page's
// "UnsavedActionsTab" key is set.
bool confirmLoadOverUnsavedEdits(MainWindowParts &window, const QString &tabName);

} // namespace zelt::ui
