// The archive and templates pages with large mailings, in real encrypted files of a temporary base
// folder on the offscreen platform: showing an archived mailing with 100,000 addresses in each of its
// recipient columns and a 5 MB attachment volume (click to bodies, statistics and working folder), the
// list of recipients of that mailing through the page's tasks menu, and the link search of link
// validation over two 1 MB bodies.
//
//   record_pages [google benchmark flags]

#include "main_window_shown.h"
#include "filled_databases_main.h"

#include "app/app.h"
#include "platform/attachment_volume.h"
#include "storage/databases.h"
#include "storage/sql/connection.h"
#include "ui/common/controls.h"
#include "ui/main/mail_tasks.h"
#include "ui/main/wmain.h"
#include "ui/tools/wmailing_recipients.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int kAddresses = 100000;

QString addresses(const char *prefix)
{
    QString text;
    text.reserve(kAddresses * 24);
    for (int i = 0; i < kAddresses; ++i)
        text += QLatin1String(prefix) + QString::number(i) + QStringLiteral("@example.org|");
    return text;
}

// Nine small archived mailings and, last, the large one: 100,000 addresses in each recipient column and
// a 5 MB volume of five files.
bool fillArchive()
{
    zelt::sql::Connection &archive = App::DBMailArchive();
    QTemporaryDir files;
    for (int i = 0; i < 5; ++i) {
        QFile file(files.filePath(QStringLiteral("file%1.bin").arg(i)));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(QByteArray(1024 * 1024, char('a' + i)));
    }
    QByteArray volume;
    if (!zelt::platform::packFolder(files.path(), volume))
        return false;
    for (int i = 0; i < 10; ++i) {
        const bool large = i == 9;
        archive.insertRecord(
            QStringLiteral("Archive"),
            {{QStringLiteral("Identifier"), QStringLiteral("2026-%1").arg(i)},
             {QStringLiteral("Subject"), QStringLiteral("Subject %1").arg(i)},
             {QStringLiteral("MessageBodyText"), QString(20000, QLatin1Char('t'))},
             {QStringLiteral("MessageBodyHTML"), QStringLiteral("<p>") + QString(40000, QLatin1Char('h'))},
             {QStringLiteral("Attachments"), large ? QVariant(volume) : QVariant(QStringLiteral("None"))},
             {QStringLiteral("MailsTotal"), QString::number(3 * kAddresses)},
             {QStringLiteral("MailsSent"), QString::number(2 * kAddresses)},
             {QStringLiteral("RedidazAtatus"), QStringLiteral("PAUSED")},
             {QStringLiteral("MailingOrigin"), QStringLiteral("USER")},
             {QStringLiteral("TargetList"), QStringLiteral("News")},
             {QStringLiteral("Language"), QStringLiteral("English")},
             {QStringLiteral("RecipientsSuccess"), large ? addresses("s") : QString()},
             {QStringLiteral("RecipientsPending"), large ? addresses("p") : QString()},
             {QStringLiteral("RecipientsFailed"), large ? addresses("f") : QString()},
             {QStringLiteral("AdditionDate"), QStringLiteral("2026-05-03 09:00:00")}});
    }
    if (archive.hasError() || !archive.commit()) {
        std::fprintf(stderr, "archive: %s\n", qPrintable(archive.errorMessage()));
        return false;
    }
    return true;
}

std::unique_ptr<WMain> openWindow()
{
    auto window = std::make_unique<WMain>();
    zelt::bench::showWithPagesFilled(*window);
    QCoreApplication::processEvents();
    return window;
}

int largeRow(const zelt::ui::ListBox &list)
{
    for (int row = 0; row < list.records()->rowCount(); ++row)
        if (list.records()->tag(row, 1).toString() == QLatin1String("2026-9"))
            return list.displayRow(row);
    return -1;
}

// A click on the large mailing's row, through the list's bound click handler, until bodies, statistics
// and working folder show it; a click on a small one in between.
void BM_ShowArchivedMailing(benchmark::State &state)
{
    std::unique_ptr<WMain> window = openWindow();
    auto *list = window->control<zelt::ui::ListBox>(QStringLiteral("Tab5LBRecords"));
    const int large = largeRow(*list);
    const int small = large == 0 ? 1 : 0;
    for (auto _ : state) {
        state.PauseTiming();
        list->cellClick(small, 1, 0, 0);
        state.ResumeTiming();
        list->cellClick(large, 1, 0, 0);
    }
    const auto *statistics = window->control<QLabel>(QStringLiteral("Tab5STRecordStatistics"));
    state.SetLabel(statistics->text().toStdString());
}
BENCHMARK(BM_ShowArchivedMailing)->Unit(benchmark::kMillisecond)->Iterations(10);

// "Show list of recipients..." of the shown large mailing until its window is filled.
void BM_RecipientsOfArchivedMailing(benchmark::State &state)
{
    std::unique_ptr<WMain> window = openWindow();
    auto *list = window->control<zelt::ui::ListBox>(QStringLiteral("Tab5LBRecords"));
    list->cellClick(largeRow(*list), 1, 0, 0);
    list->setSelectedRow(largeRow(*list));
    auto *tasks = window->control<zelt::ui::MenuButton>(QStringLiteral("Tab5BBTasks"));
    int rows = 0;
    for (auto _ : state) {
        tasks->setMenuValue(3);
        emit tasks->rowChosen(3);
        state.PauseTiming();
        QList<QPointer<WMailingRecipients>> shown;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *recipients = qobject_cast<WMailingRecipients *>(top))
                shown.append(recipients);
        for (const QPointer<WMailingRecipients> &window : shown) {
            if (!window)
                continue;
            if (const auto *recipients = window->findChild<zelt::ui::ListBox *>(QStringLiteral("LBRecipients")))
                rows = recipients->records()->rowCount();
            delete window.data();
        }
        state.ResumeTiming();
    }
    state.counters["recipients"] = rows;
}
BENCHMARK(BM_RecipientsOfArchivedMailing)->Unit(benchmark::kMillisecond)->Iterations(5);

// The link search over two 1 MB bodies, as the link validation reads them.
void BM_CollectLinks(benchmark::State &state)
{
    QString text, html;
    while (text.size() < 1024 * 1024) {
        text += QStringLiteral("Some words of the text body, then a link http://example.org/page") +
                QString::number(text.size()) + QStringLiteral(" and https://secure.example.org/x and www.example.org.\n");
        html += QStringLiteral("<p>Some <b>words</b> <a href=\"https://example.org/a") + QString::number(html.size()) +
                QStringLiteral("\">a link</a> and more text without any address in it at all.</p>\n");
    }
    qsizetype links = 0;
    for (auto _ : state)
        links = zelt::ui::collectLinks(text + QLatin1Char('\n') + html).size();
    state.counters["links"] = double(links);
}
BENCHMARK(BM_CollectLinks)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return zelt::bench::runOverFilledDatabases(argc, argv, fillArchive, "10 archived mailings");
}
