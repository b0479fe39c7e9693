/*
 * Supplies what our file layers share: the engine's default layer, to which randomness, sleep and
 * the clock are forwarded, a layer record prefilled with those and the default's path length, and
 * file methods that succeed without touching the disk.
 */
#include "storage/sql/file_layers.h"

namespace zelt::sql::detail::layers {
namespace {

int randomness(sqlite3_vfs *, int size, char *out)
{
    return defaultLayer()->xRandomness(defaultLayer(), size, out);
}

int sleep(sqlite3_vfs *, int microseconds)
{
    return defaultLayer()->xSleep(defaultLayer(), microseconds);
}

int currentTime(sqlite3_vfs *, double *now)
{
    return defaultLayer()->xCurrentTime(defaultLayer(), now);
}

} // namespace

sqlite3_vfs *defaultLayer()
{
    return sqlite3_vfs_find(nullptr);
}

sqlite3_vfs layerOverDefault(const char *name, int fileSize)
{
    sqlite3_vfs layer{};
    // Version 1: a caller that sets methods of a later version must raise this itself.
    layer.iVersion = 1;
    layer.szOsFile = fileSize;
    layer.mxPathname = defaultLayer()->mxPathname;
    layer.zName = name;
    layer.xRandomness = randomness;
    layer.xSleep = sleep;
    layer.xCurrentTime = currentTime;
    return layer;
}

int syncNothing(sqlite3_file *, int)
{
    return SQLITE_OK;
}

int lockWithin(sqlite3_file *, int)
{
    return SQLITE_OK;
}

int controlNothing(sqlite3_file *, int, void *)
{
    // The engine takes SQLITE_NOTFOUND as a control the file does not know, not as a failure.
    return SQLITE_NOTFOUND;
}

int pageSizedSectors(sqlite3_file *)
{
    return 4096;
}

int noCharacteristics(sqlite3_file *)
{
    return 0;
}

} // namespace zelt::sql::detail::layers
