#include "storage/restore.h"

#include "platform/durable_files.h"
#include "platform/secret_keys.h"
#include "storage/sql/connection.h"
#include "storage/sql/content_copy.h"
#include "storage/sql/engine_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <memory>

namespace zelt::storage {
namespace {

const QStringList kDatabaseSuffixes = {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")};

QString engineError(const sql::Connection &connection)
{
    return QString::number(connection.errorCode()) + QStringLiteral(": ") + connection.errorMessage();
}

// Where an earlier version's restore moved a live file (with its side files) before renaming the restored
// copy into its place.
QString asidePath(DatabaseFile file)
{
    return databaseFilePath(file) + QStringLiteral(".restore-old");
}

// Moves a database file with its side files over the one at to; every part that exists must move. A part
// of to without a counterpart stays: it belongs to the file being moved back (it was not moved yet).
bool moveDatabaseFile(const QString &from, const QString &to, QString *error)
{
    for (const QString &suffix : kDatabaseSuffixes) {
        if (QFileInfo::exists(from + suffix) && !platform::renameReplacing(from + suffix, to + suffix, error))
            return false;
    }
    return true;
}

// One live file with the private copy whose content goes into it.
struct Incoming
{
    DatabaseFile file = DatabaseFile::UserProfiles;
    sql::Connection copy;
    sql::Connection live;
    std::unique_ptr<sql::ContentCopy> copying; // declared last: ends before the connections close
};

// Opens the private copy and its live file (creating a missing live file when allowed) and takes the live
// file's write lock, waiting a while for another program that holds it. False with the reason in *error.
bool openAndLock(Incoming &incoming, DatabaseFile file, bool createMissing, QString *error)
{
    incoming.file = file;
    const QString name = databaseFileName(file);
    if (!incoming.copy.open(restoreCopyPath(file), platform::databaseKey(), sql::OpenMode::MustExist)) {
        *error = name + QStringLiteral(": the restored copy does not open... ") + engineError(incoming.copy);
        return false;
    }
    // Each commit reaches the disk before the next file is written: the marker only goes once all six
    // are there. Another program may hold the file for a while: the open waits for it as the copy does.
    incoming.live.setBusyTimeout(kCopyBusyWaitMs);
    if (!incoming.live.open(databaseFilePath(file), platform::databaseKey(),
                            createMissing ? sql::OpenMode::CreateIfMissing : sql::OpenMode::MustExist) ||
        !incoming.live.executeOutsideTransaction(QStringLiteral("PRAGMA synchronous=FULL"))) {
        *error = name + QStringLiteral(" cannot be opened... ") + engineError(incoming.live);
        return false;
    }
    incoming.copying = std::make_unique<sql::ContentCopy>(incoming.copy, incoming.live);
    if (!incoming.copying->lock(kCopyBusyWaitMs)) {
        *error = name + QStringLiteral(" is held by another program (DB engine error... ") +
                 incoming.copying->error() + u')';
        return false;
    }
    return true;
}

// Copies the private copy into its locked live file in one transaction; part of total after finished.
bool copyIn(Incoming &incoming, const WorkProgress &progress, qint64 finished, qint64 total, QString *error)
{
    const qint64 share = total / qint64(backupOrder().size());
    const auto fileProgress = [&](qint64 done, qint64 pages) {
        if (progress)
            progress(finished + (pages > 0 ? done * share / pages : share), total);
    };
    if (incoming.copying->run(fileProgress, kCopyBusyWaitMs))
        return true;
    *error = databaseFileName(incoming.file) + QStringLiteral(" could not be written (DB engine error... ") +
             incoming.copying->error() + u')';
    return false;
}

constexpr qint64 kProgressTotal = 6000;

// Files an earlier version's restore left beside the live files: that restore renamed each live file
// aside and its checked copy in, file by file, and removed the files set aside once all six were in.
bool settleEarlierRestore(QStringList *done, QString *problem)
{
    QList<DatabaseFile> setAside;
    for (DatabaseFile file : backupOrder()) {
        if (QFileInfo::exists(asidePath(file)))
            setAside.append(file);
    }
    if (setAside.isEmpty())
        return true;
    bool swapUnfinished = false;
    for (DatabaseFile file : backupOrder())
        swapUnfinished = swapUnfinished || QFileInfo::exists(restoreCopyPath(file));
    QStringList names;
    for (DatabaseFile file : setAside)
        names.append(QFileInfo(asidePath(file)).fileName());
    if (!swapUnfinished) {
        // Every restored copy is in place; only the clean-up was cut short.
        for (DatabaseFile file : setAside)
            removeDatabaseFile(asidePath(file));
        done->append(QStringLiteral("an interrupted restore was completed: all six database files had been "
                                    "restored, and the files set aside before it were removed (") +
                     names.join(QStringLiteral(", ")) + QStringLiteral(")."));
        return true;
    }
    // Some files still wait to be swapped: every file set aside goes back, so all six are as they were.
    for (DatabaseFile file : setAside) {
        QString reason;
        if (!moveDatabaseFile(asidePath(file), databaseFilePath(file), &reason)) {
            *problem = QStringLiteral("an interrupted restore cannot be undone: ") + reason;
            return false;
        }
    }
    discardPreparedRestore();
    done->append(
        QStringLiteral("an interrupted restore was undone: the database files set aside before it were "
                       "put back (") +
        names.join(QStringLiteral(", ")) +
        QStringLiteral("), so the databases are as they were before the restore."));
    return true;
}

} // namespace

QString restoreMarkerPath()
{
    return QDir(databaseFolder()).filePath(QStringLiteral("Restore.pending"));
}

QString restoreCopyPath(DatabaseFile file)
{
    return databaseFilePath(file) + QStringLiteral(".restore-new");
}

bool prepareRestore(int generation, const WorkProgress &progress, QString *error)
{
    if (const std::optional<DatabaseFile> missing = missingBackupFile(generation)) {
        *error = QStringLiteral("the backup file ") + backupFilePath(*missing, generation) +
                 QStringLiteral(" is missing");
        return false;
    }
    QString reason;
    qint64 done = 0;
    for (DatabaseFile file : backupOrder()) {
        if (progress)
            progress(done++, backupOrder().size());
        const QString copy = restoreCopyPath(file);
        removeDatabaseFile(copy);
        if (!sql::copyDatabaseFile(backupFilePath(file, generation), copy, &reason)) {
            discardPreparedRestore();
            *error = databaseFileName(file) + QStringLiteral(": ") + reason;
            return false;
        }
        // A copy keeps the backup's read-only mode; the engine writes beside it while reading.
        QFile(copy).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        if (!checkDatabaseCopy(copy, &reason)) {
            discardPreparedRestore();
            *error = databaseFileName(file) + QStringLiteral(" (backup ") + QString::number(generation) +
                     QStringLiteral("): ") + reason;
            return false;
        }
    }
    if (!platform::syncFolder(databaseFolder(), &reason)) {
        discardPreparedRestore();
        *error = reason;
        return false;
    }
    return true;
}

void discardPreparedRestore()
{
    for (DatabaseFile file : backupOrder())
        removeDatabaseFile(restoreCopyPath(file));
}

RestoreOutcome restorePreparedFiles(const WorkProgress &progress, QString *error)
{
    // Every live file is locked before the restore is committed to: one that another program holds
    // refuses the restore while nothing has changed, and none can be taken between two copies.
    auto files = std::make_unique<std::array<Incoming, 6>>();
    for (int i = 0; i < int(files->size()); ++i) {
        if (!openAndLock((*files)[std::size_t(i)], backupOrder().at(i), false, error)) {
            files.reset();
            discardPreparedRestore();
            return RestoreOutcome::NothingChanged;
        }
    }
    // The commit point: from here on the restore is finished, now or at the next start.
    if (!platform::writeFileDurably(restoreMarkerPath(), QByteArrayLiteral("restore\n"), error)) {
        files.reset();
        QFile::remove(restoreMarkerPath());
        discardPreparedRestore();
        return RestoreOutcome::NothingChanged;
    }
    bool copied = true;
    for (int i = 0; copied && i < int(files->size()); ++i)
        copied = copyIn((*files)[std::size_t(i)], progress, i * kProgressTotal / qint64(files->size()),
                        kProgressTotal, error);
    files.reset();
    if (!copied || !platform::removeFileDurably(restoreMarkerPath(), error))
        return RestoreOutcome::Unfinished;
    discardPreparedRestore();
    return RestoreOutcome::Restored;
}

bool finishInterruptedRestore(QStringList *done, QString *problem)
{
    if (!settleEarlierRestore(done, problem))
        return false;
    if (!QFileInfo::exists(restoreMarkerPath())) {
        QStringList left;
        for (DatabaseFile file : backupOrder()) {
            if (QFileInfo::exists(restoreCopyPath(file)))
                left.append(QFileInfo(restoreCopyPath(file)).fileName());
        }
        if (!left.isEmpty()) {
            discardPreparedRestore();
            // Without its marker the restore had either not been committed to (nothing was written) or
            // had finished: the six files are whole either way.
            done->append(
                QStringLiteral("the copies a restore left were removed (") + left.join(QStringLiteral(", ")) +
                QStringLiteral("); its marker was gone, so the databases were whole: as they were before "
                               "it, or restored."));
        }
        return true;
    }
    // Committed to but unfinished: every copy must be whole before any live file is written again.
    for (DatabaseFile file : backupOrder()) {
        QString reason;
        if (!QFileInfo::exists(restoreCopyPath(file))) {
            *problem =
                QStringLiteral("the restored copy ") + restoreCopyPath(file) + QStringLiteral(" is missing");
            return false;
        }
        if (!checkDatabaseCopy(restoreCopyPath(file), &reason)) {
            *problem = restoreCopyPath(file) + QStringLiteral(": ") + reason;
            return false;
        }
    }
    // The files are done one after another, each in one transaction; doing one again writes the same.
    QString reason;
    for (DatabaseFile file : backupOrder()) {
        Incoming incoming;
        if (!openAndLock(incoming, file, true, &reason) ||
            !copyIn(incoming, {}, 0, kProgressTotal, &reason)) {
            *problem = reason;
            return false;
        }
    }
    if (!platform::removeFileDurably(restoreMarkerPath(), problem))
        return false;
    discardPreparedRestore();
    done->append(
        QStringLiteral("an interrupted restore was completed: the six database files hold the backup "
                       "chosen for it."));
    return true;
}

} // namespace zelt::storage
