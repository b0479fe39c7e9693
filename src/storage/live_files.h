#pragma once

#include <QString>
#include <QStringList>

// The files the running installation works in: the six database files and the settings database, each
// with its write-ahead log, its index and its rollback journal; the instance lock and the database key
// in System/; and the delivery engine's recipient journal beside the databases. A path the owner
// chooses (an import source, an attachment, an export or a save target) must never be one of them:
// reading one would drop the database engine's locks on it, writing one would damage the owner's data.
namespace zelt::storage {

// The live files' paths (also those that do not exist at the moment, like a journal between writes).
QStringList liveFilePaths();

// The live file that path reaches, by whatever way (its own name, another name of the same file, a
// symbolic link, a folder named through ".."): that file's path as liveFilePaths() names it; empty
// when path reaches none. Opens no file: an existing file is told by its device and inode, a path that
// does not exist yet by its folder's device and inode and its name.
QString liveFileAt(const QString &path);

// The live file that a deletion or a renaming of path would take along: liveFileAt(path) or, when path
// is a folder, the first live file at any depth below it (also one that does not exist at the moment,
// whose place is there). Empty when there is none. Opens no file.
QString liveFileWithin(const QString &path);

// liveFileAt() for a path the owner chose: when it reaches a live file, a warning under routine tells
// that the choice was refused (a choice is no fault of the program, so nothing is shown for it here).
QString liveFileOfChoice(const QString &routine, const QString &path);

} // namespace zelt::storage
