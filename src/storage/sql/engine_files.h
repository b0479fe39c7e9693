#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

// Reading and copying database files beside the connections. On POSIX, closing any descriptor of a file
// drops every lock the process holds on it, the database engine's own included; another program could
// then take the file for itself and delete the write-ahead log a connection of this process still
// writes to. The engine's own file layer keeps such descriptors open until its locks are gone, so every
// read of a database file outside a connection goes through it, never through QFile or a plain open().
namespace zelt::sql {

// The first size bytes of the file (fewer when the file is shorter); nothing when it cannot be opened.
std::optional<QByteArray> readFileStart(const QString &path, int size);

// Copies the file's bytes to a new file at to (which must not exist), with the source's permissions, and
// flushes the copy to disk. False with the reason in *error when either side fails; a half-written copy is
// removed.
bool copyDatabaseFile(const QString &from, const QString &to, QString *error);

// Flushes the file's content to disk, so that it survives a crash or a power loss. False with the reason
// in *error.
bool syncDatabaseFile(const QString &path, QString *error);

namespace detail {
class EngineFile;
}

// A shared lock on a database file, taken through the engine's file layer and held while the object lives.
// A connection of this process on the same file that closes meanwhile cannot take the file for itself: it
// leaves the file as it is, without writing its log into it, and leaves its log and shared-memory file
// where they are.
class SharedFileLock
{
public:
    explicit SharedFileLock(const QString &path);
    ~SharedFileLock();
    SharedFileLock(const SharedFileLock &) = delete;
    SharedFileLock &operator=(const SharedFileLock &) = delete;

    // Whether the lock is held; when not, why.
    bool held() const { return m_held; }
    QString reason() const;

private:
    std::unique_ptr<detail::EngineFile> m_file;
    bool m_held = false;
};

} // namespace zelt::sql
