/*
 * Fills one main-window page's form from a stored record, chosen by the page's tab name and the
 * record's key. RecordLoad finds the page's load function, and every load follows the same steps:
 * readRow fetches the row, the load enables and fills the controls, and finish records the key and
 * clears the unsaved mark. If the row cannot be read or no longer exists, the form is reset but
 * the record list and its selection are kept. The archive, template and scheduler loads first
 * empty the page's working attachment folder and then unpack the stored attachments into it.
 * loadsRunning counts the loads in progress, and RecordLoadRunning reports whether one is
 * underway.
 */
#include "ui/main/record_load.h"

#include "engines/archive_settlement.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/regex.h"
#include "storage/attachments.h"
#include "storage/contents/records.h"
#include "storage/databases.h"
#include "storage/recipient_journal.h"
#include "storage/subscriptions.h"
#include "texts/composition.h"
#include "ui/main/attachment_list.h"
#include "ui/main/form_controls.h"
#include "ui/main/page_contents.h"

#include <QCheckBox>
#include <QDir>
#include <QItemSelectionModel>
#include <QRadioButton>

namespace zelt::ui {

using storage::contents::RecordPage;
using storage::contents::RecordRead;

namespace {

const QString kError = QStringLiteral("Error");
const QString kWarning = QStringLiteral("Warning");
// Prefix on every log entry this file writes.
const QString kRoutine = QStringLiteral("Databases.RecordLoad: ");

// What a page's load needs to know about the page beside its own steps.
struct LoadedPage
{
    // Matched case-insensitively in RecordLoad, and appended to the DBStatus keys "DBKeyField" and
    // "UnsavedActions".
    const char *tabName;
    RecordPage page;
    // Object name of the page's record list, which resetFormKeepingList restores after a reset.
    const char *list;
    const char *what; // how the log names a record of the page
};

// One entry per page; RecordLoad's table pairs each entry with its load function.
const LoadedPage kProfiles{"TabUserProfiles", RecordPage::UserProfiles, "Tab3LBRecords", "profile"};
const LoadedPage kLists{"TabLists", RecordPage::Lists, "Tab4LBRecords", "list"};
const LoadedPage kArchive{"TabArchive", RecordPage::Archive, "Tab5LBRecords", "archived mailing"};
const LoadedPage kLanguages{"TabLanguages", RecordPage::Languages, "Tab6LBRecords", "language"};
const LoadedPage kTemplates{"TabTemplates", RecordPage::Templates, "Tab7LBRecords", "template"};
const LoadedPage kScheduler{"TabScheduler", RecordPage::Scheduler, "Tab8LBRecords", "scheduled mailing"};

// For example, kLists with key News gives: list "News".
QString recordName(const LoadedPage &page, const QString &key)
{
    return QString::fromLatin1(page.what) + QStringLiteral(" \"") + key + QLatin1Char('"');
}

// Resets the page's form as its reset does, but keeps its record list with its selection: the list
// still shows what the table held when it was filled.
void resetFormKeepingList(const MainWindowParts &window, const LoadedPage &page)
{
    // A missing list control leaves rows and selection empty, so only the reset runs.
    auto *list = window.control<ListBox>(QString::fromLatin1(page.list));
    QList<QList<RecordListModel::Cell>> rows;
    QList<int> selected;
    if (list) {
        for (int row = 0; row < list->records()->rowCount(); ++row)
            rows.append(list->records()->row(row));
        // The selection is stored as model rows and mapped back through displayRow after the rows
        // are restored, so it lands on the same records even when shown order differs from model
        // order.
        for (const QModelIndex &index : list->selectionModel()->selectedRows())
            selected.append(list->modelRow(index.row()));
    }
    // The copies are taken before this call because the page's reset also clears the list.
    Databases::ContentsReset(QString::fromLatin1(page.tabName));
    if (!list)
        return;
    list->records()->setRows(std::move(rows));
    for (int modelRow : selected) {
        const QModelIndex index = list->model()->index(list->displayRow(modelRow), 0);
        list->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// The page's row for key; nothing (logged, form reset) when the SELECT fails or finds no row.
std::optional<sql::RecordSet> readRow(const MainWindowParts &window, const LoadedPage &page,
                                      sql::Connection &connection, const QString &key)
{
    // The result tells a failed SELECT (ok false) apart from a successful one that found no row.
    RecordRead read = storage::contents::readRecord(connection, page.page, key);
    // An engine failure is logged as an error; a missing row is logged only as a warning. Both
    // fall through to the reset below.
    if (!read.ok)
        MyLog::AddEntry(kError, kRoutine + read.error, true);
    else if (!read.found())
        MyLog::AddEntry(kWarning, kRoutine + QStringLiteral("The ") + recordName(page, key) +
                                      QStringLiteral(" is no longer stored."), false);
    if (read.found())
        return std::move(read.row);
    // Clears values left from the previously shown record so they are not taken for the missing
    // one.
    resetFormKeepingList(window, page);
    return std::nullopt;
}

// Unpacks a mailing's stored attachments into its emptied working folder. A value that does not
// unpack is logged with the record's name and leaves the folder empty; entries left out are logged.
void unpackStored(const LoadedPage &page, const QString &key, const sql::RecordSet &row,
                  const QString &relativeFolder)
{
    // The column may hold bytes or text. Text is turned into UTF-8 only for the checks below,
    // while the original value is what gets unpacked.
    const QVariant value = row.value(QStringLiteral("Attachments"));
    const QByteArray bytes =
        value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
    // The empty-volume marker means the mailing has no attachments: the folder stays empty and
    // nothing is logged.
    if (bytes == platform::kEmptyVolume)
        return;
    const QString folder = platform::workspaceFolder() + QLatin1Char('/') + relativeFolder;
    platform::UnpackReport report;
    QString error;
    // Every writer stores "None" or a volume: no value at all comes only from a damaged row.
    if (bytes.isEmpty())
        error = QStringLiteral("the stored value is empty");
    // The start creates the working folders; one removed since is made again rather than losing the files.
    else if (!platform::ensureFolder(folder, &error))
        error = QStringLiteral("no working folder: ") + error;
    else if (storage::unpackAttachments(value, folder, report, &error))
        error.clear();
    else if (error.isEmpty())
        error = QStringLiteral("the stored value is no volume");
    // A failure at any step lands here with its reason, and the folder is emptied so a partial
    // unpack leaves no files behind.
    if (!error.isEmpty()) {
        MyLog::AddEntry(kError, kRoutine + QStringLiteral("The attachments of the ") + recordName(page, key) +
                                    QStringLiteral(" could not be unpacked: ") + error, true);
        emptyWorkingFolder(relativeFolder);
        return;
    }
    // Refused entries were skipped one by one; the other entries were still unpacked.
    for (const platform::RefusedEntry &entry : report.refused)
        MyLog::AddEntry(kWarning, kRoutine + QStringLiteral("An attachment of the ") + recordName(page, key) +
                                      QStringLiteral(" was left out (\"") + entry.name +
                                      QStringLiteral("\": ") + entry.reason + QStringLiteral(")."), false);
}

void finish(const MainWindowParts &window, const LoadedPage &page, const QString &key)
{
    // For example, on the lists page this stores the shown label under "DBKeyFieldTabLists".
    window.DBStatus().set(QStringLiteral("DBKeyField") + QString::fromLatin1(page.tabName), key);
    // Last: the form's change handlers set the mark while the values were written.
    if (page.page != RecordPage::Archive)
        window.DBStatus().set(QStringLiteral("UnsavedActions") + QString::fromLatin1(page.tabName), false);
}

// Case-insensitive, so "true" and "True" count as true; "1", "yes" and an empty field count as
// false.
bool isTrue(const QString &text)
{
    return text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
}

// A control that is not found is skipped silently; the same holds for the other control helpers
// below.
void setChecked(const MainWindowParts &window, const char *name, bool checked)
{
    if (auto *box = window.control<QCheckBox>(QString::fromLatin1(name)))
        box->setChecked(checked);
}

// Enables the delete button when the table holds more than one record (the last one stays), and the
// tasks button in any case.
void setDeleteByCount(const MainWindowParts &window, RecordPage page, sql::Connection &connection,
                      const char *deleteButton, const char *tasksButton)
{
    QString error;
    const std::optional<qint64> count = storage::contents::countRecords(connection, page, &error);
    // A failed count is logged and treated as 0, which leaves the delete button disabled.
    if (!count)
        MyLog::AddEntry(kError, kRoutine + error, true);
    // A count of 1 disables delete and a count of 2 enables it, so a page's last record can never
    // be deleted from here.
    form::setEnabled(window, {deleteButton}, count.value_or(0) > 1);
    form::setEnabled(window, {tasksButton});
}

// ---- The six loads

void loadProfile(const MainWindowParts &window, const QString &key)
{
    // Every page's load returns early when readRow has already reset the form.
    const std::optional<sql::RecordSet> row = readRow(window, kProfiles, App::DBUserProfiles(), key);
    if (!row)
        return;
    form::setEnabled(window, {"Tab3TFRecordEMail", "Tab3TFRecordSalutation", "Tab3TFRecordFirstName",
                              "Tab3TFRecordLastName", "Tab3TFRecordCustom1", "Tab3TFRecordCustom2",
                              "Tab3TFRecordCustom3", "Tab3TFRecordCustom4", "Tab3TFRecordCustom5",
                              "Tab3TFRecordCustom6", "Tab3LBRecordLists", "Tab3PMRecordLanguage",
                              "Tab3PMRecordStatus", "Tab3BBDeleteRecords", "Tab3BBTasks", "Tab3PMFilterTarget",
                              "Tab3PMFilterOperator"});
    const std::pair<const char *, const char *> fields[] = {
        {"Tab3TFRecordEMail", "EMailAddress"},     {"Tab3TFRecordSalutation", "Salutation"},
        {"Tab3TFRecordFirstName", "FirstName"},    {"Tab3TFRecordLastName", "LastName"},
        {"Tab3TFRecordCustom1", "CustomField1"},   {"Tab3TFRecordCustom2", "CustomField2"},
        {"Tab3TFRecordCustom3", "CustomField3"},   {"Tab3TFRecordCustom4", "CustomField4"},
        {"Tab3TFRecordCustom5", "CustomField5"},   {"Tab3TFRecordCustom6", "CustomField6"},
    };
    // Each control gets its column's stored text; the pairs keep control and column names side by
    // side.
    for (const auto &[control, column] : fields)
        form::setText(window, control, row->field(QString::fromLatin1(column)));

    // The lists with an entry in state "OK" are the selected rows.
    if (auto *lists = window.control<ListBox>(QStringLiteral("Tab3LBRecordLists"))) {
        // Cleared first so lists selected for the previously shown profile do not stay selected.
        lists->selectionModel()->clearSelection();
        const auto entries =
            storage::SubscriptionList::parse(row->field(QStringLiteral("SubscribedLists"))).entries();
        for (const storage::SubscriptionEntry &entry : entries) {
            if (entry.state != storage::kSubscriptionOk)
                continue;
            // Labels are compared case-insensitively against every shown row, so several rows with
            // the same label are all selected.
            for (int shown = 0; shown < lists->model()->rowCount(); ++shown) {
                // The shown row is mapped to its model row before reading its text.
                const QString label = lists->records()->text(lists->modelRow(shown), 0);
                if (label.compare(entry.label, Qt::CaseInsensitive) == 0)
                    lists->selectionModel()->select(lists->model()->index(shown, 0),
                                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
            }
        }
    }
    if (auto *language = window.control<QComboBox>(QStringLiteral("Tab3PMRecordLanguage"))) {
        // Of several equal rows the last one is chosen; none equal keeps the row shown.
        const QString stored = row->field(QStringLiteral("Language"));
        for (int at = 0; at < language->count(); ++at) {
            if (language->itemText(at).compare(stored, Qt::CaseInsensitive) == 0)
                language->setCurrentIndex(at);
        }
    }
    if (auto *status = window.control<QComboBox>(QStringLiteral("Tab3PMRecordStatus"))) {
        // Maps the stored status text to a pop-up position. A negative position or one past the
        // last row leaves the current row unchanged.
        const int position = texts::profileStatusPosition(row->field(QStringLiteral("ProfileStatus")));
        if (position >= 0 && position < status->count())
            status->setCurrentIndex(position);
    }
    // The key recorded is the stored address, not the key passed in, so it follows the stored
    // spelling.
    finish(window, kProfiles, row->field(QStringLiteral("EMailAddress")));
}

void loadList(const MainWindowParts &window, const QString &key)
{
    const std::optional<sql::RecordSet> row = readRow(window, kLists, App::DBMailingLists(), key);
    if (!row)
        return;
    form::setEnabled(window, {"Tab4TFRecordLabel", "Tab4TAListDescription", "Tab4CBInternalList",
                              "Tab4CBOptionsSendWelcome", "Tab4CBOptionsSendGoodbye",
                              "Tab4CBOptionsRequireOptOut"});
    form::setText(window, "Tab4TFRecordLabel", row->field(QStringLiteral("Label")));
    form::setText(window, "Tab4TAListDescription", row->field(QStringLiteral("Description")));
    // Read once, because it drives both the checkbox and the enabling of the three option boxes
    // below.
    const bool internal = isTrue(row->field(QStringLiteral("InternalList")));
    setChecked(window, "Tab4CBInternalList", internal);
    setChecked(window, "Tab4CBOptionsSendWelcome", isTrue(row->field(QStringLiteral("SendWelcomeMail"))));
    setChecked(window, "Tab4CBOptionsSendGoodbye", isTrue(row->field(QStringLiteral("SendGoodbyeMail"))));
    setChecked(window, "Tab4CBOptionsRequireOptOut", isTrue(row->field(QStringLiteral("RequireOptOut"))));
    // The box's handler does not run when it keeps its state, so the rule is applied here as well.
    form::setEnabled(window, {"Tab4CBOptionsSendWelcome", "Tab4CBOptionsSendGoodbye", "Tab4CBOptionsRequireOptOut"},
                     !internal);

    const QString label = row->field(QStringLiteral("Label"));
    QString error;
    // Member, subscriber, opt-in and opt-out counts come from the profiles table, matched by list
    // label. If counting fails, the statistics line is emptied.
    const auto counts = storage::contents::countListMembers(App::DBUserProfiles(), label, &error);
    if (!counts)
        MyLog::AddEntry(kError, kRoutine + error, true);
    form::setText(window, "Tab4STRecordStatistics",
                  counts ? texts::listStatisticsText(counts->members, counts->subscribers, counts->optIns,
                                                     counts->optOuts)
                         : QString());
    // The delete button is enabled only when at least two lists exist.
    setDeleteByCount(window, RecordPage::Lists, App::DBMailingLists(), "Tab4BBDeleteRecord", "Tab4BBTasks");
    const auto *labelField = window.control<QLineEdit>(QStringLiteral("Tab4TFRecordLabel"));
    // The key recorded is the label control's text after it was filled; the stored label is the
    // fallback when the control is missing.
    finish(window, kLists, labelField ? labelField->text() : label);
}

void loadLanguage(const MainWindowParts &window, const QString &key)
{
    const std::optional<sql::RecordSet> row = readRow(window, kLanguages, App::DBMailingLanguages(), key);
    if (!row)
        return;
    const std::pair<const char *, const char *> fields[] = {
        {"Tab6TFRecordLabel", "Label"},
        {"Tab6TFRecordOptInConfirmationSubject", "OptInSubject"},
        {"Tab6TARecordOptInConfirmationBody", "OptInMessageBody"},
        {"Tab6TFRecordWelcomeSubject", "WelcomeSubject"},
        {"Tab6TARecordWelcomeBody", "WelcomeMessageBody"},
        {"Tab6TFRecordOptOutConfirmationSubject", "OptOutSubject"},
        {"Tab6TARecordOptOutConfirmationBody", "OptOutMessageBody"},
        {"Tab6TFRecordGoodbyeSubject", "GoodbyeSubject"},
        {"Tab6TARecordGoodbyeBody", "GoodbyeMessageBody"},
        {"Tab6TFRecordErrorNotificationSubject", "ErrorNotificationSubject"},
        {"Tab6TARecordErrorNotificationBody", "ErrorNotificationMessageBody"},
    };
    // The system-mails pane is enabled first, then each control in the field table.
    form::setEnabled(window, {"Tab6TPSystemMails"});
    for (const auto &field : fields)
        form::setEnabled(window, {field.first});
    for (const auto &[control, column] : fields)
        form::setText(window, control, row->field(QString::fromLatin1(column)));
    // As with lists, a page holding one language offers no delete.
    setDeleteByCount(window, RecordPage::Languages, App::DBMailingLanguages(), "Tab6BBDeleteRecord",
                     "Tab6BBTasks");

    const QString label = row->field(QStringLiteral("Label"));
    QString error;
    // Counts profiles with this language and the total number of profiles for the statistics line;
    // on failure the line is emptied.
    const auto counts = storage::contents::countLanguageProfiles(App::DBUserProfiles(), label, &error);
    if (!counts)
        MyLog::AddEntry(kError, kRoutine + error, true);
    form::setText(window, "Tab6STRecordStatistics",
                  counts ? texts::languageStatisticsText(counts->withLanguage, counts->total) : QString());
    const auto *labelField = window.control<QLineEdit>(QStringLiteral("Tab6TFRecordLabel"));
    finish(window, kLanguages, labelField ? labelField->text() : label);
}

// The working folder is emptied before the read, so a failed or missing row leaves no attachments
// from the previous mailing.
void loadArchived(const MainWindowParts &window, const QString &key)
{
    const QString folder = QStringLiteral("CurrentArchive/Attachments");
    emptyWorkingFolder(folder);
    const std::optional<sql::RecordSet> row = readRow(window, kArchive, App::DBMailArchive(), key);
    if (!row)
        return;
    form::setEnabled(window, {"Tab5TPMailBodies", "Tab5TAMessageBodyText", "Tab5TAMessageBodyHTML"});
    // A row marked "ACTIVE" that no engine sends shows the ending its run left.
    const engines::ShownMailing shown = engines::shownMailing(
        row->field(QStringLiteral("Identifier")), row->field(QStringLiteral("RedidazAtatus")),
        row->field(QStringLiteral("MailsTotal")), row->field(QStringLiteral("MailsSent")));
    const QString &status = shown.state;
    // "OK" and "PAUSED" enable delete and tasks, and "ACTIVE" disables them. Any other state
    // leaves both buttons as they already were.
    for (const char *sendable : {"OK", "PAUSED"}) {
        if (status.compare(QLatin1String(sendable), Qt::CaseInsensitive) == 0)
            form::setEnabled(window, {"Tab5BBDeleteRecords", "Tab5BBTasks"});
    }
    if (status.compare(QLatin1String("ACTIVE"), Qt::CaseInsensitive) == 0)
        form::setEnabled(window, {"Tab5BBDeleteRecords", "Tab5BBTasks"}, false);
    form::setText(window, "Tab5TAMessageBodyText", row->field(QStringLiteral("MessageBodyText")));
    form::setText(window, "Tab5TAMessageBodyHTML", row->field(QStringLiteral("MessageBodyHTML")));
    // The text colour is set to black on every load, replacing whatever colour the label had
    // before.
    if (auto *statistics = window.control<QLabel>(QStringLiteral("Tab5STRecordStatistics"))) {
        QPalette palette = statistics->palette();
        palette.setColor(QPalette::WindowText, Qt::black);
        statistics->setPalette(palette);
        // Mails refused counts the columns in the RecipientsFailed field.
        const qsizetype refused =
            storage::recipientColumnCount(row->field(QStringLiteral("RecipientsFailed")));
        statistics->setText(texts::archiveStatisticsText(status, shown.total, shown.sent, refused));
    }
    const QString identifier = row->field(QStringLiteral("Identifier"));
    // The identifier names the mailing in any unpack log entries.
    unpackStored(kArchive, identifier, *row, folder);
    finish(window, kArchive, identifier);
}

void loadTemplate(const MainWindowParts &window, const QString &key)
{
    const QString folder = QStringLiteral("CurrentTemplate/Attachments");
    emptyWorkingFolder(folder);
    const std::optional<sql::RecordSet> row = readRow(window, kTemplates, App::DBMailingTemplates(), key);
    if (!row)
        return;
    form::setEnabled(window, {"Tab7TPMailBodies", "Tab7TFRecordLabel", "Tab7TFRecordSubject", "Tab7LBAttachments",
                              "Tab7TAMessageBodyText", "Tab7TAMessageBodyHTML", "Tab7BBAttachmentsAdd",
                              "Tab7BBDeleteRecord", "Tab7BBTasks"});
    form::setText(window, "Tab7TFRecordLabel", row->field(QStringLiteral("Label")));
    form::setText(window, "Tab7TFRecordSubject", row->field(QStringLiteral("Subject")));
    form::setText(window, "Tab7TAMessageBodyText", row->field(QStringLiteral("MessageBodyText")));
    form::setText(window, "Tab7TAMessageBodyHTML", row->field(QStringLiteral("MessageBodyHTML")));
    const QString label = row->field(QStringLiteral("Label"));
    // Unpacked before the attachment list is filled, so the list shows the files just written.
    unpackStored(kTemplates, label, *row, folder);
    listAttachments(window, "Tab7LBAttachments", folder);
    finish(window, kTemplates, label);
}

// Selects a pop-up row by number from 1; a number outside the rows selects none.
void selectNumberedRow(const MainWindowParts &window, const char *popup, qint64 number)
{
    if (auto *menu = window.control<QComboBox>(QString::fromLatin1(popup)))
        menu->setCurrentIndex(number >= 1 && number <= menu->count() ? int(number - 1) : -1);
}

void checkRadio(const MainWindowParts &window, const char *name)
{
    if (auto *button = window.control<QRadioButton>(QString::fromLatin1(name)))
        button->setChecked(true);
}

// The date rule: "day.month" is a yearly date, a number the days after subscription.
void showDateRule(const MainWindowParts &window, const QString &timeCode)
{
    static const platform::Regex yearly(QStringLiteral("(\\d{1,2})\\.(\\d{1,2})"));
    const platform::RegexMatch match = yearly.match(timeCode);
    if (match.hasMatch()) {
        checkRadio(window, "Tab8RBAbsoluteDate");
        // The month first: the day correction of a month change must not lower a stored 31st.
        selectNumberedRow(window, "Tab8PMMonth", match.captured(2).toLongLong());
        selectNumberedRow(window, "Tab8PMDay", match.captured(1).toLongLong());
        return;
    }
    checkRadio(window, "Tab8RBRelativeDate");
    bool number = false;
    // Surrounding spaces are allowed. Text that is not a number becomes 0, which selects no row.
    const qint64 days = timeCode.trimmed().toLongLong(&number);
    selectNumberedRow(window, "Tab8PMDays", number ? days : 0);
}

// popupRowOf returns a negative row when the label is absent, and the pop-up then keeps its
// current row.
void selectLabel(const MainWindowParts &window, const char *popup, const QString &label)
{
    auto *menu = window.control<QComboBox>(QString::fromLatin1(popup));
    if (!menu)
        return;
    if (const int row = form::popupRowOf(*menu, label); row >= 0)
        menu->setCurrentIndex(row);
}

// Same order as the other mailing loads: empty the folder, read, fill the controls, unpack, list
// the files, finish.
void loadScheduled(const MainWindowParts &window, const QString &key)
{
    const QString folder = QStringLiteral("CurrentScheduledMailing/Attachments");
    emptyWorkingFolder(folder);
    const std::optional<sql::RecordSet> row = readRow(window, kScheduler, App::DBScheduler(), key);
    if (!row)
        return;
    form::setEnabled(window, {"Tab8TPMailBodies", "Tab8PMMailingTemplate", "Tab8PMMailingLanguage",
                              "Tab8PMMailingList", "Tab8TFRecordSubject", "Tab8RBAbsoluteDate",
                              "Tab8RBRelativeDate", "Tab8PMDay", "Tab8STAbsoluteDate", "Tab8PMMonth",
                              "Tab8PMDays", "Tab8STRelativeDate", "Tab8TAMessageBodyText",
                              "Tab8TAMessageBodyHTML", "Tab8BBAttachmentsAdd", "Tab8LBAttachments",
                              "Tab8BBDeleteRecord", "Tab8BBTasks"});
    form::setText(window, "Tab8TFRecordSubject", row->field(QStringLiteral("Subject")));
    form::setText(window, "Tab8TAMessageBodyText", row->field(QStringLiteral("MessageBodyText")));
    form::setText(window, "Tab8TAMessageBodyHTML", row->field(QStringLiteral("MessageBodyHTML")));
    showDateRule(window, row->field(QStringLiteral("TimeCode")));
    selectLabel(window, "Tab8PMMailingLanguage", row->field(QStringLiteral("Language")));
    selectLabel(window, "Tab8PMMailingList", row->field(QStringLiteral("TargetList")));
    const QString identifier = row->field(QStringLiteral("Identifier"));
    // Unpacked before listing, as in loadTemplate.
    unpackStored(kScheduler, identifier, *row, folder);
    listAttachments(window, "Tab8LBAttachments", folder);
    finish(window, kScheduler, identifier);
}

} // namespace

// Turns the path relative to the workspace into an absolute one for fillAttachmentList.
void listAttachments(const MainWindowParts &window, const char *list, const QString &relativeFolder)
{
    if (auto *attachments = window.control<ListBox>(QString::fromLatin1(list)))
        fillAttachmentList(*attachments, platform::workspaceFolder() + QLatin1Char('/') + relativeFolder);
}

} // namespace zelt::ui

namespace Databases {

namespace {
// A count rather than a flag, so a load that starts while another runs does not clear it when it
// ends.
int loadsRunning = 0;
}

bool RecordLoad(const QString &tabName, const QString &key)
{
    // With no current window nothing is loaded, yet the call still reports true.
    const zelt::ui::MainWindowParts *window = zelt::ui::MainWindowParts::current();
    if (!window)
        return true;
    using namespace zelt::ui;
    // Each page descriptor paired with its load function.
    static const std::pair<const LoadedPage *, void (*)(const MainWindowParts &, const QString &)> loads[] = {
        {&kProfiles, loadProfile},   {&kLists, loadList},         {&kArchive, loadArchived},
        {&kLanguages, loadLanguage}, {&kTemplates, loadTemplate}, {&kScheduler, loadScheduled},
    };
    ++loadsRunning;
    // Every entry is compared. Tab names are distinct, so at most one load runs; an unknown name
    // loads nothing and still returns true.
    for (const auto &[page, load] : loads) {
        if (tabName.compare(QLatin1String(page->tabName), Qt::CaseInsensitive) == 0)
            load(*window, key);
    }
    --loadsRunning;
    return true;
}

// True only while RecordLoad is inside a page's load.
bool RecordLoadRunning()
{
    return loadsRunning > 0;
}

} // namespace Databases
