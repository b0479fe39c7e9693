// The templates page: the record list's loads, the status sign, Reload and the tasks menu.

#include "ui/main/pages/page_templates.h"

#include "texts/say_project.h"
#include "ui/common/controls.h"
#include "ui/main/form_controls.h"
#include "ui/main/main_window_parts.h"
#include "ui/main/pages/page_tasks.h"
#include "ui/main/record_delete.h"

namespace zelt::ui {

namespace {

// Built anew on each call, so the menu's Open and Action read the same entry list; an entry's
// place here is the place runFormTask looks up. This page offers Print, ExportAttachments,
// ValidateLinks and SendPreview in that order, and no SaveAsTemplate entry. The working folder is
// the one, below Workspace, that the export task copies from.
page_tasks::FormTasksPage tasksPage()
{
    using page_tasks::FormTask;
    return {"Tab7",
            QStringLiteral("CurrentTemplate/Attachments"),
            {{FormTask::Print, WMainTexts::SayTab7BBTasksMenu1()},
             {FormTask::ExportAttachments, WMainTexts::SayTab7BBTasksMenu2()},
             {FormTask::ValidateLinks, SayProject::ValidateLinks()},
             {FormTask::SendPreview, SayProject::SendPreview()}}};
}

} // namespace

// Built once, on the first call, and shared by every handler of the page. Beside the two required
// fields, requiredMissing adds the rule that at least one of the two bodies must hold text.
const RecordPageValues &PageTemplates::values()
{
    // Required: label, subject and one of the two bodies.
    static const RecordPageValues values{
        .tabName = QStringLiteral("TabTemplates"),
        .page = storage::contents::RecordPage::Templates,
        .list = "Tab7LBRecords",
        .keyField = "Tab7TFRecordLabel",
        .required = {"Tab7TFRecordLabel", "Tab7TFRecordSubject"},
        .status = "Tab7STStatus",
        .sign = "Tab7CSignForm",
        .save = "Tab7BBUpdateRecord",
        .reset = "Tab7BBResetRecord",
        .deleteRecords = [] { return Databases::TabTemplatesDeleteRecord(); },
        .requiredMissing =
            [](const MainWindowParts &w) {
                // True only when both bodies are empty: a text body "Hi" with an empty HTML body
                // gives false, so the record counts as complete.
                return form::text(w, "Tab7TAMessageBodyText").isEmpty() &&
                       form::text(w, "Tab7TAMessageBodyHTML").isEmpty();
            },
        .deleteButton = "Tab7BBDeleteRecord",
    };
    return values;
}

void PageTemplates::evaluateSign()
{
    evaluateRecordSign(window(), values());
}

// Only the row matters; the column and the click position are not used. The return value tells the
// list whether the click was consumed.
bool PageTemplates::Tab7LBRecords_CellClick(int row, int, int, int)
{
    return recordListClick(window(), values(), row);
}

void PageTemplates::Tab7LBRecords_KeyUp(const QString &key)
{
    recordListKeyUp(window(), values(), key);
}

void PageTemplates::Tab7BBResetRecord_Action()
{
    reloadRecordPage(window(), values());
}

void PageTemplates::Tab7BBUpdateRecord_Action()
{
    saveRecordPage(window(), values());
}

void PageTemplates::Tab7BBTasks_Open()
{
    page_tasks::addFormTaskEntries(window(), tasksPage());
}

void PageTemplates::Tab7BBTasks_Action()
{
    // evaluateSign is passed as the frame's evaluate step, so the sign is evaluated again after
    // each task that did not end early; the lambda holds this page.
    page_tasks::runFormTask(window(), tasksPage(), [this] { evaluateSign(); });
}

} // namespace zelt::ui
