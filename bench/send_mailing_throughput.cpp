// The mailing-delivery engine from starter to end: a new mailing of N personalised text+HTML messages of
// about 2 KB over one connection to Postfix's smtp-sink on loopback, printed beside smtp-source sending
// the same number of 2000-byte messages to the same sink in the same run. Also the peak memory of the
// sending process and the longest tick of the 100 ms poller on the GUI thread while the run goes and at
// its end.
//
//   send_mailing_throughput [--recipients N ...]
//
// Each N runs in processes of its own: one fills a fresh base folder with N subscribed profiles, the next
// sends the mailing (so its peak memory is the engine's, not the fill's). Defaults: 10000 and 100000.

#include "process_memory.h"
#include "smtp_sink.h"

#include "engines/progress_view.h"
#include "engines/send_mailing/send_mailing_engine.h"
#include "engines/send_mailing/send_mailing_keys.h"
#include "engines/send_mailing/send_poller.h"
#include "mail/message.h"
#include "platform/app_state.h"
#include "storage/databases.h"
#include "storage/sql/connection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>

using namespace Qt::StringLiterals;
using namespace zelt::engines::send_mailing;

namespace {

const QString kSubject = u"Spring news for <.FirstName>"_s;

QString textBody()
{
    QString text = u"Dear <.Salutation> <.FirstName> <.LastName>,\n\n"_s;
    while (text.size() < 480)
        text += u"Our spring meeting takes place in the town hall; members bring their own lunch.\n"_s;
    return text + u"\nYour address on file: <.EMailAddress>\n"_s;
}

QString htmlBody()
{
    QString html = u"<html><body><p>Dear <b><.FirstName> <.LastName></b>,</p>\n"_s;
    while (html.size() < 600)
        html += u"<p>Our spring meeting takes place in the town hall; bring your own lunch.</p>\n"_s;
    return html + u"</body></html>\n"_s;
}

// A progress window that shows nothing.
class NoView : public zelt::engines::ProgressView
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

// Child 1: a base folder with the six files and n profiles subscribed to "Bench".
int prepare(int n)
{
    if (!Databases::Create() || !Databases::Connect())
        return 1;
    zelt::sql::Connection &profiles = App::DBUserProfiles();
    for (int i = 0; i < n; ++i) {
        profiles.insertRecord(u"UserProfiles"_s, {{u"EMailAddress"_s, u"member%1@bench.invalid"_s.arg(i)},
                                                  {u"Salutation"_s, u"Dear"_s},
                                                  {u"FirstName"_s, u"First%1"_s.arg(i)},
                                                  {u"LastName"_s, u"Last%1"_s.arg(i)},
                                                  {u"Language"_s, u"English"_s},
                                                  {u"SubscribedLists"_s, u"Bench,OK,2026-12-01 10:00:00|"_s},
                                                  {u"ProfileStatus"_s, u"OK"_s},
                                                  {u"Deliverability"_s, u"100"_s}});
    }
    return profiles.commit() ? 0 : 1;
}

// Child 2: the mailing, with the poller ticking every 100 ms on this (GUI) thread. Prints one line:
// "seconds sendingSeconds peakKiB maxTickMs endTickMs messageBytes status".
int send(int port)
{
    App::ConfigDetails().reset({{u"SystemMailAccountAddress"_s, u"lists@bench.invalid"_s},
                                {u"SMTPServerAddress"_s, u"127.0.0.1"_s},
                                {u"SMTPPort"_s, QString::number(port)},
                                {u"SMTPConnectionMethod"_s, 0},
                                {u"MailPriority"_s, 1}});
    if (!Databases::Connect())
        return 1;

    zelt::platform::mail::OutgoingMessage sample;
    Mails::CreateMailMessage(u"member0@bench.invalid"_s, kSubject, textBody(), htmlBody(), false, u"Bench"_s,
                             sample);
    const qsizetype messageBytes = sample.source().size();

    SendMailingEngine engine;
    NoView view;
    SendMailingPollerHooks hooks;
    hooks.view = [&view] { return &view; };
    SendMailingPoller poller(engine, hooks);
    QElapsedTimer clock;
    QElapsedTimer sendingClock;
    double maxTickMs = 0;
    double endTickMs = 0;
    double sendingSeconds = 0;
    QTimer timer;
    timer.setInterval(100);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const auto run = engine.currentRun();
        const int before = run ? run->status() : 0;
        if (before == kStatusSending && !sendingClock.isValid())
            sendingClock.start();
        QElapsedTimer tick;
        tick.start();
        poller.tick();
        const double ms = double(tick.nsecsElapsed()) / 1e6;
        if (run && run->isFinished()) {
            endTickMs = ms;
            sendingSeconds = sendingClock.isValid() ? double(sendingClock.nsecsElapsed()) / 1e9 : 0;
            timer.stop();
            QCoreApplication::quit();
        } else {
            maxTickMs = std::max(maxTickMs, ms);
        }
    });

    NewMailing mailing;
    mailing.subject = kSubject;
    mailing.messageBodyText = textBody();
    mailing.messageBodyHTML = htmlBody();
    mailing.targetList = u"Bench"_s;
    mailing.language = u"English"_s;
    clock.start();
    if (!engine.StartNewMailing(mailing, QString()))
        return 1;
    timer.start();
    QCoreApplication::exec();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    const auto run = engine.currentRun();
    std::printf("%.3f %.3f %lld %.3f %.3f %lld %d\n", seconds, sendingSeconds, zelt::bench::statusKiB("VmHWM:"), maxTickMs,
                endTickMs, static_cast<long long>(messageBytes), run->status());
    return 0;
}

// Runs this program as a child with args and home as ZELT_HOME; its standard output, or nothing.
std::optional<QByteArray> child(const QStringList &args, const QString &home)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"ZELT_HOME"_s, home);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setReadChannel(QProcess::StandardOutput);
    process.start(QCoreApplication::applicationFilePath(), args);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(args.join(u' ')),
                     process.readAllStandardError().constData());
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == u"--prepare")
        return prepare(args.at(2).toInt());
    if (args.size() == 3 && args.at(1) == u"--send")
        return send(args.at(2).toInt());

    QList<int> sizes;
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) != u"--recipients" || args.at(i + 1).toInt() <= 0) {
            std::fprintf(stderr, "usage: send_mailing_throughput [--recipients N ...]\n");
            return 2;
        }
        sizes.append(args.at(i + 1).toInt());
    }
    if (sizes.isEmpty())
        sizes = {10000, 100000};

    zelt::bench::SmtpSink sink;
    if (!sink.start()) {
        std::fprintf(stderr, "could not start smtp-sink\n");
        return 1;
    }
    std::printf("smtp-sink on 127.0.0.1:%d; one connection each\n", sink.port());
    std::printf("%10s %10s %12s %12s %8s %10s %10s %10s %9s %8s\n", "recipients", "msg bytes", "engine msg/s",
                "sending/s", "source/s", "ratio", "ratio send", "peak MiB", "max tick", "end tick");
    int status = 0;
    for (int n : sizes) {
        QTemporaryDir home;
        if (!child({u"--prepare"_s, QString::number(n)}, home.path())) {
            status = 1;
            continue;
        }
        const auto line = child({u"--send"_s, QString::number(sink.port())}, home.path());
        const std::optional<double> source = zelt::bench::smtpSourcePerSecond(sink.port(), n, 2000);
        double seconds = 0, sending = 0, maxTick = 0, endTick = 0;
        long long peak = 0, bytes = 0;
        int runStatus = 0;
        if (!line || !source ||
            std::sscanf(line->constData(), "%lf %lf %lld %lf %lf %lld %d", &seconds, &sending, &peak,
                        &maxTick, &endTick, &bytes, &runStatus) != 7 ||
            runStatus != kStatusAllSent) {
            std::fprintf(stderr, "run of %d recipients failed (status %d)\n", n, runStatus);
            status = 1;
            continue;
        }
        std::printf("%10d %10lld %12.0f %12.0f %8.0f %10.2f %10.2f %10.1f %7.2fms %6.2fms\n", n, bytes,
                    n / seconds, n / sending, *source, n / seconds / *source, n / sending / *source,
                    peak / 1024.0, maxTick, endTick);
        std::fflush(stdout);
    }
    return status;
}
