#pragma once

#include "storage/contents/page_rows.h"
#include "ui/main/page_contents.h"

#include <QString>

// What the add dialogs change on the open main window after a committed insert: the new record's row
// added to its page's list by its key (built by the refill's row builders, so it equals a refilled
// row), the count labels from COUNT(*), and the pages and pop-ups that offer labels refreshed. A page
// with unsaved edits keeps them: only its label pop-ups and label lists are refilled, keeping what was
// chosen. Without a main window nothing happens.
namespace zelt::ui::dialogs {

// Profiles page: the new row, the count label and the filter pop-ups.
void profileAdded(const storage::contents::ProfileRowValues &values);
// Lists page: the new row and the count label; then the profiles and data-exchange pages and the
// mailing page's list pop-up.
void listAdded(const QString &label, const QString &description);
// Languages page: the new row at its sorted place; then the profiles, scheduler and data-exchange
// pages and the mailing page's language pop-up.
void languageAdded(const QString &label);
// Templates page: the new row numbered after the last and the count label; then the scheduler page
// (its template pop-up) and the mailing page's template pop-up.
void templateAdded(const QString &label, const QString &subject, bool hasAttachments);
// Scheduler page: the new row at its place by date rule, and the count label.
void scheduledMailingAdded(const storage::contents::SchedulerRowValues &values);

// Refreshes the record pages among pages (a page with unsaved edits only in its label controls) and
// resets the mailing and data-exchange pages where asked.
void refreshPagesKeepingEdits(Databases::ContentsPages pages);

} // namespace zelt::ui::dialogs
