#include "platform/system_folder.h"

#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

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

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Makes the System folder owner-only when it is missing; one that exists is left as it is here. False
// with the reason when there is none.
bool makeSystemFolder(QString *reason = nullptr)
{
    const QString folder = systemFolder();
    if (QFileInfo(folder).isDir())
        return true;
    QString error;
    if (!ensureFolder(baseFolder(), &error)) {
        if (reason)
            *reason = error;
        return false;
    }
    if (::mkdir(QFile::encodeName(folder).constData(), kFolderMode) == 0 || errno == EEXIST)
        return true;
    if (reason)
        *reason = QStringLiteral("cannot create folder %1: %2").arg(folder, systemError(errno));
    return false;
}

} // namespace

QString instanceLockFilePath()
{
    return QDir(systemFolder()).filePath(QStringLiteral("Instance.lock"));
}

QString settingsDatabasePath()
{
    return QDir(systemFolder()).filePath(QStringLiteral("AppSettings.db"));
}

InstanceLock takeInstanceLock(QString *reason)
{
    const QString path = instanceLockFilePath();
    HeldLock &held = heldLock();
    if (held.fd >= 0) {
        if (held.path == path)
            return InstanceLock::Taken;
        ::close(held.fd);
        held.fd = -1;
    }
    if (!makeSystemFolder(reason))
        return InstanceLock::Unavailable;
    // A link in the lock file's place is none of ours: following it would create or lock a file
    // elsewhere, and a dangling one would leave no lock at all.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kFileMode);
    if (fd < 0) {
        const int error = errno;
        if (reason)
            *reason = error == ELOOP && QFileInfo(path).isSymLink() ? QStringLiteral("it is a symbolic link")
                                                                    : systemError(error);
        return InstanceLock::Unavailable;
    }
    // flock, not fcntl: its lock belongs to this open file, so a second open in the same process is
    // refused too, and it is not dropped when some other descriptor of the file is closed.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return InstanceLock::HeldElsewhere;
        if (reason)
            *reason = systemError(error);
        return InstanceLock::Unavailable;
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
