#pragma once

#include <QString>

namespace zelt::sql {

// True when name is a plain SQL identifier ([A-Za-z_][A-Za-z0-9_]*), the only kind of table or
// column name this layer puts into statement text.
bool isPlainIdentifier(const QString &name);

// The identifier in double quotes; only meaningful for names that pass isPlainIdentifier().
QString quoteIdentifier(const QString &name);

// Escapes %, _ and the backslash so that text matches itself literally inside a LIKE pattern
// written with ESCAPE '\' (e.g. "%" + escapeLike(word) + "%", bound as one value).
QString escapeLike(const QString &text);

} // namespace zelt::sql
