#pragma once

#include "ui/html/html_editors.h"

#include <QObject>
#include <QPointer>

class QLineEdit;
class QWidget;

namespace zelt::ui {
class TabPanel;
class TextArea;
} // namespace zelt::ui

namespace GlobalGUI {

// The HTML tool bar of one mailing editor, bound to that editor's controls: the twelve tool controls
// (prefix + stem below the window), its HTML body, its subject field and its body tab panel. The menus
// insert their snippets into that body; the tool buttons call the GlobalGUI tools with the editor's
// target name; Preview opens WPreviewHTML with the subject and the body, unchanged. The bar keeps no
// state between events and never changes the tools' enabled state.
//
// The main window's pages bind their bars without connecting (their layout binds the controls' events
// to the page handlers, which call the methods below). A dialog binds with connect = true: the bar
// fills the two menus now, connects every tool button and menu to its method, and the body tab
// panel's page changes to HTMLOptionsController (page 1 on, page 0 off).
class HTMLToolBar : public QObject
{
    Q_OBJECT

public:
    // Binds the bar of editor and registers the editor (window and HTML body) for the GlobalGUI tools.
    // The bar lives as long as window.
    static HTMLToolBar *bind(zelt::ui::html::Editor editor, QWidget *window, zelt::ui::TextArea *htmlBody,
                             QLineEdit *subject, zelt::ui::TabPanel *bodies, bool connect);

    zelt::ui::html::Editor editor() const { return m_editor; }
    // The editor's target name, "WMain.Tab2TAMessageBodyHTML" ...
    QString targetName() const;

    // Open handlers of the two menu buttons: append the 12 (7) row texts.
    void HTMLMenuOpen();
    void FontsOpen();
    // A row was chosen: its snippet replaces the body's selection; a value outside the menu inserts nothing.
    void HTMLMenuAction();
    void FontsAction();
    // The tool buttons: one GlobalGUI call with the target name; the result is ignored.
    void ImportHTMLFileAction();
    void InsertImageAction();
    void InsertLinkAction();
    void InsertTableAction();
    void InsertListAction();
    void HTMLStructureAction();
    void ColoursAction();
    // WPreviewHTML with the subject and the HTML body as they stand.
    void PreviewHTMLAction();

private:
    HTMLToolBar(zelt::ui::html::Editor editor, QWidget *window, zelt::ui::TextArea *htmlBody, QLineEdit *subject);
    QWidget *control(const char *stem) const;
    void connectControls(zelt::ui::TabPanel *bodies);
    void insertMenuRow(const char *button, QString (*snippet)(int row));

    zelt::ui::html::Editor m_editor;
    QPointer<QWidget> m_window;
    QPointer<zelt::ui::TextArea> m_body;
    QPointer<QLineEdit> m_subject;
};

} // namespace GlobalGUI
