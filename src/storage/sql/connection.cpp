#include "storage/sql/connection.h"

#include "storage/sql/connection_p.h"
#include "storage/sql/engine_files.h"
#include "storage/sql/look_files.h"
#include "storage/sql/replacement_guard.h"
#include "storage/sql/sql_text.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringEncoder>

#include <openssl/evp.h>

#include <future>
#include <limits>
#include <mutex>
#include <optional>
#include <utility>

namespace zelt::sql {

namespace detail {

Q_LOGGING_CATEGORY(lcSql, "zelt.sql")

namespace {

QString fromUtf8(const char *text)
{
    return QString::fromUtf8(text ? text : "");
}

// The key as SQLCipher is given it. Deriving the page key from a passphrase (PBKDF2, 64,000 rounds) takes
// tens of milliseconds, and every connection of every file did it again; so the page key of an existing
// file is derived here once per process for the file's salt (its first 16 bytes) and handed over raw
// with the salt, which SQLCipher takes as the very same key. A new or unreadable file gets the
// passphrase, as before. The derived keys stay in memory only, as SQLCipher's own copies do.
constexpr int kSaltSize = 16;

// The file's salt with the lookup of its derived key; nothing when the passphrase is used as it is.
std::optional<std::pair<QByteArray, QByteArray>> saltAndLookup(const QString &filePath, const QByteArray &passphrase)
{
    if (passphrase.startsWith("x'"))
        return std::nullopt; // already a raw key
    // Read through the engine's file layer: the file may be open on other connections of this process.
    const std::optional<QByteArray> salt = readFileStart(filePath, kSaltSize);
    if (!salt || salt->size() != kSaltSize || salt->startsWith("SQLite format 3"))
        return std::nullopt;
    return std::pair{*salt, QCryptographicHash::hash(passphrase, QCryptographicHash::Sha256) + *salt};
}

QByteArray derivedKey(const QByteArray &passphrase, const QByteArray &salt)
{
    constexpr int kKeySize = 32;
    constexpr int kRounds = 64000; // SQLCipher 3's default, which the files are made with
    QByteArray key(kKeySize, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC_SHA1(passphrase.constData(), int(passphrase.size()),
                               reinterpret_cast<const unsigned char *>(salt.constData()), kSaltSize, kRounds,
                               kKeySize, reinterpret_cast<unsigned char *>(key.data())) != 1)
        return passphrase;
    return "x'" + key.toHex() + salt.toHex() + "'";
}

// The derivation of each file's key, started once per process: on a thread of its own when asked for
// ahead, else by the first open that needs it. Later opens wait for it.
std::shared_future<QByteArray> derivation(const QByteArray &passphrase, const QByteArray &salt,
                                          const QByteArray &lookup, std::launch launch)
{
    static std::mutex mutex;
    static QHash<QByteArray, std::shared_future<QByteArray>> derived;
    std::lock_guard lock(mutex);
    const auto found = derived.constFind(lookup);
    if (found != derived.cend())
        return *found;
    std::shared_future<QByteArray> key =
        std::async(launch, [passphrase, salt] { return derivedKey(passphrase, salt); }).share();
    derived.insert(lookup, key);
    return key;
}

QByteArray cipherKey(const QString &filePath, const QByteArray &passphrase)
{
    const auto salted = saltAndLookup(filePath, passphrase);
    if (!salted)
        return passphrase;
    return derivation(passphrase, salted->first, salted->second, std::launch::deferred).get();
}

// The failed statements and opens of connections on this thread (failuresOnThisThread()).
thread_local quint64 t_failures = 0;

// Texts and byte strings from this length on are bound without an intermediate copy.
constexpr qsizetype kLargeText = 64 * 1024;

// Binds one value; returns "" or the reason it cannot be bound.
QString bindValue(sqlite3_stmt *stmt, int index, const QVariant &value, int *rc)
{
    *rc = SQLITE_OK;
    if (value.isNull()) {
        *rc = sqlite3_bind_null(stmt, index);
        return {};
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        *rc = sqlite3_bind_int64(stmt, index, value.toBool() ? 1 : 0);
        return {};
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
        *rc = sqlite3_bind_int64(stmt, index, value.toLongLong());
        return {};
    case QMetaType::ULongLong: {
        const qulonglong unsignedValue = value.toULongLong();
        if (unsignedValue > qulonglong(std::numeric_limits<qint64>::max()))
            return QStringLiteral("parameter %1: %2 does not fit a 64-bit integer")
                .arg(index)
                .arg(unsignedValue);
        *rc = sqlite3_bind_int64(stmt, index, qint64(unsignedValue));
        return {};
    }
    case QMetaType::Float:
    case QMetaType::Double:
        *rc = sqlite3_bind_double(stmt, index, value.toDouble());
        return {};
    case QMetaType::QString:
    case QMetaType::QChar: {
        const QString text = value.toString();
        if (text.size() >= kLargeText) {
            // Encoded straight into a buffer that the engine takes over, instead of a copy of a copy:
            // recipient columns run to megabytes. Pages of the buffer never written cost no memory.
            const qint64 room = qint64(text.size()) * 3 + 1;
            char *utf8 = static_cast<char *>(sqlite3_malloc64(sqlite3_uint64(room)));
            if (!utf8) {
                *rc = SQLITE_NOMEM;
                return {};
            }
            QStringEncoder encoder(QStringConverter::Utf8);
            char *end = encoder.appendToBuffer(utf8, text);
            *rc = sqlite3_bind_text64(stmt, index, utf8, sqlite3_uint64(end - utf8), sqlite3_free, SQLITE_UTF8);
            return {};
        }
        const QByteArray utf8 = text.toUtf8();
        *rc = sqlite3_bind_text(stmt, index, utf8.isEmpty() ? "" : utf8.constData(), int(utf8.size()),
                                SQLITE_TRANSIENT);
        return {};
    }
    case QMetaType::QByteArray: {
        // The bytes held by the caller's value, which outlives the statement's run: every run clears its
        // bindings before it returns, so long ones (attachment volumes) are read in place, not copied.
        const auto &bytes = *static_cast<const QByteArray *>(value.constData());
        // A null data pointer would bind NULL; an empty blob stays an empty blob.
        if (bytes.isEmpty())
            *rc = sqlite3_bind_zeroblob(stmt, index, 0);
        else
            *rc = sqlite3_bind_blob64(stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                      bytes.size() >= kLargeText ? SQLITE_STATIC : SQLITE_TRANSIENT);
        return {};
    }
    default:
        // Dates and other types have no single storage form here; callers format them explicitly.
        return QStringLiteral("parameter %1: cannot bind a value of type %2")
            .arg(index)
            .arg(QString::fromLatin1(value.typeName()));
    }
}

QVariant columnValue(sqlite3_stmt *stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(stmt, column)));
    }
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(stmt, column));
        const int size = sqlite3_column_bytes(stmt, column);
        return QVariant(size > 0 ? QByteArray(data, size) : QByteArray(""));
    }
    default:
        return QVariant();
    }
}

} // namespace

void ConnectionImpl::fail(int code, const QString &message, const QString &statement)
{
    ++t_failures;
    const QString where = statement.isEmpty() ? QString() : QStringLiteral(" in: ") + statement;
    if (passOpen && errorCode != 0) {
        qCDebug(lcSql).noquote() << QStringLiteral(
                                        "Sql.Connection: later error %1 (%2)%3 kept behind the first")
                                        .arg(code)
                                        .arg(message, where);
        return;
    }
    errorCode = code;
    errorMessage = message;
    errorStatement = statement;
    qCWarning(lcSql).noquote()
        << QStringLiteral("Sql.Connection: error %1: %2%3").arg(code).arg(message, where);
}

void ConnectionImpl::failFromDb(int code, const QString &statement)
{
    // A guarded file replaced in place fails the reads of its connections (the copy's pages are not under
    // their key): the failure is told as the replacement it is.
    if (isGuarded(m_file) && wasReplaced(m_file)) {
        failAsReplaced(statement);
        return;
    }
    fail(code, fromUtf8(sqlite3_errmsg(m_db)), statement);
}

void ConnectionImpl::failAsReplaced(const QString &statement)
{
    fail(SQLITE_READONLY_DBMOVED,
         QStringLiteral("%1 has been replaced by another file while the program ran; nothing is written to "
                        "it")
             .arg(m_file),
         statement);
}

void ConnectionImpl::startStatement()
{
    if (!passOpen) {
        errorCode = 0;
        errorMessage.clear();
        errorStatement.clear();
    }
}

bool ConnectionImpl::requireOpen(const char *operation)
{
    if (m_db)
        return true;
    fail(SQLITE_MISUSE, QStringLiteral("%1: the connection is not open").arg(QLatin1StringView(operation)));
    return false;
}

bool ConnectionImpl::open(const QString &filePath, const QByteArray &key, OpenMode mode)
{
    close();
    startStatement();
    const QString opening = QStringLiteral(" (opening %1)").arg(filePath);
    if (key.isEmpty()) {
        // Without a key SQLCipher would write a plain, readable file.
        fail(SQLITE_MISUSE, QStringLiteral("an empty key is refused") + opening);
        return false;
    }
    if (mode != OpenMode::CreateIfMissing && !QFileInfo::exists(filePath)) {
        fail(SQLITE_CANTOPEN, QStringLiteral("the database file does not exist") + opening);
        return false;
    }
    m_file = filePath;
    // A copy put in the place of a guarded file stands beside the log of the file it replaced, which a new
    // connection would take into the copy.
    if (wasReplaced(filePath)) {
        failAsReplaced({});
        return false;
    }

    // A Connection belongs to one thread, so SQLite's per-connection mutex would guard nothing.
    int flags = (mode == OpenMode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    if (mode == OpenMode::CreateIfMissing)
        flags |= SQLITE_OPEN_CREATE;
    sqlite3 *handle = nullptr;
    const char *layer = mode == OpenMode::Look ? lookFileLayer() : nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(filePath).constData(), &handle, flags, layer);
    if (rc != SQLITE_OK) {
        const QString reason = handle ? fromUtf8(sqlite3_errmsg(handle)) : fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(handle);
        fail(rc, reason + opening);
        return false;
    }
    m_db = handle;
    ++session;

    const auto abandon = [&] {
        errorMessage += opening;
        close();
        return false;
    };
    // The key must come before anything reads the file; it is not kept anywhere after this call.
    const QByteArray cipher = cipherKey(filePath, key);
    const int keyRc = sqlite3_key(m_db, cipher.constData(), int(cipher.size()));
    if (keyRc != SQLITE_OK) {
        failFromDb(keyRc, {});
        return abandon();
    }
    sqlite3_busy_timeout(m_db, busyTimeoutMs);

    // SQLCipher decrypts only when a page is read, so a wrong key or a foreign file shows up here.
    RecordSet rows;
    if (mode == OpenMode::Overwrite) {
        // A file shorter than its header says (cut short) is refused at every transaction unless the
        // connection skips that check; the pages past its end then come as missing, and a page cut
        // through does not read, like a damaged one. The header's page count stays, so nothing but a
        // copy into the file (which writes its own count) belongs on this connection.
        if (!run(QStringLiteral("PRAGMA writable_schema=ON"), {}, nullptr))
            return abandon();
        // The schema cookie lies on the first page; reading it loads no schema.
        if (!run(QStringLiteral("PRAGMA schema_version"), {}, &rows))
            return abandon();
        path = filePath;
        return true;
    }
    if (!run(QStringLiteral("SELECT count(*) FROM sqlite_master"), {}, &rows))
        return abandon();
    if (mode == OpenMode::ReadOnly || mode == OpenMode::Look) {
        path = filePath;
        return true;
    }
    if (!run(QStringLiteral("PRAGMA journal_mode=WAL"), {}, &rows))
        return abandon();
    const QString journal = rows.m_rows.isEmpty() ? QString() : rows.m_rows.first().value(0).toString();
    if (journal.compare(u"wal", Qt::CaseInsensitive) != 0) {
        // Without WAL a reader would block the writer and the isolation this layer promises is gone.
        fail(SQLITE_ERROR,
             QStringLiteral("the file does not accept WAL journal (journal mode %1)").arg(journal));
        return abandon();
    }
    if (!run(QStringLiteral("PRAGMA synchronous=NORMAL"), {}, nullptr))
        return abandon();
    path = filePath;
    return true;
}

void ConnectionImpl::close()
{
    passOpen = false;
    if (!m_db)
        return;
    if (!sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    clearCache();
    // The close of the last connection writes the log into the file and removes the log and the shared
    // memory by their names. Under a file that was replaced, the first would write into the copy put in its
    // place (the lock held meanwhile keeps the engine from it) and the second could remove a log that came
    // with the copy; what stands beside the copy then is the program's to settle.
    std::unique_ptr<SharedFileLock> lock;
    if (isGuarded(m_file) && wasReplaced(m_file, false)) {
        keepSideFilesAtClose();
        lock = std::make_unique<SharedFileLock>(m_file);
        if (!lock->held())
            qCWarning(lcSql).noquote() << QStringLiteral("Sql.Connection: %1 cannot be locked while its "
                                                         "connection closes: %2")
                                              .arg(m_file, lock->reason());
    }
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    ++session;
}

void ConnectionImpl::keepSideFilesAtClose()
{
    // A log kept at the close is no longer removed once its pages are in the file.
    int keep = 1;
    if (m_db)
        sqlite3_file_control(m_db, "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
}

void ConnectionImpl::clearCache()
{
    for (const CachedStatement &cached : std::as_const(m_cache))
        sqlite3_finalize(cached.stmt);
    m_cache.clear();
}

ConnectionImpl::CachedStatement *ConnectionImpl::prepare(const QString &sql)
{
    const auto found = m_cache.find(sql);
    if (found != m_cache.end()) {
        found->lastUse = ++m_useTick;
        return &*found;
    }

    const QByteArray text = sql.toUtf8();
    const char *end = text.constData() + text.size();
    sqlite3_stmt *stmt = nullptr;
    const char *tail = nullptr;
    int rc = sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &stmt, &tail);
    if (rc != SQLITE_OK) {
        failFromDb(rc, sql);
        sqlite3_finalize(stmt);
        return nullptr;
    }
    if (!stmt) {
        fail(SQLITE_MISUSE, QStringLiteral("the statement text is empty"), sql);
        return nullptr;
    }
    // Anything after the first statement would be skipped silently; refuse it instead.
    if (tail && tail < end) {
        sqlite3_stmt *extra = nullptr;
        rc = sqlite3_prepare_v2(m_db, tail, int(end - tail), &extra, nullptr);
        const bool more = rc != SQLITE_OK || extra;
        sqlite3_finalize(extra);
        if (more) {
            sqlite3_finalize(stmt);
            fail(SQLITE_MISUSE, QStringLiteral("only one statement per call"), sql);
            return nullptr;
        }
    }

    if (m_cache.size() >= kCacheCapacity) {
        auto oldest = m_cache.begin();
        for (auto it = m_cache.begin(); it != m_cache.end(); ++it) {
            if (it->lastUse < oldest->lastUse)
                oldest = it;
        }
        sqlite3_finalize(oldest->stmt);
        m_cache.erase(oldest);
    }
    return &*m_cache.insert(sql, CachedStatement{stmt, ++m_useTick, {}, {}});
}

std::shared_ptr<const ColumnNames> ConnectionImpl::columnNames(CachedStatement &cached)
{
    const int count = sqlite3_column_count(cached.stmt);
    bool same = cached.columns && cached.columns->utf8.size() == count;
    for (int c = 0; same && c < count; ++c) {
        const char *name = sqlite3_column_name(cached.stmt, c);
        same = qstrcmp(cached.columns->utf8.at(c), name ? name : "") == 0;
    }
    if (!same) {
        QList<QByteArray> names;
        names.reserve(count);
        for (int c = 0; c < count; ++c) {
            const char *name = sqlite3_column_name(cached.stmt, c);
            names.append(QByteArray(name ? name : ""));
        }
        cached.columns = std::make_shared<const ColumnNames>(std::move(names));
        cached.columnsAfterRowId.reset();
    }
    return cached.columns;
}

bool ConnectionImpl::bind(sqlite3_stmt *stmt, const QVariantList &params, const QString &sql)
{
    const int expected = sqlite3_bind_parameter_count(stmt);
    if (expected != params.size()) {
        fail(SQLITE_RANGE,
             QStringLiteral("the statement takes %1 parameters, %2 were given")
                 .arg(expected)
                 .arg(params.size()),
             sql);
        return false;
    }
    for (int i = 0; i < expected; ++i) {
        int rc = SQLITE_OK;
        const QString problem = bindValue(stmt, i + 1, params.at(i), &rc);
        if (!problem.isEmpty()) {
            fail(SQLITE_MISUSE, problem, sql);
            return false;
        }
        if (rc != SQLITE_OK) {
            failFromDb(rc, sql);
            return false;
        }
    }
    return true;
}

bool ConnectionImpl::run(const QString &sql, const QVariantList &params, RecordSet *into,
                         const Connection::RowTexts *texts)
{
    if (into)
        *into = RecordSet();
    CachedStatement *cached = prepare(sql);
    if (!cached)
        return false;
    sqlite3_stmt *stmt = cached->stmt;

    // A statement left unreset keeps its read snapshot (and the WAL) pinned: reset on every way out. Its
    // bindings go too: long byte strings are bound in place and must not outlive the caller's values.
    // The same goes for the bookkeeping: a statement may have started or ended a transaction itself.
    struct Finish
    {
        ConnectionImpl *self;
        sqlite3_stmt *stmt;
        ~Finish()
        {
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
            if (self->sqlTransactionOpen())
                self->passOpen = true;
        }
    } finish{this, stmt};

    if (!bind(stmt, params, sql))
        return false;
    // Column names are read after the first step: a schema change since the statement was cached
    // re-prepares it there, and "SELECT *" may have gained columns.
    int columns = -1;
    QList<QString> rowTexts;
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            failFromDb(rc, sql);
            if (into)
                *into = RecordSet();
            return false;
        }
        if (columns < 0) {
            columns = sqlite3_column_count(stmt);
            if (into)
                into->setColumns(columnNames(*cached));
        }
        if (rc == SQLITE_DONE)
            return true;
        if (texts) {
            rowTexts.resize(columns);
            for (int c = 0; c < columns; ++c) {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
                rowTexts[c] = text ? QString::fromUtf8(text, sqlite3_column_bytes(stmt, c)) : QString();
            }
            (*texts)(rowTexts.constData());
        } else if (into) {
            QVariantList row;
            row.reserve(columns);
            for (int c = 0; c < columns; ++c)
                row.append(columnValue(stmt, c));
            into->m_rows.append(std::move(row));
        }
    }
}

bool ConnectionImpl::refusedAsReplaced(const QString &statement)
{
    if (!wasReplaced(m_file))
        return false;
    failAsReplaced(statement);
    return true;
}

void ConnectionImpl::emptyLogOfGuardedFile()
{
    // A copy put in the file's place later then meets no page of this file in the log beside it. Nothing
    // goes into a copy already there.
    if (!isGuarded(m_file) || wasReplaced(m_file))
        return;
    // A reader of the log (another connection's read) leaves it for a later commit: the checkpoint does not
    // wait for it, so that no commit waits a busy wait long and holds the other writers up meanwhile.
    sqlite3_busy_timeout(m_db, 0);
    sqlite3_stmt *statement = nullptr;
    int rc = sqlite3_prepare_v2(m_db, "PRAGMA wal_checkpoint(TRUNCATE)", -1, &statement, nullptr);
    bool busy = false;
    if (rc == SQLITE_OK && (rc = sqlite3_step(statement)) == SQLITE_ROW) {
        busy = sqlite3_column_int(statement, 0) != 0;
        rc = SQLITE_OK;
    }
    sqlite3_finalize(statement);
    sqlite3_busy_timeout(m_db, busyTimeoutMs);
    if (rc != SQLITE_OK || busy)
        qCDebug(lcSql).noquote() << QStringLiteral("Sql.Connection: the log of %1 stays for now (%2)")
                                        .arg(m_file, busy ? QStringLiteral("another connection reads it")
                                                          : QString::number(rc) + QStringLiteral(": ") +
                                                                fromUtf8(sqlite3_errmsg(m_db)));
}

bool ConnectionImpl::ensureWriteTransaction()
{
    passOpen = true;
    if (sqlTransactionOpen())
        return true;
    if (refusedAsReplaced(QStringLiteral("BEGIN IMMEDIATE")))
        return false;
    return run(QStringLiteral("BEGIN IMMEDIATE"), {}, nullptr);
}

bool ConnectionImpl::read(const QString &sql, const QVariantList &params, RecordSet *into)
{
    startStatement();
    *into = RecordSet();
    if (!requireOpen("select"))
        return false;
    if (!run(sql, params, into))
        return false;
    into->m_connection = weak_from_this();
    into->m_session = session;
    return true;
}

bool ConnectionImpl::readTexts(const QString &sql, const QVariantList &params, const Connection::RowTexts &row)
{
    startStatement();
    return requireOpen("select") && run(sql, params, nullptr, &row);
}

bool ConnectionImpl::write(const QString &sql, const QVariantList &params)
{
    startStatement();
    if (!requireOpen("execute") || !ensureWriteTransaction())
        return false;
    return run(sql, params, nullptr);
}

bool ConnectionImpl::standalone(const QString &sql, const QVariantList &params)
{
    startStatement();
    if (!requireOpen("executeOutsideTransaction"))
        return false;
    if (passOpen) {
        fail(SQLITE_MISUSE, QStringLiteral("refused while a transaction is open"), sql);
        return false;
    }
    if (refusedAsReplaced(sql))
        return false;
    return run(sql, params, nullptr);
}

RecordSet ConnectionImpl::selectForUpdate(const QString &table, const QString &whereClause,
                                          const QVariantList &params)
{
    RecordSet rows;
    if (!isPlainIdentifier(table)) {
        startStatement();
        fail(SQLITE_MISUSE, QStringLiteral("selectForUpdate: not a plain table name: %1").arg(table));
        return rows;
    }
    QString sql = QStringLiteral("SELECT rowid AS %1, * FROM %2")
                      .arg(QStringView(kRowIdColumn), quoteIdentifier(table));
    if (!whereClause.trimmed().isEmpty())
        sql += QStringLiteral(" WHERE ") + whereClause;
    if (!read(sql, params, &rows))
        return rows;

    // The names after the rowid, kept beside the statement's own while they still hold.
    const auto found = m_cache.find(sql);
    if (found != m_cache.end() && found->columns == rows.m_columns) {
        if (!found->columnsAfterRowId)
            found->columnsAfterRowId = std::make_shared<const ColumnNames>(rows.m_columns->utf8.mid(1));
        rows.setColumns(found->columnsAfterRowId);
    } else {
        rows.setColumns(std::make_shared<const ColumnNames>(rows.m_columns->utf8.mid(1)));
    }
    rows.m_rowIds.reserve(rows.m_rows.size());
    for (QVariantList &row : rows.m_rows)
        rows.m_rowIds.append(row.takeFirst().toLongLong());
    rows.m_table = table;
    return rows;
}

bool ConnectionImpl::begin()
{
    startStatement();
    return requireOpen("begin") && ensureWriteTransaction();
}

bool ConnectionImpl::commit()
{
    if (!m_db) {
        // Writes on a closed connection open no transaction; commit must not pretend they were stored.
        startStatement();
        return requireOpen("commit");
    }
    if (!passOpen)
        return true;
    if (errorCode != 0) {
        // Storing half a pass would be worse than storing none of it.
        if (sqlTransactionOpen())
            run(QStringLiteral("ROLLBACK"), {}, nullptr);
        passOpen = false;
        errorMessage += QStringLiteral(" (the transaction was rolled back at commit)");
        return false;
    }
    // The file may have been replaced while the transaction ran: its commit would write into the copy.
    if (sqlTransactionOpen() &&
        (refusedAsReplaced(QStringLiteral("COMMIT")) || !run(QStringLiteral("COMMIT"), {}, nullptr))) {
        // A COMMIT that failed may leave the transaction open; nothing of it is kept.
        if (sqlTransactionOpen())
            run(QStringLiteral("ROLLBACK"), {}, nullptr);
        passOpen = false;
        errorMessage += QStringLiteral(" (the transaction was rolled back)");
        return false;
    }
    passOpen = false;
    emptyLogOfGuardedFile();
    return true;
}

bool ConnectionImpl::rollback()
{
    if (!passOpen)
        return true;
    errorCode = 0;
    errorMessage.clear();
    errorStatement.clear();
    const bool ok = !sqlTransactionOpen() || run(QStringLiteral("ROLLBACK"), {}, nullptr);
    passOpen = false;
    return ok;
}

} // namespace detail

Connection::Connection() : d(std::make_shared<detail::ConnectionImpl>()) {}

Connection::~Connection() = default;

bool Connection::open(const QString &path, const QByteArray &key, OpenMode mode)
{
    return d->open(path, key, mode);
}

void Connection::close()
{
    d->close();
}

bool Connection::isOpen() const
{
    return d->isOpen();
}

QString Connection::path() const
{
    return d->path;
}

void Connection::setBusyTimeout(int milliseconds)
{
    d->busyTimeoutMs = qMax(0, milliseconds);
    if (d->isOpen())
        sqlite3_busy_timeout(d->db(), d->busyTimeoutMs);
}

int Connection::busyTimeout() const
{
    return d->busyTimeoutMs;
}

RecordSet Connection::select(const QString &sql, const QVariantList &params)
{
    RecordSet rows;
    d->read(sql, params, &rows);
    return rows;
}

bool Connection::selectTexts(const QString &sql, const QVariantList &params, const RowTexts &row)
{
    return d->readTexts(sql, params, row);
}

RecordSet Connection::selectForUpdate(const QString &table, const QString &whereClause,
                                      const QVariantList &params)
{
    return d->selectForUpdate(table, whereClause, params);
}

qint64 Connection::count(const QString &sql, const QVariantList &params)
{
    RecordSet rows;
    if (!d->read(sql, params, &rows))
        return -1;
    // A grouped count yields no row at all when nothing matches.
    return rows.m_rows.isEmpty() || rows.m_rows.first().isEmpty() ? 0
                                                                  : rows.m_rows.first().first().toLongLong();
}

bool Connection::exists(const QString &sql, const QVariantList &params)
{
    RecordSet rows;
    return d->read(sql, params, &rows) && !rows.m_rows.isEmpty();
}

bool Connection::execute(const QString &sql, const QVariantList &params)
{
    return d->write(sql, params);
}

bool Connection::insertRecord(const QString &table, const Record &values)
{
    QStringList names;
    QStringList marks;
    QVariantList params;
    const auto refuse = [this](const QString &why) {
        d->startStatement();
        d->fail(SQLITE_MISUSE, QStringLiteral("insertRecord: ") + why);
        return false;
    };
    if (!isPlainIdentifier(table))
        return refuse(QStringLiteral("not a plain table name: %1").arg(table));
    for (int i = 0; i < values.size(); ++i) {
        if (!isPlainIdentifier(values.column(i)))
            return refuse(QStringLiteral("not a plain column name: %1").arg(values.column(i)));
        names.append(quoteIdentifier(values.column(i)));
        marks.append(QStringLiteral("?"));
        params.append(values.value(i));
    }
    const QString sql = values.isEmpty()
                            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteIdentifier(table))
                            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                  .arg(quoteIdentifier(table), names.join(u','), marks.join(u','));
    return d->write(sql, params);
}

bool Connection::executeOutsideTransaction(const QString &sql, const QVariantList &params)
{
    return d->standalone(sql, params);
}

bool Connection::begin()
{
    return d->begin();
}

bool Connection::inTransaction() const
{
    return d->passOpen;
}

bool Connection::commit()
{
    return d->commit();
}

bool Connection::rollback()
{
    return d->rollback();
}

qint64 Connection::lastInsertRowId() const
{
    return d->isOpen() ? sqlite3_last_insert_rowid(d->db()) : 0;
}

int Connection::changes() const
{
    return d->isOpen() ? sqlite3_changes(d->db()) : 0;
}

bool Connection::hasError() const
{
    return d->errorCode != 0;
}

int Connection::errorCode() const
{
    return d->errorCode;
}

QString Connection::errorMessage() const
{
    return d->errorMessage;
}

QString Connection::errorStatement() const
{
    return d->errorStatement;
}

void Connection::clearError()
{
    d->errorCode = 0;
    d->errorMessage.clear();
    d->errorStatement.clear();
}

TransactionGuard::~TransactionGuard()
{
    if (!m_done)
        m_connection.rollback();
}

bool TransactionGuard::commit()
{
    m_done = true;
    return m_connection.commit();
}

bool isFileContentError(int code)
{
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

bool isBusyError(int code)
{
    const int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

bool isNotWritableError(int code)
{
    const int primary = code & 0xff;
    return primary == SQLITE_READONLY || primary == SQLITE_PERM || primary == SQLITE_CANTOPEN;
}

bool isDiskFullError(int code)
{
    return (code & 0xff) == SQLITE_FULL;
}

bool isInputOutputError(int code)
{
    return (code & 0xff) == SQLITE_IOERR;
}

quint64 failuresOnThisThread()
{
    return detail::t_failures;
}

QByteArray keySharingSalt(const QString &path, const QByteArray &passphrase)
{
    return detail::cipherKey(path, passphrase);
}

void deriveKeysAhead(const QList<std::pair<QString, QByteArray>> &files)
{
    for (const auto &[path, passphrase] : files) {
        if (const auto salted = detail::saltAndLookup(path, passphrase))
            detail::derivation(passphrase, salted->first, salted->second, std::launch::async);
    }
}

} // namespace zelt::sql
