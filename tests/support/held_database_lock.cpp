#include "held_database_lock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zelt::test {
namespace {

// The database engine's lock bytes: the pending byte, the reserved byte and the 510 bytes every reader
// takes a shared lock on. A write lock on all of them is what a writer holds while it commits.
constexpr off_t kLockBytesStart = 0x40000000;
constexpr off_t kLockBytesLength = 512;

} // namespace

HeldDatabaseLock::HeldDatabaseLock(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    int ready[2];
    int release[2];
    // Programs this process starts later must not keep the pipes open.
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return;
    if (::pipe2(release, O_CLOEXEC) != 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return;
    }
    m_pid = ::fork();
    if (m_pid == 0) {
        // Only system calls from here: the parent's other threads are gone in this process.
        ::close(ready[0]);
        ::close(release[1]);
        const int fd = ::open(name.constData(), O_RDWR);
        struct flock lock = {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = kLockBytesStart;
        lock.l_len = kLockBytesLength;
        const char taken = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0 ? '1' : '0';
        (void)!::write(ready[1], &taken, 1);
        char byte;
        while (::read(release[0], &byte, 1) > 0) {
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    m_release = release[1];
    char taken = '0';
    m_held = m_pid > 0 && ::read(ready[0], &taken, 1) == 1 && taken == '1';
    ::close(ready[0]);
}

HeldDatabaseLock::~HeldDatabaseLock()
{
    release();
}

void HeldDatabaseLock::release()
{
    if (m_release >= 0)
        ::close(m_release);
    m_release = -1;
    if (m_pid > 0)
        ::waitpid(m_pid, nullptr, 0);
    m_pid = -1;
    m_held = false;
}

bool processHasOpen(qint64 pid, const QString &path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString &entry :
         descriptors.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (QFileInfo(descriptors.filePath(entry)).symLinkTarget() == target)
            return true;
    }
    return false;
}

} // namespace zelt::test
