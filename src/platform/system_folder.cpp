#include "platform/system_folder.h"

#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelt::platform {
namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

struct HeldLock
{
    QString path;
    int fd = -1;
};

HeldLock &heldLock()
{
    static HeldLock lock;
    return lock;
}

// Makes the System folder owner-only when it is missing; one that exists is left as it is here.
bool makeSystemFolder()
{
    const QString folder = systemFolder();
    if (QFileInfo(folder).isDir())
        return true;
    if (!QDir().mkpath(baseFolder()))
        return false;
    return ::mkdir(QFile::encodeName(folder).constData(), kFolderMode) == 0 || errno == EEXIST;
}

} // namespace

QString instanceLockFilePath()
{
    return QDir(systemFolder()).filePath(QStringLiteral("Instance.lock"));
}

InstanceLock takeInstanceLock()
{
    const QString path = instanceLockFilePath();
    HeldLock &held = heldLock();
    if (held.fd >= 0) {
        if (held.path == path)
            return InstanceLock::Taken;
        ::close(held.fd);
        held.fd = -1;
    }
    if (!makeSystemFolder())
        return InstanceLock::Unavailable;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, kFileMode);
    if (fd < 0)
        return InstanceLock::Unavailable;
    // flock, not fcntl: its lock belongs to this open file, so a second open in the same process is
    // refused too, and it is not dropped when some other descriptor of the file is closed.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        return error == EWOULDBLOCK ? InstanceLock::HeldElsewhere : InstanceLock::Unavailable;
    }
    held.path = path;
    held.fd = fd;
    return InstanceLock::Taken;
}

bool restrictSystemFolder()
{
    if (!makeSystemFolder())
        return false;
    const QString folder = systemFolder();
    bool ok = ::chmod(QFile::encodeName(folder).constData(), kFolderMode) == 0;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        // A link is no file of ours; what it points to is left alone.
        if (entry.isSymLink())
            continue;
        ok = ::chmod(QFile::encodeName(entry.absoluteFilePath()).constData(), kFileMode) == 0 && ok;
    }
    return ok;
}

} // namespace zelt::platform
