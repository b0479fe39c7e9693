#include "ui/main/page_contents.h"

#include "platform/log.h"
#include "platform/paths.h"
#include "platform/startup_timeline.h"
#include "storage/contents/page_rows.h"
#include "storage/database_set.h"
#include "storage/databases.h"
#include "ui/common/controls.h"
#include "ui/main/form_controls.h"
#include "ui/main/record_load.h"
#include "ui/main/main_window_parts.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <vector>

namespace zelt::ui {

QString countLabelText(qint64 records)
{
    return QString::number(records) + QLatin1Char(' ') +
           (records == 1 ? WMainTexts::SayTab3STDBContentsSingleRecord()
                         : WMainTexts::SayTab3STDBContentsMultipleRecords());
}

namespace {

using storage::contents::LabelTable;
using storage::contents::PageRows;
using storage::contents::RecordPage;

const QString kInfo = QStringLiteral("Info");
const QString kError = QStringLiteral("Error");

// The controls of one page, reached by name; a name the window lacks is skipped.
class Controls
{
public:
    explicit Controls(MainWindowParts &window) : m_window(window) {}

    MainWindowParts &window() const { return m_window; }
    template <typename T> T *get(const char *name) const
    {
        return m_window.control<T>(QString::fromLatin1(name));
    }

    void disable(const char *name) const
    {
        if (QWidget *control = get<QWidget>(name))
            control->setEnabled(false);
    }
    void enable(const char *name) const
    {
        if (QWidget *control = get<QWidget>(name))
            control->setEnabled(true);
    }
    // Empties a text field, a text area or a label (its change handler runs).
    void empty(const char *name) const
    {
        if (auto *field = get<QLineEdit>(name))
            field->clear();
        else if (auto *area = get<QPlainTextEdit>(name))
            area->clear();
        else if (auto *label = get<QLabel>(name))
            label->clear();
    }
    // Adds rows to a pop-up and leaves none chosen. A pop-up chooses its first row by itself when rows
    // arrive; the user never saw that choice, so no change handler hears of it.
    void addPopupRows(const char *name, const QStringList &rows) const
    {
        auto *popup = get<QComboBox>(name);
        if (!popup)
            return;
        const bool blocked = popup->blockSignals(true);
        const int chosen = popup->currentIndex();
        popup->addItems(rows);
        popup->setCurrentIndex(chosen);
        popup->blockSignals(blocked);
    }
    // A status sign is evaluated at once; another control is repainted.
    void repaint(const char *name) const { refreshNow(get<QWidget>(name)); }

private:
    MainWindowParts &m_window;
};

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

// ---- The page refresh

// What differs between the record pages: their list, count label, table and tab name.
struct RecordPageSetup
{
    Databases::ContentsPage flag;
    RecordPage page;
    const char *tabName;
    const char *list;
    const char *countLabel; // nullptr: the page has none
    storage::DatabaseFile file;
    sql::Connection &(*connection)(); // the GUI thread's connection of file
    std::function<PageRows(sql::Connection &)> read;
    const char *sign = nullptr; // the form's status sign, judged again once the list is refilled
};

const QList<RecordPageSetup> &recordPages()
{
    using Databases::ContentsPage;
    using storage::DatabaseFile;
    static const QList<RecordPageSetup> pages = {
        {ContentsPage::UserProfiles, RecordPage::UserProfiles, "TabUserProfiles", "Tab3LBRecords",
         "Tab3STDBContents", DatabaseFile::UserProfiles, &App::DBUserProfiles,
         [](sql::Connection &db) { return storage::contents::userProfilesRows(db); }, "Tab3CSignForm"},
        {ContentsPage::Lists, RecordPage::Lists, "TabLists", "Tab4LBRecords", "Tab4STDBContents",
         DatabaseFile::MailingLists, &App::DBMailingLists,
         [](sql::Connection &db) { return storage::contents::listsRows(db); }, "Tab4CSignForm"},
        {ContentsPage::Archive, RecordPage::Archive, "TabArchive", "Tab5LBRecords", "Tab5STDBContents",
         DatabaseFile::MailArchive, &App::DBMailArchive,
         [](sql::Connection &db) { return storage::contents::archiveRows(db); }},
        {ContentsPage::Languages, RecordPage::Languages, "TabLanguages", "Tab6LBRecords", nullptr,
         DatabaseFile::MailingLanguages, &App::DBMailingLanguages,
         [](sql::Connection &db) { return storage::contents::languagesRows(db); }, "Tab6CSignForm"},
        {ContentsPage::Templates, RecordPage::Templates, "TabTemplates", "Tab7LBRecords", "Tab7STDBContents",
         DatabaseFile::MailingTemplates, &App::DBMailingTemplates,
         [](sql::Connection &db) { return storage::contents::templatesRows(db); }},
        {ContentsPage::Scheduler, RecordPage::Scheduler, "TabScheduler", "Tab8LBRecords", "Tab8STDBContents",
         DatabaseFile::Scheduler, &App::DBScheduler,
         [](sql::Connection &db) { return storage::contents::schedulerRows(db, QDate::currentDate().year()); }},
    };
    return pages;
}

// The rows of record pages waiting for their first fill, read after the first paint on worker threads,
// each on a connection of its own, so that the GUI thread only puts them in place. A child of the
// window; it goes when the window goes, once its reads have ended.
class RowsReadAhead : public QObject
{
public:
    // Starts reading the rows of the record pages among pages; each read that ends calls onRead on
    // the GUI thread.
    RowsReadAhead(MainWindowParts &window, Databases::ContentsPages pages, std::function<void()> onRead)
        : QObject(&window.widget())
    {
        setObjectName(QStringLiteral("RowsReadAhead"));
        for (const RecordPageSetup &setup : recordPages()) {
            if (!pages.testFlag(setup.flag))
                continue;
            std::promise<PageRows> read;
            m_rows.insert(unsigned(setup.flag), read.get_future().share());
            m_readers.emplace_back([this, &setup, onRead, read = std::move(read)]() mutable {
                sql::Connection own;
                PageRows rows;
                if (storage::openDatabaseFile(own, setup.file))
                    rows = setup.read(own);
                // The rows are there before the GUI thread hears of them.
                read.set_value(std::move(rows));
                QMetaObject::invokeMethod(this, onRead, Qt::QueuedConnection);
            });
        }
    }
    ~RowsReadAhead() override
    {
        for (std::thread &reader : m_readers)
            reader.join();
    }

    // False while the rows of the page are still being read.
    bool ready(Databases::ContentsPage page) const
    {
        const auto found = m_rows.constFind(unsigned(page));
        return found == m_rows.cend() || found->wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }
    // The rows read for the page, waited for, and given out once; nothing when none were read ahead or
    // the read failed (the page then reads them itself, reporting its own error).
    std::optional<PageRows> take(Databases::ContentsPage page)
    {
        const auto found = m_rows.find(unsigned(page));
        if (found == m_rows.end())
            return std::nullopt;
        PageRows rows = found->get();
        m_rows.erase(found);
        if (!rows.ok)
            return std::nullopt;
        return rows;
    }

private:
    QHash<unsigned, std::shared_future<PageRows>> m_rows;
    std::vector<std::thread> m_readers;
};

// The key of the topmost selected row, empty when none is selected.
QString selectedKey(const ListBox &list, RecordPage page)
{
    const int modelRow = list.modelRow(list.selectedRow());
    return modelRow < 0 ? QString() : storage::contents::rowKey(page, list.records()->row(modelRow));
}

// Refills a page's record list and count label from its table and selects the row of key again; the
// display row selected, -1 when it is gone or key is empty; nothing when the SELECT failed (logged).
std::optional<int> refillRecordList(const Controls &c, const RecordPageSetup &setup, ListBox &list,
                                    const QString &key, RowsReadAhead *ahead = nullptr)
{
    std::optional<PageRows> readAhead = ahead ? ahead->take(setup.flag) : std::nullopt;
    PageRows rows = readAhead ? std::move(*readAhead) : setup.read(setup.connection());
    if (!rows.ok) {
        MyLog::AddEntry(kError, QStringLiteral("Databases.ContentsGet: ") + rows.error, true);
        return std::nullopt;
    }
    if (setup.countLabel) {
        if (auto *label = c.get<QLabel>(setup.countLabel))
            label->setText(countLabelText(rows.rows.size()));
    }
    list.records()->setRows(std::move(rows.rows));
    // The scheduled mailings are shown in calendar order of their date rules.
    if (setup.page == RecordPage::Scheduler)
        list.sortByColumn(0, Qt::AscendingOrder);

    const int modelRow = key.isEmpty() ? -1 : modelRowOf(list, setup.page, key);
    list.setSelectedRow(modelRow < 0 ? -1 : list.displayRow(modelRow));
    return modelRow < 0 ? -1 : list.displayRow(modelRow);
}

// The page's status sign ("Tab7CSignForm" beside "Tab7LBRecords") is evaluated for the refilled list.
void evaluateSign(const Controls &c, const RecordPageSetup &setup)
{
    c.repaint((QByteArray(setup.list).left(4) + "CSignForm").constData());
}

bool refreshRecordPage(const Controls &c, const RecordPageSetup &setup, RowsReadAhead *ahead)
{
    auto *list = c.get<ListBox>(setup.list);
    if (!list)
        return true;
    // The selection is kept by its record, not by its place: rows may have come or gone before it.
    const QString key = selectedKey(*list, setup.page);
    Databases::ContentsReset(QString::fromLatin1(setup.tabName));
    const std::optional<int> selected = refillRecordList(c, setup, *list, key, ahead);
    if (!selected)
        return false;
    if (*selected >= 0)
        Databases::RecordLoad(QString::fromLatin1(setup.tabName), key);
    evaluateSign(c, setup);
    return true;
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

bool refillPopup(const MainWindowParts &window, const char *name, sql::Connection &connection, LabelTable table,
                 bool keepChoice)
{
    auto *popup = window.control<QComboBox>(QString::fromLatin1(name));
    if (!popup)
        return true;
    const std::optional<QStringList> labels = labelsOf(connection, table);
    const QString chosen = !keepChoice || popup->currentIndex() < 0 ? QString() : popup->currentText();
    const bool blocked = popup->blockSignals(true);
    popup->clear();
    popup->addItems(labels.value_or(QStringList()));
    int row = -1;
    for (int at = 0; at < popup->count() && !chosen.isEmpty(); ++at) {
        if (popup->itemText(at).compare(chosen, Qt::CaseInsensitive) == 0) {
            row = at;
            break;
        }
    }
    popup->setCurrentIndex(row);
    popup->blockSignals(blocked);
    // A kept choice that is gone is a change the page hears of.
    if (!chosen.isEmpty() && row < 0)
        emit popup->currentIndexChanged(-1);
    return labels.has_value();
}

namespace {

// A refresh of a page whose form holds unsaved edits: the record list with its selection and, on the
// scheduler page, the pop-up menus are refilled; the form stays as it is.
bool refreshKeepingForm(const Controls &c, const RecordPageSetup &setup)
{
    auto *list = c.get<ListBox>(setup.list);
    if (!list)
        return true;
    bool ok = refillRecordList(c, setup, *list, selectedKey(*list, setup.page)).has_value();
    if (setup.sign)
        c.repaint(setup.sign);
    if (setup.page == RecordPage::Scheduler) {
        const std::pair<const char *, std::pair<sql::Connection *, LabelTable>> popups[] = {
            {"Tab8PMMailingTemplate", {&App::DBMailingTemplates(), LabelTable::Templates}},
            {"Tab8PMMailingLanguage", {&App::DBMailingLanguages(), LabelTable::Languages}},
            {"Tab8PMMailingList", {&App::DBMailingLists(), LabelTable::Lists}},
        };
        for (const auto &[popup, source] : popups)
            ok = refillPopup(c.window(), popup, *source.first, source.second, true) && ok;
    }
    evaluateSign(c, setup);
    return ok;
}

bool onGuiThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

} // namespace zelt::ui

namespace Databases {

using zelt::ui::Controls;

namespace {

// With ahead, a record page takes the rows read ahead for it when there are.
bool refreshPages(ContentsPages pages, bool keepEditedForms, zelt::ui::RowsReadAhead *ahead = nullptr)
{
    zelt::ui::MainWindowParts *window = zelt::ui::MainWindowParts::current();
    if (!window)
        return true;
    // A page refreshed now needs no first fill later.
    window->waitingPages() &= ~pages;
    const Controls c(*window);
    bool ok = true;
    if (pages.testFlag(ContentsPage::Mailing)) {
        ok = ContentsReset(QStringLiteral("TabMailing")) && ok;
        zelt::platform::startupMark("TabMailing");
    }
    for (const zelt::ui::RecordPageSetup &setup : zelt::ui::recordPages()) {
        if (!pages.testFlag(setup.flag))
            continue;
        const bool edited = keepEditedForms && window->DBStatus().boolean(QStringLiteral("UnsavedActions") +
                                                                          QLatin1String(setup.tabName));
        ok = (edited ? zelt::ui::refreshKeepingForm(c, setup) : zelt::ui::refreshRecordPage(c, setup, ahead)) &&
             ok;
        zelt::platform::startupMark(setup.tabName);
    }
    if (pages.testFlag(ContentsPage::DataExchange))
        ok = ContentsReset(QStringLiteral("TabDataExchange")) && ok;
    return ok;
}

} // namespace

bool ContentsGet(ContentsPages pages)
{
    if (!zelt::ui::onGuiThread()) {
        if (QCoreApplication *application = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                application, [pages] { ContentsGet(pages); }, Qt::QueuedConnection);
        return true;
    }
    return refreshPages(pages, false);
}

bool ContentsGetKeepingEditedForms(ContentsPages pages)
{
    return refreshPages(pages, true);
}

bool ContentsGet(bool mailing, bool userProfiles, bool lists, bool archive, bool languages, bool templates,
                 bool scheduler, bool dataExchange)
{
    ContentsPages pages;
    pages.setFlag(ContentsPage::Mailing, mailing);
    pages.setFlag(ContentsPage::UserProfiles, userProfiles);
    pages.setFlag(ContentsPage::Lists, lists);
    pages.setFlag(ContentsPage::Archive, archive);
    pages.setFlag(ContentsPage::Languages, languages);
    pages.setFlag(ContentsPage::Templates, templates);
    pages.setFlag(ContentsPage::Scheduler, scheduler);
    pages.setFlag(ContentsPage::DataExchange, dataExchange);
    return ContentsGet(pages);
}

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

namespace zelt::ui {

namespace {

RowsReadAhead *readAheadOf(MainWindowParts &window)
{
    return dynamic_cast<RowsReadAhead *>(
        window.widget().findChild<QObject *>(QStringLiteral("RowsReadAhead"), Qt::FindDirectChildrenOnly));
}

// Fills the first page still waiting and queues the next one's fill for the following turn. A page
// whose rows are still being read ahead waits for them: the end of their read calls this again.
void fillNextWaitingPage(MainWindowParts &window)
{
    const unsigned waiting = window.waitingPages().toInt();
    if (!waiting)
        return;
    const auto next = Databases::ContentsPage(waiting & -waiting);
    RowsReadAhead *ahead = readAheadOf(window);
    if (ahead && !ahead->ready(next))
        return;
    Databases::refreshPages(next, false, ahead);
    if (window.waitingPages())
        QTimer::singleShot(0, &window.widget(), [&window] { fillNextWaitingPage(window); });
    else
        platform::startupMark("every page filled");
}

} // namespace

void fillAfterFirstPaint(MainWindowParts &window, Databases::ContentsPages pages)
{
    window.waitingPages() |= pages;
    window.afterFirstPaint([&window] {
        new RowsReadAhead(window, window.waitingPages(), [&window] { fillNextWaitingPage(window); });
        fillNextWaitingPage(window);
    });
}

bool fillWaitingPages(MainWindowParts &window)
{
    const Databases::ContentsPages waiting = window.waitingPages();
    if (!waiting)
        return true;
    const bool ok = Databases::refreshPages(waiting, false, readAheadOf(window));
    platform::startupMark("every page filled");
    return ok;
}

} // namespace zelt::ui
