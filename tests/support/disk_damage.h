#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Damage made for real, as a disk or a crash makes it: bytes changed inside a page of an encrypted
// database file, a disk that runs full.
namespace zelt::test {

// Changes four bytes in the middle of page (counted from 1) of the file at path, whose pages are
// pageSize bytes long. The file is written directly: nothing of this process may have it open.
bool damagePage(const QString &path, qint64 page, int pageSize);

// Zeros page (counted from 1) of the file at path, whose pages are pageSize bytes long, as a crash of the
// file system can leave a block of it. The file is written directly: nothing of this process may have it
// open.
bool zeroPage(const QString &path, qint64 page, int pageSize);

// Zeros a page of the encrypted database at path (which nothing else may have open) that holds part of the
// text that query reads, a text long enough to spill over pages of its own: the engine's quick check passes
// over it, and the text reads back with zeros in that part. The number of that page; 0 when there is none.
qint64 zeroAnOverflowPage(const QString &path, const QByteArray &key, const QString &query);

// The verdict of the engine's quick check on the encrypted database at path: "ok", its first finding, or
// why it did not run.
QString quickCheck(const QString &path, const QByteArray &key);

// Gives the encrypted database at path (which nothing else may have open) free pages at its end, as a
// table filled and dropped leaves them (a backup keeps them where its compaction was skipped), and damages
// one that no query and not the quick check reads. The number of that page; 0 when there is none.
qint64 damageAFreePage(const QString &path, const QByteArray &key);

// Frees pages in the middle of the encrypted database at path (which nothing else may have open): a table
// filled, another filled after it and the first dropped. Then damages one of the freed pages that no
// query and not the quick check reads (not the page that lists the free pages), below the last page.
// The number of that page; 0 when there is none.
qint64 damageAnInnerFreePage(const QString &path, const QByteArray &key);

// Cuts the encrypted database at path short, as a crash or a full disk can leave it: with its write-ahead
// log folded in first, it keeps three fifths of its pages and extraBytes of the next one, while its header
// still promises them all. The file is cut by its name (no descriptor of it is opened), so the program's
// locks on it stay. The number of pages the header promises; 0 when the file could not be cut.
qint64 cutShort(const QString &path, const QByteArray &key, int extraBytes);

// Cuts the encrypted database at path short as cutShort() does and leaves a write-ahead log beside it, as a
// crash can: the log of a change made to it just before it was cut (logOf empty), or the log of a change to
// the database at logOf, another file of the same key. Neither file is open anywhere afterwards. The number
// of pages the header promises; 0 when it could not be done.
qint64 cutShortWithALog(const QString &path, const QByteArray &key, int extraBytes,
                        const QString &logOf = {});

// A database tool in rollback-journal mode killed within a transaction on the encrypted database at path
// (which nothing else may have open), once the pages that the statements of change changed had spilled into
// the file (its cache holds a few pages): a hot journal beside the file holds what they were before. Empty
// when it was done; else what went wrong.
QString killedInARollback(const QString &path, const QByteArray &key, const QStringList &change);

// A database tool in rollback-journal mode killed within a transaction on the encrypted database at path,
// as killedInARollback() leaves it, that changed rowsChanged (up to 40) rows of a table of its own and was
// adding a value after the file's end; the file then cut short by pagesLost of its last pages, which the
// tool had not changed, so the hot journal beside it cannot give them back. The journal holds a few pages
// without changed rows, some more with them. The number of pages the journal says the file has; 0 when it
// could not be done.
qint64 cutWithItsHotJournal(const QString &path, const QByteArray &key, int pagesLost, int rowsChanged);

// What a database tool killed at work leaves beside a file: a write-ahead log of what it committed, or a
// hot journal of a transaction that had spilled into the file.
enum class KilledLog
{
    WriteAheadLog,
    HotJournal,
};

// Puts the log of a change to the encrypted database at logOf (another file of the same key; it stays as it
// is: the change is made to a copy), left by a database tool killed at work, beside the database at path
// as its log, as a crash of the two files' tool can leave them. change holds the statements that make the
// change (committed for a write-ahead log; for a hot journal they spill into the copy). Neither file is
// open anywhere afterwards. False when it could not be done.
bool putAnotherFilesLog(const QString &path, const QString &logOf, const QByteArray &key, KilledLog log,
                        const QStringList &change);

// Damages a page of the encrypted database at path (which nothing else may have open) that holds part of
// its schema, but not the first: the file then no longer opens with its schema read, while its first page
// is whole. The number of that page; 0 when the schema lies on the first page alone.
qint64 damageASchemaPage(const QString &path, const QByteArray &key);

// A small disk of its own mounted on a folder (a tmpfs of the given size) for as long as the object
// lives; the folder's earlier content is hidden meanwhile. Mounting needs the right to mount (the test
// runs as root); mounted() says whether it worked and reason() why not.
class SmallDisk
{
public:
    SmallDisk(const QString &folder, qint64 bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return m_mounted; }
    QString reason() const { return m_reason; }
    // Bytes still free on it.
    qint64 available() const;
    // Fills it with a file of its own until only bytes are left free; false when it cannot.
    bool leaveFree(qint64 bytes);

private:
    QString m_folder;
    bool m_mounted = false;
    QString m_reason;
};

} // namespace zelt::test
