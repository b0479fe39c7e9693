// The scheduler page: the record list's loads, the status sign, Reload and the tasks menu.

#include "ui/main/pages/page_scheduler.h"

#include "texts/say_project.h"
#include "ui/common/controls.h"
#include "ui/main/form_controls.h"
#include "ui/main/pages/page_tasks.h"
#include "ui/main/record_delete.h"
#include "ui/main/record_update.h"
#include "ui/main/wmain.h"

namespace zelt::ui {

namespace {

QString scheduledMailingKey(const ListBox &list, int modelRow)
{
    return list.records()->tag(modelRow, 0).toString();
}

bool deleteScheduledMailing()
{
    return Databases::TabSchedulerDeleteRecord();
}

page_tasks::FormTasksPage tasksPage()
{
    using page_tasks::FormTask;
    return {"Tab8",
            QStringLiteral("CurrentScheduledMailing/Attachments"),
            {{FormTask::Print, WMain::SayTab8BBTasksMenu1()},
             {FormTask::SaveAsTemplate, WMain::SayTab8BBTasksMenu2()},
             {FormTask::ExportAttachments, WMain::SayTab8BBTasksMenu3()},
             {FormTask::ValidateLinks, SayProject::ValidateLinks()},
             {FormTask::SendPreview, SayProject::SendPreview()}}};
}

} // namespace

RecordPageFlow PageScheduler::flow()
{
    return {{"TabScheduler", "Tab8CSignForm", "Tab8LBRecords", "Tab8TFRecordSubject", "Tab8STStatus", "Tab8BBUpdateRecord",
             "Tab8BBResetRecord"},
            "SelectedEntryTabScheduler",
            "DBKeyFieldTabScheduler",
            scheduledMailingKey,
            "Tab8BBDeleteRecord",
            deleteScheduledMailing,
            [this] { evaluateSign(); }};
}

// Required: subject, language, list, one of the two bodies and a complete date rule.
void PageScheduler::evaluateSign()
{
    const WMain &w = window();
    const bool absolute = form::isChecked(w, "Tab8RBAbsoluteDate");
    const bool relative = form::isChecked(w, "Tab8RBRelativeDate");
    const auto unchosen = [&w](const char *popup) { return form::popupText(w, popup).isEmpty(); };
    const bool missing =
        form::text(w, "Tab8TFRecordSubject").isEmpty() || unchosen("Tab8PMMailingLanguage") ||
        unchosen("Tab8PMMailingList") ||
        (form::text(w, "Tab8TAMessageBodyText").isEmpty() && form::text(w, "Tab8TAMessageBodyHTML").isEmpty()) ||
        (!absolute && !relative) || (absolute && (unchosen("Tab8PMDay") || unchosen("Tab8PMMonth"))) ||
        (relative && unchosen("Tab8PMDays"));
    m_sign = evaluateRecordSign(w, flow().names, missing);
}

bool PageScheduler::Tab8LBRecords_CellClick(int row, int, int, int)
{
    return recordListClick(window(), flow(), row);
}

void PageScheduler::Tab8LBRecords_KeyUp(const QString &key)
{
    recordListKeyUp(window(), flow(), key);
}

void PageScheduler::Tab8BBResetRecord_Action()
{
    recordReload(window(), flow());
}

void PageScheduler::Tab8BBUpdateRecord_Action()
{
    saveRecordForm(window(), QStringLiteral("TabScheduler"), [this] { evaluateSign(); });
}

void PageScheduler::Tab8BBTasks_Open()
{
    page_tasks::addFormTaskEntries(window(), tasksPage());
}

void PageScheduler::Tab8BBTasks_Action()
{
    page_tasks::runFormTask(window(), tasksPage(), [this] { evaluateSign(); });
}

} // namespace zelt::ui
