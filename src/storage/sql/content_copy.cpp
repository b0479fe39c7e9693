#include "storage/sql/content_copy.h"

#include "storage/sql/connection.h"
#include "storage/sql/connection_p.h"
#include "storage/sql/file_layers.h"
#include "storage/sql/look_files.h"

#include <QDeadlineTimer>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>

namespace zelt::sql {
namespace {

// Pages copied between two progress reports: a megabyte with the files' page size.
constexpr int kPagesPerPart = 1024;
// Pause between two tries while another connection holds a lock.
constexpr int kRetryPauseMs = 20;

// Runs attempt until it stops meeting a lock held elsewhere or the wait is over; its last result.
template <typename Attempt> int untilFree(const Attempt &attempt, int busyWaitMs)
{
    const QDeadlineTimer deadline(busyWaitMs);
    for (;;) {
        const int rc = attempt();
        if (!isBusyError(rc) || deadline.hasExpired())
            return rc;
        sqlite3_sleep(kRetryPauseMs);
    }
}

// Reads the schema inside the open transaction, which pins the source's snapshot until it ends.
int readSnapshot(sqlite3 *db)
{
    sqlite3_stmt *statement = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(statement);
        rc = rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
    }
    sqlite3_finalize(statement);
    return rc;
}

// The engine's file layer for a database that keeps nothing: every write is dropped, every read finds an
// empty file, or the blank database that the file's name describes (its parameters "pages", "pagesize" and
// "reserve"). A copy into it reads each page of its source and stores none; a copy out of a blank one reads
// each page of its target before it overwrites it.
namespace discard {

// An open file: the blank database it reads as (no pages: an empty file).
struct File
{
    sqlite3_file base;
    qint64 pages;
    int pageSize;
    int reserve;
};

const File &fileOf(sqlite3_file *file)
{
    return *reinterpret_cast<const File *>(file);
}

void putBigEndian(unsigned char *at, quint32 value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i, value >>= 8)
        at[i] = static_cast<unsigned char>(value & 0xff);
}

// The bytes at the start of a blank database's first page that are not zeros: the file header, as the
// engine's file format lays it out, and the head of the schema's empty table after it.
constexpr int kBlankStart = 108;

// The start of the first page of the blank database f reads as; the rest of the page, and every other page,
// is zeros.
QByteArray blankFirstPage(const File &f)
{
    QByteArray page(kBlankStart, '\0');
    auto *bytes = reinterpret_cast<unsigned char *>(page.data());
    std::memcpy(bytes, "SQLite format 3", 16);
    putBigEndian(bytes + 16, f.pageSize == 65536 ? 1 : quint32(f.pageSize), 2);
    bytes[18] = 1; // written and read with a rollback journal
    bytes[19] = 1;
    bytes[20] = static_cast<unsigned char>(f.reserve);
    bytes[21] = 64; // the shares of a page a stored value may take, fixed by the format
    bytes[22] = 32;
    bytes[23] = 32;
    putBigEndian(bytes + 24, 1, 4);                // the change counter
    putBigEndian(bytes + 28, quint32(f.pages), 4); // the page count,
    putBigEndian(bytes + 92, 1, 4);                // valid for that change
    putBigEndian(bytes + 44, 4, 4);                // the schema format
    putBigEndian(bytes + 56, 1, 4);                // UTF-8
    putBigEndian(bytes + 96, SQLITE_VERSION_NUMBER, 4);
    // A leaf of a table without cells, whose content area starts at the end of the page's usable bytes.
    bytes[100] = 0x0d;
    putBigEndian(bytes + 105, quint32(f.pageSize - f.reserve) & 0xffff, 2);
    return page;
}

int close(sqlite3_file *)
{
    return SQLITE_OK;
}
int read(sqlite3_file *file, void *into, int length, sqlite3_int64 offset)
{
    const File &f = fileOf(file);
    std::memset(into, 0, size_t(length));
    if (offset < kBlankStart && f.pages > 0) {
        const QByteArray first = blankFirstPage(f);
        const qint64 end = std::min<qint64>(kBlankStart, offset + length);
        std::memcpy(into, first.constData() + offset, size_t(end - offset));
    }
    return offset + length > f.pages * f.pageSize ? SQLITE_IOERR_SHORT_READ : SQLITE_OK;
}
int write(sqlite3_file *, const void *, int, sqlite3_int64)
{
    return SQLITE_OK;
}
int truncate(sqlite3_file *, sqlite3_int64)
{
    return SQLITE_OK;
}
int fileSize(sqlite3_file *file, sqlite3_int64 *size)
{
    *size = fileOf(file).pages * fileOf(file).pageSize;
    return SQLITE_OK;
}
int checkReservedLock(sqlite3_file *, int *reserved)
{
    *reserved = 0;
    return SQLITE_OK;
}

// Version 1 of the methods: no shared memory (the sink keeps no write-ahead log) and no memory mapping.
sqlite3_io_methods methods()
{
    sqlite3_io_methods methods{};
    methods.iVersion = 1;
    methods.xClose = close;
    methods.xRead = read;
    methods.xWrite = write;
    methods.xTruncate = truncate;
    methods.xSync = detail::layers::syncNothing;
    methods.xFileSize = fileSize;
    methods.xLock = detail::layers::lockWithin;
    methods.xUnlock = detail::layers::lockWithin;
    methods.xCheckReservedLock = checkReservedLock;
    methods.xFileControl = detail::layers::controlNothing;
    methods.xSectorSize = detail::layers::pageSizedSectors;
    methods.xDeviceCharacteristics = detail::layers::noCharacteristics;
    return methods;
}

const sqlite3_io_methods kMethods = methods();

int open(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags)
{
    File &f = *reinterpret_cast<File *>(file);
    f.base.pMethods = &kMethods;
    const bool database = name && (flags & SQLITE_OPEN_MAIN_DB);
    f.pageSize = database ? int(sqlite3_uri_int64(name, "pagesize", 0)) : 0;
    f.pages = f.pageSize > 0 ? sqlite3_uri_int64(name, "pages", 0) : 0;
    f.reserve = database ? int(sqlite3_uri_int64(name, "reserve", 0)) : 0;
    if (outFlags)
        *outFlags = flags;
    return SQLITE_OK;
}
int remove(sqlite3_vfs *, const char *, int)
{
    return SQLITE_OK;
}
int access(sqlite3_vfs *, const char *, int, int *result)
{
    *result = 0;
    return SQLITE_OK;
}
int fullPathname(sqlite3_vfs *, const char *name, int size, char *out)
{
    sqlite3_snprintf(size, out, "%s", name);
    return SQLITE_OK;
}

constexpr const char *kName = "zelt-discard";

// Registers the layer once per process (never as the default one); its name.
const char *registered()
{
    static std::once_flag once;
    static sqlite3_vfs vfs{};
    std::call_once(once, [] {
        vfs = detail::layers::layerOverDefault(kName, int(sizeof(File)));
        vfs.xOpen = open;
        vfs.xDelete = remove;
        vfs.xAccess = access;
        vfs.xFullPathname = fullPathname;
        sqlite3_vfs_register(&vfs, 0);
    });
    return kName;
}

} // namespace discard

// A database of the engine's own, outside any Connection: closed with the object.
class PlainDatabase
{
public:
    PlainDatabase(const char *name, const char *vfs)
    {
        m_rc = sqlite3_open_v2(
            name, &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI,
            vfs);
    }
    ~PlainDatabase() { sqlite3_close_v2(m_db); }
    PlainDatabase(const PlainDatabase &) = delete;
    PlainDatabase &operator=(const PlainDatabase &) = delete;

    sqlite3 *db() const { return m_db; }
    // Runs a statement without results; its result code.
    int execute(const QByteArray &sql)
    {
        return m_rc == SQLITE_OK ? sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, nullptr) : m_rc;
    }
    QString error() const
    {
        return QString::number(sqlite3_errcode(m_db)) + QStringLiteral(": ") +
               QString::fromUtf8(sqlite3_errmsg(m_db));
    }

private:
    sqlite3 *m_db = nullptr;
    int m_rc = SQLITE_OK;
};

// The page size of an open database; 0 when it cannot be read.
int pageSize(sqlite3 *db)
{
    sqlite3_stmt *statement = nullptr;
    int size = 0;
    if (sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        size = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    return size;
}

// Whether the snapshot of a copy's source still reads after its last page. A page that does not
// authenticate is handed over empty, and the engine fails only at the next page it reads in the same
// snapshot: a damaged last page shows only here. SQLITE_DONE when it reads, else the engine's code.
int afterLastPage(sqlite3 *source)
{
    const int rc = readSnapshot(source);
    return rc == SQLITE_OK ? SQLITE_DONE : rc;
}

// The bytes SQLCipher 3 keeps at the end of each page of ours for its own use (its initialisation vector and
// its HMAC, in whole cipher blocks).
constexpr int kCipherReserve = 48;

// Reads pages 1 to last of the database open on look through the key, though its header counts fewer (a log
// taken in made it longer): the engine reads no page past that count but one it is about to overwrite. So
// a copy from a blank database of more pages, with the same page size and reserve, into look is begun and
// abandoned before its end: it reads and authenticates each page it overwrites, and a page that does not
// authenticate makes the write of that very page fail. Nothing is committed, and what the copy wrote stays
// in the look's memory: up to about twice the file's length (the pages written and what the journal keeps
// of them) until the look forgets it. SQLITE_OK, or the engine's code with the page that did not read in
// *unread.
int readPagesPastTheCount(sqlite3 *look, qint64 last, int pageSize, qint64 *unread)
{
    const QByteArray blank = "file:blank?pages=" + QByteArray::number(last + 1) +
                             "&pagesize=" + QByteArray::number(pageSize) +
                             "&reserve=" + QByteArray::number(kCipherReserve);
    PlainDatabase source(blank.constData(), discard::registered());
    int rc = source.execute("BEGIN");
    if (rc == SQLITE_OK)
        rc = readSnapshot(source.db());
    sqlite3_backup *backup =
        rc == SQLITE_OK ? sqlite3_backup_init(look, "main", source.db(), "main") : nullptr;
    if (!backup)
        return rc == SQLITE_OK ? sqlite3_errcode(look) : rc;
    // One page at a time, so that a failure names its page.
    *unread = 1;
    while (*unread <= last && (rc = sqlite3_backup_step(backup, 1)) == SQLITE_OK)
        ++*unread;
    const int finished = sqlite3_backup_finish(backup);
    return rc == SQLITE_OK ? finished : rc;
}

// How long a file in a look is, in pages of size bytes: with its log taken in, as its header counts, and
// in bytes as it stood on the disk.
struct FileLength
{
    qint64 pages = 0;
    qint64 counted = 0;
    int size = 0;
    qint64 onDisk = 0;
};

// "the log makes the file 37 pages of 1024 bytes long, past the 29 pages its header counts".
QString lengthenedBy(const FileLength &length)
{
    return QStringLiteral(
               "the log makes the file %1 pages of %2 bytes long, past the %3 pages its header counts")
        .arg(length.pages)
        .arg(length.size)
        .arg(length.counted);
}

// Why the file of that length lacks the page, naming it; logTakenIn goes before a reason that the log
// beside the file brings about.
QString whyLacking(const detail::LackedPage &lacked, const FileLength &length, const QString &logTakenIn)
{
    if (lacked.zeros)
        return logTakenIn +
               QStringLiteral(
                   "page %1 is all zeros: every page of the file is encrypted, so a page of zeros is "
                   "damage, as a crash of the file system can leave it")
                   .arg(lacked.number);
    if (lacked.number <= length.counted)
        return QStringLiteral(
                   "it is cut short: page %1 is missing, as it ends after %2 bytes, while its header "
                   "and log count %3 pages of %4 bytes")
            .arg(lacked.number)
            .arg(length.onDisk)
            .arg(length.counted)
            .arg(length.size);
    return logTakenIn + QStringLiteral("page %1 is missing: ").arg(lacked.number) + lengthenedBy(length) +
           QStringLiteral(", and page %1 lies neither in the file (%2 bytes) nor in the log")
               .arg(lacked.number)
               .arg(length.onDisk);
}

} // namespace

struct ContentCopy::State
{
    sqlite3 *source = nullptr;
    sqlite3 *target = nullptr;
    sqlite3_backup *backup = nullptr;
    bool locked = false;   // the target's write lock is held
    bool finished = false; // every page is in the target and committed
};

ContentCopy::ContentCopy(Connection &source, Connection &target) : m_source(source), m_target(target) {}

ContentCopy::~ContentCopy()
{
    end();
}

void ContentCopy::end()
{
    if (!m_state)
        return;
    // Finishing an unfinished backup rolls the target's transaction back.
    if (m_state->backup)
        sqlite3_backup_finish(m_state->backup);
    if (m_state->source && !sqlite3_get_autocommit(m_state->source))
        sqlite3_exec(m_state->source, "ROLLBACK", nullptr, nullptr, nullptr);
    delete m_state;
    m_state = nullptr;
}

bool ContentCopy::fail(int code, const QString &what)
{
    m_errorCode = code;
    m_error = QString::number(code) + QStringLiteral(": ") + what;
    end();
    return false;
}

bool ContentCopy::lock(int busyWaitMs)
{
    if (m_state && m_state->locked)
        return true;
    end();
    m_error.clear();
    m_errorCode = 0;
    sqlite3 *source = m_source.d->db();
    sqlite3 *target = m_target.d->db();
    if (!source || !target)
        return fail(SQLITE_MISUSE, QStringLiteral("the copy needs both connections open"));
    if (m_source.inTransaction() || m_target.inTransaction())
        return fail(SQLITE_MISUSE, QStringLiteral("the copy needs both connections without a transaction"));
    m_state = new State{source, target};

    // One snapshot of the source for the whole copy: a commit elsewhere meanwhile neither restarts the
    // copy nor mixes into it.
    int rc = sqlite3_exec(source, "BEGIN", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = untilFree([source] { return readSnapshot(source); }, busyWaitMs);
    if (rc != SQLITE_OK)
        return fail(rc, QString::fromUtf8(sqlite3_errmsg(source)));
    m_state->backup = sqlite3_backup_init(target, "main", source, "main");
    if (!m_state->backup)
        return fail(sqlite3_errcode(target), QString::fromUtf8(sqlite3_errmsg(target)));
    // A step of no pages takes the target's write lock and keeps it until the copy ends.
    rc = untilFree([this] { return sqlite3_backup_step(m_state->backup, 0); }, busyWaitMs);
    if (rc != SQLITE_OK && rc != SQLITE_DONE)
        return fail(rc, QString::fromUtf8(sqlite3_errstr(rc)));
    m_state->locked = true;
    m_state->finished = rc == SQLITE_DONE;
    return true;
}

bool ContentCopy::run(const CopyProgress &progress, int busyWaitMs)
{
    if (!lock(busyWaitMs))
        return false;
    sqlite3_backup *backup = m_state->backup;
    int rc = m_state->finished ? SQLITE_DONE : SQLITE_OK;
    while (rc != SQLITE_DONE) {
        rc = untilFree([backup] { return sqlite3_backup_step(backup, kPagesPerPart); }, busyWaitMs);
        if (rc != SQLITE_OK && rc != SQLITE_DONE)
            return fail(rc, QString::fromUtf8(sqlite3_errstr(rc)));
        if (progress) {
            const qint64 total = sqlite3_backup_pagecount(backup);
            progress(total - sqlite3_backup_remaining(backup), total);
        }
    }
    // The commit happened in the last step; finishing only releases the copy.
    m_state->backup = nullptr;
    rc = sqlite3_backup_finish(backup);
    if (rc != SQLITE_OK)
        return fail(rc, QString::fromUtf8(sqlite3_errmsg(m_state->target)));
    rc = afterLastPage(m_state->source);
    if (rc != SQLITE_DONE)
        return fail(rc, QStringLiteral("a page of the source did not read, and the target holds it empty"));
    end();
    return true;
}

bool copyContent(Connection &source, Connection &target, const CopyProgress &progress, int busyWaitMs,
                 QString *error)
{
    ContentCopy copy(source, target);
    if (copy.run(progress, busyWaitMs))
        return true;
    *error = copy.error();
    return false;
}

bool isUnreadablePageError(int code)
{
    return (code & 0xff) == SQLITE_ERROR || isFileContentError(code);
}

bool readEveryPage(Connection &source, const CopyProgress &progress, QString *error, int *code)
{
    sqlite3 *from = source.d->db();
    if (!from || source.inTransaction()) {
        if (code)
            *code = SQLITE_MISUSE;
        *error =
            QString::number(SQLITE_MISUSE) + QStringLiteral(": the read needs the connection open and idle");
        return false;
    }
    // The sink stores nothing, so it needs neither a journal nor the key.
    PlainDatabase sink("every-page", discard::registered());
    int rc = sink.execute("PRAGMA journal_mode=OFF");
    if (rc != SQLITE_OK) {
        if (code)
            *code = rc;
        *error = sink.error();
        return false;
    }
    // One snapshot for the whole read, kept after the copy for the check at its end.
    rc = sqlite3_exec(from, "BEGIN", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = readSnapshot(from);
    sqlite3_backup *backup = rc == SQLITE_OK ? sqlite3_backup_init(sink.db(), "main", from, "main") : nullptr;
    if (backup) {
        do {
            rc = sqlite3_backup_step(backup, kPagesPerPart);
            if (progress && (rc == SQLITE_OK || rc == SQLITE_DONE)) {
                const qint64 total = sqlite3_backup_pagecount(backup);
                progress(total - sqlite3_backup_remaining(backup), total);
            }
        } while (rc == SQLITE_OK);
        const int finished = sqlite3_backup_finish(backup);
        if (rc == SQLITE_DONE)
            rc = finished == SQLITE_OK ? afterLastPage(from) : finished;
        if (rc == SQLITE_DONE)
            rc = SQLITE_OK;
    } else if (rc == SQLITE_OK) {
        rc = sqlite3_errcode(sink.db());
    }
    if (!sqlite3_get_autocommit(from))
        sqlite3_exec(from, "ROLLBACK", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        return true;
    if (code)
        *code = rc;
    *error = QString::number(rc) + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errstr(rc));
    return false;
}

bool readsWhole(Connection &connection, EngineCheck check, QString *error, int *code)
{
    const auto fail = [&](int rc, const QString &why) {
        if (code)
            *code = isUnreadablePageError(rc) ? SQLITE_CORRUPT : rc;
        *error = why;
        return false;
    };
    QString reason;
    int rc = SQLITE_OK;
    if (!readEveryPage(connection, {}, &reason, &rc))
        return fail(rc, QStringLiteral("a page of it does not read... DB engine error... ") + reason);
    sqlite3 *db = connection.d->db();
    sqlite3_stmt *statement = nullptr;
    rc = sqlite3_prepare_v2(db, check == EngineCheck::Quick ? "PRAGMA quick_check" : "PRAGMA integrity_check",
                            -1, &statement, nullptr);
    QString verdict;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW)
            verdict = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        rc = rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
    }
    sqlite3_finalize(statement);
    if (rc != SQLITE_OK)
        return fail(rc, QStringLiteral("it fails its check... ") + QString::number(rc) +
                            QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db)));
    if (verdict != QStringLiteral("ok"))
        return fail(SQLITE_CORRUPT, QStringLiteral("it fails its check... ") + verdict);
    return true;
}

bool isCutShort(Connection &connection)
{
    sqlite3 *db = connection.d->db();
    if (!db || connection.inTransaction())
        return false;
    const int size = pageSize(db);
    if (size > 0 && QFileInfo(connection.path()).size() % size != 0)
        return true;
    // The engine refuses a file with fewer pages than its header counts at the start of every transaction,
    // unless the connection skips that check, as one opened to be overwritten does.
    sqlite3_exec(db, "PRAGMA writable_schema=OFF", nullptr, nullptr, nullptr);
    const int rc = sqlite3_exec(db, "PRAGMA schema_version", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA writable_schema=ON", nullptr, nullptr, nullptr);
    return (rc & 0xff) == SQLITE_CORRUPT;
}

bool holdsEveryPage(Connection &look, EngineCheck check, PageReads reads, QString *error, int *code)
{
    sqlite3 *db = look.d->db();
    const auto fail = [&](int rc, const QString &why) {
        if (code)
            *code = rc;
        *error = why;
        return false;
    };
    if (!db || look.inTransaction())
        return fail(SQLITE_MISUSE, QStringLiteral("the look needs the connection open and idle"));
    // The log's pages are written into the file within the look: whichever the log holds is there then.
    int rc = sqlite3_exec(db, "PRAGMA wal_checkpoint", nullptr, nullptr, nullptr);
    const int size = rc == SQLITE_OK ? pageSize(db) : 0;
    qint64 counted = 0;
    sqlite3_stmt *statement = nullptr;
    if (rc == SQLITE_OK && size > 0) {
        rc = sqlite3_prepare_v2(db, "PRAGMA page_count", -1, &statement, nullptr);
        if (rc == SQLITE_OK && (rc = sqlite3_step(statement)) == SQLITE_ROW) {
            counted = sqlite3_column_int64(statement, 0);
            rc = SQLITE_OK;
        }
        sqlite3_finalize(statement);
    }
    if (rc != SQLITE_OK || size <= 0)
        return fail(rc == SQLITE_OK ? SQLITE_ERROR : rc,
                    QString::number(rc) + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db)));
    const char *name = sqlite3_db_filename(db, "main");
    const bool log = !logsBeside(look.path()).isEmpty();
    // A log taken in makes the file as long as the log says it was, which another file's log can make longer
    // than the header counts: the file holds all of that once the engine takes the log in.
    const FileLength length{log ? std::max(counted, (detail::sizeInTheLook(name) + size - 1) / size)
                                : counted,
                            counted, size, detail::lookedAtSize(name)};
    const QString logTakenIn = log ? QStringLiteral("with the log beside it taken in, ") : QString();
    std::optional<detail::LackedPage> lacked;
    rc = detail::findLackedPage(name, length.pages, size, &lacked);
    if (rc != SQLITE_OK)
        return fail(rc, QString::number(rc) + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errstr(rc)));
    if (lacked)
        return fail(SQLITE_CORRUPT, whyLacking(*lacked, length, logTakenIn));
    // Without a log the file is read as it stands, as every start reads it.
    if (!log && reads == PageReads::WithALog)
        return true;
    QString reason;
    if (!readsWhole(look, check, &reason, code))
        return fail(code ? *code : SQLITE_CORRUPT, logTakenIn + reason);
    if (length.pages == counted)
        return true;
    qint64 unread = 0;
    rc = readPagesPastTheCount(db, length.pages, size, &unread);
    if (rc == SQLITE_OK)
        return true;
    const QString engineError = QStringLiteral("... DB engine error... ") + QString::number(rc) +
                                QStringLiteral(": ") + QString::fromUtf8(sqlite3_errstr(rc));
    if (!isUnreadablePageError(rc))
        return fail(rc, logTakenIn +
                            QStringLiteral("its pages past the count of its header could not be read") +
                            engineError);
    return fail(SQLITE_CORRUPT,
                logTakenIn + QStringLiteral("page %1 does not read with the file's key: ").arg(unread) +
                    lengthenedBy(length) + QStringLiteral(", with pages of another file") + engineError);
}

QStringList logsBeside(const QString &path)
{
    constexpr qint64 kWalHeaderSize = 32;
    QStringList logs;
    if (const QFileInfo wal(path + QStringLiteral("-wal")); wal.isFile() && wal.size() > kWalHeaderSize)
        logs.append(wal.filePath());
    if (const QFileInfo journal(path + QStringLiteral("-journal")); journal.isFile() && journal.size() > 0)
        logs.append(journal.filePath());
    return logs;
}

bool emptyContent(Connection &layoutOf, Connection &target, int busyWaitMs, QString *error)
{
    sqlite3 *layout = layoutOf.d->db();
    sqlite3 *to = target.d->db();
    if (!layout || !to || target.inTransaction()) {
        *error =
            QString::number(SQLITE_MISUSE) + QStringLiteral(": the emptying needs both connections open");
        return false;
    }
    // An empty source with the target's page size: its copy writes a new first page and ends the
    // database there, so no other page of the target is read.
    const int size = pageSize(layout);
    PlainDatabase empty(":memory:", nullptr);
    int rc = size > 0 ? empty.execute("PRAGMA page_size=" + QByteArray::number(size)) : SQLITE_ERROR;
    sqlite3_backup *backup = rc == SQLITE_OK ? sqlite3_backup_init(to, "main", empty.db(), "main") : nullptr;
    if (!backup) {
        sqlite3 *failed = size <= 0 ? layout : rc != SQLITE_OK ? empty.db() : to;
        *error = QString::number(sqlite3_errcode(failed)) + QStringLiteral(": ") +
                 QString::fromUtf8(sqlite3_errmsg(failed));
        return false;
    }
    rc = untilFree([backup] { return sqlite3_backup_step(backup, -1); }, busyWaitMs);
    const int finished = sqlite3_backup_finish(backup);
    if (rc == SQLITE_DONE && finished == SQLITE_OK)
        return true;
    const int code = rc == SQLITE_DONE ? finished : rc;
    *error = QString::number(code) + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errstr(code));
    return false;
}

} // namespace zelt::sql
