#pragma once

// Shared by the record reads, deletions and saves of this folder only: the tables of the record pages
// and the steps of a write that spans several files.

#include "platform/attachment_volume.h"
#include "storage/contents/page_rows.h"
#include "storage/contents/write_outcome.h"
#include "storage/sql/connection.h"
#include "storage/subscriptions.h"

#include <functional>

#include <initializer_list>

namespace zelt::storage::contents {

// What a page's table is called, its key column and the columns its form shows.
struct RecordTable
{
    const char *table;
    const char *key;
    const char *columns;
};
const RecordTable &recordTable(RecordPage page);

// Rewrites the subscriptions of the profiles that whereClause (on UserProfiles, values bound from params)
// selects: change edits one profile's entries and returns how many it changed; only changed profiles are
// written, by rowid, their UpdateDate kept.
void rewriteProfileEntries(sql::Connection &profiles, const QString &whereClause, const QVariantList &params,
                           const std::function<int(SubscriptionList &entries)> &change);
// The rows a pass over the holders of a list reads: those whose value holds a piece that begins with the
// label and a comma (letter case ignored), the pattern of holdersPattern bound to its one value. It only
// narrows the rows read; the entries themselves decide.
QString holdersCondition();
QString holdersPattern(const QString &label);

// Rewrites the subscriptions of the profiles holding an entry of the list label: change edits one
// profile's entries and returns how many it changed; only changed profiles are written, by rowid, their
// UpdateDate kept.
void rewriteListEntries(sql::Connection &profiles, const QString &label,
                        const std::function<int(SubscriptionList &entries)> &change);

// One file of a write over several, with the name a partial commit reports.
struct FileWrite
{
    sql::Connection &connection;
    const char *file;
};

inline void rollBackAll(std::initializer_list<FileWrite> files)
{
    for (const FileWrite &file : files)
        file.connection.rollback();
}

// Opens the transaction on every file before the first statement, so that each file's first error
// stays until the end of the pass. False (all rolled back) when one cannot be opened.
inline bool beginAll(std::initializer_list<FileWrite> files, WriteOutcome &outcome)
{
    for (const FileWrite &file : files) {
        if (!file.connection.begin()) {
            outcome.error = engineError(file.connection);
            rollBackAll(files);
            return false;
        }
    }
    return true;
}

// Ends a pass over the files in their order: the first file holding an error is reported and every
// file rolled back; else each is committed in turn. A commit that fails after earlier ones went through
// rolls back the rest and names the committed files.
inline WriteOutcome finishAll(std::initializer_list<FileWrite> files)
{
    WriteOutcome outcome;
    for (const FileWrite &file : files) {
        if (file.connection.hasError()) {
            outcome.error = engineError(file.connection);
            rollBackAll(files);
            return outcome;
        }
    }
    for (const FileWrite &file : files) {
        if (!file.connection.commit()) {
            outcome.error = engineError(file.connection);
            bool later = false;
            for (const FileWrite &other : files) {
                if (later)
                    other.connection.rollback();
                later = later || &other.connection == &file.connection;
            }
            return outcome;
        }
        outcome.committed.append(QString::fromLatin1(file.file));
    }
    outcome.committed.clear();
    outcome.ok = true;
    return outcome;
}

// Rolls every file back and reports reason.
inline WriteOutcome refuse(std::initializer_list<FileWrite> files, const QString &reason)
{
    rollBackAll(files);
    WriteOutcome outcome;
    outcome.error = reason;
    return outcome;
}

} // namespace zelt::storage::contents
