#include "storage/sql/content_copy.h"

#include "storage/sql/connection.h"
#include "storage/sql/connection_p.h"

#include <QDeadlineTimer>

namespace zelt::sql {
namespace {

// Pages copied between two progress reports: a megabyte with the files' page size.
constexpr int kPagesPerPart = 1024;
// Pause between two tries while another connection holds a lock.
constexpr int kRetryPauseMs = 20;

// Runs attempt until it stops meeting a lock held elsewhere or the wait is over; its last result.
template <typename Attempt> int untilFree(const Attempt &attempt, int busyWaitMs)
{
    const QDeadlineTimer deadline(busyWaitMs);
    for (;;) {
        const int rc = attempt();
        if (!isBusyError(rc) || deadline.hasExpired())
            return rc;
        sqlite3_sleep(kRetryPauseMs);
    }
}

// Reads the schema inside the open transaction, which pins the source's snapshot until it ends.
int readSnapshot(sqlite3 *db)
{
    sqlite3_stmt *statement = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(statement);
        rc = rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
    }
    sqlite3_finalize(statement);
    return rc;
}

} // namespace

struct ContentCopy::State
{
    sqlite3 *source = nullptr;
    sqlite3 *target = nullptr;
    sqlite3_backup *backup = nullptr;
    bool locked = false;   // the target's write lock is held
    bool finished = false; // every page is in the target and committed
};

ContentCopy::ContentCopy(Connection &source, Connection &target) : m_source(source), m_target(target) {}

ContentCopy::~ContentCopy()
{
    end();
}

void ContentCopy::end()
{
    if (!m_state)
        return;
    // Finishing an unfinished backup rolls the target's transaction back.
    if (m_state->backup)
        sqlite3_backup_finish(m_state->backup);
    if (m_state->source && !sqlite3_get_autocommit(m_state->source))
        sqlite3_exec(m_state->source, "ROLLBACK", nullptr, nullptr, nullptr);
    delete m_state;
    m_state = nullptr;
}

bool ContentCopy::fail(int code, const QString &what)
{
    m_errorCode = code;
    m_error = QString::number(code) + QStringLiteral(": ") + what;
    end();
    return false;
}

bool ContentCopy::lock(int busyWaitMs)
{
    if (m_state && m_state->locked)
        return true;
    end();
    m_error.clear();
    m_errorCode = 0;
    sqlite3 *source = m_source.d->db();
    sqlite3 *target = m_target.d->db();
    if (!source || !target)
        return fail(SQLITE_MISUSE, QStringLiteral("the copy needs both connections open"));
    if (m_source.inTransaction() || m_target.inTransaction())
        return fail(SQLITE_MISUSE, QStringLiteral("the copy needs both connections without a transaction"));
    m_state = new State{source, target};

    // One snapshot of the source for the whole copy: a commit elsewhere meanwhile neither restarts the
    // copy nor mixes into it.
    int rc = sqlite3_exec(source, "BEGIN", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = untilFree([source] { return readSnapshot(source); }, busyWaitMs);
    if (rc != SQLITE_OK)
        return fail(rc, QString::fromUtf8(sqlite3_errmsg(source)));
    m_state->backup = sqlite3_backup_init(target, "main", source, "main");
    if (!m_state->backup)
        return fail(sqlite3_errcode(target), QString::fromUtf8(sqlite3_errmsg(target)));
    // A step of no pages takes the target's write lock and keeps it until the copy ends.
    rc = untilFree([this] { return sqlite3_backup_step(m_state->backup, 0); }, busyWaitMs);
    if (rc != SQLITE_OK && rc != SQLITE_DONE)
        return fail(rc, QString::fromUtf8(sqlite3_errstr(rc)));
    m_state->locked = true;
    m_state->finished = rc == SQLITE_DONE;
    return true;
}

bool ContentCopy::run(const CopyProgress &progress, int busyWaitMs)
{
    if (!lock(busyWaitMs))
        return false;
    sqlite3_backup *backup = m_state->backup;
    int rc = m_state->finished ? SQLITE_DONE : SQLITE_OK;
    while (rc != SQLITE_DONE) {
        rc = untilFree([backup] { return sqlite3_backup_step(backup, kPagesPerPart); }, busyWaitMs);
        if (rc != SQLITE_OK && rc != SQLITE_DONE)
            return fail(rc, QString::fromUtf8(sqlite3_errstr(rc)));
        if (progress) {
            const qint64 total = sqlite3_backup_pagecount(backup);
            progress(total - sqlite3_backup_remaining(backup), total);
        }
    }
    // The commit happened in the last step; finishing only releases the copy.
    m_state->backup = nullptr;
    rc = sqlite3_backup_finish(backup);
    if (rc != SQLITE_OK)
        return fail(rc, QString::fromUtf8(sqlite3_errmsg(m_state->target)));
    end();
    return true;
}

bool copyContent(Connection &source, Connection &target, const CopyProgress &progress, int busyWaitMs,
                 QString *error)
{
    ContentCopy copy(source, target);
    if (copy.run(progress, busyWaitMs))
        return true;
    *error = copy.error();
    return false;
}

} // namespace zelt::sql
