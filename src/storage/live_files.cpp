#include "storage/live_files.h"

#include "platform/log.h"
#include "platform/secret_keys.h"
#include "platform/system_folder.h"
#include "storage/database_files.h"
#include "storage/recipient_journal.h"

#include <QFile>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace zelt::storage {

namespace {

struct Identity
{
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Identity &) const = default;
};

// The file or folder at path as the kernel finds it (links followed, ".." after a link taken as the
// kernel takes it); nothing when there is none.
std::optional<Identity> identityOf(const QByteArray &path)
{
    struct stat status
    {
    };
    if (path.isEmpty() || ::stat(path.constData(), &status) != 0)
        return std::nullopt;
    return Identity{status.st_dev, status.st_ino};
}

// The folder part of path ("." for a bare name) and its last name.
std::pair<QByteArray, QByteArray> splitLast(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return {QByteArrayLiteral("."), path};
    return {slash == 0 ? QByteArrayLiteral("/") : path.left(slash), path.mid(slash + 1)};
}

// Where a symbolic link at path points, made a path of its own (a relative target counts from the
// link's folder); nothing when path is no link.
std::optional<QByteArray> linkTarget(const QByteArray &path)
{
    struct stat status
    {
    };
    if (::lstat(path.constData(), &status) != 0 || !S_ISLNK(status.st_mode))
        return std::nullopt;
    QByteArray target(4096, '\0');
    const ssize_t length = ::readlink(path.constData(), target.data(), target.size());
    if (length <= 0 || length >= target.size())
        return std::nullopt;
    target.truncate(length);
    if (target.startsWith('/'))
        return target;
    return splitLast(path).first + '/' + target;
}

} // namespace

QStringList liveFilePaths()
{
    QStringList databases;
    for (const DatabaseFile file : allDatabaseFiles())
        databases.append(databaseFilePath(file));
    databases.append(platform::settingsDatabasePath());
    QStringList paths;
    for (const QString &database : std::as_const(databases)) {
        for (const char *suffix : {"", "-wal", "-shm", "-journal"})
            paths.append(database + QLatin1String(suffix));
    }
    paths.append(platform::instanceLockFilePath());
    paths.append(platform::databaseKeyFilePath());
    paths.append(recipientJournalPath());
    return paths;
}

QString liveFileAt(const QString &path)
{
    QByteArray candidate = QFile::encodeName(path);
    if (candidate.isEmpty())
        return {};
    const QStringList live = liveFilePaths();

    // A link whose file does not exist yet would make that file: it is followed to its target's place.
    constexpr int kMostLinks = 40;
    for (int links = 0; !identityOf(candidate) && links < kMostLinks; ++links) {
        const std::optional<QByteArray> target = linkTarget(candidate);
        if (!target)
            break;
        candidate = *target;
    }

    if (const std::optional<Identity> file = identityOf(candidate)) {
        for (const QString &livePath : live) {
            if (identityOf(QFile::encodeName(livePath)) == file)
                return livePath;
        }
        return {};
    }

    const auto [folder, name] = splitLast(candidate);
    const std::optional<Identity> folderIdentity = identityOf(folder);
    if (!folderIdentity || name.isEmpty())
        return {};
    for (const QString &livePath : live) {
        const auto [liveFolder, liveName] = splitLast(QFile::encodeName(livePath));
        if (liveName == name && identityOf(liveFolder) == folderIdentity)
            return livePath;
    }
    return {};
}

QString liveFileWithin(const QString &path)
{
    const QString reached = liveFileAt(path);
    if (!reached.isEmpty())
        return reached;
    struct stat status
    {
    };
    const QByteArray folder = QFile::encodeName(path);
    if (folder.isEmpty() || ::stat(folder.constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        return {};
    const Identity folderIdentity{status.st_dev, status.st_ino};
    for (const QString &livePath : liveFilePaths()) {
        // Each folder above the live file, up to the root, as the kernel finds it.
        QByteArray above = splitLast(QFile::encodeName(livePath)).first;
        for (QByteArray last; above != last; above = splitLast(above).first) {
            if (identityOf(above) == folderIdentity)
                return livePath;
            last = above;
        }
    }
    return {};
}

QString liveFileOfChoice(const QString &routine, const QString &path)
{
    const QString live = liveFileAt(path);
    if (!live.isEmpty())
        MyLog::AddEntry(QStringLiteral("Warning"),
                        routine + QStringLiteral(": ") + path +
                            QStringLiteral(" is the program's own file ") + live +
                            QStringLiteral("; it was refused, and nothing has been read or written."),
                        false);
    return live;
}

} // namespace zelt::storage
