#include "storage/restore.h"

#include "platform/durable_files.h"
#include "storage/earlier_restore.h"
#include "storage/file_checks.h"
#include "storage/sql/engine_files.h"

#include <QFile>
#include <QFileInfo>

namespace zelt::storage {
namespace {

using restoring::isWhole;
using restoring::LockedFiles;
using restoring::namesOf;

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
        // The copy is not left behind, so the owner is told of the backup file and of the folder it was to go
        // into.
        reason.replace(copy, QStringLiteral("its copy in ") + databaseFolder());
        *error = QStringLiteral("the backup file ") + backup +
                 QStringLiteral(" could not be copied for the restore (") + reason + u')';
        if (unusable)
            *unusable = !QFileInfo(backup).isReadable();
        return false;
    }
    // A copy keeps the backup's read-only mode; the restore's connection to it needs to write beside it.
    QFile(copy).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (!checkWholeDatabase(copy, file, &reason)) {
        removeDatabaseFile(copy);
        // The copy holds the backup's bytes, so what its check found is the backup's; the copy is gone, and
        // the owner can only look at the backup file.
        reason.replace(copy, backup);
        *error = QStringLiteral("the backup file ") + backup + QStringLiteral(" is no whole database (") +
                 reason + QStringLiteral(")");
        return false;
    }
    if (unusable)
        *unusable = false;
    return sql::syncDatabaseFile(copy, error);
}

} // namespace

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

bool finishInterruptedRestore(QStringList *done, QStringList *damaged, QString *problem)
{
    if (!settleEarlierRestore(done, damaged, problem))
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
    // that is not is made again from the generation the marker names, once every backup file needed for
    // that is known to be there.
    const int generation = markedGeneration();
    // A log left in the place of a missing live file stops the start before any copy is made again.
    if (!restoring::noLogsOfMissingFiles(backupOrder(), problem))
        return false;
    const QString keepAsTheyAre =
        QStringLiteral("keep the databases as they are now, remove the marker ") + restoreMarkerPath() +
        QStringLiteral(": each file then holds either the backup, its content from before the restore or, "
                       "where that content no longer read, nothing");
    QList<DatabaseFile> notWhole;
    QStringList reasons;
    for (DatabaseFile file : backupOrder()) {
        QString reason;
        if (isWhole(restoreCopyPath(file), file, &reason))
            continue;
        const QString copy = restoreCopyPath(file);
        if (generation == 0) {
            *problem = QStringLiteral("the restored copy ") + copy +
                       QStringLiteral(" is no whole database (") + reason +
                       QStringLiteral("), and the marker does not name the backup it came from. To ") +
                       keepAsTheyAre;
            return false;
        }
        const QString backup = backupFilePath(file, generation);
        if (!QFileInfo(backup).isFile()) {
            *problem =
                QStringLiteral("the restored copy ") + copy + QStringLiteral(" is no whole database (") +
                reason + QStringLiteral(") and cannot be made again: the backup file ") + backup +
                QStringLiteral(" is missing. Put that backup file back in place, then start again; or, "
                               "to ") +
                keepAsTheyAre;
            return false;
        }
        // Every backup file needed is read whole before any copy is made, so that a refusal here leaves
        // the folder as it was.
        QString backupReason;
        if (!isWhole(backup, file, &backupReason)) {
            *problem = QStringLiteral("the restored copy ") + copy +
                       QStringLiteral(" is no whole database (") + reason +
                       QStringLiteral(") and cannot be made again: the backup file ") + backup +
                       QStringLiteral(" is no whole database (") + backupReason +
                       QStringLiteral("). Put a whole backup file in its place, then start again; or, to ") +
                       keepAsTheyAre;
            return false;
        }
        notWhole.append(file);
        reasons.append(reason);
    }
    QStringList madeAgain;
    // Copies made again stay for the next start when this one stops later: the log and the notice tell
    // of them.
    const auto tellMadeAgain = [&] {
        if (!madeAgain.isEmpty())
            done->append(QStringLiteral("an interrupted restore: copies of backup generation ") +
                         QString::number(generation) +
                         QStringLiteral(" that were missing or not whole were made again from the backup (") +
                         namesOf(madeAgain) + QStringLiteral(")."));
    };
    for (qsizetype i = 0; i < notWhole.size(); ++i) {
        const QString copy = restoreCopyPath(notWhole.at(i));
        QString remade;
        if (!makeCopy(notWhole.at(i), generation, &remade)) {
            tellMadeAgain();
            *problem = QStringLiteral("the restored copy ") + copy +
                       QStringLiteral(" is no whole database (") + reasons.at(i) +
                       QStringLiteral(") and cannot be made again: ") + remade +
                       QStringLiteral(". Put a whole backup file in its place, then start again; or, to ") +
                       keepAsTheyAre;
            return false;
        }
        madeAgain.append(copy);
    }
    tellMadeAgain();
    restoring::Changes changes(done);
    // The disk's room is known before a live file is probed or moved.
    if (!restoring::roomForCopies(backupOrder(), problem) ||
        !restoring::keepLiveFilesThatDoNotOpen(backupOrder(), changes, problem))
        return false;
    LockedFiles files(backupOrder());
    if (!files.lock(true, problem) || !files.copyAllIn({}, problem, done))
        return false;
    files.release();
    if (!platform::removeFileDurably(restoreMarkerPath(), problem))
        return false;
    discardPreparedRestore();
    done->append(
        QStringLiteral("an interrupted restore was completed: the six database files hold the backup "
                       "chosen for it") +
        (generation > 0 ? QStringLiteral(" (generation ") + QString::number(generation) + u')' : QString()) +
        u'.');
    return true;
}

} // namespace zelt::storage
