/*
 * Reads, copies, flushes and share-locks database files through the engine's default file layer,
 * so they are opened the way the engine opens them. EngineFile opens one file read-only in its
 * constructor and keeps the result code of its last call, which reason() turns into text. Its
 * size(), read(), sync() and lockShared() call through the opened file without checking, so each
 * caller tests isOpen() first. readFileStart(), copyDatabaseFile(), syncDatabaseFile() and
 * SharedFileLock each build their own EngineFile and report its reason on failure.
 */
#include "storage/sql/engine_files.h"

#include <QFile>
#include <QFileInfo>

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelt::sql {
namespace detail {

// One file opened read-only through the engine's default file layer.
class EngineFile
{
public:
    explicit EngineFile(const QString &path) : m_vfs(sqlite3_vfs_find(nullptr))
    {
        // The layer keeps the name until the file is closed and may look for parameters after its end.
        m_name = QFile::encodeName(path);
        m_name.append('\0').append('\0');
        if (!m_vfs)
            return;
        m_file = static_cast<sqlite3_file *>(sqlite3_malloc(m_vfs->szOsFile));
        if (!m_file)
            return;
        // Zeroed so that pMethods stays null when xOpen fails; isOpen() and the destructor rely on
        // that.
        std::memset(m_file, 0, size_t(m_vfs->szOsFile));
        int opened = 0;
        m_rc = m_vfs->xOpen(m_vfs, m_name.constData(), m_file, SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_DB,
                            &opened);
    }
    ~EngineFile()
    {
        // xClose runs only on a file that opened, but the memory is freed either way.
        if (m_file && m_file->pMethods)
            m_file->pMethods->xClose(m_file);
        sqlite3_free(m_file);
    }
    EngineFile(const EngineFile &) = delete;
    EngineFile &operator=(const EngineFile &) = delete;

    // Must hold before size(), sync(), read() or lockShared(), which dereference pMethods.
    bool isOpen() const { return m_rc == SQLITE_OK && m_file && m_file->pMethods; }
    QString reason() const { return QString::fromUtf8(sqlite3_errstr(m_rc)); }

    std::optional<qint64> size()
    {
        sqlite3_int64 bytes = 0;
        m_rc = m_file->pMethods->xFileSize(m_file, &bytes);
        return m_rc == SQLITE_OK ? std::optional<qint64>(bytes) : std::nullopt;
    }

    bool sync()
    {
        m_rc = m_file->pMethods->xSync(m_file, SQLITE_SYNC_FULL);
        return m_rc == SQLITE_OK;
    }

    // Reads length bytes at offset; a read past the end fills with zeros and says so as a short read.
    bool read(char *into, int length, qint64 offset)
    {
        m_rc = m_file->pMethods->xRead(m_file, into, length, offset);
        return m_rc == SQLITE_OK;
    }

    // Takes the engine's shared lock on the file, as a reader does; closing the file lets it go.
    bool lockShared()
    {
        m_rc = m_file->pMethods->xLock(m_file, SQLITE_LOCK_SHARED);
        return m_rc == SQLITE_OK;
    }

private:
    sqlite3_vfs *m_vfs = nullptr;
    QByteArray m_name;
    sqlite3_file *m_file = nullptr;
    // Starts as a failure, so reason() has a cause when no layer was found or the allocation
    // failed.
    int m_rc = SQLITE_CANTOPEN;
};

} // namespace detail

using detail::EngineFile;

std::optional<QByteArray> readFileStart(const QString &path, int size)
{
    EngineFile file(path);
    if (!file.isOpen())
        return std::nullopt;
    const std::optional<qint64> total = file.size();
    if (!total)
        return std::nullopt;
    // Capped at the file's length: asking for 100 bytes of a 40-byte file gives 40, and an empty
    // file gives an empty array without a read.
    QByteArray bytes(int(std::min<qint64>(size, *total)), Qt::Uninitialized);
    if (!bytes.isEmpty() && !file.read(bytes.data(), int(bytes.size()), 0))
        return std::nullopt;
    return bytes;
}

bool copyDatabaseFile(const QString &from, const QString &to, QString *error)
{
    EngineFile source(from);
    const auto cannotRead = [&] {
        *error = QStringLiteral("cannot read ") + from + QStringLiteral(": ") + source.reason();
        return false;
    };
    if (!source.isOpen())
        return cannotRead();
    const std::optional<qint64> total = source.size();
    if (!total)
        return cannotRead();
    // Written through the system's calls, so that a failure is told by its cause (a full disk, no
    // permission) rather than as an unknown error.
    const QByteArray target = QFile::encodeName(to);
    struct stat sourceStatus = {};
    // The copy takes the source's permission bits, or owner read and write when the source cannot
    // be examined.
    const mode_t mode = ::stat(QFile::encodeName(from).constData(), &sourceStatus) == 0
                            ? mode_t(sourceStatus.st_mode & 0777)
                            : mode_t(S_IRUSR | S_IWUSR);
    // O_EXCL makes an existing target fail the open rather than be overwritten; with fd below
    // zero, cannotWrite then neither closes nor removes anything.
    const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    const auto cannotWrite = [&](const char *what) {
        *error = QString::fromLatin1(what) + to + QStringLiteral(": ") + qt_error_string(errno);
        if (fd >= 0) {
            ::close(fd);
            ::unlink(target.constData());
        }
        return false;
    };
    if (fd < 0)
        return cannotWrite("cannot write ");
    constexpr qint64 kChunk = 1024 * 1024;
    // The buffer is at most 1 MiB and at least 1 byte; a 2.5 MiB file is read as 1, 1 and 0.5 MiB.
    QByteArray chunk(int(std::min(kChunk, std::max<qint64>(*total, 1))), Qt::Uninitialized);
    for (qint64 offset = 0; offset < *total; offset += chunk.size()) {
        const int length = int(std::min<qint64>(chunk.size(), *total - offset));
        if (!source.read(chunk.data(), length, offset)) {
            ::close(fd);
            ::unlink(target.constData());
            return cannotRead();
        }
        for (int written = 0; written < length;) {
            const ssize_t now = ::write(fd, chunk.constData() + written, size_t(length - written));
            // An interrupted write is retried, and a write of zero bytes is reported as a full
            // disk.
            if (now < 0 && errno == EINTR)
                continue;
            if (now <= 0) {
                if (now == 0)
                    errno = ENOSPC;
                return cannotWrite("cannot write ");
            }
            written += int(now);
        }
    }
    // Flushed before closing, so true means the bytes reached the disk.
    if (::fsync(fd) != 0)
        return cannotWrite("cannot flush to disk ");
    // Handled here rather than by cannotWrite, which would close the descriptor a second time.
    if (::close(fd) != 0) {
        *error = QStringLiteral("cannot write ") + to + QStringLiteral(": ") + qt_error_string(errno);
        ::unlink(target.constData());
        return false;
    }
    return true;
}

bool syncDatabaseFile(const QString &path, QString *error)
{
    EngineFile file(path);
    if (file.isOpen() && file.sync())
        return true;
    *error = QStringLiteral("cannot flush ") + path + QStringLiteral(" to disk: ") + file.reason();
    return false;
}

SharedFileLock::SharedFileLock(const QString &path) : m_file(std::make_unique<EngineFile>(path))
{
    // Held only when both the open and the lock succeed; destroying m_file closes the file and
    // lets the lock go.
    m_held = m_file->isOpen() && m_file->lockShared();
}

SharedFileLock::~SharedFileLock() = default;

QString SharedFileLock::reason() const
{
    // Empty while the lock is held.
    return m_held ? QString() : m_file->reason();
}

} // namespace zelt::sql
