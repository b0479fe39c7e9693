#pragma once

#include <QList>
#include <QString>
#include <QVariant>

namespace zelt::storage::contents {

// One cell of a record list: the text shown, the tag its handlers key on (a record's key, a status, a
// score), the value it sorts by, its text colour and its alignment.
struct ListCell
{
    QString text = {};
    QVariant tag = {};
    // Sorting by the cell's column compares these; when invalid the list compares the texts.
    QVariant sortKey = {};
    // 0xAARRGGBB; 0: the list's own text colour.
    quint32 textColor = 0;
    bool centred = false;

    friend bool operator==(const ListCell &, const ListCell &) = default;
};

using ListRow = QList<ListCell>;

// An opaque colour from its red, green and blue parts.
constexpr quint32 rgb(int red, int green, int blue)
{
    return 0xFF000000u | (quint32(red & 0xFF) << 16) | (quint32(green & 0xFF) << 8) | quint32(blue & 0xFF);
}

} // namespace zelt::storage::contents
