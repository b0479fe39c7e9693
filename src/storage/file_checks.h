#pragma once

#include "storage/database_files.h"

#include <QDateTime>
#include <QList>
#include <QString>

// Whether a database file of the program is whole, told without writing to it or beside it, and what the
// owner can do by hand about a live file that the start cannot use.
namespace zelt::storage {

// Whether a file that no connection of the program has open (a backup, a restore's copy, a leftover set
// aside, a live file at the start) is a whole database of the program as file: not empty, it opens with the
// database key, every page reads and authenticates (also those no query reaches), the engine's quick check
// passes and every table it has had since its first layout is there. The file is looked at as it stands
// (sql::OpenMode::Look): nothing is written to it, and no side file is made, changed or removed beside it.
// False with the reason in *error.
bool checkWholeDatabase(const QString &path, DatabaseFile file, QString *error);

// What the start finds a live database file to be.
enum class LiveFileState
{
    Missing,     // there is none
    Whole,       // it opens with its log, every page its header counts is there, and so are its tables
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
// beside it: whether it is there, opens with the key, holds every page its header counts (in the file or in
// its log) and has the tables of its first layout. Reads its first pages and its schema only, unless a log
// stands beside it: then every page, with the log taken in, and the engine's integrity check runs
// (sql::holdsEveryPage()).
LiveFileFinding lookAtLiveFile(DatabaseFile file);

// One backup generation's file of a database.
struct BackupOfFile
{
    int generation = 0;
    QString path;
    QDateTime made;
    bool whole = false;
    QString reason; // why it is no whole database
};

// The backup files of file that are there, newest generation first, each read whole (checkWholeDatabase()).
QList<BackupOfFile> backupsOf(DatabaseFile file);

// Whether one of the backups is a whole database.
bool anyWhole(const QList<BackupOfFile> &backups);

// What the owner can do by hand about the live file of file when the start cannot use it (it is damaged,
// cut short, emptied, another database's, or made with another key): with the program ended, the file and
// the side files beside it moved out of the databases folder, then either a whole backup's file copied
// in its place or the program started (it makes the database anew and empty) and the generation restored
// in the settings window. Each whole backup is named with the time it was made and the caption of its
// restore button in the settings window. The steps come first, the folder is named once.
QString restoreByHandAdvice(DatabaseFile file, const QList<BackupOfFile> &backups);
// The same, with the backups read here.
QString restoreByHandAdvice(DatabaseFile file);

} // namespace zelt::storage
