#pragma once

#include "storage/contents/page_rows.h"

#include <QString>

#include <functional>
#include <initializer_list>
#include <vector>

class QPainter;
class QWidget;
namespace zelt::ui {
class MainWindowParts;
}

// The record list and record form that the profiles, lists, languages, templates and scheduler pages
// share: a click or a key in the list loads the row's record (asking first when the form holds unsaved
// edits), the status sign judges the form and alone offers Save and Reload, Reload asks before it
// reloads. Each page gives its own values; nothing here is written once per page.
namespace zelt::ui {

struct RecordPageValues
{
    QString tabName;                   // "TabUserProfiles"
    storage::contents::RecordPage page; // where a row's key lies
    const char *list;                  // the record list
    const char *keyField;              // disabled while no record is shown
    std::vector<const char *> required; // text controls that must hold text, pop-ups with an entry chosen
    const char *status;                // the status line
    const char *sign;                  // the status sign
    const char *save;
    const char *reset;
    std::function<bool()> deleteRecords; // the page's delete routine
    // The page's own test beyond required (one of two bodies, a complete date rule): true while something
    // required is missing.
    std::function<bool(const MainWindowParts &)> requiredMissing = {};
    // When set, Delete and Backspace in the list act only while this button is enabled.
    const char *deleteButton = nullptr;
};

// The sign's five states, first that holds wins.
enum class SignState
{
    NoRecords,       // the record list is empty
    NothingShown,    // no record loaded (the key field is disabled)
    Unchanged,       // loaded, no unsaved edits
    RequiredMissing, // unsaved edits and a required field empty
    Ready,           // unsaved edits, complete: Save and Reload offered
};

// Judges the form: the sign's state, the status line's colour and text, Save and Reload. The sign
// then draws the state's colour. Reads only controls and the page state, never the database.
SignState evaluateRecordSign(MainWindowParts &window, const RecordPageValues &values);
// Draws a record page's sign in the colour its last evaluation chose.
void paintRecordSign(QPainter *g, const MainWindowParts &window, const RecordPageValues &values);
// Makes every repaint of the page's sign by the record routines (load, reset, delete, refill) run the
// page's evaluation; called once the window's controls exist.
void installRecordSign(MainWindowParts &window, const RecordPageValues &values);

// A click on a display row of the record list: the load question when the form holds unsaved edits
// (true: the click is consumed, nothing moves), else the row's record is loaded and false returned so
// the list selects the row.
bool recordListClick(MainWindowParts &window, const RecordPageValues &values, int displayRow);
// A key released in the record list: the load question when the form holds unsaved edits; then the
// delete keys run the delete routine, any other key loads the (first) selected row.
void recordListKeyUp(MainWindowParts &window, const RecordPageValues &values, const QString &key);
// Save with the page's sign evaluation.
void saveRecordPage(MainWindowParts &window, const RecordPageValues &values);
// Reload: always asks; on yes the shown record is read again and the sign evaluated.
void reloadRecordPage(MainWindowParts &window, const RecordPageValues &values);

} // namespace zelt::ui
