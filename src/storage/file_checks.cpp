#include "storage/file_checks.h"

#include "platform/secret_keys.h"
#include "storage/date_time.h"
#include "storage/schema.h"
#include "storage/sql/connection.h"
#include "storage/sql/content_copy.h"
#include "texts/composition.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>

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

// How the settings window offers a generation: its restore button, named by place and caption (the button's
// caption gives the day only, so two generations of one day differ by place), or why it cannot restore it.
QString restoreButton(int generation)
{
    if (missingBackupFile(generation))
        return QStringLiteral("the settings window cannot restore it: its generation lacks files");
    // The window captions a generation by the day of its profiles' backup.
    const QFileInfo shown(backupFilePath(DatabaseFile::UserProfiles, generation));
    return QStringLiteral("the ") + ordinal(generation) + QStringLiteral(" restore button, \"") +
           texts::backupGenerationCaption(shown.lastModified().date()) + u'"';
}

// The live file of file with the side files of it that are there now, by name.
QString filesToMove(DatabaseFile file)
{
    QStringList names{databaseFileName(file)};
    for (const QString &ending : databaseSideFileEndings()) {
        if (QFileInfo::exists(databaseFilePath(file) + ending))
            names.append(databaseFileName(file) + ending);
    }
    if (names.size() == 1)
        return names.first();
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

} // namespace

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
    if (!sql::readsWhole(copy, sql::EngineCheck::Quick, error))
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
    if (!sql::holdsEveryPage(look, &reason, &code))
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

QList<BackupOfFile> backupsOf(DatabaseFile file)
{
    QList<BackupOfFile> backups;
    for (int generation = 1; generation <= 3; ++generation) {
        BackupOfFile backup;
        backup.generation = generation;
        backup.path = backupFilePath(file, generation);
        const QFileInfo info(backup.path);
        if (!info.isFile())
            continue;
        backup.made = info.lastModified();
        backup.whole = checkWholeDatabase(backup.path, file, &backup.reason);
        backups.append(backup);
    }
    return backups;
}

bool anyWhole(const QList<BackupOfFile> &backups)
{
    for (const BackupOfFile &backup : backups) {
        if (backup.whole)
            return true;
    }
    return false;
}

QString restoreByHandAdvice(DatabaseFile file)
{
    return restoreByHandAdvice(file, backupsOf(file));
}

QString restoreByHandAdvice(DatabaseFile file, const QList<BackupOfFile> &backups)
{
    const QString name = databaseFileName(file);
    const QString backupsIn = QFileInfo(backupFolder()).fileName();
    QStringList whole;
    QStringList notWhole;
    QString newestWhole;
    for (const BackupOfFile &backup : backups) {
        const QString relative = backupsIn + u'/' + QFileInfo(backup.path).fileName();
        if (!backup.whole) {
            notWhole.append(relative + QStringLiteral(" is no whole database (") + backup.reason + u')');
            continue;
        }
        whole.append(relative + QStringLiteral(", made ") + sqlDateTime(backup.made) + QStringLiteral(", ") +
                     restoreButton(backup.generation));
        if (newestWhole.isEmpty())
            newestWhole = relative;
    }
    // The damaged file is moved away, never replaced in place: what is left of it may still be wanted.
    const QString moveAway =
        QStringLiteral("end the program, then move ") + filesToMove(file) +
        QStringLiteral(" out of the folder ") + databaseFolder() +
        QStringLiteral(" into a folder of your own (keep them: they hold what is left of "
                       "the file)");
    const QString unusable =
        notWhole.isEmpty() ? QString()
                           : QStringLiteral(" Not usable: ") + notWhole.join(QStringLiteral("; ")) + u'.';
    if (whole.isEmpty())
        return QStringLiteral("No backup of ") + name +
               QStringLiteral(" is a whole database. To start without it, ") + moveAway +
               QStringLiteral(", then start the program: it makes ") + name +
               QStringLiteral(
                   " anew and empty. When the file was made with another key, set that key instead "
                   "(ZELT_DATABASE_KEY, or a DatabaseKey= line in System/zelt.conf).") +
               unusable;
    return QStringLiteral("To get its content back, ") + moveAway + QStringLiteral(". Then either copy ") +
           newestWhole + QStringLiteral(" (the newest whole backup; any listed below will do) to ") + name +
           QStringLiteral(" in that folder and start the program: ") + name +
           QStringLiteral(" then holds what it held at that backup, the other databases stay as they are. Or "
                          "start the program, which makes ") +
           name +
           QStringLiteral(
               " anew and empty, and restore the backup in the settings window (\"Global "
               "Preferences\", \"Restore Databases From Available Backups\", then its button): all "
               "six databases then hold what they held at that backup. Whole backups of ") +
           name + QStringLiteral(", newest first: ") + whole.join(QStringLiteral("; ")) + u'.' + unusable;
}

} // namespace zelt::storage
