#include "app/my_identity.h"

#include "app/configuration_defaults.h"
#include "mail/confirmation_token.h"
#include "mail/message.h"
#include "platform/app_state.h"
#include "platform/durable_files.h"
#include "platform/log.h"
#include "platform/mail/server_port.h"
#include "platform/paths.h"
#include "platform/secret_keys.h"
#include "platform/system_folder.h"
#include "storage/date_time.h"
#include "storage/sql/connection.h"
#include "storage/sql/engine_files.h"
#include "texts/say_project.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <iterator>
#include <mutex>
#include <optional>

#include <cstdio>

namespace MyIdentity {
namespace {

const QString kInfo = QStringLiteral("Info");
const QString kWarning = QStringLiteral("Warning");
const QString kError = QStringLiteral("Error");
const QString kIdLabel = QStringLiteral("ID");

// Values a factory reset keeps: the stored dates, and the confirmation secret (a new one would
// make every confirmation link already sent fail).
const QStringList &keptOnResetKeys()
{
    static const QStringList keys = {QStringLiteral("AppInitialExecutionDate"),
                                     QStringLiteral("LastUpdateSearchDate"),
                                     QStringLiteral("LastDatabaseBackup"),
                                     QLatin1StringView(zelt::mail::kConfirmationTokenSecretKey)};
    return keys;
}

QString dbError(const QString &routine, const zelt::sql::Connection &connection)
{
    return routine + QStringLiteral(": DB engine error... ") + QString::number(connection.errorCode()) +
           QStringLiteral(": ") + connection.errorMessage();
}

// Opens a settings file with the settings key. The file keeps a rollback journal rather than a
// write-ahead log, so that it is always complete on its own: a plain copy of it is whole, and it can be
// read without writing to it (ReadSettingsFile).
bool openSettingsFile(zelt::sql::Connection &connection, const QString &path, zelt::sql::OpenMode mode)
{
    if (!connection.open(path, zelt::platform::settingsKey(), mode))
        return false;
    if (!connection.executeOutsideTransaction(QStringLiteral("PRAGMA journal_mode=DELETE")))
        return false;
    return true;
}

bool openSettings(zelt::sql::Connection &connection, zelt::sql::OpenMode mode)
{
    return openSettingsFile(connection, SettingsDatabasePath(), mode);
}

bool createSchema(zelt::sql::Connection &connection)
{
    connection.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS Configuration (Label TEXT, Value TEXT)"));
    connection.execute(
        QStringLiteral("CREATE INDEX IF NOT EXISTS ConfigurationLabel ON Configuration (Label)"));
    return !connection.hasError();
}

// Whether the file holds the settings table, as a plain table: a view or a virtual table of that name
// would run the file's own code at the first read. Nothing when the schema cannot be read (the error
// stays on the connection).
std::optional<bool> hasSettingsTable(zelt::sql::Connection &connection)
{
    zelt::sql::RecordSet schema =
        connection.select(QStringLiteral("SELECT type, sql FROM sqlite_master WHERE name = ? COLLATE NOCASE"),
                          {QStringLiteral("Configuration")});
    if (connection.hasError())
        return std::nullopt;
    if (schema.eof() || schema.field(QStringLiteral("type")) != QLatin1String("table") ||
        !schema.field(QStringLiteral("sql"))
             .trimmed()
             .startsWith(QLatin1String("CREATE TABLE"), Qt::CaseInsensitive))
        return false;
    schema.next();
    return schema.eof();
}

// The rows of the settings table on an open settings file. Nothing when the file holds no settings table
// (noSettingsTable set, when given) or a read failed (the error stays on the connection).
std::optional<SettingsRows> readSettingsTable(zelt::sql::Connection &connection,
                                              bool *noSettingsTable = nullptr)
{
    const std::optional<bool> settingsTable = hasSettingsTable(connection);
    if (noSettingsTable)
        *noSettingsTable = settingsTable == false;
    if (settingsTable != true)
        return std::nullopt;
    SettingsRows rows;
    const bool read =
        connection.selectTexts(QStringLiteral("SELECT Label, Value FROM Configuration"), {},
                               [&rows](const QString *columns) { rows.insert(columns[0], columns[1]); });
    if (!read)
        return std::nullopt;
    return rows;
}

// The rows of the settings file at path, opened in mode with the settings key; nothing when it is no
// such settings database.
std::optional<SettingsRows> readSettingsRows(const QString &path, zelt::sql::OpenMode mode)
{
    zelt::sql::Connection connection;
    if (!connection.open(path, zelt::platform::settingsKey(), mode))
        return std::nullopt;
    return readSettingsTable(connection);
}

// Moves an unreadable settings database (and any journal files of it) aside; never deletes it.
bool keepAside(const QString &path, QString *keptAs)
{
    const QString target = zelt::platform::unreadableName(path);
    if (!QFile::rename(path, target))
        return false;
    for (const QString &suffix :
         {QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
        if (QFileInfo::exists(path + suffix))
            QFile::rename(path + suffix, target + suffix);
    }
    *keptAs = target;
    return true;
}

// Sets each known configuration key that has a row to its value; logs what it could not take.
void loadRows(const SettingsRows &rows, const QString &routine)
{
    const QStringList known = App::KnownConfigurationKeys();
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        if (!known.contains(it.key()))
            continue;
        const std::optional<QVariant> value = TypedValue(it.key(), it.value());
        if (!value) {
            MyLog::AddEntry(kWarning,
                            routine + QStringLiteral(": the stored value of ") + it.key() +
                                QStringLiteral(" is not valid; the current value is kept."),
                            false);
            continue;
        }
        App::ConfigDetails().set(it.key(), *value);
    }
    MyLog::AddEntry(kInfo, QStringLiteral("Software configuration loaded successfully."), false);
}

bool createNew()
{
    const QString now = zelt::storage::sqlDateTimeNow();
    const SettingsRows rows = {{kIdLabel, FullName()},
                               {QStringLiteral("AppInitialExecutionDate"), now},
                               {QStringLiteral("LastUpdateSearchDate"), now}};
    QString error;
    if (!WriteSettingsFile(SettingsDatabasePath(), rows, &error)) {
        MyLog::AddEntry(kError, QStringLiteral("MyIdentity.DatabaseCreate: ") + error, true);
        return false;
    }
    MyLog::AddEntry(kInfo, QStringLiteral("MyIdentity.DatabaseCreate: New settings database created."),
                    false);
    loadRows(rows, QStringLiteral("MyIdentity.DatabaseCreate"));
    return true;
}

// One writer of settings files at a time: the update check stores its date from a worker thread.
std::mutex &settingsWriteMutex()
{
    static std::mutex mutex;
    return mutex;
}

void removeJournals(const QString &path)
{
    for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        QFile::remove(path + suffix);
}

// The forms in which the settings window stores the settings.
enum class Form
{
    Text,            // a one-line text field
    Port,            // a mail server's port field: only a port (platform::mail::serverPort())
    Truth,           // a check box
    Rows,            // a pop-up: the index of one of its rows
    IntervalTicks,   // the remote-management pop-up: the ticks of one of its rows
    DeclinedDomains, // the declined-domains list: entries of the add-domain sheet joined by "|"
    Date,            // a stored date no field edits: an SQL date-time, or empty
};

struct SettingForm
{
    const char *key;
    Form form;
    int rows = 0; // Form::Rows: how many rows the pop-up has
};

// Every known configuration key with the form the settings window stores it in; the keys that no field
// edits (the confirmation secret, the X-Mailer domain) as texts of a field's length.
const SettingForm kSettingForms[] = {
    {"SystemMailAccountAddress", Form::Text},
    {"POPServerAddress", Form::Text},
    {"POPConnectionMethod", Form::Rows, 2},
    {"POPPort", Form::Port},
    {"POPUserName", Form::Text},
    {"POPAuthenticationType", Form::Rows, 2},
    {"POPPassword", Form::Text},
    {"SMTPServerAddress", Form::Text},
    {"SMTPConnectionMethod", Form::Rows, 2},
    {"SMTPPort", Form::Port},
    {"SMTPUserName", Form::Text},
    {"SMTPPassword", Form::Text},
    {"MailFromAddress", Form::Text},
    {"MailOrganization", Form::Text},
    {"MailPriority", Form::Rows, 3},
    {"UsersCustomField1", Form::Text},
    {"UsersCustomField2", Form::Text},
    {"UsersCustomField3", Form::Text},
    {"UsersCustomField4", Form::Text},
    {"UsersCustomField5", Form::Text},
    {"UsersCustomField6", Form::Text},
    {"AdminEMailAddress", Form::Text},
    {"RemoteManagementStatus", Form::Truth},
    {"RemoteManagementRunAtStartup", Form::Truth},
    {"RemoteManagementRunAtIntervals", Form::Truth},
    {"RemoteManagementInterval", Form::IntervalTicks},
    {"DeclinedMailDomains", Form::DeclinedDomains},
    {"RemoteListActionAuthenticationPeriod", Form::Rows, 4},
    {"KeepUsersWithoutSubscriptions", Form::Truth},
    {"DeleteUnreliableUsers", Form::Truth},
    {"SafeErrorMessagesOnly", Form::Truth},
    {"ForwardAllMails", Form::Truth},
    {"CopiesOfCommandMailRepliesRecipient", Form::Text},
    {"ScheduledRedidazaStatus", Form::Truth},
    {"UpdateAutoSearch", Form::Truth},
    {"DatabaseBackupInterval", Form::Rows, 5},
    {"MailArchiveCleanup", Form::Rows, 5},
    {"AppInitialExecutionDate", Form::Date},
    {"LastUpdateSearchDate", Form::Date},
    {"LastDatabaseBackup", Form::Date},
    {zelt::mail::kConfirmationTokenSecretKey, Form::Text},
    {zelt::mail::kMailerWebDomainKey, Form::Text},
};

const SettingForm *formOf(const QString &label)
{
    for (const SettingForm &form : kSettingForms) {
        if (label == QLatin1StringView(form.key))
            return &form;
    }
    return nullptr;
}

// The stored text converted to the type of the key's default; nothing when it does not convert.
std::optional<QVariant> typedValue(const QVariant &defaultValue, const QString &stored)
{
    switch (defaultValue.typeId()) {
    case QMetaType::Bool: {
        const QString word = stored.trimmed().toLower();
        if (word == QLatin1String("true") || word == QLatin1String("1"))
            return QVariant(true);
        if (word == QLatin1String("false") || word == QLatin1String("0"))
            return QVariant(false);
        return std::nullopt;
    }
    case QMetaType::Int: {
        bool ok = false;
        const int number = stored.trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
        return QVariant(number);
    }
    default:
        return QVariant(stored);
    }
}

// WriteSettingsFile() with the write lock held. A stop asked before the new file takes the place of the
// file at path abandons the write: the new file goes, and the file at path stays as it was.
bool writeSettingsFileLocked(const QString &path, const SettingsRows &rows, QString *error,
                             std::stop_token stop = {})
{
    const QString fresh = path + QStringLiteral(".new");
    QFile::remove(fresh);
    removeJournals(fresh);
    {
        QFile file(fresh);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, zelt::platform::kPrivateFilePermissions)) {
            *error = QStringLiteral("The settings file cannot be written: ") + fresh + QStringLiteral(": ") +
                     file.errorString();
            return false;
        }
    }
    zelt::sql::Connection connection;
    bool written = openSettingsFile(connection, fresh, zelt::sql::OpenMode::MustExist) && createSchema(connection);
    if (written) {
        for (auto it = rows.cbegin(); it != rows.cend(); ++it)
            connection.insertRecord(QStringLiteral("Configuration"),
                                    {{QStringLiteral("Label"), it.key()}, {QStringLiteral("Value"), it.value()}});
        written = !connection.hasError() && connection.commit();
    }
    if (!written) {
        *error = QStringLiteral("DB engine error... ") + QString::number(connection.errorCode()) +
                 QStringLiteral(": ") + connection.errorMessage();
        connection.close();
        QFile::remove(fresh);
        removeJournals(fresh);
        return false;
    }
    connection.close();
    if (stop.stop_requested()) {
        *error = QStringLiteral("The settings file was not written: the work was stopped.");
        QFile::remove(fresh);
        removeJournals(fresh);
        return false;
    }
    // A journal left beside the old file would be taken for one of the new file.
    removeJournals(path);
    if (std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) != 0) {
        *error = QStringLiteral("The settings file cannot be put in place: ") + path;
        QFile::remove(fresh);
        removeJournals(fresh);
        return false;
    }
    return true;
}

} // namespace

QString FullName()
{
    return QStringLiteral("ORVI Redidaza - Studio Ruruzur");
}

QString SettingsDatabasePath()
{
    return zelt::platform::settingsDatabasePath();
}

QString ValueText(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return value.toString();
}

bool DatabaseCreate(App::StartRefusal *refusal)
{
    const QString routine = QStringLiteral("MyIdentity.DatabaseCreate");
    QString error;
    if (!zelt::platform::ensureFolder(zelt::platform::systemFolder(), &error)) {
        MyLog::AddEntry(kError, routine + QStringLiteral(": ") + error, true);
        return false;
    }
    const QString path = SettingsDatabasePath();
    if (!QFileInfo::exists(path))
        return createNew();

    // Reading the rows is part of deciding whether the file can be used: a run that went on without them
    // would save its defaults and a new confirmation secret in the place of the owner's file.
    zelt::sql::Connection connection;
    QString reason;
    bool foreign = false; // the file is shown not to be a settings database
    if (openSettings(connection, zelt::sql::OpenMode::MustExist)) {
        bool noSettingsTable = false;
        const std::optional<SettingsRows> rows = readSettingsTable(connection, &noSettingsTable);
        if (noSettingsTable) {
            reason = routine + QStringLiteral(": The file holds no settings table.");
            foreign = true;
        } else if (rows && createSchema(connection) && connection.commit()) {
            connection.close();
            loadRows(*rows, routine);
            return true;
        }
    }
    const QString engineError =
        QString::number(connection.errorCode()) + QStringLiteral(": ") + connection.errorMessage();
    if (reason.isEmpty()) {
        reason = dbError(routine, connection);
        foreign = zelt::sql::isFileContentError(connection.errorCode());
    }
    connection.close();
    if (!foreign) {
        // Busy or locked by another program, a full disk, an input or output failure, no permission: the
        // file may well be whole. Starting from the defaults would put a file of defaults in its place and
        // lose the mail servers, the passwords and the secret behind every confirmation link sent.
        const QString file = QDir::toNativeSeparators(path);
        MyLog::AddEntry(kError,
                        reason + QStringLiteral(" The settings database ") + file +
                            QStringLiteral(" cannot be used now and has been left untouched; the start ends "
                                           "here. Start again once nothing else holds the file and the disk "
                                           "has room."),
                        false);
        if (refusal)
            *refusal = {SayProject::WindowNotificationCannotStartHeadline(),
                        SayProject::WindowNotificationSettingsUnusableMessage().arg(file, engineError)};
        return false;
    }
    // Not a settings database (damaged, made with another key, no settings table): keep it for the owner
    // and start over from the defaults in a new file.
    QString keptAs;
    if (!keepAside(path, &keptAs)) {
        MyLog::AddEntry(
            kError,
            reason + QStringLiteral(
                         " The settings database cannot be set aside; the stored settings are not used."),
            true);
        return false;
    }
    MyLog::AddEntry(kError,
                    reason + QStringLiteral(" The unreadable settings database has been kept as ") +
                        QFileInfo(keptAs).fileName() +
                        QStringLiteral("; starting from the default settings."),
                    true);
    return createNew();
}

bool ConfigSave(bool quiet)
{
    const QVariantMap values = App::ConfigDetails().snapshot();
    SettingsRows rows;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        rows.insert(it.key(), ValueText(it.value()));
    rows.insert(kIdLabel, FullName());
    QString error;
    if (!WriteSettingsFile(SettingsDatabasePath(), rows, &error)) {
        MyLog::AddEntry(kError, QStringLiteral("MyIdentity.ConfigSave: ") + error, true);
        return false;
    }
    if (!quiet)
        MyLog::AddEntry(kInfo,
                        QStringLiteral("Software configuration saved successfully (") +
                            QString::number(rows.size()) + QStringLiteral(" records)."),
                        false);
    return true;
}

bool ConfigLoad()
{
    const QString routine = QStringLiteral("MyIdentity.ConfigLoad");
    zelt::sql::Connection connection;
    if (!openSettings(connection, zelt::sql::OpenMode::MustExist)) {
        MyLog::AddEntry(kError, dbError(routine, connection), true);
        return false;
    }
    const std::optional<SettingsRows> rows = readSettingsTable(connection);
    if (!rows) {
        MyLog::AddEntry(kError, dbError(routine, connection), true);
        return false;
    }
    loadRows(*rows, routine);
    return true;
}

bool ConfigReset()
{
    QVariantMap fresh = App::BuildConfiguration();
    for (const QString &key : keptOnResetKeys()) {
        if (App::ConfigDetails().contains(key))
            fresh.insert(key, App::ConfigDetails().value(key));
    }
    App::ConfigDetails().reset(fresh);
    // The stored rows are replaced in the save's one transaction, so a failing save leaves them intact.
    if (!ConfigSave(false))
        return false;
    MyLog::AddEntry(kInfo, QStringLiteral("Software configuration has been set back to factory defaults."),
                    false);
    return true;
}

bool StoreLastUpdateSearchDate(const QString &sqlDateTime, std::stop_token stop)
{
    const QString routine = QStringLiteral("MyIdentity.StoreLastUpdateSearchDate");
    const QString label = QStringLiteral("LastUpdateSearchDate");
    if (stop.stop_requested())
        return false;
    // Reading and writing the file each take long on a busy machine; a stop is looked for between them and
    // before the written file takes the place of the old one.
    bool stored = false;
    QString error = QStringLiteral("The settings database cannot be read.");
    {
        // Only this row changes: edits of the settings not saved yet stay out of the file.
        const std::lock_guard lock(settingsWriteMutex());
        std::optional<SettingsRows> rows = ReadSettingsFile(SettingsDatabasePath());
        if (rows && !stop.stop_requested()) {
            rows->insert(label, sqlDateTime);
            stored = writeSettingsFileLocked(SettingsDatabasePath(), *rows, &error, stop);
        }
    }
    // Stopped before the file took the date: the configuration keeps its own date too, or its next save
    // would store the new one after all.
    if (!stored && stop.stop_requested())
        return false;
    App::ConfigDetails().set(label, sqlDateTime);
    if (stored)
        return true;
    MyLog::AddEntry(kError, routine + QStringLiteral(": ") + error, false);
    return false;
}

std::optional<SettingsRows> ReadSettingsFile(const QString &path, SettingsFileReading reading)
{
    if (reading == SettingsFileReading::Live)
        return readSettingsRows(path, zelt::sql::OpenMode::ReadOnly);
    // A file in WAL mode may hold its latest rows in its write-ahead log alone, which the database engine
    // takes in only on a connection that may write beside the file. So the file and its log are read as
    // their owner would see them through a private copy of both, and nothing is written beside the file.
    QString error;
    if (!zelt::platform::ensureFolder(zelt::platform::temporaryFolder(), &error))
        return std::nullopt;
    const QTemporaryDir scratch(zelt::platform::temporaryFolder() + QStringLiteral("/SettingsXXXXXX"));
    if (!scratch.isValid())
        return std::nullopt;
    // A copy of a read-only file would be read-only too; the engine writes to its own copy. The chosen
    // file may be one this program has open, so it is read the way the engine reads it.
    const auto copyPrivately = [&error](const QString &from, const QString &to) {
        return zelt::sql::copyDatabaseFile(from, to, &error) &&
               QFile::setPermissions(to, zelt::platform::kPrivateFilePermissions);
    };
    const QString wal = QStringLiteral("-wal");
    const QString copy = scratch.filePath(QStringLiteral("Chosen.db"));
    if (!copyPrivately(path, copy) ||
        (QFileInfo::exists(path + wal) && !copyPrivately(path + wal, copy + wal)))
        return std::nullopt;
    return readSettingsRows(copy, zelt::sql::OpenMode::MustExist);
}

bool WriteSettingsFile(const QString &path, const SettingsRows &rows, QString *error)
{
    const std::lock_guard lock(settingsWriteMutex());
    return writeSettingsFileLocked(path, rows, error);
}

std::optional<QVariant> TypedValue(const QString &label, const QString &stored)
{
    if (const SettingForm *form = formOf(label); form && form->form == Form::Date) {
        if (!stored.isEmpty() && !zelt::storage::parseSqlDateTime(stored))
            return std::nullopt;
        return QVariant(stored);
    }
    return typedValue(App::BuildConfiguration().value(label, QString()), stored);
}

bool StorableValue(const QString &label, const QString &stored)
{
    const SettingForm *form = formOf(label);
    const std::optional<QVariant> value = TypedValue(label, stored);
    if (!form || !value)
        return false;
    switch (form->form) {
    case Form::Text:
        return stored.size() <= kSettingTextMaxLength;
    case Form::Port:
        return zelt::platform::mail::serverPort(stored) != 0;
    case Form::Truth:
    case Form::Date:
        return true;
    case Form::Rows:
        return value->toInt() >= 0 && value->toInt() < form->rows;
    case Form::IntervalTicks:
        return std::find(std::begin(kRemoteManagementIntervalTicks), std::end(kRemoteManagementIntervalTicks),
                         value->toLongLong()) != std::end(kRemoteManagementIntervalTicks);
    case Form::DeclinedDomains: {
        // Read as the window reads it: empty pieces are no entries.
        const QStringList entries = stored.split(QLatin1Char('|'), Qt::SkipEmptyParts);
        return std::all_of(entries.cbegin(), entries.cend(), [](const QString &entry) {
            return entry.size() <= kSettingTextMaxLength && App::IsDeclinedMailDomainEntry(entry);
        });
    }
    }
    return false;
}

} // namespace MyIdentity
