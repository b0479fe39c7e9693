#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace zelt::sql {

class Connection;

// Pages copied so far and the source's page count, after each part of a copy.
using CopyProgress = std::function<void(qint64 done, qint64 total)>;

// The whole content of one open database copied into another through the engine's online backup, in
// either direction between a live file and a copy of it. The source is read in one snapshot that its
// other readers and writers never block (no empty write-ahead log needed); the target is written under
// its write lock in one transaction, so a copy cut short by a crash leaves the target as it was. Both
// connections must use the same page layout (files of this program with one key setting do), stay open
// until the copy has ended and run nothing else meanwhile; neither may have a transaction open.
class ContentCopy
{
public:
    ContentCopy(Connection &source, Connection &target);
    // Abandons a copy that has not finished: the target keeps its content and both locks go.
    ~ContentCopy();
    ContentCopy(const ContentCopy &) = delete;
    ContentCopy &operator=(const ContentCopy &) = delete;

    // Takes the source's snapshot and the target's write lock, waiting up to busyWaitMs while another
    // connection holds what is needed; from then on no other connection can write to the target until the
    // copy ends. False with the reason in error() (nothing has been written).
    bool lock(int busyWaitMs);
    // Copies every page (locking first when lock() has not been called) and commits the target, reporting
    // progress after each part. False with the reason in error(); the target then keeps its content.
    bool run(const CopyProgress &progress, int busyWaitMs);
    // The engine's reason of the last failure, as "<code>: <message>"; empty when none failed.
    QString error() const { return m_error; }
    // The engine's result code of the last failure, 0 when none.
    int errorCode() const { return m_errorCode; }

private:
    struct State;
    bool fail(int code, const QString &what);
    void end();

    Connection &m_source;
    Connection &m_target;
    State *m_state = nullptr;
    QString m_error;
    int m_errorCode = 0;
};

// Copies source's content into target in one go (ContentCopy::lock() and run()); false with the reason in
// *error.
bool copyContent(Connection &source, Connection &target, const CopyProgress &progress, int busyWaitMs,
                 QString *error);

// Whether a failed copy's result code says that a page did not read: it does not authenticate with the
// key (the engine reports that as a plain error), or it is damaged or no database page at all.
bool isUnreadablePageError(int code);

// Reads every page of source in one snapshot, as a copy of it would, into a sink that keeps nothing: each
// page is read and authenticated, also those no query reaches (free pages), and a file shorter than its
// header says fails. False with the engine's reason in *error (its code in *code, when given).
bool readEveryPage(Connection &source, const CopyProgress &progress, QString *error, int *code = nullptr);

// How far the engine's own check of a database goes: its quick check, or its integrity check, which also
// compares each index with its table.
enum class EngineCheck
{
    Quick,
    Integrity,
};

// Whether the database open on connection reads whole: every page reads and authenticates with the key
// (readEveryPage()) and the engine's check passes. False with the reason in *error and, when given, the
// engine's code in *code (SQLITE_CORRUPT where a page does not read or the check finds damage).
bool readsWhole(Connection &connection, EngineCheck check, QString *error, int *code = nullptr);

// Whether the file that connection, opened to be overwritten (OpenMode::Overwrite), has open is shorter
// than its header says, as a crash or a full disk can leave it: it ends within a page, or holds fewer pages
// than its first page counts (a write-ahead log's pages count as the file's). Reads the first page only.
bool isCutShort(Connection &connection);

// Which pages a look reads through the key, beyond the first pages and the schema.
enum class PageReads
{
    WithALog, // every page where a log stands beside the file (a write-ahead log with frames, or a journal)
    Always,   // every page
};

// Whether the file that look (opened with OpenMode::Look) has open holds every page it will hold with its
// write-ahead log or journal taken in, within the look only: a page that lies whole neither in the file nor
// in its log is missing (as a crash or a full disk can leave a file cut short), and a page whose bytes are
// all zeros is damage (as a crash of the file system can leave it). With a log, those are all the pages up to
// the file's length once the log is taken in, which another file's log can make longer than the header
// counts; without one, those its header counts. The file must also read whole (readsWhole() with check)
// where a log stands beside it, since a log that is not the file's own brings pages of another key or of
// another database, and wherever reads says so; with a log, every page up to that length is read through
// the key then, also those past the header's count. False with the reason, naming the page where one is at
// fault, in *error when a page is missing, the file does not read whole or the look fails (the engine's code
// then in *code, when given; SQLITE_CORRUPT for damage).
bool holdsEveryPage(Connection &look, EngineCheck check, PageReads reads, QString *error,
                    int *code = nullptr);

// The logs beside the database file at path that the engine takes in with it, by their paths: a write-ahead
// log with frames after its header, a journal that is not empty. A log of either kind holds changes the
// file lacks without it (the frames to be written into it, the pages to be written back), so none is
// removed or taken into another file.
QStringList logsBeside(const QString &path);

// Replaces target's content by an empty database with layoutOf's page layout, in one transaction that
// reads no page of target but the first. A copy reads every target page it overwrites, so a target with
// pages that no longer read takes a copy only once it is emptied; other programs see an empty database
// until the copy is in. Waits up to busyWaitMs for the target's write lock. False with the reason in
// *error; target then keeps its content.
bool emptyContent(Connection &layoutOf, Connection &target, int busyWaitMs, QString *error);

} // namespace zelt::sql
