#pragma once

#include "engines/engine_keys.h"
#include "platform/shared_dictionary.h"
#include "storage/sql/connection.h"

namespace zelt::engines {

// Counts into a run's hand-over dictionary ("DatabaseErrors") the database reads and writes that fail on
// the calling thread while the watch lives. Every thread of a run holds one, and so does the run's ending
// around its own bookkeeping: a failure that the code meeting it logged and went on from still keeps
// the run from ending as a success.
class DatabaseFailureWatch
{
public:
    explicit DatabaseFailureWatch(platform::SharedDictionary &run)
        : m_run(run), m_start(sql::failuresOnThisThread())
    {}
    ~DatabaseFailureWatch()
    {
        if (const quint64 failed = sql::failuresOnThisThread() - m_start)
            m_run.add(SharedKey::DatabaseErrors, qint64(failed));
    }
    DatabaseFailureWatch(const DatabaseFailureWatch &) = delete;
    DatabaseFailureWatch &operator=(const DatabaseFailureWatch &) = delete;

private:
    platform::SharedDictionary &m_run;
    const quint64 m_start;
};

// Whether a database read or write failed during the run, as its watches counted.
inline bool databaseFailedDuringRun(const platform::SharedDictionary &run)
{
    return run.integer(SharedKey::DatabaseErrors) > 0;
}

} // namespace zelt::engines
