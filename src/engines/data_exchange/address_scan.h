#pragma once

#include <QByteArrayView>

#include <functional>
#include <optional>

// Finding e-mail addresses in the lines of an import file. An address is made of the characters
// letters, digits, ".", "-" and "_" around one "@", and the part after the "@" holds a "." that is
// neither its first nor its last character. The three searches below give exactly what these patterns
// give with letter case ignored (on lines without line ends):
//   record-scheme check  ^([a-z0-9\.\-_]+@[a-z0-9\.\-_]+\.{1}[a-z0-9\.\-_]+)(\t.*)*$
//   smart detection      \b([a-z0-9\.\-_]+@[a-z0-9\.\-_]+\.{1}[a-z0-9\.\-_]+)\b, repeated along the line
//   record               ([a-z0-9\.\-_]+@[a-z0-9\.\-_]+\.{1}[a-z0-9\.\-_]+)(\t(.*))?$  (the rest: group 3)
// but work on the line's bytes in one pass each, whatever its length: only the runs of address
// characters around each "@" are looked at. Letters are the ASCII letters; every other byte (UTF-8
// sequences, NUL, invalid bytes) is neither an address nor a word character.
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
// The record search: nothing when the line holds no address directly followed by a tab or the line end.
std::optional<RecordLine> recordOf(QByteArrayView line);

} // namespace zelt::engines::data_exchange
