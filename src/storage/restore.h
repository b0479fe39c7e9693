#pragma once

#include "storage/backup.h"

#include <QString>
#include <QStringList>

// Restoring a backup generation into the six live database files, as one unit: after a crash at any point
// the next start finds the six files all as they were or all restored. The live files are never renamed
// or removed (another program may hold them open): the database engine copies the restored content into
// each of them under its write lock.
namespace zelt::storage {

// The first step: copies the six backup files of the generation to private copies beside the live files,
// checks each copy (it opens with the key and passes the quick check) and flushes it to disk, reporting
// each file done. On failure the copies are removed and false returned with the reason; the live files
// were never touched. Needs no connection of the program, so it may run on any thread.
bool prepareRestore(int generation, const WorkProgress &progress, QString *error);
// Removes what prepareRestore() left.
void discardPreparedRestore();

enum class RestoreOutcome
{
    Restored,       // the six live files hold the generation
    NothingChanged, // refused before anything was written (another program holds a file): copies removed
    Unfinished,     // cut after the restore was committed to: the next start finishes it
};

// The second step, with the program's own connections to the live files closed: opens each live file and
// takes its write lock (waiting a while for another program that holds it), writes the marker that commits
// the restore (Workspace/Databases/Restore.pending), copies each private copy's content into its live file
// in one durable transaction, removes the marker and then the copies. The reason of a refusal or of an
// unfinished restore is in *error.
RestoreOutcome restorePreparedFiles(const WorkProgress &progress, QString *error);

// Start-up, before the six files are created, opened or connected: makes a restore that a crash cut short
// whole. With its marker, the restore is finished from its checked copies; without it, copies left by a
// restore that never committed are removed. Files set aside by an earlier version's restore are put back
// when that restore had not swapped in every file, else removed. Each thing done is described in *done.
// False when the six files cannot be made whole now (a copy is missing or fails its check, another program
// holds a file): then *problem names the file and the reason, and nothing more has been changed.
bool finishInterruptedRestore(QStringList *done, QString *problem);

// Workspace/Databases/Restore.pending: while it exists, a restore has been committed to and is unfinished.
QString restoreMarkerPath();
// The private copy of a file that a restore brings in: the live file's path + ".restore-new".
QString restoreCopyPath(DatabaseFile file);

} // namespace zelt::storage
