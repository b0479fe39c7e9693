#pragma once

#include <QString>
#include <QStringList>

namespace zelt::test {

// What a user does to another program's windows on the tests' X display (the one xvfb-run gives,
// $DISPLAY): the program runs there with Qt's X11 platform, and its top-level windows are found by the
// process that shows them. There is no window manager, so this does what one does for a click.

// Whether the X display can be reached.
bool desktopAvailable();

// The titles of the windows process pid shows on the display.
QStringList shownWindowTitles(qint64 pid);

// Gives the keyboard focus to process pid's window of that title, as a click into it does; false when
// it shows no such window.
bool focusWindow(qint64 pid, const QString &title);

// Presses and lets go a key while process pid's window of that title has the keyboard: the press and the
// release reach the program from the display as a key of its keyboard does, at the window with the focus
// (sent there as events; the display's test extension is not used). keys names the key as X does
// ("Return", "Escape", "Tab", "space", "a"), after "Control+" when that is held with it. False when that
// window does not have the keyboard focus of the display (a key pressed then would not reach it) or a name
// is unknown.
bool pressKey(qint64 pid, const QString &title, const QString &keys);

// Asks process pid's window of that title to close, as its close box does (the window manager's close
// request); false when it shows no such window.
bool closeWindow(qint64 pid, const QString &title);

} // namespace zelt::test
