/*
 * Checks the single main menu bar that MenuBarMain provides. It covers the six menus, with the
 * names, texts and shortcuts of their entries in order, and the Edit submenu inside the first
 * menu. It also checks that each window gets the same list of actions. Entries that open windows
 * call the opener registered with App under the window's name; while no opener is registered, they
 * log that the window is not available. The code generator's entry depends on a configured system
 * mail address, and the Edit entries act on whichever text field has the focus.
 */
#include "app_test_support.h"

#include "app/app.h"
#include "app/menu_bar_main.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <string>
#include <vector>

#include <ostream>

namespace {

using zelt::test::logEntries;

// One menu as the user sees it: title, then each entry as "name|text|shortcut" or "-" for a separator.
struct MenuCase
{
    const char *name;
    const char *title;
    std::vector<std::string> entries;
};

// The expected menus in bar order. An empty last field means the entry has no shortcut, and "-"
// stands for a separator.
const MenuCase kMenus[] = {
    {"RedidazaMenu",
     "Redidaza",
     {"MIRedidazaNew|New mailing...|Ctrl+M", "MIRedidazaTemplates|Manage templates...|Ctrl+Shift+M", "-",
      "EditMenu|Edit|", "-", "MIMailArchive|View archive|", "-", "FileQuit|Quit application|Ctrl+Q"}},
    {"ProfilesMenu",
     "Profiles",
     {"MIProfilesAdd|Add user profile...|Ctrl+P", "MIProfilesManage|Manage user profiles...|Ctrl+Shift+P",
      "-", "MIDataExchange|Data exchange (import/export)...|"}},
    {"ListsMenu",
     "Lists",
     {"MIListsNew|New list...|Ctrl+L", "MIListsManage|Manage lists...|Ctrl+Shift+L", "-",
      "MIListsCodeGenerator|Code generator (remote management)...|"}},
    {"LanguagesMenu",
     "Languages",
     {"MILanguagesNew|New language...|Ctrl+G", "MILanguagesManage|Manage languages...|Ctrl+Shift+G"}},
    {"AdminMenu",
     "Administration",
     {"MIAdminGeneralSettings|General preferences...|Ctrl+,", "MIAdminLogs|View log files...|"}},
    {"AssistanceMenu",
     "Assistance",
     {"MIAssistanceAbout|About this software|Ctrl+I", "MIAssistanceUpdates|Check for updates now...|",
      "MIAssistanceCustServ|-> Help and Support Center|Ctrl+H"}},
};

// Describes a menu's actions in the same "name|text|shortcut" form that kMenus uses, so that whole
// menus can be compared in one step.
std::vector<std::string> shownEntries(const QMenu *menu)
{
    std::vector<std::string> entries;
    for (const QAction *action : menu->actions()) {
        if (action->isSeparator()) {
            entries.push_back("-");
            continue;
        }
        // An action that carries a submenu is named by the submenu's object name; this is how
        // "EditMenu" shows up in the first menu.
        const QString name = action->menu() ? action->menu()->objectName() : action->objectName();
        // PortableText spells shortcuts the same way on every platform, for example
        // "Ctrl+Shift+M", which matches the table.
        entries.push_back((name + QLatin1Char('|') + action->text() + QLatin1Char('|') +
                           action->shortcut().toString(QKeySequence::PortableText))
                              .toStdString());
    }
    return entries;
}

class MenuBar : public zelt::test::AppTest
{
};

TEST_F(MenuBar, holdsTheSixMenusWithTheirEntriesTextsAndShortcutsInOrder)
{
    const QList<QMenu *> menus = MenuBarMain::instance().menus();
    ASSERT_EQ(menus.size(), int(std::size(kMenus)));
    for (int i = 0; i < menus.size(); ++i) {
        const MenuCase &expected = kMenus[i];
        EXPECT_EQ(menus.at(i)->objectName().toStdString(), expected.name);
        EXPECT_EQ(menus.at(i)->title().toStdString(), expected.title);
        EXPECT_EQ(shownEntries(menus.at(i)), expected.entries) << expected.name;
    }
    // The Edit submenu is looked up by its object name among the children of the first menu.
    const QMenu *edit = MenuBarMain::instance().menus().at(0)->findChild<QMenu *>(QStringLiteral("EditMenu"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(shownEntries(edit),
              (std::vector<std::string>{"EditUndo|Undo|Ctrl+Z", "EditCut|Cut|Ctrl+X", "EditCopy|Copy|Ctrl+C",
                                        "EditPaste|Insert|Ctrl+V", "EditSelectAll|Select all|Ctrl+A"}));
}

TEST_F(MenuBar, everyWindowShowsTheSameMenusSoAnEntryActsAlikeFromEach)
{
    QMainWindow first, second;
    // Installing on two windows must give both the identical QAction pointers, so an entry
    // triggered from either window runs the same action.
    MenuBarMain::instance().installOn(&first);
    MenuBarMain::instance().installOn(&second);
    ASSERT_EQ(first.menuBar()->actions().size(), 6);
    EXPECT_EQ(first.menuBar()->actions(), second.menuBar()->actions());
}

// Entries whose windows come from other libraries reach the window registered under the entry's target.
struct CommandCase
{
    const char *entry;
    const char *window;
};

// Test names and failure messages show the row by its name.
void PrintTo(const CommandCase &row, std::ostream *out)
{
    *out << row.entry;
}

// Each entry paired with the name under which its window's opener is registered.
const CommandCase kCommands[] = {
    {"MIRedidazaNew", "WMain.TabMailing"},
    {"MIRedidazaTemplates", "WMain.TabTemplates"},
    {"MIMailArchive", "WMain.TabArchive"},
    {"MIProfilesAdd", "WAddUserProfile"},
    {"MIProfilesManage", "WMain.TabUserProfiles"},
    {"MIDataExchange", "WMain.TabDataExchange"},
    {"MIListsNew", "WAddList"},
    {"MIListsManage", "WMain.TabLists"},
    {"MILanguagesNew", "WAddLanguage"},
    {"MILanguagesManage", "WMain.TabLanguages"},
    {"MIAdminGeneralSettings", "WManageConfiguration"},
    {"MIAdminLogs", "WViewLogs"},
    {"MIAssistanceAbout", "WAboutMe"},
    {"MIAssistanceUpdates", "WUpdatesCheck"},
};

class MenuCommand : public zelt::test::AppTest, public ::testing::WithParamInterface<CommandCase>
{
};

TEST_P(MenuCommand, showsItsWindowOnceRegisteredAndSaysSoWhileItIsNot)
{
    const QString window = QString::fromLatin1(GetParam().window);
    QAction *entry = MenuBarMain::instance().action(QString::fromLatin1(GetParam().entry));
    ASSERT_NE(entry, nullptr);

    // With no opener registered, triggering the entry only writes an Info log line that names the
    // window.
    entry->trigger();
    EXPECT_TRUE(logEntries().contains(
        QStringLiteral("Info | App.ShowWindow: The window %1 is not available yet.").arg(window)));

    int shown = 0;
    // The opener counts its calls; a second trigger must reach it exactly once.
    App::SetWindowOpener(window, [&shown](const QString &) { ++shown; });
    entry->trigger();
    // Clearing the opener before the check means no later test can call a lambda that holds a
    // reference to this test's local counter.
    App::SetWindowOpener(window, {});
    EXPECT_EQ(shown, 1);
}

INSTANTIATE_TEST_SUITE_P(Entries, MenuCommand, ::testing::ValuesIn(kCommands),
                         [](const auto &info) { return std::string(info.param.entry); });

TEST_F(MenuBar, theCodeGeneratorNeedsTheSystemMailAddressElseTheConfigurationNoticeComes)
{
    int generatorShown = 0;
    App::SetWindowOpener(QStringLiteral("WCodeGenerator"), [&](const QString &) { ++generatorShown; });
    bool noticeShown = false;
    // Handles the next modal window: it records whether that window is the configuration notice,
    // checks that it blocks the whole application, and presses BBCancel so that the action can
    // return.
    zelt::test::answerNextModal([&](QWidget *modal) {
        noticeShown = modal->objectName() == QStringLiteral("WFeatureRequiresConfiguration");
        EXPECT_EQ(modal->windowModality(), Qt::ApplicationModal);
        zelt::test::clickButton(modal, QStringLiteral("BBCancel"));
    });
    // Without SystemMailAccountAddress the action returns false and never calls the generator's
    // opener.
    EXPECT_FALSE(App::MIListsCodeGenerator_Action());
    EXPECT_TRUE(noticeShown);
    EXPECT_EQ(generatorShown, 0);

    // Once the address is set, the same action returns true and opens the generator once.
    App::ConfigDetails().set(QStringLiteral("SystemMailAccountAddress"), QStringLiteral("lists@example.org"));
    EXPECT_TRUE(App::MIListsCodeGenerator_Action());
    EXPECT_EQ(generatorShown, 1);
    App::SetWindowOpener(QStringLiteral("WCodeGenerator"), {});
}

TEST_F(MenuBar, theEditEntriesActOnTheFocusedTextField)
{
    QMainWindow window;
    auto *field = new QLineEdit(QStringLiteral("subscriber@example.org"), &window);
    window.setCentralWidget(field);
    window.show();
    QApplication::setActiveWindow(&window);
    field->setFocus();
    // Focus arrives asynchronously after show, so the test waits until the field is the focus
    // widget, because the Edit entries act on that widget.
    ASSERT_TRUE(zelt::test::waitFor([field] { return QApplication::focusWidget() == field; }));

    MenuBarMain::instance().action(QStringLiteral("EditSelectAll"))->trigger();
    EXPECT_EQ(field->selectedText(), QStringLiteral("subscriber@example.org"));
    MenuBarMain::instance().action(QStringLiteral("EditCut"))->trigger();
    EXPECT_EQ(field->text(), QString());
    // Undo goes through the line edit's own undo history, which restores the text that was cut.
    MenuBarMain::instance().action(QStringLiteral("EditUndo"))->trigger();
    EXPECT_EQ(field->text(), QStringLiteral("subscriber@example.org"));
}

} // namespace
