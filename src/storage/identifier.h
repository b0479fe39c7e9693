#pragma once

#include <QDateTime>
#include <QString>

// Record identifiers of archive rows, scheduled mailings and outgoing messages: the SQL date-time text of
// their making, " ... " and a random number of eight digits (10000000 to 99999999).
namespace zelt::storage {

// A new identifier dated now. One generator, seeded once from the system's entropy source, serves the
// whole process; the numbers handed out within one second are remembered, so no two identifiers of this
// process are ever equal. Safe to call from any thread.
QString createIdentifier();
// The same, dated at the given moment (lets tests pin the second).
QString createIdentifier(const QDateTime &moment);

} // namespace zelt::storage
