#pragma once

#include <QString>

#include <functional>

namespace zelt::ui {
class MainWindowParts;
}

namespace Databases {

// Saves the form of a record page ("TabUserProfiles", "TabLists", "TabLanguages", "TabTemplates",
// "TabScheduler", letter case aside) into the row of the page's shown key, carries a new list or
// language label into the profiles and scheduled mailings, rewrites the record's list row (found by
// its key) and refills what shows the saved labels. True after the commit, and for any other text
// (nothing done). False after a refusal (its red text in the page's status line), a cancelled question
// or a failure (logged and shown, every file rolled back). The page-state keys are left to the Save
// button (zelt::ui::saveRecordForm).
bool RecordUpdate(const QString &tabName);

} // namespace Databases

namespace zelt::ui {

// How a save of a record page ended.
enum class SaveOutcome
{
    Saved,     // committed, or no record page
    Refused,   // a key or the date rule refused: its red text is in the status line
    Cancelled, // a question answered with Cancel: nothing written, no text
    Failed,    // an engine error, a record gone or a file that cannot be packed: logged and shown
};

// RecordUpdate with its outcome told apart.
SaveOutcome recordUpdate(MainWindowParts &window, const QString &tabName);

// The Save button of a record page, the one routine the five pages' Save handlers call. The profiles,
// lists and languages pages first make the saves' busy test (a notice when busy, nothing else). Save
// and Reload are disabled, then the page is saved. Saved: the unsaved mark cleared, the page's shown
// key set to its key field's text (the scheduler's identifier never changes), the sign evaluated,
// "Record successfully updated." Refused: the mark set, the red text stays, Save and Reload wait for
// the sign's next evaluation. Cancelled: the mark set, the status line emptied, the form ready again.
// Failed: the mark set, the form ready again, "There occurred a database error while updating the
// record." in red. evaluateSign is the page's status-sign evaluation; by default the sign is repainted.
// True when saved.
bool saveRecordForm(MainWindowParts &window, const QString &tabName,
                    const std::function<void()> &evaluateSign = {});

} // namespace zelt::ui
