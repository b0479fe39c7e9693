#pragma once

#include "storage/sql/connection_types.h"
#include "storage/sql/record.h"
#include "storage/sql/record_set.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <utility>

namespace zelt::sql {

namespace detail {
class ConnectionImpl;
}
enum class EngineCheck; // content_copy.h
enum class PageReads;   // content_copy.h

// Starts deriving the keys of existing files (path and passphrase) side by side, each on a thread of its
// own, and returns at once; an open of such a file later in the process waits for its key only.
void deriveKeysAhead(const QList<std::pair<QString, QByteArray>> &files);

// The key under which a new file is made the way the existing file at path is opened with passphrase:
// the raw key derived for that file's salt, so that a copy made with it shares the salt, and every later
// open of either needs one derivation of the key per process, not one per file. The passphrase itself
// when the file has no salt to share.
QByteArray keySharingSalt(const QString &path, const QByteArray &passphrase);

// Whether an error code says that the file itself is no database this key reads (not a database,
// another key, damaged), as opposed to a file that could not be reached this time: busy or locked by
// another program, a full disk, an input or output failure, no permission.
bool isFileContentError(int code);

// Whether an error code says that another connection held a lock the statement needed (busy, locked).
bool isBusyError(int code);

// Whether an error code says that the file cannot be written here: it or its folder is read-only or
// without permission for the program.
bool isNotWritableError(int code);

// Whether an error code says that the disk is full.
bool isDiskFullError(int code);

// Whether an error code says that an input or output operation on the file or its side files failed
// (a full disk often shows only so).
bool isInputOutputError(int code);

// How many times a read, a write or an open has failed on connections of the calling thread since the
// thread began; a piece of work compares two readings to learn whether any of its statements failed,
// whatever the code that met the failure did with it.
quint64 failuresOnThisThread();

// One encrypted database file opened on one thread. A Connection is not thread-safe: use it only on
// the thread that opened it; every engine thread opens its own.
//
// Writes (execute, insertRecord, RecordSet::update) start a transaction lazily with BEGIN IMMEDIATE;
// it stays open until commit() or rollback(). Reads on this connection see its own uncommitted writes;
// other connections see them after commit(). Reads materialise their rows, so an idle connection never
// holds a read snapshot and always sees the latest committed data.
//
// Errors: inside a transaction the FIRST failing statement's code and message stay (later successful
// statements keep them) until commit() or rollback(), so a pass tests the error once at its end.
// Outside a transaction each statement clears the error before it runs. Codes are SQLite result codes;
// misuse of this layer (closed connection, bad name, wrong parameter count) reports SQLITE_MISUSE (21)
// or SQLITE_RANGE (25). The key never appears in an error text or a log line.
class Connection
{
public:
    static constexpr int kDefaultBusyTimeoutMs = sql::kDefaultBusyTimeoutMs;

    Connection();
    // Closes the connection; an uncommitted transaction is rolled back.
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Opens (and with CreateIfMissing creates) the file at path with the given key, which must not be
    // empty, and checks the key by reading the schema. On failure returns false with the reason in
    // errorCode()/errorMessage() (a wrong key or a damaged file gives SQLITE_NOTADB, 26) and stays closed.
    // Sets WAL journal (not in ReadOnly mode), synchronous=NORMAL and the busy timeout. An open connection
    // is closed first.
    bool open(const QString &path, const QByteArray &key, OpenMode mode = OpenMode::CreateIfMissing);
    // Closes the file, rolling back an uncommitted transaction. Record sets from it can no longer update.
    // The close of a guarded file that was replaced (replacement_guard.h) writes nothing into the copy and
    // leaves the side files beside it where they are.
    void close();
    bool isOpen() const;
    // The path given to the last successful open().
    QString path() const;

    // How long a statement waits for another connection's lock before failing with SQLITE_BUSY;
    // applies now when open, and to later opens. 0 fails at once.
    void setBusyTimeout(int milliseconds);
    int busyTimeout() const;

    // Runs a query with ? placeholders bound from params and returns all its rows (cursor on the first).
    // On failure the record set is empty and the error is set.
    RecordSet select(const QString &sql, const QVariantList &params = {});
    // The texts of each row of a query (NULL as an empty text), handed to row column by column in the
    // SELECT's order, without a record set: for a large list read once into its own storage. False on
    // failure, with the error set.
    using RowTexts = sql::RowTexts;
    bool selectTexts(const QString &sql, const QVariantList &params, const RowTexts &row);
    // Selects the rows of one table with their rowid, so the record set can edit() and update() them.
    // whereClause follows WHERE verbatim (it may end with ORDER BY/LIMIT); empty selects every row.
    RecordSet selectForUpdate(const QString &table, const QString &whereClause = {},
                              const QVariantList &params = {});
    // The first column of the first row of a SELECT COUNT(*) ...; -1 on failure.
    qint64 count(const QString &sql, const QVariantList &params = {});
    // Whether a query (written with LIMIT 1) returns a row; false on failure (check hasError()).
    bool exists(const QString &sql, const QVariantList &params = {});

    // Runs one writing statement (INSERT/UPDATE/DELETE, also DDL) inside the lazy transaction.
    bool execute(const QString &sql, const QVariantList &params = {});
    // INSERT INTO "table" ("c1",..) VALUES (?,..) with the record's values bound, inside the lazy
    // transaction; an empty record inserts DEFAULT VALUES. Refuses names that are not plain identifiers.
    bool insertRecord(const QString &table, const Record &values);
    // Runs a statement that must not run inside a transaction (VACUUM, PRAGMA foreign_keys, checkpoints);
    // refused while a transaction is open.
    bool executeOutsideTransaction(const QString &sql, const QVariantList &params = {});

    // Starts the transaction now (BEGIN IMMEDIATE) instead of at the first write; true when one is open.
    bool begin();
    // Whether a transaction started by a write or begin() waits for commit() or rollback().
    bool inTransaction() const;
    // Commits the transaction. If it carries an error, rolls back instead and returns false with that
    // error; a failing COMMIT is rolled back and reported too. True when there is nothing to commit.
    bool commit();
    // Undoes the open transaction and clears its error; does nothing (true) when none is open.
    bool rollback();

    // Rowid of the last row inserted and rows changed by the last INSERT/UPDATE/DELETE on this connection.
    qint64 lastInsertRowId() const;
    int changes() const;

    bool hasError() const;
    // SQLite result code of the recorded error, 0 when none.
    int errorCode() const;
    QString errorMessage() const;
    // The statement text that failed (values are bound, so it holds none), empty when not a statement.
    QString errorStatement() const;
    // Forgets the recorded error; inside a transaction this also lifts its veto on commit().
    void clearError();

private:
    friend class RecordSet;
    friend class ContentCopy;
    friend bool readEveryPage(Connection &, const std::function<void(qint64, qint64)> &, QString *, int *);
    friend bool readsWhole(Connection &, EngineCheck, QString *, int *);
    friend bool emptyContent(Connection &, Connection &, int, QString *);
    friend bool isCutShort(Connection &);
    friend bool holdsEveryPage(Connection &, EngineCheck, PageReads, QString *, int *);
    std::shared_ptr<detail::ConnectionImpl> d;
};

// Rolls back the transaction on destruction unless commit() went through the guard; a pass that leaves
// early (return, error) so never leaves half its writes pending.
class TransactionGuard
{
public:
    explicit TransactionGuard(Connection &connection) : m_connection(connection) {}
    ~TransactionGuard();
    TransactionGuard(const TransactionGuard &) = delete;
    TransactionGuard &operator=(const TransactionGuard &) = delete;

    // Commits through the connection (see Connection::commit()); afterwards the guard does nothing.
    bool commit();

private:
    Connection &m_connection;
    bool m_done = false;
};

} // namespace zelt::sql
