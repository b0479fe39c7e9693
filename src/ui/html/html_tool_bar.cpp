/*
 * Wires one editor's HTML tool controls to actions by looking each control up by name under the
 * window, so the bar keeps no pointers to the tool controls themselves, only guarded pointers to
 * the window, the body and the subject. bind registers the editor and creates the bar, and
 * connectControls optionally fills the menus and hooks up the buttons, menus and tab panel. Menu
 * actions turn the chosen row into a snippet inserted at the body's selection. Tool buttons pass
 * the target name to GlobalGUI functions, and preview passes the subject and body text to a
 * preview window.
 */
#include "ui/html/html_tool_bar.h"

#include "app/app.h"
#include "ui/common/controls.h"
#include "ui/html/global_gui.h"
#include "ui/html/html_snippets.h"

#include <QAbstractButton>
#include <QLineEdit>

using zelt::ui::MenuButton;
using zelt::ui::TabPanel;
using zelt::ui::TextArea;
using zelt::ui::html::Editor;

namespace GlobalGUI {

// The window is the QObject parent, so Qt deletes the bar together with the window; the QPointer
// members become null if their widgets are destroyed first.
HTMLToolBar::HTMLToolBar(Editor editor, QWidget *window, TextArea *htmlBody, QLineEdit *subject)
    : QObject(window), m_editor(editor), m_window(window), m_body(htmlBody), m_subject(subject)
{
    setObjectName(QStringLiteral("HTMLToolBar"));
}

HTMLToolBar *HTMLToolBar::bind(Editor editor, QWidget *window, TextArea *htmlBody, QLineEdit *subject,
                               TabPanel *bodies, bool connect)
{
    // Registration happens before the bar exists, so the GlobalGUI tools can reach the editor even
    // when connect is false and nothing is wired.
    zelt::ui::html::registerEditor(editor, window, htmlBody);
    auto *bar = new HTMLToolBar(editor, window, htmlBody, subject);
    if (connect)
        bar->connectControls(bodies);
    return bar;
}

QString HTMLToolBar::targetName() const
{
    return QString::fromLatin1(zelt::ui::html::editorNames(m_editor).target);
}

QWidget *HTMLToolBar::control(const char *stem) const
{
    if (!m_window)
        return nullptr;
    // Child names are the editor's prefix followed by the stem, searched recursively under the
    // window. A destroyed window or an absent name gives null, which the callers' qobject_cast
    // passes on as null.
    return m_window->findChild<QWidget *>(QLatin1String(zelt::ui::html::editorNames(m_editor).prefix) +
                                          QLatin1String(stem));
}

void HTMLToolBar::connectControls(TabPanel *bodies)
{
    // The menus get their rows here, before their rowChosen signals are connected below.
    HTMLMenuOpen();
    FontsOpen();
    const struct
    {
        const char *stem;
        void (HTMLToolBar::*action)();
    } buttons[] = {
        {"BBFormatHTMLStructure", &HTMLToolBar::HTMLStructureAction},
        {"BBFormatImportHTMLFile", &HTMLToolBar::ImportHTMLFileAction},
        {"BBFormatInsertImage", &HTMLToolBar::InsertImageAction},
        {"BBFormatInsertLink", &HTMLToolBar::InsertLinkAction},
        {"BBFormatInsertTable", &HTMLToolBar::InsertTableAction},
        {"BBFormatInsertList", &HTMLToolBar::InsertListAction},
        {"BBFormatColours", &HTMLToolBar::ColoursAction},
        {"BBPreviewHTML", &HTMLToolBar::PreviewHTMLAction},
    };
    for (const auto &button : buttons) {
        // A stem that names no child, or names a child that is not a button, is skipped without a
        // message.
        if (auto *pushButton = qobject_cast<QAbstractButton *>(control(button.stem)))
            QObject::connect(pushButton, &QAbstractButton::clicked, this, button.action);
    }
    if (auto *menu = qobject_cast<MenuButton *>(control("BBFormatHTMLMenu")))
        QObject::connect(menu, &MenuButton::rowChosen, this, &HTMLToolBar::HTMLMenuAction);
    if (auto *menu = qobject_cast<MenuButton *>(control("BBFormatFonts")))
        QObject::connect(menu, &MenuButton::rowChosen, this, &HTMLToolBar::FontsAction);
    // Pages other than 0 and 1 are ignored. The panel name is copied into the lambda so that it
    // outlives this call.
    if (bodies) {
        const QString panel = QString::fromLatin1(zelt::ui::html::editorNames(m_editor).panel);
        QObject::connect(bodies, &TabPanel::valueChanged, this, [panel](int page) {
            if (page == 0 || page == 1)
                HTMLOptionsController(panel, page == 1);
        });
    }
}

void HTMLToolBar::HTMLMenuOpen()
{
    if (auto *menu = qobject_cast<MenuButton *>(control("BBFormatHTMLMenu"))) {
        for (const QString &row : zelt::ui::html::htmlTagsMenuRows())
            menu->addRow(row);
    }
}

void HTMLToolBar::FontsOpen()
{
    if (auto *menu = qobject_cast<MenuButton *>(control("BBFormatFonts"))) {
        for (const QString &row : zelt::ui::html::fontsMenuRows())
            menu->addRow(row);
    }
}

void HTMLToolBar::insertMenuRow(const char *button, QString (*snippet)(int row))
{
    auto *menu = qobject_cast<MenuButton *>(control(button));
    // Both the menu control and the body must still exist. The row index from menuValue goes to
    // snippet, and an empty snippet leaves the body untouched.
    if (!menu || !m_body)
        return;
    const QString text = snippet(menu->menuValue());
    if (!text.isEmpty())
        zelt::ui::html::insertAtSelection(m_body, text);
}

void HTMLToolBar::HTMLMenuAction()
{
    insertMenuRow("BBFormatHTMLMenu", &zelt::ui::html::htmlTagsMenuSnippet);
}

void HTMLToolBar::FontsAction()
{
    insertMenuRow("BBFormatFonts", &zelt::ui::html::fontsMenuSnippet);
}

void HTMLToolBar::ImportHTMLFileAction()
{
    HTMLBodyImportFile(targetName());
}

void HTMLToolBar::InsertImageAction()
{
    HTMLBodyInsertImage(targetName());
}

void HTMLToolBar::InsertLinkAction()
{
    HTMLBodyInsertLink(targetName());
}

void HTMLToolBar::InsertTableAction()
{
    HTMLBodyInsertTable(targetName());
}

void HTMLToolBar::InsertListAction()
{
    HTMLBodyInsertList(targetName());
}

void HTMLToolBar::HTMLStructureAction()
{
    HTMLBuildStructure(targetName());
}

void HTMLToolBar::ColoursAction()
{
    HTMLBodyColourPicker(targetName());
}

void HTMLToolBar::PreviewHTMLAction()
{
    // A destroyed subject field or body contributes an empty string, so the preview still opens.
    const QString subject = m_subject ? m_subject->text() : QString();
    const QString html = m_body ? m_body->toPlainText() : QString();
    App::ShowWindowWithTexts(QStringLiteral("WPreviewHTML"), {subject, html});
}

} // namespace GlobalGUI
