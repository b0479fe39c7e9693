#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

class QLineEdit;
class QWidget;

namespace zelt::ui {
class TextArea;
}

// The five mailing editors that carry an HTML tool bar, by fixed tables: each editor's window, control
// prefix, target name (its HTML body, as the GlobalGUI tools are told) and panel name (its body tab
// panel, as GlobalGUI::HTMLOptionsController is told). A name resolves only through these tables,
// compared in order; a name that is none of them addresses nothing.
//
// Each editor registers its window and HTML body when its tool bar is bound (HTMLToolBar::bind), so
// the tools reach the one instance of each window; an editor that is not registered (a dialog not
// open yet) receives nothing.
namespace zelt::ui::html {

enum class Editor
{
    MailingPage,         // WMain page 2
    TemplatesPage,       // WMain page 7
    SchedulerPage,       // WMain page 8
    AddTemplate,         // WAddTemplate
    AddScheduledMailing, // WAddScheduledMailing
};

struct EditorNames
{
    const char *window; // "WMain", "WAddTemplate", "WAddScheduledMailing"
    const char *prefix; // "Tab2", "Tab7", "Tab8", or "" in the dialogs
    const char *target; // "WMain.Tab2TAMessageBodyHTML" ...
    const char *panel;  // "WMain.Tab2TPMailBodies" ...
};

// The five editors in table order.
inline constexpr Editor kEditors[] = {Editor::MailingPage, Editor::TemplatesPage, Editor::SchedulerPage,
                                      Editor::AddTemplate, Editor::AddScheduledMailing};

const EditorNames &editorNames(Editor editor);
// The first editor whose target (panel) name equals name exactly; nothing for any other name.
std::optional<Editor> editorOfTarget(const QString &name);
std::optional<Editor> editorOfPanel(const QString &name);

// The stems of the twelve HTML tool controls, in the order they are switched:
// STLayoutHTML, BBFormatHTMLStructure, BBFormatImportHTMLFile, STHTMLInsert, BBFormatInsertImage, ...
QStringList toolControlStems();

// Records the editor's window and HTML body (replacing an earlier registration); both are watched, so
// a closed dialog drops out by itself.
void registerEditor(Editor editor, QWidget *window, TextArea *htmlBody);
// The registered window and HTML body, nullptr while none is registered.
QWidget *editorWindow(Editor editor);
TextArea *editorBody(Editor editor);
// One of the editor's twelve tool controls (prefix + stem, below its window), nullptr when missing.
QWidget *toolControl(Editor editor, const QString &stem);

} // namespace zelt::ui::html
