// The mailing tools' and the log viewer's speed targets, measured on real windows (offscreen):
// recipients window with 100,000 recipients (open, export, printing 10,000 to PDF), log viewer with a
// 10 MB log (load and count, a tick on an unchanged file), link validator with 50 links against a local
// server (the longest stretch the GUI thread was busy). Run by hand (build/bench/mailing_tools).
#include "temporary_databases.h"

#include "http_test_server.h"
#include "platform/log.h"
#include "texts/say1.h"
#include "ui/aux/wview_logs.h"
#include "ui/tools/wmailing_recipients.h"
#include "ui/tools/wvalidate_links.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

// Converts the elapsed nanoseconds to milliseconds as a double.
double ms(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// The processor time the calling thread has used, in milliseconds: apart from the wall time, it shows
// what a step costs when other programs load the machine.
double threadCpuMs()
{
    // POSIX per-thread CPU clock; tv_sec 2 and tv_nsec 500000 give 2000.5 ms.
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The labels cycle by i % 3 over Okay, Pending and Error. The open time includes one pass of the
// event loop, and the export is timed separately. A second window with 10,000 recipients is then
// opened, and only its printing to PDF is timed.
void recipients(const QString &folder)
{
    WMailingRecipients::Recipients map;
    const QString words[] = {Say1::Okay(), Say1::Pending(), Say1::Error()};
    for (int i = 0; i < 100000; ++i)
        map.insert(QStringLiteral("recipient%1@example.org").arg(i), words[i % 3]);
    QElapsedTimer timer;
    timer.start();
    WMailingRecipients *window = WMailingRecipients::Open(map, QStringLiteral("100000"), QStringLiteral("66667"),
                                                          QStringLiteral("ACTIVE"), QStringLiteral("USER"));
    // Events posted while the window opens are handled inside the measured span.
    QCoreApplication::processEvents();
    std::printf("recipients window, 100,000 recipients: open %.1f ms\n", ms(timer));
    timer.restart();
    window->exportTo(folder + QStringLiteral("/export.txt"));
    std::printf("recipients window, 100,000 recipients: export %.1f ms\n", ms(timer));
    window->close();

    WMailingRecipients::Recipients tenThousand;
    for (int i = 0; i < 10000; ++i)
        tenThousand.insert(QStringLiteral("recipient%1@example.org").arg(i), words[i % 3]);
    window = WMailingRecipients::Open(tenThousand, QStringLiteral("10000"), QStringLiteral("10000"),
                                      QStringLiteral("OK"), QStringLiteral("USER"));
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder + QStringLiteral("/recipients.pdf"));
    timer.restart();
    window->printTo(printer);
    std::printf("recipients window, 10,000 recipients printed to PDF: %.1f ms\n", ms(timer));
    window->close();
}

void logViewer()
{
    // After the rotation, log file 0 is truncated and filled with numbered lines until at least 10
    // MiB are written; the last line may go past that.
    MyLog::Rotate();
    QFile log(MyLog::logFilePath(0));
    log.open(QIODevice::WriteOnly | QIODevice::Truncate);
    const QByteArray levels[] = {"Info", "Warning", "Error"};
    qint64 written = 0;
    for (int i = 0; written < 10 * 1024 * 1024; ++i) {
        const QByteArray line = "2026-01-01 10:00:00 | " + levels[i % 3] + " | Module.Routine: a log message number " +
                                QByteArray::number(i) + " with some text after it.\n";
        written += log.write(line);
    }
    log.close();
    QElapsedTimer timer;
    timer.start();
    // Wall time and the GUI thread's CPU time are read together, so both figures cover the same
    // span.
    double cpu = threadCpuMs();
    WViewLogs::showWindow();
    QCoreApplication::processEvents();
    std::printf("log viewer, 10 MB log: window made, loaded, counted and shown %.1f ms (GUI thread CPU %.1f ms)\n",
                ms(timer), threadCpuMs() - cpu);
    WViewLogs *window = WViewLogs::current();
    auto *popup = window->findChild<QComboBox *>(QStringLiteral("PMAvailableLogs"));
    // Index 2 is chosen first and its events handled, so the timed change to index 1 is a real
    // change of selection.
    popup->setCurrentIndex(2);
    QCoreApplication::processEvents();
    timer.restart();
    cpu = threadCpuMs();
    popup->setCurrentIndex(1);
    QCoreApplication::processEvents();
    std::printf("log viewer, 10 MB log: load, count and show in the open window %.1f ms (GUI thread CPU %.1f ms)\n",
                ms(timer), threadCpuMs() - cpu);
    timer.restart();
    // 100 ticks are timed together and the average per tick is printed with three decimals.
    for (int i = 0; i < 100; ++i)
        window->TimerUpdateWindow_Action();
    std::printf("log viewer, 10 MB log: tick on an unchanged file %.3f ms\n", ms(timer) / 100.0);
    window->close();
}

void linkValidator()
{
    // A local server with 50 paths, each answering 200 with 20,000 bytes.
    zelt::test::HttpTestServer server;
    QStringList links;
    for (int i = 0; i < 50; ++i) {
        const QByteArray path = "/page" + QByteArray::number(i);
        server.setReply(path, {200, QByteArray(20000, 'x')});
        links.append(server.baseUrl() + QString::fromLatin1(path));
    }
    QElapsedTimer gap;
    qint64 longest = 0;
    // Fires every millisecond while the event loop turns. The largest gap between two firings is
    // the longest stretch the GUI thread spent without returning to the loop.
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        longest = std::max(longest, gap.nsecsElapsed());
        gap.restart();
    });
    // The window is open before the check starts, so its first showing is not counted.
    WValidateLinks::ShowMe({});
    // Twenty passes of up to 10 ms each let the first showing finish before the check starts.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    WValidateLinks::ShowMe(links);
    gap.start();
    watch.start();
    WValidateLinks *window = WValidateLinks::current();
    auto *button = window->findChild<QPushButton *>(QStringLiteral("BBCancelClose"));
    QElapsedTimer total;
    total.start();
    // Waits until the cancel button reads Close, or at most 60 seconds.
    while (button->text() != Say1::Close() && total.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    // Stopped before printing, so the printing does not count as a gap.
    watch.stop();
    std::printf("link validator, 50 links: done in %.1f ms, longest GUI-thread stretch %.2f ms\n", ms(total),
                double(longest) / 1e6);
    window->close();
}

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform and the temporary home are set up before QApplication is constructed;
    // the home is destroyed only after the application.
    zelt::bench::useOffscreenPlatform();
    const zelt::bench::TemporaryHome base;
    QApplication application(argc, argv);
    recipients(base.path());
    logViewer();
    linkValidator();
    return 0;
}
