#include "ui/main/page_refresh.h"

#include "engines/archive_settlement.h"
#include "platform/log.h"
#include "platform/program_threads.h"
#include "platform/startup_timeline.h"
#include "storage/contents/page_rows.h"
#include "storage/database_set.h"
#include "storage/databases.h"
#include "ui/common/controls.h"
#include "ui/main/form_controls.h"
#include "ui/main/main_window_parts.h"
#include "ui/main/page_contents.h"
#include "ui/main/record_load.h"

#include <QCoreApplication>
#include <QDate>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <vector>

namespace zelt::ui {

namespace {

using form::Controls;
using storage::contents::LabelTable;
using storage::contents::PageRows;
using storage::contents::RecordPage;

const QString kError = QStringLiteral("Error");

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
         [](sql::Connection &db) {
             // A row marked "ACTIVE" reads as running only while an engine sends that mailing.
             return storage::contents::archiveRows(db, QLocale::system(),
                                                   [](const QString &identifier, const QString &state) {
                                                       return engines::shownMailing(identifier, state).state;
                                                   });
         }},
        {ContentsPage::Languages, RecordPage::Languages, "TabLanguages", "Tab6LBRecords", nullptr,
         DatabaseFile::MailingLanguages, &App::DBMailingLanguages,
         [](sql::Connection &db) { return storage::contents::languagesRows(db); }, "Tab6CSignForm"},
        {ContentsPage::Templates, RecordPage::Templates, "TabTemplates", "Tab7LBRecords", "Tab7STDBContents",
         DatabaseFile::MailingTemplates, &App::DBMailingTemplates,
         [](sql::Connection &db) { return storage::contents::templatesRows(db); }},
        {ContentsPage::Scheduler, RecordPage::Scheduler, "TabScheduler", "Tab8LBRecords", "Tab8STDBContents",
         DatabaseFile::Scheduler, &App::DBScheduler,
         [](sql::Connection &db) {
             return storage::contents::schedulerRows(db, QDate::currentDate().year());
         }},
    };
    return pages;
}

// Run on the reading thread once a page's rows have been read ahead, before the window hears of them.
struct RowsReadAheadHook
{
    std::mutex mutex;
    std::function<void(Databases::ContentsPage)> hook;
};

RowsReadAheadHook &rowsReadAheadHook()
{
    static RowsReadAheadHook instance;
    return instance;
}

void runRowsReadAheadHook(Databases::ContentsPage page)
{
    std::function<void(Databases::ContentsPage)> hook;
    {
        const std::lock_guard lock(rowsReadAheadHook().mutex);
        hook = rowsReadAheadHook().hook;
    }
    if (hook)
        hook(page);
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
        : QObject(&window.widget()), m_onRead(std::move(onRead))
    {
        setObjectName(QStringLiteral("RowsReadAhead"));
        for (const RecordPageSetup &setup : recordPages()) {
            if (pages.testFlag(setup.flag))
                startRead(setup);
        }
    }
    ~RowsReadAhead() override
    {
        for (const std::shared_ptr<platform::ProgramThread> &reader : m_readers)
            reader->wait();
    }

    // False while the rows of the page are still being read.
    bool ready(Databases::ContentsPage page) const
    {
        const auto found = m_rows.constFind(unsigned(page));
        return found == m_rows.cend() ||
               found->wait_for(std::chrono::seconds(0)) == std::future_status::ready;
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
    // The rows of a page not yet given out may predate a write into its table: they are dropped and
    // read again.
    void readAgain(Databases::ContentsPage page)
    {
        if (!m_rows.contains(unsigned(page)))
            return;
        for (const RecordPageSetup &setup : recordPages()) {
            if (setup.flag == page)
                startRead(setup);
        }
    }

private:
    void startRead(const RecordPageSetup &setup)
    {
        auto read = std::make_shared<std::promise<PageRows>>();
        m_rows.insert(unsigned(setup.flag), read->get_future().share());
        // A program thread: the program's end waits for a read still under way (it has no stop: a read is
        // short), though the window is never destroyed.
        m_readers.push_back(platform::startProgramThread(
            QStringLiteral("RowsReadAhead"), [this, &setup, read](std::stop_token) {
                sql::Connection own;
                PageRows rows;
                if (storage::openDatabaseFile(own, setup.file))
                    rows = setup.read(own);
                runRowsReadAheadHook(setup.flag);
                // The rows are there before the GUI thread hears of them.
                read->set_value(std::move(rows));
                QMetaObject::invokeMethod(this, m_onRead, Qt::QueuedConnection);
            }));
    }

    std::function<void()> m_onRead;
    QHash<unsigned, std::shared_future<PageRows>> m_rows;
    std::vector<std::shared_ptr<platform::ProgramThread>> m_readers;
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

using zelt::ui::form::Controls;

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
    // A row whose run ended without writing it gets its final state before the archive is read again.
    if (pages.testFlag(ContentsPage::Archive))
        zelt::engines::retryArchivedMailings(App::DBMailArchive(), App::DBUserProfiles());
    for (const zelt::ui::RecordPageSetup &setup : zelt::ui::recordPages()) {
        if (!pages.testFlag(setup.flag))
            continue;
        const bool edited = keepEditedForms && window->DBStatus().boolean(QStringLiteral("UnsavedActions") +
                                                                          QLatin1String(setup.tabName));
        ok = (edited ? zelt::ui::refreshKeepingForm(c, setup)
                     : zelt::ui::refreshRecordPage(c, setup, ahead)) &&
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

} // namespace Databases

namespace zelt::ui {

namespace {

RowsReadAhead *readAheadOf(MainWindowParts &window)
{
    return dynamic_cast<RowsReadAhead *>(
        window.widget().findChild<QObject *>(QStringLiteral("RowsReadAhead"), Qt::FindDirectChildrenOnly));
}

// How often pages waiting for their first fill look again whether the window's connections are back.
constexpr int kConnectionsBackPollMs = 100;

// Fills the first page still waiting and queues the next one's fill for the following turn. A page
// whose rows are still being read ahead waits for them: the end of their read calls this again. While
// the window's connections are closed (a restore writes the files through its own), the pages wait for
// them to open again instead of reading closed ones.
void fillNextWaitingPage(MainWindowParts &window)
{
    const unsigned waiting = window.waitingPages().toInt();
    if (!waiting)
        return;
    if (!Databases::Connected()) {
        QTimer::singleShot(kConnectionsBackPollMs, &window.widget(),
                           [&window] { fillNextWaitingPage(window); });
        return;
    }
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

void pagesWritten(MainWindowParts &window, Databases::ContentsPages pages)
{
    RowsReadAhead *ahead = readAheadOf(window);
    if (!ahead)
        return;
    const Databases::ContentsPages waiting = window.waitingPages() & pages;
    for (const RecordPageSetup &setup : recordPages()) {
        if (waiting.testFlag(setup.flag))
            ahead->readAgain(setup.flag);
    }
}

void setRowsReadAheadHook(std::function<void(Databases::ContentsPage)> hook)
{
    const std::lock_guard lock(rowsReadAheadHook().mutex);
    rowsReadAheadHook().hook = std::move(hook);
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
