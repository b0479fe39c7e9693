#pragma once

#include <QString>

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

} // namespace zelt::sql
