#pragma once

#include "app/app.h"
#include "ui/main/mail_tasks.h"
#include "ui/main/record_page_pattern.h"
#include "ui/main/wmain_page.h"

namespace GlobalGUI {
class HTMLToolBar;
}

namespace zelt::ui {

// Page 7, Templates: the mailing templates and their editor.
// The handlers of the page's controls, bound by name when the window is built; each does nothing
// until the page's behaviour fills it in.
class PageTemplates : public WMainPage
{
    Q_OBJECT

public:
    using WMainPage::WMainPage;

    Q_INVOKABLE void Tab7BBDeleteRecord_Action();
    // Shows the add dialog (its open one brought to the front).
    Q_INVOKABLE void Tab7BBAddRecord_Action() { App::ShowWindow(QStringLiteral("WAddTemplate")); }
    // Sets the list's column headings.
    Q_INVOKABLE void Tab7LBRecords_Open();
    // Rows alternate grey and white; the list then draws the cell's text over it.
    Q_INVOKABLE bool Tab7LBRecords_CellBackgroundPaint(QPainter *g, const QRect &cell, int row, int)
    {
        return paintAlternateRow(g, cell, row);
    }
    Q_INVOKABLE bool Tab7LBRecords_CellClick(int row, int, int, int);
    Q_INVOKABLE void Tab7LBRecords_KeyUp(const QString &key);
    Q_INVOKABLE void Tab7BBTasks_Open();
    Q_INVOKABLE void Tab7BBTasks_Action();
    Q_INVOKABLE void Tab7BBFormatInsertTable_Action();
    Q_INVOKABLE void Tab7BBFormatInsertLink_Action();
    Q_INVOKABLE void Tab7BBFormatInsertImage_Action();
    Q_INVOKABLE void Tab7BBFormatHTMLMenu_Action();
    Q_INVOKABLE void Tab7BBFormatHTMLMenu_Open();
    Q_INVOKABLE void Tab7BBFormatImportHTMLFile_Action();
    Q_INVOKABLE void Tab7BBPreviewHTML_Action();
    Q_INVOKABLE void Tab7BBFormatHTMLStructure_Action();
    Q_INVOKABLE void Tab7BBFormatInsertList_Action();
    Q_INVOKABLE void Tab7BBFormatColours_Action();
    Q_INVOKABLE void Tab7BBFormatFonts_Action();
    Q_INVOKABLE void Tab7BBFormatFonts_Open();
    Q_INVOKABLE void Tab7BBResetRecord_Action();
    // Saves the form (the record pages' one Save routine).
    Q_INVOKABLE void Tab7BBUpdateRecord_Action();
    // "-" follows the selection; "+" and "-" change the working folder and the list together.
    Q_INVOKABLE void Tab7LBAttachments_Change();
    Q_INVOKABLE void Tab7BBAttachmentsAdd_Action();
    Q_INVOKABLE void Tab7BBAttachmentsDelete_Action();
    Q_INVOKABLE void Tab7TFRecordSubject_TextChange();
    // The command-tag menus of the subject and the two bodies.
    ZELT_COMMAND_TAG_MENU_HANDLERS(Tab7TFRecordSubject, m_menus.subject)
    Q_INVOKABLE void Tab7TFRecordLabel_TextChange();
    Q_INVOKABLE void Tab7TPMailBodies_Change();
    Q_INVOKABLE void Tab7TAMessageBodyText_TextChange();
    ZELT_COMMAND_TAG_MENU_HANDLERS(Tab7TAMessageBodyText, m_menus.text)
    Q_INVOKABLE void Tab7TAMessageBodyHTML_TextChange();
    ZELT_COMMAND_TAG_MENU_HANDLERS(Tab7TAMessageBodyHTML, m_menus.html)
    // Draws the sign of the last evaluation.
    Q_INVOKABLE void Tab7CSignForm_Paint(QPainter *g) { paintRecordSign(g, window(), values()); }

    // The status sign's evaluation: the form's state, its status line and Save and Reload.
    void evaluateSign();

    // Binds the page's HTML tool bar to its controls once they exist.
    void controlsBuilt() override;

private:
    // The page's record list, form and sign.
    static const RecordPageValues &values();

    // The command-tag menus (and on the scheduler page the list's selection keeping), once the controls exist.
    void installEditor();

    GlobalGUI::HTMLToolBar *m_htmlTools = nullptr;
    MailingTagMenus m_menus;
};

} // namespace zelt::ui
