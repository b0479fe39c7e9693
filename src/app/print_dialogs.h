#pragma once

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

} // namespace zelt::app
