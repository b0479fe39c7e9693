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
// Through watchFileDialogs() the same holds for every file system model of the process, also those Qt
// makes inside its own dialogs (the completer of the print dialog's output file field, the file dialog
// behind its "..." button).
//
// No file dialog deletes, renames or moves one of the program's own files in use, or a folder holding
// one, nor gives a file the name of one (by its context menu, its keys, editing a name in place or a
// drop): the attempt shows a notice that names what was refused (the file, the folder and the file it
// holds, or the name) and changes nothing. While a name is being edited, and until a refusal's notice
// has been answered, the dialog accepts nothing, and a refused renaming leaves it with nothing chosen.
// Nor does a dialog accept one of the program's own files: it shows the notice and stays open.
namespace zelt::app {

// From now on, for the whole process: every file dialog, also one Qt makes by itself, is Qt's own,
// names types from the name alone from the moment it makes its widgets, before the event loop hands it a
// folder's listing, and keeps the program's own files from being deleted, renamed or moved; every other
// file system model (a completer's) names types from the name alone before it takes in a folder's
// listing. The program's start calls it once; later calls do nothing.
void watchFileDialogs();

namespace detail {

// The private slot of Qt's file dialog that deletes the files selected in its views (Qt 6.4).
inline constexpr char kQtDeletionSlot[] = "_q_deleteCurrent()";
// The private slot of Qt's file dialog that a view's activation reaches: it enters a folder or accepts a
// file (Qt 6.4).
inline constexpr char kQtActivationSlot[] = "_q_enterDirectory(QModelIndex)";

// Keeps dialog from deleting, renaming or moving the program's own files, and from accepting while a
// name is being edited; qtDeletion and qtActivation name Qt's private slots of the deletion and of a
// view's activation, whose triggers are taken over. A dialog without either slot is made read-only, so
// that nothing is deleted, renamed or moved in it. Done once per dialog; newFileDialog() and
// watchFileDialogs() call it.
void guardLiveFiles(QFileDialog &dialog, const char *qtDeletion = kQtDeletionSlot,
                    const char *qtActivation = kQtActivationSlot);

} // namespace detail

// What a file dialog asks for.
enum class FileChoice
{
    OpenFile,     // an existing file
    SaveFile,     // a file to write; an existing one is replaced after the dialog's question
    AppendToFile, // a file to write; an existing one is appended to, so the dialog asks nothing
    Folder,       // an existing folder; only folders are shown
};

// A file dialog of parent for choice, with title (Qt's own caption when empty), not yet shown. The
// name-only types and the guard of the program's own files are in place before it reads any folder of
// the caller's; set the folder, a suggested name and any labels, then run it with chosenPath().
std::unique_ptr<QFileDialog> newFileDialog(QWidget *parent, FileChoice choice,
                                           const QString &title = QString());

// Shows dialog modal and returns the chosen path; empty when it was cancelled.
QString chosenPath(QFileDialog &dialog);

// Whether path reaches one of the running program's own files (storage::liveFileAt): then the plain
// one-button notice naming that file is shown over parent (application-modal without one) and true is
// returned, and the caller reads and writes nothing. Opens no file.
bool refuseLiveFile(QWidget *parent, const QString &path);

} // namespace zelt::app
