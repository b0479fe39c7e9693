#include "storage/sql/replacement_guard.h"

#include "storage/sql/engine_files.h"

#include <QByteArray>
#include <QFile>
#include <QHash>

#include <atomic>
#include <mutex>
#include <optional>
#include <utility>

#include <sys/stat.h>

namespace zelt::sql {
namespace {

// The salt SQLCipher writes at the start of every file it makes.
constexpr int kSaltSize = 16;

// A file on the disk by its device and inode.
using FileId = std::pair<dev_t, ino_t>;

// The file under path now, by its device and inode; nothing when there is none.
std::optional<FileId> fileIdOf(const QString &path)
{
    struct stat status = {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return FileId{status.st_dev, status.st_ino};
}

struct Identity
{
    FileId file;
    QByteArray salt;

    bool operator==(const Identity &other) const = default;
};

// The file under path now; nothing when it is gone or cannot be read. Its start is read through the
// engine's file layer: the connections of this process on it keep their locks.
std::optional<Identity> identityOf(const QString &path)
{
    const std::optional<FileId> file = fileIdOf(path);
    if (!file)
        return std::nullopt;
    const std::optional<QByteArray> salt = readFileStart(path, kSaltSize);
    if (!salt)
        return std::nullopt;
    return Identity{*file, *salt};
}

struct Guarded
{
    Identity identity;
    std::optional<FileId> log; // the write-ahead log beside it then
    bool replaced = false;
};

struct Guards
{
    std::mutex mutex;
    QHash<QString, Guarded> files;
    std::function<void(const QString &path)> watcher;
    bool told = false;
};

Guards &guards()
{
    static Guards instance;
    return instance;
}

// Whether any file is guarded: every write of every connection asks, and mostly none is.
std::atomic<bool> g_anyGuarded{false};

} // namespace

bool guardAgainstReplacement(const QString &path)
{
    const std::optional<Identity> identity = identityOf(path);
    if (!identity)
        return false;
    Guards &all = guards();
    std::lock_guard lock(all.mutex);
    all.files.insert(path, Guarded{*identity, fileIdOf(path + QStringLiteral("-wal")), false});
    g_anyGuarded = true;
    return true;
}

void stopGuardingFiles()
{
    Guards &all = guards();
    std::lock_guard lock(all.mutex);
    all.files.clear();
    all.told = false;
    g_anyGuarded = false;
}

bool isGuarded(const QString &path)
{
    if (!g_anyGuarded)
        return false;
    Guards &all = guards();
    std::lock_guard lock(all.mutex);
    return all.files.contains(path);
}

bool wasReplaced(const QString &path, bool tell)
{
    if (!g_anyGuarded)
        return false;
    Guards &all = guards();
    std::function<void(const QString &path)> watcher;
    {
        std::lock_guard lock(all.mutex);
        const auto found = all.files.find(path);
        if (found == all.files.end())
            return false;
        if (!found->replaced) {
            // A file that cannot be looked at is not known to be the one guarded: nothing is written to it.
            const std::optional<Identity> now = identityOf(path);
            found->replaced = !now || *now != found->identity;
            if (!found->replaced)
                return false;
        }
        if (tell && !all.told) {
            all.told = true;
            watcher = all.watcher;
        }
    }
    if (watcher)
        watcher(path);
    return true;
}

bool isGuardedFilesOwnLog(const QString &path)
{
    const std::optional<FileId> now = fileIdOf(path + QStringLiteral("-wal"));
    Guards &all = guards();
    std::lock_guard lock(all.mutex);
    const auto found = all.files.constFind(path);
    return now && found != all.files.cend() && found->log == now;
}

QStringList replacedFiles()
{
    QStringList paths;
    {
        Guards &all = guards();
        std::lock_guard lock(all.mutex);
        paths = all.files.keys();
    }
    paths.sort();
    QStringList replaced;
    for (const QString &path : std::as_const(paths)) {
        if (wasReplaced(path, false))
            replaced.append(path);
    }
    return replaced;
}

void setReplacementWatcher(std::function<void(const QString &path)> watcher)
{
    Guards &all = guards();
    std::lock_guard lock(all.mutex);
    all.watcher = std::move(watcher);
}

} // namespace zelt::sql
