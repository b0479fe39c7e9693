#pragma once

#include "storage/database_files.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace zelt::sql {
class Connection;
}

// The layout of the six database files as one table: file -> tables -> columns with their declared
// types, and the indexed columns. Creating a file and upgrading an older one both read it, so a change
// of layout is made here and nowhere else.
namespace zelt::storage {

// The layout version each file records (PRAGMA user_version). Raise it with every change below; files
// with a lower number are brought up to date by applySchema() when they are next checked.
inline constexpr int kSchemaVersion = 9;

struct ColumnSchema
{
    QString name;
    QString type; // the declared type, as written into CREATE TABLE
};

struct TableSchema
{
    QString name;
    QList<ColumnSchema> columns; // in stored order
    QStringList indexedColumns;  // each gets a plain (non-unique) index
    // Columns looked up letter case aside ("= ? COLLATE NOCASE"): each gets an index in that order.
    QStringList caseFreeIndexedColumns = {};
    // Whether every file of the program has had the table from its first layout on. A later one (the
    // program's own bookkeeping) is made empty by applySchema() where an older file lacks it; a file
    // without one of the others is no database of the program.
    bool sinceFirstLayout = true;
};

struct FileSchema
{
    DatabaseFile file;
    QList<TableSchema> tables;
};

// The layout of every file, in the order of allDatabaseFiles().
const QList<FileSchema> &databaseSchema();
const FileSchema &fileSchema(DatabaseFile file);

// The names of the file's tables that it has had since its first layout (TableSchema::sinceFirstLayout).
QStringList firstLayoutTables(DatabaseFile file);

// "CREATE TABLE <name> (<column> <type>, ...)".
QString createTableStatement(const TableSchema &table);
// "CREATE INDEX IF NOT EXISTS <table>_<column> ON <table> (<column>)", or for a column looked up letter
// case aside "<table>_<column>_NoCase ON <table> (<column> COLLATE NOCASE)".
QString createIndexStatement(const QString &table, const QString &column, bool caseFree = false);

// The layout version recorded in an open file; -1 when it cannot be read.
int recordedSchemaVersion(sql::Connection &connection);

// Brings an open file to the layout: creates missing tables, appends missing columns, creates missing
// indexes, drops the indexes of an earlier layout that this one no longer names, and records
// kSchemaVersion. Runs inside the connection's transaction and leaves the commit to
// the caller; false when a statement failed (the connection holds the error).
bool applySchema(sql::Connection &connection, const FileSchema &schema);

} // namespace zelt::storage
