#pragma once

#include <QString>

#include <sys/types.h>

namespace zelt::test {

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

// Whether the process pid has the file at path open.
bool processHasOpen(qint64 pid, const QString &path);

} // namespace zelt::test
