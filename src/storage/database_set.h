#pragma once

#include "storage/database_files.h"
#include "storage/sql/connection.h"

#include <QString>

#include <array>

namespace zelt::storage {

// What a failed open leaves of the side files (-wal, -shm) that it made. They hold nothing, and a failed
// open should leave the folder as it found it; but while another connection of the program may have the file
// open (an engine's, beside the window's), a side file it has just made would go with them. So only the opens
// that no other connection of the program can meet remove them: the start's and the window's own.
enum class FailedOpen
{
    KeepSideFiles,
    RemoveSideFilesItMade,
};

// One connection to each of the six database files, opened with the shared database key. A set belongs
// to the thread that opened it: the GUI thread has its own (App::DB…()), and each engine opens a set
// of its own on its worker thread.
class DatabaseSet
{
public:
    DatabaseSet() = default;
    // Closes every connection, rolling back what was not committed.
    ~DatabaseSet() = default;
    DatabaseSet(const DatabaseSet &) = delete;
    DatabaseSet &operator=(const DatabaseSet &) = delete;

    // Opens the six existing files (none is created). On failure every connection is closed again and
    // false returned with the failing file and the engine's reason in *error (never the key); what becomes
    // of side files that a failed open made is said by failed.
    bool open(QString *error = nullptr, FailedOpen failed = FailedOpen::KeepSideFiles);
    // Closes the six connections, rolling back anything uncommitted.
    void close();
    // True once open() succeeded and until close().
    bool isOpen() const;

    sql::Connection &connection(DatabaseFile file);
    sql::Connection &userProfiles() { return connection(DatabaseFile::UserProfiles); }
    sql::Connection &mailingLists() { return connection(DatabaseFile::MailingLists); }
    sql::Connection &mailingTemplates() { return connection(DatabaseFile::MailingTemplates); }
    sql::Connection &scheduler() { return connection(DatabaseFile::Scheduler); }
    sql::Connection &mailingLanguages() { return connection(DatabaseFile::MailingLanguages); }
    sql::Connection &mailArchive() { return connection(DatabaseFile::MailArchive); }

private:
    std::array<sql::Connection, 6> m_connections;
};

// Opens one existing database file with the shared key; false with a text naming the file and the
// engine's reason in *error (a disk without room named as the cause), and the side files it made left or
// removed as failed says.
bool openDatabaseFile(sql::Connection &connection, DatabaseFile file, QString *error = nullptr,
                      FailedOpen failed = FailedOpen::KeepSideFiles);

} // namespace zelt::storage
