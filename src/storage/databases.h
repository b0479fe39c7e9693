#pragma once

#include <QHash>
#include <QSet>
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

// Every archive row left "ACTIVE" becomes "PAUSED"; commits when a row changed. On a database error it
// logs (with the error window), rolls back and returns false. Uses App::DBMailArchive().
bool MailArchiveStateClearance();

// What a clearance leaves: the rows of the mailings an engine still sends keep "ACTIVE"; those of runs
// that ended without writing their row take the state given here, with their counters recounted from
// their recipient columns; every other row left "ACTIVE" becomes "PAUSED".
struct ArchiveClearance
{
    QSet<QString> running;
    QHash<QString, QString> endings;
};
// The clearance on the given archive connection. With profiles, the journal of answered messages is
// folded into the rows (and the scores) first, so the counters are those of every answer the server
// gave. On a database error it logs (with the error window when show), rolls back and returns false.
bool MailArchiveStateClearance(zelt::sql::Connection &archive, const ArchiveClearance &clearance = {},
                               zelt::sql::Connection *profiles = nullptr, bool show = true);

// Expires old pending entries (OPTIN entries older than the validity period go, OPTOUT entries become
// "OK" dated now) and, as configured, deletes profiles without subscriptions and unreliable profiles.
// Commits and logs; on a database error logs, rolls back and returns false. Uses App::DBUserProfiles().
bool UserProfilesCleanup();
// The same on another thread's profiles connection.
bool UserProfilesCleanup(zelt::sql::Connection &profiles);

// Shut-down: deletes finished archive rows older than the configured period (MailArchiveCleanup 1-4).
bool MailArchiveCleanup();

// Shut-down: backs up the six files when due, stores LastDatabaseBackup in the configuration
// and then calls saveConfiguration; false when a copy or the configuration save failed. Works on the
// GUI thread's connections; when they are not open it makes no backup.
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
