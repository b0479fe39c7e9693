// The lists page's tasks menu: a list merged into another, duplicated, given to every profile or taken
// from every profile.

#include "ui/main/pages/page_mailing_lists.h"

#include "app/generic_dialogues.h"
#include "platform/log.h"
#include "storage/contents/list_tasks.h"
#include "storage/databases.h"
#include "storage/date_time.h"
#include "texts/say1.h"
#include "texts/say_project.h"
#include "ui/common/controls.h"
#include "ui/common/record_pickers.h"
#include "ui/main/form_controls.h"
#include "ui/main/main_window_parts.h"
#include "ui/main/page_contents.h"
#include "ui/main/page_refresh.h"
#include "ui/main/pages/page_tasks.h"

#include <optional>

namespace zelt::ui {

namespace {

using storage::contents::WriteOutcome;

enum class ListTask
{
    Merge,
    Duplicate,
    SubscribeAll,
    RemoveAll,
};

// A question over the main window; false when answered with its second button, Cancel.
bool proceed(MainWindowParts &window, const QString &headline, const QString &message)
{
    return WGenericTwoButtonDialogue::ShowMe(&window.widget(), headline, message, Say1::Proceed(),
                                             Say1::Cancel())
               .toInt() != 2;
}

bool commandMailWarning(MainWindowParts &window)
{
    return proceed(window, SayProject::WindowImportantInformationHeadline(),
                   SayProject::WindowListGeneralWarningMessage());
}

// The task's questions and picker, in the menu's order for it; the label the picker gave (empty for
// the tasks without one), nothing when cancelled.
std::optional<QString> askFor(MainWindowParts &window, ListTask task)
{
    RecordPickers *pickers = recordPickers();
    switch (task) {
    case ListTask::Merge:
        if (!commandMailWarning(window))
            return std::nullopt;
        return pickers ? pickers->mergeList(&window.widget()) : std::nullopt;
    case ListTask::Duplicate:
        return pickers ? pickers->duplicateList(&window.widget()) : std::nullopt;
    case ListTask::SubscribeAll:
        if (!proceed(window, SayProject::WindowConfirmActionHeadline(),
                     SayProject::WindowSubscribeListToAllProfilesMessage()) ||
            !commandMailWarning(window))
            return std::nullopt;
        return QString();
    case ListTask::RemoveAll:
        if (!proceed(window, SayProject::WindowConfirmActionHeadline(),
                     SayProject::WindowUnsubscribeListFromAllProfilesMessage()) ||
            !commandMailWarning(window))
            return std::nullopt;
        return QString();
    }
    return std::nullopt;
}

WriteOutcome runTask(ListTask task, const QString &shown, const QString &picked)
{
    const QString taskTime = storage::sqlDateTimeNow();
    switch (task) {
    case ListTask::Merge:
        return storage::contents::mergeListSubscriptions(App::DBUserProfiles(), shown, picked, taskTime);
    case ListTask::Duplicate:
        return storage::contents::duplicateList(App::DBMailingLists(), App::DBUserProfiles(), shown, picked,
                                                taskTime);
    case ListTask::SubscribeAll:
        return storage::contents::subscribeAllProfiles(App::DBUserProfiles(), shown, taskTime);
    case ListTask::RemoveAll:
        break;
    }
    return storage::contents::removeAllSubscriptions(App::DBUserProfiles(), shown);
}

QString successText(ListTask task)
{
    switch (task) {
    case ListTask::Merge:
        return SayProject::StatusListMerged();
    case ListTask::Duplicate:
        return SayProject::StatusListDuplicated();
    case ListTask::SubscribeAll:
        return SayProject::StatusListAddedToAllProfiles();
    case ListTask::RemoveAll:
        break;
    }
    return SayProject::StatusListAllSubscriptionsRemoved();
}

// The pages that show subscriptions and lists read again; after a merge or a duplicate also the mailing
// page's list menu.
void refreshAfter(MainWindowParts &window, ListTask task)
{
    Databases::ContentsGet(false, true, true, false, false, false, true, true);
    if (task == ListTask::Merge || task == ListTask::Duplicate)
        refillPopup(window, "Tab2PMMailingList", App::DBMailingLists(), storage::contents::LabelTable::Lists,
                    false);
}

} // namespace

void PageMailingLists::Tab4BBTasks_Open()
{
    if (auto *tasks = window().control<MenuButton>(QStringLiteral("Tab4BBTasks"))) {
        for (const QString &entry : {WMainTexts::SayTab4BBTasksMenu1(), WMainTexts::SayTab4BBTasksMenu2(),
                                     WMainTexts::SayTab4BBTasksMenu3(), WMainTexts::SayTab4BBTasksMenu4()})
            tasks->addRow(entry);
    }
}

void PageMailingLists::Tab4BBTasks_Action()
{
    MainWindowParts &w = window();
    const int value = w.control<MenuButton>(QStringLiteral("Tab4BBTasks"))->menuValue();
    // The tasks write profiles and lists as a save does, so they wait for the same engines.
    page_tasks::runInTasksFrame(
        w, "Tab4",
        [&w, value] {
            if (value < 0 || value > int(ListTask::RemoveAll)) {
                form::repaintNow(w, "Tab4CSignForm");
                return;
            }
            const auto task = ListTask(value);
            const std::optional<QString> picked = askFor(w, task);
            if (!picked)
                return;
            form::setStatusText(w, "Tab4STStatus", SayProject::PleaseWaitDBAccess());
            const QString shown = w.DBStatus().text(QStringLiteral("DBKeyFieldTabLists"));
            const WriteOutcome outcome = runTask(task, shown, *picked);
            if (!outcome.ok) {
                MyLog::AddEntry(QStringLiteral("Error"),
                                QStringLiteral("WMain.Tab4BBTasks.Action: ") +
                                    storage::contents::failureText(outcome),
                                true);
                // A copy whose list was stored while its subscribers were not is a list the pages show.
                if (!outcome.committed.isEmpty())
                    refreshAfter(w, task);
                return;
            }
            refreshAfter(w, task);
            form::repaintNow(w, "Tab4CSignForm");
            form::setStatusText(w, "Tab4STStatus", successText(task));
        },
        engines::BusyTest::Save);
}

} // namespace zelt::ui
