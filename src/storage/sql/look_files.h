#pragma once

// Private to the sql layer: the engine's file layer for a look at a database file as it stands, with its
// side files, that writes nothing to the disk. The file and its side files are opened read-only, and none
// of them changes, not even its owner or its times of change; whatever the engine writes while it looks (a
// write-ahead log folded in, a journal rolled back, its shared memory) goes to memory of this thread and is
// forgotten when the file closes; a side file it removes or makes exists only in the look. No lock of the
// look reaches the disk either, so it waits on no other program.

#include <QtGlobal>

#include <optional>

namespace zelt::sql::detail {

// The name of the layer, registered with the engine once per process (never as its default).
const char *lookFileLayer();

// A page of a database file that a look lacks: its number, counted from 1, and whether it is there but holds
// nothing but zeros.
struct LackedPage
{
    qint64 number = 0;
    bool zeros = false;
};

// Finds the first page among pages 1 to pages (of pageSize bytes each) that the look of the calling thread
// at the database file mainPath (as the engine names it) lacks: *lacked holds it, or nothing when the look
// holds them all. SQLITE_OK, or the engine's code when the file could not be read. A page is lacking that
// lies whole neither in the file as it stood nor in what the engine wrote in the look from its log (zeros it
// writes to lengthen the file are no page), and so is a page whose bytes, as the look has them, are all
// zeros: every page of ours is encrypted, while the engine reads a page of zeros back as an empty page
// without a complaint. The bytes are read without the key. The page at 1 GiB, which the engine never
// writes, is passed over.
int findLackedPage(const char *mainPath, qint64 pages, int pageSize, std::optional<LackedPage> *lacked);

// The size of the file mainPath in the look, with what the engine wrote in it (a log taken in); -1 when no
// look has it open.
qint64 sizeInTheLook(const char *mainPath);

// The size the file mainPath had on the disk when the look opened it; -1 when no look has it open.
qint64 lookedAtSize(const char *mainPath);

} // namespace zelt::sql::detail
