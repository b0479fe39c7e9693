#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The SQL date-time text every table, identifier and entry date uses: "yyyy-MM-dd HH:mm:ss" in local
// time. Written texts always have this exact shape, so comparing two of them as text orders them in time.
namespace zelt::storage {

// The SQL date-time text of a moment, in local time.
QString sqlDateTime(const QDateTime &moment);
// The SQL date-time text of now.
QString sqlDateTimeNow();
// The moment a SQL date-time text stands for; nothing when the text does not have the exact shape or
// names no valid date and time.
std::optional<QDateTime> parseSqlDateTime(const QString &text);
// Whether text has the shape of a SQL date-time text (four digits, "-", two, "-", two, a blank, two, ":",
// two, ":", two), without checking that it names a real date.
bool hasSqlDateTimeShape(const QString &text);

} // namespace zelt::storage
