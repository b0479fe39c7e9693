// The program as the executable assembles it (its window registrations, the menu commands its
// application object hands in, the main window it opens on a fresh base folder), driven through the
// menu bar installed on its windows.

#include "another_program.h"
#include "app_test_support.h"
#include "file_dialog_answerer.h"
#include "held_rows_read.h"
#include "modal_answerer.h"
#include "program_fixture.h"

#include "app/app.h"
#include "app/menu_bar_main.h"
#include "app/my_identity.h"
#include "engines/engine_registry.h"
#include "mail/message.h"
#include "platform/network_status.h"
#include "platform/paths.h"
#include "storage/databases.h"
#include "storage/sql/connection.h"
#include "texts/say1.h"
#include "texts/say_project.h"
#include "ui/common/controls.h"
#include "ui/dialogs/wadd_list.h"
#include "ui/main/background_members.h"
#include "ui/main/engine_wiring.h"
#include "ui/main/wmain.h"
#include "ui/program/program_start.h"
#include "ui/program/program_windows.h"
#include "ui/progress/wthread_information.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QUrl>

#include <ostream>
#include <string_view>
#include <tuple>

using namespace Qt::StringLiterals;
using zelt::engines::Engine;
using zelt::engines::EngineMember;
using zelt::engines::EngineRegistry;
using zelt::test::logEntries;
using zelt::test::Program;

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

// Where the main window is when an entry is chosen.
enum class MainWindowLeft
{
    InFront,            // the entry is chosen in the main window
    Minimized,          // minimized, the entry chosen in another window
    MaximizedMinimized, // maximized, then minimized, the entry chosen in another window
};

// Every entry of the installed menu bar does what it says, chosen in the main window or in another
// window of the program: a page entry brings the main window (even minimized) to the front on its page,
// filled, in the size it was left in; a window entry opens its window. No entry ends in "not available".
TEST_F(Program, everyMenuEntryShowsItsPageOrOpensItsWindow)
{
    App::ConfigDetails().set(u"SystemMailAccountAddress"_s, u"lists@example.org"_s);
    UrlCatcher desktop;
    QDesktopServices::setUrlHandler(u"https"_s, &desktop, "open");
    WMain *window = openMainWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->waitingPages(); }, 30000));

    for (const MainWindowLeft left :
         {MainWindowLeft::InFront, MainWindowLeft::Minimized, MainWindowLeft::MaximizedMinimized}) {
        for (const EntryCase &c : kEntries) {
            // The size a window is left in matters to the page entries alone.
            if (left == MainWindowLeft::MaximizedMinimized && c.page < 0)
                continue;
            SCOPED_TRACE(c.entry);
            SCOPED_TRACE(int(left));
            window->TPContents()->setValue(0);
            if (left == MainWindowLeft::MaximizedMinimized)
                window->showMaximized();
            if (left != MainWindowLeft::InFront) {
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
                EXPECT_EQ(window->isMaximized(), left == MainWindowLeft::MaximizedMinimized);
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

// How the quit is requested.
enum class QuitRequest
{
    MenuEntry,     // the menu's Quit
    MainWindowBox, // the main window's close box
};

// A window holding unsaved input when the program is asked to quit: the field typed into, its close
// questions (by headline) with the buttons that go back to it and the buttons that let it close.
struct UnsavedInputCase
{
    const char *window;
    const char *field;
    QuitRequest request;
    QStringList questions;
    QStringList goBack;
    QStringList letClose;
};

void PrintTo(const UnsavedInputCase &c, std::ostream *out)
{
    *out << c.window;
}

const QString kDiscardInput = u"Do you want to discard your input ?"_s;
const QString kRequiredFieldsMissing = u"Some required fields are missing !"_s;
const QString kSaveChanges = u"Do you want to save your changes ?"_s;
const QString kRunningTasks = u"Do you really want to abort these running background tasks ?"_s;

class QuitWithUnsavedInput : public Program, public ::testing::WithParamInterface<UnsavedInputCase>
{
};

// A quit asks each open window's close question as its own close does, before it asks about the
// running tasks: going back keeps the program running with the window and its input and stops no task;
// letting the window close goes on to the running tasks' question and ends the program, and the settings
// window's "Save settings" stores its change first.
TEST_P(QuitWithUnsavedInput, asksTheWindowsQuestionBeforeTheRunningTasks)
{
    const UnsavedInputCase &c = GetParam();
    WMain *main = openMainWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !main->waitingPages(); }, 30000));
    EngineRegistry &engines = EngineRegistry::instance();
    engines.setActive(EngineMember::ThreadDataExport, true);
    int stopRequests = 0;
    engines.setStopRequest(Engine::DataExchange, [&engines, &stopRequests] {
        ++stopRequests;
        QMetaObject::invokeMethod(
            qApp, [&engines] { engines.setActive(EngineMember::ThreadDataExport, false); },
            Qt::QueuedConnection);
    });
    ASSERT_TRUE(App::ShowWindow(QString::fromLatin1(c.window)));
    QWidget *window = shownWindow(QString::fromLatin1(c.window));
    ASSERT_NE(window, nullptr);
    auto *field = window->findChild<QLineEdit *>(QString::fromLatin1(c.field));
    ASSERT_NE(field, nullptr);
    const QString typed = u"news@zelt.test"_s;
    field->clear();
    QTest::keyClicks(field, typed);
    const auto requestQuit = [&c, main] {
        if (c.request == QuitRequest::MenuEntry)
            MenuBarMain::instance().action(u"FileQuit"_s)->trigger();
        else
            main->close();
    };

    {
        zelt::test::Answers answers(c.goBack);
        EXPECT_EQ(zelt::test::runInMainLoop(requestQuit), -1);
        EXPECT_EQ(answers.asked(), c.questions.mid(0, c.goBack.size()));
    }
    EXPECT_EQ(shownWindow(QString::fromLatin1(c.window)), window);
    EXPECT_EQ(field->text(), typed);
    EXPECT_EQ(stopRequests, 0);
    EXPECT_TRUE(engines.isRunning(Engine::DataExchange));

    zelt::test::Answers answers(c.letClose + QStringList{u"BBAction1"_s});
    EXPECT_EQ(zelt::test::runInMainLoop(requestQuit), 0);
    EXPECT_EQ(answers.asked(), c.questions + QStringList{kRunningTasks});
    EXPECT_EQ(stopRequests, 1);
    EXPECT_EQ(shownWindow(QString::fromLatin1(c.window)), nullptr);
    EXPECT_TRUE(logEntries().contains(u"Info | Goodbye."_s));
    if (c.window == std::string_view("WManageConfiguration")) {
        App::ConfigDetails().reset(App::BuildConfiguration());
        MyIdentity::ConfigLoad();
        EXPECT_EQ(App::ConfigDetails().value(QString::fromLatin1(c.field).mid(2)).toString(), typed);
    }
}

const UnsavedInputCase kUnsavedInputCases[] = {
    {"WAddUserProfile",
     "TFRecordEMail",
     QuitRequest::MenuEntry,
     {kDiscardInput},
     {u"BBAction2"_s},
     {u"BBAction1"_s}},
    {"WAddList",
     "TFRecordLabel",
     QuitRequest::MainWindowBox,
     {kDiscardInput},
     {u"BBAction2"_s},
     {u"BBAction1"_s}},
    {"WAddLanguage",
     "TFRecordLabel",
     QuitRequest::MenuEntry,
     {kDiscardInput},
     {u"BBAction2"_s},
     {u"BBAction1"_s}},
    {"WAddTemplate",
     "TFRecordLabel",
     QuitRequest::MainWindowBox,
     {kDiscardInput},
     {u"BBAction2"_s},
     {u"BBAction1"_s}},
    {"WAddScheduledMailing",
     "TFRecordSubject",
     QuitRequest::MenuEntry,
     {kDiscardInput},
     {u"BBAction2"_s},
     {u"BBAction1"_s}},
    // The required fields' question goes back with its first button; "Ignore" leads on to the question of
    // saving, whose first button saves.
    {"WManageConfiguration",
     "TFMailFromAddress",
     QuitRequest::MainWindowBox,
     {kRequiredFieldsMissing, kSaveChanges},
     {u"BBAction1"_s},
     {u"BBAction2"_s, u"BBAction1"_s}},
};

INSTANTIATE_TEST_SUITE_P(EveryWindowAskingOnClose, QuitWithUnsavedInput,
                         ::testing::ValuesIn(kUnsavedInputCases),
                         [](const ::testing::TestParamInfo<UnsavedInputCase> &info) {
                             return std::string(info.param.window);
                         });

// A quit asked while a window's own close question is on screen (the main window stays usable beside it)
// waits for that answer: it asks nothing again and ends nothing, and going back keeps the window and its
// input.
TEST_F(Program, aQuitWhileAWindowAsksItsCloseQuestionWaitsForTheAnswer)
{
    WMain *main = openMainWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !main->waitingPages(); }, 30000));
    for (const UnsavedInputCase &c : kUnsavedInputCases) {
        SCOPED_TRACE(c.window);
        ASSERT_TRUE(App::ShowWindow(QString::fromLatin1(c.window)));
        QWidget *window = shownWindow(QString::fromLatin1(c.window));
        ASSERT_NE(window, nullptr);
        auto *field = window->findChild<QLineEdit *>(QString::fromLatin1(c.field));
        ASSERT_NE(field, nullptr);
        field->clear();
        QTest::keyClicks(field, u"news@zelt.test"_s);

        // The window's question asks for the quit; any further question is let through (it would close
        // the window under its own open question); the window's question is then answered "go back".
        QStringList asked;
        QPointer<QWidget> first;
        bool quitRequested = false;
        bool quitReturned = false;
        QTimer watcher;
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            const auto *headline = modal->findChild<QLabel *>(u"LHeadline"_s);
            if (!first) {
                first = modal;
                asked.append(headline ? headline->text() : modal->objectName());
                quitRequested = true;
                QTimer::singleShot(0, [&quitReturned] {
                    MenuBarMain::instance().action(u"FileQuit"_s)->trigger();
                    quitReturned = true;
                });
            } else if (modal != first) {
                asked.append(headline ? headline->text() : modal->objectName());
                if (auto *button = modal->findChild<QAbstractButton *>(u"BBAction1"_s))
                    button->click();
            } else if (quitReturned) {
                if (auto *button = modal->findChild<QAbstractButton *>(c.goBack.first()))
                    button->click();
            }
        });
        watcher.start(10);
        EXPECT_FALSE(window->close());
        watcher.stop();

        EXPECT_TRUE(quitRequested);
        EXPECT_TRUE(quitReturned);
        EXPECT_EQ(asked, c.questions.mid(0, 1));
        ASSERT_EQ(shownWindow(QString::fromLatin1(c.window)), window);
        EXPECT_EQ(field->text(), u"news@zelt.test"_s);
        EXPECT_FALSE(logEntries().contains(u"Info | Goodbye."_s));
    }
}

// A forced quit (a restored backup, a database that cannot be opened) asks no window's question.
TEST_F(Program, aForcedQuitAsksNoWindowsQuestion)
{
    ASSERT_NE(openMainWindow(), nullptr);
    for (const UnsavedInputCase &c : kUnsavedInputCases) {
        ASSERT_TRUE(App::ShowWindow(QString::fromLatin1(c.window)));
        auto *field =
            shownWindow(QString::fromLatin1(c.window))->findChild<QLineEdit *>(QString::fromLatin1(c.field));
        ASSERT_NE(field, nullptr);
        QTest::keyClicks(field, u"x"_s);
    }
    App::DataExchange().set(u"ForcedQuit"_s, true);
    zelt::test::Answers answers({});
    EXPECT_EQ(zelt::test::runInMainLoop([] { MenuBarMain::instance().action(u"FileQuit"_s)->trigger(); }), 0);
    EXPECT_EQ(answers.asked(), QStringList());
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

// A block made in the command-block builder, opened from the mailing body's command-tag menu and
// inserted in front of the greeting, reaches both recipients as built: the Gold recipient gets its text,
// the greeting and the later block's bonus, the other recipient the greeting alone.
TEST_F(Program, aBuiltBlockInsertedBeforeTheGreetingIsMergedAsBuilt)
{
    zelt::sql::Connection &profiles = App::DBUserProfiles();
    for (const auto &[address, name, level] : {std::tuple{u"ann@zelt.test"_s, u"Ann"_s, u"Gold"_s},
                                               std::tuple{u"bob@zelt.test"_s, u"Bob"_s, u"Silver"_s}}) {
        ASSERT_TRUE(profiles.insertRecord(u"UserProfiles"_s, {{u"EMailAddress"_s, address},
                                                              {u"FirstName"_s, name},
                                                              {u"CustomField1"_s, level},
                                                              {u"ProfileStatus"_s, u"OK"_s}}));
    }
    ASSERT_TRUE(profiles.commit());
    WMain *window = openMainWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->waitingPages(); }, 30000));
    MenuBarMain::instance().action(u"MIRedidazaNew"_s)->trigger();
    ASSERT_EQ(window->TPContents()->value(), 1);

    auto *body = window->control<zelt::ui::TextArea>(u"Tab2TAMessageBodyText"_s);
    ASSERT_NE(body, nullptr);
    body->setPlainText(u"Hallo <.FirstName>,\n\n<IF <.CustomField1> EQUAL \"Gold\" THEN>\nYour Gold bonus.\n"
                       u"</IF>\nBye"_s);
    QTextCursor cursor = body->textCursor();
    cursor.setPosition(0);
    body->setTextCursor(cursor);

    QMenu menu;
    body->constructContextualMenu(&menu, 0, 0);
    QAction *builderEntry = nullptr;
    for (QAction *action : menu.actions()) {
        if (action->text() == SayProject::IfThenElseConditionsTool())
            builderEntry = action;
    }
    ASSERT_NE(builderEntry, nullptr);
    QString builder;
    zelt::test::answerNextModal([&](QWidget *modal) {
        builder = modal->objectName();
        auto *tag = modal->findChild<QComboBox *>(u"PMCommandTag"_s);
        auto *op = modal->findChild<QComboBox *>(u"PMOperator"_s);
        tag->setCurrentIndex(tag->findText(u"<.CustomField1>"_s));
        op->setCurrentIndex(op->findText(Say1::CompareIsEqualTo()));
        QTest::keyClicks(modal->findChild<QLineEdit *>(u"TFConditionValue"_s), u"Gold"_s);
        QTest::keyClicks(modal->findChild<QPlainTextEdit *>(u"TAConditionThen"_s),
                         u"Thank you, Gold member."_s);
        zelt::test::clickButton(modal, u"BBInsertCommandBlock"_s);
    });
    body->contextualMenuAction(builderEntry);
    ASSERT_EQ(builder, u"WIfThenElseStatementTool"_s);
    ASSERT_EQ(body->toPlainText().toStdString(),
              (u"<IF <.CustomField1> EQUAL \"Gold\" THEN>\nThank you, Gold member.\n</IF>"
               u"Hallo <.FirstName>,\n\n<IF <.CustomField1> EQUAL \"Gold\" THEN>\n"
               u"Your Gold bonus.\n</IF>\nBye"_s)
                  .toStdString());

    for (const auto &[address, expected] :
         {std::pair{u"ann@zelt.test"_s, u"Thank you, Gold member.\nHallo Ann,\n\nYour Gold bonus.\nBye"_s},
          std::pair{u"bob@zelt.test"_s, u"Hallo Bob,\n\nBye"_s}}) {
        zelt::platform::mail::OutgoingMessage message;
        QString error;
        ASSERT_TRUE(Mails::CreateMailMessage(address, u"News"_s, body->toPlainText(), QString(), false,
                                             QString(), message, {}, &error))
            << error.toStdString();
        EXPECT_EQ(QByteArray::fromBase64(message.plainBody().toLatin1()).toStdString(),
                  expected.toStdString());
    }
}

// A remote-management run started from the start page with a POP3 port outside 1-65535 (as a settings file
// of an older version may hold): no connection is made, the log names the port, and the progress window
// ends as a network failure, its sentence after the report of a run that never counted the mailbox.
TEST_F(Program, aRemoteManagementRunRefusedForItsPop3PortLogsThePort)
{
    const zelt::platform::ScopedNetworkStatusOverride network{true};
    zelt::platform::SharedDictionary &config = App::ConfigDetails();
    config.set(u"SystemMailAccountAddress"_s, u"system@zelt.test"_s);
    config.set(u"AdminEMailAddress"_s, u"admin@zelt.test"_s);
    for (const char *key : {"POPServerAddress", "SMTPServerAddress"})
        config.set(QLatin1String(key), u"localhost"_s);
    for (const char *key : {"POPUserName", "POPPassword", "SMTPUserName", "SMTPPassword"})
        config.set(QLatin1String(key), u"zelt"_s);
    config.set(u"SMTPPort"_s, u"25"_s);
    config.set(u"POPPort"_s, u"99999"_s);
    config.set(u"RemoteManagementStatus"_s, u"True"_s);
    WMain *window = openMainWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->waitingPages(); }, 30000));

    auto *start = window->control<QAbstractButton>(u"Tab1BBRemoteListManagement"_s);
    ASSERT_TRUE(start->isEnabled());
    QTest::mouseClick(start, Qt::LeftButton);
    const zelt::ui::PollTimer *poller = window->background().timer(u"TimerThreadRemoteManagement"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !poller->isActive(); }, 60000));

    EXPECT_TRUE(logEntries().contains(u"Error | WMain.SocketReceiveMailsRemoteManagement.Disconnected: The "
                                      u"port of the POP3 server is not a "
                                      u"whole number from 1 to 65535, so no connection was made."_s))
        << logEntries().join(u'\n').toStdString();
    EXPECT_FALSE(logEntries().join(u'\n').contains(u"An unspecified network error occurred."_s));
    WThreadInformation *view = window->background().engines().WThreadRemoteManagementInfo;
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->STThreadStatus->text(), u"Sorry, the task could not be completed successfully."_s);
    EXPECT_EQ(view->STThreadInformation->text(),
              u"I'm retrieving incoming command mails."
              u"A network error occurred. Please check your network connection and mail server settings."_s);
}

class ProgramStart : public zelt::test::AppTest
{
};

// A settings database that another program holds ends the start as the base folder's lock does: one
// notice with one button names the file and the reason, no error window with its own lines about going
// on, and the file stays as it was.
TEST_F(ProgramStart, aSettingsDatabaseThatCannotBeUsedNowEndsTheStartWithAPlainNotice)
{
    const QString path = MyIdentity::SettingsDatabasePath();
    QDir().mkpath(QFileInfo(path).path());
    QString error;
    ASSERT_TRUE(MyIdentity::WriteSettingsFile(path,
                                              {{u"ID"_s, MyIdentity::FullName()},
                                               {u"SMTPServerAddress"_s, u"mail.example.org"_s},
                                               {u"ConfirmationTokenSecret"_s, u"abc123"_s}},
                                              &error))
        << error.toStdString();
    const QByteArray original = zelt::test::fileBytes(path);
    zelt::test::HeldDatabaseLock other(path);
    ASSERT_TRUE(other.held());

    QString notice;
    QStringList buttons;
    QStringList shownTexts; // every text on screen while the notice is up
    zelt::test::answerNextModal([&](QWidget *modal) {
        notice = modal->objectName() + u": "_s + zelt::test::labelText(modal, u"LHeadline"_s) + u" | "_s +
                 zelt::test::labelText(modal, u"LMessage"_s);
        for (const QAbstractButton *button : modal->findChildren<QAbstractButton *>()) {
            if (button->isVisible())
                buttons.append(button->text());
        }
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (!window->isVisible())
                continue;
            for (const QLabel *label : window->findChildren<QLabel *>())
                shownTexts.append(label->text());
            for (const QAbstractButton *button : window->findChildren<QAbstractButton *>())
                shownTexts.append(button->text());
        }
        zelt::test::clickButton(modal, u"BBAction"_s);
    });
    const std::optional<int> ended = zelt::ui::StartProgram();
    QApplication::processEvents();

    EXPECT_EQ(ended, std::optional<int>(1));
    EXPECT_TRUE(notice.startsWith(u"WGenericOneButtonDialogue: The program cannot start ! | "_s))
        << notice.toStdString();
    EXPECT_TRUE(notice.contains(QDir::toNativeSeparators(path))) << notice.toStdString();
    EXPECT_TRUE(notice.contains(u"database is locked"_s)) << notice.toStdString();
    EXPECT_EQ(buttons, QStringList{u"Okay"_s});
    for (const QString &text : shownTexts) {
        for (const QString &errorWindowLine : {u"trying to continue normal operation"_s,
                                               u"recommend to quit and restart"_s, u"Quit application now"_s})
            EXPECT_FALSE(text.contains(errorWindowLine)) << text.toStdString();
    }
    for (const QWidget *window : QApplication::topLevelWidgets())
        EXPECT_FALSE(window->isVisible() && window->objectName() == u"WLogMessage"_s);
    EXPECT_EQ(App::MainWindow(), nullptr);
    other.release();
    EXPECT_EQ(zelt::test::fileBytes(path), original);
    EXPECT_FALSE(QFileInfo::exists(zelt::platform::workspaceFolder()));
}

} // namespace

#include "program_test.moc"
