#pragma once

#include "app/app.h"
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
    Q_INVOKABLE bool Tab7LBRecords_CellBackgroundPaint(QPainter *, const QRect &, int, int) { return false; }
    Q_INVOKABLE bool Tab7LBRecords_CellClick(int, int, int, int) { return false; }
    Q_INVOKABLE void Tab7LBRecords_KeyUp(const QString &key);
    Q_INVOKABLE void Tab7BBTasks_Open() {}
    Q_INVOKABLE void Tab7BBTasks_Action() {}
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
    Q_INVOKABLE void Tab7BBResetRecord_Action() {}
    // Saves the form (the record pages' one Save routine).
    Q_INVOKABLE void Tab7BBUpdateRecord_Action();
    Q_INVOKABLE void Tab7LBAttachments_Change() {}
    Q_INVOKABLE void Tab7BBAttachmentsAdd_Action() {}
    Q_INVOKABLE void Tab7BBAttachmentsDelete_Action() {}
    Q_INVOKABLE void Tab7TFRecordSubject_TextChange();
    Q_INVOKABLE bool Tab7TFRecordSubject_ContextualMenuAction(QAction *) { return false; }
    Q_INVOKABLE bool Tab7TFRecordSubject_ConstructContextualMenu(QMenu *, int, int) { return false; }
    Q_INVOKABLE void Tab7TFRecordLabel_TextChange();
    Q_INVOKABLE void Tab7TPMailBodies_Change();
    Q_INVOKABLE void Tab7TAMessageBodyText_TextChange();
    Q_INVOKABLE bool Tab7TAMessageBodyText_ConstructContextualMenu(QMenu *, int, int) { return false; }
    Q_INVOKABLE bool Tab7TAMessageBodyText_ContextualMenuAction(QAction *) { return false; }
    Q_INVOKABLE void Tab7TAMessageBodyHTML_TextChange();
    Q_INVOKABLE bool Tab7TAMessageBodyHTML_ConstructContextualMenu(QMenu *, int, int) { return false; }
    Q_INVOKABLE bool Tab7TAMessageBodyHTML_ContextualMenuAction(QAction *) { return false; }
    Q_INVOKABLE void Tab7CSignForm_Paint(QPainter *) {}

    // Binds the page's HTML tool bar to its controls once they exist.
    void controlsBuilt() override;

private:
    GlobalGUI::HTMLToolBar *m_htmlTools = nullptr;
};

} // namespace zelt::ui
