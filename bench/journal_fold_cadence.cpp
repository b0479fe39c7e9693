// The send journal's folding while a mailing of N recipients is sent at a given rate: a writer appends one
// journal line per answered message at that rate, and a bookkeeper folds every second as the send engine's
// does. Printed per rate: how often the archive row was rewritten, the longest time between two rewrites
// (or since the last one, with answers waiting: how long an answer could wait before its row showed it),
// the longest fold, and the bookkeeper's processor time as a share of one core.
//
//   journal_fold_cadence [--recipients N] [--seconds S] [--rate R ...]
//
// Defaults: 100000 recipients, 30 seconds, rates 12 (a slow real network) and 2000 (loopback) a second.

#include "temporary_databases.h"

#include "platform/app_state.h"
#include "storage/databases.h"
#include "storage/database_set.h"
#include "storage/recipient_journal.h"
#include "storage/sql/connection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include <time.h>

using namespace Qt::StringLiterals;

namespace {

// The archive row's identifier: resetRow creates that row, the writer's journal lines name it, and
// the bookkeeper reads MailsSent from it.
const QString kMailing = u"bench-mailing"_s;

// The same function builds both the pending list in resetRow and the journal lines, so the
// addresses written match the recipients pending.
QString address(int i)
{
    return u"member%1@bench.invalid"_s.arg(i);
}

// Counts only the calling thread's processor time, so the bookkeeper's start and end values must
// both be taken on the bookkeeper's thread.
double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// A fresh archive row with n pending recipients and an empty journal.
bool resetRow(int n)
{
    zelt::sql::Connection &archive = App::DBMailArchive();
    QString pending;
    pending.reserve(qsizetype(n) * 28);
    for (int i = 0; i < n; ++i)
        pending.append(address(i)).append(u'|');
    // Clears the archive rows, the marks in both files and the journal file, so each rate starts
    // with nothing written or folded.
    archive.execute(u"DELETE FROM Archive"_s);
    archive.execute(u"DELETE FROM RecipientJournalMark"_s);
    App::DBUserProfiles().execute(u"DELETE FROM RecipientJournalMark"_s);
    QFile::remove(zelt::storage::recipientJournalPath());
    archive.insertRecord(u"Archive"_s, {{u"Identifier"_s, kMailing},
                                        {u"Subject"_s, u"News"_s},
                                        {u"MessageBodyText"_s, u"Dear member, news."_s},
                                        {u"MessageBodyHTML"_s, QString()},
                                        {u"Attachments"_s, u"None"_s},
                                        {u"TargetList"_s, u"Bench"_s},
                                        {u"Language"_s, u"English"_s},
                                        {u"MailingOrigin"_s, u"USER"_s},
                                        {u"MailsTotal"_s, QString::number(n)},
                                        {u"MailsSent"_s, u"0"_s},
                                        {u"RedidazAtatus"_s, u"ACTIVE"_s},
                                        {u"RecipientsPending"_s, pending},
                                        {u"RecipientsSuccess"_s, QString()},
                                        {u"RecipientsFailed"_s, QString()},
                                        {u"AdditionDate"_s, u"2026-12-01 10:00:00"_s}});
    // The profiles' file is committed too, because the marks were also deleted there.
    return !archive.hasError() && archive.commit() && App::DBUserProfiles().commit();
}

struct Figures
{
    int answers = 0;
    int rewrites = 0;
    double longestWaitSeconds = 0;
    double foldCpuSeconds = 0;
    double longestFoldSeconds = 0;
    double wallSeconds = 0;
};

Figures measure(int n, double seconds, double rate)
{
    Figures figures;
    // The main thread sets stop once the run time has passed. written is the count of appended
    // lines, read by the bookkeeper before each fold and by the main thread at the end.
    std::atomic<bool> stop = false;
    std::atomic<int> written = 0;
    QElapsedTimer clock;
    clock.start();

    std::thread writer([&] {
        zelt::storage::RecipientJournalWriter journal;
        QString error;
        int code = 0;
        // If the journal cannot be opened, the writer ends at once and written stays 0.
        if (!journal.open(&error))
            return;
        qint64 sequence = 1;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < n && !stop; ++i) {
            std::this_thread::sleep_until(start + std::chrono::duration<double>(i / rate));
            if (!journal.append(sequence++, kMailing, address(i), zelt::storage::RecipientOutcome::Succeeded,
                                &code, &error))
                return;
            written = i + 1;
        }
    });

    std::thread bookkeeper([&] {
        zelt::sql::Connection archive;
        zelt::sql::Connection profiles;
        QString reason;
        if (!zelt::storage::openDatabaseFile(archive, zelt::storage::DatabaseFile::MailArchive, &reason) ||
            !zelt::storage::openDatabaseFile(profiles, zelt::storage::DatabaseFile::UserProfiles, &reason))
            return;
        zelt::storage::RecipientJournalFold fold;
        qint64 shown = 0;
        double lastShownAt = 0; // when the row last caught up with what was written
        int writtenAtLastShow = 0;
        const double cpuStart = threadCpuSeconds();
        while (!stop) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            // Taken before the fold, so a line written during the fold still counts as waiting on
            // the next pass.
            const int before = written;
            QElapsedTimer foldClock;
            foldClock.start();
            fold.fold(archive, profiles, zelt::storage::RecipientJournalFold::Scope::WhileSending);
            figures.longestFoldSeconds = std::max(figures.longestFoldSeconds, foldClock.nsecsElapsed() / 1e9);
            const qint64 sent = archive.select(u"SELECT MailsSent FROM Archive WHERE Identifier = ?"_s, {kMailing})
                                    .integer(u"MailsSent"_s);
            archive.rollback();
            const double now = clock.nsecsElapsed() / 1e9;
            // A changed MailsSent means the fold rewrote the row. The gap since the previous
            // rewrite is a wait; rewrites at 3 s and 7 s give 4 s.
            if (sent != shown) {
                ++figures.rewrites;
                figures.longestWaitSeconds = std::max(figures.longestWaitSeconds, now - lastShownAt);
                shown = sent;
                lastShownAt = now;
                writtenAtLastShow = before;
            } else if (before > writtenAtLastShow) {
                figures.longestWaitSeconds = std::max(figures.longestWaitSeconds, now - lastShownAt);
            }
        }
        // The time spent sleeping costs no processor time, so this is roughly the folds' own cost.
        figures.foldCpuSeconds = threadCpuSeconds() - cpuStart;
    });

    // The bookkeeper may be in its one-second sleep when stop is set. The joins can therefore take
    // up to about a second plus one fold, and wallSeconds, taken after them, includes that time.
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    writer.join();
    bookkeeper.join();
    figures.wallSeconds = clock.nsecsElapsed() / 1e9;
    // The count of lines actually written. It is smaller than n when the run time ends first: at
    // rate 12 for 30 s, about 360 lines.
    figures.answers = written;
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    zelt::bench::TemporaryHome home;
    QCoreApplication app(argc, argv);
    int n = 100000;
    double seconds = 30;
    QList<double> rates;
    const QStringList args = app.arguments();
    // Arguments are read in pairs, so a lone last argument is ignored. --rate may be given more
    // than once, and any other flag prints the usage and ends with 2.
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == u"--recipients")
            n = args.at(i + 1).toInt();
        else if (args.at(i) == u"--seconds")
            seconds = args.at(i + 1).toDouble();
        else if (args.at(i) == u"--rate")
            rates.append(args.at(i + 1).toDouble());
        else {
            std::fprintf(stderr, "usage: journal_fold_cadence [--recipients N] [--seconds S] [--rate R ...]\n");
            return 2;
        }
    }
    if (rates.isEmpty())
        rates = {12, 2000};
    // A recipient count or run time of zero or less ends with 1 and no message.
    if (n <= 0 || seconds <= 0 || !zelt::bench::openDatabases())
        return 1;

    std::printf("%d recipients, %.0f s per rate, folding every second\n", n, seconds);
    std::printf("%8s %8s %9s %14s %12s %10s\n", "rate/s", "answers", "rewrites", "longest wait", "longest fold",
                "fold CPU");
    for (double rate : rates) {
        // The row is reset before every rate, so each measurement starts from n pending recipients
        // and an empty journal.
        if (!resetRow(n))
            return 1;
        const Figures f = measure(n, seconds, rate);
        // Fold CPU is shown as a share of the wall time; 0.3 s over 30 s prints 1.0 %.
        std::printf("%8.0f %8d %9d %12.1f s %10.0f ms %9.1f %%\n", rate, f.answers, f.rewrites,
                    f.longestWaitSeconds, f.longestFoldSeconds * 1000, 100 * f.foldCpuSeconds / f.wallSeconds);
        // Flushing prints each rate's line as soon as that rate's run ends.
        std::fflush(stdout);
    }
    return 0;
}
