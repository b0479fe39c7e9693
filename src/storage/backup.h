#pragma once

#include "storage/database_files.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace zelt::storage {

class DatabaseSet;

// Days between backups for a DatabaseBackupInterval value: 1, 7, 14 or 30 for 1-4; nothing for 0
// (backups off) and for values outside 0-4.
std::optional<int> backupIntervalDays(qint64 interval);

// Whether a backup is due at now: backups are on and now is not earlier than the last backup plus the
// interval. A missing or unreadable last date counts as due.
bool isBackupDue(qint64 interval, const QString &lastBackup, const QDateTime &now);

// Writes a new backup generation of the six files through the open set, in the order UserProfiles,
// MailingLists, MailArchive, MailingLanguages, MailingTemplates, Scheduler: each file is analysed,
// compacted and copied in a consistent state, and each copy is checked to open with the key. Only when
// all six copies are good are the generations rotated (.backup3 dropped, 2 -> 3, 1 -> 2, new -> 1), so
// a failure leaves the earlier generations complete. False with the reason in *error.
bool writeBackupGeneration(DatabaseSet &databases, QString *error);

// Whether a database file is usable: it opens with the database key and passes SQLite's quick check.
// False with the reason in *error.
bool checkDatabaseCopy(const QString &path, QString *error);

// The first file of the six whose backup of that generation is missing, in backup order; nothing when
// the generation is complete.
std::optional<DatabaseFile> missingBackupFile(int generation);

// Restoring a generation, in two steps around closing the connections. The first copies the six backup
// files of the generation to temporary names beside the live files and checks each copy; on failure the
// copies are removed and the live files were never touched. Nothing here needs a connection, so it may
// run on any thread.
bool prepareRestore(int generation, QString *error);
// Removes what prepareRestore() left (after a failure or when the restore is not carried out).
void discardPreparedRestore();
// The second step, with every connection to the live files closed: moves each live file together with
// its -wal and -shm files aside (a journal of the old file must never meet the restored one), renames
// the checked copy in, and removes the old files. Any failure puts the old files back, removes the
// copies and returns false with the reason.
bool swapInRestoredFiles(QString *error);

} // namespace zelt::storage
