#include "storage/file_checks.h"

#include "platform/secret_keys.h"
#include "storage/date_time.h"
#include "storage/schema.h"
#include "storage/sql/connection.h"
#include "storage/sql/content_copy.h"
#include "texts/composition.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>

namespace zelt::storage {
namespace {

QString engineError(const sql::Connection &connection)
{
    return QString::number(connection.errorCode()) + QStringLiteral(": ") + connection.errorMessage();
}

// The names of the tables of the database open on connection; false when its schema cannot be read.
bool readTables(sql::Connection &connection, QStringList *tables)
{
    connection.selectTexts(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"), {},
                           [tables](const QString *columns) { tables->append(columns[0]); });
    return !connection.hasError();
}

// The first table of file's first layout that tables lacks; empty when it has them all.
QString missingOwnTable(DatabaseFile file, const QStringList &tables)
{
    for (const QString &table : firstLayoutTables(file)) {
        if (!tables.contains(table, Qt::CaseInsensitive))
            return table;
    }
    return {};
}

// "first", "second", "third": the place of a generation's restore button in the settings window.
QString ordinal(int generation)
{
    switch (generation) {
    case 1:
        return QStringLiteral("first");
    case 2:
        return QStringLiteral("second");
    default:
        return QStringLiteral("third");
    }
}

// A generation's restore button in the settings window, by place and caption (the button's caption gives
// the day only, so two generations of one day differ by place).
QString restoreButton(int generation)
{
    // The window captions a generation by the day of its profiles' backup.
    const QFileInfo shown(backupFilePath(DatabaseFile::UserProfiles, generation));
    return QStringLiteral("the ") + ordinal(generation) + QStringLiteral(" restore button, \"") +
           texts::backupGenerationCaption(shown.lastModified().date()) + u'"';
}

// The generations as the settings window restores them: it refuses one whose six backup files are not all
// there and whole. Each backup file is read once for a whole notice.
class Generations
{
public:
    // A restore that would write over a file that must be kept (kept: why none is offered) is refused for
    // every generation.
    explicit Generations(const QList<UnusableFile> &files, const QString &kept = {})
        : m_files(files), m_kept(kept)
    {
        for (const UnusableFile &unusable : files) {
            for (const BackupOfFile &backup : unusable.backups.found)
                m_read.insert(backup.path, backup);
        }
    }

    // Why the settings window cannot restore generation: each backup file of it that is missing or no whole
    // database. Empty when its restore button restores it.
    QString refusal(int generation)
    {
        if (!m_kept.isEmpty())
            return m_kept;
        if (!m_refusals.contains(generation))
            m_refusals.insert(generation, readRefusal(generation));
        return m_refusals.value(generation);
    }

    // The generations that the settings window restores, newest first. Only those where every file of the
    // notice has a whole backup are read further: no other one can be restored.
    QList<int> restorable()
    {
        QList<int> generations;
        for (int generation = 1; generation <= 3; ++generation) {
            const bool candidate = std::all_of(m_files.cbegin(), m_files.cend(), [&](const UnusableFile &u) {
                const BackupOfFile read = m_read.value(backupFilePath(u.file, generation));
                return read.whole;
            });
            if (candidate && refusal(generation).isEmpty())
                generations.append(generation);
        }
        return generations;
    }

private:
    QString readRefusal(int generation)
    {
        QStringList why;
        for (DatabaseFile file : backupOrder()) {
            const QString path = backupFilePath(file, generation);
            const QString name = QFileInfo(path).fileName();
            if (!QFileInfo(path).isFile()) {
                why.append(name + QStringLiteral(" is missing"));
                continue;
            }
            if (!m_read.contains(path)) {
                BackupOfFile read;
                read.path = path;
                read.whole = checkWholeDatabase(path, file, &read.reason);
                m_read.insert(path, read);
            }
            const BackupOfFile &read = m_read[path];
            if (!read.whole)
                why.append(name + QStringLiteral(" is no whole database (") + read.reason + u')');
        }
        return joinedWithAnd(why);
    }

    const QList<UnusableFile> &m_files;
    const QString m_kept;
    QHash<QString, BackupOfFile> m_read; // by path
    QHash<int, QString> m_refusals;
};

// The live file of file with the side files of it that are there now, by name, and whether they are worth
// keeping: a file of 0 bytes holds nothing.
QString filesToMove(DatabaseFile file)
{
    QStringList names{databaseFileName(file)};
    for (const QString &ending : databaseSideFileEndings()) {
        const QFileInfo side(databaseFilePath(file) + ending);
        if (side.exists() || side.isSymLink())
            names.append(databaseFileName(file) + ending);
    }
    const QFileInfo live(databaseFilePath(file));
    const bool empty = live.isFile() && live.size() == 0;
    QString keep;
    if (names.size() == 1)
        keep = empty ? QStringLiteral("it holds nothing, so it need not be kept")
                     : QStringLiteral("keep it: it holds what is left of the database");
    else
        keep =
            empty ? QStringLiteral("keep them: ") + names.first() +
                        QStringLiteral(" holds nothing, but the files beside it may hold what is left of the "
                                       "database")
                  : QStringLiteral("keep them: they hold what is left of the database");
    return joinedWithAnd(names) + QStringLiteral(" out of the folder ") + databaseFolder() +
           QStringLiteral(" into a folder of your own (") + keep + u')';
}

// "both of them", "all 3 of them": the files of a notice.
QString ofAll(qsizetype files)
{
    return files == 2 ? QStringLiteral("both of them")
                      : QStringLiteral("all ") + QString::number(files) + QStringLiteral(" of them");
}

// What a database holds, for what a restore of all six takes back: "changes to" each of these.
QString contentOf(DatabaseFile file)
{
    switch (file) {
    case DatabaseFile::UserProfiles:
        return QStringLiteral("the subscribers' profiles");
    case DatabaseFile::MailingLists:
        return QStringLiteral("the mailing lists");
    case DatabaseFile::MailingTemplates:
        return QStringLiteral("the templates");
    case DatabaseFile::Scheduler:
        return QStringLiteral("the scheduled mailings");
    case DatabaseFile::MailingLanguages:
        return QStringLiteral("the languages");
    case DatabaseFile::MailArchive:
        break;
    }
    return QStringLiteral("the mailing archive");
}

// What a restore of a generation in the settings window brings back, with what it rolls back in the
// databases other than the files of the notice.
QString whatARestoreBringsBack(const QList<UnusableFile> &files)
{
    QStringList lost;
    bool archive = false;
    qsizetype others = 0;
    for (DatabaseFile file : allDatabaseFiles()) {
        if (std::any_of(files.cbegin(), files.cend(),
                        [file](const UnusableFile &u) { return u.file == file; }))
            continue;
        ++others;
        if (file == DatabaseFile::MailArchive)
            archive = true;
        else
            lost.append(contentOf(file));
    }
    QStringList parts;
    if (archive)
        parts.append(QStringLiteral("the mailings sent and archived since then"));
    if (!lost.isEmpty())
        parts.append(QStringLiteral("the changes to ") + joinedWithAnd(lost));
    return QStringLiteral("this brings back all six databases as they were at that backup, so what changed "
                          "since then in the other ") +
           QString::number(others) + QStringLiteral(" databases is lost: ") +
           parts.join(QStringLiteral(", and "));
}

const QString kRestoreInTheWindow =
    QStringLiteral("restore a generation in the settings window (\"Global Preferences\", \"Restore Databases "
                   "From Available Backups\", then ");

// The whole backups of a file, newest first, each named with the time it was made and the restore button of
// its generation (or why the settings window cannot restore that generation); the newest one's whole path
// goes to *newest, and the backups that are no whole database, with why, to *notWhole (when given).
QStringList wholeBackups(const UnusableFile &unusable, Generations &generations, QString *newest,
                         QStringList *notWhole = nullptr)
{
    QStringList whole;
    for (const BackupOfFile &backup : unusable.backups.found) {
        const QString backupName = QFileInfo(backup.path).fileName();
        if (!backup.whole) {
            if (notWhole)
                notWhole->append(backupName + QStringLiteral(" is no whole database (") + backup.reason +
                                 u')');
            continue;
        }
        const QString refusal = generations.refusal(backup.generation);
        whole.append(
            backupName + QStringLiteral(", made ") + sqlDateTime(backup.made) + QStringLiteral(", ") +
            (refusal.isEmpty() ? restoreButton(backup.generation)
                               : QStringLiteral("whose generation the settings window cannot restore, "
                                                "as ") +
                                     refusal));
        if (newest->isEmpty())
            *newest = backup.path;
    }
    return whole;
}

// "copy <backup> (which one it is) to <live file>": the copy of a whole backup into the live file's place.
QString copyOfTheBackup(const QString &newestWhole, qsizetype wholeBackups, DatabaseFile file)
{
    return QStringLiteral("copy ") + newestWhole +
           (wholeBackups == 1
                ? QStringLiteral(" (its whole backup)")
                : QStringLiteral(" (the newest whole backup of it; any whole one listed below will do)")) +
           QStringLiteral(" to ") + databaseFilePath(file);
}

// What the copy of a whole backup brings back.
QString whatTheCopyBringsBack(const QString &name)
{
    return QStringLiteral("this brings back ") + name +
           QStringLiteral(" alone, as it was at that backup, and the other databases stay as they are");
}

const QString kNoRestoreNow =
    QStringLiteral(" The settings window cannot restore a generation now (why is told "
                   "with each backup below).");

// " Whole backups of <name> in the folder <backups>, newest first: ...".
QString wholeBackupsListed(const QString &name, const QStringList &whole)
{
    return QStringLiteral(" Whole backups of ") + name + QStringLiteral(" in the folder ") + backupFolder() +
           QStringLiteral(", newest first: ") + whole.join(QStringLiteral("; ")) + u'.';
}

// "The settings window restores these generations, newest first: <buttons>."
QString restorableListed(const QList<int> &restorable)
{
    QStringList buttons;
    for (int generation : restorable)
        buttons.append(restoreButton(generation));
    return QStringLiteral("The settings window restores these generations, newest first: ") +
           buttons.join(QStringLiteral("; ")) + u'.';
}

// Why it cannot be told whether a whole backup of the file named exists.
QString untoldBackups(const QString &name, const QString &untold)
{
    return QStringLiteral("Whether a whole backup of ") + name + QStringLiteral(" exists cannot be told: ") +
           untold + u'.';
}

// What the owner can do about one of files, the files of one notice (what is wrong with it is told before).
QString fileAdvice(const UnusableFile &unusable, const QList<UnusableFile> &files, Generations &generations)
{
    const DatabaseFile file = unusable.file;
    const QString name = databaseFileName(file);
    QStringList others;
    for (const UnusableFile &other : files) {
        if (other.file != file)
            others.append(databaseFileName(other.file));
    }
    // The damaged file is moved away, never replaced in place: what is left of it may still be wanted.
    const QString moveAway = QStringLiteral("end the program, then move ") + filesToMove(file);
    const QString othersToo = others.isEmpty()
                                  ? QString()
                                  : QStringLiteral(" (the program starts once ") + joinedWithAnd(others) +
                                        (others.size() == 1 ? QStringLiteral(" is dealt with too)")
                                                            : QStringLiteral(" are dealt with too)"));
    if (!unusable.backups.untold.isEmpty())
        return untoldBackups(name, unusable.backups.untold) +
               QStringLiteral(" Once the program may read that folder, start it again: its notice then "
                              "tells how to get the content back.");
    QStringList notWhole;
    QString newestWhole;
    const QStringList whole = wholeBackups(unusable, generations, &newestWhole, &notWhole);
    const QString unusableBackups =
        notWhole.isEmpty() ? QString()
                           : QStringLiteral(" Not usable: ") + notWhole.join(QStringLiteral("; ")) + u'.';
    if (whole.isEmpty())
        return QStringLiteral("No backup of ") + name +
               QStringLiteral(" is a whole database. To start without it, ") + moveAway +
               QStringLiteral(", then start the program: it makes ") + name +
               QStringLiteral(" anew and empty") + othersToo +
               QStringLiteral(". When the file was made with another key, set that key instead "
                              "(ZELT_DATABASE_KEY, or a DatabaseKey= line in System/zelt.conf).") +
               unusableBackups;
    const QList<int> restorable = generations.restorable();
    QString advice = QStringLiteral("To get its content back, ") + moveAway + QStringLiteral(". Then ") +
                     (restorable.isEmpty() ? QString() : QStringLiteral("either ")) +
                     copyOfTheBackup(newestWhole, whole.size(), file) +
                     QStringLiteral(" and start the program: ") + whatTheCopyBringsBack(name) + othersToo +
                     u'.';
    if (restorable.isEmpty())
        advice += kNoRestoreNow;
    else if (others.isEmpty())
        advice += QStringLiteral(" Or start the program, which makes ") + name +
                  QStringLiteral(" anew and empty, and ") + kRestoreInTheWindow +
                  QStringLiteral("the button named below): ") + whatARestoreBringsBack(files) + u'.';
    else
        advice +=
            QStringLiteral(" Or bring ") + ofAll(files.size()) +
            QStringLiteral(" back with one restore in the settings window, as the last paragraph says.");
    return advice + wholeBackupsListed(name, whole) + unusableBackups;
}

// The one restore in the settings window that brings back every file of the notice.
QString oneRestoreForAll(const QList<UnusableFile> &files, const QList<int> &restorable)
{
    QStringList names;
    for (const UnusableFile &unusable : files)
        names.append(databaseFileName(unusable.file));
    return QStringLiteral("One restore in the settings window serves ") + ofAll(files.size()) +
           QStringLiteral(": end the program, move each of them out of the folder ") + databaseFolder() +
           QStringLiteral(
               " with the files beside it, as its paragraph says, then start the program, which makes ") +
           joinedWithAnd(names) + QStringLiteral(" anew and empty, and ") + kRestoreInTheWindow +
           QStringLiteral("its button): ") + whatARestoreBringsBack(files) + QStringLiteral(". ") +
           restorableListed(restorable);
}

} // namespace

QString joinedWithAnd(QStringList items)
{
    if (items.size() <= 1)
        return items.value(0);
    const QString last = items.takeLast();
    return items.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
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
    if (!copy.open(path, platform::databaseKey(), sql::OpenMode::Look)) {
        *error = QStringLiteral("it does not open... DB engine error... ") + engineError(copy);
        return false;
    }
    if (!sql::holdsEveryPage(copy, sql::EngineCheck::Quick, sql::PageReads::Always, error))
        return false;
    QStringList tables;
    if (!readTables(copy, &tables)) {
        *error = QStringLiteral("its tables cannot be read... DB engine error... ") + engineError(copy);
        return false;
    }
    if (const QString missing = missingOwnTable(file, tables); !missing.isEmpty()) {
        *error = QStringLiteral("its table ") + missing + QStringLiteral(" is missing");
        return false;
    }
    return true;
}

LiveFileFinding lookAtLiveFile(DatabaseFile file)
{
    const QString path = databaseFilePath(file);
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return {};
    if (!info.isFile())
        return {LiveFileState::Unreachable,
                QStringLiteral("it is no file (a folder or another kind of entry stands "
                               "in its place)"),
                0};
    if (info.size() == 0)
        return {LiveFileState::Empty, QStringLiteral("it is empty (0 bytes)"), 0};
    const auto failed = [](int code, const QString &reason) {
        return LiveFileFinding{sql::isFileContentError(code) ? LiveFileState::Unreadable
                                                             : LiveFileState::Unreachable,
                               reason, code};
    };
    sql::Connection look;
    if (!look.open(path, platform::databaseKey(), sql::OpenMode::Look))
        return failed(look.errorCode(), engineError(look));
    QString reason;
    int code = 0;
    if (!sql::holdsEveryPage(look, sql::EngineCheck::Integrity, sql::PageReads::WithALog, &reason, &code))
        return failed(code, reason);
    QStringList tables;
    if (!readTables(look, &tables))
        return failed(look.errorCode(), engineError(look));
    if (tables.isEmpty())
        return {LiveFileState::Empty, QStringLiteral("it holds no table"), 0};
    // A file of an older layout may lack a table that a later one brings (the start adds it); a file with
    // none of the tables of its kind is another database.
    const QStringList own = firstLayoutTables(file);
    const bool none = std::none_of(own.cbegin(), own.cend(), [&tables](const QString &table) {
        return tables.contains(table, Qt::CaseInsensitive);
    });
    if (none)
        return {LiveFileState::Foreign,
                QStringLiteral("it holds none of its tables (") + own.join(QStringLiteral(", ")) +
                    QStringLiteral(") but others: it is another database's file, or a damaged one"),
                0};
    return {LiveFileState::Whole, {}, 0};
}

QStringList sideEntriesThatAreNoFiles(DatabaseFile file)
{
    QStringList entries;
    for (const QString &ending : databaseSideFileEndings()) {
        const QFileInfo side(databaseFilePath(file) + ending);
        if ((side.exists() || side.isSymLink()) && !side.isFile())
            entries.append(side.fileName());
    }
    return entries;
}

QString logsOfAMissingFile(DatabaseFile file)
{
    const QString path = databaseFilePath(file);
    const QFileInfo live(path);
    if (live.exists() || live.isSymLink())
        return {};
    const QStringList logs = sql::logsBeside(path);
    if (logs.isEmpty())
        return {};
    const QString name = databaseFileName(file);
    QStringList held;
    QStringList names;
    for (const QString &log : logs) {
        const QFileInfo info(log);
        const QString size = QString::number(info.size()) + QStringLiteral(" bytes) ");
        names.append(info.fileName());
        held.append(info.fileName() +
                    (info.fileName().endsWith(QStringLiteral("-wal"))
                         ? QStringLiteral(" (a write-ahead log of ") + size +
                               QStringLiteral("holds the last changes made to ") + name +
                               QStringLiteral(", which that file lacks without it")
                         : QStringLiteral(" (a journal of ") + size + QStringLiteral("holds what ") + name +
                               QStringLiteral(" held before a change to it that was cut short, which that "
                                              "file needs to be made whole again")));
    }
    const bool one = logs.size() == 1;
    const QString logNames = joinedWithAnd(names);
    return name + QStringLiteral(" is missing from the folder ") + databaseFolder() +
           (one ? QStringLiteral(", while its log stands there: ")
                : QStringLiteral(", while its logs stand there: ")) +
           joinedWithAnd(held) + (one ? QStringLiteral(". The log was") : QStringLiteral(". The logs were")) +
           QStringLiteral(" left untouched, and no database was made in place of ") + name +
           QStringLiteral(". If you moved ") + name + QStringLiteral(" away, end the program and move ") +
           logNames + QStringLiteral(" into the folder that ") + name +
           QStringLiteral(" is in now, beside it, ") +
           (one ? QStringLiteral("under that file's name followed by \"") + names.first().mid(name.size()) +
                      QStringLiteral("\" (") + logNames + QStringLiteral(" if it kept its name)")
                : QStringLiteral("each under that file's name followed by its own ending (") + logNames +
                      QStringLiteral(" if it kept its name)")) +
           QStringLiteral(", before anything opens ") + name +
           (one ? QStringLiteral(": the log belongs") : QStringLiteral(": the logs belong")) +
           QStringLiteral(" to that file alone. If ") + name + QStringLiteral(" is lost, move ") + logNames +
           QStringLiteral(" out of the folder ") + databaseFolder() +
           QStringLiteral(" into a folder of your own (keep ") +
           (one ? QStringLiteral("it") : QStringLiteral("them")) + QStringLiteral(" until you are sure: ") +
           (one ? QStringLiteral("it is") : QStringLiteral("they are")) +
           QStringLiteral(" of use only beside that file).");
}

BackupsOfFile backupsOf(DatabaseFile file)
{
    BackupsOfFile backups;
    for (int generation = 1; generation <= 3; ++generation) {
        BackupOfFile backup;
        backup.generation = generation;
        backup.path = backupFilePath(file, generation);
        struct stat status = {};
        if (::stat(QFile::encodeName(backup.path).constData(), &status) != 0) {
            // Missing, or no folder there at all; any other failure (no right to search the folder, an
            // input or output error) leaves it unknown whether the file is there.
            const int error = errno;
            if (error != ENOENT && error != ENOTDIR && backups.untold.isEmpty())
                backups.untold = QStringLiteral("the folder ") + backupFolder() +
                                 QStringLiteral(" cannot be read (") + qt_error_string(error) + u')';
            continue;
        }
        if (!S_ISREG(status.st_mode))
            continue;
        backup.made = QFileInfo(backup.path).lastModified();
        backup.whole = checkWholeDatabase(backup.path, file, &backup.reason);
        backups.found.append(backup);
    }
    return backups;
}

bool anyWhole(const BackupsOfFile &backups)
{
    return std::any_of(backups.found.cbegin(), backups.found.cend(),
                       [](const BackupOfFile &backup) { return backup.whole; });
}

QString restoreByHandAdvice(DatabaseFile file)
{
    const QList<UnusableFile> files{{file, {}, backupsOf(file)}};
    Generations generations(files);
    return fileAdvice(files.first(), files, generations);
}

QString restoreByHandAdvice(const QList<UnusableFile> &files)
{
    Generations generations(files);
    QStringList names;
    for (const UnusableFile &unusable : files)
        names.append(databaseFileName(unusable.file));
    QStringList paragraphs;
    const QList<int> restorable = files.size() > 1 ? generations.restorable() : QList<int>();
    if (files.size() > 1)
        paragraphs.append(QString::number(files.size()) + QStringLiteral(" database files cannot be used: ") +
                          joinedWithAnd(names) +
                          QStringLiteral(". The program starts again only once each of them is dealt with as "
                                         "its paragraph below says") +
                          (restorable.isEmpty()
                               ? QStringLiteral(".")
                               : QStringLiteral("; one restore in the settings window serves ") +
                                     ofAll(files.size()) + QStringLiteral(", as the last paragraph says.")));
    for (const UnusableFile &unusable : files)
        paragraphs.append(unusable.finding + u' ' + fileAdvice(unusable, files, generations));
    if (!restorable.isEmpty())
        paragraphs.append(oneRestoreForAll(files, restorable));
    return paragraphs.join(QStringLiteral("\n\n"));
}

QString markUnread(DatabaseFile file, const QString &why)
{
    return QStringLiteral("it cannot be told whether ") + databaseFileName(file) +
           QStringLiteral(" was made anew at a start: its mark cannot be read (") + why + u')';
}

QString madeAnewAdvice(const QList<DatabaseFile> &waiting, const QMap<DatabaseFile, QString> &marksUnread)
{
    QList<UnusableFile> files;
    QStringList names;
    QStringList unreadNames;
    bool allWhole = true;
    for (DatabaseFile file : waiting) {
        if (marksUnread.contains(file)) {
            unreadNames.append(databaseFileName(file));
            continue;
        }
        files.append({file, {}, backupsOf(file)});
        names.append(databaseFileName(file));
        allWhole = allWhole && anyWhole(files.constLast().backups);
    }
    // A file whose mark cannot be read may hold its owner's data: no way is offered that overwrites it, a
    // restore in the settings window (which writes all six files) included. The question beside files made
    // anew is answered by their buttons.
    const bool mixed = !files.isEmpty();
    QStringList unknown;
    for (DatabaseFile file : waiting) {
        if (!marksUnread.contains(file))
            continue;
        const QString name = databaseFileName(file);
        QString told = markUnread(file, marksUnread.value(file));
        told[0] = told[0].toUpper();
        unknown.append(
            told +
            QStringLiteral(". It may hold your data, so it has been left as it is; copy no backup over it") +
            (mixed
                 ? QStringLiteral(", and restore none in the settings window either. \"Go on with it empty\" "
                                  "goes on with ") +
                       name + QStringLiteral(" as it is; until then the next start reads its mark again.")
                 : QStringLiteral(". Until you go on with it as it is, nothing acts on the data by itself: "
                                  "remote management does not run (the command mails stay in the system "
                                  "mailbox), no scheduled mailing is sent and the quit makes no backup; the "
                                  "next start reads its mark again.")));
    }
    if (!mixed)
        return unknown.join(QStringLiteral("\n\n"));
    Generations generations(
        files,
        unreadNames.isEmpty()
            ? QString()
            : QStringLiteral("a restore writes over all six files, ") + joinedWithAnd(unreadNames) +
                  QStringLiteral(" among them, whose mark cannot be read and which may hold your data"));
    const QList<int> restorable = generations.restorable();
    const bool one = files.size() == 1;
    QStringList paragraphs{
        joinedWithAnd(names) +
        (one ? QStringLiteral(" was missing at a start and has been made anew and empty")
             : QStringLiteral(" were missing at a start and have been made anew and empty")) +
        (!allWhole ? QStringLiteral(".")
         : one     ? QStringLiteral(", although whole backups of it exist.")
                   : QStringLiteral(", although whole backups of them exist.")) +
        QStringLiteral(
            " Until a backup is restored or you go on with the empty database, nothing acts on the "
            "data by itself: remote management does not run (the command mails stay in the system "
            "mailbox), no scheduled mailing is sent and the quit makes no backup.")};
    for (const UnusableFile &file : std::as_const(files)) {
        const QString name = databaseFileName(file.file);
        if (!file.backups.untold.isEmpty()) {
            paragraphs.append(untoldBackups(name, file.backups.untold));
            continue;
        }
        QString newestWhole;
        const QStringList whole = wholeBackups(file, generations, &newestWhole);
        if (whole.isEmpty()) {
            paragraphs.append(QStringLiteral("No backup of ") + name +
                              QStringLiteral(" is a whole database any more: it cannot be brought back."));
            continue;
        }
        // The empty file holds nothing to keep: the backup is copied over it.
        QString advice = QStringLiteral("To get the content of ") + name + QStringLiteral(" back, ") +
                         (restorable.isEmpty() || !one ? QString() : QStringLiteral("either ")) +
                         QStringLiteral("end the program, ") +
                         copyOfTheBackup(newestWhole, whole.size(), file.file) +
                         QStringLiteral(" over the empty file made anew, and start the program: ") +
                         whatTheCopyBringsBack(name) + u'.';
        if (restorable.isEmpty())
            advice += kNoRestoreNow;
        else if (one)
            advice += QStringLiteral(" Or ") + kRestoreInTheWindow +
                      QStringLiteral("the button named below): ") + whatARestoreBringsBack(files) + u'.';
        paragraphs.append(advice + wholeBackupsListed(name, whole));
    }
    if (!one && !restorable.isEmpty())
        paragraphs.append(QStringLiteral("Or bring ") + ofAll(files.size()) +
                          QStringLiteral(" back with one restore: ") + kRestoreInTheWindow +
                          QStringLiteral("its button): ") + whatARestoreBringsBack(files) +
                          QStringLiteral(". ") + restorableListed(restorable));
    return (paragraphs + unknown).join(QStringLiteral("\n\n"));
}

} // namespace zelt::storage
