#include "storage/restore_steps.h"

#include "platform/durable_files.h"
#include "platform/log.h"
#include "platform/secret_keys.h"
#include "storage/disk_room.h"
#include "storage/file_checks.h"
#include "storage/sql/connection.h"
#include "storage/sql/content_copy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zelt::storage {

QString restoreMarkerPath()
{
    return QDir(databaseFolder()).filePath(QStringLiteral("Restore.pending"));
}

QString restoreCopyPath(DatabaseFile file)
{
    return databaseFilePath(file) + QStringLiteral(".restore-new");
}

void discardPreparedRestore()
{
    for (DatabaseFile file : backupOrder())
        removeDatabaseFile(restoreCopyPath(file));
}

namespace restoring {
namespace {

QString engineError(const sql::Connection &connection)
{
    return QString::number(connection.errorCode()) + QStringLiteral(": ") + connection.errorMessage();
}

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

} // namespace

// One live file with the private copy whose content goes into it.
struct Incoming
{
    DatabaseFile file = DatabaseFile::UserProfiles;
    QString copyPath;
    sql::Connection copy;
    sql::Connection live;
    bool created = false;                      // the live file was missing and its open made it
    bool cut = false;                          // the live file is shorter than its header says
    std::unique_ptr<sql::ContentCopy> copying; // declared last: ends before the connections close
};

namespace {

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
    incoming.cut = !missing && sql::isCutShort(incoming.live);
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
    if (incoming.cut)
        MyLog::AddEntry(QStringLiteral("Warning"),
                        QStringLiteral("Databases.Restore: ") + name +
                            QStringLiteral(" was cut short (the file is shorter than its header says); the "
                                           "backup is written into it anew."),
                        false);
    if (incoming.copying->run(fileProgress, kCopyBusyWaitMs)) {
        changed->append(name + (incoming.cut
                                    ? QStringLiteral(" was cut short and written anew with the backup")
                                    : QStringLiteral(" was written with the backup")));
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

} // namespace

bool isWhole(const QString &path, DatabaseFile file, QString *reason)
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

// ---- the live files locked ------------------------------------------------------------------------

LockedFiles::LockedFiles(const QList<DatabaseFile> &files)
{
    for (DatabaseFile file : files) {
        m_files.push_back(std::make_unique<Incoming>());
        m_files.back()->file = file;
        m_files.back()->copyPath = restoreCopyPath(file);
    }
}

LockedFiles::~LockedFiles() = default;

bool roomForCopies(const QList<DatabaseFile> &files, QString *error)
{
    const qint64 needed = bytesToWrite(files);
    const qint64 available = freeBytes(databaseFolder());
    if (available < 0 || available >= needed)
        return true;
    *error = QStringLiteral("the disk of ") + databaseFolder() +
             QStringLiteral(" has too little free space for the restore (about %1 MB needed, %2 MB free); "
                            "free some space, then try again")
                 .arg((needed + kMegabyte - 1) / kMegabyte)
                 .arg(available / kMegabyte);
    return false;
}

bool noLogsOfMissingFiles(const QList<DatabaseFile> &files, QString *error)
{
    // A live file that is missing is made for the backup, and the engine deletes a log beside a file it
    // makes: that log holds the last changes of the file wherever it was moved.
    QStringList told;
    QStringList names;
    for (DatabaseFile file : files) {
        if (const QString logs = logsOfAMissingFile(file); !logs.isEmpty()) {
            told.append(logs);
            names.append(databaseFileName(file));
        }
    }
    if (told.isEmpty())
        return true;
    *error = told.join(u' ') +
             QStringLiteral(" Then start the program again: it completes the restore, which makes ") +
             joinedWithAnd(names) + QStringLiteral(" anew with the backup");
    return false;
}

bool LockedFiles::lock(bool createMissing, QString *error)
{
    // Before any file is opened: an open alone makes the engine's side files, which a full disk refuses
    // with no more than an input or output error.
    QList<DatabaseFile> files;
    for (const std::unique_ptr<Incoming> &incoming : m_files)
        files.append(incoming->file);
    if (!roomForCopies(files, error))
        return false;
    if (createMissing && !noLogsOfMissingFiles(files, error))
        return false;
    for (const std::unique_ptr<Incoming> &incoming : m_files) {
        if (!openAndLock(*incoming, createMissing, error)) {
            releaseRefused();
            return false;
        }
    }
    return true;
}

bool LockedFiles::copyAllIn(const WorkProgress &progress, QString *error, QStringList *changed)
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

void LockedFiles::release()
{
    m_files.clear();
}

// Lets go of everything after a refusal, which changes nothing: a live file that the open made (it was
// missing) goes again.
void LockedFiles::releaseRefused()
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

// ---- the moves a start makes ----------------------------------------------------------------------

bool Changes::move(const QString &from, const QString &to, const QString &why, QString *error)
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
        if (QFileInfo::exists(from + ending) && !platform::renameReplacing(from + ending, to + ending, error))
            return false;
    }
    if (!platform::syncFolder(databaseFolder(), error))
        return false;
    note(QFileInfo(from).fileName() + QStringLiteral(" was moved to ") + QFileInfo(to).fileName() +
         QStringLiteral(" (") + why + u')');
    return true;
}

bool Changes::remove(const QString &path, const QString &why, QString *error)
{
    removeDatabaseFile(path);
    if (QFileInfo::exists(path)) {
        *error = QStringLiteral("cannot remove ") + path;
        return false;
    }
    note(QFileInfo(path).fileName() + QStringLiteral(" was removed (") + why + u')');
    return true;
}

void Changes::note(const QString &change)
{
    m_done->append(QStringLiteral("an interrupted restore: ") + change + u'.');
}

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
                !sql::isFileContentError(probe.errorCode()))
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

} // namespace restoring
} // namespace zelt::storage
