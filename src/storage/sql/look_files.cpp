#include "storage/sql/look_files.h"

#include "storage/sql/file_layers.h"

#include <sqlcipher/sqlite3.h>

#include <QByteArray>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelt::sql::detail {
namespace {

// What the engine writes in a look is kept in blocks of this size, each taken from the file as it stood
// at the first write into it.
constexpr qint64 kBlock = 4096;

// One file as a look sees it: the file on the disk (opened read-only, when one stood there) under what the
// engine wrote in the look.
struct LookedFile
{
    LookedFile() = default;
    ~LookedFile()
    {
        if (real && real->pMethods)
            real->pMethods->xClose(real);
        sqlite3_free(real);
        if (sideFile >= 0)
            ::close(sideFile);
    }
    LookedFile(const LookedFile &) = delete;
    LookedFile &operator=(const LookedFile &) = delete;

    // The name as the base layer keeps it while the file is open (it may read parameters after its end).
    std::string name;
    // A database file on the disk, opened through the engine's own layer (which keeps the locks of the
    // process's connections to it when it closes it).
    sqlite3_file *real = nullptr;
    // A side file on the disk (a write-ahead log, a journal), opened read-only by the system's call.
    int sideFile = -1;
    qint64 realSize = 0;
    // Bytes of the disk's file from here on were cut off in the look (a truncation); they read as zeros.
    qint64 realUntil = 0;
    bool exists = false;
    qint64 size = 0;
    std::map<qint64, QByteArray> blocks;      // blocks written in the look, by their index
    std::map<qint64, qint64> written;         // the byte ranges the engine wrote, begin -> end, merged
    std::vector<std::unique_ptr<char[]>> shm; // the shared memory of a database file's log, in regions
    int shmRegionSize = 0;

    // Reads the disk's bytes of [at, at + length) into into; bytes it does not have read as zeros.
    int readReal(char *into, qint64 at, qint64 length) const
    {
        std::memset(into, 0, size_t(length));
        const qint64 end = std::min(realUntil, realSize);
        if ((!real && sideFile < 0) || at >= end)
            return SQLITE_OK;
        length = std::min(length, end - at);
        if (real) {
            const int rc = real->pMethods->xRead(real, into, int(length), at);
            return rc == SQLITE_IOERR_SHORT_READ ? SQLITE_OK : rc;
        }
        for (qint64 done = 0; done < length;) {
            const ssize_t now = ::pread(sideFile, into + done, size_t(length - done), off_t(at + done));
            if (now < 0 && errno == EINTR)
                continue;
            if (now < 0)
                return SQLITE_IOERR_READ;
            if (now == 0)
                break; // shorter now than when it was opened: the rest reads as zeros
            done += now;
        }
        return SQLITE_OK;
    }

    // Reads the bytes of [at, at + length) as the look has them into into: what the engine wrote in the
    // look, else the disk's bytes.
    int read(char *into, qint64 at, qint64 length) const
    {
        const qint64 end = at + length;
        for (qint64 from = at; from < end;) {
            const qint64 index = from / kBlock;
            auto block = blocks.lower_bound(index);
            if (block != blocks.end() && block->first == index) {
                const qint64 stop = std::min(end, (index + 1) * kBlock);
                std::memcpy(into + (from - at), block->second.constData() + (from - index * kBlock),
                            size_t(stop - from));
                from = stop;
                continue;
            }
            // Up to the next block written in the look, the disk's bytes in one read: a whole file read
            // for its pages of zeros takes one call per part, not one per block.
            const qint64 stop = block == blocks.end() ? end : std::min(end, block->first * kBlock);
            if (const int rc = readReal(into + (from - at), from, stop - from); rc != SQLITE_OK)
                return rc;
            from = stop;
        }
        return SQLITE_OK;
    }

    void noteWritten(qint64 begin, qint64 end)
    {
        auto after = written.upper_bound(begin);
        if (after != written.begin()) {
            auto before = std::prev(after);
            if (before->second >= begin) {
                begin = before->first;
                end = std::max(end, before->second);
                after = written.erase(before);
            }
        }
        while (after != written.end() && after->first <= end) {
            end = std::max(end, after->second);
            after = written.erase(after);
        }
        written.emplace(begin, end);
    }
};

// The files of the looks on this thread by their names: a side file keeps what the look did to it while the
// engine closes and opens it again, until its database file closes. A file without a name (the engine's
// temporary ones) lives only with its one open file.
thread_local std::map<std::string, std::shared_ptr<LookedFile>> t_files;

const char *const kSideEndings[] = {"-wal", "-journal", "-shm"};

// Forgets what the looks of the calling thread kept of the database file name and its side files.
void forgetFamily(const std::string &name)
{
    t_files.erase(name);
    for (const char *ending : kSideEndings)
        t_files.erase(name + ending);
}

// An open file of the layer; the engine allocates it and hands it to each method.
struct LookFile
{
    sqlite3_file base;
    LookedFile *file;
    std::shared_ptr<LookedFile> *holder;
    std::string *familyName; // a database file's own name: its close forgets the family
};

LookedFile &looked(sqlite3_file *file)
{
    return *reinterpret_cast<LookFile *>(file)->file;
}

int lookClose(sqlite3_file *file)
{
    auto *own = reinterpret_cast<LookFile *>(file);
    if (own->familyName)
        forgetFamily(*own->familyName);
    delete own->familyName;
    delete own->holder;
    own->holder = nullptr;
    own->file = nullptr;
    own->familyName = nullptr;
    return SQLITE_OK;
}

int lookRead(sqlite3_file *file, void *buffer, int amount, sqlite3_int64 offset)
{
    const LookedFile &f = looked(file);
    char *into = static_cast<char *>(buffer);
    const qint64 end = offset + amount;
    if (const int rc = f.read(into, offset, amount); rc != SQLITE_OK)
        return rc;
    if (end > f.size) {
        const qint64 from = std::max<qint64>(offset, f.size);
        std::memset(into + (from - offset), 0, size_t(end - from));
        return SQLITE_IOERR_SHORT_READ;
    }
    return SQLITE_OK;
}

int lookWrite(sqlite3_file *file, const void *buffer, int amount, sqlite3_int64 offset)
{
    LookedFile &f = looked(file);
    const char *from = static_cast<const char *>(buffer);
    const qint64 end = offset + amount;
    for (qint64 at = offset; at < end;) {
        const qint64 index = at / kBlock;
        const qint64 stop = std::min(end, (index + 1) * kBlock);
        auto block = f.blocks.find(index);
        if (block == f.blocks.end()) {
            QByteArray taken(kBlock, Qt::Uninitialized);
            if (const int rc = f.readReal(taken.data(), index * kBlock, kBlock); rc != SQLITE_OK)
                return rc;
            block = f.blocks.emplace(index, std::move(taken)).first;
        }
        std::memcpy(block->second.data() + (at - index * kBlock), from + (at - offset), size_t(stop - at));
        at = stop;
    }
    f.size = std::max(f.size, end);
    // Every page of ours is encrypted, so zeros are never one: the engine writes them where it makes a
    // file as long as a journal says it was (a page that neither the file nor the journal holds), and
    // reads them back later as an empty page without a complaint.
    if (std::any_of(from, from + amount, [](char byte) { return byte != 0; }))
        f.noteWritten(offset, end);
    return SQLITE_OK;
}

int lookTruncate(sqlite3_file *file, sqlite3_int64 size)
{
    LookedFile &f = looked(file);
    f.size = size;
    f.realUntil = std::min(f.realUntil, qint64(size));
    f.blocks.erase(f.blocks.lower_bound((size + kBlock - 1) / kBlock), f.blocks.end());
    if (const auto last = f.blocks.find(size / kBlock); last != f.blocks.end() && size % kBlock != 0)
        std::memset(last->second.data() + size % kBlock, 0, size_t(kBlock - size % kBlock));
    std::map<qint64, qint64> kept;
    for (const auto &[begin, end] : f.written) {
        if (begin < size)
            kept.emplace(begin, std::min(end, qint64(size)));
    }
    f.written = std::move(kept);
    return SQLITE_OK;
}

int lookFileSize(sqlite3_file *file, sqlite3_int64 *size)
{
    *size = looked(file).size;
    return SQLITE_OK;
}

// Whether another program is writing the disk's file (so that its journal is not left by a crash).
int lookCheckReservedLock(sqlite3_file *file, int *reserved)
{
    const LookedFile &f = looked(file);
    *reserved = 0;
    return f.real ? f.real->pMethods->xCheckReservedLock(f.real, reserved) : SQLITE_OK;
}

// The sector size and the characteristics of the disk's database file as the engine's layer tells them: the
// engine reads a journal by the sector size they give, so the look takes a journal in as the engine does.
int lookSectorSize(sqlite3_file *file)
{
    const LookedFile &f = looked(file);
    return f.real ? f.real->pMethods->xSectorSize(f.real) : layers::pageSizedSectors(file);
}

int lookDeviceCharacteristics(sqlite3_file *file)
{
    const LookedFile &f = looked(file);
    return f.real ? f.real->pMethods->xDeviceCharacteristics(f.real) : layers::noCharacteristics(file);
}

int lookShmMap(sqlite3_file *file, int region, int regionSize, int extend, void volatile **into)
{
    LookedFile &f = looked(file);
    if (f.shmRegionSize != 0 && f.shmRegionSize != regionSize)
        return SQLITE_IOERR_SHMMAP;
    f.shmRegionSize = regionSize;
    if (size_t(region) >= f.shm.size()) {
        if (!extend) {
            *into = nullptr;
            return SQLITE_OK;
        }
        while (f.shm.size() <= size_t(region)) {
            f.shm.push_back(std::make_unique<char[]>(size_t(regionSize))); // zeroed
        }
    }
    *into = f.shm.at(size_t(region)).get();
    return SQLITE_OK;
}

int lookShmLock(sqlite3_file *, int, int, int)
{
    return SQLITE_OK;
}

void lookShmBarrier(sqlite3_file *)
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

int lookShmUnmap(sqlite3_file *file, int)
{
    LookedFile &f = looked(file);
    f.shm.clear();
    f.shmRegionSize = 0;
    return SQLITE_OK;
}

sqlite3_io_methods lookMethods()
{
    sqlite3_io_methods methods{};
    methods.iVersion = 2;
    methods.xClose = lookClose;
    methods.xRead = lookRead;
    methods.xWrite = lookWrite;
    methods.xTruncate = lookTruncate;
    methods.xSync = layers::syncNothing;
    methods.xFileSize = lookFileSize;
    // Locks stay within the look: it writes nothing that another program could read.
    methods.xLock = layers::lockWithin;
    methods.xUnlock = layers::lockWithin;
    methods.xCheckReservedLock = lookCheckReservedLock;
    // No control reaches the disk's file: a size hint there would grow it.
    methods.xFileControl = layers::controlNothing;
    methods.xSectorSize = lookSectorSize;
    methods.xDeviceCharacteristics = lookDeviceCharacteristics;
    methods.xShmMap = lookShmMap;
    methods.xShmLock = lookShmLock;
    methods.xShmBarrier = lookShmBarrier;
    methods.xShmUnmap = lookShmUnmap;
    return methods;
}

const sqlite3_io_methods kLookMethods = lookMethods();

// Opens a side file of the disk read-only for the look by the system's call, not through the engine's layer:
// that layer, run as root, gives a log or a journal it opens the database file's owner. Its time of last
// access stays too where the system lets a reader keep it, and a pipe in its place does not hold the look.
// The engine holds no lock on a side file, so closing this descriptor takes none of the process's locks.
int openSideFile(LookedFile &f, const char *name, sqlite3_int64 *size)
{
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
    f.sideFile = ::open(name, flags | O_NOATIME);
    // Only the file's owner (or root) may ask that; any reader may read it all the same.
    if (f.sideFile < 0 && errno == EPERM)
        f.sideFile = ::open(name, flags);
    struct stat status = {};
    if (f.sideFile < 0 || ::fstat(f.sideFile, &status) != 0)
        return SQLITE_CANTOPEN;
    *size = status.st_size;
    return SQLITE_OK;
}

// Opens a database file of the disk read-only through the engine's layer.
int openDatabaseFile(LookedFile &f, int flags, sqlite3_int64 *size)
{
    sqlite3_vfs *base = layers::defaultLayer();
    f.real = static_cast<sqlite3_file *>(sqlite3_malloc(base->szOsFile));
    if (!f.real)
        return SQLITE_NOMEM;
    std::memset(f.real, 0, size_t(base->szOsFile));
    const int readOnly = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE |
                                    SQLITE_OPEN_DELETEONCLOSE)) |
                         SQLITE_OPEN_READONLY;
    int opened = 0;
    int rc = base->xOpen(base, f.name.c_str(), f.real, readOnly, &opened);
    if (rc == SQLITE_OK)
        rc = f.real->pMethods->xFileSize(f.real, size);
    if (rc != SQLITE_OK) {
        if (f.real->pMethods)
            f.real->pMethods->xClose(f.real);
        sqlite3_free(f.real);
        f.real = nullptr;
    }
    return rc;
}

// Opens the disk's file read-only for the look, when one stands there; its size is the look's start.
int openReal(LookedFile &f, const char *name, int flags)
{
    f.name.assign(name);
    f.name.append(2, '\0');
    // The layer's own test of existence counts an empty file as none; the look needs the file as it stands.
    struct stat status = {};
    if (::stat(name, &status) != 0)
        return SQLITE_OK;
    sqlite3_int64 size = 0;
    const int rc =
        (flags & SQLITE_OPEN_MAIN_DB) ? openDatabaseFile(f, flags, &size) : openSideFile(f, name, &size);
    if (rc != SQLITE_OK)
        return rc;
    f.exists = true;
    f.realSize = f.realUntil = f.size = size;
    return SQLITE_OK;
}

int lookOpen(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags)
{
    auto *own = reinterpret_cast<LookFile *>(file);
    own->base.pMethods = nullptr;
    std::shared_ptr<LookedFile> state;
    const bool database = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    if (name) {
        // A database file opened anew is looked at afresh, side files included.
        if (database)
            forgetFamily(name);
        std::shared_ptr<LookedFile> &slot = t_files[name];
        if (!slot) {
            auto made = std::make_shared<LookedFile>();
            if (const int rc = openReal(*made, name, flags); rc != SQLITE_OK) {
                t_files.erase(name);
                return rc;
            }
            slot = made;
        }
        state = slot;
    } else {
        state = std::make_shared<LookedFile>();
    }
    if (!state->exists) {
        if (!(flags & SQLITE_OPEN_CREATE))
            return SQLITE_CANTOPEN;
        // Made in the look only.
        state->exists = true;
        state->size = 0;
    }
    own->file = state.get();
    own->holder = new std::shared_ptr<LookedFile>(std::move(state));
    own->familyName = database && name ? new std::string(name) : nullptr;
    own->base.pMethods = &kLookMethods;
    if (outFlags)
        *outFlags = flags;
    return SQLITE_OK;
}

int lookDelete(sqlite3_vfs *, const char *name, int)
{
    std::shared_ptr<LookedFile> &slot = t_files[name];
    if (!slot) {
        slot = std::make_shared<LookedFile>();
        slot->name = name;
    }
    slot->exists = false;
    slot->size = slot->realUntil = 0;
    slot->blocks.clear();
    slot->written.clear();
    return SQLITE_OK;
}

int lookAccess(sqlite3_vfs *, const char *name, int flags, int *result)
{
    const auto found = t_files.find(name);
    if (found != t_files.end()) {
        *result = found->second->exists ? 1 : 0;
        return SQLITE_OK;
    }
    sqlite3_vfs *base = layers::defaultLayer();
    // Whatever exists may be written in the look.
    return base->xAccess(base, name, flags == SQLITE_ACCESS_READWRITE ? SQLITE_ACCESS_EXISTS : flags, result);
}

int lookFullPathname(sqlite3_vfs *, const char *name, int size, char *out)
{
    return layers::defaultLayer()->xFullPathname(layers::defaultLayer(), name, size, out);
}

void *lookDlOpen(sqlite3_vfs *, const char *)
{
    return nullptr;
}

void lookDlError(sqlite3_vfs *, int size, char *message)
{
    sqlite3_snprintf(size, message, "no extensions in a look");
}

void (*lookDlSym(sqlite3_vfs *, void *, const char *))(void)
{
    return nullptr;
}

void lookDlClose(sqlite3_vfs *, void *) {}

int lookGetLastError(sqlite3_vfs *, int size, char *out)
{
    return layers::defaultLayer()->xGetLastError
               ? layers::defaultLayer()->xGetLastError(layers::defaultLayer(), size, out)
               : 0;
}

int lookCurrentTimeInt64(sqlite3_vfs *, sqlite3_int64 *now)
{
    sqlite3_vfs *base = layers::defaultLayer();
    if (base->iVersion >= 2 && base->xCurrentTimeInt64)
        return base->xCurrentTimeInt64(base, now);
    double days = 0;
    const int rc = base->xCurrentTime(base, &days);
    *now = sqlite3_int64(days * 86400000.0);
    return rc;
}

constexpr const char *kName = "zelt-look";

} // namespace

const char *lookFileLayer()
{
    static std::once_flag once;
    static sqlite3_vfs vfs{};
    std::call_once(once, [] {
        vfs = layers::layerOverDefault(kName, int(sizeof(LookFile)));
        vfs.iVersion = 2;
        vfs.xOpen = lookOpen;
        vfs.xDelete = lookDelete;
        vfs.xAccess = lookAccess;
        vfs.xFullPathname = lookFullPathname;
        vfs.xDlOpen = lookDlOpen;
        vfs.xDlError = lookDlError;
        vfs.xDlSym = lookDlSym;
        vfs.xDlClose = lookDlClose;
        vfs.xGetLastError = lookGetLastError;
        vfs.xCurrentTimeInt64 = lookCurrentTimeInt64;
        sqlite3_vfs_register(&vfs, 0);
    });
    return kName;
}

int findLackedPage(const char *mainPath, qint64 pages, int pageSize, std::optional<LackedPage> *lacked)
{
    lacked->reset();
    const auto found = t_files.find(mainPath);
    if (found == t_files.end() || pageSize <= 0)
        return SQLITE_MISUSE;
    const LookedFile &f = *found->second;
    // A page cut through on the disk is not there, whatever the file's size says.
    const qint64 onDisk = std::min(f.realUntil, f.realSize / pageSize * pageSize);
    // The engine never writes the page that holds the byte its locks use, at 1 GiB: it reads as zeros.
    constexpr qint64 kLockByte = 0x40000000;
    const qint64 lockPage = kLockByte / pageSize + 1;
    const auto held = [&](qint64 page) {
        const qint64 begin = (page - 1) * pageSize;
        const qint64 end = begin + pageSize;
        if (end <= onDisk)
            return true;
        // Written from the log, in one piece: the ranges written are kept merged.
        const auto written = f.written.upper_bound(begin);
        return written != f.written.begin() && std::prev(written)->second >= end;
    };
    // The bytes are read in parts of a few hundred kilobytes.
    const qint64 pagesPerPart = std::max<qint64>(1, 256 * 1024 / pageSize);
    QByteArray part(int(pagesPerPart * pageSize), Qt::Uninitialized);
    for (qint64 first = 1; first <= pages; first += pagesPerPart) {
        const qint64 last = std::min(pages, first + pagesPerPart - 1);
        for (qint64 page = first; page <= last; ++page) {
            if (page != lockPage && !held(page)) {
                *lacked = LackedPage{page, false};
                return SQLITE_OK;
            }
        }
        if (const int rc = f.read(part.data(), (first - 1) * pageSize, (last - first + 1) * pageSize);
            rc != SQLITE_OK)
            return rc;
        for (qint64 page = first; page <= last; ++page) {
            const char *bytes = part.constData() + (page - first) * pageSize;
            if (page != lockPage && bytes[0] == 0 &&
                std::memcmp(bytes, bytes + 1, size_t(pageSize - 1)) == 0) {
                *lacked = LackedPage{page, true};
                return SQLITE_OK;
            }
        }
    }
    return SQLITE_OK;
}

qint64 sizeInTheLook(const char *mainPath)
{
    const auto found = t_files.find(mainPath);
    return found == t_files.end() ? -1 : found->second->size;
}

qint64 lookedAtSize(const char *mainPath)
{
    const auto found = t_files.find(mainPath);
    return found == t_files.end() ? -1 : found->second->realSize;
}

} // namespace zelt::sql::detail
