#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

// The application's menu bar: the six menus RedidazaMenu, ProfilesMenu, ListsMenu, LanguagesMenu,
// AdminMenu and AssistanceMenu with their entries, texts and shortcuts, built once. Every window shows
// the same menus: installOn() gives a window its own QMenuBar carrying the shared menus, so an entry
// behaves the same from whichever window it is chosen.
class MenuBarMain : public QObject
{
    Q_OBJECT

public:
    // The one instance; the first call builds the six menus.
    static MenuBarMain &instance();
    // Makes instance() answer with shared, built elsewhere in the process: a library loaded later, which
    // carries its own copy of this code, shows the program's menus and shortcuts instead of a second set
    // whose shortcuts would clash and whose commands were never handed in. Called before its first window.
    static void useInstance(MenuBarMain &shared);
    ~MenuBarMain() override;

    // Gives window a visible menu bar with the six menus: a QMainWindow's own menu bar, otherwise the
    // menu bar of the window's layout (or one placed at its top). Returns that menu bar.
    QMenuBar *installOn(QWidget *window);

    // The six menus in menu-bar order.
    QList<QMenu *> menus() const;
    // A menu entry by its name (MIRedidazaNew, EditUndo, FileQuit, ...), or nullptr.
    QAction *action(const QString &name) const;

    // The application's commands behind the entries, each under its entry's name (MIRedidazaNew,
    // FileQuit, ...); they live above the menus, so the application object hands them in at its start.
    // An entry runs the command installed under its name when it is chosen; the edit entries act here.
    using Command = bool (*)();
    static void setCommands(const QHash<QString, Command> &commands);

private:
    MenuBarMain();
    QMenu *addMenu(const QString &name, const QString &title);
    // An entry without a handler of its own runs the command installed under its name.
    QAction *addEntry(QMenu *menu, const QString &name, const QString &text, const QString &shortcut,
                      Command handler = nullptr);

    QList<QPointer<QMenu>> m_menus;
};
