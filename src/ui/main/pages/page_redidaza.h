#pragma once

#include "ui/main/mail_tasks.h"
#include "ui/main/wmain_page.h"

#include <functional>
#include <memory>

namespace GlobalGUI {
class HTMLToolBar;
// Counts the recipients of the mailing page's chosen list and language into its statistics line and
// "MailingHasRecipients"; with either not chosen nothing changes.
void GetMailingRecipients();
}

namespace zelt::ui {

class AttachmentList;

// Page 2, Redidaza: composing and sending a mailing.
// The handlers of the page's controls, bound by name when the window is built; each does nothing
// until the page's behaviour fills it in.
class PageRedidaza : public WMainPage
{
    Q_OBJECT

public:
    using WMainPage::WMainPage;

    Q_INVOKABLE void Tab2BBFormatImportHTMLFile_Action();
    Q_INVOKABLE void Tab2BBFormatHTMLMenu_Action();
    Q_INVOKABLE void Tab2BBFormatHTMLMenu_Open();
    Q_INVOKABLE void Tab2BBFormatInsertList_Action();
    Q_INVOKABLE void Tab2BBFormatInsertTable_Action();
    Q_INVOKABLE void Tab2BBFormatInsertLink_Action();
    Q_INVOKABLE void Tab2BBFormatInsertImage_Action();
    Q_INVOKABLE void Tab2BBPreviewHTML_Action();
    Q_INVOKABLE void Tab2BBFormatHTMLStructure_Action();
    Q_INVOKABLE void Tab2BBFormatColours_Action();
    Q_INVOKABLE void Tab2BBFormatFonts_Open();
    Q_INVOKABLE void Tab2BBFormatFonts_Action();
    Q_INVOKABLE void Tab2TFSubject_TextChange();
    ZELT_COMMAND_TAG_MENU_HANDLERS(Tab2TFSubject, m_subjectMenu)
    Q_INVOKABLE void Tab2PMMailingLanguage_Change();
    Q_INVOKABLE void Tab2PMMailingTemplate_Change();
    Q_INVOKABLE void Tab2LBAttachments_Change();
    Q_INVOKABLE void Tab2BBAttachmentsAdd_Action();
    Q_INVOKABLE void Tab2BBAttachmentsDelete_Action();
    Q_INVOKABLE void Tab2TPMailBodies_Change();
    Q_INVOKABLE void Tab2TAMessageBodyText_TextChange();
    ZELT_COMMAND_TAG_MENU_HANDLERS(Tab2TAMessageBodyText, m_textMenu)
    Q_INVOKABLE void Tab2TAMessageBodyHTML_TextChange();
    ZELT_COMMAND_TAG_MENU_HANDLERS(Tab2TAMessageBodyHTML, m_htmlMenu)
    Q_INVOKABLE void Tab2BBMailingReset_Action();
    Q_INVOKABLE void Tab2BBRedidazAend_Action();
    Q_INVOKABLE void Tab2BBRedidazAaveAsTemplate_Action();
    Q_INVOKABLE void Tab2CSignForm_Paint(QPainter *g);
    Q_INVOKABLE void Tab2STStatistics_Open();
    Q_INVOKABLE void Tab2PMMailingList_Change();
    Q_INVOKABLE void Tab2BBTasks_Open();
    Q_INVOKABLE void Tab2BBTasks_Action();

    // Binds the page's HTML tool bar to its controls once they exist.
    void controlsBuilt() override;

    // The status sign's evaluation: the status line, its colour and the four action buttons from the
    // form; the sign then only draws the colour found here. Never touches a database.
    void evaluateSign();

    // The end of a run sent from this page: the page is emptied (its attachments and unsaved mark
    // included) only while it still holds the mailing that went. Any edit since the send started, even
    // one undone again, keeps the page, its attachments and its unsaved mark as they are.
    void sentMailingEnded();

private:
    // The command-tag menus and the attachment list, once the controls exist.
    void installComposition();
    // An edit of the form: counted, the unsaved mark set and the sign evaluated at once.
    void markEdited();
    // Whether the form has been edited since the last send started.
    bool editedSinceSend() const { return m_edits != m_editsAtSend; }

    // A field's command-tag menu: what builds it and what a chosen entry does.
    using TagMenu = CommandTagMenu;
    TagMenu m_subjectMenu, m_textMenu, m_htmlMenu;

    GlobalGUI::HTMLToolBar *m_htmlTools = nullptr;
    std::shared_ptr<AttachmentList> m_attachments;
    bool m_signReady = false;
    // Every edit of the form counts here; the count when the last send took the form.
    quint64 m_edits = 0;
    quint64 m_editsAtSend = 0;
};

} // namespace zelt::ui
