// The templates page: the record list's loads, the status sign, Reload and the tasks menu.

#include "ui/main/pages/page_templates.h"

#include "texts/say_project.h"
#include "ui/common/controls.h"
#include "ui/main/form_controls.h"
#include "ui/main/pages/page_tasks.h"
#include "ui/main/record_delete.h"
#include "ui/main/record_update.h"
#include "ui/main/wmain.h"

namespace zelt::ui {

namespace {

QString templateKey(const ListBox &list, int modelRow)
{
    return list.records()->text(modelRow, 1);
}

bool deleteTemplate()
{
    return Databases::TabTemplatesDeleteRecord();
}

page_tasks::FormTasksPage tasksPage()
{
    using page_tasks::FormTask;
    return {"Tab7",
            QStringLiteral("CurrentTemplate/Attachments"),
            {{FormTask::Print, WMain::SayTab7BBTasksMenu1()},
             {FormTask::ExportAttachments, WMain::SayTab7BBTasksMenu2()},
             {FormTask::ValidateLinks, SayProject::ValidateLinks()},
             {FormTask::SendPreview, SayProject::SendPreview()}}};
}

} // namespace

RecordPageFlow PageTemplates::flow()
{
    return {{"TabTemplates", "Tab7CSignForm", "Tab7LBRecords", "Tab7TFRecordLabel", "Tab7STStatus", "Tab7BBUpdateRecord",
             "Tab7BBResetRecord"},
            "SelectedEntryTabTemplates",
            "DBKeyFieldTabTemplates",
            templateKey,
            "Tab7BBDeleteRecord",
            deleteTemplate,
            [this] { evaluateSign(); }};
}

// Required: label, subject and one of the two bodies.
void PageTemplates::evaluateSign()
{
    const WMain &w = window();
    const bool missing = form::text(w, "Tab7TFRecordLabel").isEmpty() ||
                         form::text(w, "Tab7TFRecordSubject").isEmpty() ||
                         (form::text(w, "Tab7TAMessageBodyText").isEmpty() &&
                          form::text(w, "Tab7TAMessageBodyHTML").isEmpty());
    m_sign = evaluateRecordSign(w, flow().names, missing);
}

bool PageTemplates::Tab7LBRecords_CellClick(int row, int, int, int)
{
    return recordListClick(window(), flow(), row);
}

void PageTemplates::Tab7LBRecords_KeyUp(const QString &key)
{
    recordListKeyUp(window(), flow(), key);
}

void PageTemplates::Tab7BBResetRecord_Action()
{
    recordReload(window(), flow());
}

void PageTemplates::Tab7BBUpdateRecord_Action()
{
    saveRecordForm(window(), QStringLiteral("TabTemplates"), [this] { evaluateSign(); });
}

void PageTemplates::Tab7BBTasks_Open()
{
    page_tasks::addFormTaskEntries(window(), tasksPage());
}

void PageTemplates::Tab7BBTasks_Action()
{
    page_tasks::runFormTask(window(), tasksPage(), [this] { evaluateSign(); });
}

} // namespace zelt::ui
