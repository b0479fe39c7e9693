#pragma once

#include "storage/backup.h"

#include <QHash>
#include <QMap>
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

// Opens the GUI thread's six connections (App::DB…()); false, logged and shown, on failure. Reads which
// files wait for their owner (FilesMadeAnew()).
bool Connect();

// The live files that a start made anew and empty while whole backups of them existed, and whose owner
// has neither restored a backup (which replaces the file, and with it the mark that the start wrote into
// it) nor chosen to go on with the empty file. While there is one, nothing acts on the data by itself:
// no remote-management run (which would answer and delete command mails and use up the day's scheduled
// mailings on the empty file) and no backup at the quit (which would push out a generation that holds
// the file's content). Read from the files by Connect(); empty while they are not connected.
QList<zelt::storage::DatabaseFile> FilesMadeAnew();
// The files of FilesMadeAnew() and why they wait, as the log tells it; empty when none waits.
QString FilesMadeAnewWaiting();
// The files of FilesMadeAnew() whose mark could not be read, with why: nothing tells whether the start made
// them anew, and they may hold their owner's data. They wait all the same.
QMap<zelt::storage::DatabaseFile, QString> MadeAnewMarksUnread();
// The files of FilesMadeAnew() (and those that its owner went on with in this run) that have been replaced
// by another file while the program runs, a copy put in their place; looked at now. Nothing of this run is
// written into such a copy, and the program must be started again to use it. The watcher
// (SetReplacedFileWatcher) hears of the first found, also when a write found it.
QList<zelt::storage::DatabaseFile> FilesReplaced();
// Told once between Connect() and Disconnect(), on the thread that found it, of the first file found
// replaced (its path). One watcher; an empty one removes it.
void SetReplacedFileWatcher(std::function<void(const QString &path)> watcher);
// The owner goes on with the files made anew as they are: their marks are taken out of them, so neither
// this run nor a later one waits for a restore. False, logged and shown, when a file could not be written.
bool GoOnWithFilesMadeAnew();

// Closes the GUI thread's connections, rolling back anything left uncommitted.
void Disconnect();

// Whether the GUI thread's connections are open (from Connect() until Disconnect()).
bool Connected();

// Told on the GUI thread after Disconnect() has closed the GUI thread's connections (true) and after each
// Connect() (false: they are open, or the reason they are not has been logged and shown), so that the
// program can shut its windows to input in between. One watcher; an empty one removes it.
void SetConnectionsWatcher(std::function<void(bool closed)> watcher);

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

// Shut-down: deletes finished archive rows older than the configured period (MailArchiveCleanup 1-4); an
// archive that is not connected has nothing of this run to clean up.
bool MailArchiveCleanup();

// A piece of work that opens its own connections on the thread it runs on and reports its progress.
using BackgroundWork = std::function<bool(const zelt::storage::WorkProgress &progress)>;
// Runs a piece of work (on a thread of its choice, showing its progress as it likes) and returns its result.
using WorkRunner = std::function<bool(const BackgroundWork &work)>;

// Shut-down: backs up the six files when due, stores LastDatabaseBackup in the configuration and then
// calls saveConfiguration. The copies are taken by work handed to runWork (run on the calling thread when
// empty) through connections of its own. When the GUI thread's connections are not open (a failed start,
// a restore) it makes no backup. A backup that cannot be made is logged and returns false with the
// reason in *failure; false with *failure left empty when only the configuration save failed.
bool Backup(const std::function<bool()> &saveConfiguration, const WorkRunner &runWork = {},
            QString *failure = nullptr);

// Start-up, before the six files are created or connected: finishes or undoes a restore and finishes a
// rotation of the backup generations that a crash cut short, and removes what a cut backup or restore
// left; each thing done is logged. False when the six files cannot be made whole now: *problem then names
// the file, the reason and what the owner can do, *changed (when given) tells what this start changed
// before it stopped (empty when nothing), and the start must end.
bool RecoverInterruptedRestoreAndBackup(QString *problem, QStringList *changed = nullptr);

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
