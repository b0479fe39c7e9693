#pragma once

#include <QByteArray>
#include <QString>

// Small files and folder entries that must survive a crash or a power loss in a known state: each change
// is either there in full afterwards or not at all.
namespace zelt::platform {

// Writes bytes to path: a temporary file beside it, flushed to disk, renamed over path, the folder
// flushed. After a crash path holds its earlier content (or is missing) or all of bytes. False with the
// reason in *error.
bool writeFileDurably(const QString &path, const QByteArray &bytes, QString *error);

// Renames from to to (replacing what stands there) without flushing the folder; see syncFolder(). False
// with the reason in *error.
bool renameReplacing(const QString &from, const QString &to, QString *error);

// Removes the file (a missing one counts as removed) and flushes its folder. False with the reason in
// *error.
bool removeFileDurably(const QString &path, QString *error);

// A free name beside path for keeping a file instead of deleting it: path + "." + word + "-" + the date
// and time (and a number when that name is taken).
QString keptName(const QString &path, const QString &word);
// keptName() for a file that cannot be used: path + ".unreadable-" + the date and time.
QString unreadableName(const QString &path);

// Flushes a folder's entries (new, renamed and removed files) to disk. False with the reason in *error.
bool syncFolder(const QString &path, QString *error);

} // namespace zelt::platform
