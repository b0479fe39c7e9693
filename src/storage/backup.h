#pragma once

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

} // namespace zelt::storage
