#include "disk_damage.h"

#include "another_program.h"
#include "waiting.h"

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

namespace {

// Writes bytes over page (counted from 1) of the file at path.
bool writePage(const QString &path, qint64 page, const QByteArray &bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool done = ::pwrite(fd, bytes.constData(), size_t(bytes.size()),
                               off_t((page - 1) * bytes.size())) == ssize_t(bytes.size()) &&
                      ::fsync(fd) == 0;
    ::close(fd);
    return done;
}

QByteArray pageOf(const QString &path, qint64 page, int pageSize)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek((page - 1) * pageSize))
        return {};
    return file.read(pageSize);
}

// The first column of the query's first row in the encrypted database at path; empty when it fails.
QString valueIn(const QString &path, const QByteArray &key, const QString &query)
{
    sql::Connection connection;
    if (!connection.open(path, key, sql::OpenMode::MustExist))
        return {};
    sql::RecordSet rows = connection.select(query);
    return connection.hasError() || rows.eof() ? QString() : rows.field(rows.columns().value(0));
}

} // namespace

bool zeroPage(const QString &path, qint64 page, int pageSize)
{
    return writePage(path, page, QByteArray(pageSize, '\0'));
}

QString quickCheck(const QString &path, const QByteArray &key)
{
    sql::Connection connection;
    if (!connection.open(path, key, sql::OpenMode::MustExist))
        return connection.errorMessage();
    sql::RecordSet rows = connection.select(QStringLiteral("PRAGMA quick_check"));
    return connection.hasError() ? connection.errorMessage() : rows.field(rows.columns().value(0));
}

namespace {

// Damages the first page, counting from first towards last (either way), whose damage the quick check
// passes: one that no b-tree and no list of free pages reaches. Its number; 0 when there is none.
qint64 damageAnUncheckedPage(const QString &path, const QByteArray &key, int pageSize, qint64 first,
                             qint64 last)
{
    const qint64 step = first <= last ? 1 : -1;
    for (qint64 page = first; page != last + step; page += step) {
        if (!damagePage(path, page, pageSize))
            return 0;
        if (quickCheck(path, key) == QStringLiteral("ok"))
            return page;
        damagePage(path, page, pageSize); // the same change again undoes it
    }
    return 0;
}

} // namespace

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
    return damageAnUncheckedPage(path, key, pageSize, QFileInfo(path).size() / pageSize, 2);
}

namespace {

// The first column of the first row of a statement's result as a number; -1 when it fails.
qint64 numberOf(sql::Connection &connection, const QString &statement)
{
    sql::RecordSet rows = connection.select(statement);
    return connection.hasError() || rows.eof() ? -1 : rows.field(rows.columns().value(0)).toLongLong();
}

int pageSizeOf(const QString &path, const QByteArray &key)
{
    sql::Connection connection;
    if (!connection.open(path, key, sql::OpenMode::MustExist))
        return 0;
    return int(numberOf(connection, QStringLiteral("PRAGMA page_size")));
}

// Fills a new table with blobs over many pages.
bool fillTable(sql::Connection &connection, const QString &table, int rows)
{
    bool filled = connection.execute(QStringLiteral("CREATE TABLE ") + table + QStringLiteral(" (Bytes)"));
    for (int i = 0; filled && i < rows; ++i)
        filled = connection.execute(QStringLiteral("INSERT INTO ") + table +
                                    QStringLiteral(" VALUES (randomblob(3000))"));
    return filled && connection.commit();
}

bool schemaReads(const QString &path, const QByteArray &key)
{
    sql::Connection connection;
    return connection.open(path, key, sql::OpenMode::MustExist);
}

} // namespace

qint64 zeroAnOverflowPage(const QString &path, const QByteArray &key, const QString &query)
{
    const int pageSize = pageSizeOf(path, key);
    const QString text = valueIn(path, key, query);
    if (pageSize <= 0 || text.isEmpty())
        return 0;
    for (qint64 page = QFileInfo(path).size() / pageSize; page >= 2; --page) {
        const QByteArray bytes = pageOf(path, page, pageSize);
        if (bytes.size() != pageSize || !zeroPage(path, page, pageSize))
            return 0;
        if (quickCheck(path, key) == QStringLiteral("ok") && valueIn(path, key, query) != text)
            return page;
        if (!writePage(path, page, bytes))
            return 0;
    }
    return 0;
}

qint64 damageAnInnerFreePage(const QString &path, const QByteArray &key)
{
    qint64 firstFreed = 0;
    qint64 lastFreed = 0;
    qint64 pages = 0;
    int pageSize = 0;
    {
        sql::Connection connection;
        if (!connection.open(path, key, sql::OpenMode::MustExist))
            return 0;
        firstFreed = numberOf(connection, QStringLiteral("PRAGMA page_count")) + 1;
        if (!fillTable(connection, QStringLiteral("Freed"), 40))
            return 0;
        lastFreed = numberOf(connection, QStringLiteral("PRAGMA page_count"));
        if (!fillTable(connection, QStringLiteral("Kept"), 20) ||
            !connection.execute(QStringLiteral("DROP TABLE Freed")) || !connection.commit() ||
            numberOf(connection, QStringLiteral("PRAGMA freelist_count")) < lastFreed - firstFreed ||
            !connection.executeOutsideTransaction(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")))
            return 0;
        pages = numberOf(connection, QStringLiteral("PRAGMA page_count"));
        pageSize = int(numberOf(connection, QStringLiteral("PRAGMA page_size")));
    }
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    if (pageSize <= 0 || firstFreed <= 1 || lastFreed >= pages)
        return 0;
    // The freed pages lie below the kept table's. The page that lists them is read by the quick check;
    // the others no check but a read of every page reaches.
    return damageAnUncheckedPage(path, key, pageSize, (firstFreed + lastFreed) / 2, lastFreed);
}

qint64 cutShort(const QString &path, const QByteArray &key, int extraBytes)
{
    qint64 pages = 0;
    int pageSize = 0;
    {
        sql::Connection connection;
        if (!connection.open(path, key, sql::OpenMode::MustExist))
            return 0;
        pageSize = int(numberOf(connection, QStringLiteral("PRAGMA page_size")));
        // Every page in the file itself: a reader of the program's (a window's page filling itself) may
        // keep the log from being folded in for a moment.
        const bool folded = waitUntil([&] {
            sql::RecordSet result = connection.select(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            pages = numberOf(connection, QStringLiteral("PRAGMA page_count"));
            return !connection.hasError() && !result.eof() &&
                   result.field(result.columns().value(0)).toInt() == 0 && pageSize > 0 &&
                   QFileInfo(path).size() == pages * pageSize;
        });
        if (!folded)
            return 0;
    }
    const qint64 kept = pages * 3 / 5;
    if (kept < 2 || extraBytes >= pageSize)
        return 0;
    return ::truncate(QFile::encodeName(path).constData(), off_t(kept * pageSize + extraBytes)) == 0 ? pages
                                                                                                     : 0;
}

namespace {

// Makes a change to the encrypted database at path and copies the database and the write-ahead log that
// holds the change to copy and its -wal, before the connection's end folds the log in. False when it fails.
bool copyWithALog(const QString &path, const QByteArray &key, const QString &copy)
{
    sql::Connection connection;
    if (!connection.open(path, key, sql::OpenMode::MustExist) ||
        !connection.executeOutsideTransaction(QStringLiteral("PRAGMA wal_autocheckpoint=0")) ||
        !connection.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS LoggedChange (v)")) ||
        !connection.execute(QStringLiteral("INSERT INTO LoggedChange VALUES (?)"), {QString(3000, u'c')}) ||
        !connection.commit())
        return false;
    QFile::remove(copy);
    QFile::remove(copy + QStringLiteral("-wal"));
    return QFile::copy(path, copy) &&
           QFile::copy(path + QStringLiteral("-wal"), copy + QStringLiteral("-wal"));
}

} // namespace

qint64 cutShortWithALog(const QString &path, const QByteArray &key, int extraBytes, const QString &logOf)
{
    const QString copy = path + QStringLiteral(".with-log");
    if (logOf.isEmpty()) {
        // The file as it was before the change, whose log stays aside while it is cut: the log's change
        // comes after every page that is kept, so the cut loses pages the log lacks.
        if (!copyWithALog(path, key, copy) || !QFile::remove(path) || !QFile::rename(copy, path))
            return 0;
        const qint64 pages = cutShort(path, key, extraBytes);
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        return pages > 0 && QFile::rename(copy + QStringLiteral("-wal"), path + QStringLiteral("-wal"))
                   ? pages
                   : 0;
    }
    const qint64 pages = cutShort(path, key, extraBytes);
    if (pages == 0 || !copyWithALog(logOf, key, copy))
        return 0;
    QFile::remove(copy);
    QFile::remove(path + QStringLiteral("-shm"));
    return QFile::rename(copy + QStringLiteral("-wal"), path + QStringLiteral("-wal")) ? pages : 0;
}

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

QString killedInARollback(const QString &path, const QByteArray &key, const QStringList &change)
{
    const QString journal = path + QStringLiteral("-journal");
    // The change of journal mode is committed (it writes the first page) before the file is taken.
    QString killed = writeThenBeKilled(path, key, {QStringLiteral("PRAGMA journal_mode=DELETE")});
    const QByteArray before = bytesOf(path);
    if (killed.isEmpty())
        killed = writeThenBeKilled(
            path, key, QStringList{QStringLiteral("PRAGMA cache_size=5"), QStringLiteral("BEGIN")} + change);
    if (!killed.isEmpty())
        return killed;
    if (QFileInfo(journal).size() == 0)
        return QStringLiteral("no journal was left");
    if (bytesOf(path) == before)
        return QStringLiteral("nothing spilled into the file");
    return {};
}

qint64 cutWithItsHotJournal(const QString &path, const QByteArray &key, int pagesLost, int rowsChanged)
{
    // The last pages of the file are a value of their own, which the killed transaction does not change.
    if (!writeThenBeKilled(
             path, key,
             {QStringLiteral("PRAGMA journal_mode=DELETE"), QStringLiteral("CREATE TABLE KilledRows (v)"),
              QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) "
                             "INSERT INTO KilledRows SELECT randomblob(200) FROM n"),
              QStringLiteral("CREATE TABLE KilledWrites (v)"),
              QStringLiteral("INSERT INTO KilledWrites VALUES (randomblob(8000))")})
             .isEmpty())
        return 0;
    const int pageSize = askAnotherProgram(path, key, QStringLiteral("PRAGMA page_size")).toInt();
    const qint64 size = QFileInfo(path).size();
    if (pageSize <= 0 || size % pageSize != 0 || pagesLost >= size / pageSize ||
        !killedInARollback(
             path, key,
             {QStringLiteral("UPDATE KilledRows SET v = randomblob(200) WHERE rowid <= %1").arg(rowsChanged),
              QStringLiteral("INSERT INTO KilledWrites VALUES (randomblob(60000))")})
             .isEmpty() ||
        QFileInfo(path).size() <= size) // the new value's pages spilled after the file's end
        return 0;
    return ::truncate(QFile::encodeName(path).constData(), off_t(size - qint64(pagesLost) * pageSize)) == 0
               ? size / pageSize
               : 0;
}

bool putAnotherFilesLog(const QString &path, const QString &logOf, const QByteArray &key, KilledLog log,
                        const QStringList &change)
{
    const QString copy = path + QStringLiteral(".log-of-another");
    const QString ending =
        log == KilledLog::WriteAheadLog ? QStringLiteral("-wal") : QStringLiteral("-journal");
    const auto removeCopy = [&copy] {
        for (const QString &end :
             {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
            QFile::remove(copy + end);
    };
    removeCopy();
    const bool made = QFile::copy(logOf, copy) &&
                      (log == KilledLog::WriteAheadLog ? writeThenBeKilled(copy, key, change)
                                                       : killedInARollback(copy, key, change))
                          .isEmpty() &&
                      QFileInfo(copy + ending).size() > 0 && QFile::rename(copy + ending, path + ending);
    removeCopy();
    return made;
}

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
