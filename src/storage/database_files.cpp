/*
 * Names the six database files and builds their live and backup paths under the workspace's
 * Databases folder. Two fixed lists give the order for going over all files and the order for
 * backups and restores. The same paths serve the removal of a file with its journal files and the
 * check that a backup generation is complete.
 */
#include "storage/database_files.h"

#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zelt::storage {

const QList<DatabaseFile> &allDatabaseFiles()
{
    // Listed in the enum's order; callers that go over this list handle the files in that order.
    static const QList<DatabaseFile> files = {
        DatabaseFile::UserProfiles, DatabaseFile::MailingLists,     DatabaseFile::MailingTemplates,
        DatabaseFile::Scheduler,    DatabaseFile::MailingLanguages, DatabaseFile::MailArchive,
    };
    return files;
}

QString databaseFileName(DatabaseFile file)
{
    switch (file) {
    case DatabaseFile::UserProfiles:
        return QStringLiteral("UserProfiles.db");
    case DatabaseFile::MailingLists:
        return QStringLiteral("MailingLists.db");
    case DatabaseFile::MailingTemplates:
        return QStringLiteral("MailingTemplates.db");
    case DatabaseFile::Scheduler:
        return QStringLiteral("Scheduler.db");
    case DatabaseFile::MailingLanguages:
        return QStringLiteral("MailingLanguages.db");
    case DatabaseFile::MailArchive:
        return QStringLiteral("MailArchive.db");
    }
    // Reached only for a value outside the enum, giving an empty name.
    return {};
}

QString databaseFolder()
{
    return QDir(platform::workspaceFolder()).filePath(QStringLiteral("Databases"));
}

QString backupFolder()
{
    return QDir(databaseFolder()).filePath(QStringLiteral("Backups"));
}

QString databaseFilePath(DatabaseFile file)
{
    return QDir(databaseFolder()).filePath(databaseFileName(file));
}

QString backupFilePath(DatabaseFile file, int generation)
{
    // UserProfiles with generation 2 gives Databases/Backups/UserProfiles.db.backup2; the
    // generation is not range-checked here.
    return QDir(backupFolder())
        .filePath(databaseFileName(file) + QStringLiteral(".backup") + QString::number(generation));
}

const QList<DatabaseFile> &backupOrder()
{
    static const QList<DatabaseFile> order = {DatabaseFile::UserProfiles,     DatabaseFile::MailingLists,
                                              DatabaseFile::MailArchive,      DatabaseFile::MailingLanguages,
                                              DatabaseFile::MailingTemplates, DatabaseFile::Scheduler};
    return order;
}

const QStringList &databaseSideFileEndings()
{
    static const QStringList endings = {QStringLiteral("-wal"), QStringLiteral("-shm"),
                                        QStringLiteral("-journal")};
    return endings;
}

void removeDatabaseFile(const QString &path)
{
    // The results of the removals are not checked, so a file or side file that is not there is
    // passed over.
    QFile::remove(path);
    for (const QString &ending : databaseSideFileEndings())
        QFile::remove(path + ending);
}

std::optional<DatabaseFile> missingBackupFile(int generation)
{
    // Files are checked in backup order, so the first gap in that order is reported; isFile also
    // fails when a folder stands in the backup's place.
    for (DatabaseFile file : backupOrder()) {
        if (!QFileInfo(backupFilePath(file, generation)).isFile())
            return file;
    }
    return std::nullopt;
}

} // namespace zelt::storage
