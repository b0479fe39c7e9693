#pragma once

#include "storage/database_files.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace zelt::storage {

class DatabaseSet;

// Days between backups for a DatabaseBackupInterval value: 1, 7, 14 or 30 for 1-4; nothing for 0
// (backups off) and for values outside 0-4.
std::optional<int> backupIntervalDays(qint64 interval);

// Whether a backup is due at now: backups are on and now is not earlier than the last backup plus the
// interval. A missing or unreadable last date counts as due.
bool isBackupDue(qint64 interval, const QString &lastBackup, const QDateTime &now);

// How far a long piece of work has come: done out of total, called on the thread that does the work.
using WorkProgress = std::function<void(qint64 done, qint64 total)>;

// How long a copy waits for a lock that another program holds on a database file.
inline constexpr int kCopyBusyWaitMs = 10000;

// Writes a new backup generation of the six files through the open set (connections of the calling
// thread), in backup order: each file is analysed and compacted (skipped with a warning in the log when
// another program's lock refuses it), copied by the database engine in one consistent snapshot that
// other programs' readers do not hold up, checked to open with the key and pass the engine's quick check,
// and flushed to disk. Only when all six copies are good are the generations rotated as one unit
// (.backup3 dropped, 2 -> 3, 1 -> 2, new -> 1; a marker file names the step, so a start after a crash
// finishes it), so a failure leaves the earlier generations complete. False with the file and the reason
// in *error.
bool writeBackupGeneration(DatabaseSet &databases, const WorkProgress &progress, QString *error);

// Start-up, before the database files are opened: finishes a rotation of the generations that a crash
// cut short, from the step its marker names, and removes the copies of a backup that ended before its
// rotation began. A marker that names no step is set aside (renamed with platform::unreadableName()), so that
// it keeps no later backup from being made. Each thing done is described in *done. False with the reason in
// *error when something could not be finished or removed (the start may go on: the generations are as
// they were or rotated).
bool finishInterruptedBackup(QStringList *done, QString *error);

// The marker of a rotation under way: Workspace/Databases/Backups/Rotation.pending.
QString rotationMarkerPath();

} // namespace zelt::storage
