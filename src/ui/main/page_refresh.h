#pragma once

#include "ui/main/contents_pages.h"

#include <functional>

// Refreshing the record lists of the main window's pages, and the first fill of the pages the window
// opens with. Both act on the open main window (MainWindowParts::current()); without one they do
// nothing. A refresh resets a page (ContentsReset), refills it and loads its selected record again
// (RecordLoad).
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
// A write into the tables of pages: those among them still waiting have their rows read again, so
// their fill never shows rows read before the write.
void pagesWritten(MainWindowParts &window, Databases::ContentsPages pages);
// Runs hook on the reading thread each time a page's rows have been read ahead, before the window hears
// of them (none by default; a test holds a read back with it).
void setRowsReadAheadHook(std::function<void(Databases::ContentsPage)> hook);

} // namespace zelt::ui
