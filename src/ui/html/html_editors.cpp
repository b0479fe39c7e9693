/*
 * Backs the editor tables: kNames holds each editor's names indexed by the Editor value, and a
 * static array holds each editor's registered window and body as QPointers. Name lookups scan
 * kEditors in order and compare a single column, and tool controls are found by object name,
 * prefix plus stem, below the registered window.
 */
#include "ui/html/html_editors.h"

#include "ui/common/controls.h"

#include <QWidget>

namespace zelt::ui::html {

namespace {

// Indexed by int(editor), so the rows must stay in the order of the Editor values.
const EditorNames kNames[] = {
    {"WMain", "Tab2", "WMain.Tab2TAMessageBodyHTML", "WMain.Tab2TPMailBodies"},
    {"WMain", "Tab7", "WMain.Tab7TAMessageBodyHTML", "WMain.Tab7TPMailBodies"},
    {"WMain", "Tab8", "WMain.Tab8TAMessageBodyHTML", "WMain.Tab8TPMailBodies"},
    {"WAddTemplate", "", "WAddTemplate.TAMessageBodyHTML", "WAddTemplate.TPMailBodies"},
    {"WAddScheduledMailing", "", "WAddScheduledMailing.TAMessageBodyHTML", "WAddScheduledMailing.TPMailBodies"},
};

// QPointer fields read nullptr once their widget is destroyed, so a closed dialog's registration
// empties itself.
struct Registration
{
    QPointer<QWidget> window;
    QPointer<TextArea> body;
};

Registration &registration(Editor editor)
{
    // Created on first use, one slot per entry of kEditors, all empty until registerEditor fills
    // them.
    static Registration registrations[std::size(kEditors)];
    return registrations[int(editor)];
}

// The member pointer chooses the compared column: find("WAddTemplate.TPMailBodies",
// &EditorNames::panel) returns Editor::AddTemplate.
std::optional<Editor> find(const QString &name, const char *EditorNames::*column)
{
    for (Editor editor : kEditors) {
        if (name == QLatin1String(editorNames(editor).*column))
            return editor;
    }
    return std::nullopt;
}

} // namespace

const EditorNames &editorNames(Editor editor)
{
    return kNames[int(editor)];
}

std::optional<Editor> editorOfTarget(const QString &name)
{
    return find(name, &EditorNames::target);
}

std::optional<Editor> editorOfPanel(const QString &name)
{
    return find(name, &EditorNames::panel);
}

QStringList toolControlStems()
{
    return {QStringLiteral("STLayoutHTML"),          QStringLiteral("BBFormatHTMLStructure"),
            QStringLiteral("BBFormatImportHTMLFile"), QStringLiteral("STHTMLInsert"),
            QStringLiteral("BBFormatInsertImage"),   QStringLiteral("BBFormatInsertLink"),
            QStringLiteral("BBFormatInsertTable"),   QStringLiteral("BBFormatInsertList"),
            QStringLiteral("BBFormatHTMLMenu"),      QStringLiteral("BBFormatColours"),
            QStringLiteral("BBFormatFonts"),         QStringLiteral("BBPreviewHTML")};
}

void registerEditor(Editor editor, QWidget *window, TextArea *htmlBody)
{
    registration(editor) = {window, htmlBody};
}

QWidget *editorWindow(Editor editor)
{
    return registration(editor).window;
}

TextArea *editorBody(Editor editor)
{
    return registration(editor).body;
}

QWidget *toolControl(Editor editor, const QString &stem)
{
    QWidget *window = editorWindow(editor);
    if (!window)
        return nullptr;
    // The dialogs have an empty prefix, so their name is the stem alone; on the templates page
    // "BBPreviewHTML" becomes "Tab7BBPreviewHTML".
    return window->findChild<QWidget *>(QLatin1String(editorNames(editor).prefix) + stem);
}

} // namespace zelt::ui::html
