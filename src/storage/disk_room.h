#pragma once

#include <QString>

// The disk's room as a cause: a full disk often shows as no more than an input or output error of the
// database engine, which must not be taken for damage of a file.
namespace zelt::storage {

// Bytes free for the program on the disk of folder; -1 when that cannot be told.
qint64 freeBytes(const QString &folder);

// Below this much free space, an input or output error on a disk is taken for its lack of room.
inline constexpr qint64 kLittleRoomBytes = 4 * 1024 * 1024;

// Whether a failure with the engine's result code, on a file in folder, comes from the disk's lack of
// room: the engine says the disk is full, or it met an input or output error while little is free there.
bool isLackOfRoom(int code, const QString &folder);

// "the disk of <folder> has too little free space (<n> KB free)", for a sentence that goes on with what to
// do.
QString lackOfRoom(const QString &folder);

} // namespace zelt::storage
