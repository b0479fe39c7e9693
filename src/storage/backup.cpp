#include "storage/backup.h"

#include "platform/paths.h"
#include "platform/secret_keys.h"
#include "storage/database_set.h"
#include "storage/date_time.h"

#include <QFile>
#include <QFileInfo>

namespace zelt::storage {
namespace {

// The order in which the files are backed up.
const QList<DatabaseFile> &backupOrder()
{
    static const QList<DatabaseFile> order = {DatabaseFile::UserProfiles,     DatabaseFile::MailingLists,
                                              DatabaseFile::MailArchive,      DatabaseFile::MailingLanguages,
                                              DatabaseFile::MailingTemplates, DatabaseFile::Scheduler};
    return order;
}

QString newCopyPath(DatabaseFile file)
{
    return backupFilePath(file, 1) + QStringLiteral("-new");
}

// Removes a database file together with the journal files SQLite may keep beside it.
void removeDatabaseFile(const QString &path)
{
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
}

QString engineError(const sql::Connection &connection)
{
    return QString::number(connection.errorCode()) + QStringLiteral(": ") + connection.errorMessage();
}

// Copies the live file while nothing can change it. In WAL mode committed pages may sit in the -wal file;
// a TRUNCATE checkpoint moves them all into the main file and empties the log. Holding the write lock
// afterwards keeps other connections from committing (and so from checkpointing anything new) while the
// main file is copied; an emptied log proves no commit slipped in between.
bool copyConsistently(sql::Connection &connection, const QString &livePath, const QString &copyPath,
                      QString *error)
{
    constexpr int kAttempts = 5;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (!connection.executeOutsideTransaction(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"))) {
            *error = QStringLiteral("checkpoint failed... ") + engineError(connection);
            return false;
        }
        if (!connection.begin()) {
            *error = QStringLiteral("cannot lock the file... ") + engineError(connection);
            return false;
        }
        if (QFileInfo(livePath + QStringLiteral("-wal")).size() > 0) {
            // Another connection committed after the checkpoint, or a reader kept it from finishing.
            connection.rollback();
            continue;
        }
        removeDatabaseFile(copyPath);
        const bool copied = QFile::copy(livePath, copyPath);
        connection.rollback();
        if (!copied) {
            *error = QStringLiteral("cannot write ") + copyPath;
            return false;
        }
        return true;
    }
    *error = QStringLiteral("the file stayed busy; no consistent copy could be taken");
    return false;
}

// A copy counts only when it opens with the key and passes SQLite's structural check.
bool checkCopy(const QString &copyPath, QString *error)
{
    sql::Connection copy;
    if (!copy.open(copyPath, platform::databaseKey(), sql::OpenMode::MustExist)) {
        *error = QStringLiteral("the copy does not open... ") + engineError(copy);
        return false;
    }
    sql::RecordSet check = copy.select(QStringLiteral("PRAGMA quick_check"));
    const QString verdict = check.eof() ? QString() : check.field(check.columns().value(0));
    if (copy.hasError() || verdict != QStringLiteral("ok")) {
        *error =
            QStringLiteral("the copy fails its check... ") + (copy.hasError() ? engineError(copy) : verdict);
        return false;
    }
    copy.close();
    return true;
}

bool rotate(DatabaseFile file, QString *error)
{
    const QString newest = newCopyPath(file);
    QFile::remove(backupFilePath(file, 3));
    for (int generation = 2; generation >= 1; --generation) {
        const QString from = backupFilePath(file, generation);
        if (QFile::exists(from) && !QFile::rename(from, backupFilePath(file, generation + 1))) {
            *error = QStringLiteral("cannot rename ") + from;
            return false;
        }
    }
    if (!QFile::rename(newest, backupFilePath(file, 1))) {
        *error = QStringLiteral("cannot rename ") + newest;
        return false;
    }
    return true;
}

} // namespace

std::optional<int> backupIntervalDays(qint64 interval)
{
    switch (interval) {
    case 1:
        return 1;
    case 2:
        return 7;
    case 3:
        return 14;
    case 4:
        return 30;
    default:
        return std::nullopt;
    }
}

bool isBackupDue(qint64 interval, const QString &lastBackup, const QDateTime &now)
{
    const std::optional<int> days = backupIntervalDays(interval);
    if (!days)
        return false;
    const std::optional<QDateTime> last = parseSqlDateTime(lastBackup);
    return !last || now >= last->addDays(*days);
}

bool writeBackupGeneration(DatabaseSet &databases, QString *error)
{
    QString reason;
    if (!platform::ensureFolder(backupFolder(), &reason)) {
        *error = QStringLiteral("cannot create the folder ") + backupFolder() + QStringLiteral(": ") + reason;
        return false;
    }
    const auto fail = [error](DatabaseFile file, const QString &why) {
        for (DatabaseFile each : backupOrder())
            removeDatabaseFile(newCopyPath(each));
        *error = databaseFileName(file) + QStringLiteral(": ") + why;
        return false;
    };
    for (DatabaseFile file : backupOrder()) {
        sql::Connection &connection = databases.connection(file);
        if (!connection.executeOutsideTransaction(QStringLiteral("ANALYZE")) ||
            !connection.executeOutsideTransaction(QStringLiteral("VACUUM")))
            return fail(file, QStringLiteral("DB engine error... ") + engineError(connection));
        if (!copyConsistently(connection, databaseFilePath(file), newCopyPath(file), &reason) ||
            !checkCopy(newCopyPath(file), &reason))
            return fail(file, reason);
    }
    // Checking a copy may leave SQLite's side files beside it; they must not travel with the rename.
    for (DatabaseFile file : backupOrder()) {
        QFile::remove(newCopyPath(file) + QStringLiteral("-wal"));
        QFile::remove(newCopyPath(file) + QStringLiteral("-shm"));
    }
    for (DatabaseFile file : backupOrder()) {
        if (!rotate(file, &reason)) {
            *error = databaseFileName(file) + QStringLiteral(": ") + reason;
            return false;
        }
    }
    return true;
}

} // namespace zelt::storage
