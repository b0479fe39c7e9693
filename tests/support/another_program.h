#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace zelt::test {

// Another program opens each encrypted database file with the key, reads its schema and closes it again,
// as a user's own database tool does. Returns what it reported; empty when it read every file.
QString readByAnotherProgram(const QStringList &paths, const QByteArray &key);

// What another program reads in the file at path with the key: the first column of the query's first
// row, or the reason it could not read it.
QString askAnotherProgram(const QString &path, const QByteArray &key, const QString &query);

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

} // namespace zelt::test
