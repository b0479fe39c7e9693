/*
 * Checks how the main window's record pages are filled, refreshed and reset. The PageContents
 * fixture stores rows through the ContentsDatabases helpers before open() creates and shows a
 * WMain, so the first fill already sees them. Tests then read lists, labels and pop-ups through
 * control(), and call Databases::ContentsGet or ContentsReset directly. The cases cover filling
 * after the first paint, sorting, a selection kept through a refresh, each page's reset, a failing
 * SELECT, unknown page names and a refresh asked for from another thread. Small helpers read the
 * log file and the working folders below Workspace.
 */
#include "contents_fixture.h"
#include "waiting.h"
#include "wmain_test_support.h"

#include "platform/log.h"
#include "platform/paths.h"
#include "ui/common/controls.h"
#include "ui/main/background_members.h"
#include "ui/main/page_contents.h"
#include "ui/main/page_refresh.h"
#include "ui/main/wmain.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>

#include <functional>
#include <thread>

using namespace Qt::StringLiterals;
using Databases::ContentsPage;
using zelt::ui::ListBox;

namespace {

QString logText()
{
    // Reads log file 0. If it cannot be opened, the result is an empty string.
    QFile file(MyLog::logFilePath(0));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Collects the item texts of a pop-up in index order.
QStringList comboRows(const QComboBox *popup)
{
    QStringList rows;
    for (int i = 0; i < popup->count(); ++i)
        rows.append(popup->itemText(i));
    return rows;
}

// The texts of one column as the list shows them, top to bottom.
QStringList shownColumn(const ListBox *list, int column)
{
    QStringList texts;
    // The texts are read through the model, so they follow any sort the list applies.
    for (int row = 0; row < list->model()->rowCount(); ++row)
        texts.append(list->model()->index(row, column).data().toString());
    return texts;
}

// Creates a file in a folder below Workspace.
void putFile(const QString &folder, const QString &name)
{
    // mkpath creates every missing folder on the way. A failed ASSERT here ends only this helper,
    // not the test.
    const QString path = zelt::platform::workspaceFolder() + u'/' + folder;
    ASSERT_TRUE(QDir().mkpath(path));
    QFile file(path + u'/' + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One byte is enough for the file to count as present.
    file.write("x");
}

QStringList filesIn(const QString &folder)
{
    // Only file names are listed; subfolders and the dot entries are left out.
    return QDir(zelt::platform::workspaceFolder() + u'/' + folder)
        .entryList(QDir::Files | QDir::NoDotAndDotDot);
}

class PageContents : public zelt::test::ContentsDatabases
{
protected:
    // The window opens (refreshing every page) once the tables hold what the test stored.
    void open()
    {
        // The window is created only here, so rows stored before open() are in the tables when the
        // pages first fill.
        window = std::make_unique<WMain>();
        ASSERT_TRUE(zelt::test::showWithPagesFilled(*window));
    }
    // The type defaults to QWidget for checks that need only enabled state.
    template <typename T = QWidget> T *control(const char *name) const
    {
        return window->control<T>(QString::fromLatin1(name));
    }
    QString text(const char *label) const { return control<QLabel>(label)->text(); }

    // Tests that loop reset this pointer between passes, so each pass gets a fresh window.
    std::unique_ptr<WMain> window;
};

TEST_F(PageContents, theOpeningFillsEveryRecordListAndWritesItsCountLabel)
{
    addProfile({.email = u"a@x.org"_s, .deliverability = 85});
    addProfile({.email = u"b@x.org"_s, .status = u"BLOCKED"_s});
    addList(u"News"_s, u"Our news"_s);
    addLanguage(u"english"_s, u"TRUE"_s);
    addLanguage(u"german"_s);
    addScheduled(u"s1"_s, u"30"_s);
    addScheduled(u"s2"_s, u"24.12"_s);
    addScheduled(u"s3"_s, u"1.1"_s);
    open();

    // Each entry gives a page's list, its count label and the expected rows. A null label skips
    // the count check, as for the languages page.
    const struct
    {
        const char *list;
        const char *countLabel;
        int rows;
        const char *count;
    } pages[] = {
        {"Tab3LBRecords", "Tab3STDBContents", 2, "2 records in database."},
        {"Tab4LBRecords", "Tab4STDBContents", 1, "1 record in database."},
        {"Tab5LBRecords", "Tab5STDBContents", 0, "0 records in database."},
        {"Tab6LBRecords", nullptr, 2, nullptr},
        {"Tab7LBRecords", "Tab7STDBContents", 0, "0 records in database."},
        {"Tab8LBRecords", "Tab8STDBContents", 3, "3 records in database."},
    };
    for (const auto &page : pages) {
        SCOPED_TRACE(page.list);
        EXPECT_EQ(control<ListBox>(page.list)->model()->rowCount(), page.rows);
        // After opening, no list has a selected row.
        EXPECT_EQ(control<ListBox>(page.list)->selectedRow(), -1);
        if (page.countLabel) {
            EXPECT_EQ(text(page.countLabel), QString::fromLatin1(page.count));
        }
    }

    const ListBox *profiles = control<ListBox>("Tab3LBRecords");
    // The profile with deliverability 85 shows "OK 85°". The blocked one shows its status instead
    // of a score.
    EXPECT_EQ(shownColumn(profiles, 0), QStringList({u"OK 85°"_s, u"BLOCKED"_s}));
    EXPECT_EQ(profiles->model()->index(0, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(22, 62, 255));
    EXPECT_EQ(profiles->model()->index(1, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(96, 96, 96));
    EXPECT_EQ(profiles->model()->headerData(1, Qt::Horizontal).toString(), u"E-mail address"_s);
    // The language stored with "TRUE" is marked as the default.
    EXPECT_EQ(shownColumn(control<ListBox>("Tab6LBRecords"), 0),
              QStringList({u"english (default language)"_s, u"german"_s}));
    // The scheduled mailings stand in calendar order, whatever order the table holds them in.
    EXPECT_EQ(shownColumn(control<ListBox>("Tab8LBRecords"), 0),
              QStringList({u"1. January"_s, u"24. December"_s, u"30 days after subscription"_s}));
}

// The window appears with the start page before the other pages read their records; the user who
// reaches a page before its fill came finds it filled all the same, and so are the pages an action
// there works on (the mailing page's pop-ups).
TEST_F(PageContents, aPageReachedBeforeTheFillsAfterTheFirstPaintIsShownFilled)
{
    addProfile({.email = u"a@x.org"_s});
    addProfile({.email = u"b@x.org"_s});
    addList(u"News"_s, u"Our news"_s);
    const struct
    {
        const char *way;
        std::function<void(WMain &)> reach;
    } ways[] = {
        {"the page's tab",
         [](WMain &w) {
             // Tab 2 is the profiles page, as the value check below confirms.
             QTabBar *tabs = w.TPContents()->tabBar();
             QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
         }},
        {"the start page's button",
         [](WMain &w) { QTest::mouseClick(w.control<QAbstractButton>(u"Tab1BBUsers"_s), Qt::LeftButton); }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.way);
        window = std::make_unique<WMain>();
        window->show();
        // Right after show, the start page is current and the profiles list is still empty, so its
        // fill has not yet run.
        EXPECT_EQ(window->TPContents()->value(), 0);
        EXPECT_EQ(control<ListBox>("Tab3LBRecords")->model()->rowCount(), 0);

        // Reaching the page fills it, the lists page, and the mailing page's list pop-up, and no
        // page is left waiting.
        way.reach(*window);
        ASSERT_EQ(window->TPContents()->value(), 2);
        EXPECT_EQ(control<ListBox>("Tab3LBRecords")->model()->rowCount(), 2);
        EXPECT_EQ(text("Tab3STDBContents"), u"2 records in database."_s);
        EXPECT_EQ(comboRows(control<QComboBox>("Tab2PMMailingList")), QStringList({u"News"_s}));
        EXPECT_EQ(control<ListBox>("Tab4LBRecords")->model()->rowCount(), 1);
        EXPECT_FALSE(window->waitingPages());

        // The steps after the first paint fill nothing twice: an edit begun at once stays.
        ListBox *profiles = control<ListBox>("Tab3LBRecords");
        // Clicking a cell in column 1 of the first row loads that profile into the form, as its
        // e-mail field shows.
        QTest::mouseClick(profiles->viewport(), Qt::LeftButton, {},
                          profiles->visualRect(profiles->model()->index(0, 1)).center());
        ASSERT_EQ(control<QLineEdit>("Tab3TFRecordEMail")->text(), u"a@x.org"_s);
        QTest::keyClicks(control<QLineEdit>("Tab3TFRecordFirstName"), u"Ann"_s);
        // The statistics label is written by a later step. Waiting for it lets those steps run
        // before the typed name is checked.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !text("Tab1STOverallStatistics2").isEmpty(); },
                                    zelt::test::kStateWaitMs));
        EXPECT_EQ(control<QLineEdit>("Tab3TFRecordFirstName")->text(), u"Ann"_s);
        EXPECT_TRUE(window->DBStatus().boolean(u"UnsavedActionsTabUserProfiles"_s));
        // The window is destroyed before the next way builds a new one.
        window.reset();
    }
}

// Without a page change every page is filled once the window has been painted, and the start page's
// statistics are counted then too; also when the menu bar lies outside the window (as global menus place
// it), where the content area covers the whole window and the window itself gets no paint event.
TEST_F(PageContents, thePagesAndTheStatisticsAreFilledAfterTheFirstPaintWithoutAPageChange)
{
    addProfile({.email = u"a@x.org"_s});
    addList(u"News"_s, u"Our news"_s);
    for (const bool menuBarInside : {true, false}) {
        SCOPED_TRACE(menuBarInside ? "menu bar inside the window" : "menu bar outside the window");
        window = std::make_unique<WMain>();
        // Hiding the menu bar stands for a menu bar outside the window.
        if (!menuBarInside)
            window->menuBar()->hide();
        window->show();
        // Right after show, the statistics thread is not running and the lists page is still
        // empty, so both wait for the first paint.
        EXPECT_FALSE(window->background().thread(u"ThreadHomeScreenStatistics"_s)->isRunning());
        EXPECT_EQ(control<ListBox>("Tab4LBRecords")->model()->rowCount(), 0);

        // Waits up to 30 seconds for every waiting page to be filled.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->waitingPages(); }, 30000));
        EXPECT_EQ(window->TPContents()->value(), 0);
        EXPECT_EQ(control<ListBox>("Tab3LBRecords")->model()->rowCount(), 1);
        EXPECT_EQ(control<ListBox>("Tab4LBRecords")->model()->rowCount(), 1);
        EXPECT_EQ(comboRows(control<QComboBox>("Tab9PMImportList")), QStringList({u"News"_s}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !text("Tab1STOverallStatistics2").isEmpty(); },
                                    zelt::test::kStateWaitMs));
        window.reset();
    }
}

// Sorting by a column orders by the cells' sort keys: scores as numbers, not as texts.
TEST_F(PageContents, sortingTheProfilesByStateOrdersByScoreWithInactiveProfilesLast)
{
    // As texts, "9" would sort above "100". As numbers, descending order gives 100, then 9, and
    // the disabled profile comes last.
    addProfile({.email = u"a@x.org"_s, .deliverability = 9});
    addProfile({.email = u"b@x.org"_s, .status = u"DISABLED"_s});
    addProfile({.email = u"c@x.org"_s, .deliverability = 100});
    open();
    ListBox *profiles = control<ListBox>("Tab3LBRecords");
    profiles->sortByColumn(0, Qt::DescendingOrder);
    // Column 1 holds the e-mail address, which names each profile.
    EXPECT_EQ(shownColumn(profiles, 1), QStringList({u"c@x.org"_s, u"a@x.org"_s, u"b@x.org"_s}));
}

// The row selected before a refresh is selected again by its record, wherever that record now stands,
// and loaded; a record that is gone leaves nothing selected.
TEST_F(PageContents, theSelectionFollowsItsRecordThroughARefresh)
{
    addList(u"Beta"_s);
    addList(u"Gamma"_s);
    addScheduled(u"yearly"_s, u"1.6"_s);
    addScheduled(u"days"_s, u"3"_s);
    open();
    ListBox *lists = control<ListBox>("Tab4LBRecords");
    // Row 1 is Gamma, the second of Beta and Gamma.
    lists->setSelectedRow(1);

    // Alpha sorts before the other two, which moves Gamma from row 1 to row 2 once the lists page
    // is refreshed.
    addList(u"Alpha"_s);
    EXPECT_TRUE(Databases::ContentsGet(ContentsPage::Lists));
    ASSERT_EQ(lists->selectedRow(), 2);
    EXPECT_EQ(shownColumn(lists, 1).at(2), u"Gamma"_s);
    // The kept row's record is loaded again.
    EXPECT_EQ(control<QLineEdit>("Tab4TFRecordLabel")->text(), u"Gamma"_s);
    EXPECT_EQ(window->DBStatus().text(u"DBKeyFieldTabLists"_s), u"Gamma"_s);

    // Gamma is deleted straight in the database, so only the refresh can notice it is gone.
    ASSERT_TRUE(App::DBMailingLists().execute(u"DELETE FROM Lists WHERE Label = ?"_s, {u"Gamma"_s}));
    ASSERT_TRUE(App::DBMailingLists().commit());
    EXPECT_TRUE(Databases::ContentsGet(ContentsPage::Lists));
    EXPECT_EQ(lists->selectedRow(), -1);
    EXPECT_EQ(text("Tab4STDBContents"), u"2 records in database."_s);

    // The scheduler list is sorted after the refresh; the selection still follows the record.
    ListBox *scheduled = control<ListBox>("Tab8LBRecords");
    // The June date stands before the relative "3 days" entry, so row 1 is the relative one.
    // Adding 1 January puts a date before both and moves it to row 2.
    scheduled->setSelectedRow(1);
    addScheduled(u"earlier"_s, u"1.1"_s);
    // This call has only the seventh flag set, and it refreshes the scheduler list, as the moved
    // selection shows.
    EXPECT_TRUE(Databases::ContentsGet(false, false, false, false, false, false, true, false));
    ASSERT_EQ(scheduled->selectedRow(), 2);
    EXPECT_EQ(scheduled->model()->index(2, 0).data().toString(), u"3 days after subscription"_s);
}

TEST_F(PageContents, theProfilesResetEmptiesTheFormRefillsItsChoicesAndClearsThePageState)
{
    addList(u"News"_s);
    addList(u"Offers"_s);
    addLanguage(u"english"_s);
    // The first pass has no profile. The second adds one, which changes only whether the filter
    // can be used.
    for (const bool withProfile : {false, true}) {
        SCOPED_TRACE(withProfile);
        if (withProfile)
            addProfile({.email = u"a@x.org"_s});
        open();
        auto *email = control<QLineEdit>("Tab3TFRecordEMail");
        email->setEnabled(true);
        email->setText(u"edited@x.org"_s);
        // As the form's own change handlers do, emptying the field marks the form as edited.
        QObject::connect(email, &QLineEdit::textChanged, window.get(),
                         [this] { window->DBStatus().set(u"UnsavedActionsTabUserProfiles"_s, true); });
        // A shown record's key is stored so the reset has one to clear.
        window->DBStatus().set(u"DBKeyFieldTabUserProfiles"_s, u"a@x.org"_s);

        EXPECT_TRUE(Databases::ContentsReset(u"TabUserProfiles"_s));
        EXPECT_EQ(email->text(), QString());
        EXPECT_FALSE(email->isEnabled());
        // The defaults given here differ from the expected values, so the checks hold only if the
        // reset wrote the values itself.
        EXPECT_EQ(window->DBStatus().text(u"DBKeyFieldTabUserProfiles"_s, u"-"_s), QString());
        EXPECT_FALSE(window->DBStatus().boolean(u"UnsavedActionsTabUserProfiles"_s, true));
        EXPECT_EQ(shownColumn(control<ListBox>("Tab3LBRecordLists"), 0),
                  QStringList({u"News"_s, u"Offers"_s}));
        EXPECT_EQ(control<ListBox>("Tab3LBRecordLists")->selectedRow(), -1);
        EXPECT_FALSE(control("Tab3LBRecordLists")->isEnabled());
        EXPECT_EQ(comboRows(control<QComboBox>("Tab3PMRecordLanguage")), QStringList({u"english"_s}));
        EXPECT_EQ(control<QComboBox>("Tab3PMRecordLanguage")->currentIndex(), -1);
        // The records list is empty after the reset even when a profile exists.
        EXPECT_EQ(control<ListBox>("Tab3LBRecords")->model()->rowCount(), 0);
        // The filter can be used exactly when there is a profile to filter.
        EXPECT_EQ(control("Tab3PMFilterTarget")->isEnabled(), withProfile);
        EXPECT_EQ(control("Tab3PMFilterOperator")->isEnabled(), withProfile);
        // Search and delete stay disabled in both passes.
        EXPECT_FALSE(control("Tab3BBFilterSearch")->isEnabled());
        EXPECT_FALSE(control("Tab3BBDeleteRecords")->isEnabled());
    }
}

// The compose page's short reset refills its menus and leaves the mailing; the complete one drops it.
TEST_F(PageContents, theMailingResetsRefillTheMenusAndTheCompleteOneDropsTheMailing)
{
    addList(u"News"_s);
    addLanguage(u"english"_s);
    addTemplate(u"Welcome"_s, u"Hi"_s);
    open();
    auto *subject = control<QLineEdit>("Tab2TFSubject");
    for (const bool complete : {false, true}) {
        SCOPED_TRACE(complete);
        // Each pass sets the same edits again, so both resets start from the same state.
        subject->setText(u"Hello"_s);
        control<QLabel>("Tab2STStatistics")->setText(u"3 recipients selected."_s);
        control<zelt::ui::TabPanel>("Tab2TPMailBodies")->setValue(1);
        putFile(u"NewMailing/Attachments"_s, u"a.pdf"_s);
        putFile(u"NewMailing/Attachments"_s, u"b.pdf"_s);
        window->DBStatus().set(u"UnsavedActionsTabMailing"_s, true);
        window->DBStatus().set(u"MailingHasRecipients"_s, true);

        // Both resets refill the three menus with nothing chosen, empty the statistics and keep
        // MailingHasRecipients. Only the complete one also clears the subject, turns the body
        // panel back to 0, deletes the attachments and clears the unsaved flag.
        EXPECT_TRUE(Databases::ContentsReset(complete ? u"TabMailingComplete"_s : u"TabMailing"_s));
        EXPECT_EQ(comboRows(control<QComboBox>("Tab2PMMailingList")), QStringList({u"News"_s}));
        EXPECT_EQ(comboRows(control<QComboBox>("Tab2PMMailingLanguage")), QStringList({u"english"_s}));
        EXPECT_EQ(comboRows(control<QComboBox>("Tab2PMMailingTemplate")), QStringList({u"Welcome"_s}));
        for (const char *popup : {"Tab2PMMailingList", "Tab2PMMailingLanguage", "Tab2PMMailingTemplate"})
            EXPECT_EQ(control<QComboBox>(popup)->currentIndex(), -1) << popup;
        EXPECT_EQ(text("Tab2STStatistics"), QString());
        EXPECT_EQ(subject->text(), complete ? QString() : u"Hello"_s);
        EXPECT_EQ(control<zelt::ui::TabPanel>("Tab2TPMailBodies")->value(), complete ? 0 : 1);
        EXPECT_EQ(filesIn(u"NewMailing/Attachments"_s).size(), complete ? 0 : 2);
        EXPECT_EQ(window->DBStatus().boolean(u"UnsavedActionsTabMailing"_s), !complete);
        EXPECT_TRUE(window->DBStatus().boolean(u"MailingHasRecipients"_s));
    }
}

TEST_F(PageContents, theTemplatesAndSchedulerResetsEmptyTheirWorkingFolders)
{
    addTemplate(u"Welcome"_s, u"Hi"_s);
    addList(u"News"_s);
    open();
    const struct
    {
        const char *tab;
        const char *folder;
        const char *keyField;
    } pages[] = {
        {"TabTemplates", "CurrentTemplate/Attachments", "DBKeyFieldTabTemplates"},
        {"TabScheduler", "CurrentScheduledMailing/Attachments", "DBKeyFieldTabScheduler"},
    };
    for (const auto &page : pages) {
        SCOPED_TRACE(page.tab);
        putFile(QString::fromLatin1(page.folder), u"one.txt"_s);
        putFile(QString::fromLatin1(page.folder), u"two.txt"_s);
        window->DBStatus().set(QString::fromLatin1(page.keyField), u"shown"_s);
        EXPECT_TRUE(Databases::ContentsReset(QString::fromLatin1(page.tab)));
        // The folder itself remains; only its files are removed, along with the page's key.
        EXPECT_TRUE(QDir(zelt::platform::workspaceFolder() + u'/' + QLatin1String(page.folder)).exists());
        EXPECT_TRUE(filesIn(QString::fromLatin1(page.folder)).isEmpty());
        EXPECT_EQ(window->DBStatus().text(QString::fromLatin1(page.keyField), u"-"_s), QString());
    }
    // The scheduler's form: its record menus refilled without a choice, no date rule chosen.
    EXPECT_EQ(comboRows(control<QComboBox>("Tab8PMMailingTemplate")), QStringList({u"Welcome"_s}));
    EXPECT_EQ(comboRows(control<QComboBox>("Tab8PMMailingList")), QStringList({u"News"_s}));
    EXPECT_EQ(control<QComboBox>("Tab8PMMailingList")->currentIndex(), -1);
    EXPECT_FALSE(control("Tab8PMMailingList")->isEnabled());
    EXPECT_FALSE(control<QRadioButton>("Tab8RBAbsoluteDate")->isChecked());
    EXPECT_FALSE(control<QRadioButton>("Tab8RBRelativeDate")->isChecked());
}

TEST_F(PageContents, theDataExchangeResetOffersAllListsAndLanguagesOnlyForTheExport)
{
    addList(u"News"_s);
    addLanguage(u"english"_s);
    open();
    auto *testRun = control<QCheckBox>("Tab9CBImportTestRun");
    auto *results = control<QPlainTextEdit>("Tab9TATestRunResults");
    testRun->setChecked(true);
    results->setEnabled(true);
    results->setPlainText(u"found 3"_s);
    control<QComboBox>("Tab9PMImportList")->setCurrentIndex(0);

    EXPECT_TRUE(Databases::ContentsReset(u"TabDataExchange"_s));
    EXPECT_EQ(comboRows(control<QComboBox>("Tab9PMImportList")), QStringList({u"News"_s}));
    EXPECT_EQ(comboRows(control<QComboBox>("Tab9PMImportLanguage")), QStringList({u"english"_s}));
    // The export pop-ups start with an "All …" entry. The import ones hold only the stored
    // records.
    EXPECT_EQ(comboRows(control<QComboBox>("Tab9PMExportList")), QStringList({u"All lists"_s, u"News"_s}));
    EXPECT_EQ(comboRows(control<QComboBox>("Tab9PMExportLanguage")),
              QStringList({u"All languages"_s, u"english"_s}));
    for (const char *popup :
         {"Tab9PMImportList", "Tab9PMImportLanguage", "Tab9PMExportList", "Tab9PMExportLanguage"})
        EXPECT_EQ(control<QComboBox>(popup)->currentIndex(), -1) << popup;
    // The reset also unchecks the test run, and empties and disables its results area.
    EXPECT_FALSE(testRun->isChecked());
    EXPECT_EQ(results->toPlainText(), QString());
    EXPECT_FALSE(results->isEnabled());
}

// A page whose SELECT fails is logged and left reset with its old count; the pages after it are still
// refreshed and the application goes on.
TEST_F(PageContents, aFailingSelectLeavesItsPageResetAndTheOtherPagesRefreshed)
{
    addArchived({.identifier = u"m1"_s});
    addTemplate(u"Welcome"_s, u"Hi"_s);
    open();
    ASSERT_EQ(text("Tab5STDBContents"), u"1 record in database."_s);
    // A selected row shows that the reset of a failed page drops the selection along with the
    // rows.
    control<ListBox>("Tab5LBRecords")->setSelectedRow(0);

    // Dropping the table makes the archive page's SELECT fail.
    ASSERT_TRUE(App::DBMailArchive().execute(u"DROP TABLE Archive"_s));
    ASSERT_TRUE(App::DBMailArchive().commit());
    // A second template shows that the templates page, refreshed after the failing one, still gets
    // its new count of 2.
    addTemplate(u"Zeta"_s, u"Bye"_s);
    // The overall result is false because one page failed.
    EXPECT_FALSE(Databases::ContentsGet(Databases::kAllContentsPages));

    EXPECT_EQ(control<ListBox>("Tab5LBRecords")->model()->rowCount(), 0);
    // The archive list is emptied, but its label keeps the old count of 1.
    EXPECT_EQ(text("Tab5STDBContents"), u"1 record in database."_s);
    EXPECT_EQ(text("Tab7STDBContents"), u"2 records in database."_s);
    EXPECT_TRUE(
        logText().contains(u"Error | Databases.ContentsGet: DB engine error... 1: no such table: Archive"_s))
        << logText().toStdString();
}

TEST_F(PageContents, aResetOfAnUnknownPageChangesNothing)
{
    addList(u"News"_s);
    open();
    // An unknown name and an empty name each return true and leave the lists page unchanged.
    EXPECT_TRUE(Databases::ContentsReset(u"TabNothing"_s));
    EXPECT_TRUE(Databases::ContentsReset(QString()));
    EXPECT_EQ(control<ListBox>("Tab4LBRecords")->model()->rowCount(), 1);
    // An empty set of pages also succeeds without touching any list.
    EXPECT_TRUE(Databases::ContentsGet(Databases::ContentsPages()));
    EXPECT_EQ(control<ListBox>("Tab4LBRecords")->model()->rowCount(), 1);
}

// A refresh asked for by a worker thread is carried out on the GUI thread.
TEST_F(PageContents, aRefreshFromAWorkerRunsOnTheGuiThread)
{
    // The window opens before the list is stored, so only the refresh can bring it in.
    open();
    addList(u"News"_s);
    bool result = false;
    // The call returns true by the time join is done, but the list may fill only when the GUI
    // thread's event loop next turns. That is why the check below waits.
    std::thread worker([&result] { result = Databases::ContentsGet(ContentsPage::Lists); });
    worker.join();
    EXPECT_TRUE(result);
    EXPECT_TRUE(QTest::qWaitFor([&] { return control<ListBox>("Tab4LBRecords")->model()->rowCount() == 1; },
                                zelt::test::kStateWaitMs));
}

} // namespace
