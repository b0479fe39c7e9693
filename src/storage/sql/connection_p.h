#pragma once

// Private to the sql layer: the state behind a Connection, shared with its record sets through a
// weak pointer so a record set outliving its connection fails cleanly instead of dangling.

#include "storage/sql/connection_types.h"

#include <sqlcipher/sqlite3.h>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QLoggingCategory>

#include <memory>

namespace zelt::sql {
class RecordSet;
}

namespace zelt::sql::detail {

Q_DECLARE_LOGGING_CATEGORY(lcSql)

// The column names of a statement's results and their lookup, made once per prepared statement and
// shared by its record sets. Names compare case-insensitively; with a name twice the first one answers.
struct ColumnNames
{
    explicit ColumnNames(QList<QByteArray> utf8Names);
    // The place of column, -1 when there is none.
    int indexOf(const QString &column) const;

    QList<QByteArray> utf8; // as the statement reports them, to see whether they still hold
    QStringList names;
    QHash<QString, int> exact;  // each name as spelled -> the place a case-free lookup gives
    QHash<QString, int> folded; // lower-cased name -> first column with it
};

class ConnectionImpl : public std::enable_shared_from_this<ConnectionImpl>
{
public:
    ConnectionImpl() = default;
    ~ConnectionImpl() { close(); }
    ConnectionImpl(const ConnectionImpl &) = delete;
    ConnectionImpl &operator=(const ConnectionImpl &) = delete;

    bool open(const QString &path, const QByteArray &key, OpenMode mode);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    bool sqlTransactionOpen() const { return m_db && !sqlite3_get_autocommit(m_db); }

    // Entry points of the public API; each starts one statement in terms of error bookkeeping.
    bool read(const QString &sql, const QVariantList &params, RecordSet *into);
    bool write(const QString &sql, const QVariantList &params);
    bool standalone(const QString &sql, const QVariantList &params);
    RecordSet selectForUpdate(const QString &table, const QString &whereClause, const QVariantList &params);
    bool begin();
    bool commit();
    bool rollback();

    // Records a failure: kept when the transaction already carries one, else replaces the error.
    void fail(int code, const QString &message, const QString &statement = {});
    // Called before each statement: outside a transaction the previous error is forgotten.
    void startStatement();
    // Checks that the connection is open, recording the misuse when it is not.
    bool requireOpen(const char *operation);
    // A query whose rows go to row as texts (Connection::selectTexts).
    bool readTexts(const QString &sql, const QVariantList &params, const RowTexts &row);

    QString path;
    int busyTimeoutMs = kDefaultBusyTimeoutMs;
    quint64 session = 0;   // changes with every open() and close()
    bool passOpen = false; // a write (or begin()) happened and commit()/rollback() has not
    int errorCode = 0;
    QString errorMessage;
    QString errorStatement;
    sqlite3 *db() const { return m_db; }

    // The rowid column selectForUpdate() adds in front of the table's columns.
    static constexpr const char16_t *kRowIdColumn = u"zelt_rowid_";

private:
    bool ensureWriteTransaction();
    // A write to a guarded file that has been replaced under the program (replacement_guard.h) is
    // refused: true, with the error recorded, when it is.
    bool refusedAsReplaced(const QString &statement);
    void failAsReplaced(const QString &statement);
    // After a commit on a guarded file, its log is written into it and emptied, unless another connection
    // reads it.
    void emptyLogOfGuardedFile();
    // The engine's close then leaves the log and the shared memory beside the file.
    void keepSideFilesAtClose();
    // Prepares (or takes from the cache), binds and steps one statement; rows go to into when given.
    bool run(const QString &sql, const QVariantList &params, RecordSet *into,
             const RowTexts *texts = nullptr);
    struct CachedStatement;
    // The statement of sql from the cache, prepared and cached when missing; nullptr on failure.
    CachedStatement *prepare(const QString &sql);
    // The names of stmt's result columns, from the cache entry while the statement still reports them.
    static std::shared_ptr<const ColumnNames> columnNames(CachedStatement &cached);
    bool bind(sqlite3_stmt *stmt, const QVariantList &params, const QString &sql);
    void clearCache();
    void failFromDb(int code, const QString &statement);

    struct CachedStatement
    {
        sqlite3_stmt *stmt = nullptr;
        quint64 lastUse = 0;
        std::shared_ptr<const ColumnNames> columns;
        std::shared_ptr<const ColumnNames> columnsAfterRowId; // selectForUpdate()'s, without the rowid
    };
    static constexpr int kCacheCapacity = 32;

    sqlite3 *m_db = nullptr;
    // The file being opened or open, for the checks of a guarded file (path is set once the open is done).
    QString m_file;
    QHash<QString, CachedStatement> m_cache;
    quint64 m_useTick = 0;
};

} // namespace zelt::sql::detail
