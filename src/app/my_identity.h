#pragma once

#include <QString>
#include <QVariant>

// The settings database System/AppSettings.db: table Configuration (Label, Value), one row per
// configuration key plus the row "ID" holding the program's full name, which marks a settings
// database as this system's own. Encrypted with the settings key.
namespace MyIdentity {

// The program's full name, the identity text of the row "ID".
QString FullName();
// Absolute path of the settings database.
QString SettingsDatabasePath();

// Start-up: creates the settings database when it is missing, with the row "ID" and the dates
// AppInitialExecutionDate and LastUpdateSearchDate set to now. A file that exists but cannot be opened
// (damaged, another key) is kept under a new name beside it, the error logged and shown, and a new
// one is created. False when no usable settings database could be made.
bool DatabaseCreate();

// Replaces the stored rows by the row "ID" and one row per key of App::ConfigDetails() (the value
// as text: booleans as "True"/"False", numbers as digits), in one transaction, then compacts the file.
// Unless quiet, logs the Info line with the number of records. A database error is logged and shown
// and gives false; the stored rows stay as they were.
bool ConfigSave(bool quiet);

// Sets each known configuration key that has a stored row to the stored value, converted to the type
// of the key's default; other labels (and "ID") are ignored, keys without a row keep their value.
// Logs the Info line; a database error is logged and shown and gives false.
bool ConfigLoad();

// Back to the factory defaults: a new configuration from App::BuildConfiguration(), keeping the stored
// dates (AppInitialExecutionDate, LastUpdateSearchDate, LastDatabaseBackup), stored at once with
// ConfigSave(false). Logs the Info line; false when storing failed.
bool ConfigReset();

// The stored dates kept with the settings: writes LastUpdateSearchDate (SQL date-time text) into the
// configuration and into its stored row. False, logged, on a database error.
bool StoreLastUpdateSearchDate(const QString &sqlDateTime);

// The text form in which a configuration value is stored and shown: booleans "True"/"False".
QString ValueText(const QVariant &value);

} // namespace MyIdentity
