#pragma once

#include <QByteArrayView>

#include <functional>
#include <optional>

// Finding e-mail addresses in the lines of an import file. The record scheme takes the address the
// program's one address check accepts (storage/mail_address.h) in front of the line's first tab. Smart
// detection searches any text for addresses made of letters, digits, ".", "-" and "_" around one "@",
// whose part after the "@" holds a "." that is neither its first nor its last character. With letter
// case ignored and on lines without line ends, the three searches below give exactly what these
// patterns give (ADDRESS being the address check's form):
//   record-scheme check  ^(ADDRESS)(\t.*)*$
//   smart detection      \b([a-z0-9\.\-_]+@[a-z0-9\.\-_]+\.{1}[a-z0-9\.\-_]+)\b, repeated along the line
//   record               ^(ADDRESS)(\t(.*))?$  (the rest: group 3)
// but work on the line's bytes in one pass each, whatever its length. Letters are the ASCII letters;
// every other byte (UTF-8 sequences, NUL, invalid bytes) is neither an address nor a word character.
namespace zelt::engines::data_exchange {

// Whether a line passes the record scheme: the whole line is an address, or an address followed by a
// tab and anything.
bool passesRecordScheme(QByteArrayView line);

// Calls found with each address that smart detection finds in the line, from left to right.
void scanAddresses(QByteArrayView line, const std::function<void(QByteArrayView address)> &found);

// What the record search takes from a line: the address and the rest, everything behind the tab that
// follows the address up to the line end (empty when the address ends the line). The last field counts
// whether a tab follows it or the line ends there.
struct RecordLine
{
    QByteArrayView address;
    QByteArrayView rest;
};
// The record search: nothing unless the line begins with an address directly followed by a tab or the
// line end.
std::optional<RecordLine> recordOf(QByteArrayView line);

} // namespace zelt::engines::data_exchange
