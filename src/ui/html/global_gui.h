#pragma once

#include "ui/html/global_gui_data.h"

#include <QString>

class QPlainTextEdit;

// The HTML body tools of the mailing editors. Each tool is told which HTML body to work on by a target
// name ("WMain.Tab2TAMessageBodyHTML", "WMain.Tab7TAMessageBodyHTML", "WMain.Tab8TAMessageBodyHTML",
// "WAddTemplate.TAMessageBodyHTML", "WAddScheduledMailing.TAMessageBodyHTML", compared in this order);
// any other name, or a dialog that is not open, receives nothing. Every insertion is one edit through
// the area's own cursor, so the owning form sees a text change and one undo takes it back.
namespace GlobalGUI {

// Image, link, table and list: show the helper window modally, then build the snippet from Data and
// put it in place of the body's selection. True when Data held a fitting field list (and the snippet
// was inserted when the target is known); false on "Cancel", a text that does not fit, or a table or
// list over the size ceiling (refused with a notice, nothing inserted).
bool HTMLBodyInsertImage(const QString &target);
bool HTMLBodyInsertLink(const QString &target);
bool HTMLBodyInsertTable(const QString &target);
bool HTMLBodyInsertList(const QString &target);

// Inserts the page skeleton at the very top of the body; always true.
bool HTMLBuildStructure(const QString &target);
// Shows the colour picker starting at black; the chosen colour's "#RRGGBB" replaces the selection.
// False when the picker was cancelled.
bool HTMLBodyColourPicker(const QString &target);
// Asks for an HTML file (from the Desktop) and puts its text into the body: directly when the body is
// empty, else after the question Replace / Append / Cancel. A file that cannot be read (or is too
// large) gets a notice naming it and the reason, one of the program's own files a notice before it is
// read; the body stays unchanged. Always true.
bool HTMLBodyImportFile(const QString &target);

// Enables or disables the twelve HTML tool controls of the editor whose body tab panel is named panel;
// any other name changes nothing. The only code that switches these controls.
void HTMLOptionsController(const QString &panel, bool enabled);

} // namespace GlobalGUI

namespace zelt::ui::html {

// Puts text in place of area's selection (at the caret when nothing is selected) as one edit.
void insertAtSelection(QPlainTextEdit *area, const QString &text);

} // namespace zelt::ui::html
