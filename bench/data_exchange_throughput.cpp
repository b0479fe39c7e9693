// The data-exchange engine on the reference data: 100,000 profiles and 50 lists in real encrypted files of
// a temporary base folder.
//
//   data_exchange_throughput
//
// Measures, each run on a worker thread with its own connection while the GUI thread's 100 ms poller
// drives a progress view: exporting the 100,000 profiles in each of the three layouts; importing a file of
// 100,000 addresses by smart detection (60,000 new, 20,000 existing without the target list's entry, 20,000
// already on it) and the same mix by the record task (with nine fields per line). For each: the seconds
// from start to end code, the growth of the peak memory over the memory before the run (peak reset per
// run), and the longest poller tick.

#include "process_memory.h"
#include "reference_data.h"
#include "temporary_databases.h"

#include "engines/data_exchange/data_exchange_keys.h"
#include "engines/data_exchange/data_exchange_poller.h"
#include "engines/data_exchange/export_run.h"
#include "engines/data_exchange/import_run.h"
#include "platform/app_state.h"
#include "storage/database_set.h"
#include "storage/databases.h"
#include "storage/date_time.h"
#include "storage/sql/connection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <thread>

namespace {

namespace dx = zelt::engines::data_exchange;

using zelt::bench::kLists;
using zelt::bench::kProfiles;
using zelt::bench::listLabel;
constexpr int kAlreadyOnList = 20000;
constexpr int kWithoutEntry = 20000;
constexpr int kNew = 60000;

using zelt::bench::resetPeak;
using zelt::bench::statusKiB;

class NullView : public zelt::engines::ProgressView
{
public:
    void setStatusText(const QString &) override {}
    void setStatusColor(zelt::engines::RgbColor) override {}
    void setInformationText(const QString &) override {}
    void setBarMaximum(int) override {}
    void setBarValue(int) override {}
    void setButtonEnabled(bool) override {}
    void setButtonCaption(const QString &) override {}
};

// Profile i: List01 ("OK") for the first 20,000, List02 ("OPTIN") for the next 20,000, and one more list.
bool fill()
{
    zelt::sql::Connection &lists = App::DBMailingLists();
    lists.execute(QStringLiteral("DELETE FROM Lists"));
    zelt::bench::addLists(kLists);
    zelt::sql::Connection &profiles = App::DBUserProfiles();
    profiles.execute(QStringLiteral("DELETE FROM UserProfiles"));
    const QString date = QStringLiteral("2024-01-01 10:00:00");
    for (int i = 0; i < kProfiles; ++i) {
        QString subscribed;
        if (i < 20000)
            subscribed += listLabel(0) + QStringLiteral(",OK,") + date + QLatin1Char('|');
        else if (i < 40000)
            subscribed += listLabel(1) + QStringLiteral(",OPTIN,") + date + QLatin1Char('|');
        subscribed += listLabel(2 + i % (kLists - 2)) + QStringLiteral(",OK,") + date + QLatin1Char('|');
        profiles.insertRecord(QStringLiteral("UserProfiles"),
                              {{QStringLiteral("EMailAddress"), zelt::bench::profileAddress(i)},
                               {QStringLiteral("Salutation"), QStringLiteral("Dear")},
                               {QStringLiteral("FirstName"), QStringLiteral("First%1").arg(i % 977)},
                               {QStringLiteral("LastName"), QStringLiteral("Last%1").arg(i % 1009)},
                               {QStringLiteral("CustomField1"), QStringLiteral("Custom value %1").arg(i)},
                               {QStringLiteral("SubscribedLists"), subscribed},
                               {QStringLiteral("Language"), QStringLiteral("English")},
                               {QStringLiteral("ProfileStatus"), QStringLiteral("OK")},
                               {QStringLiteral("Deliverability"), QStringLiteral("100")},
                               {QStringLiteral("AdditionDate"), date},
                               {QStringLiteral("UpdateDate"), date}});
    }
    return lists.commit() && profiles.commit();
}

// An import file of 100,000 lines: 20,000 profiles already on the target list, 20,000 without its entry,
// 60,000 new addresses; as free text (smart detection) or as records with nine fields.
QString importFile(const QString &folder, int alreadyFrom, int withoutFrom, bool records)
{
    const QString path = folder + (records ? QStringLiteral("/records.txt") : QStringLiteral("/smart.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    const QByteArray fields = "\tMr\tFirst\tLast\tc1\tc2\tc3\tc4\tc5\tc6\t";
    const QByteArray prefix = records ? "rec" : "new";
    for (int i = 0; i < kAlreadyOnList + kWithoutEntry + kNew; ++i) {
        QByteArray address;
        if (i < kAlreadyOnList)
            address = "user" + QByteArray::number(alreadyFrom + i) + "@example.org";
        else if (i < kAlreadyOnList + kWithoutEntry)
            address = "USER" + QByteArray::number(withoutFrom + i - kAlreadyOnList) + "@example.org";
        else
            address = prefix + QByteArray::number(i) + "@example.net";
        file.write(records ? address + fields + "\r\n" : "Dear <" + address + ">, welcome!\r\n");
    }
    return path;
}

struct Measure
{
    double seconds = 0;
    double cpuSeconds = 0; // the worker thread's own processor time
    qint64 peakGrowthKiB = 0;
    double longestTickMs = 0;
    int status = 0;
};

// Runs body on a worker thread while the poller ticks every 100 ms on this thread, until the end code.
Measure measure(const std::function<void(zelt::platform::SharedDictionary &)> &body)
{
    auto communication = std::make_shared<zelt::platform::SharedDictionary>();
    NullView view;
    bool running = true;
    dx::DataExchangePollerHooks hooks;
    hooks.communication = [&] { return communication; };
    hooks.view = [&]() -> zelt::engines::ProgressView * { return &view; };
    hooks.importRunning = [&] { return running; };
    dx::DataExchangePoller poller(hooks);

    Measure result;
    resetPeak();
    const qint64 before = statusKiB("VmRSS:");
    QElapsedTimer clock;
    clock.start();
    std::thread worker([&] {
        body(*communication);
        result.seconds = double(clock.nsecsElapsed()) / 1e9;
        timespec cpu{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
        result.cpuSeconds = double(cpu.tv_sec) + double(cpu.tv_nsec) / 1e9;
    });
    QEventLoop loop;
    QTimer timer;
    timer.setInterval(100);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QElapsedTimer tick;
        tick.start();
        poller.tick();
        result.longestTickMs = std::max(result.longestTickMs, double(tick.nsecsElapsed()) / 1e6);
        if (dx::isEndStatus(int(communication->integer(dx::Key::Status))))
            loop.quit();
    });
    timer.start();
    loop.exec();
    worker.join();
    running = false;
    result.peakGrowthKiB = statusKiB("VmHWM:") - before;
    result.status = int(communication->integer(dx::Key::Status));
    return result;
}

void report(const char *what, const Measure &m)
{
    std::printf("%-34s %7.3f s (cpu %6.3f s)   peak +%6.1f MiB   longest tick %6.3f ms   status %d\n", what,
                m.seconds, m.cpuSeconds, double(m.peakGrowthKiB) / 1024.0, m.longestTickMs, m.status);
}

template <typename Run> std::function<void(zelt::platform::SharedDictionary &)> onOwnConnection(Run run)
{
    return [run](zelt::platform::SharedDictionary &communication) {
        zelt::sql::Connection profiles;
        zelt::storage::openDatabaseFile(profiles, zelt::storage::DatabaseFile::UserProfiles);
        run(communication, profiles);
    };
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const zelt::bench::TemporaryHome home;
    if (!zelt::bench::openDatabases() || !fill()) {
        std::fprintf(stderr, "cannot prepare the databases\n");
        return 1;
    }
    std::printf("filled %d profiles and %d lists\n", kProfiles, kLists);

    for (const dx::ExportFormat format : {dx::ExportFormat::TabCrlf, dx::ExportFormat::Crlf2Crlf, dx::ExportFormat::Xml}) {
        dx::ExportJob job;
        job.targetPath = home.filePath(QStringLiteral("export.txt"));
        job.format = format;
        QFile::remove(job.targetPath);
        const Measure m = measure(onOwnConnection([&](zelt::platform::SharedDictionary &c, zelt::sql::Connection &p) {
            dx::runExport(job, c, p);
        }));
        const QString what = QStringLiteral("export %1 (%2 MiB)")
                                 .arg(dx::exportFormatText(format))
                                 .arg(double(QFileInfo(job.targetPath).size()) / 1048576.0, 0, 'f', 1);
        report(what.toLatin1().constData(), m);
    }

    struct ImportCase
    {
        const char *name;
        bool records;
        int list;
        int alreadyFrom;
        int withoutFrom;
    } cases[] = {{"import, smart detection", false, 0, 0, 20000}, {"import, record task", true, 1, 20000, 40000}};
    for (const ImportCase &c : cases) {
        dx::ImportJob job;
        job.sourcePath = importFile(home.path(), c.alreadyFrom, c.withoutFrom, c.records);
        job.task = c.records ? dx::ImportTask::RecordScheme : dx::ImportTask::SmartDetection;
        job.list = listLabel(c.list);
        job.language = QStringLiteral("English");
        job.timeStamp = zelt::storage::sqlDateTimeNow();
        const Measure m = measure(onOwnConnection([&](zelt::platform::SharedDictionary &d, zelt::sql::Connection &p) {
            dx::runImport(job, d, p, {});
        }));
        report(c.name, m);
        std::printf("  profiles now %lld\n", App::DBUserProfiles().count(QStringLiteral("SELECT COUNT(*) FROM UserProfiles")));
    }
    Databases::Disconnect();
    return 0;
}
