#pragma once

#include <QFileDialog>
#include <QString>

#include <memory>

class QWidget;

// Every file dialog of the program is made here, and every path the owner chooses is checked here
// before anything reads or writes it.
//
// A file dialog is Qt's own (never the platform's), and it names the type of a file and picks its icon
// from the file's name and from what stat() tells (file or folder) alone. Qt's defaults read each shown
// file's first bytes to name its type, and on POSIX a process that opens and closes any descriptor of a
// file drops every lock it holds on it, the database engine's included: a dialog showing the databases'
// folder would let another program's next read delete the running program's write-ahead logs. The
// dialog's list, its completer and its side bar all take their types and icons from that one model.
// The same holds for the file dialogs Qt makes inside its own dialogs (the print dialog's output file
// browser), through watchFileDialogs().
namespace zelt::app {

// From now on, for the whole process: every file dialog, also one Qt makes by itself, is Qt's own and
// names types from the name alone from the moment it makes its widgets, before the event loop hands it
// a folder's listing. The program's start calls it once; later calls do nothing.
void watchFileDialogs();

// What a file dialog asks for.
enum class FileChoice
{
    OpenFile,     // an existing file
    SaveFile,     // a file to write; an existing one is replaced after the dialog's question
    AppendToFile, // a file to write; an existing one is appended to, so the dialog asks nothing
    Folder,       // an existing folder; only folders are shown
};

// A file dialog of parent for choice, with title (Qt's own caption when empty), not yet shown. The
// name-only types are in place before it reads any folder of the caller's; set the folder, a suggested
// name and any labels, then run it with chosenPath().
std::unique_ptr<QFileDialog> newFileDialog(QWidget *parent, FileChoice choice,
                                           const QString &title = QString());

// Shows dialog modal and returns the chosen path; empty when it was cancelled.
QString chosenPath(QFileDialog &dialog);

// Whether path reaches one of the running program's own files (storage::liveFileAt): then the plain
// one-button notice naming that file is shown over parent (application-modal without one) and true is
// returned, and the caller reads and writes nothing. Opens no file.
bool refuseLiveFile(QWidget *parent, const QString &path);

} // namespace zelt::app
