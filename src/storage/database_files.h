#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The six encrypted database files and where they and their backups live.
namespace zelt::storage {

enum class DatabaseFile
{
    UserProfiles,     // UserProfiles.db: UserProfiles
    MailingLists,     // MailingLists.db: Lists
    MailingTemplates, // MailingTemplates.db: Templates
    Scheduler,        // Scheduler.db: Redidaza, Statistics
    MailingLanguages, // MailingLanguages.db: Languages
    MailArchive,      // MailArchive.db: Archive, CommandMails
};

// The six files in the order above.
const QList<DatabaseFile> &allDatabaseFiles();
// The file name, e.g. "UserProfiles.db".
QString databaseFileName(DatabaseFile file);
// Workspace/Databases.
QString databaseFolder();
// Workspace/Databases/Backups.
QString backupFolder();
// Absolute path of the live file.
QString databaseFilePath(DatabaseFile file);
// Absolute path of backup generation n (1 newest to 3 oldest): the file name + ".backup" + n.
QString backupFilePath(DatabaseFile file, int generation);

// The order in which the six files are backed up and restored: UserProfiles, MailingLists, MailArchive,
// MailingLanguages, MailingTemplates, Scheduler.
const QList<DatabaseFile> &backupOrder();

// The first file of the six whose backup of that generation is missing, in backup order; nothing when
// the generation is complete.
std::optional<DatabaseFile> missingBackupFile(int generation);

// Removes a database file together with the journal files the engine may keep beside it.
void removeDatabaseFile(const QString &path);

// The endings of the journal files the engine may keep beside a database file: -wal, -shm, -journal.
const QStringList &databaseSideFileEndings();

} // namespace zelt::storage
