/*
 * Holds the rows of a query as lists of QVariant with a cursor over them, and finds columns by
 * name in either case. Rows from selectForUpdate() can be changed: edit() opens an edit,
 * setField() collects pending values by column index, and update() writes them in one UPDATE by
 * the row's rowid and then rereads the row. Moving the cursor drops an edit not yet written. Every
 * failure lands in m_error, and is reported through the connection when one is given or else
 * logged as a warning.
 */
#include "storage/sql/record_set.h"

#include "storage/sql/connection_p.h"
#include "storage/sql/sql_text.h"

namespace zelt::sql {

namespace detail {

ColumnNames::ColumnNames(QList<QByteArray> utf8Names) : utf8(std::move(utf8Names))
{
    names.reserve(utf8.size());
    for (const QByteArray &name : std::as_const(utf8))
        names.append(QString::fromUtf8(name));
    // With duplicate names (a join of two id columns) the first one answers, as a lookup by name would.
    for (int i = int(names.size()) - 1; i >= 0; --i)
        folded[names.at(i).toLower()] = i;
    // An exact entry takes the index that the folded lookup answers, not its own: with columns
    // "id" and "Id", exact["Id"] is 0, so both lookups agree.
    for (const QString &name : std::as_const(names))
        exact.insert(name, folded.value(name.toLower()));
}

// An exact spelling is found first; otherwise the lower-cased name is tried, and -1 means neither
// matched.
int ColumnNames::indexOf(const QString &column) const
{
    // Callers mostly spell a column as the table does: that lookup needs no lower-cased copy.
    const auto found = exact.constFind(column);
    return found != exact.constEnd() ? *found : folded.value(column.toLower(), -1);
}

} // namespace detail

QStringList RecordSet::columns() const
{
    return m_columns ? m_columns->names : QStringList();
}

const QString &RecordSet::columnName(int index) const
{
    // Does no check: needs a result with columns and an index below columnCount().
    return m_columns->names.at(index);
}

int RecordSet::columnCount() const
{
    return m_columns ? int(m_columns->names.size()) : 0;
}

int RecordSet::columnIndex(const QString &column) const
{
    return m_columns ? m_columns->indexOf(column) : -1;
}

// Returns false in every case, so that a caller can return its result directly.
bool RecordSet::fail(const QString &message, detail::ConnectionImpl *connection) const
{
    m_error = message;
    if (connection) {
        connection->startStatement();
        connection->fail(SQLITE_MISUSE, QStringLiteral("RecordSet.") + message);
    } else {
        qCWarning(detail::lcSql).noquote() << QStringLiteral("Sql.RecordSet.") + message;
    }
    return false;
}

// Null when the column is unknown or there is no current row; accessors pass no connection, so
// such a failure is only logged.
const QVariant *RecordSet::cell(const QString &column) const
{
    const int index = columnIndex(column);
    if (index < 0) {
        fail(QStringLiteral("field: no column %1").arg(column), nullptr);
        return nullptr;
    }
    if (eof()) {
        fail(QStringLiteral("field: no current row (reading %1)").arg(column), nullptr);
        return nullptr;
    }
    return &m_rows.at(m_position).at(index);
}

bool RecordSet::next()
{
    cancelEdit();
    // Stops at the row count, so calling next() again past the end changes nothing.
    if (m_position < m_rows.size())
        ++m_position;
    return !eof();
}

void RecordSet::moveFirst()
{
    cancelEdit();
    m_position = 0;
}

QVariant RecordSet::value(const QString &column) const
{
    const QVariant *v = cell(column);
    return v ? *v : QVariant();
}

QString RecordSet::field(const QString &column) const
{
    const QVariant *v = cell(column);
    // A missing column, a missing row and a null all read as ""; isNull() tells the null apart.
    return v && v->isValid() ? v->toString() : QStringLiteral("");
}

QString RecordSet::fieldAt(int position) const
{
    // Out of range or past the end reads as "" without a failure being recorded.
    if (eof() || position < 0 || position >= m_rows.at(m_position).size())
        return QStringLiteral("");
    const QVariant &v = m_rows.at(m_position).at(position);
    return v.isValid() ? v.toString() : QStringLiteral("");
}

qint64 RecordSet::integer(const QString &column) const
{
    const QVariant *v = cell(column);
    if (!v || !v->isValid())
        return 0;
    // 3.9 reads as 3 and -3.9 as -3; " 42 " reads as 42, and text that is no number reads as 0.
    if (v->typeId() == QMetaType::Double)
        return qint64(v->toDouble()); // truncates, as CAST(x AS INTEGER) does
    if (v->typeId() == QMetaType::QString)
        return v->toString().trimmed().toLongLong();
    return v->toLongLong();
}

QByteArray RecordSet::bytes(const QString &column) const
{
    const QVariant *v = cell(column);
    if (!v || !v->isValid())
        return {};
    if (v->typeId() == QMetaType::QByteArray)
        return v->toByteArray();
    // Anything but a byte array goes through its text form: the integer 42 gives "42".
    return v->toString().toUtf8();
}

bool RecordSet::isNull(const QString &column) const
{
    const QVariant *v = cell(column);
    // False, not true, when the column or the row is missing; true only for a cell that holds no
    // value.
    return v && !v->isValid();
}

bool RecordSet::edit()
{
    auto connection = m_connection.lock();
    // Cancelling first means that a refused edit() leaves no values pending from an earlier edit.
    cancelEdit();
    if (!isEditable()) {
        return fail(QStringLiteral("edit: the rows come from a plain select(); only selectForUpdate() knows "
                                   "the table and rowid to write back"),
                    connection.get());
    }
    if (eof())
        return fail(QStringLiteral("edit: no current row"), connection.get());
    m_error.clear();
    m_editing = true;
    return true;
}

bool RecordSet::setField(const QString &column, const QVariant &value)
{
    auto connection = m_connection.lock();
    if (!m_editing)
        return fail(QStringLiteral("setField: no edit in progress (call edit() first)"), connection.get());
    const int index = columnIndex(column);
    if (index < 0)
        return fail(QStringLiteral("setField: table %1 has no column %2").arg(m_table, column),
                    connection.get());
    // The name goes into the UPDATE text itself, not into a bound parameter.
    if (!isPlainIdentifier(columnName(index))) {
        return fail(QStringLiteral("setField: not a plain column name: %1").arg(columnName(index)),
                    connection.get());
    }
    for (auto &pending : m_pending) {
        if (pending.first == index) {
            pending.second = value;
            return true;
        }
    }
    m_pending.append({index, value});
    return true;
}

bool RecordSet::update()
{
    auto connection = m_connection.lock();
    if (!m_editing)
        return fail(QStringLiteral("update: no edit in progress (call edit() first)"), connection.get());
    // Taken and cleared before any check, so that every failure below drops the edit as well.
    const QList<std::pair<int, QVariant>> pending = std::exchange(m_pending, {});
    m_editing = false;
    // A reopened connection may point at another file now; the rowids mean nothing there.
    if (!connection || !connection->isOpen() || connection->session != m_session) {
        return fail(QStringLiteral("update: the connection these rows came from is closed"),
                    connection && connection->isOpen() ? connection.get() : nullptr);
    }
    // With nothing set, the call succeeds without writing anything.
    if (pending.isEmpty())
        return true;

    const qint64 rowId = m_rowIds.at(m_position);
    QStringList assignments;
    QVariantList params;
    for (const auto &[index, value] : pending) {
        assignments.append(quoteIdentifier(columnName(index)) + QStringLiteral("=?"));
        params.append(value);
    }
    // The rowid binds last, to the placeholder in WHERE, after one value for each assignment.
    params.append(rowId);
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?")
                            .arg(quoteIdentifier(m_table), assignments.join(QStringLiteral(", ")));
    if (!connection->write(sql, params)) {
        m_error = connection->errorMessage;
        return false;
    }
    // No row changed means that no row with this rowid is left in the table.
    if (sqlite3_changes(connection->db()) == 0) {
        m_error = QStringLiteral("update: row %1 of table %2 no longer exists").arg(rowId).arg(m_table);
        connection->fail(SQLITE_NOTFOUND, QStringLiteral("RecordSet.") + m_error, sql);
        return false;
    }

    // Reread rather than copy: column affinity may have changed what was stored ("42" into an INTEGER).
    RecordSet fresh = connection->selectForUpdate(m_table, QStringLiteral("rowid=?"), {rowId});
    if (fresh.rowCount() != 1) {
        m_error = QStringLiteral("update: cannot reread row %1 of table %2").arg(rowId).arg(m_table);
        connection->fail(SQLITE_NOTFOUND, QStringLiteral("RecordSet.") + m_error);
        return false;
    }
    // Copied by column name: a column that the reread lacks keeps its old value.
    QVariantList &row = m_rows[m_position];
    for (int c = 0; c < columnCount(); ++c) {
        const int freshIndex = fresh.columnIndex(columnName(c));
        if (freshIndex >= 0)
            row[c] = fresh.m_rows.first().at(freshIndex);
    }
    m_error.clear();
    return true;
}

void RecordSet::cancelEdit()
{
    m_editing = false;
    m_pending.clear();
}

} // namespace zelt::sql
