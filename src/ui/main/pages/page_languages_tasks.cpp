// The languages page's system-mail editors' command-tag menus and its tasks menu: the default language,
// link validation of the shown system mail and its preview to the administrator.

#include "ui/main/pages/page_languages.h"

#include "platform/log.h"
#include "storage/contents/list_tasks.h"
#include "storage/databases.h"
#include "texts/say_project.h"
#include "ui/common/controls.h"
#include "ui/main/form_controls.h"
#include "ui/main/main_window_parts.h"
#include "ui/main/page_refresh.h"
#include "ui/main/pages/page_tasks.h"
#include "ui/main/record_load.h"

namespace zelt::ui {

namespace {

const QString kPrefix = QStringLiteral("Tab6");

// The subject (0) or body (1) field of the system mail on the shown tab page.
QString shownMailText(const MainWindowParts &window, int part)
{
    const auto *pages = window.control<TabPanel>(QStringLiteral("Tab6TPSystemMails"));
    const QList<SystemMailField> &fields = systemMailFields();
    const int field = 2 * (pages ? pages->value() : 0) + part;
    if (field < 0 || field >= fields.size())
        return QString();
    return form::text(window, (kPrefix + QLatin1String(fields.at(field).name)).toLatin1().constData());
}

enum class LanguageTask
{
    DefaultLanguage,
    ValidateLinks,
    SendPreview,
};

// The task's work; false when it ended early (refused, failed), so the shown language is not read back.
bool runTask(MainWindowParts &window, LanguageTask task)
{
    switch (task) {
    case LanguageTask::DefaultLanguage: {
        const storage::contents::WriteOutcome outcome = storage::contents::setDefaultLanguage(
            App::DBMailingLanguages(), window.DBStatus().text(QStringLiteral("DBKeyFieldTabLanguages")));
        if (!outcome.ok) {
            MyLog::AddEntry(
                QStringLiteral("Error"),
                QStringLiteral("WMain.Tab6BBTasks.Action: ") + storage::contents::failureText(outcome), true);
            return false;
        }
        Databases::ContentsGet(false, false, false, false, true, false, false, false);
        return true;
    }
    case LanguageTask::ValidateLinks:
        return validateLinks(&window.widget(), shownMailText(window, 1));
    case LanguageTask::SendPreview:
        // A system mail is text only, and its preview carries no attachments.
        return startSendPreview(
            &window.widget(), {shownMailText(window, 0), shownMailText(window, 1), std::nullopt}, QString());
    }
    return true;
}

} // namespace

const CommandTagMenu &PageLanguages::tagMenu(const char *field) const
{
    static const CommandTagMenu none;
    const auto found = m_tagMenus.constFind(QLatin1String(field));
    return found == m_tagMenus.constEnd() ? none : *found;
}

void PageLanguages::installTagMenus()
{
    for (const SystemMailField &field : systemMailFields()) {
        const QString name = kPrefix + QLatin1String(field.name);
        if (QWidget *control = window().control(name))
            m_tagMenus.insert(name, commandTagMenu(control, field.leftOut));
    }
}

void PageLanguages::Tab6BBTasks_Open()
{
    if (auto *tasks = window().control<MenuButton>(QStringLiteral("Tab6BBTasks"))) {
        for (const QString &entry : {WMainTexts::SayTab6BBTasksMenu1(), SayProject::ValidateLinks(),
                                     SayProject::SendPreviewActiveTab()})
            tasks->addRow(entry);
    }
}

void PageLanguages::Tab6BBTasks_Action()
{
    MainWindowParts &w = window();
    const int value = w.control<MenuButton>(QStringLiteral("Tab6BBTasks"))->menuValue();
    page_tasks::runInTasksFrame(w, "Tab6", [&w, value] {
        if (value >= 0 && value <= int(LanguageTask::SendPreview) && !runTask(w, LanguageTask(value)))
            return;
        // The shown language as stored: edits the task did not save are gone.
        Databases::RecordLoad(QStringLiteral("TabLanguages"),
                              w.DBStatus().text(QStringLiteral("DBKeyFieldTabLanguages")));
        form::repaintNow(w, "Tab6CSignForm");
        form::setStatusText(w, "Tab6STStatus", SayProject::StatusRecordUpdated());
    });
}

} // namespace zelt::ui
