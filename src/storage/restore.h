#pragma once

#include "storage/backup.h"
#include "storage/restore_steps.h"

#include <QString>
#include <QStringList>

// Restoring a backup generation into the six live database files, as one unit: after a crash at any point
// the next start finds the six files all as they were or all restored. The live files are never renamed
// or removed (another program may hold them open): the database engine copies the restored content into
// each of them under its write lock.
//
// A restore exists for damaged data, so it is built to survive damage: before it commits, every page the
// copy into the live files will read is read and authenticated, and after it commits nothing is needed
// that a start cannot make again from the generation its marker names.
namespace zelt::storage {

// The first step: copies the six backup files of the generation to private copies beside the live files
// and checks that each is a whole database of the program (checkWholeDatabase()), flushed to disk,
// reporting each file done. On failure the copies are removed and false returned with the reason, which
// names the file; the live files were never touched. Needs no connection of the program, so it may run
// on any thread.
bool prepareRestore(int generation, const WorkProgress &progress, QString *error);
// What prepareRestore() left is removed by discardPreparedRestore() (storage/restore_steps).

enum class RestoreOutcome
{
    Restored,       // the six live files hold the generation
    NothingChanged, // refused before anything was written (a file held or not writable, too little room)
    Unfinished,     // cut after the restore was committed to: the next start finishes it
};

// The second step, with the program's own connections to the live files closed: opens each live file and
// takes its write lock (waiting a while for another program that holds it), checks that the disk has
// room for what the copies write, writes the marker that commits the restore and names the generation
// (Workspace/Databases/Restore.pending), copies each private copy's content into its live file in one
// durable transaction (a live file with pages that no longer read is emptied first: its old content is
// not needed), removes the marker and then the copies. The reason of a refusal or of an unfinished
// restore, with what the owner can do, is in *error.
RestoreOutcome restorePreparedFiles(int generation, const WorkProgress &progress, QString *error);

// Start-up, before the six files are created, opened or connected: makes a restore that a crash cut short
// whole. With its marker, the restore is finished: a copy that is missing or not whole is made again from
// the generation the marker names, then all six live files are locked before any is written. Without
// it, copies left by a restore that never committed are removed. Files set aside by an earlier version's
// restore are put back or removed, each only where the result is a whole database and the owner's only
// copy of a file is kept (storage/earlier_restore). Each thing done is described in *done; a file put back
// although it is no whole database (it was the only copy of its database) is told in *damaged, with what
// the owner can do. False when the six files cannot be made whole now (a file the restore needs is gone,
// another program holds a file): then *problem names the file, the reason and what the owner can do, and
// nothing has been changed but what *done tells.
bool finishInterruptedRestore(QStringList *done, QStringList *damaged, QString *problem);

} // namespace zelt::storage
