// The HTML tool bars of pages 2, 7 and 8: each page binds one tool bar to its own controls and forwards
// the bar's events to it; the body tab panel switches the tools with the page shown.
#include "ui/common/controls.h"
#include "ui/html/global_gui.h"
#include "ui/html/html_tool_bar.h"
#include "ui/main/main_window_parts.h"
#include "ui/main/pages/page_redidaza.h"
#include "ui/main/pages/page_scheduler.h"
#include "ui/main/pages/page_templates.h"

#include <QLineEdit>

using zelt::ui::html::Editor;

namespace zelt::ui {

namespace {

GlobalGUI::HTMLToolBar *bindPage(MainWindowParts &window, Editor editor, const QString &prefix,
                                 const char *subject)
{
    return GlobalGUI::HTMLToolBar::bind(
        editor, &window.widget(), window.control<TextArea>(prefix + QStringLiteral("TAMessageBodyHTML")),
        window.control<QLineEdit>(QLatin1String(subject)), nullptr, false);
}

// The body tab panel's page of the page's editor.
int bodiesPage(const MainWindowParts &window, const QString &prefix)
{
    const auto *panel = window.control<TabPanel>(prefix + QStringLiteral("TPMailBodies"));
    return panel ? panel->value() : -1;
}

// Page 0 switches the tools off; page 1 switches them on while the editor may be used.
void switchTools(const MainWindowParts &window, const QString &prefix, bool editable)
{
    const QString panel = QStringLiteral("WMain.") + prefix + QStringLiteral("TPMailBodies");
    const int page = bodiesPage(window, prefix);
    if (page == 0)
        GlobalGUI::HTMLOptionsController(panel, false);
    else if (page == 1 && editable)
        GlobalGUI::HTMLOptionsController(panel, true);
}

bool enabled(const MainWindowParts &window, const char *control)
{
    const QWidget *widget = window.control(QLatin1String(control));
    return widget && widget->isEnabled();
}

} // namespace

#define ZELT_HTML_TOOL_BAR_HANDLERS(Page, Tab)                                                               \
    void Page::Tab##BBFormatHTMLMenu_Open() { m_htmlTools->HTMLMenuOpen(); }                                 \
    void Page::Tab##BBFormatHTMLMenu_Action() { m_htmlTools->HTMLMenuAction(); }                             \
    void Page::Tab##BBFormatFonts_Open() { m_htmlTools->FontsOpen(); }                                       \
    void Page::Tab##BBFormatFonts_Action() { m_htmlTools->FontsAction(); }                                   \
    void Page::Tab##BBFormatImportHTMLFile_Action() { m_htmlTools->ImportHTMLFileAction(); }                 \
    void Page::Tab##BBFormatInsertImage_Action() { m_htmlTools->InsertImageAction(); }                       \
    void Page::Tab##BBFormatInsertLink_Action() { m_htmlTools->InsertLinkAction(); }                         \
    void Page::Tab##BBFormatInsertTable_Action() { m_htmlTools->InsertTableAction(); }                       \
    void Page::Tab##BBFormatInsertList_Action() { m_htmlTools->InsertListAction(); }                         \
    void Page::Tab##BBFormatHTMLStructure_Action() { m_htmlTools->HTMLStructureAction(); }                   \
    void Page::Tab##BBFormatColours_Action() { m_htmlTools->ColoursAction(); }                               \
    void Page::Tab##BBPreviewHTML_Action() { m_htmlTools->PreviewHTMLAction(); }

ZELT_HTML_TOOL_BAR_HANDLERS(PageRedidaza, Tab2)
ZELT_HTML_TOOL_BAR_HANDLERS(PageTemplates, Tab7)
ZELT_HTML_TOOL_BAR_HANDLERS(PageScheduler, Tab8)

void PageRedidaza::controlsBuilt()
{
    m_htmlTools = bindPage(window(), Editor::MailingPage, QStringLiteral("Tab2"), "Tab2TFSubject");
    installComposition();
}

void PageTemplates::controlsBuilt()
{
    m_htmlTools = bindPage(window(), Editor::TemplatesPage, QStringLiteral("Tab7"), "Tab7TFRecordSubject");
    installEditor();
    installRecordSign(window(), values());
}

void PageScheduler::controlsBuilt()
{
    m_htmlTools = bindPage(window(), Editor::SchedulerPage, QStringLiteral("Tab8"), "Tab8TFRecordSubject");
    installEditor();
    installRecordSign(window(), values());
}

void PageRedidaza::Tab2TPMailBodies_Change()
{
    switchTools(window(), QStringLiteral("Tab2"), true);
}

// On the templates page the tools come on only while a template is loaded.
void PageTemplates::Tab7TPMailBodies_Change()
{
    switchTools(window(), QStringLiteral("Tab7"), enabled(window(), "Tab7TFRecordLabel"));
}

// On the scheduler page only while a scheduled mailing is loaded.
void PageScheduler::Tab8TPMailBodies_Change()
{
    switchTools(window(), QStringLiteral("Tab8"), enabled(window(), "Tab8TFRecordSubject"));
}

} // namespace zelt::ui
