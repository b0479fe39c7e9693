// The memory the start's look at a database file holds while it takes a large write-ahead log in: a writer
// commits about the given number of megabytes (100 unless given) to the profiles' file without a checkpoint
// and ends without closing it, as a crash leaves it; then the look at the file (lookAtLiveFile(), which
// keeps whatever the engine writes in the look in memory) runs, and the rise of the process's peak resident
// memory is printed beside the log's size.
//
//   build/bench/look_memory [megabytes]

#include "process_memory.h"
#include "temporary_databases.h"

#include "storage/database_files.h"
#include "storage/database_set.h"
#include "storage/file_checks.h"
#include "storage/sql/connection.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

using zelt::storage::DatabaseFile;

namespace {

// In a process of its own: commits megabytes of rows to the file in parts of one megabyte with the
// checkpoints off, and ends without closing the file.
void writeALogAndEnd(int megabytes)
{
    zelt::sql::Connection connection;
    bool ok = zelt::storage::openDatabaseFile(connection, DatabaseFile::UserProfiles) &&
              connection.executeOutsideTransaction(QStringLiteral("PRAGMA wal_autocheckpoint=0")) &&
              connection.execute(QStringLiteral("CREATE TABLE LogFill (v)")) && connection.commit();
    for (int i = 0; ok && i < megabytes; ++i)
        ok = connection.execute(QStringLiteral("INSERT INTO LogFill VALUES (randomblob(1000000))")) &&
             connection.commit();
    std::fflush(nullptr);
    std::_Exit(ok ? 0 : 1);
}

} // namespace

int main(int argc, char **argv)
{
    zelt::bench::useOffscreenPlatform();
    QCoreApplication application(argc, argv);
    const int megabytes = argc > 1 ? std::atoi(argv[1]) : 100;
    zelt::bench::TemporaryHome home;
    if (!zelt::bench::openDatabases()) {
        std::fprintf(stderr, "the databases could not be made\n");
        return 1;
    }
    Databases::Disconnect();
    const pid_t writer = fork();
    if (writer == 0)
        writeALogAndEnd(megabytes);
    int status = 0;
    if (writer < 0 || waitpid(writer, &status, 0) != writer || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "the writer failed\n");
        return 1;
    }
    const QString live = zelt::storage::databaseFilePath(DatabaseFile::UserProfiles);
    const qint64 wal = QFileInfo(live + QStringLiteral("-wal")).size();
    const qint64 file = QFileInfo(live).size();
    if (!zelt::bench::resetPeak())
        std::fprintf(stderr, "the peak cannot be reset here; the figure includes the start\n");
    const qint64 before = zelt::bench::statusKiB("VmHWM:");
    const zelt::storage::LiveFileFinding finding = zelt::storage::lookAtLiveFile(DatabaseFile::UserProfiles);
    const qint64 after = zelt::bench::statusKiB("VmHWM:");
    std::printf("file %.1f MB, write-ahead log %.1f MB: the look %s, its peak resident memory rose by %.1f MB\n",
                double(file) / 1e6, double(wal) / 1e6,
                finding.state == zelt::storage::LiveFileState::Whole ? "found the file whole"
                                                                      : "did not find the file whole",
                double(after - before) * 1024 / 1e6);
    return finding.state == zelt::storage::LiveFileState::Whole ? 0 : 1;
}
