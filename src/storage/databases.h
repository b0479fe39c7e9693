#pragma once

#include <QString>

#include <functional>

namespace zelt::sql {
class Connection;
}

// The six encrypted database files in Workspace/Databases and their upkeep:
// creation, the GUI thread's connections, start-up recovery, clean-ups and backups.
namespace Databases {

// Creates each missing file of the six with its tables, indexes and sample rows. A file that
// exists but cannot be opened is never touched: the error is logged and shown, and false returned.
bool Create();

// Opens the GUI thread's six connections (App::DB…()); false, logged and shown, on failure.
bool Connect();

// Closes the GUI thread's connections, rolling back anything left uncommitted.
void Disconnect();

// Start-up: archive rows left "ACTIVE" by an interrupted run become "PAUSED"; each one is logged.
bool RecoverInterruptedMailings();

// Clears the per-recipient send states of archive rows that are no longer being delivered.
bool MailArchiveStateClearance();

// Removes the subscriber profiles the configured upkeep rules mark for deletion.
bool UserProfilesCleanup();

// Shut-down: deletes finished archive rows older than the configured period (MailArchiveCleanup 1-4).
bool MailArchiveCleanup();

// Shut-down: backs up the six files when due, stores LastDatabaseBackup in the configuration
// and then calls saveConfiguration; false when a copy or the configuration save failed.
bool Backup(const std::function<bool()> &saveConfiguration);

// A new record identifier: eight decimal digits, unique within this process.
QString CreateIdentifierField();

} // namespace Databases

// The GUI thread's six connections, open for the whole run (engines open their own through
// zelt::storage::DatabaseSet).
namespace App {
zelt::sql::Connection &DBUserProfiles();
zelt::sql::Connection &DBMailingLists();
zelt::sql::Connection &DBMailingTemplates();
zelt::sql::Connection &DBScheduler();
zelt::sql::Connection &DBMailingLanguages();
zelt::sql::Connection &DBMailArchive();
} // namespace App
