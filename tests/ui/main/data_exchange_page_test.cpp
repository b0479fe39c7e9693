/*
 * Drives the data exchange page of a shown WMain against real contents databases that the fixture
 * seeds with two lists, two languages and one profile. The tests pick combo box rows and click a
 * start button while a FileDialogAnswerer answers the file dialog. They then wait for the
 * TimerThreadDataExchange poller to stop and check the progress window, the page and the stored
 * profiles. A progress window is told apart as a top-level WThreadInformation that was not in a
 * snapshot taken before the click. Each progress window outlives the main window, so TearDown
 * deletes it separately.
 */
#include "contents_fixture.h"
#include "file_dialog_answerer.h"
#include "wmain_test_support.h"

#include "engines/engine_registry.h"
#include "ui/main/background_members.h"
#include "ui/common/controls.h"
#include "ui/main/page_contents.h"
#include "ui/main/wmain.h"
#include "ui/progress/wthread_information.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using zelt::engines::EngineRegistry;
using zelt::test::FileDialogAnswerer;

// Page 9 of the real window on real encrypted files: the pop-ups are chosen, the start buttons clicked,
// the non-native file dialog answered as the active modal window, and the window's poller waited for.
namespace {

// Upper bound in milliseconds for each wait on the poller; qWaitFor keeps processing events until
// then, so the answerer's timer and the job's polling both run during the wait.
constexpr int kJobDeadlineMs = 60000;

class DataExchangePage : public zelt::test::ContentsDatabases
{
protected:
    void SetUp() override
    {
        ContentsDatabases::SetUp();
        // The registry is reached through a process-wide instance, so it is reset before the
        // window is made and again in TearDown, keeping one test's engine state out of the next.
        EngineRegistry::instance().reset();
        addList(u"News"_s);
        addList(u"Other"_s);
        addLanguage(u"English"_s);
        addLanguage(u"German"_s);
        addProfile({.email = u"ann@x.org"_s, .firstName = u"Ann"_s, .subscribedLists = u"Other,OK,2020-01-01 10:00:00|"_s});
        window = std::make_unique<WMain>();
        // An ASSERT in SetUp stops the test before its body runs if the window cannot be shown
        // with its pages filled.
        ASSERT_TRUE(zelt::test::showWithPagesFilled(*window));
    }
    void TearDown() override
    {
        // The main window goes first; the progress windows are separate top-level widgets and are
        // deleted next, where a QPointer already cleared yields null and the delete does nothing.
        window.reset();
        for (const QPointer<WThreadInformation> &view : views())
            delete view.data();
        EngineRegistry::instance().reset();
        ContentsDatabases::TearDown();
    }
    // Snapshot of every top-level progress window; QPointer makes a window deleted later read as
    // null instead of dangling, so the snapshot can be compared after a job.
    static QList<QPointer<WThreadInformation>> views()
    {
        QList<QPointer<WThreadInformation>> found;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *view = qobject_cast<WThreadInformation *>(widget))
                found.append(view);
        }
        return found;
    }
    template <typename T = QWidget> T *control(const char *name) const
    {
        return window->control<T>(QString::fromLatin1(name));
    }
    void choose(const char *popup, const QString &row) const
    {
        // findText must find the row or the assertion fails; being in a void helper, it ends only
        // this helper, not the calling test.
        auto *menu = control<QComboBox>(popup);
        const int index = menu->findText(row);
        ASSERT_GE(index, 0) << popup;
        menu->setCurrentIndex(index);
    }
    void chooseImport(const QString &task = u"Smart detection of e-mail addresses"_s) const
    {
        choose("Tab9PMImportList", u"News"_s);
        choose("Tab9PMImportLanguage", u"German"_s);
        choose("Tab9PMImportTask", task);
    }
    // Clicks a start button, answering its dialog with path, and waits until the poller has finished.
    WThreadInformation *startAndWait(const char *button, const QString &path)
    {
        // Snapshot taken before the click, so the window the job opens is the one not contained in
        // it.
        const QList<QPointer<WThreadInformation>> before = views();
        // The answerer lives until this method returns, so its timer keeps answering dialogs
        // through the whole wait below.
        FileDialogAnswerer answerer(path);
        QTest::mouseClick(control<QPushButton>(button), Qt::LeftButton);
        // acceptMode is only set once the answerer has seen a visible file dialog, so an empty
        // value means the click opened none.
        EXPECT_TRUE(answerer.acceptMode().has_value()) << "no file dialog came up";
        EXPECT_TRUE(QTest::qWaitFor([this] { return !poller()->isActive(); }, kJobDeadlineMs));
        // Returns the first progress window that appeared since the snapshot; null when none did,
        // which expectEnded turns into a failed assertion.
        for (const QPointer<WThreadInformation> &view : views()) {
            if (!before.contains(view))
                return view;
        }
        return nullptr;
    }
    zelt::ui::PollTimer *poller() const { return window->background().timer(u"TimerThreadDataExchange"_s); }
    // Writes bytes into the fixture's home folder, replacing any earlier content; a failed open is
    // reported but the path is returned anyway.
    QString file(const QString &name, const QByteArray &bytes) const
    {
        const QString path = home.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        return path;
    }
    // Each profile in rowid order as address|first two comma fields of SubscribedLists, so only
    // the first list entry shows: "Other,OK,2020-01-01 10:00:00|" reads as "Other,OK".
    static QStringList subscriptions()
    {
        zelt::sql::RecordSet rows =
            App::DBUserProfiles().select(u"SELECT EMailAddress,SubscribedLists FROM UserProfiles ORDER BY rowid"_s);
        QStringList profiles;
        for (; !rows.eof(); rows.next())
            profiles.append(rows.field(u"EMailAddress"_s) + u'|' + rows.field(u"SubscribedLists"_s).section(u',', 0, 1));
        return profiles;
    }
    void expectEnded(WThreadInformation *view, bool success, const QString &information) const
    {
        ASSERT_TRUE(view);
        EXPECT_EQ(view->windowTitle(), u"Activity - Data Exchange"_s);
        EXPECT_EQ(view->STThreadStatus->text(), success ? u"The task has been successfully completed."_s
                                                        : u"Sorry, the task could not be completed successfully."_s);
        EXPECT_EQ(view->STThreadInformation->text(), information) << view->STThreadInformation->text().toStdString();
        EXPECT_EQ(view->BBCancelThread->text(), u"Close"_s);
        EXPECT_TRUE(view->BBCancelThread->isEnabled());
    }
    // After a job the page is back to nothing chosen: all seven combo boxes at index -1 and both
    // start buttons disabled.
    void expectPageReset() const
    {
        for (const char *popup : {"Tab9PMImportList", "Tab9PMImportLanguage", "Tab9PMImportTask", "Tab9PMExportList",
                                  "Tab9PMExportLanguage", "Tab9PMExportStatus", "Tab9PMExportFormat"})
            EXPECT_EQ(control<QComboBox>(popup)->currentIndex(), -1) << popup;
        EXPECT_FALSE(control("Tab9BBImportStart")->isEnabled());
        EXPECT_FALSE(control("Tab9BBExportStart")->isEnabled());
    }

    std::unique_ptr<WMain> window;
};

TEST_F(DataExchangePage, theSignsEnableAStartOnlyWhenEveryChoiceIsMade)
{
    // The import task menu holds two tasks, and the export format menu has XML at index 2.
    EXPECT_EQ(control<QComboBox>("Tab9PMImportTask")->count(), 2);
    EXPECT_EQ(control<QComboBox>("Tab9PMExportFormat")->itemText(2), u"XML"_s);
    choose("Tab9PMImportList", u"News"_s);
    choose("Tab9PMImportLanguage", u"German"_s);
    EXPECT_FALSE(control("Tab9BBImportStart")->isEnabled());
    choose("Tab9PMImportTask", u"Set of records - tab/CRLF scheme"_s);
    EXPECT_TRUE(control("Tab9BBImportStart")->isEnabled());

    choose("Tab9PMExportList", u"All lists"_s);
    choose("Tab9PMExportLanguage", u"All languages"_s);
    choose("Tab9PMExportStatus", u"Any status"_s);
    EXPECT_FALSE(control("Tab9BBExportStart")->isEnabled());
    choose("Tab9PMExportFormat", u"XML"_s);
    EXPECT_TRUE(control("Tab9BBExportStart")->isEnabled());

    // Ticking the test-run box enables the results area and clears what it held.
    auto *testRun = control<QCheckBox>("Tab9CBImportTestRun");
    auto *results = control<QPlainTextEdit>("Tab9TATestRunResults");
    results->setPlainText(u"old"_s);
    testRun->click();
    EXPECT_TRUE(results->isEnabled());
    EXPECT_TRUE(results->toPlainText().isEmpty());

    // Resetting the page through Databases also disables the results area again.
    Databases::ContentsReset(u"TabDataExchange"_s);
    expectPageReset();
    EXPECT_FALSE(results->isEnabled());
}

// An import through the window: the progress window's texts, the refreshed profiles page, the page reset
// and the rows in the database.
TEST_F(DataExchangePage, anImportWritesTheProfilesAndResetsThePage)
{
    // Two addresses on one CRLF line, separated by a comma and space; Ann exists and NEW is new,
    // giving the counts 2, 1 and 1 below.
    const QString path = file(u"people.txt"_s, "ann@x.org, NEW@x.org\r\n");
    chooseImport();
    WThreadInformation *view = startAndWait("Tab9BBImportStart", path);
    expectEnded(view,
                true,
                u"Source file used for data import: people.txt -> .0 KB\n\n"
                u"Total number of e-mail addresses found in source file: 2\n"
                u"     ...new profiles: 1\n"
                u"     ...already existing profiles, but not subscribed to the selected list: 1\n\n"
                u"Task successfully completed; database has been updated."_s);
    // The new profile keeps its address as written, upper case included, and is subscribed to the
    // chosen list News with status OK.
    EXPECT_EQ(subscriptions(), (QStringList{u"ann@x.org|Other,OK"_s, u"NEW@x.org|News,OK"_s}));
    // The profiles page list was refreshed and now holds both profiles.
    EXPECT_EQ(window->control<zelt::ui::ListBox>(u"Tab3LBRecords"_s)->records()->rowCount(), 2);
    expectPageReset();
}

// A test run lists what it found below the box, which stays ticked, and writes nothing.
TEST_F(DataExchangePage, aTestRunListsTheFoundAddresses)
{
    const QString path = file(u"records.txt"_s, "new@x.org\tMr\tNew\t\nann@x.org\t\n");
    // The box is ticked before the choices, so the test run applies to the import started below.
    control<QCheckBox>("Tab9CBImportTestRun")->click();
    chooseImport(u"Set of records - tab/CRLF scheme"_s);
    WThreadInformation *view = startAndWait("Tab9BBImportStart", path);
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->STThreadInformation->text().endsWith(u"Test run - no changes to the database have been made."_s));
    EXPECT_EQ(control<QPlainTextEdit>("Tab9TATestRunResults")->toPlainText(), u"new@x.org: Mr\tNew\t\nann@x.org\n"_s);
    // The box stays ticked and the list menu keeps both lists, while the choices are reset all the
    // same.
    EXPECT_TRUE(control<QCheckBox>("Tab9CBImportTestRun")->isChecked());
    EXPECT_EQ(control<QComboBox>("Tab9PMImportList")->count(), 2);
    expectPageReset();
    EXPECT_EQ(subscriptions(), QStringList{u"ann@x.org|Other,OK"_s});
}

// An export through the window, appended to an existing file.
TEST_F(DataExchangePage, anExportAppendsToTheChosenFile)
{
    // The target already holds "before\r", which must still lead the file after the export.
    const QString path = file(u"out.txt"_s, "before\r");
    choose("Tab9PMExportList", u"Other"_s);
    choose("Tab9PMExportLanguage", u"All languages"_s);
    // Only Ann is subscribed to Other and active, so exactly one profile is exported.
    choose("Tab9PMExportStatus", u"Active profiles"_s);
    choose("Tab9PMExportFormat", u"CRLF/2CRLF"_s);
    WThreadInformation *view = startAndWait("Tab9BBExportStart", path);
    expectEnded(view, true,
                u"Target file for data export: out.txt -> .0 KB\n\nTotal number of exported profiles: 1\n"
                u"Output format used for export: CRLF/2CRLF\n\n"
                u"Task successfully completed; found profiles have been saved to the target file."_s);
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("before\rann@x.org\r\rAnn\r\r\r\r\r\r\r\r\r"));
    expectPageReset();
}

// No file chosen: no thread, the cancelled ending; a cancel from the progress window ends a running job
// with nothing written.
TEST_F(DataExchangePage, cancelledDialogsAndJobsEndCancelled)
{
    // An empty path makes the answerer reject the dialog; a progress window still appears,
    // carrying the cancelled ending.
    chooseImport();
    expectEnded(startAndWait("Tab9BBImportStart", QString()), false,
                u"This task has been cancelled upon your request."_s);
    expectPageReset();

    // 200000 addresses keep the job busy long enough that the cancel below reaches it while it
    // runs.
    QByteArray many;
    for (int i = 0; i < 200000; ++i)
        many += "user" + QByteArray::number(i) + "@x.org\n";
    const QString path = file(u"many.txt"_s, many);
    chooseImport();
    const QList<QPointer<WThreadInformation>> before = views();
    {
        FileDialogAnswerer answerer(path);
        QTest::mouseClick(control<QPushButton>("Tab9BBImportStart"), Qt::LeftButton);
    }
    WThreadInformation *view = nullptr;
    // The job's progress window is taken right after the click, before any wait, since the job
    // must still be running for the cancel.
    for (const QPointer<WThreadInformation> &candidate : views()) {
        if (!before.contains(candidate))
            view = candidate;
    }
    ASSERT_TRUE(view);
    QTest::mouseClick(view->BBCancelThread, Qt::LeftButton);
    // The cancel button reads "Please wait..." until the job has stopped, then becomes Close.
    EXPECT_EQ(view->BBCancelThread->text(), u"Please wait..."_s);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !poller()->isActive(); }, kJobDeadlineMs));
    expectEnded(view, false, u"This task has been cancelled upon your request."_s);
    // The cancelled import wrote no profile: only Ann remains.
    EXPECT_EQ(subscriptions(), QStringList{u"ann@x.org|Other,OK"_s});
    expectPageReset();
}

} // namespace
