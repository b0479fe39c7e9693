#pragma once

#include <QString>

#include <functional>

// The plain types a Connection's calls take, apart from the connection itself, so that the layer's
// private state can name them without the public class.
namespace zelt::sql {

// Whether open() may create a missing database file, and whether it may write to it.
enum class OpenMode
{
    CreateIfMissing,
    MustExist,
    // An existing file only read: nothing is written to it, not even its journal mode. A file that
    // needs a write before it can be read (a write-ahead log to merge, a journal to roll back) fails.
    ReadOnly,
    // An existing file whose whole content is about to be replaced by a copy: only its first page is
    // read (to check the key), not its schema, which may be damaged; its journal mode stays as the file
    // has it, and every commit reaches the disk (the engine's default, FULL). A file cut short opens
    // too: the pages past its end are missing, and a page cut through does not read.
    Overwrite,
    // An existing file looked at as it stands, with its write-ahead log or journal, while nothing is
    // written to the disk: neither the file nor a side file is written, made or removed, and no lock
    // reaches the disk. What the engine would write to read the file (a log folded in, a journal rolled
    // back) stays in memory and is forgotten when the connection closes. Statements only read.
    Look,
};

// The texts of one row of a query, handed over column by column in the SELECT's order (NULL as an empty
// text): Connection::selectTexts.
using RowTexts = std::function<void(const QString *columns)>;

// How long a statement waits for another connection's lock before failing with SQLITE_BUSY, unless a
// connection is told otherwise.
inline constexpr int kDefaultBusyTimeoutMs = 5000;

} // namespace zelt::sql
