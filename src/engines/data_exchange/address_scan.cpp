#include "engines/data_exchange/address_scan.h"

#include "storage/mail_address.h"

namespace zelt::engines::data_exchange {

namespace {

bool isWordChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool isAddressChar(char c)
{
    return isWordChar(c) || c == '.' || c == '-';
}

// Whether the part after an "@", bytes [from, to), can be [C]+\.[C]+: a "." with at least one
// character before it and one after it. Returns the first such "." or -1.
qsizetype firstInnerDot(QByteArrayView line, qsizetype from, qsizetype to)
{
    for (qsizetype d = from + 1; d + 1 < to; ++d) {
        if (line[d] == '.')
            return d;
    }
    return -1;
}

// The end of the run of address characters that begins at from.
qsizetype runEnd(QByteArrayView line, qsizetype from)
{
    qsizetype end = from;
    while (end < line.size() && isAddressChar(line[end]))
        ++end;
    return end;
}

// A word boundary (\b) between position - 1 and position.
bool isBoundary(QByteArrayView line, qsizetype position)
{
    const bool before = position > 0 && isWordChar(line[position - 1]);
    const bool after = position < line.size() && isWordChar(line[position]);
    return before != after;
}

// Visits each "@" of the line with the start of the run of address characters in front of it and the end
// of the run behind it, from left to right, until visit returns false. Each run is looked at twice at most
// (behind one "@" and in front of the next), so a pass is linear in the line's length.
template <typename Visit> void forEachAt(QByteArrayView line, Visit visit)
{
    qsizetype runStart = 0;
    for (qsizetype at = 0; at < line.size(); ++at) {
        const char c = line[at];
        if (isAddressChar(c))
            continue;
        if (c != '@') {
            runStart = at + 1;
            continue;
        }
        const qsizetype end = runEnd(line, at + 1);
        if (!visit(runStart, at, end))
            return;
        runStart = at + 1;
    }
}

} // namespace

namespace {

// The text in front of the line's first tab (the whole line without one).
QByteArrayView firstField(QByteArrayView line)
{
    const qsizetype tab = line.indexOf('\t');
    return tab < 0 ? line : line.first(tab);
}

} // namespace

bool passesRecordScheme(QByteArrayView line)
{
    return storage::isMailAddress(firstField(line));
}

void scanAddresses(QByteArrayView line, const std::function<void(QByteArrayView address)> &found)
{
    qsizetype searchFrom = 0; // where the next search begins: the end of the last match
    forEachAt(line, [&](qsizetype runStart, qsizetype at, qsizetype end) {
        // The leftmost start at a word boundary; the local part runs from there to the "@".
        qsizetype start = std::max(runStart, searchFrom);
        while (start < at && !isBoundary(line, start))
            ++start;
        const qsizetype dot = firstInnerDot(line, at + 1, end);
        if (start == at || dot < 0)
            return true;
        // Greedy: the longest end after the first usable "." that lies at a word boundary.
        qsizetype stop = end;
        while (stop >= dot + 2 && !isBoundary(line, stop))
            --stop;
        if (stop >= dot + 2) {
            found(line.sliced(start, stop - start));
            searchFrom = stop;
        }
        return true;
    });
}

std::optional<RecordLine> recordOf(QByteArrayView line)
{
    const QByteArrayView address = firstField(line);
    if (!storage::isMailAddress(address))
        return std::nullopt;
    RecordLine record{address, {}};
    // Everything after the address's tab is the rest, the field that the line end closes included.
    if (address.size() < line.size())
        record.rest = line.sliced(address.size() + 1);
    return record;
}

} // namespace zelt::engines::data_exchange
