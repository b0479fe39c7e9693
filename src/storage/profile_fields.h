#pragma once

#include <QString>

// The values of a profile's personal fields (Salutation to CustomField6) as they are stored: one line of
// plain text each, so the export layouts, which separate fields by tabs and line ends, keep every value
// inside its own field, and the XML layout stays well-formed.
namespace zelt::storage {

// The value with every tab, line end and other control character (C0, DEL, C1, and the Unicode line
// and paragraph separators) and every other code point XML 1.0 cannot carry (U+FFFE, U+FFFF and a
// surrogate that is not half of a pair) turned into a blank. Every writer of profile fields from outside
// data and every export goes through it.
QString singleLineFieldValue(const QString &value);

} // namespace zelt::storage
