#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

#include <sys/types.h>

class QProcess;

namespace zelt::test {

// Another program opens each encrypted database file with the key, reads its schema and closes it again,
// as a user's own database tool does. Returns what it reported; empty when it read every file.
QString readByAnotherProgram(const QStringList &paths, const QByteArray &key);

// What another program reads in the file at path with the key: the first column of the query's first
// row, or the reason it could not read it.
QString askAnotherProgram(const QString &path, const QByteArray &key, const QString &query);

// Another program writes to the encrypted database file at path as a database tool does, running the
// statements in order, and is killed (SIGKILL) after the last with the file still open: the log the
// engine had beside the file then (a write-ahead log, a journal) stays as a crash leaves it. Empty when it
// ran so; else what went wrong.
QString writeThenBeKilled(const QString &path, const QByteArray &key, const QStringList &statements);

// The files below folder that process pid holds open although they were deleted.
QStringList deletedFilesHeldOpen(pid_t pid, const QString &folder);

// Whether the process pid has the file at path open.
bool processHasOpen(qint64 pid, const QString &path);

// Whether process pid holds a lock of any kind on the file at path.
bool holdsLock(pid_t pid, const QString &path);

// Another program holding a database file in a write: a process of its own that holds the database
// engine's exclusive lock on the file (the lock bytes every reader must share) until it is let go or
// this object goes. Readers and writers of the file meet "database is locked" meanwhile.
class HeldDatabaseLock
{
public:
    explicit HeldDatabaseLock(const QString &path);
    ~HeldDatabaseLock();
    HeldDatabaseLock(const HeldDatabaseLock &) = delete;
    HeldDatabaseLock &operator=(const HeldDatabaseLock &) = delete;

    // Whether the other process holds the lock.
    bool held() const { return m_held; }
    // Lets the lock go and waits until the other process has ended.
    void release();

private:
    pid_t m_pid = -1;
    int m_release = -1; // closing it lets the other process go
    bool m_held = false;
};

// Another program keeping database files open, as a user's database tool left open does: a process of its
// own opens each file with the key and reads it, keeping on each the transaction asked for, until it is
// let go or this object goes. Then it ends its transactions and closes the files as such a tool does.
class HeldConnections
{
public:
    enum Transaction
    {
        NoTransaction,
        ReadTransaction,  // its snapshot of each file stays as it was
        WriteTransaction, // no other connection can write to the files meanwhile
    };
    HeldConnections(const QStringList &paths, const QByteArray &key, Transaction transaction);
    ~HeldConnections();
    HeldConnections(const HeldConnections &) = delete;
    HeldConnections &operator=(const HeldConnections &) = delete;

    // Whether the other process holds every file open.
    bool held() const { return m_held; }
    // Lets the files go and waits until the other process has ended.
    void release();

private:
    std::unique_ptr<QProcess> m_process;
    bool m_held = false;
};

} // namespace zelt::test
