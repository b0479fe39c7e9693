#pragma once

#include <QString>

namespace zelt::sql {
class Connection;
}

// The final state of an archived mailing's row once the run that sent it has ended. A run's end that
// cannot write the row (another program holds the archive file) keeps the ending in the EngineRegistry;
// it is written as soon as the file can be written: at the end of the next run, when the owner opens or
// refreshes the archive page, and before a resume or a deletion. Meanwhile the pages show the row as its
// ending says: a row marked "ACTIVE" is running only while an engine sends that mailing.
namespace zelt::engines {

// An archived mailing's row as the pages show it.
struct ShownMailing
{
    QString state; // RedidazAtatus
    QString total; // MailsTotal
    QString sent;  // MailsSent
};

// The stored row's state and counters as they are to be shown: a row marked "ACTIVE" that no engine
// sends shows the ending its run kept, or "PAUSED" with its stored counters; every other row as stored.
ShownMailing shownMailing(const QString &identifier, const QString &state, const QString &total = {},
                          const QString &sent = {});

// The end of a run: the mailing's row takes state, its counters recounted from its recipient columns, on
// archive. When that write fails (logged and shown by the recount), the ending is kept with the counters
// the row will have once the journal of answered messages is folded in; true when written.
bool endArchivedMailing(sql::Connection &archive, const QString &identifier, const QString &state);
// Keeps a run's ending without writing it (read on archive as above), for a run whose worker could not.
void keepArchivedMailingEnding(sql::Connection &archive, const QString &identifier, const QString &state);

// Whether a row waits for its final state.
bool archivedMailingsUnsettled();

// The archive state clearance at the end of a run: every row left "ACTIVE" that no engine sends takes its
// kept ending (the journal of answered messages folded in first) or "PAUSED". A failure is logged with
// the error window, and the rows wait for a later try; true when nothing waits any more.
bool settleArchivedMailings(sql::Connection &archive, sql::Connection &profiles);
// A later try, when a row waits: the same, but it waits only briefly for another program's hold on the
// files, and a failure is only logged.
bool retryArchivedMailings(sql::Connection &archive, sql::Connection &profiles);

} // namespace zelt::engines
