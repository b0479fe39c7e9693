#pragma once

#include <QColor>
#include <QString>

#include <functional>

class QPainter;
class WMain;

namespace zelt::ui {

// The five states of a record form's status sign, tested in this order.
enum class FormSignState
{
    NoRecords,       // the record list has no rows
    NoRecordShown,   // the form's record-shown field is disabled
    NotModified,     // the page's unsaved mark is clear
    RequiredMissing, // a required field of the form is empty
    Ready,           // modified and complete: Save and Reload enabled
};

// The controls and page state that one record page's sign reads and writes.
struct RecordSignNames
{
    const char *tabName;    // "TabTemplates": its "UnsavedActionsTab…" key
    const char *sign;       // the canvas, repainted after each evaluation
    const char *list;       // the record list
    const char *shownField; // enabled only while a record is shown
    const char *status;     // the form's status line
    const char *save;
    const char *reload;
};

// Evaluates a record page's sign: finds its state (requiredMissing tells the page's own test), writes
// the status line's colour and text and enables Save and Reload only when ready. Returns the state.
FormSignState evaluateRecordSign(const WMain &window, const RecordSignNames &names, bool requiredMissing);

// The fill colour of a state.
QColor signFill(FormSignState state);

// Draws a sign: a grey frame 40 x 20 and the state's colour inside it.
void drawSign(QPainter *g, FormSignState state);

// The record-list and Reload steps that the templates and scheduler pages share. The page's sign
// evaluation (evaluate) runs at once after every load.
struct RecordPageFlow
{
    RecordSignNames names;
    const char *selectedKey;                                      // "SelectedEntryTabTemplates"
    const char *shownKey;                                         // "DBKeyFieldTabTemplates"
    QString (*keyOfRow)(const class ListBox &list, int modelRow); // the record key of a list row
    const char *deleteButton; // Delete and Backspace work only while it is enabled
    bool (*deleteRecord)();   // the page's delete routine
    std::function<void()> evaluate;
};

// A click on a display row: on a modified form the load question first (Cancel: true, the click is
// spent and nothing changes); then the row is noted, loaded and the sign evaluated. False otherwise,
// so the list selects the row.
bool recordListClick(WMain &window, const RecordPageFlow &flow, int displayRow);
// A key released in the list: the load question on a modified form (Cancel ends); Delete or Backspace
// run the delete routine while the delete button is enabled; any other key loads the selected row; then the
// sign is evaluated.
void recordListKeyUp(WMain &window, const RecordPageFlow &flow, const QString &key);
// Reload: the reload question; only on the go-ahead the shown record is loaded again.
void recordReload(WMain &window, const RecordPageFlow &flow);

} // namespace zelt::ui
