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

// Asks process pid's window of that title to close, as its close box does (the window manager's close
// request); false when it shows no such window.
bool closeWindow(qint64 pid, const QString &title);

} // namespace zelt::test
