// The program as the executable assembles it (its window registrations, the menu commands its
// application object hands in, the main window it opens on a fresh base folder), driven through the
// menu bar installed on its windows.

#include "app_test_support.h"
#include "file_dialog_answerer.h"
#include "held_rows_read.h"

#include "app/app.h"
#include "app/menu_bar_main.h"
#include "storage/databases.h"
#include "storage/sql/connection.h"
#include "texts/say1.h"
#include "ui/common/controls.h"
#include "ui/dialogs/wadd_list.h"
#include "ui/main/background_members.h"
#include "ui/main/wmain.h"
#include "ui/program/program_windows.h"
#include "ui/progress/wthread_information.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <string_view>

using namespace Qt::StringLiterals;
using zelt::test::logEntries;

namespace {

// Takes the addresses the program hands to the desktop (the help entry's web page).
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened.append(url); }
};

class Program : public zelt::test::AppTest
{
protected:
    void SetUp() override
    {
        zelt::ui::RegisterProgramWindows();
        ASSERT_TRUE(App::Event_Open());
        ASSERT_TRUE(App::DatabasesReady());
    }
    void TearDown() override
    {
        App::DataExchange().set(u"ForcedQuit"_s, true);
        closeOtherWindows();
    }
    WMain *openMainWindow()
    {
        auto *window = qobject_cast<WMain *>(App::OpenMainWindow());
        EXPECT_NE(window, nullptr);
        return window;
    }
    // Closes every window but the main window, without the questions their closing may ask.
    void closeOtherWindows()
    {
        const bool forced = App::DataExchange().boolean(u"ForcedQuit"_s, false);
        App::DataExchange().set(u"ForcedQuit"_s, true);
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window != App::MainWindow() && window->isVisible())
                window->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        App::DataExchange().set(u"ForcedQuit"_s, forced);
    }
    static QWidget *shownWindow(const QString &name)
    {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->objectName() == name && window->isVisible())
                return window;
        }
        return nullptr;
    }
};

// An entry of the menu bar and what choosing it shows: a page of the main window, or a window.
struct EntryCase
{
    const char *entry;
    int page;           // the main window's page shown, -1 for an entry that opens a window
    const char *window; // the window shown
};

const EntryCase kEntries[] = {
    {"MIRedidazaNew", 1, nullptr},
    {"MIRedidazaTemplates", 6, nullptr},
    {"MIMailArchive", 4, nullptr},
    {"MIProfilesAdd", -1, "WAddUserProfile"},
    {"MIProfilesManage", 2, nullptr},
    {"MIDataExchange", 8, nullptr},
    {"MIListsNew", -1, "WAddList"},
    {"MIListsManage", 3, nullptr},
    {"MIListsCodeGenerator", -1, "WCodeGenerator"},
    {"MILanguagesNew", -1, "WAddLanguage"},
    {"MILanguagesManage", 5, nullptr},
    {"MIAdminGeneralSettings", -1, "WManageConfiguration"},
    {"MIAdminLogs", -1, "WViewLogs"},
    {"MIAssistanceAbout", -1, "WAboutMe"},
    {"MIAssistanceUpdates", -1, "WUpdatesCheck"},
};

// Every entry of the installed menu bar does what it says, chosen in the main window or in another
// window of the program: a page entry brings the main window (even minimized) to the front on its page,
// filled; a window entry opens its window. No entry ends in "not available".
TEST_F(Program, everyMenuEntryShowsItsPageOrOpensItsWindow)
{
    App::ConfigDetails().set(u"SystemMailAccountAddress"_s, u"lists@example.org"_s);
    UrlCatcher desktop;
    QDesktopServices::setUrlHandler(u"https"_s, &desktop, "open");
    WMain *window = openMainWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->waitingPages(); }, 30000));

    for (const bool fromOtherWindow : {false, true}) {
        for (const EntryCase &c : kEntries) {
            SCOPED_TRACE(c.entry);
            SCOPED_TRACE(fromOtherWindow ? "chosen in another window" : "chosen in the main window");
            window->TPContents()->setValue(0);
            if (fromOtherWindow) {
                window->showMinimized();
                App::ShowWindow(u"WAboutMe"_s);
            }
            QAction *entry = MenuBarMain::instance().action(QString::fromLatin1(c.entry));
            ASSERT_NE(entry, nullptr);
            entry->trigger();
            QApplication::processEvents();
            if (c.page >= 0) {
                EXPECT_EQ(window->TPContents()->value(), c.page);
                EXPECT_TRUE(window->isVisible());
                EXPECT_FALSE(window->isMinimized());
            } else {
                QWidget *shown = shownWindow(QString::fromLatin1(c.window));
                EXPECT_NE(shown, nullptr);
                // The update check's own thread outlives its window: it is let finish first (the window
                // then offers an action or its close button).
                if (c.window == std::string_view("WUpdatesCheck") && shown) {
                    auto *action = shown->findChild<QPushButton *>(u"BBAction"_s);
                    auto *close = shown->findChild<QPushButton *>(u"BBCancel"_s);
                    ASSERT_TRUE(action && close);
                    EXPECT_TRUE(QTest::qWaitFor(
                        [&] { return action->isEnabled() || close->text() == Say1::Close(); }, 90000));
                }
            }
            closeOtherWindows();
            window->showNormal();
        }
    }
    MenuBarMain::instance().action(u"MIAssistanceCustServ"_s)->trigger();
    EXPECT_EQ(desktop.opened.size(), 1);
    QDesktopServices::unsetUrlHandler(u"https"_s);
    for (const QString &line : logEntries())
        EXPECT_FALSE(line.contains(u"not available"_s)) << line.toStdString();
}

// The main window's buttons that open other windows by name open the program's own windows.
TEST_F(Program, theMainWindowsButtonsOpenTheirWindows)
{
    WMain *window = openMainWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->waitingPages(); }, 30000));
    const struct
    {
        int page;
        const char *button;
        const char *window;
    } buttons[] = {
        {0, "BBSettings", "WManageConfiguration"}, {2, "Tab3BBAddRecord", "WAddUserProfile"},
        {3, "Tab4BBAddRecord", "WAddList"},        {5, "Tab6BBAddRecord", "WAddLanguage"},
        {6, "Tab7BBAddRecord", "WAddTemplate"},    {7, "Tab8BBAddRecord", "WAddScheduledMailing"},
    };
    for (const auto &b : buttons) {
        SCOPED_TRACE(b.button);
        window->TPContents()->setValue(b.page);
        auto *button = window->control<QWidget>(QString::fromLatin1(b.button));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_NE(shownWindow(QString::fromLatin1(b.window)), nullptr);
        closeOtherWindows();
    }
    for (const QString &line : logEntries())
        EXPECT_FALSE(line.contains(u"not available"_s)) << line.toStdString();
}

// A page entry chosen before the pages are filled shows its page filled, as a click on its tab does.
TEST_F(Program, aPageEntryChosenAtOnceShowsItsPageFilled)
{
    WMain *window = openMainWindow();
    ASSERT_NE(window, nullptr);
    MenuBarMain::instance().action(u"MIListsManage"_s)->trigger();
    EXPECT_EQ(window->TPContents()->value(), 3);
    EXPECT_FALSE(window->waitingPages());
    EXPECT_EQ(window->control<zelt::ui::ListBox>(u"Tab4LBRecords"_s)->model()->rowCount(),
              int(App::DBMailingLists().count(u"SELECT COUNT(*) FROM Lists"_s)));
}

// Lists ▸ "New list..." while the pages wait for their first fill (their rows read, the fill held back
// behind the profiles page): the list page, once filled, shows the new list with the others.
TEST_F(Program, aListAddedFromTheMenuDuringTheFirstFillStaysOnItsPage)
{
    zelt::test::HeldProfilesRead held;
    WMain *window = openMainWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return held.read(Databases::ContentsPage::UserProfiles | Databases::ContentsPage::Lists); },
        30000));
    ASSERT_TRUE(window->waitingPages().testFlag(Databases::ContentsPage::Lists));
    const qint64 before = App::DBMailingLists().count(u"SELECT COUNT(*) FROM Lists"_s);

    MenuBarMain::instance().action(u"MIListsNew"_s)->trigger();
    WAddList *dialog = WAddList::current();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(dialog->control<QLineEdit>(u"TFRecordLabel"_s), u"Extra"_s);
    QTest::mouseClick(dialog->control<QWidget>(u"BBAddRecord"_s), Qt::LeftButton);
    held.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->waitingPages(); }, 30000));

    const auto *lists = window->control<zelt::ui::ListBox>(u"Tab4LBRecords"_s);
    QStringList labels;
    for (int row = 0; row < lists->model()->rowCount(); ++row)
        labels.append(lists->model()->index(row, 1).data().toString());
    EXPECT_EQ(labels.size(), before + 1);
    EXPECT_TRUE(labels.contains(u"Extra"_s)) << labels.join(u", "_s).toStdString();
    EXPECT_EQ(window->control<QLabel>(u"Tab4STDBContents"_s)->text(),
              QString::number(before + 1) +
                  (before + 1 == 1 ? u" record in database."_s : u" records in database."_s));
}

// A record file saved in another encoding than UTF-8, imported from the data exchange page: a plain notice
// names the line and asks for UTF-8, the progress window tells the format failure as ever, and no error
// window opens (the file is no fault of the program).
TEST_F(Program, aSourceFileThatIsNotUtf8IsToldInANoticeAndNotInTheErrorWindow)
{
    WMain *window = openMainWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->waitingPages(); }, 30000));
    MenuBarMain::instance().action(u"MIDataExchange"_s)->trigger();
    ASSERT_EQ(window->TPContents()->value(), 8);
    const QString path = home.filePath(u"latin1.txt"_s);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("ann@x.org\tFrau\tAnn\t\nbob@x.org\tHerr\tJ\xFCrgen\tM\xFCller\t\ncy@x.org\tx\xE9\t\n");
    }
    for (const char *popup : {"Tab9PMImportList", "Tab9PMImportLanguage"})
        window->control<QComboBox>(QLatin1String(popup))->setCurrentIndex(0);
    auto *task = window->control<QComboBox>(u"Tab9PMImportTask"_s);
    task->setCurrentIndex(task->findText(u"Set of records - tab/CRLF scheme"_s));

    const QList<QWidget *> before = QApplication::topLevelWidgets();
    {
        zelt::test::FileDialogAnswerer answerer(path);
        QTest::mouseClick(window->control<QPushButton>(u"Tab9BBImportStart"_s), Qt::LeftButton);
        ASSERT_TRUE(answerer.acceptMode().has_value()) << "no file dialog came up";
    }
    QString notice;
    zelt::test::answerNextModal([&](QWidget *modal) {
        notice = modal->objectName() + u": "_s + zelt::test::labelText(modal, u"LHeadline"_s) + u" | "_s +
                 zelt::test::labelText(modal, u"LMessage"_s);
        zelt::test::clickButton(modal, u"BBAction"_s);
    });
    const zelt::ui::PollTimer *poller = window->background().timer(u"TimerThreadDataExchange"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !poller->isActive() && !notice.isEmpty(); }, 60000))
        << notice.toStdString();
    QApplication::processEvents();

    EXPECT_EQ(notice,
              u"WGenericOneButtonDialogue: The source file is not UTF-8 text ! | Line 2 of the source file "
              u"is not UTF-8 text, so nothing has been imported. Please save the file as UTF-8 text and "
              u"import it again."_s);
    EXPECT_EQ(shownWindow(u"WLogMessage"_s), nullptr);
    WThreadInformation *view = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (!before.contains(widget))
            view = view ? view : qobject_cast<WThreadInformation *>(widget);
    }
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->STThreadStatus->text(), u"Sorry, the task could not be completed successfully."_s);
    EXPECT_EQ(view->STThreadInformation->text(),
              u"Source file used for data import: latin1.txt -> .1 KB\n\n"
              u"Total number of e-mail addresses found in source file: 0\n"
              u"     ...new profiles: 0\n"
              u"     ...already existing profiles, but not subscribed to the selected list: 0\n\n"
              u"The source file's data format does not match the chosen scheme. I can't understand it."_s);
    EXPECT_EQ(App::DBUserProfiles().count(u"SELECT COUNT(*) FROM UserProfiles"_s), 0);
}

} // namespace

#include "program_test.moc"
