#pragma once

#include <QList>

class QLabel;
class QScrollArea;
class QWidget;

// A notice's message read and copied with the keyboard as with the mouse.
namespace App {

// Lets the owner copy the message of a notice window with the keyboard, whatever control of the window has
// the focus: Select All (Ctrl+A) selects the whole message, Copy (Ctrl+C) copies what is selected of it,
// or all of it when nothing is; neither takes the keyboard from the control that has it. Within the window
// these keys go to the message rather than to the menu's Edit entries, which act on the focused control (a
// button here). The mouse selects as before.
void makeMessageCopyable(QWidget *window, QLabel *message);

// The message of a notice window: a word-wrapped label (LMessage) in a frameless area of its own
// (LMessageArea, in parent) that scrolls it vertically where it is taller than the area, and takes no tab
// stop until it does; the message is copyable (makeMessageCopyable()). The area is returned, the label
// through *message.
QScrollArea *newMessageArea(QWidget *window, QWidget *parent, QLabel **message);

// The keyboard order of a notice window: its buttons in the order given, then the area its message scrolls in
// (LMessageArea below window; a tab stop only while its text scrolls), then the first button again. The first
// button is the one that abandons or only informs: from the message, whether the tab key or a click put the
// keyboard there, the tab key leads to it before any button that acts.
void orderNoticeKeys(QWidget *window, const QList<QWidget *> &buttons);

} // namespace App
