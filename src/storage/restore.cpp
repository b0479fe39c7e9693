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
    bool created = false;                      // the live file was missing and its open made it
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
    incoming.created = missing;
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

// Copies the private copy into its locked live file in one transaction; its progress is share of total,
// after finished. What it changed in the live file is noted in *changed.
bool copyIn(Incoming &incoming, const WorkProgress &progress, qint64 finished, qint64 share, qint64 total,
            QStringList *changed, QString *error)
{
    const QString name = databaseFileName(incoming.file);
    const auto fileProgress = [&](qint64 done, qint64 pages) {
        if (progress)
            progress(finished + (pages > 0 ? done * share / pages : share), total);
    };
    if (incoming.copying->run(fileProgress, kCopyBusyWaitMs)) {
        changed->append(name + QStringLiteral(" was written with the backup"));
        return true;
    }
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
            if (incoming.copying->run(fileProgress, kCopyBusyWaitMs)) {
                changed->append(name + QStringLiteral(" was emptied and written with the backup"));
                return true;
            }
            changed->append(name + QStringLiteral(" was emptied (its pages no longer read)"));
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
                releaseRefused();
                return false;
            }
        }
        QList<DatabaseFile> files;
        for (const std::unique_ptr<Incoming> &incoming : m_files)
            files.append(incoming->file);
        const qint64 needed = bytesToWrite(files);
        const qint64 available = QStorageInfo(databaseFolder()).bytesAvailable();
        if (available >= 0 && available < needed) {
            releaseRefused();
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

    // Copies every copy into its live file, in order; false with the reason at the first that fails, and
    // what was written before it noted in *changed (when given), each file as a sentence of its own.
    bool copyAllIn(const WorkProgress &progress, QString *error, QStringList *changed = nullptr)
    {
        QStringList written;
        const qint64 share = m_files.empty() ? 0 : kProgressTotal / qint64(m_files.size());
        bool copied = true;
        for (std::size_t i = 0; copied && i < m_files.size(); ++i)
            copied = copyIn(*m_files[i], progress, qint64(i) * share, share, kProgressTotal, &written, error);
        if (changed && !copied) {
            for (const QString &file : std::as_const(written))
                changed->append(QStringLiteral("an interrupted restore: ") + file + u'.');
        }
        return copied;
    }

    // Lets go of every lock and connection.
    void release() { m_files.clear(); }

private:
    // Lets go of everything after a refusal, which changes nothing: a live file that the open made (it
    // was missing) goes again.
    void releaseRefused()
    {
        QStringList created;
        for (const std::unique_ptr<Incoming> &incoming : m_files) {
            if (incoming->created)
                created.append(databaseFilePath(incoming->file));
        }
        release();
        for (const QString &path : std::as_const(created))
            removeDatabaseFile(path);
    }

    std::vector<std::unique_ptr<Incoming>> m_files;
};

// ---- an earlier version's restore -----------------------------------------------------------------

// Where an earlier version's restore moved a live file (with its side files) before renaming the restored
// copy into its place.
QString asidePath(DatabaseFile file)
{
    return databaseFilePath(file) + QStringLiteral(".restore-old");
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

// Folds the write-ahead log (or a journal) of the database file at path into it, where the engine can open
// the file, so that the file can move alone.
void foldLog(const QString &path)
{
    if (!QFileInfo::exists(path + QStringLiteral("-wal")) &&
        !QFileInfo::exists(path + QStringLiteral("-journal")))
        return;
    sql::Connection connection;
    if (connection.open(path, platform::databaseKey(), sql::OpenMode::Overwrite))
        connection.executeOutsideTransaction(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    // Closing the last connection removes the emptied log.
}

// Moves and removals of the files that restore left, each told in the start's log (*done) as it is made,
// so that a start that fails later can tell what it changed before.
class Changes
{
public:
    explicit Changes(QStringList *done) : m_done(done) {}

    // Moves a database file with its side files to to. Its log is folded into it first where the engine
    // can, and side files that are still there move before the file itself: a crash in between never
    // leaves a log of its where another file will stand. The side files of a file that stands at to belong
    // to it, which is replaced, and go first; where nothing stands at to, a side file there belongs to the
    // file being moved (that restore moved a file part by part) and stays unless replaced. False with the
    // reason in *error.
    bool move(const QString &from, const QString &to, const QString &why, QString *error)
    {
        foldLog(from);
        const QStringList sides = databaseSideFileEndings();
        if (QFileInfo::exists(to)) {
            for (const QString &ending : sides) {
                if (!QFileInfo::exists(from + ending) && QFileInfo::exists(to + ending) &&
                    !platform::removeFileDurably(to + ending, error))
                    return false;
            }
        }
        for (const QString &ending : sides + QStringList{QString()}) {
            if (QFileInfo::exists(from + ending) &&
                !platform::renameReplacing(from + ending, to + ending, error))
                return false;
        }
        if (!platform::syncFolder(databaseFolder(), error))
            return false;
        note(QFileInfo(from).fileName() + QStringLiteral(" was moved to ") + QFileInfo(to).fileName() +
             QStringLiteral(" (") + why + u')');
        return true;
    }

    // Removes a database file with its side files. False with the reason in *error.
    bool remove(const QString &path, const QString &why, QString *error)
    {
        removeDatabaseFile(path);
        if (QFileInfo::exists(path)) {
            *error = QStringLiteral("cannot remove ") + path;
            return false;
        }
        note(QFileInfo(path).fileName() + QStringLiteral(" was removed (") + why + u')');
        return true;
    }

private:
    void note(const QString &change)
    {
        m_done->append(QStringLiteral("an interrupted restore: ") + change + u'.');
    }

    QStringList *m_done;
};

// A live file whose first page does not read (damaged, or cut within it) cannot take its copy in place;
// once the copies it needs are whole its content is not needed, so it is kept under a name of its own and
// the copy makes the file anew. A file another program holds or the program may not write is left to the
// locks, which tell so. False with the reason in *error.
bool keepLiveFilesThatDoNotOpen(const QList<DatabaseFile> &files, Changes &changes, QString *error)
{
    for (DatabaseFile file : files) {
        const QString live = databaseFilePath(file);
        if (!QFileInfo::exists(live))
            continue;
        QString why;
        {
            sql::Connection probe;
            probe.setBusyTimeout(kCopyBusyWaitMs);
            if (probe.open(live, platform::databaseKey(), sql::OpenMode::Overwrite) ||
                sql::isBusyError(probe.errorCode()) || sql::isNotWritableError(probe.errorCode()))
                continue;
            why = engineError(probe);
        }
        if (!changes.move(live, platform::unreadableName(live),
                          QStringLiteral("kept: its first page does not read (DB engine error... ") + why +
                              QStringLiteral("), so the restore makes the file anew"),
                          error))
            return false;
    }
    return true;
}

// That restore's files of one database.
struct EarlierFiles
{
    DatabaseFile file = DatabaseFile::UserProfiles;
    bool aside = false; // its content from before the restore, set aside
    bool copy = false;  // the restored copy, still waiting to be renamed in
    bool live = false;

    QString livePath() const { return databaseFilePath(file); }
    // A live file that the restore did not put there: its file was set aside and its copy still waits.
    bool liveOfUnknownOrigin() const { return aside && copy && live; }
};

// Every file that restore left (set aside, copies, with their side files).
QStringList leftoversOf(const QList<EarlierFiles> &all)
{
    // A marker beside them belongs to no restore that can be completed either.
    QStringList left;
    if (QFileInfo::exists(restoreMarkerPath()))
        left.append(restoreMarkerPath());
    for (const EarlierFiles &files : all) {
        for (const QString &leftover : {asidePath(files.file), restoreCopyPath(files.file)}) {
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
           namesOf(leftoversOf(all)) + QStringLiteral(") out of that folder, then start again");
}

// The name under which a live file that the restore did not put there is kept.
QString keptLiveName(const EarlierFiles &files)
{
    return platform::keptName(files.livePath(), QStringLiteral("kept"));
}

// That restore renamed each live file aside and its checked copy in, file by file, and removed the files
// set aside once all six were in. While copies are left, its work is undone when every file set aside is
// whole, completed from the copies when they and the live files they need are whole, and otherwise left
// as it is, with nothing changed. Then each file set aside goes where its live file is whole, and comes
// back where the live file is missing (whole or not: it is the only copy of that database then) or not
// whole. Nothing that may be the only copy of a database's content is removed or written over: a live
// file that the restore did not put there, a damaged live file a file set aside replaces, and a file set
// aside that is no whole database but holds something are kept under names of their own.
bool settleEarlierRestore(QStringList *done, QString *problem)
{
    QList<EarlierFiles> all;
    bool anyAside = false;
    bool anyCopy = false;
    for (DatabaseFile file : backupOrder()) {
        EarlierFiles files;
        files.file = file;
        files.aside = QFileInfo::exists(asidePath(file));
        files.copy = QFileInfo::exists(restoreCopyPath(file));
        files.live = QFileInfo::exists(databaseFilePath(file));
        anyAside = anyAside || files.aside;
        anyCopy = anyCopy || files.copy;
        all.append(files);
    }
    if (!anyAside)
        return true;

    Changes changes(done);
    QString reason;
    const auto cannot = [&](const char *what) {
        *problem = QStringLiteral("an interrupted restore cannot be ") + QLatin1String(what) +
                   QStringLiteral(": ") + reason +
                   QStringLiteral("; give the program permission to change the files in ") +
                   databaseFolder() + QStringLiteral(", then start again");
        return false;
    };

    if (anyCopy) {
        // Some files still waited to be swapped.
        QString asideReason;
        const EarlierFiles *notWhole = nullptr;
        for (const EarlierFiles &files : all) {
            if (files.aside && !isWhole(asidePath(files.file), files.file, &asideReason)) {
                notWhole = &files;
                break;
            }
        }
        if (!notWhole) {
            for (const EarlierFiles &files : all) {
                if (!files.aside)
                    continue;
                if (files.liveOfUnknownOrigin() &&
                    !changes.move(files.livePath(), keptLiveName(files),
                                  QStringLiteral("kept: the restore did not put it there"), &reason))
                    return cannot("undone");
                if (!changes.move(asidePath(files.file), files.livePath(),
                                  QStringLiteral("its content from before the restore"), &reason))
                    return cannot("undone");
            }
            discardPreparedRestore();
            done->append(QStringLiteral("an interrupted restore was undone: the database files set aside "
                                        "before it were put back, so the databases are as they were before "
                                        "the restore."));
            return true;
        }
        // The earlier content of one file is lost, so the restore is completed from the copies left, beside
        // the files that restore had swapped in already.
        for (const EarlierFiles &files : all) {
            const QString needed = files.copy ? restoreCopyPath(files.file) : files.livePath();
            if (!isWhole(needed, files.file, &reason)) {
                *problem = leftoversRefusal(QStringLiteral("an interrupted restore can neither be undone, "
                                                           "since ") +
                                                asidePath(notWhole->file) +
                                                QStringLiteral(" is no whole database (") + asideReason +
                                                QStringLiteral("), nor completed, since ") + needed +
                                                QStringLiteral(" is no whole database (") + reason + u')',
                                            all);
                return false;
            }
        }
        QList<DatabaseFile> copied;
        for (const EarlierFiles &files : all) {
            if (!files.copy)
                continue;
            copied.append(files.file);
            if (files.liveOfUnknownOrigin() &&
                !changes.move(files.livePath(), keptLiveName(files),
                              QStringLiteral("kept: the restore did not put it there"), &reason))
                return cannot("completed");
        }
        if (!keepLiveFilesThatDoNotOpen(copied, changes, &reason))
            return cannot("completed");
        LockedFiles locked(copied);
        if (!locked.lock(true, problem) || !locked.copyAllIn({}, problem, done))
            return false;
        locked.release();
        discardPreparedRestore();
        done->append(QStringLiteral("an interrupted restore was completed, since ") +
                     asidePath(notWhole->file) +
                     QStringLiteral(" set aside before it was no whole database (") + asideReason +
                     QStringLiteral("): the six database files hold the restored backup."));
    }

    // Each database holds its restored content, or that restore's copies are gone: the files set aside
    // are settled one by one.
    bool completed = false;
    for (const EarlierFiles &files : all) {
        if (!files.aside)
            continue;
        const QString live = files.livePath();
        const QString aside = asidePath(files.file);
        // An empty live file holds nothing (that restore's rename of a copy not yet on disk, cut by a power
        // loss, leaves one): its file set aside takes its place as where it is missing.
        if (QFileInfo::exists(live) && QFileInfo(live).size() == 0 &&
            !changes.remove(live, QStringLiteral("it was empty"), &reason))
            return cannot("settled");
        const bool asideEmpty = QFileInfo(aside).size() == 0;
        QString asideReason;
        const bool asideWhole = !asideEmpty && isWhole(aside, files.file, &asideReason);
        const auto keepAside = [&](const QString &why) {
            return changes.move(aside, platform::unreadableName(live),
                                QStringLiteral("kept: it is no whole database (") + asideReason +
                                    QStringLiteral("), ") + why,
                                &reason);
        };
        if (isWhole(live, files.file)) {
            if (asideWhole || asideEmpty) {
                if (!changes.remove(aside, QStringLiteral("the restored file in its place is whole"),
                                    &reason))
                    return cannot("settled");
                completed = true;
            } else if (!keepAside(QStringLiteral("but may hold content from before the restore"))) {
                return cannot("settled");
            }
        } else if (!QFileInfo::exists(live)) {
            // The file set aside is the only copy of that database, whole or not.
            if (!changes.move(aside, live,
                              QStringLiteral("its content from before the restore: the restored file was "
                                             "missing"),
                              &reason))
                return cannot("settled");
        } else if (asideWhole) {
            if (!changes.move(live, platform::unreadableName(live),
                              QStringLiteral("kept: the restored file is no whole database"), &reason) ||
                !changes.move(aside, live,
                              QStringLiteral("its content from before the restore, in place of the restored "
                                             "file that is no whole database"),
                              &reason))
                return cannot("settled");
        } else if (asideEmpty) {
            if (!changes.remove(aside, QStringLiteral("it was empty"), &reason))
                return cannot("settled");
        } else if (!keepAside(QStringLiteral("beside a restored file that is no whole database either"))) {
            return cannot("settled");
        }
    }
    if (completed && !anyCopy)
        done->append(
            QStringLiteral("an interrupted restore was completed: the database files it had restored "
                           "are whole."));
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
    // that is not is made again from the generation the marker names, once every backup file needed for
    // that is known to be there.
    const int generation = markedGeneration();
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
        if (!QFileInfo(backupFilePath(file, generation)).isFile()) {
            *problem =
                QStringLiteral("the restored copy ") + copy + QStringLiteral(" is no whole database (") +
                reason + QStringLiteral(") and cannot be made again: the backup file ") +
                backupFilePath(file, generation) +
                QStringLiteral(" is missing. Put that backup file back in place, then start again; or, to ") +
                keepAsTheyAre;
            return false;
        }
        notWhole.append(file);
        reasons.append(reason);
    }
    QStringList madeAgain;
    for (qsizetype i = 0; i < notWhole.size(); ++i) {
        const QString copy = restoreCopyPath(notWhole.at(i));
        QString remade;
        if (!makeCopy(notWhole.at(i), generation, &remade)) {
            *problem = QStringLiteral("the restored copy ") + copy +
                       QStringLiteral(" is no whole database (") + reasons.at(i) +
                       QStringLiteral(") and cannot be made again: ") + remade +
                       QStringLiteral(". Put a whole backup file in its place, then start again; or, to ") +
                       keepAsTheyAre;
            return false;
        }
        madeAgain.append(copy);
    }
    Changes changes(done);
    if (!keepLiveFilesThatDoNotOpen(backupOrder(), changes, problem))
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
        (madeAgain.isEmpty() ? QStringLiteral(".")
                             : QStringLiteral("; copies of it that were missing or not whole were made "
                                              "again from the backup (") +
                                   namesOf(madeAgain) + QStringLiteral(").")));
    return true;
}

} // namespace zelt::storage
