#include "storage/restore.h"

#include "platform/durable_files.h"
#include "platform/log.h"
#include "platform/secret_keys.h"
#include "storage/sql/connection.h"
#include "storage/sql/content_copy.h"
#include "storage/sql/engine_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <memory>
#include <vector>

namespace zelt::storage {
namespace {

QString engineError(const sql::Connection &connection)
{
    return QString::number(connection.errorCode()) + QStringLiteral(": ") + connection.errorMessage();
}

// ---- the marker -----------------------------------------------------------------------------------

// "restore <generation>": the restore is committed to and brings in that backup generation. An earlier
// version wrote the word alone.
QByteArray markerText(int generation)
{
    return QByteArrayLiteral("restore ") + QByteArray::number(generation) + '\n';
}

// The generation the marker names; 0 when it names none or cannot be read.
int markedGeneration()
{
    QFile marker(restoreMarkerPath());
    if (!marker.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> words = marker.read(64).simplified().split(' ');
    bool number = false;
    const int generation = words.size() == 2 && words.at(0) == "restore" ? words.at(1).toInt(&number) : 0;
    return number && generation >= 1 && generation <= 3 ? generation : 0;
}

// ---- the private copies -----------------------------------------------------------------------------

// Copies the generation's backup of file to its private copy and checks that it is a whole database.
// False with the reason, naming the backup file, in *error, and *unusable set when the backup file itself
// is missing or no whole database (not when the copy could not be written); no copy is left then.
bool makeCopy(DatabaseFile file, int generation, QString *error, bool *unusable = nullptr)
{
    if (unusable)
        *unusable = true;
    const QString backup = backupFilePath(file, generation);
    const QString copy = restoreCopyPath(file);
    removeDatabaseFile(copy);
    if (!QFileInfo(backup).isFile()) {
        *error = QStringLiteral("the backup file ") + backup + QStringLiteral(" is missing");
        return false;
    }
    QString reason;
    if (!sql::copyDatabaseFile(backup, copy, &reason)) {
        *error = databaseFileName(file) + QStringLiteral(": ") + reason;
        if (unusable)
            *unusable = !QFileInfo(backup).isReadable();
        return false;
    }
    // A copy keeps the backup's read-only mode; the engine writes beside it while reading.
    QFile(copy).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (!checkWholeDatabase(copy, file, &reason)) {
        removeDatabaseFile(copy);
        *error = QStringLiteral("the backup file ") + backup + QStringLiteral(" is no whole database (") +
                 reason + QStringLiteral(")");
        return false;
    }
    if (unusable)
        *unusable = false;
    // Checking leaves the engine's side files beside the copy; they hold nothing of it.
    QFile::remove(copy + QStringLiteral("-wal"));
    QFile::remove(copy + QStringLiteral("-shm"));
    return sql::syncDatabaseFile(copy, error);
}

// ---- the live files -------------------------------------------------------------------------------

// One live file with the private copy whose content goes into it.
struct Incoming
{
    DatabaseFile file = DatabaseFile::UserProfiles;
    QString copyPath;
    sql::Connection copy;
    sql::Connection live;
    std::unique_ptr<sql::ContentCopy> copying; // declared last: ends before the connections close
};

// Why a live file refuses its write lock, with what the owner can do.
QString lockRefusal(DatabaseFile file, int code, const QString &reason)
{
    const QString name = databaseFileName(file);
    const QString engine = QStringLiteral(" (DB engine error... ") + reason + u')';
    if (sql::isBusyError(code))
        return name + QStringLiteral(" is held by another program") + engine +
               QStringLiteral("; once nothing else holds the files, try again");
    if (sql::isNotWritableError(code))
        return name + QStringLiteral(" cannot be written") + engine +
               QStringLiteral("; give the program permission to write the file and the folder ") +
               databaseFolder() + QStringLiteral(", then try again");
    return name + QStringLiteral(" cannot be locked for writing") + engine;
}

// Opens the private copy and its live file (creating a missing live file when allowed) and takes the live
// file's write lock, waiting a while for another program that holds it. False with the reason in *error.
bool openAndLock(Incoming &incoming, bool createMissing, QString *error)
{
    const QString name = databaseFileName(incoming.file);
    if (!incoming.copy.open(incoming.copyPath, platform::databaseKey(), sql::OpenMode::MustExist)) {
        *error = name + QStringLiteral(": the restored copy does not open... ") + engineError(incoming.copy);
        return false;
    }
    // The live file's content is not needed, so nothing of it but the first page is read: its schema
    // may be damaged too. Each commit reaches the disk before the next file is written (the marker only
    // goes once all six are there). Another program may hold the file for a while: the open waits for it
    // as the copy does.
    const QString live = databaseFilePath(incoming.file);
    incoming.live.setBusyTimeout(kCopyBusyWaitMs);
    const bool missing = createMissing && !QFileInfo::exists(live);
    if (!incoming.live.open(live, platform::databaseKey(),
                            missing ? sql::OpenMode::CreateIfMissing : sql::OpenMode::Overwrite) ||
        (missing && !incoming.live.executeOutsideTransaction(QStringLiteral("PRAGMA synchronous=FULL")))) {
        const int code = incoming.live.errorCode();
        *error = sql::isBusyError(code) || sql::isNotWritableError(code)
                     ? lockRefusal(incoming.file, code, engineError(incoming.live))
                     : name + QStringLiteral(" cannot be opened... ") + engineError(incoming.live);
        return false;
    }
    incoming.copying = std::make_unique<sql::ContentCopy>(incoming.copy, incoming.live);
    if (!incoming.copying->lock(kCopyBusyWaitMs)) {
        *error = lockRefusal(incoming.file, incoming.copying->errorCode(), incoming.copying->error());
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
    QString reason = incoming.copying->error();
    if (sql::isUnreadablePageError(incoming.copying->errorCode())) {
        // The copy reads each page of the live file that it overwrites, and a damaged one (the usual reason
        // for a restore) does not read. The old content is not needed: the file is emptied, and the copy
        // then writes every page anew.
        if (sql::emptyContent(incoming.copy, incoming.live, kCopyBusyWaitMs, &reason)) {
            MyLog::AddEntry(QStringLiteral("Warning"),
                            QStringLiteral("Databases.Restore: ") + databaseFileName(incoming.file) +
                                QStringLiteral(" had pages that no longer read (DB engine error... ") +
                                incoming.copying->error() +
                                QStringLiteral("); it was emptied before the backup was written into it."),
                            false);
            if (incoming.copying->run(fileProgress, kCopyBusyWaitMs))
                return true;
            reason = incoming.copying->error();
        }
    }
    *error = databaseFileName(incoming.file) + QStringLiteral(" could not be written (DB engine error... ") +
             reason + u')';
    return false;
}

constexpr qint64 kProgressTotal = 6000;
constexpr qint64 kMegabyte = 1024 * 1024;

// What the copies write to the disk of the databases folder: each copy's pages (with a frame header each)
// go into the live file's write-ahead log, and the live file grows where the copy is larger.
qint64 bytesToWrite(const QList<DatabaseFile> &files)
{
    constexpr qint64 kFrameHeader = 24;
    constexpr qint64 kSmallestPage = 512;
    qint64 bytes = 0;
    for (DatabaseFile file : files) {
        const qint64 copy = QFileInfo(restoreCopyPath(file)).size();
        const qint64 live = QFileInfo(databaseFilePath(file)).size();
        bytes += copy + copy / kSmallestPage * kFrameHeader + qMax<qint64>(0, copy - live);
    }
    return bytes + kMegabyte;
}

// The live files of a restore, opened and write-locked together with the copies that go into them.
class LockedFiles
{
public:
    explicit LockedFiles(const QList<DatabaseFile> &files)
    {
        for (DatabaseFile file : files) {
            m_files.push_back(std::make_unique<Incoming>());
            m_files.back()->file = file;
            m_files.back()->copyPath = restoreCopyPath(file);
        }
    }

    // Locks every live file, or none: one that another program holds or that cannot be written refuses
    // the whole restore before anything has changed; then checks that the disk has room for the copies.
    bool lock(bool createMissing, QString *error)
    {
        for (const std::unique_ptr<Incoming> &incoming : m_files) {
            if (!openAndLock(*incoming, createMissing, error)) {
                release();
                return false;
            }
        }
        QList<DatabaseFile> files;
        for (const std::unique_ptr<Incoming> &incoming : m_files)
            files.append(incoming->file);
        const qint64 needed = bytesToWrite(files);
        const qint64 available = QStorageInfo(databaseFolder()).bytesAvailable();
        if (available >= 0 && available < needed) {
            release();
            *error =
                QStringLiteral("the disk of ") + databaseFolder() +
                QStringLiteral(" has too little free space for the restore (about %1 MB needed, %2 MB free); "
                               "free some space, then try again")
                    .arg((needed + kMegabyte - 1) / kMegabyte)
                    .arg(available / kMegabyte);
            return false;
        }
        return true;
    }

    // Copies every copy into its live file, in order; false with the reason at the first that fails.
    bool copyAllIn(const WorkProgress &progress, QString *error)
    {
        for (std::size_t i = 0; i < m_files.size(); ++i) {
            if (!copyIn(*m_files[i], progress, qint64(i) * kProgressTotal / qint64(m_files.size()),
                        kProgressTotal, error))
                return false;
        }
        return true;
    }

    // Lets go of every lock and connection.
    void release() { m_files.clear(); }

private:
    std::vector<std::unique_ptr<Incoming>> m_files;
};

// ---- an earlier version's restore -----------------------------------------------------------------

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
    for (const QString &ending : QStringList{QString()} + databaseSideFileEndings()) {
        if (QFileInfo::exists(from + ending) && !platform::renameReplacing(from + ending, to + ending, error))
            return false;
    }
    return true;
}

bool isWhole(const QString &path, DatabaseFile file, QString *reason = nullptr)
{
    QString why;
    const bool whole = QFileInfo(path).isFile() && checkWholeDatabase(path, file, &why);
    if (reason)
        *reason = QFileInfo(path).isFile() ? why : QStringLiteral("it is missing");
    return whole;
}

QString namesOf(const QStringList &paths)
{
    QStringList names;
    for (const QString &path : paths)
        names.append(QFileInfo(path).fileName());
    return names.join(QStringLiteral(", "));
}

// That restore renamed each live file aside and its checked copy in, file by file, and removed the files
// set aside once all six were in. Its work is undone while copies are left and every file set aside is
// whole, completed from the copies left when one set aside is not; with no copy left, a file set aside
// goes only where its live file is whole, and comes back where the live file is missing or not whole.
bool settleEarlierRestore(QStringList *done, QString *problem)
{
    QList<DatabaseFile> setAside;
    QList<DatabaseFile> copied;
    for (DatabaseFile file : backupOrder()) {
        if (QFileInfo::exists(asidePath(file)))
            setAside.append(file);
        if (QFileInfo::exists(restoreCopyPath(file)))
            copied.append(file);
    }
    if (setAside.isEmpty())
        return true;
    QStringList asides;
    for (DatabaseFile file : setAside)
        asides.append(asidePath(file));

    if (!copied.isEmpty()) {
        // Some files still waited to be swapped.
        QString reason;
        DatabaseFile notWhole = setAside.first();
        bool undoable = true;
        for (DatabaseFile file : setAside) {
            if (!isWhole(asidePath(file), file, &reason)) {
                notWhole = file;
                undoable = false;
                break;
            }
        }
        if (undoable) {
            for (DatabaseFile file : setAside) {
                if (!moveDatabaseFile(asidePath(file), databaseFilePath(file), &reason)) {
                    *problem = QStringLiteral("an interrupted restore cannot be undone: ") + reason;
                    return false;
                }
            }
            discardPreparedRestore();
            done->append(
                QStringLiteral("an interrupted restore was undone: the database files set aside before "
                               "it were put back (") +
                namesOf(asides) + QStringLiteral("), so the databases are as they were before the restore."));
            return true;
        }
        // The earlier content of one file is lost, so the restore is completed from the copies left; every
        // file without one was swapped in already.
        const QString cannot = QStringLiteral("an interrupted restore can neither be undone, since ") +
                               asidePath(notWhole) + QStringLiteral(" is no whole database (") + reason +
                               QStringLiteral("), nor completed, since ");
        for (DatabaseFile file : backupOrder()) {
            const QString needed = copied.contains(file) ? restoreCopyPath(file) : databaseFilePath(file);
            if (!isWhole(needed, file, &reason)) {
                *problem =
                    cannot + needed + QStringLiteral(" is no whole database (") + reason +
                    QStringLiteral("); put a backup of your own in place of the files, then try again");
                return false;
            }
        }
        LockedFiles files(copied);
        if (!files.lock(true, problem) || !files.copyAllIn({}, problem))
            return false;
        files.release();
        discardPreparedRestore();
        for (DatabaseFile file : setAside)
            removeDatabaseFile(asidePath(file));
        done->append(
            QStringLiteral("an interrupted restore was completed, since ") + asidePath(notWhole) +
            QStringLiteral(" set aside before it was no whole database (") + reason +
            QStringLiteral("): the six database files hold the restored backup, and the files set aside "
                           "were removed (") +
            namesOf(asides) + QStringLiteral(")."));
        return true;
    }

    // Every copy had been swapped in; the removal of the files set aside was cut short.
    QStringList removed;
    QStringList putBack;
    QStringList kept;
    for (DatabaseFile file : setAside) {
        const QString live = databaseFilePath(file);
        QString reason;
        if (isWhole(live, file)) {
            removeDatabaseFile(asidePath(file));
            removed.append(asidePath(file));
        } else if (isWhole(asidePath(file), file)) {
            // The file set aside is the only whole copy of that file's data.
            if (QFileInfo::exists(live) && !moveDatabaseFile(live, platform::unreadableName(live), &reason)) {
                *problem = QStringLiteral("an interrupted restore cannot be completed: ") + reason;
                return false;
            }
            if (!moveDatabaseFile(asidePath(file), live, &reason)) {
                *problem = QStringLiteral("an interrupted restore cannot be completed: ") + reason;
                return false;
            }
            putBack.append(live);
        } else {
            kept.append(asidePath(file));
        }
    }
    if (!removed.isEmpty())
        done->append(
            QStringLiteral("an interrupted restore was completed: the database files it had restored are "
                           "whole, and the files set aside before it were removed (") +
            namesOf(removed) + QStringLiteral(")."));
    if (!putBack.isEmpty())
        done->append(
            QStringLiteral("an interrupted restore had left ") + namesOf(putBack) +
            QStringLiteral(" missing or damaged; its content from before the restore was put back (a "
                           "damaged file was kept beside it as .unreadable-…), while the other files "
                           "hold the restored backup."));
    if (!kept.isEmpty())
        done->append(
            QStringLiteral("an interrupted restore left files set aside that are no whole database, "
                           "beside live files that are not whole either; both were left as they are (") +
            namesOf(kept) + QStringLiteral(")."));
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
    qint64 done = 0;
    for (DatabaseFile file : backupOrder()) {
        if (progress)
            progress(done++, backupOrder().size());
        bool unusable = false;
        if (!makeCopy(file, generation, error, &unusable)) {
            discardPreparedRestore();
            if (unusable)
                *error += QStringLiteral("; this backup cannot be restored, choose another one");
            return false;
        }
    }
    if (!platform::syncFolder(databaseFolder(), error)) {
        discardPreparedRestore();
        return false;
    }
    return true;
}

void discardPreparedRestore()
{
    for (DatabaseFile file : backupOrder())
        removeDatabaseFile(restoreCopyPath(file));
}

RestoreOutcome restorePreparedFiles(int generation, const WorkProgress &progress, QString *error)
{
    // Every live file is locked before the restore is committed to: one that another program holds
    // refuses the restore while nothing has changed, and none can be taken between two copies.
    LockedFiles files(backupOrder());
    if (!files.lock(false, error)) {
        discardPreparedRestore();
        return RestoreOutcome::NothingChanged;
    }
    // The commit point: from here on the restore is finished, now or at the next start.
    if (!platform::writeFileDurably(restoreMarkerPath(), markerText(generation), error)) {
        files.release();
        QFile::remove(restoreMarkerPath());
        discardPreparedRestore();
        return RestoreOutcome::NothingChanged;
    }
    const bool copied = files.copyAllIn(progress, error);
    files.release();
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
            bool there = QFileInfo::exists(restoreCopyPath(file));
            for (const QString &ending : databaseSideFileEndings())
                there = there || QFileInfo::exists(restoreCopyPath(file) + ending);
            if (there)
                left.append(restoreCopyPath(file));
        }
        if (!left.isEmpty()) {
            discardPreparedRestore();
            // Without its marker the restore had either not been committed to (nothing was written) or
            // had finished: the six files are whole either way.
            done->append(
                QStringLiteral("the copies a restore left were removed (") + namesOf(left) +
                QStringLiteral("); its marker was gone, so the databases were whole: as they were before "
                               "it, or restored."));
        }
        return true;
    }
    // Committed to but unfinished: every copy must be whole before any live file is written again; one
    // that is not is made again from the generation the marker names.
    const int generation = markedGeneration();
    QStringList madeAgain;
    for (DatabaseFile file : backupOrder()) {
        QString reason;
        if (isWhole(restoreCopyPath(file), file, &reason))
            continue;
        const QString copy = restoreCopyPath(file);
        if (generation == 0) {
            *problem =
                QStringLiteral("the restored copy ") + copy + QStringLiteral(" is no whole database (") +
                reason + QStringLiteral("), and the marker ") + restoreMarkerPath() +
                QStringLiteral(" does not name the backup it came from. To keep the databases as they are "
                               "now, remove that marker: each file then holds either the backup or its "
                               "content from before the restore");
            return false;
        }
        QString remade;
        if (!makeCopy(file, generation, &remade)) {
            *problem =
                QStringLiteral("the restored copy ") + copy + QStringLiteral(" is no whole database (") +
                reason + QStringLiteral(") and cannot be made again: ") + remade +
                QStringLiteral(". Put that backup file back in place, then start again; or, to keep the "
                               "databases as they are now, remove the marker ") +
                restoreMarkerPath() +
                QStringLiteral(": each file then holds either the backup or its content from before the "
                               "restore");
            return false;
        }
        madeAgain.append(copy);
    }
    LockedFiles files(backupOrder());
    if (!files.lock(true, problem) || !files.copyAllIn({}, problem))
        return false;
    files.release();
    if (!platform::removeFileDurably(restoreMarkerPath(), problem))
        return false;
    discardPreparedRestore();
    done->append(
        QStringLiteral("an interrupted restore was completed: the six database files hold the backup "
                       "chosen for it") +
        (generation > 0 ? QStringLiteral(" (generation ") + QString::number(generation) + u')' : QString()) +
        (madeAgain.isEmpty() ? QStringLiteral(".")
                             : QStringLiteral("; copies of it that were missing or not whole were made "
                                              "again from the backup (") +
                                   namesOf(madeAgain) + QStringLiteral(").")));
    return true;
}

} // namespace zelt::storage
