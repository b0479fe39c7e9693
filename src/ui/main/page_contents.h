#pragma once

#include "storage/contents/page_rows.h"
#include "ui/main/contents_pages.h"

#include <QString>

// Refreshing the record lists of the main window's pages and clearing their forms. Both act on the
// open main window (MainWindowParts::current()); without one they do nothing.
namespace Databases {

// Refreshes the chosen pages in flag order. A record page is reset, refilled from its table in one
// go, its count label written, and the row that was selected before is selected again by its key
// (when it is still there) and loaded with RecordLoad. A page whose SELECT fails logs the engine's
// error, stays reset and keeps its count label; the other pages are still refreshed and false is
// returned. Unsaved edits of a refreshed page are dropped without a question. Called from another
// thread, the refresh is queued to the GUI thread and true is returned.
bool ContentsGet(ContentsPages pages);
// The same refresh on the GUI thread, except that a record page whose form holds unsaved edits keeps
// its form: only its record list (with its selection and count label) and, on the scheduler page, its
// pop-up menus are refilled, each pop-up keeping its choice while that is still offered.
bool ContentsGetKeepingEditedForms(ContentsPages pages);
// The same with the eight flags in order: mailing, profiles, lists, archive, languages, templates,
// scheduler, data exchange.
bool ContentsGet(bool mailing, bool userProfiles, bool lists, bool archive, bool languages, bool templates,
                 bool scheduler, bool dataExchange);

// Returns the page named by tabName ("TabMailing", "TabMailingComplete", "TabUserProfiles", "TabLists",
// "TabArchive", "TabLanguages", "TabTemplates", "TabScheduler", "TabDataExchange") to its empty
// state: record list emptied, form emptied and disabled, pop-up menus refilled from their tables with
// nothing chosen, working folder emptied, the page's "DBKeyFieldTab" and "UnsavedActionsTab" keys
// cleared where it has them. Another text changes nothing. False when a pop-up's SELECT failed
// (logged; that menu stays empty).
bool ContentsReset(const QString &tabName);

} // namespace Databases

namespace zelt::ui {
class MainWindowParts;
}

// The first fill of the pages a window opens with. The start page is shown first; the other pages are
// filled once the window's first paint is on the screen, one page per turn of the event loop, so the
// window appears and takes input before their records are read. A page change first fills every page
// still waiting, so a page is never shown (or acted on from another page) before it is filled; any
// refresh of a page (ContentsGet) also counts as its fill.
namespace zelt::ui {

// Notes the pages as waiting and fills them, one per turn, after the window's first paint.
void fillAfterFirstPaint(MainWindowParts &window, Databases::ContentsPages pages);
// Fills every page of the window still waiting, at once. False when a refresh failed.
bool fillWaitingPages(MainWindowParts &window);

} // namespace zelt::ui

namespace zelt::ui {

class ListBox;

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
