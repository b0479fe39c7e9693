/*
 * Formats a failed write for the log, e.g. "E (already committed: A, B)" when files were
 * committed.
 */
#include "storage/contents/write_outcome.h"

namespace zelt::storage::contents {

QString failureText(const WriteOutcome &outcome)
{
    if (outcome.committed.isEmpty())
        return outcome.error;
    return outcome.error + QStringLiteral(" (already committed: ") +
           outcome.committed.join(QStringLiteral(", ")) + QLatin1Char(')');
}

} // namespace zelt::storage::contents
