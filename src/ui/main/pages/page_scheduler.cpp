// The scheduler page: the record list's loads, the status sign, Reload and the tasks menu.

#include "ui/main/pages/page_scheduler.h"

#include "texts/say_project.h"
#include "ui/common/controls.h"
#include "ui/main/form_controls.h"
#include "ui/main/main_window_parts.h"
#include "ui/main/pages/page_tasks.h"
#include "ui/main/record_delete.h"

namespace zelt::ui {

namespace {

// The tasks menu of the "Tab8" form, with its attachments under
// "CurrentScheduledMailing/Attachments". The menu's row index selects an entry by its position
// here, so the order of this list is the order of the menu rows and of the tasks they run.
page_tasks::FormTasksPage tasksPage()
{
    using page_tasks::FormTask;
    return {"Tab8",
            QStringLiteral("CurrentScheduledMailing/Attachments"),
            {{FormTask::Print, WMainTexts::SayTab8BBTasksMenu1()},
             {FormTask::SaveAsTemplate, WMainTexts::SayTab8BBTasksMenu2()},
             {FormTask::ExportAttachments, WMainTexts::SayTab8BBTasksMenu3()},
             {FormTask::ValidateLinks, SayProject::ValidateLinks()},
             {FormTask::SendPreview, SayProject::SendPreview()}}};
}

} // namespace

// Built once, on the first call, as a function-local static; every handler gets a reference to the
// same object.
const RecordPageValues &PageScheduler::values()
{
    // Required: subject, language, list, one of the two bodies and a complete date rule.
    static const RecordPageValues values{
        .tabName = QStringLiteral("TabScheduler"),
        .page = storage::contents::RecordPage::Scheduler,
        .list = "Tab8LBRecords",
        .keyField = "Tab8TFRecordSubject",
        .required = {"Tab8TFRecordSubject", "Tab8PMMailingLanguage", "Tab8PMMailingList"},
        .status = "Tab8STStatus",
        .sign = "Tab8CSignForm",
        .save = "Tab8BBUpdateRecord",
        .reset = "Tab8BBResetRecord",
        .deleteRecords = [] { return Databases::TabSchedulerDeleteRecord(); },
        .requiredMissing =
            [](const MainWindowParts &w) {
                // True when both bodies are empty, when neither date kind is checked, when
                // absolute is checked with Day or Month unchosen, or when relative is checked with
                // Days unchosen. Example: absolute checked, Day chosen, Month empty → missing.
                const bool absolute = form::isChecked(w, "Tab8RBAbsoluteDate");
                const bool relative = form::isChecked(w, "Tab8RBRelativeDate");
                const auto unchosen = [&w](const char *popup) { return form::popupText(w, popup).isEmpty(); };
                return (form::text(w, "Tab8TAMessageBodyText").isEmpty() &&
                        form::text(w, "Tab8TAMessageBodyHTML").isEmpty()) ||
                       (!absolute && !relative) || (absolute && (unchosen("Tab8PMDay") || unchosen("Tab8PMMonth"))) ||
                       (relative && unchosen("Tab8PMDays"));
            },
        .deleteButton = "Tab8BBDeleteRecord",
    };
    return values;
}

void PageScheduler::evaluateSign()
{
    // The shared record-page evaluation, run on this page's controls.
    evaluateRecordSign(window(), values());
}

// Only the row is used; the result is the shared click routine's own.
bool PageScheduler::Tab8LBRecords_CellClick(int row, int, int, int)
{
    return recordListClick(window(), values(), row);
}

void PageScheduler::Tab8LBRecords_KeyUp(const QString &key)
{
    recordListKeyUp(window(), values(), key);
}

void PageScheduler::Tab8BBResetRecord_Action()
{
    // Reset reloads the stored record into the form.
    reloadRecordPage(window(), values());
}

void PageScheduler::Tab8BBUpdateRecord_Action()
{
    saveRecordPage(window(), values());
}

void PageScheduler::Tab8BBTasks_Open()
{
    // Fills the Tasks menu each time it opens.
    page_tasks::addFormTaskEntries(window(), tasksPage());
}

void PageScheduler::Tab8BBTasks_Action()
{
    // After a task that ended normally, the sign is evaluated again through the given callback.
    page_tasks::runFormTask(window(), tasksPage(), [this] { evaluateSign(); });
}

} // namespace zelt::ui
