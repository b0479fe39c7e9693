#pragma once

#include "storage/database_files.h"

#include <QString>

namespace zelt::sql {
class Connection;
}

namespace zelt::storage {

// The date both Statistics columns hold until the first remote-management run writes them.
inline const QString kNeverDate = QStringLiteral("1977-09-01 12:30:24");

// Inserts the starter rows of a newly created file, dated now: the one Statistics row, the language
// "English" with its five system mails, the list "Newsletter" and the template "Welcome"; profiles,
// scheduled mailings, the archive and the reply queue start empty. Inside the connection's
// transaction; false when an insert failed.
bool insertSampleRows(sql::Connection &connection, DatabaseFile file, const QString &now);

// Gives a Statistics table without rows its one row (a file whose table was added by an upgrade);
// leaves a table that has rows alone. Inside the connection's transaction.
bool ensureStatisticsRow(sql::Connection &connection);

} // namespace zelt::storage
