#pragma once

// Private to the sql layer: what the engine's file layers of ours (the sink that keeps nothing, the look
// that writes nothing) share: the default layer they stand on and the methods in which they do the same.

#include <sqlcipher/sqlite3.h>

namespace zelt::sql::detail::layers {

// The engine's default file layer.
sqlite3_vfs *defaultLayer();

// A layer of ours named name whose open files take fileSize bytes, with what it takes from the default
// layer filled in (the length of a path, randomness, sleep and the clock); the caller fills in its opening,
// removal, access test and paths, and registers it once.
sqlite3_vfs layerOverDefault(const char *name, int fileSize);

// The methods in which our files do nothing on the disk: a sync, a lock within the layer, a control they
// do not know, and the page-sized sectors of a device without special characteristics.
int syncNothing(sqlite3_file *, int);
int lockWithin(sqlite3_file *, int);
int controlNothing(sqlite3_file *, int, void *);
int pageSizedSectors(sqlite3_file *);
int noCharacteristics(sqlite3_file *);

} // namespace zelt::sql::detail::layers
