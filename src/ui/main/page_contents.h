#pragma once

#include "storage/contents/page_rows.h"
#include "ui/main/contents_pages.h"

#include <QString>

// Clearing the forms of the main window's pages, and the helpers their refresh shares (page_refresh.h).
// ContentsReset acts on the open main window (MainWindowParts::current()); without one it does nothing.
namespace Databases {

// Returns the page named by tabName ("TabMailing", "TabMailingComplete", "TabUserProfiles", "TabLists",
// "TabArchive", "TabLanguages", "TabTemplates", "TabScheduler", "TabDataExchange") to its empty
// state: record list emptied, form emptied and disabled, pop-up menus refilled from their tables with
// nothing chosen, working folder emptied, the page's "DBKeyFieldTab" and "UnsavedActionsTab" keys
// cleared where it has them. Another text changes nothing. False when a pop-up's SELECT failed
// (logged; that menu stays empty).
bool ContentsReset(const QString &tabName);

} // namespace Databases

namespace zelt::ui {

class ListBox;
class MainWindowParts;

// A record list's count label: the number, a blank and "record in database." for exactly 1, else
// "records in database.".
QString countLabelText(qint64 records);

// Empties a pop-up menu of the window and fills it with the labels of a table (engine order) without
// its change handler hearing of it; with keepChoice the row chosen before is chosen again by its text
// (the handler hears when it is gone), else none is chosen. False when the SELECT failed (logged; the
// menu stays empty).
bool refillPopup(const MainWindowParts &window, const char *name, sql::Connection &connection,
                 storage::contents::LabelTable table, bool keepChoice);

// The model row of a record list that holds the record with that key, -1 when none does.
int modelRowOf(const ListBox &list, storage::contents::RecordPage page, const QString &key);

// Deletes every item of a working folder below Workspace ("CurrentTemplate/Attachments"), all listed
// first, then deleted; the folder stays. A missing folder stays missing, an item that cannot be deleted
// stays.
void emptyWorkingFolder(const QString &relative);

} // namespace zelt::ui
