#pragma once

#include "storage/database_files.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// Whether a database file of the program is whole, told without writing to it or beside it, and what the
// owner can do by hand about a live file that the start cannot use.
namespace zelt::storage {

// Whether a file that no connection of the program has open (a backup, a restore's copy, a leftover set
// aside, a live file at the start) is a whole database of the program as file: not empty, it opens with the
// database key, every page it holds (with a log beside it taken in) is there, is no page of zeros, reads and
// authenticates (also those no query reaches), the engine's quick check passes and every table it has had
// since its first layout is there (sql::holdsEveryPage()). The file is looked at as it stands
// (sql::OpenMode::Look): nothing is written to it, and no side file is made, changed or removed beside it.
// False with the reason in *error.
bool checkWholeDatabase(const QString &path, DatabaseFile file, QString *error);

// What the start finds a live database file to be.
enum class LiveFileState
{
    Missing,     // there is none
    Whole,       // it opens with its log, its pages are all there (none of zeros), and so are its tables
    Empty,       // it is empty, or a database without any table (what a first start cut short leaves)
    Foreign,     // none of the tables of its kind: another database's file, or a damaged one
    Unreadable,  // damaged, cut short (with its log), with another file's log, or made with another key
    Unreachable, // it cannot be read now: no permission, an input or output error
};

struct LiveFileFinding
{
    LiveFileState state = LiveFileState::Missing;
    QString reason; // what is wrong, for every state but Missing and Whole
    int code = 0;   // the engine's result code, for Unreachable
};

// Looks at the live file of file as it stands, with its write-ahead log or journal, writing nothing to it or
// beside it: whether it is there, opens with the key, holds every page it will hold with its log taken in (in
// the file or in its log, none of them all zeros) and has the tables of its first layout. Reads its first
// pages and its schema only through the key (and the bytes of every page its header counts without it),
// unless a log stands beside it: then every page up to the file's length with the log taken in, and the
// engine's integrity check runs (sql::holdsEveryPage()).
LiveFileFinding lookAtLiveFile(DatabaseFile file);

// The names of the entries beside the live file of file that stand where the database engine keeps its
// side files (-wal, -shm, -journal) but are no files (a folder, a link that leads to none): with one there
// the engine can neither open nor make the file.
QStringList sideEntriesThatAreNoFiles(DatabaseFile file);

// What the owner is told about the logs that stand beside the live file of file while the file itself is
// missing (sql::logsBeside()): each log holds changes that the file, wherever it was moved, lacks without it,
// so it was left where it is and no database was made in the file's place; it is to be put back beside the
// moved file under that file's name followed by the log's ending before that file is opened, or, where the
// file is lost, moved out of the databases folder (what the start does then is the caller's to add). Empty
// when no log with content stands there.
QString logsOfAMissingFile(DatabaseFile file);

// "a", "a and b", "a, b and c".
QString joinedWithAnd(QStringList items);

// One backup generation's file of a database.
struct BackupOfFile
{
    int generation = 0;
    QString path;
    QDateTime made;
    bool whole = false;
    QString reason; // why it is no whole database
};

// The backup files of a database.
struct BackupsOfFile
{
    QList<BackupOfFile> found; // those that are there, newest generation first
    // Why it cannot be told whether a backup file is there (the backups folder cannot be read: a folder
    // that cannot be read is no empty one); empty when it can.
    QString untold;
};

// The backup files of file that are there, newest generation first, each read whole (checkWholeDatabase()).
BackupsOfFile backupsOf(DatabaseFile file);

// Whether one of the backups is a whole database.
bool anyWhole(const BackupsOfFile &backups);

// A live file that the start cannot use (it is damaged, cut short, emptied, another database's, or made
// with another key) and leaves untouched.
struct UnusableFile
{
    DatabaseFile file = DatabaseFile::UserProfiles;
    QString finding;       // what is wrong with it and that it was left untouched, in whole sentences
    BackupsOfFile backups; // as backupsOf() reads them
};

// The start's notice about the live files it cannot use, with what the owner can do by hand: with the
// program ended, each file and the side files beside it moved out of the databases folder (whether they are
// worth keeping said), then either a whole backup's file copied in its place (both named by their whole
// paths; this brings back that file alone) or the program started (it makes the database anew and empty)
// and a generation restored in the settings window (this brings back all six databases as they were at that
// backup, and what changed since in the others is lost). Each whole backup is named with the time it was
// made and the caption of the restore button of its generation, or why the settings window cannot restore
// that generation (a backup file of it missing or no whole database). Several files come with how many and
// which first, each in a paragraph of its own, and a last paragraph on the one restore that serves them all.
QString restoreByHandAdvice(const QList<UnusableFile> &files);
// The advice alone for one live file that is no whole database, with its backups read here.
QString restoreByHandAdvice(DatabaseFile file);

// "it cannot be told whether <file> was made anew at a start: its mark cannot be read (<why>)".
QString markUnread(DatabaseFile file, const QString &why);

// What the owner is told about live files that the start made anew and empty while whole backups of them
// exist (Databases::FilesMadeAnew()): which files, what waits until a backup is restored or the owner goes
// on with them, and how to get their content back, with what each way brings back. A file of marksUnread
// (whose mark could not be read, with why) is told apart: it cannot be told whether it was made anew, and
// no way that overwrites it is offered.
QString madeAnewAdvice(const QList<DatabaseFile> &files, const QMap<DatabaseFile, QString> &marksUnread = {});

} // namespace zelt::storage
