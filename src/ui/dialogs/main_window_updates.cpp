/*
 * Keeps the open main window in step after an add dialog commits a record. Each ...Added function
 * appends the new row to its page's list and rewrites the page's count label from COUNT(*). Most
 * of them then call refreshPagesKeepingEdits to reload pages that offer the new label. That
 * refresh reloads pages through Databases::ContentsGet, except pages whose DBStatus entry
 * "UnsavedActions" plus the tab name is set. For those pages only the label list and pop-ups are
 * refilled, keeping what was selected. Every entry point does nothing when WMain::current() is
 * null.
 */
#include "ui/dialogs/main_window_updates.h"

#include "platform/log.h"
#include "storage/databases.h"
#include "storage/sql/connection.h"
#include "ui/common/controls.h"
#include "ui/main/page_refresh.h"
#include "ui/main/wmain.h"

#include <QDate>
#include <QItemSelectionModel>
#include <QLabel>
#include <QSet>

namespace zelt::ui::dialogs {

namespace {

using storage::contents::LabelTable;

// The labels of a table; a failed SELECT is logged and gives nothing.
std::optional<QStringList> labelsOf(sql::Connection &connection, LabelTable table)
{
    const storage::contents::Labels labels = storage::contents::selectLabels(connection, table);
    // The caller gets nullopt rather than an empty list, so a failed read leaves the control's
    // rows alone instead of emptying it.
    if (!labels.ok) {
        MyLog::AddEntry(QStringLiteral("Error"), QStringLiteral("WMain.RefreshLabels: ") + labels.error, true);
        return std::nullopt;
    }
    return labels.labels;
}

// Refills a one-column label list, selecting again the labels that were selected.
void refillLabelList(WMain &window, const char *name, sql::Connection &connection, LabelTable table)
{
    auto *list = window.control<ListBox>(QString::fromLatin1(name));
    const std::optional<QStringList> labels = labelsOf(connection, table);
    // A missing control or a failed read returns before anything changes, so the list keeps its
    // old rows and selection.
    if (!list || !labels)
        return;
    // Selection is remembered by label text, not by row, because the refill may add or drop rows;
    // with A and B selected and new labels A and C, only A is selected again.
    QSet<QString> selected;
    for (const QModelIndex &index : list->selectionModel()->selectedRows())
        selected.insert(index.data().toString());
    QList<QList<RecordListModel::Cell>> rows;
    rows.reserve(labels->size());
    for (const QString &label : *labels)
        rows.append({RecordListModel::Cell{label, {}, label}});
    // The list's own signals stay blocked while rows are replaced and reselected. blockSignals
    // returns the former state, and that state is put back afterwards, so a block set by a caller
    // is not lifted.
    const bool blocked = list->blockSignals(true);
    list->records()->setRows(std::move(rows));
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        const QModelIndex index = list->model()->index(row, 0);
        if (selected.contains(index.data().toString()))
            list->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    list->blockSignals(blocked);
}

// Reads the DBStatus entry "UnsavedActions" followed by the tab name, e.g.
// "UnsavedActionsTabScheduler"; an absent entry counts as no unsaved edits.
bool hasUnsavedEdits(const WMain &window, const char *tabName)
{
    return window.DBStatus()
        .value(QStringLiteral("UnsavedActions") + QLatin1String(tabName), false)
        .toBool();
}

// The count label of a page from COUNT(*); a failed count is logged and leaves the label.
qint64 writeCount(WMain &window, const char *label, sql::Connection &connection, const QString &table)
{
    const qint64 count = connection.count(QStringLiteral("SELECT COUNT(*) FROM ") + table);
    // A negative count marks a failed query; it is returned unchanged, so a caller's test for a
    // positive count fails too.
    if (count < 0) {
        MyLog::AddEntry(QStringLiteral("Error"),
                        QStringLiteral("WMain.CountRecords: ") + storage::contents::engineError(connection),
                        false);
        return count;
    }
    if (auto *shown = window.control<QLabel>(QString::fromLatin1(label)))
        shown->setText(countLabelText(count));
    return count;
}

} // namespace

void refreshPagesKeepingEdits(Databases::ContentsPages pages)
{
    using Databases::ContentsPage;
    WMain *window = WMain::current();
    if (!window)
        return;
    // refill starts as every requested page. Pages holding unsaved edits are taken out below and
    // only get their label controls refilled, while every other requested flag passes to
    // ContentsGet as given.
    Databases::ContentsPages refill = pages;
    if (pages.testFlag(ContentsPage::UserProfiles) && hasUnsavedEdits(*window, "TabUserProfiles")) {
        refill.setFlag(ContentsPage::UserProfiles, false);
        refillLabelList(*window, "Tab3LBRecordLists", App::DBMailingLists(), LabelTable::Lists);
        refillPopup(*window, "Tab3PMRecordLanguage", App::DBMailingLanguages(), LabelTable::Languages, true);
    }
    if (pages.testFlag(ContentsPage::Scheduler) && hasUnsavedEdits(*window, "TabScheduler")) {
        refill.setFlag(ContentsPage::Scheduler, false);
        refillPopup(*window, "Tab8PMMailingTemplate", App::DBMailingTemplates(), LabelTable::Templates, true);
        refillPopup(*window, "Tab8PMMailingLanguage", App::DBMailingLanguages(), LabelTable::Languages, true);
        refillPopup(*window, "Tab8PMMailingList", App::DBMailingLists(), LabelTable::Lists, true);
    }
    // Nothing is reloaded when every requested page was taken out.
    if (refill)
        Databases::ContentsGet(refill);
}

void profileAdded(const storage::contents::ProfileRowValues &values)
{
    WMain *window = WMain::current();
    if (!window)
        return;
    pagesWritten(*window, Databases::ContentsPage::UserProfiles);
    if (auto *list = window->control<ListBox>(QStringLiteral("Tab3LBRecords")))
        list->records()->appendRow(storage::contents::profileRow(values));
    // The two filter pop-ups are enabled once the table holds at least one record; a zero or
    // failed count leaves them as they were.
    if (writeCount(*window, "Tab3STDBContents", App::DBUserProfiles(), QStringLiteral("UserProfiles")) > 0) {
        for (const char *name : {"Tab3PMFilterTarget", "Tab3PMFilterOperator"}) {
            if (QWidget *popup = window->control(QString::fromLatin1(name)))
                popup->setEnabled(true);
        }
    }
}

void listAdded(const QString &label, const QString &description)
{
    WMain *window = WMain::current();
    if (!window)
        return;
    pagesWritten(*window, Databases::ContentsPage::Lists);
    // The row number is the list's row count plus one, read before the row is appended; with 4
    // rows shown the new list gets number 5.
    if (auto *list = window->control<ListBox>(QStringLiteral("Tab4LBRecords")))
        list->records()->appendRow(
            storage::contents::listRow(list->records()->rowCount() + 1, label, description));
    writeCount(*window, "Tab4STDBContents", App::DBMailingLists(), QStringLiteral("Lists"));
    // The profiles and data-exchange pages offer list labels, so they are reloaded or have their
    // label controls refilled. The mailing page's list pop-up is refilled separately, with that
    // page's unsaved-edits flag passed on.
    refreshPagesKeepingEdits(Databases::ContentsPage::UserProfiles | Databases::ContentsPage::DataExchange);
    refillPopup(*window, "Tab2PMMailingList", App::DBMailingLists(), LabelTable::Lists,
                hasUnsavedEdits(*window, "TabMailing"));
}

void languageAdded(const QString &label)
{
    WMain *window = WMain::current();
    if (!window)
        return;
    pagesWritten(*window, Databases::ContentsPage::Languages);
    if (auto *list = window->control<ListBox>(QStringLiteral("Tab6LBRecords"))) {
        // The row is appended at the end and then moved by sorting column 0 ascending; this page
        // has no count label to rewrite.
        list->records()->appendRow(storage::contents::languageRow(label, false));
        list->sortByColumn(0, Qt::AscendingOrder);
    }
    refreshPagesKeepingEdits(Databases::ContentsPage::UserProfiles | Databases::ContentsPage::Scheduler |
                             Databases::ContentsPage::DataExchange);
    refillPopup(*window, "Tab2PMMailingLanguage", App::DBMailingLanguages(), LabelTable::Languages,
                hasUnsavedEdits(*window, "TabMailing"));
}

void templateAdded(const QString &label, const QString &subject, bool hasAttachments)
{
    WMain *window = WMain::current();
    if (!window)
        return;
    pagesWritten(*window, Databases::ContentsPage::Templates);
    if (auto *list = window->control<ListBox>(QStringLiteral("Tab7LBRecords"))) {
        // The number is taken from the row count before appending, and the row is then placed by
        // the ascending sort on column 0.
        list->records()->appendRow(
            storage::contents::templateRow(list->records()->rowCount() + 1, label, subject, hasAttachments));
        list->sortByColumn(0, Qt::AscendingOrder);
    }
    writeCount(*window, "Tab7STDBContents", App::DBMailingTemplates(), QStringLiteral("Templates"));
    refreshPagesKeepingEdits(Databases::ContentsPage::Scheduler);
    refillPopup(*window, "Tab2PMMailingTemplate", App::DBMailingTemplates(), LabelTable::Templates,
                hasUnsavedEdits(*window, "TabMailing"));
}

void scheduledMailingAdded(const storage::contents::SchedulerRowValues &values)
{
    WMain *window = WMain::current();
    if (!window)
        return;
    pagesWritten(*window, Databases::ContentsPage::Scheduler);
    if (auto *list = window->control<ListBox>(QStringLiteral("Tab8LBRecords")))
        list->records()->appendRow(storage::contents::schedulerRow(values, QDate::currentDate().year()));
    // The count is read from the table named Redidaza; no other page is refreshed after a
    // scheduled mailing.
    writeCount(*window, "Tab8STDBContents", App::DBScheduler(), QStringLiteral("Redidaza"));
}

} // namespace zelt::ui::dialogs
