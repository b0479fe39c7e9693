// The profiles page's tasks menu: six bulk tasks on the profiles marked in the record list, each run
// in the record pages' tasks frame and written in one transaction, the marked rows then rebuilt from
// what is stored and the shown profile reloaded.

#include "ui/main/pages/page_user_profiles.h"

#include "app/generic_dialogues.h"
#include "platform/app_state.h"
#include "platform/log.h"
#include "storage/contents/profile_tasks.h"
#include "storage/databases.h"
#include "storage/date_time.h"
#include "texts/say1.h"
#include "texts/say_project.h"
#include "ui/common/controls.h"
#include "ui/common/record_pickers.h"
#include "ui/main/form_controls.h"
#include "ui/main/main_window_parts.h"
#include "ui/main/pages/page_tasks.h"
#include "ui/main/record_load.h"

#include <algorithm>
#include <optional>

namespace zelt::ui {

namespace {

using storage::contents::ProfileTask;
using storage::contents::ProfileTaskChange;

// The menu's entries in their order; an entry's position is its task.
QStringList taskEntries()
{
    return {WMainTexts::SayTab3BBTasksMenu1(), WMainTexts::SayTab3BBTasksMenu2(),
            WMainTexts::SayTab3BBTasksMenu3(), WMainTexts::SayTab3BBTasksMenu4(),
            WMainTexts::SayTab3BBTasksMenu5(), WMainTexts::SayTab3BBTasksMenu6()};
}

bool confirmed(MainWindowParts &window, const QString &message)
{
    return WGenericTwoButtonDialogue::ShowMe(&window.widget(),
                                             SayProject::WindowImportantInformationHeadline(), message,
                                             Say1::Proceed(), Say1::Cancel())
               .toInt() != 2;
}

// A picker's answer put into the task; false when the picker was cancelled.
template <typename T> bool take(const std::optional<T> &answer, T &into)
{
    if (answer)
        into = *answer;
    return answer.has_value();
}

// The task of a menu position with what its own dialog chose; nothing when the dialog was cancelled.
std::optional<ProfileTaskChange> chooseTask(MainWindowParts &window, ProfileTask task)
{
    ProfileTaskChange change{.task = task};
    RecordPickers *pickers = recordPickers();
    switch (task) {
    case ProfileTask::ManageSubscriptions:
        if (!pickers || !take(pickers->userProfilesLists(&window.widget()), change.lists))
            return std::nullopt;
        break;
    case ProfileTask::ChangeLanguage:
        if (!pickers || !take(pickers->userProfilesLanguage(&window.widget()), change.language))
            return std::nullopt;
        break;
    case ProfileTask::ChangeStatus:
        if (!pickers || !take(pickers->userProfilesStatus(&window.widget()), change.status))
            return std::nullopt;
        break;
    case ProfileTask::ConfirmOptIns:
        if (!confirmed(window, SayProject::WindowResetOptInMessage()))
            return std::nullopt;
        break;
    case ProfileTask::RemoveOptIns:
        if (!confirmed(window, SayProject::WindowListGeneralWarningMessage()))
            return std::nullopt;
        break;
    case ProfileTask::ResetDeliverability:
        break;
    }
    return change;
}

// The model rows of the marked profiles, in ascending order.
QList<int> markedRows(const ListBox &list)
{
    QList<int> rows;
    for (int displayRow : list.selectedRows())
        rows.append(list.modelRow(displayRow));
    std::sort(rows.begin(), rows.end());
    return rows;
}

// One chosen entry inside the tasks frame: its dialog, the please-wait text, the writes, then the rows
// and the reloaded form with the result text.
void runTask(MainWindowParts &window, int entry)
{
    auto *list = window.control<ListBox>(QStringLiteral("Tab3LBRecords"));
    if (entry >= 0 && entry < taskEntries().size() && list) {
        const std::optional<ProfileTaskChange> change = chooseTask(window, ProfileTask(entry));
        if (!change)
            return;
        form::setStatusText(window, "Tab3STStatus", SayProject::PleaseWaitDBAccess());
        const QString taskTime = storage::sqlDateTimeNow();
        const QList<int> rows = markedRows(*list);
        RecordListModel *records = list->records();
        QStringList keys;
        keys.reserve(rows.size());
        for (int row : rows)
            keys.append(records->text(row, 1));

        const storage::contents::ProfileTaskOutcome outcome =
            storage::contents::runProfileTask(App::DBUserProfiles(), keys, *change, taskTime);
        if (!outcome.write.ok) {
            MyLog::AddEntry(QStringLiteral("Error"),
                            QStringLiteral("WMain.Tab3BBTasks.Action: ") + storage::contents::failureText(outcome.write),
                            true);
            return;
        }
        for (int row : rows) {
            const auto found = outcome.rows.constFind(records->text(row, 1));
            if (found != outcome.rows.constEnd())
                records->setRow(row, *found);
        }
    }
    // The shown profile as now stored; edits not saved are gone, as the question before warned.
    Databases::RecordLoad(QStringLiteral("TabUserProfiles"),
                          window.DBStatus().text(QStringLiteral("DBKeyFieldTabUserProfiles")));
    form::repaintNow(window, "Tab3CSignForm");
    if (entry >= 0 && entry < taskEntries().size())
        form::setStatusText(window, "Tab3STStatus", SayProject::ProfilesModified());
}

} // namespace

void PageUserProfiles::Tab3BBTasks_Open()
{
    if (auto *tasks = window().control<MenuButton>(QStringLiteral("Tab3BBTasks"))) {
        for (const QString &entry : taskEntries())
            tasks->addRow(entry);
    }
}

void PageUserProfiles::Tab3BBTasks_Action()
{
    MainWindowParts &w = window();
    const auto *tasks = w.control<MenuButton>(QStringLiteral("Tab3BBTasks"));
    const int entry = tasks ? tasks->menuValue() : -1;
    page_tasks::runInTasksFrame(w, "Tab3", [&w, entry] { runTask(w, entry); }, engines::BusyTest::Save);
}

} // namespace zelt::ui
