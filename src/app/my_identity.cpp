#include "app/my_identity.h"

#include "app/app.h"
#include "mail/confirmation_token.h"
#include "platform/app_state.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/secret_keys.h"
#include "storage/date_time.h"
#include "storage/sql/connection.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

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

// Opens the settings database with the settings key. The file keeps a rollback journal rather than a
// write-ahead log, so that it is always complete on its own: export copies it as a plain file.
bool openSettings(zelt::sql::Connection &connection, zelt::sql::OpenMode mode)
{
    if (!connection.open(SettingsDatabasePath(), zelt::platform::settingsKey(), mode))
        return false;
    if (!connection.executeOutsideTransaction(QStringLiteral("PRAGMA journal_mode=DELETE")))
        return false;
    return true;
}

bool createSchema(zelt::sql::Connection &connection)
{
    connection.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS Configuration (Label TEXT, Value TEXT)"));
    connection.execute(
        QStringLiteral("CREATE INDEX IF NOT EXISTS ConfigurationLabel ON Configuration (Label)"));
    return !connection.hasError();
}

// A free name beside the settings database for keeping an unreadable file.
QString asideName(const QString &path)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    QString candidate = path + QStringLiteral(".unreadable-") + stamp;
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = path + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') + QString::number(n);
    return candidate;
}

// Moves an unreadable settings database (and any journal files of it) aside; never deletes it.
bool keepAside(const QString &path, QString *keptAs)
{
    const QString target = asideName(path);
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

bool createNew()
{
    zelt::sql::Connection connection;
    if (!openSettings(connection, zelt::sql::OpenMode::CreateIfMissing)) {
        MyLog::AddEntry(kError, dbError(QStringLiteral("MyIdentity.DatabaseCreate"), connection), true);
        return false;
    }
    const QString now = zelt::storage::sqlDateTimeNow();
    createSchema(connection);
    connection.insertRecord(QStringLiteral("Configuration"),
                            {{QStringLiteral("Label"), kIdLabel}, {QStringLiteral("Value"), FullName()}});
    connection.insertRecord(QStringLiteral("Configuration"),
                            {{QStringLiteral("Label"), QStringLiteral("AppInitialExecutionDate")},
                             {QStringLiteral("Value"), now}});
    connection.insertRecord(
        QStringLiteral("Configuration"),
        {{QStringLiteral("Label"), QStringLiteral("LastUpdateSearchDate")}, {QStringLiteral("Value"), now}});
    if (!connection.commit()) {
        MyLog::AddEntry(kError, dbError(QStringLiteral("MyIdentity.DatabaseCreate"), connection), true);
        return false;
    }
    App::ConfigDetails().set(QStringLiteral("AppInitialExecutionDate"), now);
    App::ConfigDetails().set(QStringLiteral("LastUpdateSearchDate"), now);
    MyLog::AddEntry(kInfo, QStringLiteral("MyIdentity.DatabaseCreate: New settings database created."),
                    false);
    return true;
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

} // namespace

QString FullName()
{
    return QStringLiteral("ORVI Redidaza - Studio Ruruzur");
}

QString SettingsDatabasePath()
{
    return QDir(zelt::platform::systemFolder()).filePath(QStringLiteral("AppSettings.db"));
}

QString ValueText(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return value.toString();
}

bool DatabaseCreate()
{
    QString error;
    if (!zelt::platform::ensureFolder(zelt::platform::systemFolder(), &error)) {
        MyLog::AddEntry(kError, QStringLiteral("MyIdentity.DatabaseCreate: ") + error, true);
        return false;
    }
    const QString path = SettingsDatabasePath();
    if (!QFileInfo::exists(path))
        return createNew();

    zelt::sql::Connection connection;
    if (openSettings(connection, zelt::sql::OpenMode::MustExist)) {
        if (createSchema(connection) && connection.commit())
            return true;
    }
    // The file is there but unusable (damaged, or made with another key): keep it for the owner
    // and start over from the defaults in a new file.
    const QString reason = dbError(QStringLiteral("MyIdentity.DatabaseCreate"), connection);
    connection.close();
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
    const QString routine = QStringLiteral("MyIdentity.ConfigSave");
    zelt::sql::Connection connection;
    if (!openSettings(connection, zelt::sql::OpenMode::CreateIfMissing) || !createSchema(connection)) {
        MyLog::AddEntry(kError, dbError(routine, connection), true);
        connection.rollback();
        return false;
    }
    const QVariantMap values = App::ConfigDetails().snapshot();
    connection.execute(QStringLiteral("DELETE FROM Configuration"));
    connection.insertRecord(QStringLiteral("Configuration"),
                            {{QStringLiteral("Label"), kIdLabel}, {QStringLiteral("Value"), FullName()}});
    int records = 1;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (it.key() == kIdLabel)
            continue;
        connection.insertRecord(
            QStringLiteral("Configuration"),
            {{QStringLiteral("Label"), it.key()}, {QStringLiteral("Value"), ValueText(it.value())}});
        ++records;
    }
    if (connection.hasError() || !connection.commit()) {
        MyLog::AddEntry(kError, dbError(routine, connection), true);
        connection.rollback();
        return false;
    }
    if (!connection.executeOutsideTransaction(QStringLiteral("VACUUM")))
        MyLog::AddEntry(kWarning,
                        routine + QStringLiteral(": the settings database could not be compacted: ") +
                            connection.errorMessage(),
                        false);
    connection.close();
    if (!quiet)
        MyLog::AddEntry(kInfo,
                        QStringLiteral("Software configuration saved successfully (") +
                            QString::number(records) + QStringLiteral(" records)."),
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
    zelt::sql::RecordSet rows = connection.select(QStringLiteral("SELECT Label, Value FROM Configuration"));
    if (connection.hasError()) {
        MyLog::AddEntry(kError, dbError(routine, connection), true);
        return false;
    }
    const QVariantMap defaults = App::BuildConfiguration();
    const QStringList known = App::KnownConfigurationKeys();
    for (; !rows.eof(); rows.next()) {
        const QString label = rows.field(QStringLiteral("Label"));
        if (!known.contains(label))
            continue;
        const std::optional<QVariant> value =
            typedValue(defaults.value(label, QString()), rows.field(QStringLiteral("Value")));
        if (!value) {
            MyLog::AddEntry(kWarning,
                            routine + QStringLiteral(": the stored value of ") + label +
                                QStringLiteral(" is not valid; the current value is kept."),
                            false);
            continue;
        }
        App::ConfigDetails().set(label, *value);
    }
    MyLog::AddEntry(kInfo, QStringLiteral("Software configuration loaded successfully."), false);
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

bool StoreLastUpdateSearchDate(const QString &sqlDateTime)
{
    const QString routine = QStringLiteral("MyIdentity.StoreLastUpdateSearchDate");
    const QString label = QStringLiteral("LastUpdateSearchDate");
    App::ConfigDetails().set(label, sqlDateTime);
    zelt::sql::Connection connection;
    if (!openSettings(connection, zelt::sql::OpenMode::MustExist) || !createSchema(connection)) {
        MyLog::AddEntry(kError, dbError(routine, connection), false);
        return false;
    }
    connection.execute(QStringLiteral("DELETE FROM Configuration WHERE Label = ?"), {label});
    connection.insertRecord(QStringLiteral("Configuration"),
                            {{QStringLiteral("Label"), label}, {QStringLiteral("Value"), sqlDateTime}});
    if (!connection.commit()) {
        MyLog::AddEntry(kError, dbError(routine, connection), false);
        return false;
    }
    return true;
}

} // namespace MyIdentity
