#pragma once

#include "engines/data_exchange/data_exchange_keys.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <array>

// The subscriber data files: the three export layouts, the fields of an imported record, and the size
// of a file as the result texts show it.
namespace zelt::engines::data_exchange {

// The ten columns of UserProfiles an export writes, in the order it writes them.
inline constexpr int kExportFieldCount = 10;
// The fields a record line holds after its address: Salutation to CustomField6.
inline constexpr int kPersonalFieldCount = kExportFieldCount - 1;
extern const std::array<const char *, kExportFieldCount> kExportColumns;

// The line end of every export layout: one carriage return.
inline constexpr char kFileLineEnd = '\r';

// Appends one profile in the layout to out: its ten values in export field order as UTF-8, each with
// its tabs, line ends, other control characters and characters XML cannot carry as blanks, so no value
// leaves its field and the XML layout stays well-formed.
//   TabCrlf    the values joined by tabs, then the line end
//   Crlf2Crlf  each value followed by the line end, then one more line end
//   Xml        "<Record>", one "<Column>value</Column>" line per column, "</Record>"; each line ended;
//              "&", "<", ">" and '"' in a value written as "&amp;", "&lt;", "&gt;" and "&quot;"
void appendProfile(QByteArray &out, ExportFormat format, const std::array<QString, kExportFieldCount> &values);

// The text of a piece of a line read as UTF-8: invalid bytes become replacement characters, and a
// byte-order mark at its start is kept as the character it is (only the file's leading one is skipped).
QString lineText(QByteArrayView bytes);

// The nine personal fields of a new profile (Salutation to CustomField6) from the rest of its record
// line: split at every tab, then cut or padded with empty texts to nine; control characters and
// characters XML cannot carry become blanks, as in every stored profile field.
QStringList personalFields(const QString &rest);

// Whether the rest of a record line holds text in a field after the ninth, which personalFields drops.
// Empty fields there (a closing tab, say) lose nothing and do not count.
bool restHasFieldsPastTheRecord(QByteArrayView rest);

// A file size in kilobytes as "#.0": bytes / 1024 rounded to one decimal place, always one decimal
// digit with "." as the point, no digit before the point below 1 (470 bytes: ".5"), no separators.
QString kilobytesText(qint64 bytes);

} // namespace zelt::engines::data_exchange
