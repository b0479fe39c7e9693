#pragma once

#include <QByteArray>

// The keys of the encrypted files. Each is a setting: the environment variable
// (ZELT_SETTINGS_KEY, ZELT_DATABASE_KEY) wins, then the line "SettingsKey=…" or
// "DatabaseKey=…" of the optional file System/zelt.conf, then a built-in default.
// The keys are never logged, shown or printed.
namespace zelt::platform {

// Key of the settings database System/AppSettings.db.
QByteArray settingsKey();
// The one key shared by the six database files in Workspace/Databases.
QByteArray databaseKey();

// Any such setting: the environment variable, else the line "fileName=…" of System/zelt.conf, else
// builtIn.
QByteArray systemSetting(const char *environmentName, const QByteArray &fileName, const QByteArray &builtIn);

} // namespace zelt::platform
