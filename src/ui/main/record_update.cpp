/*
 * Saves the record form of one of five pages. saveRecordForm finds the page in kSavePages by tab
 * name, makes the busy test where the page asks for it, disables Save and Reset at once and runs
 * recordUpdate. runSave builds one PageSave that fixes the shown key and a save time, and the
 * page's branch reads the form, tests the key, asks its questions, writes through
 * storage::contents and rewrites the record's list row. The outcome then sets the page's unsaved
 * mark, its status line, its sign and its buttons. Databases::RecordUpdate runs the same save for
 * the current window without that handling.
 */
#include "ui/main/record_update.h"

#include "app/generic_dialogues.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "storage/contents/record_update.h"
#include "storage/databases.h"
#include "storage/date_time.h"
#include "texts/composition.h"
#include "texts/say1.h"
#include "texts/say_project.h"
#include "ui/common/controls.h"
#include "ui/common/refuse_while_busy.h"
#include "ui/main/form_controls.h"
#include "ui/main/mail_tasks.h"
#include "ui/main/main_window_parts.h"
#include "ui/main/page_contents.h"
#include "ui/main/page_refresh.h"

#include <QDate>

namespace zelt::ui {

namespace {

using storage::contents::KeyProblem;
using storage::contents::KeyTest;
using storage::contents::ListRow;
using storage::contents::RecordPage;
using storage::contents::RecordSave;
using storage::contents::SaveStatus;

// Red for refusals and failures, blue for the "record updated" line.
const QColor kRefusalColor(255, 0, 0);
const QColor kDoneColor(22, 62, 255);
// Prefix of every error that fail writes to the log.
const QString kRoutine = QStringLiteral("Databases.RecordUpdate: ");

// A record page as its save sees it.
struct SavePage
{
    const char *tabName;
    RecordPage page;
    const char *list;
    const char *status;
    const char *sign;
    const char *save;
    const char *reset;
    const char *keyField; // nullptr: the key is not typed (the scheduler's identifier)
    // False for templates and scheduler, which save without the busy test.
    bool busyTest;        // the Save button first makes the saves' busy test
};

// Archive has no entry, so a save for it finds no page and counts as done with nothing written.
const SavePage kSavePages[] = {
    {"TabUserProfiles", RecordPage::UserProfiles, "Tab3LBRecords", "Tab3STStatus", "Tab3CSignForm",
     "Tab3BBUpdateRecord", "Tab3BBResetRecord", "Tab3TFRecordEMail", true},
    {"TabLists", RecordPage::Lists, "Tab4LBRecords", "Tab4STStatus", "Tab4CSignForm", "Tab4BBUpdateRecord",
     "Tab4BBResetRecord", "Tab4TFRecordLabel", true},
    {"TabLanguages", RecordPage::Languages, "Tab6LBRecords", "Tab6STStatus", "Tab6CSignForm",
     "Tab6BBUpdateRecord", "Tab6BBResetRecord", "Tab6TFRecordLabel", true},
    {"TabTemplates", RecordPage::Templates, "Tab7LBRecords", "Tab7STStatus", "Tab7CSignForm",
     "Tab7BBUpdateRecord", "Tab7BBResetRecord", "Tab7TFRecordLabel", false},
    {"TabScheduler", RecordPage::Scheduler, "Tab8LBRecords", "Tab8STStatus", "Tab8CSignForm",
     "Tab8BBUpdateRecord", "Tab8BBResetRecord", nullptr, false},
};

// Matching ignores letter case, so "tablists" finds the lists entry; an unknown name gives
// nullptr, which both callers treat as success.
const SavePage *savePage(const QString &tabName)
{
    for (const SavePage &page : kSavePages) {
        if (tabName.compare(QLatin1String(page.tabName), Qt::CaseInsensitive) == 0)
            return &page;
    }
    return nullptr;
}

// The page's status key, e.g. "DBKeyField" and "TabLists" give "DBKeyFieldTabLists".
QString pageKey(const char *prefix, const SavePage &page)
{
    return QLatin1String(prefix) + QLatin1String(page.tabName);
}

// One save of one page: its shown key and its save time, taken as the save begins, before any question.
class PageSave
{
public:
    // shownKey is read once, before the branch runs, so the key test, the write and the row lookup
    // all address the record as it was loaded even when the typed key differs; saveTime is taken
    // once so every write of this save carries the same time.
    PageSave(MainWindowParts &window, const SavePage &page)
        : window(window), page(page), shownKey(window.DBStatus().text(pageKey("DBKeyField", page))),
          saveTime(storage::sqlDateTimeNow())
    {}

    SaveOutcome refuse(const QString &text) const
    {
        // A refusal shows red text on the status line and logs nothing.
        form::setStatus(window.control<QLabel>(QString::fromLatin1(page.status)), kRefusalColor, text);
        return SaveOutcome::Refused;
    }

    SaveOutcome fail(const QString &error) const
    {
        // A failure is only logged here; the failure text on the status line comes from
        // saveRecordForm.
        MyLog::AddEntry(QStringLiteral("Error"), kRoutine + error, true);
        return SaveOutcome::Failed;
    }

    // The refusal of a key that does not pass; nothing when it passes.
    std::optional<SaveOutcome> refuseKey(KeyProblem problem, const QString &error = {}) const
    {
        // An invalid key on the profiles page gets the address-format text, on the other pages the
        // key-format text; Failed logs the error instead of showing it.
        switch (problem) {
        case KeyProblem::None:
            return std::nullopt;
        case KeyProblem::Invalid:
            return refuse(page.page == RecordPage::UserProfiles ? SayProject::StatusInvalidAddressFormat()
                                                                : SayProject::StatusKeyFieldInvalidFormat());
        case KeyProblem::Taken:
            return refuse(SayProject::StatusKeyFieldAlreadyExists());
        case KeyProblem::Failed:
            return fail(error);
        }
        return std::nullopt;
    }

    std::optional<SaveOutcome> testKey(sql::Connection &connection, const QString &typed) const
    {
        // Both the typed key and the shown key go to the storage test, which reports the problem
        // and any error text.
        const KeyTest test = storage::contents::testKey(connection, page.page, typed, shownKey);
        return refuseKey(test.problem, test.error);
    }

    // Shown before any write, in the colour the status line has.
    void waitNotice() const { form::setStatusText(window, page.status, SayProject::PleaseWaitDBAccess()); }

    // The end of a save that was not committed: a refusal found inside the transaction, or a failure.
    SaveOutcome unsaved(const RecordSave &save) const
    {
        // Refusals found inside the transaction map to the same texts as the test before it;
        // Failed, and any other status, logs the failure text of the write.
        switch (save.status) {
        case SaveStatus::InvalidKey:
            // refuseKey returns a value for Invalid and Taken, so the dereference always has one.
            return *refuseKey(KeyProblem::Invalid);
        case SaveStatus::KeyTaken:
            return *refuseKey(KeyProblem::Taken);
        case SaveStatus::Saved:
        case SaveStatus::Failed:
            break;
        }
        return fail(storage::contents::failureText(save.write));
    }

    // Rewrites the record's row of the page's list, found by the shown key; the numbered lists keep
    // their running number. A row that is not listed (a search shows others) is left alone.
    void rewriteRow(ListRow row, bool sortByFirstColumn) const
    {
        auto *list = window.control<ListBox>(QString::fromLatin1(page.list));
        if (!list)
            return;
        // The row is looked up by the shown key, which the list still holds since it shows the
        // record as it was.
        const int modelRow = modelRowOf(*list, page.page, shownKey);
        if (modelRow < 0)
            return;
        // On lists and templates column 0 keeps the list's own value, so a row numbered 3 stays 3
        // while its other columns are replaced.
        if (page.page == RecordPage::Lists || page.page == RecordPage::Templates)
            row[0] = list->records()->row(modelRow).value(0);
        list->records()->setRow(modelRow, std::move(row));
        // Languages and scheduler sort again because the rewritten first column can change the
        // row's place.
        if (sortByFirstColumn)
            list->sortByColumn(0, Qt::AscendingOrder);
    }

    MainWindowParts &window;
    const SavePage &page;
    const QString shownKey;
    const QString saveTime;
};

QString workspaceFolder(const char *relative)
{
    // The attachment folder of a page, e.g. "CurrentTemplate/Attachments" below the workspace
    // folder, joined with '/'.
    return platform::workspaceFolder() + QLatin1Char('/') + QLatin1String(relative);
}

// ---- The five branches

SaveOutcome saveProfile(const PageSave &s)
{
    const MainWindowParts &w = s.window;
    storage::contents::ProfileForm form;
    form.email = form::text(w, "Tab3TFRecordEMail");
    form.salutation = form::text(w, "Tab3TFRecordSalutation");
    form.firstName = form::text(w, "Tab3TFRecordFirstName");
    form.lastName = form::text(w, "Tab3TFRecordLastName");
    // Controls "Tab3TFRecordCustom1" to "Tab3TFRecordCustom6" fill positions 0 to 5.
    for (int field = 0; field < 6; ++field)
        form.customFields[field] = form::text(
            w, (QByteArrayLiteral("Tab3TFRecordCustom") + QByteArray::number(field + 1)).constData());
    form.language = form::popupText(w, "Tab3PMRecordLanguage");
    const QString status = form::popupText(w, "Tab3PMRecordStatus");
    const QStringList statuses = texts::profileStatusEntries();
    // The status is stored as its position in the status entries, matched without regard to case;
    // an empty pop-up or a text with no match leaves the form's status as ProfileForm sets it.
    for (int position = 0; position < statuses.size() && !status.isEmpty(); ++position) {
        if (status.compare(statuses.at(position), Qt::CaseInsensitive) == 0) {
            form.status = position;
            break;
        }
    }
    // The selected lists are gathered in row order by their column 0 text; a missing list control
    // leaves none.
    if (const auto *lists = w.control<ListBox>(QStringLiteral("Tab3LBRecordLists"))) {
        for (int row = 0; row < lists->model()->rowCount(); ++row) {
            if (lists->selectionModel()->isRowSelected(row, QModelIndex()))
                form.selectedLists.append(lists->model()->index(row, 0).data().toString());
        }
    }

    // The key test runs before the wait notice, so a refusal returns with nothing written.
    if (std::optional<SaveOutcome> refused = s.testKey(App::DBUserProfiles(), form.email))
        return *refused;
    s.waitNotice();
    RecordSave save = storage::contents::updateProfile(App::DBUserProfiles(), s.shownKey, form, s.saveTime);
    if (save.status != SaveStatus::Saved)
        return s.unsaved(save);
    // The profiles list is not sorted again.
    s.rewriteRow(std::move(save.row), false);
    return SaveOutcome::Saved;
}

// A question over the main window; false when answered with its second button, Cancel.
bool proceed(MainWindowParts &window, const QString &headline, const QString &message)
{
    // Only the answer "2" stops; every other answer returns true.
    return WGenericTwoButtonDialogue::ShowMe(&window.widget(), headline, message, Say1::Proceed(),
                                             Say1::Cancel())
               .toInt() != 2;
}

// After a list or language save that committed some files but not all: the pages that show what the
// committed files hold are refreshed.
void refreshAfterPartialCommit(const PageSave &s, const RecordSave &save, Databases::ContentsPage own,
                               const char *mailingPopup, storage::contents::LabelTable table,
                               sql::Connection &labels)
{
    using Databases::ContentsPage;
    // When no file was committed there is nothing to refresh.
    if (save.write.committed.isEmpty())
        return;
    // The profiles, the page itself, scheduler and data exchange are read again, then the page 2
    // pop-up is refilled from the page's label table.
    Databases::ContentsGet(Databases::ContentsPages(ContentsPage::UserProfiles) | own |
                           ContentsPage::Scheduler | ContentsPage::DataExchange);
    refillPopup(s.window, mailingPopup, labels, table, false);
}

SaveOutcome saveList(const PageSave &s)
{
    using Databases::ContentsPage;
    MainWindowParts &w = s.window;
    storage::contents::ListForm form;
    form.label = form::text(w, "Tab4TFRecordLabel");
    form.description = form::text(w, "Tab4TAListDescription");
    form.internal = form::isChecked(w, "Tab4CBInternalList");
    form.sendWelcome = form::isChecked(w, "Tab4CBOptionsSendWelcome");
    form.sendGoodbye = form::isChecked(w, "Tab4CBOptionsSendGoodbye");
    form.requireOptOut = form::isChecked(w, "Tab4CBOptionsRequireOptOut");

    if (std::optional<SaveOutcome> refused = s.testKey(App::DBMailingLists(), form.label))
        return *refused;
    QString error;
    // A failed check returns nothing with the error filled in; true means the list change needs
    // the two warnings, false skips them.
    const std::optional<bool> change =
        storage::contents::isListChange(App::DBMailingLists(), s.shownKey, form, &error);
    if (!change)
        return s.fail(error);
    // Declining either warning cancels before anything is written; the second question is asked
    // only after the first gets the go-ahead.
    if (*change && (!proceed(w, SayProject::WindowConfirmActionHeadline(),
                             SayProject::WindowListEditRecordWarningMessage()) ||
                    !proceed(w, SayProject::WindowImportantInformationHeadline(),
                             SayProject::WindowListGeneralWarningMessage())))
        return SaveOutcome::Cancelled;

    s.waitNotice();
    RecordSave save =
        storage::contents::updateList(App::DBMailingLists(), App::DBUserProfiles(), App::DBScheduler(),
                                      s.shownKey, form, *change, s.saveTime);
    if (save.status != SaveStatus::Saved) {
        // Even on a failed save, the files it did commit are shown on the pages that depend on
        // them.
        refreshAfterPartialCommit(s, save, ContentsPage::Lists, "Tab2PMMailingList",
                                  storage::contents::LabelTable::Lists, App::DBMailingLists());
        return s.unsaved(save);
    }
    s.rewriteRow(std::move(save.row), false);
    // Dependent pages are read again only on a list change; the mailing-list pop-up is refilled
    // after every save.
    if (*change)
        Databases::ContentsGet(Databases::ContentsPages(ContentsPage::UserProfiles) |
                               ContentsPage::Scheduler | ContentsPage::DataExchange);
    refillPopup(w, "Tab2PMMailingList", App::DBMailingLists(), storage::contents::LabelTable::Lists, false);
    return SaveOutcome::Saved;
}

// Appends each confirmation link tag its body lacks; true when one was appended. The merge replaces a
// tag only in its exact spelling, so only that spelling counts as present.
bool appendMissingLinkTags(const MainWindowParts &window)
{
    const std::pair<const char *, QString> required[] = {
        {"Tab6TARecordOptInConfirmationBody", QStringLiteral("<.OptInConfirmationLink>")},
        {"Tab6TARecordOptOutConfirmationBody", QStringLiteral("<.OptOutConfirmationLink>")},
    };
    bool appended = false;
    for (const auto &[body, tag] : required) {
        const QString text = form::text(window, body);
        // The test is case-sensitive, so "<.optinconfirmationlink>" counts as missing and the
        // exact tag is appended too.
        if (text.contains(tag, Qt::CaseSensitive))
            continue;
        // The tag follows a blank line and ends with a newline: "Hello" becomes
        // "Hello\n\n<.OptInConfirmationLink>\n".
        form::setText(window, body, text + QStringLiteral("\n\n") + tag + QLatin1Char('\n'));
        appended = true;
    }
    return appended;
}

SaveOutcome saveLanguage(const PageSave &s)
{
    using Databases::ContentsPage;
    MainWindowParts &w = s.window;
    // The tags are appended before the question, so after Cancel the bodies keep them while
    // nothing is saved.
    if (appendMissingLinkTags(w) && !proceed(w, SayProject::WindowNotificationMissingCommandTagsHeadline(),
                                             SayProject::WindowNotificationMissingCommandTagsMessage()))
        return SaveOutcome::Cancelled;
    storage::contents::LanguageForm form;
    form.label = form::text(w, "Tab6TFRecordLabel");
    // The ten mail fields stand in the order of the Languages columns.
    const QList<SystemMailField> &fields = systemMailFields();
    // The loop stops at the shorter of the two, so extra fields on either side are skipped; each
    // control is named "Tab6" plus the field's name.
    for (int at = 0; at < int(form.texts.size()) && at < fields.size(); ++at)
        form.texts[at] = form::text(w, (QByteArrayLiteral("Tab6") + fields.at(at).name).constData());

    // The key test runs before the wait notice and the write, as on the other pages.
    if (std::optional<SaveOutcome> refused = s.testKey(App::DBMailingLanguages(), form.label))
        return *refused;
    s.waitNotice();
    RecordSave save = storage::contents::updateLanguage(App::DBMailingLanguages(), App::DBUserProfiles(),
                                                        App::DBScheduler(), s.shownKey, form, s.saveTime);
    if (save.status != SaveStatus::Saved) {
        refreshAfterPartialCommit(s, save, ContentsPage::Languages, "Tab2PMMailingLanguage",
                                  storage::contents::LabelTable::Languages, App::DBMailingLanguages());
        return s.unsaved(save);
    }
    // The languages list is sorted again by its first column.
    s.rewriteRow(std::move(save.row), true);
    // A case-only change is a new label for the pages too.
    if (form.label != s.shownKey)
        Databases::ContentsGet(Databases::ContentsPages(ContentsPage::UserProfiles) |
                               ContentsPage::Scheduler | ContentsPage::DataExchange);
    refillPopup(w, "Tab2PMMailingLanguage", App::DBMailingLanguages(),
                storage::contents::LabelTable::Languages, false);
    return SaveOutcome::Saved;
}

storage::contents::MailingForm mailingForm(const MainWindowParts &window, const char *subject,
                                           const char *text, const char *html, const char *folder)
{
    // The fourth member is the attachment folder's full path below the workspace.
    return {form::text(window, subject), form::text(window, text), form::text(window, html),
            workspaceFolder(folder)};
}

SaveOutcome saveTemplate(const PageSave &s)
{
    MainWindowParts &w = s.window;
    const QString label = form::text(w, "Tab7TFRecordLabel");
    // The template's label is its key; a refusal returns before anything is written.
    if (std::optional<SaveOutcome> refused = s.testKey(App::DBMailingTemplates(), label))
        return *refused;
    s.waitNotice();
    RecordSave save =
        storage::contents::updateTemplate(App::DBMailingTemplates(), s.shownKey, label,
                                          mailingForm(w, "Tab7TFRecordSubject", "Tab7TAMessageBodyText",
                                                      "Tab7TAMessageBodyHTML", "CurrentTemplate/Attachments"),
                                          s.saveTime);
    if (save.status != SaveStatus::Saved)
        return s.unsaved(save);
    s.rewriteRow(std::move(save.row), false);
    // The scheduler page's template pop-up lists the label; edits there are kept.
    Databases::ContentsGetKeepingEditedForms(Databases::ContentsPage::Scheduler);
    // The mailing-template pop-up on page 2 is refilled so it lists the saved label.
    refillPopup(w, "Tab2PMMailingTemplate", App::DBMailingTemplates(),
                storage::contents::LabelTable::Templates, false);
    return SaveOutcome::Saved;
}

// The stored date rule of the scheduler form: "day.month" for a yearly date, the number of days after
// subscription otherwise; nothing when the chosen rule lacks a value.
std::optional<QString> timeCode(const MainWindowParts &window)
{
    // -1 stands for a missing pop-up as well as for a pop-up with nothing chosen.
    const auto chosen = [&window](const char *name) {
        const auto *popup = window.control<QComboBox>(QString::fromLatin1(name));
        return popup ? popup->currentIndex() : -1;
    };
    // A yearly date joins the day's text and the month's position plus one: day "15" with the
    // third month (index 2) gives "15.3". The relative rule counts only when its radio button is
    // checked; with neither checked there is no rule.
    if (form::isChecked(window, "Tab8RBAbsoluteDate")) {
        if (chosen("Tab8PMDay") < 0 || chosen("Tab8PMMonth") < 0)
            return std::nullopt;
        return form::popupText(window, "Tab8PMDay") + QLatin1Char('.') +
               QString::number(chosen("Tab8PMMonth") + 1);
    }
    if (!form::isChecked(window, "Tab8RBRelativeDate") || chosen("Tab8PMDays") < 0)
        return std::nullopt;
    return form::popupText(window, "Tab8PMDays");
}

SaveOutcome saveScheduledMailing(const PageSave &s)
{
    const MainWindowParts &w = s.window;
    const std::optional<QString> rule = timeCode(w);
    // A missing rule is refused before any write; the scheduler makes no key test, since its key
    // is not typed.
    if (!rule)
        return s.refuse(SayProject::StatusRequiredFieldMissing());
    s.waitNotice();
    // The current year goes along with the rule and the mailing form.
    RecordSave save = storage::contents::updateScheduledMailing(
        App::DBScheduler(), s.shownKey,
        {form::popupText(w, "Tab8PMMailingLanguage"), form::popupText(w, "Tab8PMMailingList"), *rule},
        mailingForm(w, "Tab8TFRecordSubject", "Tab8TAMessageBodyText", "Tab8TAMessageBodyHTML",
                    "CurrentScheduledMailing/Attachments"),
        s.saveTime, QDate::currentDate().year());
    if (save.status != SaveStatus::Saved)
        return s.unsaved(save);
    // The scheduler list is sorted again by its first column.
    s.rewriteRow(std::move(save.row), true);
    return SaveOutcome::Saved;
}

SaveOutcome runSave(MainWindowParts &window, const SavePage &page)
{
    // One PageSave per save, built before the branch, so the shown key and save time are fixed
    // before any question.
    const PageSave save(window, page);
    switch (page.page) {
    case RecordPage::UserProfiles:
        return saveProfile(save);
    case RecordPage::Lists:
        return saveList(save);
    case RecordPage::Languages:
        return saveLanguage(save);
    case RecordPage::Templates:
        return saveTemplate(save);
    case RecordPage::Scheduler:
        return saveScheduledMailing(save);
    // Archive writes nothing and counts as saved.
    case RecordPage::Archive:
        break;
    }
    return SaveOutcome::Saved;
}

void setEnabledNow(const MainWindowParts &window, const char *name, bool enabled)
{
    if (QWidget *button = window.control(QString::fromLatin1(name))) {
        button->setEnabled(enabled);
        // repaint() paints at once, so the change is visible while the save runs inside this call.
        button->repaint();
    }
}

} // namespace

SaveOutcome recordUpdate(MainWindowParts &window, const QString &tabName)
{
    const SavePage *page = savePage(tabName);
    // An unknown tab counts as saved.
    return page ? runSave(window, *page) : SaveOutcome::Saved;
}

bool saveRecordForm(MainWindowParts &window, const QString &tabName,
                    const std::function<void()> &evaluateSign)
{
    const SavePage *page = savePage(tabName);
    // An unknown tab leaves everything as it is and reports success.
    if (!page)
        return true;
    // A busy refusal returns before the buttons are touched.
    if (page->busyTest && refuseWhileBusy(&window.widget(), engines::BusyTest::Save))
        return false;
    setEnabledNow(window, page->save, false);
    setEnabledNow(window, page->reset, false);

    const SaveOutcome outcome = recordUpdate(window, tabName);
    // The unsaved mark is cleared only after a save; a refusal, cancel or failure sets it, so the
    // form still counts as edited.
    window.DBStatus().set(pageKey("UnsavedActions", *page), outcome != SaveOutcome::Saved);
    const auto sign = [&] {
        if (evaluateSign)
            evaluateSign();
        else
            form::repaintNow(window, page->sign);
    };
    auto *status = window.control<QLabel>(QString::fromLatin1(page->status));
    switch (outcome) {
    case SaveOutcome::Saved:
        // The typed key becomes the shown key for the next save and Reload; the scheduler has no
        // key field and keeps its stored key.
        if (page->keyField)
            window.DBStatus().set(pageKey("DBKeyField", *page), form::text(window, page->keyField));
        // The sign is judged after the mark is cleared, and the done text is written last, over
        // whatever the evaluation wrote.
        sign();
        form::setStatus(status, kDoneColor, SayProject::StatusRecordUpdated());
        return true;
    // Save and Reset stay disabled here.
    case SaveOutcome::Refused:
        // The refusal stays in view; the form's next evaluation offers Save again.
        return false;
    case SaveOutcome::Cancelled:
    case SaveOutcome::Failed:
        // The form is as it was when Save was pressed: ready to be saved again.
        form::setStatusText(window, page->status, QString());
        sign();
        // A page's own evaluation has offered Save as far as the form allows.
        if (!evaluateSign) {
            // Without a page evaluation the buttons are enabled again directly.
            setEnabledNow(window, page->save, true);
            setEnabledNow(window, page->reset, true);
        }
        if (outcome == SaveOutcome::Failed)
            form::setStatus(status, kRefusalColor, SayProject::StatusRecordUpdateFailed());
        return false;
    }
    return false;
}

} // namespace zelt::ui

namespace Databases {

bool RecordUpdate(const QString &tabName)
{
    // With no current window nothing is saved and the call reports success.
    zelt::ui::MainWindowParts *window = zelt::ui::MainWindowParts::current();
    if (!window)
        return true;
    // Only a completed save returns true; the unsaved mark, the status line and the buttons are
    // left as the save leaves them.
    return zelt::ui::recordUpdate(*window, tabName) == zelt::ui::SaveOutcome::Saved;
}

} // namespace Databases
