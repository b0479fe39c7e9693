#include "storage/earlier_restore.h"

#include "platform/durable_files.h"
#include "storage/backup.h"
#include "storage/file_checks.h"
#include "storage/restore_steps.h"

#include <QFileInfo>

namespace zelt::storage {
namespace {

using restoring::Changes;
using restoring::isWhole;

// Where that restore moved a live file (with its side files) before renaming the restored copy into its
// place.
QString asidePath(DatabaseFile file)
{
    return databaseFilePath(file) + QStringLiteral(".restore-old");
}

// That restore's files of one database.
struct EarlierFiles
{
    DatabaseFile file = DatabaseFile::UserProfiles;
    bool aside = false; // its content from before the restore, set aside
    bool copy = false;  // the restored copy, still waiting to be renamed in
    bool live = false;

    QString livePath() const { return databaseFilePath(file); }
    QString asidePath() const { return storage::asidePath(file); }
    // A live file that the restore did not put there: its file was set aside and its copy still waits.
    bool liveOfUnknownOrigin() const { return aside && copy && live; }
};

// What that restore left of each database, in backup order.
QList<EarlierFiles> earlierFiles()
{
    QList<EarlierFiles> all;
    for (DatabaseFile file : backupOrder()) {
        EarlierFiles files;
        files.file = file;
        files.aside = QFileInfo::exists(asidePath(file));
        files.copy = QFileInfo::exists(restoreCopyPath(file));
        files.live = QFileInfo::exists(databaseFilePath(file));
        all.append(files);
    }
    return all;
}

bool anyOf(const QList<EarlierFiles> &all, bool EarlierFiles::*which)
{
    for (const EarlierFiles &files : all) {
        if (files.*which)
            return true;
    }
    return false;
}

// Every file that restore left (set aside, copies, with their side files).
QStringList leftoversOf(const QList<EarlierFiles> &all)
{
    // A marker beside them belongs to no restore that can be completed either.
    QStringList left;
    if (QFileInfo::exists(restoreMarkerPath()))
        left.append(restoreMarkerPath());
    for (const EarlierFiles &files : all) {
        for (const QString &leftover : {files.asidePath(), restoreCopyPath(files.file)}) {
            for (const QString &ending : QStringList{QString()} + databaseSideFileEndings()) {
                if (QFileInfo::exists(leftover + ending))
                    left.append(leftover + ending);
            }
        }
    }
    return left;
}

// Why that restore can be neither undone nor completed, with what the owner can do: once the files it
// left are gone, a start takes the database files as it finds them.
QString leftoversRefusal(const QString &why, const QList<EarlierFiles> &all)
{
    return why +
           QStringLiteral("; to start with a backup of your own, put its six files in place of the database "
                          "files in ") +
           databaseFolder() + QStringLiteral(" (the six files of one generation in ") + backupFolder() +
           QStringLiteral(
               ", each renamed to its database file's name, will do; no -wal, -shm or -journal file "
               "of the old ones may stay beside them) and move the files that restore left (") +
           restoring::namesOf(leftoversOf(all)) + QStringLiteral(") out of that folder, then start again");
}

// The refusal of a start that could not move or remove one of the files: what could not be done (what),
// why, and what the owner can do. Always false.
bool cannot(const char *what, const QString &reason, QString *problem)
{
    *problem = QStringLiteral("an interrupted restore cannot be ") + QLatin1String(what) +
               QStringLiteral(": ") + reason +
               QStringLiteral("; give the program permission to change the files in ") + databaseFolder() +
               QStringLiteral(", then start again");
    return false;
}

// Keeps a live file that the restore did not put there (its file was set aside and its copy still waits)
// under a name of its own before anything takes its place. False with the reason in *reason.
bool keepLiveOfUnknownOrigin(const EarlierFiles &files, Changes &changes, QString *reason)
{
    return !files.liveOfUnknownOrigin() ||
           changes.move(files.livePath(), platform::keptName(files.livePath(), QStringLiteral("kept")),
                        QStringLiteral("kept: the restore did not put it there"), reason);
}

// Every file set aside is whole: each goes back to its live file's place, so the databases are as they
// were before the restore, and its copies go.
bool undo(const QList<EarlierFiles> &all, Changes &changes, QStringList *done, QString *problem)
{
    QString reason;
    for (const EarlierFiles &files : all) {
        if (!files.aside)
            continue;
        if (!keepLiveOfUnknownOrigin(files, changes, &reason) ||
            !changes.move(files.asidePath(), files.livePath(),
                          QStringLiteral("its content from before the restore"), &reason))
            return cannot("undone", reason, problem);
    }
    discardPreparedRestore();
    done->append(QStringLiteral("an interrupted restore was undone: the database files set aside before it "
                                "were put back, so the databases are as they were before the restore."));
    return true;
}

// The earlier content of notWhole is lost (why: asideReason), so the restore is completed from the copies
// left, beside the files that restore had swapped in already; they and those files must be whole.
bool complete(const QList<EarlierFiles> &all, const EarlierFiles &notWhole, const QString &asideReason,
              Changes &changes, QStringList *done, QString *problem)
{
    QString reason;
    for (const EarlierFiles &files : all) {
        const QString needed = files.copy ? restoreCopyPath(files.file) : files.livePath();
        if (!isWhole(needed, files.file, &reason)) {
            *problem =
                leftoversRefusal(QStringLiteral("an interrupted restore can neither be undone, since ") +
                                     notWhole.asidePath() + QStringLiteral(" is no whole database (") +
                                     asideReason + QStringLiteral("), nor completed, since ") + needed +
                                     QStringLiteral(" is no whole database (") + reason + u')',
                                 all);
            return false;
        }
    }
    QList<DatabaseFile> copied;
    for (const EarlierFiles &files : all) {
        if (files.copy)
            copied.append(files.file);
    }
    // A log left in the place of a missing live file stops the start before anything is moved.
    if (!restoring::noLogsOfMissingFiles(copied, problem))
        return false;
    for (const EarlierFiles &files : all) {
        if (files.copy && !keepLiveOfUnknownOrigin(files, changes, &reason))
            return cannot("completed", reason, problem);
    }
    if (!restoring::roomForCopies(copied, problem))
        return false;
    if (!restoring::keepLiveFilesThatDoNotOpen(copied, changes, &reason))
        return cannot("completed", reason, problem);
    restoring::LockedFiles locked(copied);
    if (!locked.lock(true, problem) || !locked.copyAllIn({}, problem, done))
        return false;
    locked.release();
    discardPreparedRestore();
    done->append(QStringLiteral("an interrupted restore was completed, since ") + notWhole.asidePath() +
                 QStringLiteral(" set aside before it was no whole database (") + asideReason +
                 QStringLiteral("): the six database files hold the restored backup."));
    return true;
}

// Settles the file set aside of one database once the restore's copies are gone: it goes where the live
// file is whole, and comes back where the live file is missing or empty (it is the only copy then, whole or
// not) or not whole; *completed is set where a whole restored file stays. A file set aside that is no
// whole database but holds something is kept under a name of its own rather than removed, and so is a
// live file it replaces. False with the reason in *problem.
bool settleSetAside(const EarlierFiles &files, Changes &changes, bool *completed, QStringList *damaged,
                    QString *problem)
{
    const QString live = files.livePath();
    const QString aside = files.asidePath();
    QString reason;
    // An empty live file holds nothing (that restore's rename of a copy not yet on disk, cut by a power
    // loss, leaves one): its file set aside takes its place as where it is missing.
    const bool liveEmpty = QFileInfo::exists(live) && QFileInfo(live).size() == 0;
    if (liveEmpty && !changes.remove(live, QStringLiteral("it was empty"), &reason))
        return cannot("settled", reason, problem);
    const bool asideEmpty = QFileInfo(aside).size() == 0;
    QString asideReason;
    const bool asideWhole = !asideEmpty && isWhole(aside, files.file, &asideReason);
    const auto keepAside = [&](const QString &why) {
        return changes.move(aside, platform::unreadableName(live),
                            QStringLiteral("kept: it is no whole database (") + asideReason +
                                QStringLiteral("), ") + why,
                            &reason);
    };
    QString liveReason;
    // A live file that stays although it is no whole database is told to the owner as well.
    const auto tellLiveDamaged = [&] {
        damaged->append(databaseFileName(files.file) +
                        QStringLiteral(" stays as that restore left it, but it is no whole database (") +
                        liveReason + QStringLiteral("), and nothing whole was set aside for it. ") +
                        restoreByHandAdvice(files.file));
    };
    if (isWhole(live, files.file, &liveReason)) {
        if (asideWhole || asideEmpty) {
            if (!changes.remove(aside, QStringLiteral("the restored file in its place is whole"), &reason))
                return cannot("settled", reason, problem);
            *completed = true;
        } else if (!keepAside(QStringLiteral("but may hold content from before the restore"))) {
            return cannot("settled", reason, problem);
        }
    } else if (!QFileInfo::exists(live)) {
        // The file set aside is the only copy of that database, whole or not; the owner is told when it
        // is not, with the backups that can take its place.
        if (!changes.move(aside, live,
                          QStringLiteral("its content from before the restore: the restored file was ") +
                              (liveEmpty ? QStringLiteral("empty") : QStringLiteral("missing")),
                          &reason))
            return cannot("settled", reason, problem);
        if (!asideWhole && !asideEmpty)
            damaged->append(
                databaseFileName(files.file) + QStringLiteral(" was put back from ") +
                QFileInfo(aside).fileName() +
                QStringLiteral(", the only copy of that database, but it is no whole database (") +
                asideReason + QStringLiteral("). ") + restoreByHandAdvice(files.file));
    } else if (asideWhole) {
        if (!changes.move(live, platform::unreadableName(live),
                          QStringLiteral("kept: the restored file is no whole database"), &reason) ||
            !changes.move(aside, live,
                          QStringLiteral("its content from before the restore, in place of the restored file "
                                         "that is no whole database"),
                          &reason))
            return cannot("settled", reason, problem);
    } else if (asideEmpty) {
        if (!changes.remove(aside, QStringLiteral("it was empty"), &reason))
            return cannot("settled", reason, problem);
        tellLiveDamaged();
    } else if (!keepAside(QStringLiteral("beside a restored file that is no whole database either"))) {
        return cannot("settled", reason, problem);
    } else {
        tellLiveDamaged();
    }
    return true;
}

} // namespace

bool settleEarlierRestore(QStringList *done, QStringList *damaged, QString *problem)
{
    const QList<EarlierFiles> all = earlierFiles();
    if (!anyOf(all, &EarlierFiles::aside))
        return true;
    Changes changes(done);
    const bool copiesLeft = anyOf(all, &EarlierFiles::copy);
    if (copiesLeft) {
        // Some files still waited to be swapped: the restore is undone while every file set aside is whole,
        // and completed otherwise.
        const EarlierFiles *notWhole = nullptr;
        QString asideReason;
        for (const EarlierFiles &files : all) {
            if (files.aside && !isWhole(files.asidePath(), files.file, &asideReason)) {
                notWhole = &files;
                break;
            }
        }
        if (!notWhole)
            return undo(all, changes, done, problem);
        if (!complete(all, *notWhole, asideReason, changes, done, problem))
            return false;
    }
    // Each database holds its restored content, or that restore's copies are gone: the files set aside
    // are settled one by one.
    bool completed = false;
    for (const EarlierFiles &files : all) {
        if (files.aside && !settleSetAside(files, changes, &completed, damaged, problem))
            return false;
    }
    if (completed && !copiesLeft)
        done->append(
            QStringLiteral("an interrupted restore was completed: the database files it had restored "
                           "are whole."));
    return true;
}

} // namespace zelt::storage
