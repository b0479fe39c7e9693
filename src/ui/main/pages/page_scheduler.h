#pragma once

#include "app/app.h"
#include "ui/main/mail_tasks.h"
#include "ui/main/record_page_pattern.h"
#include "ui/main/wmain_page.h"

namespace GlobalGUI {
class HTMLToolBar;
}

namespace zelt::ui {

// Page 8, Scheduler: the scheduled mailings, their date rules and their editor.
// The handlers of the page's controls, bound by name when the window is built; each does nothing
// until the page's behaviour fills it in.
class PageScheduler : public WMainPage
{
    Q_OBJECT

public:
    using WMainPage::WMainPage;

    Q_INVOKABLE void Tab8BBDeleteRecord_Action();
    // Shows the add dialog (its open one brought to the front).
    Q_INVOKABLE void Tab8BBAddRecord_Action() { App::ShowWindow(QStringLiteral("WAddScheduledMailing")); }
    // "-" follows the selection; "+" and "-" change the working folder and the list together.
    Q_INVOKABLE void Tab8LBAttachments_Change();
    Q_INVOKABLE void Tab8BBAttachmentsAdd_Action();
    Q_INVOKABLE void Tab8BBAttachmentsDelete_Action();
    // Draws the sign of the last evaluation.
    Q_INVOKABLE void Tab8CSignForm_Paint(QPainter *g) { paintRecordSign(g, window(), values()); }
    Q_INVOKABLE void Tab8TPMailBodies_Change();
    Q_INVOKABLE void Tab8TAMessageBodyText_TextChange();
    // The command-tag menus of the subject and the two bodies.
    ZELT_COMMAND_TAG_MENU_HANDLERS(Tab8TAMessageBodyText, m_menus.text)
    Q_INVOKABLE void Tab8TAMessageBodyHTML_TextChange();
    ZELT_COMMAND_TAG_MENU_HANDLERS(Tab8TAMessageBodyHTML, m_menus.html)
    // Saves the form (the record pages' one Save routine).
    Q_INVOKABLE void Tab8BBUpdateRecord_Action();
    Q_INVOKABLE void Tab8BBResetRecord_Action();
    Q_INVOKABLE void Tab8BBFormatInsertTable_Action();
    Q_INVOKABLE void Tab8BBFormatInsertLink_Action();
    Q_INVOKABLE void Tab8BBFormatInsertImage_Action();
    Q_INVOKABLE void Tab8BBFormatHTMLMenu_Action();
    Q_INVOKABLE void Tab8BBFormatHTMLMenu_Open();
    Q_INVOKABLE void Tab8BBFormatImportHTMLFile_Action();
    Q_INVOKABLE void Tab8BBPreviewHTML_Action();
    Q_INVOKABLE void Tab8BBFormatHTMLStructure_Action();
    Q_INVOKABLE void Tab8BBFormatInsertList_Action();
    Q_INVOKABLE void Tab8BBFormatColours_Action();
    Q_INVOKABLE void Tab8BBFormatFonts_Action();
    Q_INVOKABLE void Tab8BBFormatFonts_Open();
    // Whether the scheduler runs.
    Q_INVOKABLE void Tab8STRecordStatistics_Open();
    Q_INVOKABLE void Tab8RBAbsoluteDate_Action();
    Q_INVOKABLE void Tab8RBRelativeDate_Action();
    Q_INVOKABLE void Tab8PMDays_Open();
    Q_INVOKABLE void Tab8PMDays_Change();
    Q_INVOKABLE void Tab8PMDay_Open();
    Q_INVOKABLE void Tab8PMDay_Change();
    Q_INVOKABLE void Tab8PMMonth_Open();
    Q_INVOKABLE void Tab8PMMonth_Change();
    Q_INVOKABLE void Tab8TFRecordSubject_TextChange();
    ZELT_COMMAND_TAG_MENU_HANDLERS(Tab8TFRecordSubject, m_menus.subject)
    // Fills the form from the chosen template (after a question when the form holds something).
    Q_INVOKABLE void Tab8PMMailingTemplate_Change();
    // The templates' labels.
    Q_INVOKABLE void Tab8PMMailingTemplate_Open();
    Q_INVOKABLE void Tab8PMMailingLanguage_Change();
    Q_INVOKABLE void Tab8BBTasks_Action();
    Q_INVOKABLE void Tab8BBTasks_Open();
    // Sets the list's column headings.
    Q_INVOKABLE void Tab8LBRecords_Open();
    // Rows alternate grey and white; the list then draws the cell's text over it.
    Q_INVOKABLE bool Tab8LBRecords_CellBackgroundPaint(QPainter *g, const QRect &cell, int row, int)
    {
        return paintAlternateRow(g, cell, row);
    }
    Q_INVOKABLE bool Tab8LBRecords_CellClick(int row, int, int, int);
    // Column 0 without a sort key of its own: by the year the scheduled mailing was made in.
    Q_INVOKABLE bool Tab8LBRecords_CompareRows(int row1, int row2, int column, int *result);
    Q_INVOKABLE void Tab8LBRecords_KeyUp(const QString &key);
    Q_INVOKABLE void Tab8PMMailingList_Change();

    // Binds the page's HTML tool bar to its controls once they exist.
    void controlsBuilt() override;

    // The status sign's evaluation: the form's state, its status line and Save and Reload.
    void evaluateSign();

private:
    // The page's record list, form and sign.
    static const RecordPageValues &values();
    void correctDay() const;
    // The command-tag menus (and on the scheduler page the list's selection keeping), once the controls exist.
    void installEditor();

    GlobalGUI::HTMLToolBar *m_htmlTools = nullptr;
    MailingTagMenus m_menus;
};

} // namespace zelt::ui
