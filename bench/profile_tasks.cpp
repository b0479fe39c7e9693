// The profiles page's bulk tasks with 100,000 profiles in real encrypted files of a temporary base
// folder, 10,000 of them marked; each profile holds two of 50 lists, one of them possibly pending.
//
//   profile_tasks [google benchmark flags]
//
// Measures: each of the six tasks below the window (the pass, one commit, the rows built), every run
// changing the marked profiles; and three tasks through the page's tasks menu with all 100,000 profiles
// listed and 10,000 rows marked (the frame, the writes, the rows rewritten, the form reloaded).

#include "main_window_shown.h"
#include "filled_databases_main.h"
#include "reference_data.h"

#include "platform/app_state.h"
#include "storage/contents/profile_tasks.h"
#include "storage/databases.h"
#include "storage/date_time.h"
#include "storage/sql/connection.h"
#include "ui/common/controls.h"
#include "ui/common/record_pickers.h"
#include "ui/main/form_controls.h"
#include "ui/main/record_load.h"
#include "ui/main/wmain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QMenu>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using namespace zelt::storage::contents;

using zelt::bench::kLists;
using zelt::bench::kProfiles;
using zelt::bench::profileAddress;

constexpr int kMarked = 10000;

// Every tenth profile.
QStringList markedKeys()
{
    QStringList keys;
    for (int i = 0; i < kProfiles; i += kProfiles / kMarked)
        keys.append(profileAddress(i));
    return keys;
}

bool fillDatabases()
{
    QRandomGenerator random(20240601);
    const QString date = QStringLiteral("2023-05-06 07:08:09");
    if (!zelt::bench::clearTables())
        return false;
    const QStringList lists = zelt::bench::addLists(kLists);
    for (const char *language : {"English", "German"})
        App::DBMailingLanguages().insertRecord(QStringLiteral("Languages"),
                                               {{QStringLiteral("Label"), QLatin1String(language)}});
    const char *states[] = {"OK", "OK", "OPTIN", "OPTOUT"};
    for (int i = 0; i < kProfiles; ++i) {
        const QString subscribed = lists.at(random.bounded(kLists)) + QLatin1Char(',') +
                                   QLatin1String(states[random.bounded(4)]) + QLatin1Char(',') + date +
                                   QLatin1Char('|') + lists.at(random.bounded(kLists)) + QStringLiteral(",OK,") +
                                   date + QLatin1Char('|');
        App::DBUserProfiles().insertRecord(QStringLiteral("UserProfiles"),
                                           zelt::bench::profileRecord(i, subscribed, QStringLiteral("English"), date));
    }
    return zelt::bench::commitTables();
}

// The task of a run: each run changes what the previous one wrote, so every marked profile is written.
ProfileTaskChange changeOfRun(ProfileTask task, int run)
{
    ProfileTaskChange change{.task = task};
    change.lists = run % 2 ? QStringList{QStringLiteral("List07")} : QStringList{QStringLiteral("List09")};
    change.language = QLatin1String(run % 2 ? "English" : "German");
    change.status = run % 2 ? 0 : 1;
    return change;
}

// Puts opt-ins back into the marked profiles (outside the measured time) for the opt-in tasks.
void addOptIns(const QStringList &keys, int run)
{
    const QString entry = QStringLiteral("Fresh%1,OPTIN,2023-05-06 07:08:09|").arg(run);
    for (const QString &key : keys)
        App::DBUserProfiles().execute(
            QStringLiteral("UPDATE UserProfiles SET SubscribedLists = SubscribedLists || ? WHERE EMailAddress = ?"),
            {entry, key});
    App::DBUserProfiles().commit();
}

void BM_TaskBelowWindow(benchmark::State &state)
{
    const auto task = ProfileTask(state.range(0));
    const QStringList keys = markedKeys();
    int run = 0;
    qint64 written = 0;
    for (auto _ : state) {
        ++run;
        if (task == ProfileTask::ConfirmOptIns || task == ProfileTask::RemoveOptIns) {
            state.PauseTiming();
            addOptIns(keys, run);
            state.ResumeTiming();
        }
        if (task == ProfileTask::ResetDeliverability) {
            state.PauseTiming();
            App::DBUserProfiles().execute(QStringLiteral("UPDATE UserProfiles SET Deliverability = '50'"));
            App::DBUserProfiles().commit();
            state.ResumeTiming();
        }
        const ProfileTaskOutcome outcome = runProfileTask(App::DBUserProfiles(), keys, changeOfRun(task, run),
                                                          zelt::storage::sqlDateTimeNow());
        if (!outcome.write.ok)
            state.SkipWithError(qPrintable(outcome.write.error));
        written = outcome.written;
    }
    state.counters["written"] = double(written);
}
BENCHMARK(BM_TaskBelowWindow)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(4);

class BenchPickers : public zelt::ui::RecordPickers
{
public:
    int run = 0;
    std::optional<QStringList> userProfilesLists(QWidget *) override
    {
        return changeOfRun(ProfileTask::ManageSubscriptions, run).lists;
    }
    std::optional<QString> userProfilesLanguage(QWidget *) override
    {
        return changeOfRun(ProfileTask::ChangeLanguage, run).language;
    }
    std::optional<int> userProfilesStatus(QWidget *) override { return changeOfRun(ProfileTask::ChangeStatus, run).status; }
    std::optional<QString> duplicateList(QWidget *) override { return std::nullopt; }
    std::optional<QString> mergeList(QWidget *) override { return std::nullopt; }
    std::optional<QString> replaceLanguage(QWidget *, const QString &) override { return std::nullopt; }
};

// Through the tasks menu with every profile listed and every tenth row marked.
void BM_TaskThroughMenu(benchmark::State &state)
{
    BenchPickers pickers;
    zelt::ui::setRecordPickers(&pickers);
    WMain window;
    zelt::bench::showWithPagesFilled(window);
    auto *list = window.control<zelt::ui::ListBox>(QStringLiteral("Tab3LBRecords"));
    Databases::RecordLoad(QStringLiteral("TabUserProfiles"), profileAddress(0));
    zelt::ui::form::repaintNow(window, "Tab3CSignForm");
    QItemSelection marked;
    for (int row = 0; row < list->model()->rowCount(); row += kProfiles / kMarked)
        marked.select(list->model()->index(row, 0), list->model()->index(row, 0));
    list->selectionModel()->select(marked, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    auto *tasks = window.control<zelt::ui::MenuButton>(QStringLiteral("Tab3BBTasks"));
    for (auto _ : state) {
        ++pickers.run;
        QElapsedTimer clock;
        clock.start();
        tasks->menu()->actions().at(int(state.range(0)))->trigger();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
    state.counters["listed"] = list->model()->rowCount();
    state.counters["marked"] = double(list->selectionModel()->selectedRows().size());
    zelt::ui::setRecordPickers(nullptr);
}
BENCHMARK(BM_TaskThroughMenu)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

} // namespace

int main(int argc, char **argv)
{
    return zelt::bench::runOverFilledDatabases(argc, argv, fillDatabases, "100,000 profiles and 50 lists");
}
