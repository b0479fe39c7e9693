#pragma once

class QPrintDialog;
class QPrinter;
class QWidget;

// Every print dialog of the program is shown here. A print to a file never reaches one of the program's
// own files (refuseLiveFile()): Qt's print dialog opens the typed output file for appending and closes it
// again to see whether it may write there, before it closes, and the printer then writes over it.
namespace zelt::app {

// Shows the print dialog for printer over parent (window-modal there; application-modal without one)
// and tells whether the owner confirmed it and printer may print now. An output file that is one of the
// program's own files is refused with the notice naming it as the owner confirms, before Qt's dialog
// looks at the file, and the dialog stays open for another choice; a printer whose output is one of them
// all the same (by a way past the dialog's Print button) is not handed back either.
bool choosePrinter(QPrinter &printer, QWidget *parent = nullptr);

namespace detail {

// The private slot of Qt's print dialog behind its Print button (Qt 6.4) that runs Qt's own checks of
// the output file (QUnixPrintWidgetPrivate::checkFields(): a folder, a file it cannot write, the question
// before replacing one), which open that file, and accepts the dialog when they pass.
inline constexpr char kQtChecksSlot[] = "_q_checkFields()";

// Puts the refusal of an output file of the program's own before Qt's checks at dialog's Print button,
// when qtChecks names the slot that runs them there; otherwise Qt's checks stay as they are (and
// choosePrinter() checks the printer after the dialog all the same). choosePrinter() calls it.
void refuseOwnOutputFileFirst(QPrintDialog &dialog, const char *qtChecks = kQtChecksSlot);

} // namespace detail

} // namespace zelt::app
