#pragma once

// Private to the sql layer: the engine's file layer for a look at a database file as it stands, with its
// side files, that writes nothing to the disk. The file and its side files are opened read-only, and none
// of them changes, not even its owner or its times of change; whatever the engine writes while it looks (a
// write-ahead log folded in, a journal rolled back, its shared memory) goes to memory of this thread and is
// forgotten when the file closes; a side file it removes or makes exists only in the look. No lock of the
// look reaches the disk either, so it waits on no other program.

#include <QtGlobal>

namespace zelt::sql::detail {

// The name of the layer, registered with the engine once per process (never as its default).
const char *lookFileLayer();

// Whether the look of the calling thread at the database file mainPath (as the engine names it) holds every
// byte before end: in the file as it stood (whole pages of pageSize only) or written by the engine in the
// look from its log (zeros it writes to lengthen the file are no page). A page that is in neither is missing.
bool lookHolds(const char *mainPath, qint64 end, int pageSize);

// The size the file mainPath had on the disk when the look opened it; -1 when no look has it open.
qint64 lookedAtSize(const char *mainPath);

} // namespace zelt::sql::detail
