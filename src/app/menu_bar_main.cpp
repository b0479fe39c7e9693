/*
 * Builds the program's menus once and gives each window a menu bar that carries them. The
 * constructor makes parentless menus, kept in m_menus, and fills them through addEntry. When an
 * entry is chosen, it runs its own handler if it has one. The edit entries have handlers, which
 * call a slot on the focused widget. Any other entry looks up a command by its own name in a table
 * that setCommands fills. Because that lookup happens when the entry fires, setCommands may run
 * before or after the menus are built. The destructor deletes the menus; the bars that show them
 * do not.
 */
#include "app/menu_bar_main.h"

#include "texts/say1.h"
#include "texts/say_project.h"

#include <QAction>
#include <QApplication>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>

namespace {

// A QPointer, so once the instance has been deleted, instance() builds a fresh one instead of
// returning a dangling reference.
QPointer<MenuBarMain> g_instance;

// A function-local static, so the table exists at its first use whatever the order of static
// initialization. Every instance in this copy of the code shares it.
QHash<QString, MenuBarMain::Command> &installedCommands()
{
    static QHash<QString, MenuBarMain::Command> commands;
    return commands;
}

// The edit entries act on whatever text control has the focus, through its own slot of that name.
bool editFocusWidget(const char *slot)
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return false;
    // indexOfMethod wants the full signature, so "undo" becomes "undo()". A focused widget without
    // that zero-argument slot, such as a button, makes the entry return false without calling
    // anything.
    const QByteArray signature = QByteArray(slot) + "()";
    if (focus->metaObject()->indexOfMethod(signature.constData()) < 0)
        return false;
    return QMetaObject::invokeMethod(focus, slot);
}

bool editUndo()
{
    return editFocusWidget("undo");
}
bool editCut()
{
    return editFocusWidget("cut");
}
bool editCopy()
{
    return editFocusWidget("copy");
}
bool editPaste()
{
    return editFocusWidget("paste");
}
bool editSelectAll()
{
    return editFocusWidget("selectAll");
}

} // namespace

MenuBarMain &MenuBarMain::instance()
{
    if (!g_instance)
        g_instance = new MenuBarMain;
    return *g_instance;
}

// Only the pointer is replaced; an instance this copy made earlier is not deleted here.
void MenuBarMain::useInstance(MenuBarMain &shared)
{
    g_instance = &shared;
}

// The application object parents the instance, so it is destroyed along with that object.
MenuBarMain::MenuBarMain() : QObject(qApp)
{
    // Cmd of the original shortcuts is Ctrl here.
    QMenu *redidaza = addMenu(QStringLiteral("RedidazaMenu"), SayProject::MenuRedidaza());
    addEntry(redidaza, QStringLiteral("MIRedidazaNew"), SayProject::MenuRedidazaNew(),
             QStringLiteral("Ctrl+M"));
    addEntry(redidaza, QStringLiteral("MIRedidazaTemplates"), SayProject::MenuRedidazaTemplates(),
             QStringLiteral("Ctrl+Shift+M"));
    redidaza->addSeparator();
    // The edit submenu belongs to the Redidaza menu and is not listed in m_menus, so installOn
    // adds it to no bar by itself.
    QMenu *edit = redidaza->addMenu(Say1::Edit());
    edit->setObjectName(QStringLiteral("EditMenu"));
    addEntry(edit, QStringLiteral("EditUndo"), Say1::Undo(), QStringLiteral("Ctrl+Z"), &editUndo);
    addEntry(edit, QStringLiteral("EditCut"), Say1::Cut(), QStringLiteral("Ctrl+X"), &editCut);
    addEntry(edit, QStringLiteral("EditCopy"), Say1::Copy(), QStringLiteral("Ctrl+C"), &editCopy);
    addEntry(edit, QStringLiteral("EditPaste"), Say1::Paste(), QStringLiteral("Ctrl+V"), &editPaste);
    addEntry(edit, QStringLiteral("EditSelectAll"), Say1::SelectAll(), QStringLiteral("Ctrl+A"),
             &editSelectAll);
    redidaza->addSeparator();
    addEntry(redidaza, QStringLiteral("MIMailArchive"), SayProject::MenuMailArchive(), QString());
    redidaza->addSeparator();
    addEntry(redidaza, QStringLiteral("FileQuit"), Say1::MenuFileQuit(), QStringLiteral("Ctrl+Q"));

    QMenu *profiles = addMenu(QStringLiteral("ProfilesMenu"), SayProject::MenuProfiles());
    addEntry(profiles, QStringLiteral("MIProfilesAdd"), SayProject::MenuProfilesNew(),
             QStringLiteral("Ctrl+P"));
    addEntry(profiles, QStringLiteral("MIProfilesManage"), SayProject::MenuProfilesManage(),
             QStringLiteral("Ctrl+Shift+P"));
    profiles->addSeparator();
    addEntry(profiles, QStringLiteral("MIDataExchange"), SayProject::MenuProfilesExchange(), QString());

    QMenu *lists = addMenu(QStringLiteral("ListsMenu"), SayProject::MenuLists());
    addEntry(lists, QStringLiteral("MIListsNew"), SayProject::MenuListsNew(), QStringLiteral("Ctrl+L"));
    addEntry(lists, QStringLiteral("MIListsManage"), SayProject::MenuListsManage(),
             QStringLiteral("Ctrl+Shift+L"));
    lists->addSeparator();
    addEntry(lists, QStringLiteral("MIListsCodeGenerator"), SayProject::MenuListsCodeGenerator(), QString());

    QMenu *languages = addMenu(QStringLiteral("LanguagesMenu"), SayProject::MenuLanguages());
    addEntry(languages, QStringLiteral("MILanguagesNew"), SayProject::MenuLanguagesNew(),
             QStringLiteral("Ctrl+G"));
    addEntry(languages, QStringLiteral("MILanguagesManage"), SayProject::MenuLanguagesManage(),
             QStringLiteral("Ctrl+Shift+G"));

    QMenu *admin = addMenu(QStringLiteral("AdminMenu"), Say1::MenuAdmin());
    addEntry(admin, QStringLiteral("MIAdminGeneralSettings"), Say1::MenuAdminGeneralSettings(),
             QStringLiteral("Ctrl+,"));
    addEntry(admin, QStringLiteral("MIAdminLogs"), Say1::MenuAdminLogs(), QString());

    QMenu *assistance = addMenu(QStringLiteral("AssistanceMenu"), Say1::MenuAssistance());
    addEntry(assistance, QStringLiteral("MIAssistanceAbout"), Say1::MenuAssistanceAbout(),
             QStringLiteral("Ctrl+I"));
    addEntry(assistance, QStringLiteral("MIAssistanceUpdates"), Say1::MenuAssistanceChkUpdates(), QString());
    addEntry(assistance, QStringLiteral("MIAssistanceCustServ"), Say1::MenuAssistanceCustServ(),
             QStringLiteral("Ctrl+H"));
}

void MenuBarMain::setCommands(const QHash<QString, Command> &commands)
{
    installedCommands() = commands;
}

MenuBarMain::~MenuBarMain()
{
    // The menus have no parent, and the bars they are added to do not own them, so they are
    // deleted here. The QPointer skips any menu that is already gone.
    for (const QPointer<QMenu> &menu : std::as_const(m_menus))
        delete menu.data();
}

QMenu *MenuBarMain::addMenu(const QString &name, const QString &title)
{
    // Left without a parent, so one menu can be added to the bars of many windows at once.
    auto *menu = new QMenu(title);
    menu->setObjectName(name);
    m_menus.append(menu);
    return menu;
}

QAction *MenuBarMain::addEntry(QMenu *menu, const QString &name, const QString &text, const QString &shortcut,
                               bool (*handler)())
{
    QAction *action = menu->addAction(text);
    action->setObjectName(name);
    // Entries given an empty string, such as MIMailArchive, get no shortcut.
    if (!shortcut.isEmpty())
        action->setShortcut(QKeySequence(shortcut));
    // A menu entry keeps its shortcut working in every window that shows the menu bar.
    action->setShortcutContext(Qt::ApplicationShortcut);
    // A command is looked up when the entry is chosen, so it does not matter which came first.
    connect(action, &QAction::triggered, this, [name, handler] {
        // An entry's own handler wins over an installed command. When the name has no command,
        // value() yields a null pointer and choosing the entry does nothing.
        if (handler)
            handler();
        else if (const Command command = installedCommands().value(name))
            command();
    });
    return action;
}

QList<QMenu *> MenuBarMain::menus() const
{
    QList<QMenu *> result;
    // A menu deleted meanwhile shows up in the list as nullptr.
    for (const QPointer<QMenu> &menu : m_menus)
        result.append(menu.data());
    return result;
}

QAction *MenuBarMain::action(const QString &name) const
{
    // Entries are children of their menu (the edit submenu's of the Redidaza menu too).
    for (const QPointer<QMenu> &menu : m_menus) {
        if (menu) {
            if (auto *found = menu->findChild<QAction *>(name))
                return found;
        }
    }
    return nullptr;
}

QMenuBar *MenuBarMain::installOn(QWidget *window)
{
    QMenuBar *bar = nullptr;
    // A QMainWindow places the bar itself through setMenuBar.
    if (auto *main = qobject_cast<QMainWindow *>(window)) {
        bar = new QMenuBar(main);
        main->setMenuBar(bar);
    } else {
        bar = new QMenuBar(window);
        // Without a layout, the bar stays an unmanaged child widget of the window.
        if (window->layout())
            window->layout()->setMenuBar(bar);
    }
    bar->setObjectName(QStringLiteral("MenuBarMain"));
    // Only the six top-level menus are added; the edit submenu arrives inside the Redidaza menu.
    for (const QPointer<QMenu> &menu : std::as_const(m_menus)) {
        if (menu)
            bar->addMenu(menu.data());
    }
    bar->setVisible(true);
    return bar;
}
