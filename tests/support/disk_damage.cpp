#include "disk_damage.h"

#include "storage/sql/connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace zelt::test {

bool damagePage(const QString &path, qint64 page, int pageSize)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    const off_t offset = off_t((page - 1) * pageSize + pageSize / 2);
    unsigned char bytes[4] = {};
    bool done = ::pread(fd, bytes, sizeof bytes, offset) == ssize_t(sizeof bytes);
    for (unsigned char &byte : bytes)
        byte ^= 0x5a;
    done = done && ::pwrite(fd, bytes, sizeof bytes, offset) == ssize_t(sizeof bytes) && ::fsync(fd) == 0;
    ::close(fd);
    return done;
}

QString quickCheck(const QString &path, const QByteArray &key)
{
    sql::Connection connection;
    if (!connection.open(path, key, sql::OpenMode::MustExist))
        return connection.errorMessage();
    sql::RecordSet rows = connection.select(QStringLiteral("PRAGMA quick_check"));
    return connection.hasError() ? connection.errorMessage() : rows.field(rows.columns().value(0));
}

qint64 damageAFreePage(const QString &path, const QByteArray &key)
{
    int pageSize = 0;
    {
        sql::Connection connection;
        if (!connection.open(path, key, sql::OpenMode::MustExist))
            return 0;
        connection.execute(QStringLiteral("CREATE TABLE Filler (Bytes)"));
        for (int i = 0; i < 60; ++i)
            connection.execute(QStringLiteral("INSERT INTO Filler VALUES (randomblob(3000))"));
        connection.execute(QStringLiteral("DROP TABLE Filler"));
        if (!connection.commit() ||
            !connection.executeOutsideTransaction(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")))
            return 0;
        sql::RecordSet rows = connection.select(QStringLiteral("PRAGMA page_size"));
        pageSize = rows.field(rows.columns().value(0)).toInt();
    }
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    if (pageSize <= 0)
        return 0;
    // A page the quick check still passes is one that no b-tree and no list of free pages reaches.
    for (qint64 page = QFileInfo(path).size() / pageSize; page > 1; --page) {
        if (!damagePage(path, page, pageSize))
            return 0;
        if (quickCheck(path, key) == QStringLiteral("ok"))
            return page;
        damagePage(path, page, pageSize); // the same change again undoes it
    }
    return 0;
}

namespace {

int pageSizeOf(const QString &path, const QByteArray &key)
{
    sql::Connection connection;
    if (!connection.open(path, key, sql::OpenMode::MustExist))
        return 0;
    sql::RecordSet rows = connection.select(QStringLiteral("PRAGMA page_size"));
    return rows.eof() ? 0 : rows.field(rows.columns().value(0)).toInt();
}

bool schemaReads(const QString &path, const QByteArray &key)
{
    sql::Connection connection;
    return connection.open(path, key, sql::OpenMode::MustExist);
}

} // namespace

qint64 damageASchemaPage(const QString &path, const QByteArray &key)
{
    const int pageSize = pageSizeOf(path, key);
    if (pageSize <= 0)
        return 0;
    for (qint64 page = 2; page <= QFileInfo(path).size() / pageSize; ++page) {
        if (!damagePage(path, page, pageSize))
            return 0;
        if (!schemaReads(path, key))
            return page;
        damagePage(path, page, pageSize); // the same change again undoes it
    }
    return 0;
}

SmallDisk::SmallDisk(const QString &folder, qint64 bytes) : m_folder(folder)
{
    QDir().mkpath(folder);
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    m_mounted = ::mount("zelt-small-disk", QFile::encodeName(folder).constData(), "tmpfs", 0,
                        options.constData()) == 0;
    if (!m_mounted)
        m_reason = QString::fromLocal8Bit(std::strerror(errno));
}

SmallDisk::~SmallDisk()
{
    // Lazily: a file of it that something still has open goes with its last descriptor.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

qint64 SmallDisk::available() const
{
    return QStorageInfo(m_folder).bytesAvailable();
}

bool SmallDisk::leaveFree(qint64 bytes)
{
    QFile filler(QDir(m_folder).filePath(QStringLiteral("filler")));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const qint64 toFill = available() - bytes;
    if (toFill < 0)
        return false;
    const QByteArray block(4096, 'f');
    for (qint64 written = 0; written < toFill;) {
        const qint64 size = qMin<qint64>(block.size(), toFill - written);
        if (filler.write(block.constData(), size) != size)
            return false;
        written += size;
    }
    return filler.flush();
}

} // namespace zelt::test
