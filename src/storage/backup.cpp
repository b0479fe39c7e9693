#include "storage/backup.h"

#include "platform/durable_files.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/secret_keys.h"
#include "storage/database_set.h"
#include "storage/date_time.h"
#include "storage/schema.h"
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
    // Checking may leave the engine's side files; they must not travel with the rename.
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
    QFile::remove(path);
    for (const QString &ending : databaseSideFileEndings())
        QFile::remove(path + ending);
}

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

bool checkWholeDatabase(const QString &path, DatabaseFile file, QString *error)
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        *error = QStringLiteral("it is missing");
        return false;
    }
    if (info.size() == 0) {
        *error = QStringLiteral("it is empty");
        return false;
    }
    sql::Connection copy;
    if (!copy.open(path, platform::databaseKey(), sql::OpenMode::MustExist)) {
        *error = QStringLiteral("it does not open... DB engine error... ") + engineError(copy);
        return false;
    }
    QString reason;
    if (!sql::readEveryPage(copy, {}, &reason)) {
        *error = QStringLiteral("a page of it does not read... DB engine error... ") + reason;
        return false;
    }
    sql::RecordSet check = copy.select(QStringLiteral("PRAGMA quick_check"));
    const QString verdict = check.eof() ? QString() : check.field(check.columns().value(0));
    if (copy.hasError() || verdict != QStringLiteral("ok")) {
        *error = QStringLiteral("it fails its check... ") + (copy.hasError() ? engineError(copy) : verdict);
        return false;
    }
    QStringList tables;
    copy.selectTexts(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"), {},
                     [&tables](const QString *columns) { tables.append(columns[0]); });
    if (copy.hasError()) {
        *error = QStringLiteral("its tables cannot be read... DB engine error... ") + engineError(copy);
        return false;
    }
    for (const QString &table : firstLayoutTables(file)) {
        if (!tables.contains(table, Qt::CaseInsensitive)) {
            *error = QStringLiteral("its table ") + table + QStringLiteral(" is missing");
            return false;
        }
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

QString restoreByHandAdvice(DatabaseFile file)
{
    const QString name = databaseFileName(file);
    const QString live = databaseFilePath(file);
    QStringList whole;
    QStringList notWhole;
    QString newestWhole;
    for (int generation = 1; generation <= 3; ++generation) {
        const QString backup = backupFilePath(file, generation);
        if (!QFileInfo(backup).isFile())
            continue;
        QString reason;
        if (checkWholeDatabase(backup, file, &reason)) {
            whole.append(QStringLiteral("generation %1, made %2: %3")
                             .arg(generation)
                             .arg(sqlDateTime(QFileInfo(backup).lastModified()), backup));
            if (newestWhole.isEmpty())
                newestWhole = backup;
        } else {
            notWhole.append(
                QStringLiteral("generation %1 is no whole database (%2)").arg(generation).arg(reason));
        }
    }
    // The damaged file is moved away, never replaced in place: what is left of it may still be wanted.
    const QString moveAway = QStringLiteral("with the program ended, move ") + name +
                             QStringLiteral(" and, where they are, ") + name + QStringLiteral("-wal and ") +
                             name + QStringLiteral("-shm out of the folder ") + databaseFolder() +
                             QStringLiteral(" (keep them: they hold what is left of the file)");
    const QString unusable =
        notWhole.isEmpty() ? QString() : QStringLiteral(" (") + notWhole.join(QStringLiteral("; ")) + u')';
    if (whole.isEmpty())
        return QStringLiteral("No backup of ") + name + QStringLiteral(" in ") + backupFolder() +
               QStringLiteral(" is a whole database") + unusable + QStringLiteral(". To start without it, ") +
               moveAway + QStringLiteral(", then start the program: it makes ") + name +
               QStringLiteral(
                   " anew and empty. When the file was made with another key, set that key instead "
                   "(ZELT_DATABASE_KEY, or a DatabaseKey= line in System/zelt.conf).");
    return QStringLiteral("Whole backups of it: ") + whole.join(QStringLiteral("; ")) + unusable +
           QStringLiteral(". To get its content back, ") + moveAway + QStringLiteral(". Then either copy ") +
           newestWhole + QStringLiteral(" to ") + live + QStringLiteral(" and start the program: ") + name +
           QStringLiteral(
               " then holds what it held at that backup (another generation's file listed above will "
               "do as well), and the other databases stay as they are. Or start the program, which "
               "makes ") +
           name +
           QStringLiteral(
               " anew and empty, and restore a backup generation in the settings window (\"Global "
               "Preferences\", \"Restore Databases From Available Backups\"): all six databases then "
               "hold what they held at that backup.");
}

} // namespace zelt::storage
