/*
 * Deletes records on the record pages; each Databases entry point takes the current main window
 * and the page's DeletePage and follows one of three paths. deleteSelected removes the marked rows
 * of the profiles and archive lists; deleteShown removes the one record that the templates or
 * scheduler page shows; finishCascade runs the list and language deletions, which write to three
 * files. Every path asks before it writes, then removes the deleted rows from the list in one
 * reset, rewrites the count label, and selects and loads the row at the saved place. The
 * replacement-language picker is shared state set from outside; while it is empty, languages are
 * never deleted.
 */
#include "ui/main/record_delete.h"

#include "app/generic_dialogues.h"
#include "engines/archive_settlement.h"
#include "engines/engine_registry.h"
#include "platform/log.h"
#include "storage/contents/records.h"
#include "storage/databases.h"
#include "texts/say1.h"
#include "texts/say_project.h"
#include "ui/common/refuse_while_busy.h"
#include "ui/main/form_controls.h"
#include "ui/main/page_contents.h"
#include "ui/main/page_refresh.h"
#include "ui/main/record_load.h"

#include <QItemSelectionModel>

#include <algorithm>

namespace zelt::ui {

using storage::contents::RecordPage;
using storage::contents::WriteOutcome;

namespace {

// The log category of every failure written here.
const QString kError = QStringLiteral("Error");

// Empty until setReplacementLanguagePicker fills it; TabLanguagesDeleteRecord tests it and stops
// when it is empty.
Databases::ReplacementLanguagePicker &replacementPicker()
{
    static Databases::ReplacementLanguagePicker picker;
    return picker;
}

// A page the deletions work on.
struct DeletePage
{
    // Used for the DBStatus key "DBKeyField" + tabName and as the page name passed to RecordLoad
    // and ContentsReset.
    const char *tabName;
    RecordPage page;
    const char *list;
    const char *countLabel; // nullptr: the page has none
    // The name that failure log entries carry, as "Databases.<routine>: <failure>".
    const char *routine;
};

const DeletePage kProfiles{"TabUserProfiles", RecordPage::UserProfiles, "Tab3LBRecords", "Tab3STDBContents",
                           "TabUserProfilesDeleteRecords"};
const DeletePage kArchive{"TabArchive", RecordPage::Archive, "Tab5LBRecords", "Tab5STDBContents",
                          "TabArchiveDeleteRecords"};
const DeletePage kTemplates{"TabTemplates", RecordPage::Templates, "Tab7LBRecords", "Tab7STDBContents",
                            "TabTemplatesDeleteRecord"};
const DeletePage kScheduler{"TabScheduler", RecordPage::Scheduler, "Tab8LBRecords", "Tab8STDBContents",
                            "TabSchedulerDeleteRecord"};
const DeletePage kLists{"TabLists", RecordPage::Lists, "Tab4LBRecords", "Tab4STDBContents", "TabListsDeleteRecord"};
// The languages page has no count label, so writeCountLabel skips it.
const DeletePage kLanguages{"TabLanguages", RecordPage::Languages, "Tab6LBRecords", nullptr,
                            "TabLanguagesDeleteRecord"};

ListBox *recordList(const MainWindowParts &window, const DeletePage &page)
{
    return window.control<ListBox>(QString::fromLatin1(page.list));
}

QString shownKey(const MainWindowParts &window, const DeletePage &page)
{
    // For the templates page this reads "DBKeyFieldTabTemplates"; an empty text means no record is
    // shown, and deleteShown and deletableWithOthers then do nothing.
    return window.DBStatus().text(QStringLiteral("DBKeyField") + QString::fromLatin1(page.tabName));
}

// A two-button question over the main window; false when the second button ("Cancel") answered.
bool ask(MainWindowParts &window, const QString &headline, const QString &message, const QString &go)
{
    // Only the answer 2 (the Cancel button) refuses; any other answer counts as going on.
    return WGenericTwoButtonDialogue::ShowMe(&window.widget(), headline, message, go, Say1::Cancel())
               .toInt() != 2;
}

bool deleteConfirmation(MainWindowParts &window, const QString &headline, const QString &message)
{
    return ask(window, headline, message, Say1::Delete());
}

// Logs a failed write under the routine's name (shown). When some files were committed before a later
// commit failed, says which.
void logFailure(const DeletePage &page, const WriteOutcome &outcome)
{
    MyLog::AddEntry(kError,
                    QStringLiteral("Databases.") + QString::fromLatin1(page.routine) + QStringLiteral(": ") +
                        storage::contents::failureText(outcome),
                    true);
}

// The display rows selected, in ascending order.
QList<int> selectedRows(const ListBox &list)
{
    return list.selectedRows();
}

QString keyOfShownRow(const ListBox &list, RecordPage page, int displayRow)
{
    // The display row is first mapped to its model row, so the key comes from the record actually
    // shown at that place.
    return storage::contents::rowKey(page, list.records()->row(list.modelRow(displayRow)));
}

// The rows of the deleted keys leave the list, all in one reset.
void removeRows(ListBox &list, RecordPage page, const QSet<QString> &keys)
{
    // Rows are rebuilt rather than removed one by one, so the model sees a single reset. With five
    // rows whose second and fourth keys were deleted, three rows remain.
    QList<QList<RecordListModel::Cell>> rows;
    for (int row = 0; row < list.records()->rowCount(); ++row) {
        QList<RecordListModel::Cell> cells = list.records()->row(row);
        if (!keys.contains(storage::contents::rowKey(page, cells)))
            rows.append(std::move(cells));
    }
    list.records()->setRows(std::move(rows));
}

void writeCountLabel(const MainWindowParts &window, const DeletePage &page, sql::Connection &connection)
{
    // Pages without a count label return at once.
    if (!page.countLabel)
        return;
    QString error;
    // The count is read again from the file after the write; when it cannot be read, the failure
    // is logged and the label keeps its old text.
    const std::optional<qint64> count = storage::contents::countRecords(connection, page.page, &error);
    if (!count) {
        MyLog::AddEntry(kError, QStringLiteral("Databases.") + QString::fromLatin1(page.routine) +
                                    QStringLiteral(": ") + error, true);
        return;
    }
    form::setText(window, page.countLabel, countLabelText(*count));
}

// Selects the row at the saved place (the new last row when the list got shorter) and loads it; an empty
// list resets the page when resetWhenEmpty.
void reselect(const MainWindowParts &window, const DeletePage &page, int saved, bool resetWhenEmpty)
{
    ListBox *list = recordList(window, page);
    // A missing list counts as empty.
    const int rows = list ? list->model()->rowCount() : 0;
    if (rows == 0) {
        // The cascade passes false, since its ContentsGet has already refilled the page.
        if (resetWhenEmpty)
            Databases::ContentsReset(QString::fromLatin1(page.tabName));
        return;
    }
    // The saved place is clamped to the rows left: with 8 rows and 2 and 5 selected, 6 remain and
    // row 5 is selected; with 6 and 7 selected, 6 remain and the clamp moves to row 5; a saved -1
    // selects row 0.
    const int row = std::clamp(saved, 0, rows - 1);
    list->setSelectedRow(row);
    Databases::RecordLoad(QString::fromLatin1(page.tabName), keyOfShownRow(*list, page.page, row));
}

// ---- The deletions of one table

// Deletes the selected rows of a multi-row page. keptText replaces doneText when a selected row was kept.
bool deleteSelected(MainWindowParts &window, const DeletePage &page, sql::Connection &connection,
                    const QString &headline, const QString &message, const char *statusLabel,
                    const QString &doneText, const QSet<QString> &keep = {}, const QString &keptText = {})
{
    ListBox *list = recordList(window, page);
    // With nothing selected the deletion ends before any question is asked.
    if (!list || selectedRows(*list).isEmpty())
        return false;
    // Only profile deletion waits on the busy test; a busy answer shows its notice and ends the
    // deletion.
    if (page.page == RecordPage::UserProfiles && refuseWhileBusy(&window.widget(), engines::BusyTest::Save))
        return false;
    if (!deleteConfirmation(window, headline, message))
        return false;
    auto *status = window.control<QLabel>(QString::fromLatin1(statusLabel));
    // Kept so that a failed write can put back the status line that was there before.
    const QString statusBefore = status ? status->text() : QString();
    if (page.page == RecordPage::UserProfiles)
        form::setStatusText(window, statusLabel, SayProject::PleaseWaitDBAccess());

    // Ascending display rows, so rows.last() is the highest selected row, which later serves as
    // the saved place.
    const QList<int> rows = selectedRows(*list);
    QStringList keys;
    for (int row : rows)
        keys.append(keyOfShownRow(*list, page.page, row));
    // The rows in keep are not deleted; the outcome reports the removed keys and the kept ones,
    // and only the removed rows leave the list.
    const auto outcome = storage::contents::deleteRecords(connection, page.page, keys, keep);
    if (!outcome.write.ok) {
        logFailure(page, outcome.write);
        form::setStatusText(window, statusLabel, statusBefore);
        return false;
    }
    removeRows(*list, page.page, outcome.removed);
    writeCountLabel(window, page, connection);
    // True resets the page when no row remains.
    reselect(window, page, rows.last(), true);
    if (page.page == RecordPage::UserProfiles)
        form::repaintNow(window, "Tab3CSignForm");
    // The kept text replaces the done text only when a row was actually kept and a kept text was
    // given.
    form::setStatusText(window, statusLabel, outcome.kept.isEmpty() || keptText.isEmpty() ? doneText : keptText);
    return true;
}

// Deletes the record a single-record page shows.
bool deleteShown(MainWindowParts &window, const DeletePage &page, sql::Connection &connection,
                 const char *sign, const char *statusLabel, const std::function<void()> &afterCommit = {})
{
    // The key comes from the record the form shows, not from the list's selection.
    const QString key = shownKey(window, page);
    ListBox *list = recordList(window, page);
    if (key.isEmpty() || !list)
        return false;
    if (!deleteConfirmation(window, SayProject::WindowDeleteRecordHeadline(), SayProject::WindowDeleteRecordMessage()))
        return false;
    // The saved place is read before the write changes the list.
    const int saved = list->selectedRow();
    const auto outcome = storage::contents::deleteRecords(connection, page.page, {key});
    if (!outcome.write.ok) {
        logFailure(page, outcome.write);
        return false;
    }
    // Runs only after a successful commit and before the list changes; the templates page
    // refreshes the scheduler and the mailing page's pop-up here.
    if (afterCommit)
        afterCommit();
    removeRows(*list, page.page, {key});
    writeCountLabel(window, page, connection);
    reselect(window, page, saved, true);
    form::repaintNow(window, sign);
    form::setStatusText(window, statusLabel, SayProject::StatusRecordDeleted());
    return true;
}

// The checks before a list or language is deleted: one is shown and it is not the last one.
bool deletableWithOthers(MainWindowParts &window, const DeletePage &page, sql::Connection &connection)
{
    // Without a shown record there is nothing to delete.
    if (shownKey(window, page).isEmpty())
        return false;
    const std::optional<qint64> count = storage::contents::countRecords(connection, page.page);
    // An unreadable count counts as 0, so both a failed count and a single remaining record (count
    // 1) refuse the deletion.
    return count.value_or(0) > 1;
}

// What differs between the deletions of a list and of a language after their questions.
struct Cascade
{
    Databases::ContentsPage page;
    const char *mailingPopup; // the mailing page's pop-up of the page's labels
    const char *status;
    const char *sign;
    sql::Connection *labels;
    storage::contents::LabelTable table;
};

// Runs a deletion over three files, then refreshes the profiles, the page, the scheduler and the data
// exchange and the mailing page's pop-up, and selects and loads the row at the saved place. A deletion
// that failed after committing a part refreshes too, so the pages show what is stored.
bool finishCascade(const MainWindowParts &window, const DeletePage &page, const Cascade &cascade,
                   const std::function<WriteOutcome()> &run)
{
    using Databases::ContentsPage;
    // The please-wait text is shown before the three-file write starts.
    form::setStatusText(window, cascade.status, SayProject::PleaseWaitDBAccess());
    const ListBox *list = recordList(window, page);
    // The saved place is read before the write; -1 when there is no list.
    const int saved = list ? list->selectedRow() : -1;
    const WriteOutcome outcome = run();
    if (!outcome.ok)
        logFailure(page, outcome);
    // A partial commit refreshes too: when the first file committed and a later one failed, the
    // pages are refilled, but the result is false and nothing is reselected.
    if (outcome.ok || !outcome.committed.isEmpty()) {
        // One ContentsGet refills the profiles, the cascade's own page, the scheduler and the data
        // exchange.
        Databases::ContentsGet(Databases::ContentsPages(ContentsPage::UserProfiles) | cascade.page |
                               ContentsPage::Scheduler | ContentsPage::DataExchange);
        refillPopup(window, cascade.mailingPopup, *cascade.labels, cascade.table, false);
    }
    if (!outcome.ok)
        return false;
    // False: ContentsGet has already refilled the page, so an empty list is not reset again.
    reselect(window, page, saved, false);
    form::repaintNow(window, cascade.sign);
    form::setStatusText(window, cascade.status, SayProject::StatusRecordDeleted());
    return true;
}

} // namespace

bool confirmLoadOverUnsavedEdits(MainWindowParts &window, const QString &tabName)
{
    // With no "UnsavedActions" flag for the tab the load goes on without a question.
    if (!window.DBStatus().boolean(QStringLiteral("UnsavedActions") + tabName))
        return true;
    return ask(window, SayProject::WindowLoadRecordHeadline(), SayProject::WindowLoadRecordMessage(),
               SayProject::ButtonConfirmProceed());
}

} // namespace zelt::ui

namespace Databases {

using namespace zelt::ui;

void setReplacementLanguagePicker(ReplacementLanguagePicker picker)
{
    // Replaces the shared picker; passing an empty one stops every later language deletion.
    replacementPicker() = std::move(picker);
}

bool TabUserProfilesDeleteRecords()
{
    // With no current main window nothing is deleted.
    zelt::ui::MainWindowParts *window = zelt::ui::MainWindowParts::current();
    if (!window)
        return false;
    // No keep set is passed, so every selected profile may be deleted.
    return deleteSelected(*window, kProfiles, App::DBUserProfiles(), SayProject::WindowDeleteUserProfilesHeadline(),
                          SayProject::WindowDeleteUserProfilesMessage(), "Tab3STStatus",
                          SayProject::StatusProfilesDeleted());
}

bool TabArchiveDeleteRecords()
{
    zelt::ui::MainWindowParts *window = zelt::ui::MainWindowParts::current();
    if (!window)
        return false;
    // A row marked "ACTIVE" whose run has ended is kept from deletion until it has its final state.
    zelt::engines::retryArchivedMailings(App::DBMailArchive(), App::DBUserProfiles());
    // The mailings that the engines are sending are passed as the keep set; those rows stay in the
    // list and the status says that some were kept.
    return deleteSelected(*window, kArchive, App::DBMailArchive(), SayProject::WindowDeleteRecordsHeadline(),
                          SayProject::WindowDeleteRecordsMessage(), "Tab5STRecordStatistics",
                          SayProject::StatusRecordsDeleted(),
                          // the mailings the engines send are never deleted
                          zelt::engines::EngineRegistry::instance().mailingsBeingSent(),
                          SayProject::StatusRecordsDeletedRunningKept());
}

bool TabTemplatesDeleteRecord()
{
    zelt::ui::MainWindowParts *window = zelt::ui::MainWindowParts::current();
    if (!window)
        return false;
    // The after-commit step holds the window pointer; it refreshes the scheduler while keeping
    // edited forms and refills the mailing page's template pop-up, which lists the template
    // labels.
    return deleteShown(*window, kTemplates, App::DBMailingTemplates(), "Tab7CSignForm", "Tab7STStatus", [window] {
        ContentsGetKeepingEditedForms(ContentsPage::Scheduler);
        refillPopup(*window, "Tab2PMMailingTemplate", App::DBMailingTemplates(),
                    zelt::storage::contents::LabelTable::Templates, false);
    });
}

bool TabSchedulerDeleteRecord()
{
    zelt::ui::MainWindowParts *window = zelt::ui::MainWindowParts::current();
    if (!window)
        return false;
    // The scheduler has no after-commit step.
    return deleteShown(*window, kScheduler, App::DBScheduler(), "Tab8CSignForm", "Tab8STStatus");
}

bool TabListsDeleteRecord()
{
    zelt::ui::MainWindowParts *window = zelt::ui::MainWindowParts::current();
    // The checks come in order: a shown list that is not the only one, then the busy test, then
    // three questions; a Cancel at any of them ends the deletion before anything is written.
    if (!window || !deletableWithOthers(*window, kLists, App::DBMailingLists()))
        return false;
    // The command-mail intake holds a long write transaction on the profiles file.
    if (refuseWhileBusy(&window->widget(), zelt::engines::BusyTest::Save))
        return false;
    if (!deleteConfirmation(*window, SayProject::WindowDeleteRecordHeadline(), SayProject::WindowDeleteRecordMessage()) ||
        !ask(*window, SayProject::WindowNotificationAssociatedScheduledRedidazaHeadline(),
             SayProject::WindowNotificationAssociatedScheduledRedidazaMessage(), Say1::Proceed()) ||
        !ask(*window, SayProject::WindowImportantInformationHeadline(), SayProject::WindowListGeneralWarningMessage(),
             Say1::Proceed()))
        return false;
    // The label is read after the questions; the run lambda holds it by reference, which stays
    // valid because finishCascade calls run before this function returns.
    const QString label = shownKey(*window, kLists);
    return finishCascade(*window, kLists, {ContentsPage::Lists, "Tab2PMMailingList", "Tab4STStatus", "Tab4CSignForm",
                                            &App::DBMailingLists(), zelt::storage::contents::LabelTable::Lists},
                         [&label] {
                             // The list is removed across three files: the lists, the profiles and
                             // the scheduler.
                             return zelt::storage::contents::deleteList(App::DBMailingLists(), App::DBUserProfiles(),
                                                                        App::DBScheduler(), label);
                         });
}

bool TabLanguagesDeleteRecord()
{
    zelt::ui::MainWindowParts *window = zelt::ui::MainWindowParts::current();
    if (!window || !deletableWithOthers(*window, kLanguages, App::DBMailingLanguages()))
        return false;
    if (refuseWhileBusy(&window->widget(), zelt::engines::BusyTest::Save))
        return false;
    if (!deleteConfirmation(*window, SayProject::WindowDeleteRecordHeadline(), SayProject::WindowDeleteRecordMessage()))
        return false;
    const QString label = shownKey(*window, kLanguages);
    // Called with the window and the label being deleted; an empty picker or a cancelled choice
    // gives no replacement, and the deletion ends.
    const std::optional<QString> replacement =
        replacementPicker() ? replacementPicker()(&window->widget(), label) : std::optional<QString>();
    if (!replacement)
        return false;
    return finishCascade(*window, kLanguages,
                         {ContentsPage::Languages, "Tab2PMMailingLanguage", "Tab6STStatus", "Tab6CSignForm",
                          &App::DBMailingLanguages(), zelt::storage::contents::LabelTable::Languages},
                         [&label, &replacement] {
                             // The replacement chosen above is passed with the label, so
                             // deleteLanguage can put it where the deleted language was used.
                             return zelt::storage::contents::deleteLanguage(App::DBMailingLanguages(),
                                                                            App::DBUserProfiles(), App::DBScheduler(),
                                                                            label, *replacement);
                         });
}

} // namespace Databases
