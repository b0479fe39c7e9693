#include "storage/databases.h"

#include "platform/app_state.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/secret_keys.h"
#include "storage/backup.h"
#include "storage/database_set.h"
#include "storage/date_time.h"
#include "storage/disk_room.h"
#include "storage/file_checks.h"
#include "storage/identifier.h"
#include "storage/recipient_journal.h"
#include "storage/restore.h"
#include "storage/sample_rows.h"
#include "storage/schema.h"
#include "storage/sql/content_copy.h"
#include "storage/sql/replacement_guard.h"
#include "storage/subscriptions.h"

#include <QFile>
#include <QFileInfo>

using zelt::sql::Connection;
using namespace zelt::storage;

namespace {

const QString kInfo = QStringLiteral("Info");
const QString kWarning = QStringLiteral("Warning");
const QString kError = QStringLiteral("Error");

const QString kActive = QStringLiteral("ACTIVE");
const QString kPaused = QStringLiteral("PAUSED");

// The GUI thread's connections, open from Connect() to Disconnect().
DatabaseSet &guiDatabases()
{
    static DatabaseSet databases;
    return databases;
}

// The files of the GUI thread's connections that wait for their owner (Databases::FilesMadeAnew()).
QList<DatabaseFile> &filesMadeAnew()
{
    static QList<DatabaseFile> files;
    return files;
}

// The files among them whose mark could not be read, with why (Databases::MadeAnewMarksUnread()).
QMap<DatabaseFile, QString> &marksUnread()
{
    static QMap<DatabaseFile, QString> files;
    return files;
}

QString engineError(const Connection &connection)
{
    return QString::number(connection.errorCode()) + QStringLiteral(": ") + connection.errorMessage();
}

// The mark a start writes into a file it makes anew while whole backups of it exist: the header's
// application number, which no table holds and which a backup's content copied in (by the restore, or by
// hand) replaces with its own.
constexpr int kMadeAnewMark = 0x4D414E57;

bool writeMadeAnewMark(Connection &connection, bool mark)
{
    return connection.execute(QStringLiteral("PRAGMA application_id = ") +
                              QString::number(mark ? kMadeAnewMark : 0));
}

enum class Mark
{
    None,
    MadeAnew,
    Unread, // nothing tells whether the file was made anew
};

// The mark of the file open on connection; when it cannot be read, why goes to *reason.
Mark madeAnewMark(Connection &connection, QString *reason)
{
    zelt::sql::RecordSet rows = connection.select(QStringLiteral("PRAGMA application_id"));
    if (connection.hasError() || rows.eof()) {
        *reason = connection.hasError() ? QStringLiteral("DB engine error... ") + engineError(connection)
                                        : QStringLiteral("the database engine gave no value for it");
        return Mark::Unread;
    }
    return rows.fieldAt(0).toLongLong() == kMadeAnewMark ? Mark::MadeAnew : Mark::None;
}

// "UserProfiles.db, Scheduler.db".
QString joinedNames(const QList<DatabaseFile> &files)
{
    QStringList names;
    for (DatabaseFile file : files)
        names.append(databaseFileName(file));
    return names.join(QStringLiteral(", "));
}

// The files that wait for their owner, and why, for the log: "UserProfiles.db, made anew and empty while its
// backups may hold its content, waits for ...".
QString waitingFiles(const QList<DatabaseFile> &files)
{
    const QString names = joinedNames(files);
    return files.size() == 1
               ? names + QStringLiteral(", made anew and empty while its backups may hold its content, "
                                        "waits for a restore or its owner's choice to go on with it")
               : names +
                     QStringLiteral(", made anew and empty while their backups may hold their content, wait "
                                    "for a restore or their owner's choice to go on with them");
}

std::function<void(bool closed)> &connectionsWatcher()
{
    static std::function<void(bool closed)> watcher;
    return watcher;
}

void tellConnectionsWatcher(bool closed)
{
    if (const std::function<void(bool closed)> &watcher = connectionsWatcher())
        watcher(closed);
}

// Logs a database error in the system's form and undoes the open transaction.
void logDatabaseError(const QString &routine, Connection &connection, bool show)
{
    MyLog::AddEntry(kError,
                    QStringLiteral("Databases.") + routine + QStringLiteral(": DB engine error... ") +
                        engineError(connection),
                    show);
    connection.rollback();
}

// Why a write to a database file failed: the disk's room where that is the cause, else the engine's error.
QString writeFailure(const Connection &connection)
{
    const QString engine = QStringLiteral("DB engine error... ") + engineError(connection);
    if (isLackOfRoom(connection.errorCode(), databaseFolder()))
        return lackOfRoom(databaseFolder()) +
               QStringLiteral("; free some space, then start the program again (") + engine + u')';
    return engine;
}

// Brings an existing file of an older layout up to date; a newer layout is left alone. False with the
// reason in *error.
bool upgradeFile(Connection &connection, DatabaseFile file, QString *error)
{
    const int version = recordedSchemaVersion(connection);
    if (version < 0) {
        *error = databaseFileName(file) + QStringLiteral(": its layout cannot be read... ") +
                 writeFailure(connection);
        connection.rollback();
        return false;
    }
    if (version > kSchemaVersion) {
        MyLog::AddEntry(kWarning,
                        QStringLiteral("Databases.Create: ") + databaseFileName(file) +
                            QStringLiteral(" was written by a newer version (layout ") +
                            QString::number(version) + QStringLiteral("); it is used as it is."),
                        false);
        return true;
    }
    if (version == kSchemaVersion)
        return true;
    const bool applied = applySchema(connection, fileSchema(file)) &&
                         (file != DatabaseFile::Scheduler || ensureStatisticsRow(connection));
    if (!applied || !connection.commit()) {
        *error = databaseFileName(file) + QStringLiteral(" could not be brought up to date... ") +
                 writeFailure(connection);
        connection.rollback();
        return false;
    }
    MyLog::AddEntry(kInfo,
                    QStringLiteral("Databases.Create: ") + databaseFileName(file) +
                        QStringLiteral(" brought up to layout ") + QString::number(kSchemaVersion) + u'.',
                    false);
    return true;
}

// Creates a missing file with its layout and starter rows in one transaction; a failed creation leaves
// no half-made file behind to be mistaken for a real one on the next start. A file made anew although its
// backups may hold its content (madeAnewAlthough says why: whole backups of it exist, or the backups folder
// cannot be read) carries the mark that keeps everything from acting on it by itself until its owner has
// restored one or chosen to go on with it. False with the reason in *error.
bool createFile(DatabaseFile file, const QString &madeAnewAlthough, QString *error)
{
    const QString path = databaseFilePath(file);
    // What is left beside a missing file holds no change (a log with content stops the start before): the
    // engine's shared memory, a write-ahead log without frames. Neither may go into the new file.
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    Connection connection;
    const bool created =
        connection.open(path, zelt::platform::databaseKey(), zelt::sql::OpenMode::CreateIfMissing) &&
        connection.begin() && applySchema(connection, fileSchema(file)) &&
        insertSampleRows(connection, file, sqlDateTimeNow()) &&
        (madeAnewAlthough.isEmpty() || writeMadeAnewMark(connection, true)) && connection.commit();
    if (!created) {
        *error =
            databaseFileName(file) + QStringLiteral(" could not be created... ") + writeFailure(connection);
        connection.close();
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(path + suffix);
        return false;
    }
    if (!madeAnewAlthough.isEmpty())
        MyLog::AddEntry(
            kWarning,
            QStringLiteral("Databases.Create: ") + databaseFileName(file) +
                QStringLiteral(" was missing and has been made anew and empty, although ") +
                madeAnewAlthough +
                QStringLiteral(". Remote management, scheduled mailings and the backup at the quit "
                               "wait until a backup is restored or the owner chooses to go on with "
                               "the empty file."),
            false);
    else
        MyLog::AddEntry(kInfo,
                        QStringLiteral("Databases.Create: ") + databaseFileName(file) +
                            QStringLiteral(" created."),
                        false);
    return true;
}

// Archive rows left "ACTIVE" take their state in one transaction: the mailings of clearance.running keep
// "ACTIVE", those of clearance.endings take the state given there and are recounted, all others become
// "PAUSED". Their identifiers go to *settled. When profiles is given, the send engine's journal of answered
// messages is folded into the archive rows (and the recipients' scores) first, so a row shows every
// answer the server gave before the run stopped.
bool settleActiveMailings(Connection &archive, const QString &routine, bool show, QStringList *settled,
                          const Databases::ArchiveClearance &clearance = {}, Connection *profiles = nullptr)
{
    zelt::storage::JournalError journalError;
    if (profiles && !zelt::storage::foldRecipientJournal(archive, *profiles, &journalError)) {
        MyLog::AddEntry(kError,
                        QStringLiteral("Databases.") + routine + QStringLiteral(": DB engine error... ") +
                            QString::number(journalError.code) + QStringLiteral(": ") + journalError.message,
                        show);
        return false;
    }
    if (!archive.begin()) {
        logDatabaseError(routine, archive, show);
        return false;
    }
    zelt::sql::RecordSet rows =
        archive.select(QStringLiteral("SELECT Identifier FROM Archive WHERE RedidazAtatus = ?"), {kActive});
    for (; !rows.eof(); rows.next()) {
        const QString identifier = rows.field(QStringLiteral("Identifier"));
        if (!clearance.running.contains(identifier))
            settled->append(identifier);
    }
    rows = zelt::sql::RecordSet();
    for (const QString &identifier : std::as_const(*settled)) {
        const auto ending = clearance.endings.constFind(identifier);
        if (ending == clearance.endings.cend()) {
            archive.execute(QStringLiteral("UPDATE Archive SET RedidazAtatus = ? WHERE Identifier = ?"),
                            {kPaused, identifier});
            continue;
        }
        zelt::sql::RecordSet row = archive.select(
            QStringLiteral("SELECT RecipientsPending, RecipientsSuccess, RecipientsFailed FROM Archive "
                           "WHERE Identifier = ? LIMIT 1"),
            {identifier});
        const qsizetype sent = recipientColumnCount(row.field(QStringLiteral("RecipientsSuccess"))) +
                               recipientColumnCount(row.field(QStringLiteral("RecipientsFailed")));
        const qsizetype total = recipientColumnCount(row.field(QStringLiteral("RecipientsPending"))) + sent;
        row = zelt::sql::RecordSet();
        archive.execute(QStringLiteral("UPDATE Archive SET RedidazAtatus = ?, MailsTotal = ?, MailsSent = ? "
                                       "WHERE Identifier = ?"),
                        {*ending, QString::number(total), QString::number(sent), identifier});
    }
    if (archive.hasError() || !archive.commit()) {
        settled->clear();
        logDatabaseError(routine, archive, show);
        return false;
    }
    return true;
}

// Validity of a pending entry in days, by RemoteListActionAuthenticationPeriod.
int pendingEntryDays(qint64 period)
{
    switch (period) {
    case 0:
        return 3;
    case 2:
        return 14;
    case 3:
        return 30;
    default:
        return 7; // 1, the default
    }
}

// Age limit of finished archive mailings in days, by MailArchiveCleanup; 0 keeps them.
int archiveKeepDays(qint64 setting)
{
    switch (setting) {
    case 1:
        return 30;
    case 2:
        return 90;
    case 3:
        return 180;
    case 4:
        return 365;
    default:
        return 0;
    }
}

// Whether the start leaves an existing live file as it is: one it cannot use goes to *unusable (told with
// what the owner can do by hand), one it cannot reach now to *problems, and one that cannot be read for want
// of room on the disk to *noRoom. False when the start goes on with it.
bool leftAsItIs(DatabaseFile file, const LiveFileFinding &finding, QList<UnusableFile> *unusable,
                QStringList *problems, QStringList *noRoom)
{
    const QString name = databaseFileName(file);
    const QString untouched = QStringLiteral(" it and the files beside it were left untouched.");
    switch (finding.state) {
    case LiveFileState::Missing:
    case LiveFileState::Whole:
        return false;
    case LiveFileState::Empty: {
        // What a first start cut short leaves is made up to date as a first start makes it, unless a backup
        // shows that the file held a database: then it was emptied, and an empty database in its place
        // would be backed up over a generation that holds its content. A backups folder that cannot be read
        // may hold such a backup. So may a log beside a file of 0 bytes, which the engine deletes when it
        // makes the file up.
        const BackupsOfFile backups = backupsOf(file);
        const bool log = !zelt::sql::logsBeside(databaseFilePath(file)).isEmpty();
        if (backups.untold.isEmpty() && !anyWhole(backups) && !log)
            return false;
        unusable->append(
            {file,
             name + QStringLiteral(" holds nothing (") + finding.reason +
                 (!backups.untold.isEmpty()
                      ? QStringLiteral("), and whether whole backups of it exist cannot be told.")
                  : anyWhole(backups)
                      ? QStringLiteral("), although whole backups of it exist: it was emptied.")
                      : QStringLiteral("), while a log beside it holds changes made to it.")) +
                 QStringLiteral(" No empty database is made in its place;") + untouched,
             backups});
        return true;
    }
    case LiveFileState::Foreign:
        unusable->append(
            {file, name + QStringLiteral(" is no database of its kind: ") + finding.reason + u';' + untouched,
             backupsOf(file)});
        return true;
    case LiveFileState::Unreadable:
        unusable->append(
            {file,
             name + QStringLiteral(" cannot be opened... ") + finding.reason +
                 QStringLiteral(". The file is damaged or cut short, or it was made with another key;") +
                 untouched,
             backupsOf(file)});
        return true;
    case LiveFileState::Unreachable:
        if (isLackOfRoom(finding.code, databaseFolder()))
            noRoom->append(name);
        else
            problems->append(
                name + QStringLiteral(" cannot be opened... ") + finding.reason +
                QStringLiteral(". The file was left untouched; restore a backup or move it away."));
        return true;
    }
    return false;
}

// An entry that is no file where the database engine keeps a side file of file (a folder named like its
// journal): the engine can neither open nor make the file with it there. Empty when there is none.
QString noFileInPlaceOfASideFile(DatabaseFile file)
{
    const QStringList entries = sideEntriesThatAreNoFiles(file);
    if (entries.isEmpty())
        return {};
    return entries.join(QStringLiteral(", ")) + QStringLiteral(" in the folder ") + databaseFolder() +
           (entries.size() == 1 ? QStringLiteral(" is no file") : QStringLiteral(" are no files")) +
           QStringLiteral(" (a folder or another kind of entry stands where the database engine keeps a side "
                          "file of ") +
           databaseFileName(file) +
           QStringLiteral("), so the engine can neither open nor make that database. Move ") +
           (entries.size() == 1 ? QStringLiteral("it") : QStringLiteral("them")) +
           QStringLiteral(" out of that folder, then start the program again. ") + databaseFileName(file) +
           QStringLiteral(" and the entries beside it were left as they are; no database was made.");
}

} // namespace

namespace Databases {

bool Create()
{
    QString reason;
    if (!zelt::platform::ensureFolder(databaseFolder(), &reason)) {
        MyLog::AddEntry(kError,
                        QStringLiteral("Databases.Create: cannot create the folder ") + databaseFolder() +
                            QStringLiteral(": ") + reason,
                        true);
        return false;
    }
    // Every existing file is looked at, writing nothing, before anything is written: a file that is
    // damaged, cut short, emptied, another database's or under another key is never replaced or written
    // into, so its owner can still get its content back. What is wrong is told in one notice, so that no
    // problem hides another.
    QList<UnusableFile> unusable;
    QStringList problems;
    QStringList noRoom;
    QList<DatabaseFile> missing;
    for (DatabaseFile file : allDatabaseFiles()) {
        if (const QString problem = noFileInPlaceOfASideFile(file); !problem.isEmpty()) {
            problems.append(problem);
            continue;
        }
        const LiveFileFinding finding = lookAtLiveFile(file);
        if (finding.state == LiveFileState::Missing) {
            // A log beside a missing file holds that file's last changes: the engine would delete it when it
            // made the file anew, so nothing is made until the owner has put it back or away.
            if (const QString logs = logsOfAMissingFile(file); !logs.isEmpty())
                problems.append(logs + QStringLiteral(" Then start the program again: with ") +
                                databaseFileName(file) +
                                QStringLiteral(" still missing, it makes that database anew and empty."));
            else
                missing.append(file);
            continue;
        }
        if (leftAsItIs(file, finding, &unusable, &problems, &noRoom))
            continue;
        Connection connection;
        if (!openDatabaseFile(connection, file, &reason, FailedOpen::RemoveSideFilesItMade)) {
            if (isLackOfRoom(connection.errorCode(), databaseFolder()))
                noRoom.append(databaseFileName(file));
            else
                problems.append(
                    reason +
                    QStringLiteral(". The file was left untouched; restore a backup or move it away."));
            continue;
        }
        if (!upgradeFile(connection, file, &reason))
            problems.append(reason);
    }
    if (unusable.isEmpty() && problems.isEmpty() && noRoom.isEmpty()) {
        for (DatabaseFile file : missing) {
            // A first start has no backup; a file missing while whole backups of it exist (or while the
            // backups folder cannot be read, so that may be) was moved or lost, and its owner decides what
            // the empty one in its place is for.
            const BackupsOfFile backups = backupsOf(file);
            const QString although =
                anyWhole(backups)
                    ? QStringLiteral("whole backups of it exist")
                    : (backups.untold.isEmpty()
                           ? QString()
                           : backups.untold + QStringLiteral(", so whole backups of it may exist"));
            if (!createFile(file, although, &reason))
                problems.append(reason);
        }
    }
    // The files that cannot be used come first, with how to get their content back; every problem is a
    // paragraph of its own.
    if (!noRoom.isEmpty())
        problems.prepend(
            noRoom.join(QStringLiteral(", ")) + QStringLiteral(" cannot be opened: ") +
            lackOfRoom(databaseFolder()) +
            QStringLiteral(" for the files the database engine keeps beside them; free some space, "
                           "then start the program again. They were left untouched."));
    if (!unusable.isEmpty())
        problems.prepend(restoreByHandAdvice(unusable));
    if (problems.isEmpty())
        return true;
    MyLog::AddEntry(kError, QStringLiteral("Databases.Create: ") + problems.join(QStringLiteral("\n\n")),
                    true);
    return false;
}

bool Connect()
{
    QString reason;
    // At the start, and after a refused restore, no other connection of the program has the files open.
    const bool opened = guiDatabases().open(&reason, FailedOpen::RemoveSideFilesItMade);
    if (opened) {
        // Every page read is decrypted and checked first, which costs far more than the read itself. The
        // window reads the profiles again and again (a list's counts, a second pass over the profiles, a
        // cascade that changes most of their pages), so up to 32 MB of their decrypted pages (taken only
        // as pages are read) stay at hand. Its other files, and the engines' own connections, keep the
        // engine's small default: a large cache there would only hold stored attachments and recipient
        // columns in memory.
        guiDatabases()
            .connection(DatabaseFile::UserProfiles)
            .executeOutsideTransaction(QStringLiteral("PRAGMA cache_size=-32768"));
        filesMadeAnew().clear();
        marksUnread().clear();
        for (DatabaseFile file : allDatabaseFiles()) {
            // A mark that cannot be read leaves the file waiting too: nothing acts on what may be a file
            // made anew.
            QString unread;
            const Mark mark = madeAnewMark(guiDatabases().connection(file), &unread);
            if (mark == Mark::None)
                continue;
            filesMadeAnew().append(file);
            if (mark == Mark::Unread) {
                marksUnread().insert(file, unread);
                MyLog::AddEntry(
                    kWarning, QStringLiteral("Databases.Connect: ") + markUnread(file, unread) + u'.', false);
            }
            // Its owner may copy a backup over it while the program runs: nothing of this run is written
            // into such a copy.
            if (!zelt::sql::guardAgainstReplacement(databaseFilePath(file)))
                MyLog::AddEntry(kWarning,
                                QStringLiteral("Databases.Connect: ") + databaseFileName(file) +
                                    QStringLiteral(" cannot be looked at; a copy put in its place while the "
                                                   "program runs would not be noticed."),
                                false);
        }
        if (!filesMadeAnew().isEmpty())
            MyLog::AddEntry(
                kWarning,
                QStringLiteral("Databases.Connect: ") + waitingFiles(filesMadeAnew()) +
                    QStringLiteral("; remote management, scheduled mailings and the backup at the quit "
                                   "wait meanwhile."),
                false);
    } else {
        MyLog::AddEntry(kError, QStringLiteral("Databases.Connect: ") + reason, true);
    }
    tellConnectionsWatcher(false);
    return opened;
}

void Disconnect()
{
    // A connection on a file that its owner has replaced meanwhile closes without writing into the copy or
    // removing the side files by their names (sql::Connection::close()): a copy put in by a rename may have
    // brought its own log. The log and the shared-memory file of the file that was replaced then go, so that
    // the next start does not take them into the copy; a log that came with the copy stays beside it.
    const QStringList replaced = zelt::sql::replacedFiles();
    QStringList ownLogs;
    for (const QString &path : replaced) {
        if (zelt::sql::isGuardedFilesOwnLog(path))
            ownLogs.append(path);
    }
    guiDatabases().close();
    for (const QString &path : replaced) {
        const bool own = ownLogs.contains(path);
        if (own) {
            QFile::remove(path + QStringLiteral("-wal"));
            QFile::remove(path + QStringLiteral("-shm"));
        }
        MyLog::AddEntry(kWarning,
                        QStringLiteral("Databases.Disconnect: ") + path +
                            QStringLiteral(" was replaced by another file while the program ran; nothing of "
                                           "this run was written into it, and the next start uses it") +
                            (own || !QFileInfo::exists(path + QStringLiteral("-wal"))
                                 ? QStringLiteral(".")
                                 : QStringLiteral(" with the log that came with it.")),
                        false);
    }
    zelt::sql::stopGuardingFiles();
    filesMadeAnew().clear();
    marksUnread().clear();
    tellConnectionsWatcher(true);
}

QList<DatabaseFile> FilesMadeAnew()
{
    return filesMadeAnew();
}

QString FilesMadeAnewWaiting()
{
    return filesMadeAnew().isEmpty() ? QString() : waitingFiles(filesMadeAnew());
}

QMap<DatabaseFile, QString> MadeAnewMarksUnread()
{
    return marksUnread();
}

QList<DatabaseFile> FilesReplaced()
{
    QList<DatabaseFile> replaced;
    for (DatabaseFile file : allDatabaseFiles()) {
        if (zelt::sql::wasReplaced(databaseFilePath(file)))
            replaced.append(file);
    }
    return replaced;
}

void SetReplacedFileWatcher(std::function<void(const QString &path)> watcher)
{
    zelt::sql::setReplacementWatcher(std::move(watcher));
}

bool GoOnWithFilesMadeAnew()
{
    const QList<DatabaseFile> files = filesMadeAnew();
    for (DatabaseFile file : files) {
        Connection &connection = guiDatabases().connection(file);
        if (!writeMadeAnewMark(connection, false) || !connection.commit()) {
            logDatabaseError(QStringLiteral("GoOnWithFilesMadeAnew"), connection, true);
            return false;
        }
        filesMadeAnew().removeOne(file);
        marksUnread().remove(file);
    }
    if (!files.isEmpty())
        MyLog::AddEntry(kInfo,
                        QStringLiteral("Databases.GoOnWithFilesMadeAnew: the owner goes on with ") +
                            joinedNames(files) +
                            QStringLiteral(" as made anew; remote management, scheduled mailings and "
                                           "backups act on the data again."),
                        false);
    return true;
}

bool Connected()
{
    return guiDatabases().isOpen();
}

void SetConnectionsWatcher(std::function<void(bool closed)> watcher)
{
    connectionsWatcher() = std::move(watcher);
}

bool RecoverInterruptedMailings()
{
    QStringList paused;
    if (!settleActiveMailings(App::DBMailArchive(), QStringLiteral("RecoverInterruptedMailings"), true,
                              &paused, {}, &App::DBUserProfiles()))
        return false;
    for (const QString &identifier : paused) {
        MyLog::AddEntry(kWarning,
                        QStringLiteral("Databases.RecoverInterruptedMailings: the mailing ") + identifier +
                            QStringLiteral(" was interrupted while being sent and is now paused; it can be "
                                           "resumed from the archive."),
                        false);
    }
    return true;
}

bool MailArchiveStateClearance()
{
    return MailArchiveStateClearance(App::DBMailArchive());
}

bool MailArchiveStateClearance(Connection &archive, const ArchiveClearance &clearance, Connection *profiles,
                               bool show)
{
    QStringList settled;
    return settleActiveMailings(archive, QStringLiteral("MailArchiveStateClearance"), show, &settled,
                                clearance, profiles);
}

bool UserProfilesCleanup()
{
    return UserProfilesCleanup(App::DBUserProfiles());
}

bool UserProfilesCleanup(Connection &profiles)
{
    zelt::platform::SharedDictionary &config = App::ConfigDetails();
    const QDateTime now = QDateTime::currentDateTime();
    const QString nowText = sqlDateTime(now);
    const QString cutoff = sqlDateTime(now.addDays(
        -pendingEntryDays(config.integer(QStringLiteral("RemoteListActionAuthenticationPeriod"), 1))));

    // Reading and rewriting in one write transaction keeps another thread's change from being overwritten.
    if (!profiles.begin()) {
        logDatabaseError(QStringLiteral("UserProfilesCleanup"), profiles, false);
        return false;
    }
    // The LIKE only narrows the rows read (every pending entry holds ",OPT"); which entries expire is
    // decided by the subscription module.
    zelt::sql::RecordSet rows = profiles.selectForUpdate(
        QStringLiteral("UserProfiles"), QStringLiteral("SubscribedLists LIKE ?"), {QStringLiteral("%,OPT%")});
    for (; !rows.eof(); rows.next()) {
        SubscriptionList entries = SubscriptionList::parse(rows.field(QStringLiteral("SubscribedLists")));
        const int changed = entries.changeEntries([&](SubscriptionEntry &entry) {
            if (entry.date >= cutoff)
                return EntryAction::Keep;
            if (entry.state == kSubscriptionOptIn)
                return EntryAction::Remove;
            if (entry.state == kSubscriptionOptOut) {
                entry.state = kSubscriptionOk;
                entry.date = nowText;
                return EntryAction::Change;
            }
            return EntryAction::Keep;
        });
        if (changed == 0)
            continue;
        rows.edit();
        rows.setField(QStringLiteral("SubscribedLists"), entries.toString());
        rows.setField(QStringLiteral("UpdateDate"), nowText);
        rows.update();
    }
    if (!config.boolean(QStringLiteral("KeepUsersWithoutSubscriptions"), true)) {
        profiles.execute(
            QStringLiteral("DELETE FROM UserProfiles WHERE SubscribedLists = '' AND ProfileStatus = ? "
                           "AND UpdateDate < ?"),
            {kSubscriptionOk, sqlDateTime(now.addDays(-1))});
    }
    if (config.boolean(QStringLiteral("DeleteUnreliableUsers"), false)) {
        // A number, not text: as text "9" sorts after "10" and scores 2-9 would never go. A profile
        // without a score is not taken for an unreliable one.
        profiles.execute(QStringLiteral("DELETE FROM UserProfiles WHERE Deliverability <> '' AND "
                                        "CAST(Deliverability AS INTEGER) < 10 AND ProfileStatus = ?"),
                         {kSubscriptionOk});
    }
    if (!profiles.commit()) {
        logDatabaseError(QStringLiteral("UserProfilesCleanup"), profiles, false);
        return false;
    }
    MyLog::AddEntry(
        kInfo, QStringLiteral("User profile database successfully cleaned up (part of remote management)."),
        false);
    return true;
}

bool MailArchiveCleanup()
{
    const int days = archiveKeepDays(App::ConfigDetails().integer(QStringLiteral("MailArchiveCleanup"), 0));
    if (days == 0)
        return true;
    // Not connected, the archive holds nothing of this run to clean up: the start did not open it, or a
    // restore has just written it anew.
    Connection &archive = App::DBMailArchive();
    if (!archive.isOpen() || zelt::sql::wasReplaced(archive.path(), false))
        return true;
    // Only finished mailings go: paused or active ones still have recipients waiting.
    archive.execute(QStringLiteral("DELETE FROM Archive WHERE RedidazAtatus = ? AND AdditionDate < ?"),
                    {QStringLiteral("OK"), sqlDateTime(QDateTime::currentDateTime().addDays(-days))});
    const int removed = archive.changes();
    if (!archive.commit()) {
        logDatabaseError(QStringLiteral("MailArchiveCleanup"), archive, true);
        return false;
    }
    if (removed > 0) {
        MyLog::AddEntry(kInfo,
                        QStringLiteral("Databases.MailArchiveCleanup: ") + QString::number(removed) +
                            QStringLiteral(" finished mailings older than ") + QString::number(days) +
                            QStringLiteral(" days removed from the archive."),
                        false);
    }
    return true;
}

bool Backup(const std::function<bool()> &saveConfiguration, const WorkRunner &runWork, QString *failure)
{
    zelt::platform::SharedDictionary &config = App::ConfigDetails();
    const QDateTime now = QDateTime::currentDateTime();
    if (!isBackupDue(config.integer(QStringLiteral("DatabaseBackupInterval"), 2),
                     config.text(QStringLiteral("LastDatabaseBackup")), now))
        return true;

    // The backup saves the files this run worked on. When they are not connected (the start failed, or a
    // restore has just replaced them and closed the connections) there is nothing to save, and rotating
    // would push out the generation the owner may still need.
    if (!guiDatabases().isOpen()) {
        MyLog::AddEntry(kInfo,
                        QStringLiteral("Databases.Backup: no backup made: the databases are not connected (a "
                                       "restore has written them anew, or the start did not open them)."),
                        false);
        return true;
    }
    // A file made anew that its owner has replaced meanwhile (a backup copied over it) is no file of this
    // run, and a backup of the copy would push out the oldest generation.
    if (const QStringList replaced = zelt::sql::replacedFiles(); !replaced.isEmpty()) {
        MyLog::AddEntry(kInfo,
                        QStringLiteral("Databases.Backup: no backup made: ") +
                            replaced.join(QStringLiteral(", ")) +
                            QStringLiteral(" replaced by another file while the program ran."),
                        false);
        return true;
    }
    // A file made anew that waits for its owner holds nothing of the data its backups hold: a backup now
    // would push out the oldest generation that holds it.
    if (!filesMadeAnew().isEmpty()) {
        MyLog::AddEntry(kInfo,
                        QStringLiteral("Databases.Backup: no backup made: ") + waitingFiles(filesMadeAnew()) +
                            u'.',
                        false);
        return true;
    }
    QString reason;
    const BackgroundWork work = [&reason](const WorkProgress &progress) {
        DatabaseSet own;
        if (!own.open(&reason))
            return false;
        return writeBackupGeneration(own, progress, &reason);
    };
    if (!(runWork ? runWork(work) : work({}))) {
        MyLog::AddEntry(kError, QStringLiteral("Databases.Backup: ") + reason, false);
        if (failure)
            *failure = reason;
        return false;
    }
    config.set(QStringLiteral("LastDatabaseBackup"), sqlDateTime(now));
    const bool saved = !saveConfiguration || saveConfiguration();
    MyLog::AddEntry(kInfo, QStringLiteral("Internal database backup successfully completed."), false);
    return saved;
}

bool RecoverInterruptedRestoreAndBackup(QString *problem, QStringList *changed)
{
    const QString routine = QStringLiteral("Databases.RecoverInterruptedRestoreAndBackup: ");
    QStringList done;
    QStringList damaged;
    const bool restoreWhole = finishInterruptedRestore(&done, &damaged, problem);
    QString backupError;
    const bool backupWhole = restoreWhole && finishInterruptedBackup(&done, &backupError);
    for (const QString &line : done)
        MyLog::AddEntry(kWarning, routine + line, false);
    for (const QString &line : damaged)
        MyLog::AddEntry(kError, routine + line, true);
    if (!restoreWhole) {
        MyLog::AddEntry(kError,
                        routine + *problem +
                            (done.isEmpty() ? QStringLiteral(". The database files have been left as they "
                                                             "are; the start ends here.")
                                            : QStringLiteral(". Apart from the changes logged before, the "
                                                             "database files have been left as they are; the "
                                                             "start ends here.")),
                        false);
        if (changed)
            *changed = done;
        return false;
    }
    if (!backupWhole)
        MyLog::AddEntry(kError, routine + backupError, true);
    return true;
}

QString CreateIdentifierField()
{
    return createIdentifier();
}

} // namespace Databases

namespace App {

zelt::sql::Connection &DBUserProfiles()
{
    return guiDatabases().userProfiles();
}

zelt::sql::Connection &DBMailingLists()
{
    return guiDatabases().mailingLists();
}

zelt::sql::Connection &DBMailingTemplates()
{
    return guiDatabases().mailingTemplates();
}

zelt::sql::Connection &DBScheduler()
{
    return guiDatabases().scheduler();
}

zelt::sql::Connection &DBMailingLanguages()
{
    return guiDatabases().mailingLanguages();
}

zelt::sql::Connection &DBMailArchive()
{
    return guiDatabases().mailArchive();
}

} // namespace App
