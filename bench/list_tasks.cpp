// The lists page's four tasks with a large data set: 100,000 profiles and 50 lists in real encrypted
// files of a temporary base folder; half the profiles hold the list "List01" (active, opt-in or
// opt-out), every profile one other list.
//
//   list_tasks [google benchmark flags]
//
// Measures each task below the window (merge List01 into List02, duplicate List01, subscribe every
// profile to List01, remove List01 from every profile), and the same four through the lists page's
// tasks menu on the main window with all 100,000 profiles listed (questions answered, pickers
// scripted), which adds the refill of the profiles, lists and scheduler pages. Before each round the
// profiles' subscriptions are put back as they were, outside the measured time.

#include "main_window_shown.h"
#include "first_button_answerer.h"
#include "filled_databases_main.h"
#include "reference_data.h"

#include "storage/contents/list_tasks.h"
#include "platform/app_state.h"
#include "storage/databases.h"
#include "storage/date_time.h"
#include "storage/sql/connection.h"
#include "ui/common/controls.h"
#include "ui/common/record_pickers.h"
#include "ui/main/record_load.h"
#include "ui/main/wmain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>

namespace {

using namespace zelt::storage::contents;

bool fillDatabases()
{
    if (!zelt::bench::clearTables())
        return false;
    const QStringList lists =
        zelt::bench::addLists(zelt::bench::kLists, {{QStringLiteral("InternalList"), QStringLiteral("FALSE")}});
    App::DBMailingLanguages().insertRecord(QStringLiteral("Languages"),
                                           {{QStringLiteral("Label"), QStringLiteral("English")},
                                            {QStringLiteral("DefaultLanguage"), QStringLiteral("TRUE")}});
    zelt::bench::addProfilesHalfOnList01(lists, [](int) { return QStringLiteral("English"); });
    // The subscriptions as filled, to put back before each round.
    App::DBUserProfiles().execute(
        QStringLiteral("CREATE TABLE Filled (ProfileRow INTEGER PRIMARY KEY, SubscribedLists TEXT)"));
    App::DBUserProfiles().execute(
        QStringLiteral("INSERT INTO Filled SELECT rowid, SubscribedLists FROM UserProfiles"));
    return zelt::bench::commitTables();
}

// Puts every profile's subscriptions back and removes the copies of earlier rounds.
void restore()
{
    App::DBUserProfiles().execute(
        QStringLiteral("UPDATE UserProfiles SET SubscribedLists = (SELECT SubscribedLists FROM Filled WHERE "
                       "ProfileRow = UserProfiles.rowid)"));
    App::DBUserProfiles().commit();
    App::DBMailingLists().execute(QStringLiteral("DELETE FROM Lists WHERE Label LIKE 'Copy%'"));
    App::DBMailingLists().commit();
}

qint64 holders(const QString &label)
{
    return App::DBUserProfiles().count(
        QStringLiteral("SELECT COUNT(*) FROM UserProfiles WHERE SubscribedLists LIKE ?"),
        {QStringLiteral("%") + label + QStringLiteral(",%")});
}

// One task below the window per round, from the filled data.
void runTask(benchmark::State &state, const std::function<WriteOutcome(int round)> &task)
{
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        restore();
        state.ResumeTiming();
        const WriteOutcome outcome = task(++round);
        if (!outcome.ok)
            state.SkipWithError(qPrintable(outcome.error));
    }
    state.counters["List01_holders_after"] = double(holders(QStringLiteral("List01")));
}

void BM_Merge(benchmark::State &state)
{
    runTask(state, [](int) {
        return mergeListSubscriptions(App::DBUserProfiles(), QStringLiteral("List01"),
                                      QStringLiteral("List02"), zelt::storage::sqlDateTimeNow());
    });
}
BENCHMARK(BM_Merge)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Duplicate(benchmark::State &state)
{
    runTask(state, [](int round) {
        return duplicateList(App::DBMailingLists(), App::DBUserProfiles(), QStringLiteral("List01"),
                             QStringLiteral("Copy%1").arg(round), zelt::storage::sqlDateTimeNow());
    });
}
BENCHMARK(BM_Duplicate)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SubscribeAll(benchmark::State &state)
{
    runTask(state, [](int) {
        return subscribeAllProfiles(App::DBUserProfiles(), QStringLiteral("List01"),
                                    zelt::storage::sqlDateTimeNow());
    });
}
BENCHMARK(BM_SubscribeAll)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RemoveAll(benchmark::State &state)
{
    runTask(state,
            [](int) { return removeAllSubscriptions(App::DBUserProfiles(), QStringLiteral("List01")); });
}
BENCHMARK(BM_RemoveAll)->Unit(benchmark::kMillisecond)->Iterations(5);

// ---- Through the tasks menu of the lists page

class CopyPicker : public zelt::ui::RecordPickers
{
public:
    std::optional<QStringList> userProfilesLists(QWidget *) override { return std::nullopt; }
    std::optional<QString> userProfilesLanguage(QWidget *) override { return std::nullopt; }
    std::optional<int> userProfilesStatus(QWidget *) override { return std::nullopt; }
    std::optional<QString> duplicateList(QWidget *) override
    {
        return QStringLiteral("Copy%1").arg(++copies);
    }
    std::optional<QString> mergeList(QWidget *) override { return QStringLiteral("List02"); }
    std::optional<QString> replaceLanguage(QWidget *, const QString &) override { return std::nullopt; }
    int copies = 100;
};

void BM_MenuTask(benchmark::State &state)
{
    const int entry = int(state.range(0));
    CopyPicker pickers;
    zelt::ui::setRecordPickers(&pickers);
    WMain window;
    zelt::bench::showWithPagesFilled(window);
    const FirstButtonAnswerer proceeder;
    auto *tasks = window.control<zelt::ui::MenuButton>(QStringLiteral("Tab4BBTasks"));
    for (auto _ : state) {
        state.PauseTiming();
        restore();
        Databases::RecordLoad(QStringLiteral("TabLists"), QStringLiteral("List01"));
        state.ResumeTiming();
        tasks->setMenuValue(entry);
        emit tasks->rowChosen(entry);
    }
    state.counters["profiles_listed"] =
        window.control<zelt::ui::ListBox>(QStringLiteral("Tab3LBRecords"))->model()->rowCount();
    state.counters["List01_holders_after"] = double(holders(QStringLiteral("List01")));
    zelt::ui::setRecordPickers(nullptr);
}
BENCHMARK(BM_MenuTask)->ArgName("entry")->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    const auto fill = [] {
        if (!fillDatabases())
            return false;
        std::printf("%lld profiles hold List01\n", holders(QStringLiteral("List01")));
        return true;
    };
    return zelt::bench::runOverFilledDatabases(argc, argv, fill, "100,000 profiles and 50 lists");
}
