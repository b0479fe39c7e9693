// The main window's record lists and record forms with a large data set: 100,000 profiles, 1,000
// archived mailings (ten with 100,000 addresses in their recipient columns) and 50 lists, besides a list
// held by every second profile and a language of every second profile, in real encrypted files of a
// temporary base folder.
//
//   main_window_contents [google benchmark flags]
//
// Measures on the offscreen platform: the window's construction and opening with every page filled, a
// refill of the profiles page while it is shown (the selected profile found again) and its parts without
// the window, a search of 10,000 and of all profiles through the page's Search button, and a start-page statistics run: how long the GUI thread spends starting it, how long the
// worker takes, and the longest the GUI thread's event loop waited for its turn meanwhile. Then loading a
// list, a language and an archived mailing into their forms, saving a mailing with 20 MB of attachments
// as a template, and (last, as they change the data) deleting 10,000 selected profiles, the list of
// 50,000 profiles and the language of 50,000 profiles, each through the window with its question
// answered.

#include "main_window_shown.h"
#include "first_button_answerer.h"
#include "filled_databases_main.h"
#include "reference_data.h"

#include "platform/app_state.h"
#include "platform/paths.h"
#include "storage/contents/page_rows.h"
#include "storage/contents/records.h"
#include "storage/databases.h"
#include "storage/date_time.h"
#include "storage/sql/connection.h"
#include "ui/common/controls.h"
#include "ui/main/background_members.h"
#include "ui/main/page_refresh.h"
#include "ui/main/record_delete.h"
#include "ui/main/record_load.h"
#include "ui/main/save_as_template.h"
#include "ui/main/start_page.h"
#include "ui/main/wmain.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

using zelt::bench::kArchiveRows;
using zelt::bench::kLists;
using zelt::bench::kProfiles;

// The window's construction and opening until every page is filled, the statistics started.
void BM_MainWindowOpens(benchmark::State &state)
{
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto window = std::make_unique<WMain>();
        // The pages the user does not see at first are filled after the first paint: the figure runs
        // until every page is filled, as before.
        zelt::bench::showWithPagesFilled(*window);
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        state.counters["profiles_listed"] =
            window->control<zelt::ui::ListBox>(QStringLiteral("Tab3LBRecords"))->model()->rowCount();
        window.reset();
    }
}
BENCHMARK(BM_MainWindowOpens)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A refill of the profiles page while it is shown, with a profile in the middle selected: reset, one
// SELECT, one model reset, the selection found again by its key, and the view laid out.
void BM_ProfilesRefill(benchmark::State &state)
{
    WMain window;
    zelt::bench::showWithPagesFilled(window);
    window.TPContents()->setValue(2);
    auto *list = window.control<zelt::ui::ListBox>(QStringLiteral("Tab3LBRecords"));
    QCoreApplication::processEvents();
    for (auto _ : state) {
        list->setSelectedRow(kProfiles / 2);
        QElapsedTimer clock;
        clock.start();
        Databases::ContentsGet(Databases::ContentsPage::UserProfiles);
        QCoreApplication::processEvents();
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        state.counters["selected_row"] = list->selectedRow();
    }
}
BENCHMARK(BM_ProfilesRefill)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The parts of that refill without the window: the SELECT through the database layer alone, and with the
// rows built from it.
void BM_ProfilesSelect(benchmark::State &state)
{
    for (auto _ : state) {
        const zelt::sql::RecordSet records = App::DBUserProfiles().select(QStringLiteral(
            "SELECT EMailAddress,FirstName,LastName,SubscribedLists,ProfileStatus,Deliverability,"
            "UpdateDate FROM UserProfiles"));
        benchmark::DoNotOptimize(records.rowCount());
    }
}
BENCHMARK(BM_ProfilesSelect)->Unit(benchmark::kMillisecond)->Iterations(10);

// The same SELECT read as the page reads it: straight into texts, without a record set.
void BM_ProfilesSelectTexts(benchmark::State &state)
{
    for (auto _ : state) {
        std::vector<QString> texts;
        texts.reserve(size_t(kProfiles) * 7);
        App::DBUserProfiles().selectTexts(
            QStringLiteral("SELECT EMailAddress,FirstName,LastName,SubscribedLists,ProfileStatus,Deliverability,"
                           "UpdateDate FROM UserProfiles"),
            {}, [&texts](const QString *columns) { texts.insert(texts.end(), columns, columns + 7); });
        benchmark::DoNotOptimize(texts.size());
    }
}
BENCHMARK(BM_ProfilesSelectTexts)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ProfilesRows(benchmark::State &state)
{
    for (auto _ : state) {
        const zelt::storage::contents::PageRows rows =
            zelt::storage::contents::userProfilesRows(App::DBUserProfiles());
        benchmark::DoNotOptimize(rows.rows.size());
    }
}
BENCHMARK(BM_ProfilesRows)->Unit(benchmark::kMillisecond)->Iterations(10);

// A search of the profiles page pressed through its Search button, the found rows put into the list in
// one reset and laid out: "ends with" 0@example.org finds 10,000 profiles, "contains" @example.org all.
void BM_ProfilesSearch(benchmark::State &state, const QString &condition, const QString &text)
{
    WMain window;
    zelt::bench::showWithPagesFilled(window);
    window.TPContents()->setValue(2);
    QCoreApplication::processEvents();
    auto *operators = window.control<QComboBox>(QStringLiteral("Tab3PMFilterOperator"));
    operators->setCurrentIndex(operators->findText(condition));
    window.control<QLineEdit>(QStringLiteral("Tab3TFFilterSearch"))->setText(text);
    auto *search = window.control<QAbstractButton>(QStringLiteral("Tab3BBFilterSearch"));
    auto *list = window.control<zelt::ui::ListBox>(QStringLiteral("Tab3LBRecords"));
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        search->click();
        QCoreApplication::processEvents();
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        state.counters["rows"] = list->records()->rowCount();
    }
}
BENCHMARK_CAPTURE(BM_ProfilesSearch, TenThousandHits, QStringLiteral("ends with"), QStringLiteral("0@example.org"))
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(BM_ProfilesSearch, EveryProfile, QStringLiteral("contains"), QStringLiteral("@example.org"))
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// A shown window whose opening statistics run has ended, so it does not compete with what is measured.
void waitForOpeningStatistics(WMain &window)
{
    zelt::ui::PollTimer *poller = window.background().timer(QStringLiteral("TimerThreadHomeScreenStatistics"));
    while (poller->isActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

// A start-page statistics run: the GUI thread only starts it; the worker counts; the event loop keeps
// turning (its longest wait between two turns is reported).
void BM_StartPageStatistics(benchmark::State &state)
{
    WMain window;
    zelt::bench::showWithPagesFilled(window);
    waitForOpeningStatistics(window);
    zelt::ui::PollTimer *poller =
        window.background().timer(QStringLiteral("TimerThreadHomeScreenStatistics"));
    double startMs = 0, longestWaitMs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        window.background().homeScreenStatistics().start();
        startMs = std::max(startMs, clock.nsecsElapsed() / 1e6);
        QElapsedTimer turn;
        turn.start();
        QTimer heartbeat;
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            longestWaitMs = std::max(longestWaitMs, turn.nsecsElapsed() / 1e6);
            turn.restart();
        });
        heartbeat.start(5);
        while (poller->isActive())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    }
    state.counters["gui_start_ms"] = startMs;
    state.counters["longest_gui_wait_ms"] = longestWaitMs;
}
BENCHMARK(BM_StartPageStatistics)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Loads one record into its form on a shown window, again and again.
void loadRecord(benchmark::State &state, const QString &tabName, const QString &key)
{
    WMain window;
    zelt::bench::showWithPagesFilled(window);
    waitForOpeningStatistics(window);
    // No key: an archived mailing with a full recipient column.
    const QString shown = !key.isEmpty() ? key
                                         : App::DBMailArchive()
                                               .select(QStringLiteral("SELECT Identifier FROM Archive WHERE "
                                                                      "length(RecipientsPending) > 0 LIMIT 1"))
                                               .field(QStringLiteral("Identifier"));
    for (auto _ : state)
        Databases::RecordLoad(tabName, shown);
}
BENCHMARK_CAPTURE(loadRecord, list_of_50000, QStringLiteral("TabLists"), QStringLiteral("Big"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(loadRecord, list_of_4000, QStringLiteral("TabLists"), QStringLiteral("List01"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(loadRecord, language_of_50000, QStringLiteral("TabLanguages"), QStringLiteral("German"))
    ->Unit(benchmark::kMillisecond);
// A row with 100,000 addresses in a recipient column and no attachments, then one with 64 KB of them.
BENCHMARK_CAPTURE(loadRecord, archived_with_recipients, QStringLiteral("TabArchive"), QString())
    ->Unit(benchmark::kMillisecond);

// The list's four counts alone, and the scan they rest on.
void BM_ListCounts(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(zelt::storage::contents::countListMembers(App::DBUserProfiles(), QStringLiteral("Big")));
}
BENCHMARK(BM_ListCounts)->Unit(benchmark::kMillisecond);

void BM_ListScan(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(App::DBUserProfiles().count(
            QStringLiteral("SELECT COUNT(*) FROM UserProfiles WHERE SubscribedLists LIKE '%Big,%'")));
}
BENCHMARK(BM_ListScan)->Unit(benchmark::kMillisecond);

void BM_SaveAsTemplateWith20MB(benchmark::State &state)
{
    WMain window;
    zelt::bench::showWithPagesFilled(window);
    waitForOpeningStatistics(window);
    const QString folder = zelt::platform::workspaceFolder() + QStringLiteral("/NewMailing/Attachments");
    QDir().mkpath(folder);
    for (int i = 0; i < 4; ++i) {
        QFile file(folder + QStringLiteral("/part%1.bin").arg(i));
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(5 * 1024 * 1024, char('a' + i)));
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(Databases::SaveMailingAsTemplate(QStringLiteral("WMain.TabMailing")));
}
BENCHMARK(BM_SaveAsTemplateWith20MB)->Unit(benchmark::kMillisecond)->Iterations(5);

// The deletions through the window, each once (they change the data), the question answered.
void BM_DeleteProfiles10000(benchmark::State &state)
{
    WMain window;
    zelt::bench::showWithPagesFilled(window);
    waitForOpeningStatistics(window);
    auto *list = window.control<zelt::ui::ListBox>(QStringLiteral("Tab3LBRecords"));
    for (auto _ : state) {
        state.PauseTiming();
        QItemSelection rows(list->model()->index(20000, 0), list->model()->index(29999, 0));
        list->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        FirstButtonAnswerer answers;
        state.ResumeTiming();
        Databases::TabUserProfilesDeleteRecords();
        state.counters["profiles_left"] = list->model()->rowCount();
    }
}
BENCHMARK(BM_DeleteProfiles10000)->Unit(benchmark::kMillisecond)->Iterations(1);

void deleteShown(benchmark::State &state, const QString &tabName, const QString &key, bool (*deletion)())
{
    WMain window;
    zelt::bench::showWithPagesFilled(window);
    waitForOpeningStatistics(window);
    Databases::setReplacementLanguagePicker([](QWidget *, const QString &) { return QStringLiteral("English"); });
    for (auto _ : state) {
        state.PauseTiming();
        Databases::RecordLoad(tabName, key);
        FirstButtonAnswerer answers;
        state.ResumeTiming();
        state.counters["deleted"] = deletion();
    }
    Databases::setReplacementLanguagePicker({});
}
BENCHMARK_CAPTURE(deleteShown, list_of_50000, QStringLiteral("TabLists"), QStringLiteral("Big"),
                  &Databases::TabListsDeleteRecord)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(deleteShown, language_of_50000, QStringLiteral("TabLanguages"), QStringLiteral("German"),
                  &Databases::TabLanguagesDeleteRecord)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return zelt::bench::runOverFilledDatabases(argc, argv, zelt::bench::fillReferenceData,
                                               zelt::bench::kReferenceDataFilled);
}
