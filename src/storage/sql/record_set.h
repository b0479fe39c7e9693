#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <memory>
#include <utility>

namespace zelt::sql {

class Connection;
namespace detail {
class ConnectionImpl;
struct ColumnNames;
}

// The materialised rows of one query with a cursor, which starts on the first row (eof() at once when
// there are none). Column names compare case-insensitively. Reading an unknown column or reading at
// eof() gives an empty value and sets errorMessage().
//
// Record sets from Connection::selectForUpdate() know their table and each row's rowid and can change
// the current row: edit(), setField(), update(). Failures of these also go into the connection's
// error, so they count in its transaction like a failing statement.
class RecordSet
{
public:
    // An empty record set (eof()).
    RecordSet() = default;

    // Moves to the next row; false when that passes the last row (then eof()). Abandons an edit.
    bool next();
    // True when the cursor is past the last row, at once when there are no rows.
    bool eof() const { return m_position >= m_rows.size(); }
    // Back to the first row. Abandons an edit.
    void moveFirst();
    // Index of the current row (0-based); equals rowCount() at eof().
    int position() const { return m_position; }
    int rowCount() const { return int(m_rows.size()); }
    // Column names as the query returned them (without the rowid a selectForUpdate() adds).
    QStringList columns() const;
    bool hasColumn(const QString &column) const { return columnIndex(column) >= 0; }

    // The current row's value as read: qint64, double, QString, QByteArray, or invalid for NULL.
    QVariant value(const QString &column) const;
    // As text; "" for NULL.
    QString field(const QString &column) const;
    // The place of a column in columns() (names compare as above), -1 when there is none. A pass over
    // many rows looks its columns up once and then reads by place.
    int columnPosition(const QString &column) const { return columnIndex(column); }
    // The current row's value at a place as text; "" for NULL, at eof() or for a place out of range.
    QString fieldAt(int position) const;
    // As an integer; 0 for NULL or text that is no number.
    qint64 integer(const QString &column) const;
    // As bytes (text as UTF-8); empty for NULL.
    QByteArray bytes(const QString &column) const;
    // Whether the current row holds SQL NULL there.
    bool isNull(const QString &column) const;

    // Whether edit()/update() are possible: rows of one table with their rowids.
    bool isEditable() const { return !m_table.isEmpty(); }
    // Starts changing the current row; refused for plain select() results and at eof().
    bool edit();
    // Sets a column of the row being edited; written by update().
    bool setField(const QString &column, const QVariant &value);
    // Writes the edited columns with UPDATE ... WHERE rowid=? inside the connection's lazy transaction,
    // then rereads the row so this copy shows what was stored. Ends the edit either way.
    bool update();
    // Drops the changes of an edit not yet written.
    void cancelEdit();
    bool isEditing() const { return m_editing; }

    // The last problem of this record set (unknown column, no current row, refused edit); "" when none.
    QString errorMessage() const { return m_error; }

private:
    friend class Connection;
    friend class detail::ConnectionImpl;

    void setColumns(std::shared_ptr<const detail::ColumnNames> columns) { m_columns = std::move(columns); }
    const QString &columnName(int index) const;
    int columnCount() const;
    int columnIndex(const QString &column) const;
    // The current row's value, or nullptr with errorMessage() set.
    const QVariant *cell(const QString &column) const;
    // Records a problem here (and in the connection's error when given); always returns false.
    bool fail(const QString &message, detail::ConnectionImpl *connection) const;

    // Shared by every result of the same statement, so a query run once per mail does not name and
    // index its columns again each time.
    std::shared_ptr<const detail::ColumnNames> m_columns;
    QList<QVariantList> m_rows;
    QList<qint64> m_rowIds; // parallel to m_rows when editable
    int m_position = 0;

    QString m_table; // set only for selectForUpdate() results
    std::weak_ptr<detail::ConnectionImpl> m_connection;
    quint64 m_session = 0; // the connection's open() this came from
    bool m_editing = false;
    QList<std::pair<int, QVariant>> m_pending;
    mutable QString m_error;
};

} // namespace zelt::sql
