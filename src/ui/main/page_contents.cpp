#include "ui/main/page_contents.h"

#include "platform/log.h"
#include "platform/paths.h"
#include "storage/contents/page_rows.h"
#include "storage/database_set.h"
#include "storage/databases.h"
#include "ui/common/controls.h"
#include "ui/main/form_controls.h"
#include "ui/main/main_window_parts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

namespace zelt::ui {

QString countLabelText(qint64 records)
{
    return QString::number(records) + QLatin1Char(' ') +
           (records == 1 ? WMainTexts::SayTab3STDBContentsSingleRecord()
                         : WMainTexts::SayTab3STDBContentsMultipleRecords());
}

namespace {

using form::Controls;
using storage::contents::LabelTable;
using storage::contents::PageRows;
using storage::contents::RecordPage;

const QString kInfo = QStringLiteral("Info");
const QString kError = QStringLiteral("Error");

// The labels of a table for a pop-up or list; a failed SELECT is logged and gives no labels.
std::optional<QStringList> labelsOf(sql::Connection &connection, LabelTable table)
{
    const storage::contents::Labels labels = storage::contents::selectLabels(connection, table);
    if (!labels.ok) {
        MyLog::AddEntry(kError, QStringLiteral("Databases.ContentsReset: ") + labels.error, true);
        return std::nullopt;
    }
    return labels.labels;
}

} // namespace

void emptyWorkingFolder(const QString &relative)
{
    QDir folder(platform::workspaceFolder() + QLatin1Char('/') + relative);
    if (!folder.exists())
        return;
    const QFileInfoList items =
        folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &item : items) {
        if (item.isDir() && !item.isSymLink())
            folder.rmdir(item.fileName());
        else
            QFile::remove(item.filePath());
    }
}

namespace {

// ---- The page resets

// What a page's reset does to one of its controls before disabling it.
enum class Emptied
{
    Nothing,
    Text,       // a text field, a text area or a label (its change handler runs)
    Unchecked,  // a check box
    Unselected, // a radio button, even one of an exclusive group
    Rows,       // a record list's or a pop-up's rows
    Choice,     // a pop-up keeps its rows, none chosen
    FirstPage,  // a tab panel shows its first page
    BlackText,  // a label emptied, its text black again
};

// Controls of a reset, by name, emptied alike in their order; a name the window lacks is skipped.
struct ControlsReset
{
    Emptied emptied;
    QList<const char *> names;
    bool disabled = true;
};
// Controls the reset empties but leaves enabled or disabled as they were.
inline constexpr bool kEnabledAsBefore = false;

// Pop-ups (or a record list) refilled from the labels of a table, read once for all of them. A target
// with a first row gets it before the table is read, and keeps it when the read fails.
struct LabelFill
{
    struct Target
    {
        const char *name;
        QString (*firstRow)(const QString &language) = nullptr;
    };
    sql::Connection &(*connection)(); // the GUI thread's connection holding table
    LabelTable table;
    QList<Target> targets;
};

// The reset of one page, in its order: the controls, the working folder, the label fills, the page's own
// step, the state keys, the signs.
struct PageReset
{
    QString tabName; // the name ContentsReset takes
    QList<ControlsReset> controls = {};
    const char *workingFolder = nullptr; // below Workspace
    QList<LabelFill> fills = {};
    // The page's own step after the fills; false (logged) ends the reset there, unsuccessful.
    bool (*own)(const Controls &) = nullptr;
    // The page whose "UnsavedActions" key goes back to false and, with keyField, whose "DBKeyField" key is
    // emptied; nullptr: neither.
    const char *statusTab = nullptr;
    bool keyField = true;
    QList<const char *> signs = {}; // repainted last
};

void resetControl(const Controls &c, const char *name, Emptied emptied, bool disabled)
{
    switch (emptied) {
    case Emptied::Nothing:
        break;
    case Emptied::Text:
        c.empty(name);
        break;
    case Emptied::Unchecked:
        if (auto *box = c.get<QCheckBox>(name))
            box->setChecked(false);
        break;
    case Emptied::Unselected:
        if (auto *button = c.get<QRadioButton>(name)) {
            // A radio button of an exclusive group cannot be unselected directly.
            const bool exclusive = button->autoExclusive();
            button->setAutoExclusive(false);
            button->setChecked(false);
            button->setAutoExclusive(exclusive);
        }
        break;
    case Emptied::Rows:
        if (auto *list = c.get<ListBox>(name))
            list->records()->clear();
        else if (auto *popup = c.get<QComboBox>(name))
            popup->clear();
        break;
    case Emptied::Choice:
        if (auto *popup = c.get<QComboBox>(name))
            popup->setCurrentIndex(-1);
        break;
    case Emptied::FirstPage:
        if (auto *panel = c.get<TabPanel>(name))
            panel->setValue(0);
        break;
    case Emptied::BlackText:
        if (auto *label = c.get<QLabel>(name)) {
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, Qt::black);
            label->setPalette(palette);
            label->clear();
        }
        break;
    }
    if (disabled)
        c.disable(name);
}

// Fills the targets; false when the table's SELECT failed (logged).
bool fillLabels(const Controls &c, const LabelFill &fill)
{
    for (const LabelFill::Target &target : fill.targets) {
        if (target.firstRow)
            c.addPopupRows(target.name, {target.firstRow(QString())});
    }
    const std::optional<QStringList> labels = labelsOf(fill.connection(), fill.table);
    if (!labels)
        return false;
    for (const LabelFill::Target &target : fill.targets) {
        // A record list gets a row a label, sorted by it.
        if (auto *list = c.get<ListBox>(target.name)) {
            QList<QList<RecordListModel::Cell>> rows;
            rows.reserve(labels->size());
            for (const QString &label : *labels)
                rows.append({RecordListModel::Cell{label, {}, label}});
            list->records()->setRows(std::move(rows));
        } else {
            c.addPopupRows(target.name, *labels);
        }
    }
    return true;
}

// Carries out a page's reset; false when a read failed (logged).
bool resetPage(const Controls &c, const PageReset &reset)
{
    for (const ControlsReset &controls : reset.controls) {
        for (const char *name : controls.names)
            resetControl(c, name, controls.emptied, controls.disabled);
    }
    if (reset.workingFolder)
        emptyWorkingFolder(QLatin1String(reset.workingFolder));
    bool ok = true;
    for (const LabelFill &fill : reset.fills)
        ok = fillLabels(c, fill) && ok;
    if (reset.own && !reset.own(c))
        return false;
    if (reset.statusTab) {
        const QString tab = QLatin1String(reset.statusTab);
        if (reset.keyField)
            c.window().DBStatus().set(QStringLiteral("DBKeyField") + tab, QString());
        c.window().DBStatus().set(QStringLiteral("UnsavedActions") + tab, false);
    }
    for (const char *sign : reset.signs)
        c.repaint(sign);
    return ok;
}

// The filter's pop-ups are enabled when the profiles table holds a profile.
bool enableFilterWhenProfilesExist(const Controls &c)
{
    QString error;
    const std::optional<bool> profilesExist = storage::contents::hasProfiles(App::DBUserProfiles(), &error);
    if (!profilesExist) {
        MyLog::AddEntry(kError, QStringLiteral("Databases.ContentsReset: ") + error, true);
        return false;
    }
    if (*profilesExist) {
        c.enable("Tab3PMFilterTarget");
        c.enable("Tab3PMFilterOperator");
    }
    return true;
}

// The compose page's reset: its pop-ups refilled; complete, also its mail emptied.
PageReset mailingReset(bool complete)
{
    PageReset reset{
        .tabName = QLatin1String(complete ? "TabMailingComplete" : "TabMailing"),
        .controls = {{Emptied::Rows, {"Tab2PMMailingList", "Tab2PMMailingLanguage"}, kEnabledAsBefore},
                     {Emptied::Text, {"Tab2STStatistics"}, kEnabledAsBefore},
                     {Emptied::Rows, {"Tab2PMMailingTemplate"}, kEnabledAsBefore}},
        .fills = {{&App::DBMailingLists, LabelTable::Lists, {{"Tab2PMMailingList"}}},
                  {&App::DBMailingLanguages, LabelTable::Languages, {{"Tab2PMMailingLanguage"}}},
                  {&App::DBMailingTemplates, LabelTable::Templates, {{"Tab2PMMailingTemplate"}}}},
        .signs = {"Tab2CSignForm"},
    };
    if (complete) {
        reset.controls += {{Emptied::Text,
                            {"Tab2TFSubject", "Tab2TAMessageBodyText", "Tab2TAMessageBodyHTML"},
                            kEnabledAsBefore},
                           {Emptied::FirstPage, {"Tab2TPMailBodies"}, kEnabledAsBefore},
                           {Emptied::Rows, {"Tab2LBAttachments"}, kEnabledAsBefore}};
        reset.workingFolder = "NewMailing/Attachments";
        reset.statusTab = "TabMailing";
        reset.keyField = false;
    }
    return reset;
}

const QList<PageReset> &pageResets()
{
    static const QList<PageReset> resets = {
        mailingReset(false),
        mailingReset(true),
        {.tabName = QStringLiteral("TabUserProfiles"),
         .controls = {{Emptied::Rows, {"Tab3LBRecords"}, kEnabledAsBefore},
                      {Emptied::Nothing,
                       {"Tab3BBDeleteRecords", "Tab3BBTasks", "Tab3PMFilterTarget", "Tab3PMFilterOperator",
                        "Tab3BBFilterSearch", "Tab3BBFilterReset"}},
                      {Emptied::Text,
                       {"Tab3TFRecordEMail", "Tab3TFRecordSalutation", "Tab3TFRecordFirstName",
                        "Tab3TFRecordLastName", "Tab3TFRecordCustom1", "Tab3TFRecordCustom2",
                        "Tab3TFRecordCustom3", "Tab3TFRecordCustom4", "Tab3TFRecordCustom5",
                        "Tab3TFRecordCustom6"}},
                      {Emptied::Rows, {"Tab3LBRecordLists", "Tab3PMRecordLanguage"}},
                      {Emptied::Choice, {"Tab3PMRecordStatus"}}},
         .fills = {{&App::DBMailingLists, LabelTable::Lists, {{"Tab3LBRecordLists"}}},
                   {&App::DBMailingLanguages, LabelTable::Languages, {{"Tab3PMRecordLanguage"}}}},
         .own = enableFilterWhenProfilesExist,
         .statusTab = "TabUserProfiles",
         .signs = {"Tab3CSignForm"}},
        {.tabName = QStringLiteral("TabLists"),
         .controls = {{Emptied::Rows, {"Tab4LBRecords"}, kEnabledAsBefore},
                      {Emptied::Nothing, {"Tab4BBDeleteRecord", "Tab4BBTasks"}},
                      {Emptied::Text, {"Tab4TFRecordLabel", "Tab4TAListDescription"}},
                      // The internal-list box first: its handler switches the option boxes, which are then
                      // disabled.
                      {Emptied::Unchecked,
                       {"Tab4CBInternalList", "Tab4CBOptionsSendWelcome", "Tab4CBOptionsSendGoodbye",
                        "Tab4CBOptionsRequireOptOut"}}},
         .statusTab = "TabLists",
         .signs = {"Tab4CSignForm"}},
        {.tabName = QStringLiteral("TabArchive"),
         .controls = {{Emptied::Rows, {"Tab5LBRecords"}, kEnabledAsBefore},
                      {Emptied::Nothing, {"Tab5BBDeleteRecords", "Tab5BBTasks"}},
                      {Emptied::Text, {"Tab5TAMessageBodyText", "Tab5TAMessageBodyHTML"}},
                      {Emptied::FirstPage, {"Tab5TPMailBodies"}},
                      {Emptied::BlackText, {"Tab5STRecordStatistics"}, kEnabledAsBefore}}},
        {.tabName = QStringLiteral("TabLanguages"),
         .controls = {{Emptied::Rows, {"Tab6LBRecords"}, kEnabledAsBefore},
                      {Emptied::Nothing, {"Tab6BBDeleteRecord", "Tab6BBTasks"}},
                      {Emptied::Text,
                       {"Tab6TFRecordLabel", "Tab6TFRecordOptInConfirmationSubject",
                        "Tab6TARecordOptInConfirmationBody", "Tab6TFRecordWelcomeSubject",
                        "Tab6TARecordWelcomeBody", "Tab6TFRecordOptOutConfirmationSubject",
                        "Tab6TARecordOptOutConfirmationBody", "Tab6TFRecordGoodbyeSubject",
                        "Tab6TARecordGoodbyeBody", "Tab6TFRecordErrorNotificationSubject",
                        "Tab6TARecordErrorNotificationBody"}},
                      {Emptied::FirstPage, {"Tab6TPSystemMails"}}},
         .statusTab = "TabLanguages",
         .signs = {"Tab6CSignForm"}},
        {.tabName = QStringLiteral("TabTemplates"),
         .controls = {{Emptied::Rows, {"Tab7LBRecords"}, kEnabledAsBefore},
                      {Emptied::Nothing, {"Tab7BBDeleteRecord", "Tab7BBTasks"}},
                      {Emptied::Text,
                       {"Tab7TFRecordLabel", "Tab7TFRecordSubject", "Tab7TAMessageBodyText",
                        "Tab7TAMessageBodyHTML"}},
                      {Emptied::FirstPage, {"Tab7TPMailBodies"}},
                      {Emptied::Rows, {"Tab7LBAttachments"}},
                      {Emptied::Nothing, {"Tab7BBAttachmentsAdd", "Tab7BBAttachmentsDelete"}}},
         .workingFolder = "CurrentTemplate/Attachments",
         .statusTab = "TabTemplates",
         .signs = {"Tab7CSignForm"}},
        {.tabName = QStringLiteral("TabScheduler"),
         .controls = {{Emptied::Rows, {"Tab8LBRecords"}, kEnabledAsBefore},
                      {Emptied::Nothing, {"Tab8BBDeleteRecord", "Tab8BBTasks"}},
                      {Emptied::Rows,
                       {"Tab8PMMailingTemplate", "Tab8PMMailingLanguage", "Tab8PMMailingList"}},
                      {Emptied::Text, {"Tab8TFRecordSubject"}},
                      {Emptied::Unselected, {"Tab8RBAbsoluteDate"}},
                      {Emptied::Choice, {"Tab8PMDay"}},
                      {Emptied::Nothing, {"Tab8STAbsoluteDate"}},
                      {Emptied::Choice, {"Tab8PMMonth"}},
                      {Emptied::Unselected, {"Tab8RBRelativeDate"}},
                      {Emptied::Choice, {"Tab8PMDays"}},
                      {Emptied::Nothing, {"Tab8STRelativeDate"}},
                      {Emptied::Text, {"Tab8TAMessageBodyText", "Tab8TAMessageBodyHTML"}},
                      {Emptied::FirstPage, {"Tab8TPMailBodies"}},
                      {Emptied::Rows, {"Tab8LBAttachments"}},
                      {Emptied::Nothing, {"Tab8BBAttachmentsAdd", "Tab8BBAttachmentsDelete"}}},
         .workingFolder = "CurrentScheduledMailing/Attachments",
         .fills = {{&App::DBMailingTemplates, LabelTable::Templates, {{"Tab8PMMailingTemplate"}}},
                   {&App::DBMailingLanguages, LabelTable::Languages, {{"Tab8PMMailingLanguage"}}},
                   {&App::DBMailingLists, LabelTable::Lists, {{"Tab8PMMailingList"}}}},
         .statusTab = "TabScheduler",
         .signs = {"Tab8CSignForm"}},
        {.tabName = QStringLiteral("TabDataExchange"),
         .controls = {{Emptied::Rows, {"Tab9PMImportList", "Tab9PMImportLanguage"}, kEnabledAsBefore},
                      {Emptied::Choice, {"Tab9PMImportTask"}, kEnabledAsBefore},
                      {Emptied::Unchecked, {"Tab9CBImportTestRun"}, kEnabledAsBefore},
                      {Emptied::Text, {"Tab9TATestRunResults"}},
                      {Emptied::Rows, {"Tab9PMExportList", "Tab9PMExportLanguage"}, kEnabledAsBefore},
                      {Emptied::Choice, {"Tab9PMExportStatus", "Tab9PMExportFormat"}, kEnabledAsBefore}},
         .fills = {{&App::DBMailingLists,
                    LabelTable::Lists,
                    {{"Tab9PMImportList"}, {"Tab9PMExportList", &WMainTexts::SayTab9PMExportListEntry1}}},
                   {&App::DBMailingLanguages,
                    LabelTable::Languages,
                    {{"Tab9PMImportLanguage"},
                     {"Tab9PMExportLanguage", &WMainTexts::SayTab9PMExportLanguageEntry1}}}},
         .signs = {"Tab9CSignFormImport", "Tab9CSignFormExport"}},
    };
    return resets;
}

} // namespace

int modelRowOf(const ListBox &list, RecordPage page, const QString &key)
{
    const RecordListModel *records = list.records();
    for (int row = 0; row < records->rowCount(); ++row) {
        if (storage::contents::rowKey(page, records->row(row)) == key)
            return row;
    }
    return -1;
}

bool refillPopup(const MainWindowParts &window, const char *name, sql::Connection &connection,
                 LabelTable table, bool keepChoice)
{
    auto *popup = window.control<QComboBox>(QString::fromLatin1(name));
    if (!popup)
        return true;
    const std::optional<QStringList> labels = labelsOf(connection, table);
    const QString chosen = !keepChoice || popup->currentIndex() < 0 ? QString() : popup->currentText();
    const bool blocked = popup->blockSignals(true);
    popup->clear();
    popup->addItems(labels.value_or(QStringList()));
    const int row = chosen.isEmpty() ? -1 : form::popupRowOf(*popup, chosen);
    popup->setCurrentIndex(row);
    popup->blockSignals(blocked);
    // A kept choice that is gone is a change the page hears of.
    if (!chosen.isEmpty() && row < 0)
        emit popup->currentIndexChanged(-1);
    return labels.has_value();
}

} // namespace zelt::ui

namespace Databases {

using zelt::ui::form::Controls;

bool ContentsReset(const QString &tabName)
{
    zelt::ui::MainWindowParts *window = zelt::ui::MainWindowParts::current();
    if (!window)
        return true;
    const Controls c(*window);
    using namespace zelt::ui;
    for (const PageReset &reset : pageResets()) {
        if (reset.tabName == tabName)
            return resetPage(c, reset);
    }
    return true;
}

} // namespace Databases
