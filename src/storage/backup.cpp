#include "storage/backup.h"

#include "platform/durable_files.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/secret_keys.h"
#include "storage/database_set.h"
#include "storage/date_time.h"
#include "storage/file_checks.h"
#include "storage/sql/content_copy.h"
#include "storage/sql/engine_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zelt::storage {
namespace {

QString newCopyPath(DatabaseFile file)
{
    return backupFilePath(file, 1) + QStringLiteral("-new");
}

QString engineError(const sql::Connection &connection)
{
    return QString::number(connection.errorCode()) + QStringLiteral(": ") + connection.errorMessage();
}

// Statistics and compaction keep the copies small and the queries quick. Another program's lock may
// refuse them for now; the copy is then taken of the file as it is, which loses nothing.
bool analyseAndCompact(sql::Connection &connection, DatabaseFile file, QString *error)
{
    if (connection.executeOutsideTransaction(QStringLiteral("ANALYZE")) &&
        connection.executeOutsideTransaction(QStringLiteral("VACUUM")))
        return true;
    if (!sql::isBusyError(connection.errorCode())) {
        *error = QStringLiteral("DB engine error... ") + engineError(connection);
        return false;
    }
    MyLog::AddEntry(QStringLiteral("Warning"),
                    QStringLiteral("Databases.Backup: ") + databaseFileName(file) +
                        QStringLiteral(" was not compacted, another program holds it (DB engine error... ") +
                        engineError(connection) + QStringLiteral("); the backup goes on."),
                    false);
    return true;
}

// Copies the live file through its connection into a new file, checks the copy and flushes it to disk.
bool writeCopy(sql::Connection &live, DatabaseFile file, const QString &copyPath,
               const WorkProgress &progress, QString *error)
{
    removeDatabaseFile(copyPath);
    // The copy shares the live file's salt, as a copy of its bytes would: checking it, and restoring it
    // later, need no new derivation of the key.
    sql::Connection copy;
    if (!copy.open(copyPath, sql::keySharingSalt(live.path(), platform::databaseKey()),
                   sql::OpenMode::CreateIfMissing)) {
        *error = QStringLiteral("the copy cannot be created... ") + engineError(copy);
        return false;
    }
    QString reason;
    if (!sql::copyContent(live, copy, progress, kCopyBusyWaitMs, &reason)) {
        *error = QStringLiteral("no consistent copy could be taken... DB engine error... ") + reason;
        return false;
    }
    copy.close();
    if (!checkWholeDatabase(copyPath, file, &reason)) {
        *error = QStringLiteral("the copy is no whole database: ") + reason;
        return false;
    }
    // The copy's connection may leave the engine's side files; they must not travel with the rename.
    QFile::remove(copyPath + QStringLiteral("-wal"));
    QFile::remove(copyPath + QStringLiteral("-shm"));
    return sql::syncDatabaseFile(copyPath, error);
}

// The rotation of the generations, one step across all six files at a time. Each step only moves a file
// into a place the step before emptied, so a step cut short leaves gaps (a generation the restore finds
// incomplete), never a generation made of two, and doing a step again finishes it.
enum RotationStep
{
    DropOldest = 1, // the six .backup3 go
    SecondToThird,  // .backup2 -> .backup3
    FirstToSecond,  // .backup1 -> .backup2
    NewToFirst,     // the new copies -> .backup1
};

bool moveIfThere(const QString &from, const QString &to, QString *error)
{
    return !QFileInfo::exists(from) || platform::renameReplacing(from, to, error);
}

bool rotationStep(int step, QString *error)
{
    for (DatabaseFile file : backupOrder()) {
        bool done = true;
        switch (step) {
        case DropOldest:
            done = !QFileInfo::exists(backupFilePath(file, 3)) || QFile::remove(backupFilePath(file, 3));
            if (!done)
                *error = QStringLiteral("cannot remove ") + backupFilePath(file, 3);
            break;
        case SecondToThird:
            done = moveIfThere(backupFilePath(file, 2), backupFilePath(file, 3), error);
            break;
        case FirstToSecond:
            done = moveIfThere(backupFilePath(file, 1), backupFilePath(file, 2), error);
            break;
        case NewToFirst:
            done = moveIfThere(newCopyPath(file), backupFilePath(file, 1), error);
            break;
        }
        if (!done)
            return false;
    }
    return platform::syncFolder(backupFolder(), error);
}

// Rotates from step on; the marker names the step under way until the last one is done.
bool rotateFrom(int step, QString *error)
{
    for (; step <= NewToFirst; ++step) {
        if (!platform::writeFileDurably(rotationMarkerPath(), QByteArray::number(step) + '\n', error) ||
            !rotationStep(step, error))
            return false;
    }
    return platform::removeFileDurably(rotationMarkerPath(), error);
}

} // namespace

QString rotationMarkerPath()
{
    return QDir(backupFolder()).filePath(QStringLiteral("Rotation.pending"));
}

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

bool writeBackupGeneration(DatabaseSet &databases, const WorkProgress &progress, QString *error)
{
    QString reason;
    if (!platform::ensureFolder(backupFolder(), &reason)) {
        *error = QStringLiteral("cannot create the folder ") + backupFolder() + QStringLiteral(": ") + reason;
        return false;
    }
    if (QFileInfo::exists(rotationMarkerPath())) {
        *error = QStringLiteral("an earlier rotation of the generations is unfinished (") +
                 rotationMarkerPath() + QStringLiteral("); the next start finishes it");
        return false;
    }
    const auto fail = [error](const QString &why) {
        for (DatabaseFile each : backupOrder())
            removeDatabaseFile(newCopyPath(each));
        *error = why;
        return false;
    };
    // Each file counts the same on the way, whatever its size.
    constexpr qint64 kShare = 1000;
    const qint64 total = kShare * backupOrder().size();
    qint64 finished = 0;
    for (DatabaseFile file : backupOrder()) {
        const WorkProgress fileProgress = [&](qint64 done, qint64 pages) {
            if (progress)
                progress(finished + (pages > 0 ? done * kShare / pages : kShare), total);
        };
        fileProgress(0, 1);
        if (!analyseAndCompact(databases.connection(file), file, &reason) ||
            !writeCopy(databases.connection(file), file, newCopyPath(file), fileProgress, &reason))
            return fail(databaseFileName(file) + QStringLiteral(": ") + reason);
        finished += kShare;
    }
    if (!platform::syncFolder(backupFolder(), &reason))
        return fail(reason);
    if (!rotateFrom(DropOldest, &reason)) {
        *error = QStringLiteral("the generations could not be rotated (") + reason +
                 QStringLiteral("); the next start finishes the rotation");
        return false;
    }
    return true;
}

bool finishInterruptedBackup(QStringList *done, QString *error)
{
    QFile marker(rotationMarkerPath());
    if (marker.exists()) {
        bool read = false;
        const int step = marker.open(QIODevice::ReadOnly) ? marker.readAll().trimmed().toInt(&read) : 0;
        marker.close();
        if (read && step >= DropOldest && step <= NewToFirst) {
            if (!rotateFrom(step, error))
                return false;
            done->append(QStringLiteral("a rotation of the backup generations cut short at step ") +
                         QString::number(step) +
                         QStringLiteral(" of 4 was finished; generation 1 is the backup written then."));
        } else {
            // Nothing tells which step was under way: each generation is left as it stands (one with a gap
            // is refused by a restore), and later backups rotate whatever stands there.
            const QString aside = platform::unreadableName(rotationMarkerPath());
            if (!platform::renameReplacing(rotationMarkerPath(), aside, error))
                return false;
            done->append(
                QStringLiteral("the marker of a rotation of the backup generations named no step; it "
                               "was set aside as ") +
                QFileInfo(aside).fileName() + QStringLiteral(" and the generations were left as they are."));
        }
    }
    // What is left of new copies (a rotation moves the copies, not the engine's side files of them) belongs
    // to a backup that never reached its rotation.
    QStringList removed;
    for (DatabaseFile file : backupOrder()) {
        const QString copy = newCopyPath(file);
        bool left = QFileInfo::exists(copy);
        for (const QString &ending : databaseSideFileEndings())
            left = left || QFileInfo::exists(copy + ending);
        if (left) {
            removeDatabaseFile(copy);
            removed.append(QFileInfo(copy).fileName());
        }
    }
    if (!removed.isEmpty())
        done->append(
            QStringLiteral("the copies of a backup cut short before its generations were rotated were "
                           "removed (") +
            removed.join(QStringLiteral(", ")) +
            QStringLiteral("); the backup generations are as they were."));
    return true;
}

} // namespace zelt::storage
