#include "storage/backup.h"

#include "platform/paths.h"
#include "platform/secret_keys.h"
#include "storage/database_set.h"
#include "storage/date_time.h"
#include "storage/sql/engine_files.h"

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
// main file is copied (through the engine's own file layer, which leaves this process's locks on it in
// place); an emptied log proves no commit slipped in between.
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
        const bool copied = sql::copyDatabaseFile(livePath, copyPath, error);
        connection.rollback();
        return copied;
    }
    *error = QStringLiteral("the file stayed busy; no consistent copy could be taken");
    return false;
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
            !checkDatabaseCopy(newCopyPath(file), &reason))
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

bool checkDatabaseCopy(const QString &path, QString *error)
{
    sql::Connection copy;
    if (!copy.open(path, platform::databaseKey(), sql::OpenMode::MustExist)) {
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

std::optional<DatabaseFile> missingBackupFile(int generation)
{
    for (DatabaseFile file : backupOrder()) {
        if (!QFileInfo(backupFilePath(file, generation)).isFile())
            return file;
    }
    return std::nullopt;
}

namespace {

const QStringList kDatabaseSuffixes = {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")};

QString restoreCopyPath(DatabaseFile file)
{
    return databaseFilePath(file) + QStringLiteral(".restore-new");
}

QString asidePath(DatabaseFile file)
{
    return databaseFilePath(file) + QStringLiteral(".restore-old");
}

// Moves a database file with its side files; every part that exists must move.
bool moveDatabaseFile(const QString &from, const QString &to, QString *error)
{
    for (const QString &suffix : kDatabaseSuffixes) {
        if (!QFile::exists(from + suffix))
            continue;
        QFile::remove(to + suffix);
        if (!QFile::rename(from + suffix, to + suffix)) {
            *error = QStringLiteral("cannot move ") + from + suffix;
            return false;
        }
    }
    return true;
}

} // namespace

bool prepareRestore(int generation, QString *error)
{
    if (const std::optional<DatabaseFile> missing = missingBackupFile(generation)) {
        *error = QStringLiteral("the backup file ") + backupFilePath(*missing, generation) +
                 QStringLiteral(" is missing");
        return false;
    }
    QString reason;
    for (DatabaseFile file : backupOrder()) {
        const QString copy = restoreCopyPath(file);
        removeDatabaseFile(copy);
        if (!sql::copyDatabaseFile(backupFilePath(file, generation), copy, &reason)) {
            discardPreparedRestore();
            *error = databaseFileName(file) + QStringLiteral(": ") + reason;
            return false;
        }
        // A copy keeps the backup's read-only mode; the live file must be writable.
        QFile(copy).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        if (!checkDatabaseCopy(copy, &reason)) {
            discardPreparedRestore();
            *error = databaseFileName(file) + QStringLiteral(" (backup ") + QString::number(generation) +
                     QStringLiteral("): ") + reason;
            return false;
        }
        // Checking leaves side files; they belong to no file once the copy is renamed.
        QFile::remove(copy + QStringLiteral("-wal"));
        QFile::remove(copy + QStringLiteral("-shm"));
    }
    return true;
}

void discardPreparedRestore()
{
    for (DatabaseFile file : backupOrder())
        removeDatabaseFile(restoreCopyPath(file));
}

bool swapInRestoredFiles(QString *error)
{
    // The files touched so far, each with whether its restored copy is in place already.
    QList<std::pair<DatabaseFile, bool>> touched;
    const auto putBack = [&](const QString &why) {
        QString ignored;
        for (const auto &[file, restoredIn] : touched) {
            if (restoredIn)
                removeDatabaseFile(databaseFilePath(file));
            // Only the parts that were moved aside exist there; each goes back to its place.
            moveDatabaseFile(asidePath(file), databaseFilePath(file), &ignored);
        }
        discardPreparedRestore();
        *error = why;
        return false;
    };
    for (DatabaseFile file : backupOrder()) {
        if (!QFile::exists(restoreCopyPath(file)))
            return putBack(databaseFileName(file) + QStringLiteral(": the checked copy is missing"));
        QString reason;
        removeDatabaseFile(asidePath(file));
        touched.append({file, false});
        if (!moveDatabaseFile(databaseFilePath(file), asidePath(file), &reason))
            return putBack(databaseFileName(file) + QStringLiteral(": ") + reason);
        if (!QFile::rename(restoreCopyPath(file), databaseFilePath(file)))
            return putBack(databaseFileName(file) + QStringLiteral(": cannot rename ") +
                           restoreCopyPath(file));
        touched.last().second = true;
    }
    for (DatabaseFile file : backupOrder())
        removeDatabaseFile(asidePath(file));
    return true;
}

} // namespace zelt::storage
