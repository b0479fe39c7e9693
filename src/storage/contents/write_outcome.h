#pragma once

#include <QString>
#include <QStringList>

namespace zelt::storage::contents {

// How a write over one or more files ended.
struct WriteOutcome
{
    bool ok = false;
    // "DB engine error... <code>: <message>" of the first file that failed; empty on success.
    QString error;
    // When a commit failed after earlier files were committed: those files, in commit order.
    QStringList committed;
};
// The reason of a failed write for the log: the error, and the files already committed when there are.
QString failureText(const WriteOutcome &outcome);

} // namespace zelt::storage::contents
