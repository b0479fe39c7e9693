/*
 * Decides whether a database engine failure comes from a full disk, reading free space with
 * QStorageInfo and wording it for the owner.
 */
#include "storage/disk_room.h"

#include "storage/sql/connection.h"

#include <QStorageInfo>

namespace zelt::storage {

qint64 freeBytes(const QString &folder)
{
    const QStorageInfo disk(folder);
    return disk.isValid() ? disk.bytesAvailable() : -1;
}

bool isLackOfRoom(int code, const QString &folder)
{
    if (sql::isDiskFullError(code))
        return true;
    if (!sql::isInputOutputError(code))
        return false;
    const qint64 free = freeBytes(folder);
    // Unknown free space (-1) never counts as lack of room; for example 3 MB free is below the 4
    // MB limit, so an input or output error counts as lack of room.
    return free >= 0 && free < kLittleRoomBytes;
}

QString lackOfRoom(const QString &folder)
{
    const qint64 free = freeBytes(folder);
    return QStringLiteral("the disk of ") + folder + QStringLiteral(" has too little free space") +
           (free >= 0 ? QStringLiteral(" (%1 KB free)").arg(free / 1024) : QString());
}

} // namespace zelt::storage
