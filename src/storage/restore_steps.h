#pragma once

#include "storage/backup.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The steps that a restore from the settings window and a start's completion of a restore cut short have
// in common: where a restore's files lie, which files are whole, the live files locked together and the
// restored content copied into them, and the moves of files that a start makes, each told as it is made.
namespace zelt::storage {

// Workspace/Databases/Restore.pending: while it exists, a restore has been committed to and is unfinished.
QString restoreMarkerPath();
// The private copy of a file that a restore brings in: the live file's path + ".restore-new".
QString restoreCopyPath(DatabaseFile file);
// Removes every private copy a restore made, with the engine's files beside it.
void discardPreparedRestore();

namespace restoring {

// Whether the file at path is a whole database of the program as file; the reason when not ("it is
// missing" for a missing file) in *reason.
bool isWhole(const QString &path, DatabaseFile file, QString *reason = nullptr);

// The file names of paths, joined by ", ".
QString namesOf(const QStringList &paths);

struct Incoming;

// The live files of a restore, opened and write-locked together with the copies that go into them.
class LockedFiles
{
public:
    explicit LockedFiles(const QList<DatabaseFile> &files);
    ~LockedFiles();
    LockedFiles(const LockedFiles &) = delete;
    LockedFiles &operator=(const LockedFiles &) = delete;

    // Checks that the disk has room for the copies (roomForCopies()), then locks every live file, or none:
    // one that another program holds or that cannot be written refuses the whole restore before anything
    // has changed (a live file that the open made because it was missing, when createMissing allows that,
    // goes again). False with the reason in *error.
    bool lock(bool createMissing, QString *error);

    // Copies every copy into its live file, in order; false with the reason at the first that fails, and
    // what was written before it noted in *changed (when given), each file as a sentence of its own.
    bool copyAllIn(const WorkProgress &progress, QString *error, QStringList *changed = nullptr);

    // Lets go of every lock and connection.
    void release();

private:
    void releaseRefused();

    std::vector<std::unique_ptr<Incoming>> m_files;
};

// Whether the disk of the databases folder has room for what copying the private copies of files into
// their live files writes; the reason, with what the owner can do, in *error when not.
bool roomForCopies(const QList<DatabaseFile> &files, QString *error);

// Whether no live file of files is missing while a log of it stands in its place (logsOfAMissingFile()):
// the engine would delete such a log when a restore made the file for its backup. False when one is, with
// every such log and what to do with it in *error.
bool noLogsOfMissingFiles(const QList<DatabaseFile> &files, QString *error);

// Moves and removals of the files that a restore left, each told in the start's log (*done) as it is made,
// so that a start that fails later can tell what it changed before.
class Changes
{
public:
    explicit Changes(QStringList *done) : m_done(done) {}

    // Moves a database file with its side files to to. Its log is folded into it first where the engine
    // can, and side files that are still there move before the file itself: a crash in between never
    // leaves a log of its where another file will stand. The side files of a file that stands at to belong
    // to it, which is replaced, and go first; where nothing stands at to, a side file there belongs to the
    // file being moved (a restore moved a file part by part) and stays unless replaced. False with the
    // reason in *error.
    bool move(const QString &from, const QString &to, const QString &why, QString *error);

    // Removes a database file with its side files. False with the reason in *error.
    bool remove(const QString &path, const QString &why, QString *error);

private:
    void note(const QString &change);

    QStringList *m_done;
};

// A live file whose first page does not read (damaged, or cut within it) cannot take its copy in place;
// once the copies it needs are whole its content is not needed, so it is kept under a name of its own and
// the copy makes the file anew. A file that does not open for another reason (another program holds it,
// the program may not write it, the disk) is left to the locks, which tell so. False with the reason in
// *error.
bool keepLiveFilesThatDoNotOpen(const QList<DatabaseFile> &files, Changes &changes, QString *error);

} // namespace restoring
} // namespace zelt::storage
