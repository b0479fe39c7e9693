#pragma once

#include <QStringList>
#include <QVariantMap>

// The configuration keys and their typed defaults, shared by the start-up, the settings database and
// the settings' export and import.
namespace App {

// A new configuration dictionary holding every configuration key at its typed default.
QVariantMap BuildConfiguration();

// The keys BuildConfiguration() makes, plus the stored dates kept with the settings
// (AppInitialExecutionDate, LastUpdateSearchDate, LastDatabaseBackup): the only labels that loading
// the settings database takes over.
QStringList KnownConfigurationKeys();

} // namespace App
