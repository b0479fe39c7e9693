#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Database files that their owner may replace while the program runs, such as a file made anew over which
// a backup is copied. The copy comes in place (the same file, its bytes replaced) or by a rename (another
// file under the name). The program's connections still hold the file that they opened, with its log and
// shared-memory file, and a write through them would damage the copy: so every write to a guarded file (a
// transaction's start and its commit, a statement outside a transaction) first checks that the file under
// its path is still the one guarded, and refuses when it is not. Callable from any thread.
namespace zelt::sql {

// Guards the file at path as it is now: its device and inode, and the salt at its start, which every file
// gets at random when it is made. False when the file cannot be looked at (it is not guarded then).
bool guardAgainstReplacement(const QString &path);
// Stops guarding every file; a watcher already told may be told again about files guarded later.
void stopGuardingFiles();
// Whether the file at path is guarded.
bool isGuarded(const QString &path);

// Whether the guarded file at path has been replaced, looked at now: it is gone, another file stands
// under its name, or its start has another salt. A file found replaced stays so until the guards go.
// False for a file that is not guarded. With tell, the watcher hears of the first file found replaced.
bool wasReplaced(const QString &path, bool tell = true);
// Whether the write-ahead log beside the guarded file at path is the one that stood there when the file was
// guarded (its connections' own), not another file's log put in its place since, with a copy of that file.
bool isGuardedFilesOwnLog(const QString &path);

// The guarded files found replaced, each looked at now, without telling the watcher.
QStringList replacedFiles();

// Told once, on the thread that found it, of the first guarded file found replaced by a write's check or
// by wasReplaced(path, true). One watcher; an empty one removes it.
void setReplacementWatcher(std::function<void(const QString &path)> watcher);

} // namespace zelt::sql
