// Building and serialising personalised messages as the send engine does, one per recipient, on one
// core: the command-tag contents read from real encrypted files, text and HTML bodies of about 5 KB
// each with 10 tags and 2 command blocks, and one 100 KB attachment shared by every message.
// Run by hand (bench/mail_merge_throughput), never as a test. The target: at least 10,000 messages
// per second, and memory that does not grow with the number of messages built.

#include "process_memory.h"
#include "temporary_databases.h"

#include "mail/command_tags.h"
#include "mail/merge.h"
#include "mail/message.h"
#include "platform/app_state.h"
#include "storage/databases.h"
#include "storage/sql/connection.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

constexpr int kProfiles = 2000;

// Reads a file from ZELT_MERGE_FIXTURES_DIR and decodes it as UTF-8; if the file cannot be opened,
// the process ends with exit code 1 instead of measuring with an empty body.
QString fixture(const char *name)
{
    QFile file(QStringLiteral(ZELT_MERGE_FIXTURES_DIR "/") + QLatin1StringView(name));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read fixture %s\n", name);
        std::exit(1);
    }
    return QString::fromUtf8(file.readAll());
}

// One base folder with the six files and kProfiles subscribers for the whole run.
struct Mailing
{
    // Constructed before every other member and before the constructor body, and destroyed after
    // the destructor's Disconnect, so it stays in place for the database files' whole life.
    zelt::bench::TemporaryHome home;
    QString subject = QStringLiteral("News for <.FirstName> – <.ListLabel>");
    QString text = fixture("newsletter.txt");
    QString html = fixture("newsletter.html");
    // Gets the attachment set at the end of the constructor and is passed to every
    // CreateMailMessage and CreateCommandTagsContents call, so the attachment is built once and
    // shared by every message.
    Mails::MessageSources sources;
    QStringList addresses;

    // Sets the mail configuration, creates and connects the databases, inserts the profiles and
    // commits them once, then builds the attachment; any failure ends the process with exit code
    // 1.
    Mailing()
    {
        App::ConfigDetails().set(QStringLiteral("SystemMailAccountAddress"),
                                 QStringLiteral("system@example.org"));
        App::ConfigDetails().set(QStringLiteral("AdminEMailAddress"), QStringLiteral("admin@example.org"));
        App::ConfigDetails().set(QStringLiteral("MailFromAddress"), QStringLiteral("news@example.org"));
        App::ConfigDetails().set(QStringLiteral("MailOrganization"), QStringLiteral("Studio"));
        App::ConfigDetails().set(QStringLiteral("MailPriority"), 1);
        if (!Databases::Create() || !Databases::Connect()) {
            std::fprintf(stderr, "cannot create the database files\n");
            std::exit(1);
        }
        // Every third profile (i % 3 == 0) gets CustomField1 "vip" and every odd one gets German,
        // so i = 3 is a German vip and i = 4 is English without the field. Every profile is
        // subscribed to Newsletter with status OK.
        zelt::sql::Connection &profiles = App::DBUserProfiles();
        for (int i = 0; i < kProfiles; ++i) {
            const QString address = QStringLiteral("subscriber%1@example.org").arg(i);
            addresses.append(address);
            profiles.insertRecord(
                QStringLiteral("UserProfiles"),
                {{QStringLiteral("EMailAddress"), address},
                 {QStringLiteral("Salutation"), QStringLiteral("Dear")},
                 {QStringLiteral("FirstName"), QStringLiteral("Anna%1").arg(i)},
                 {QStringLiteral("LastName"), QStringLiteral("Müller")},
                 {QStringLiteral("CustomField1"), i % 3 == 0 ? QStringLiteral("vip") : QString()},
                 {QStringLiteral("Language"), i % 2 ? QStringLiteral("German") : QStringLiteral("English")},
                 {QStringLiteral("SubscribedLists"), QStringLiteral("Newsletter,OK,2024-01-01 08:00:00|")},
                 {QStringLiteral("ProfileStatus"), QStringLiteral("OK")},
                 {QStringLiteral("Deliverability"), QStringLiteral("100")}});
        }
        // A single commit after all kProfiles inserts.
        if (!profiles.commit()) {
            std::fprintf(stderr, "cannot store the profiles: %s\n", qPrintable(profiles.errorMessage()));
            std::exit(1);
        }
        // Uninitialised bytes are filled with 102400 / 4 = 25600 random 32-bit words, which covers
        // every byte. The fixed seed 7 gives the same attachment on each run.
        QByteArray attachment(100 * 1024, Qt::Uninitialized);
        QRandomGenerator generator(7);
        generator.fillRange(reinterpret_cast<quint32 *>(attachment.data()), attachment.size() / 4);
        sources.attachments =
            zelt::platform::mail::AttachmentSet::create({{QStringLiteral("programme.pdf"), attachment, {}}});
    }
    // The instance is a function-local static, so this runs at program exit, after main has
    // returned.
    ~Mailing() { Databases::Disconnect(); }

    // Builds the message for address index % kProfiles on the Newsletter list and returns its
    // serialised source; a failed build ends the process.
    QByteArray buildOne(int index)
    {
        zelt::platform::mail::OutgoingMessage message;
        if (!Mails::CreateMailMessage(addresses.at(index % kProfiles), subject, text, html, false,
                                      QStringLiteral("Newsletter"), message, sources)) {
            std::fprintf(stderr, "building a message failed\n");
            std::exit(1);
        }
        return message.source();
    }
};

// Created on the first call. That call comes from whichever benchmark runs first, before that
// benchmark's timed loop starts, so the database fill is never timed. All five benchmarks share
// this one instance.
Mailing &mailing()
{
    static Mailing instance;
    return instance;
}

// The whole step per recipient: contents from the database, merge, headers, MIME source.
void BM_BuildAndSerialise(benchmark::State &state)
{
    Mailing &m = mailing();
    int index = 0;
    qsizetype bytes = 0;
    // index grows by one per iteration and cycles through the 2000 recipients. bytes adds up every
    // source's size for the per-message average.
    for (auto _ : state) {
        const QByteArray source = m.buildOne(index++);
        bytes += source.size();
        benchmark::DoNotOptimize(source.constData());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(bytes);
    // Total bytes divided by iterations: 3 messages of 120000, 121000 and 122000 bytes give
    // 121000.
    state.counters["bytes_per_message"] = double(bytes) / double(state.iterations());
}
// Runs for at least 3 seconds of measured time.
BENCHMARK(BM_BuildAndSerialise)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

// Parts of the step, to see where the time goes.
void BM_ContentsOnly(benchmark::State &state)
{
    Mailing &m = mailing();
    int index = 0;
    for (auto _ : state) {
        // A fresh object each iteration, so every run starts from empty contents.
        Mails::CommandTagsContents contents;
        Mails::CreateCommandTagsContents(false, m.addresses.at(index++ % kProfiles),
                                         QStringLiteral("Newsletter"), contents, m.sources);
        benchmark::DoNotOptimize(contents.size());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ContentsOnly)->Unit(benchmark::kMicrosecond);

void BM_MergeOnly(benchmark::State &state)
{
    Mailing &m = mailing();
    // Built once, outside the timed loop, for address index 3 (a vip, German profile), so only the
    // merge is timed. One item covers both the text and the HTML body.
    Mails::CommandTagsContents contents;
    Mails::CreateCommandTagsContents(false, m.addresses.at(3), QStringLiteral("Newsletter"), contents,
                                     m.sources);
    for (auto _ : state) {
        for (const QString *body : {&m.text, &m.html}) {
            // The if-then-else blocks are processed first, their result goes through the if-then
            // blocks, and the plain command tags are replaced last.
            const QString merged = Mails::ProcessCommandTags(
                Mails::ProcessIfThenConditions(Mails::ProcessIfThenElseConditions(*body, contents), contents),
                contents);
            benchmark::DoNotOptimize(merged.constData());
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MergeOnly)->Unit(benchmark::kMicrosecond);

void BM_SerialiseOnly(benchmark::State &state)
{
    Mailing &m = mailing();
    // The message is built once before the loop, so only source() is timed. The build's result is
    // not checked here.
    zelt::platform::mail::OutgoingMessage message;
    Mails::CreateMailMessage(m.addresses.at(3), m.subject, m.text, m.html, false,
                             QStringLiteral("Newsletter"), message, m.sources);
    for (auto _ : state) {
        const QByteArray source = message.source();
        benchmark::DoNotOptimize(source.constData());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SerialiseOnly)->Unit(benchmark::kMicrosecond);

// Resident memory after a warm-up of 5,000 messages and after 50,000 more: what a long mailing adds.
void BM_MemoryOverAMailing(benchmark::State &state)
{
    Mailing &m = mailing();
    // With Iterations(1) this body runs once. The indices go past 2000 and wrap modulo kProfiles
    // in buildOne.
    for (auto _ : state) {
        for (int i = 0; i < 5000; ++i)
            benchmark::DoNotOptimize(m.buildOne(i).size());
        const qint64 warm = zelt::bench::statusKiB("VmRSS:");
        for (int i = 0; i < 50000; ++i)
            benchmark::DoNotOptimize(m.buildOne(i).size());
        const qint64 after = zelt::bench::statusKiB("VmRSS:");
        state.counters["rss_after_warmup_kb"] = double(warm);
        state.counters["rss_after_50000_more_kb"] = double(after);
        // Resident size after minus before: 412000 KiB and 412300 KiB give a growth of 300.
        state.counters["growth_kb"] = double(after - warm);
    }
}
BENCHMARK(BM_MemoryOverAMailing)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Exists for the whole run, so it is already there when any benchmark first calls mailing().
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Unknown flags end the program with exit code 1 before any benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
