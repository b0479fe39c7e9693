#pragma once

#include <QByteArray>

// The keys of the encrypted files. Each is a setting: the environment variable
// (ZELT_SETTINGS_KEY, ZELT_DATABASE_KEY) wins, then the line "SettingsKey=…" or
// "DatabaseKey=…" of the optional file System/zelt.conf. Without them:
// - the settings database has a fixed key, because settings files travel between installations by
//   export and import;
// - the six Workspace databases have the installation's own key: 256 random bits made at the first
//   start and kept in System/DatabaseKey.dat, readable by its owner only. An installation whose
//   databases were made before it had a key of its own (Workspace/Databases holds files and
//   System/DatabaseKey.dat is missing) keeps the key they were made with, legacyDatabaseKey().
// The keys are never logged, shown or printed.
namespace zelt::platform {

// Key of the settings database System/AppSettings.db.
QByteArray settingsKey();
// The one key shared by the six database files in Workspace/Databases and their backups. Makes the
// installation's key file when a new installation asks for it first; empty when that file cannot be
// read or written (no database opens then).
QByteArray databaseKey();
// The key every installation used before each made its own.
QByteArray legacyDatabaseKey();
// System/DatabaseKey.dat.
QString databaseKeyFilePath();

// Any such setting: the environment variable, else the line "fileName=…" of System/zelt.conf, else
// builtIn.
QByteArray systemSetting(const char *environmentName, const QByteArray &fileName, const QByteArray &builtIn);

} // namespace zelt::platform
