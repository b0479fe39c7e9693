// Page 2, composing and sending a mailing: the form's marks and status sign, the recipient count, the
// template loader, the attachments, the command-tag menus, the tasks and "Send mailing now !".
#include "ui/main/pages/page_redidaza.h"

#include "app/app.h"
#include "app/generic_dialogues.h"
#include "engines/send_mailing/recipients.h"
#include "mail/command_tags.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "storage/contents/page_rows.h"
#include "storage/databases.h"
#include "storage/sql/connection.h"
#include "texts/composition.h"
#include "texts/say1.h"
#include "texts/say_project.h"
#include "ui/common/controls.h"
#include "ui/main/attachment_list.h"
#include "ui/main/form_controls.h"
#include "ui/main/mail_tasks.h"
#include "ui/main/main_window_parts.h"
#include "ui/main/page_contents.h"
#include "ui/main/save_as_template.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <utility>

namespace zelt::ui {

namespace {

// Suffix for this page's keys in the window's status store; with "UnsavedActions" in front, it
// forms the page's unsaved flag.
const QString kTab = QStringLiteral("TabMailing");
// Status key of the recipient flag. GetMailingRecipients writes it under the same name spelled
// out, and evaluateSign reads it before it allows sending.
const QString kHasRecipients = QStringLiteral("MailingHasRecipients");
// The sign's fill and the status text take the green pair when the form is ready to send, and the
// blue pair otherwise.
const QColor kBlueSign(120, 152, 255);
const QColor kGreenSign(178, 243, 226);
const QColor kBlueText(22, 62, 255);
const QColor kGreenText(0, 194, 144);

QString stagingFolder()
{
    // One folder for the draft's attachments, shared by the attachment list, the send and the
    // preview.
    return platform::workspaceFolder() + QStringLiteral("/NewMailing/Attachments");
}

bool chosen(const MainWindowParts &window, const char *popup)
{
    // A missing pop-up counts as not chosen, as does index -1.
    const auto *menu = window.control<QComboBox>(QString::fromLatin1(popup));
    return menu && menu->currentIndex() >= 0;
}

bool bodyEmpty(const MainWindowParts &window, const char *area)
{
    const auto *body = window.control<QPlainTextEdit>(QString::fromLatin1(area));
    // A missing text area counts as empty.
    return !body || body->document()->isEmpty();
}

// The archive page's row of a new mailing, read back by its key as the refill reads it, and its count.
void showArchived(const MainWindowParts &window, const QString &identifier)
{
    sql::Connection &archive = App::DBMailArchive();
    sql::RecordSet row = archive.select(
        QStringLiteral("SELECT Identifier,Subject,Attachments,TargetList,Language,MailingOrigin,RedidazAtatus,"
                       "AdditionDate FROM Archive WHERE Identifier = ?"),
        {identifier});
    auto *list = window.control<ListBox>(QStringLiteral("Tab5LBRecords"));
    // A failed query or a missing row is logged and nothing is appended; the count below is
    // refreshed either way.
    if (archive.hasError() || row.eof()) {
        MyLog::AddEntry(QStringLiteral("Error"),
                        QStringLiteral("WMain.Tab2BBRedidazAend.Action: the new mailing ") + identifier +
                            QStringLiteral(" could not be read back: ") + storage::contents::engineError(archive),
                        false);
    } else if (list) {
        // The new row is numbered one past the rows already listed, so 12 rows shown gives number
        // 13. Its attachments flag comes from isAttachmentVolume on the stored Attachments value.
        list->records()->appendRow(storage::contents::archiveRow(
            list->records()->rowCount() + 1,
            storage::contents::ArchiveRowValues{
                row.field(QStringLiteral("Identifier")), row.field(QStringLiteral("Subject")),
                row.field(QStringLiteral("TargetList")), row.field(QStringLiteral("Language")),
                row.field(QStringLiteral("MailingOrigin")), row.field(QStringLiteral("RedidazAtatus")),
                row.field(QStringLiteral("AdditionDate")),
                storage::contents::isAttachmentVolume(row.value(QStringLiteral("Attachments")))}));
    }
    const qint64 count = archive.count(QStringLiteral("SELECT COUNT(*) FROM Archive"));
    // A negative count is taken as a failed query and leaves the label as it was.
    if (count >= 0)
        form::setText(window, "Tab5STDBContents", countLabelText(count));
}

} // namespace

void PageRedidaza::installComposition()
{
    // The list is shared by the attachment handlers, template loading and nothing else here; each
    // of those checks it for null first.
    m_attachments = std::make_shared<AttachmentList>(
        window().control<ListBox>(QStringLiteral("Tab2LBAttachments")), stagingFolder(), &window().widget());

    // The shared menus, kept here and reached through the fields' bound handlers.
    m_subjectMenu = commandTagMenu(window().control(QStringLiteral("Tab2TFSubject")), mailingSubjectLeftOut());
    // Both bodies get the same kind of menu; each pointer names the field the menu is kept in.
    const std::pair<const char *, TagMenu *> bodies[] = {{"Tab2TAMessageBodyText", &m_textMenu},
                                                         {"Tab2TAMessageBodyHTML", &m_htmlMenu}};
    // Besides the command tags, each body menu gets an empty-labelled entry whose action does
    // nothing, then the body's own command-block entry.
    for (const auto &[name, menu] : bodies) {
        auto *body = window().control<TextArea>(QString::fromLatin1(name));
        // A missing body area leaves its menu unset.
        if (!body)
            continue;
        *menu = commandTagMenu(body, mailingBodyLeftOut(), {{QString(), [] {}}, commandBlockEntry(body)});
    }
}

void PageRedidaza::markEdited()
{
    // This is the counter that Tab2BBRedidazAend_Action copies into m_editsAtSend, so a running
    // send can tell later edits from its own mailing.
    ++m_edits;
    // Sets the key UnsavedActionsTabMailing and judges the sign again on every edit.
    window().DBStatus().set(QStringLiteral("UnsavedActions") + kTab, true);
    evaluateSign();
}

void PageRedidaza::evaluateSign()
{
    const MainWindowParts &w = window();
    const bool listChosen = chosen(w, "Tab2PMMailingList");
    const bool languageChosen = chosen(w, "Tab2PMMailingLanguage");
    const QString subject = form::text(w, "Tab2TFSubject");
    // Asked of the documents, not their texts: a keystroke in a large body copies nothing.
    const bool textEmpty = bodyEmpty(w, "Tab2TAMessageBodyText");
    const bool htmlEmpty = bodyEmpty(w, "Tab2TAMessageBodyHTML");

    // Empty means nothing at all has been entered; complete means a subject plus at least one
    // body. For example, subject "Hi", an empty text body and a filled HTML body give not empty
    // and complete: Save as template and Tasks turn on, while Send stays off until a list, a
    // language and recipients are there.
    const bool empty = !listChosen && !languageChosen && subject.isEmpty() && textEmpty && htmlEmpty;
    const bool complete = !subject.isEmpty() && (!textEmpty || !htmlEmpty);
    const auto *statistics = w.control<QLabel>(QStringLiteral("Tab2STStatistics"));
    // A statistics text that starts with the digit 0 counts as no recipients; without the label,
    // this check does not block.
    const bool countNotZero = !statistics || !statistics->text().startsWith(QLatin1Char('0'));
    // Ready needs every condition at once; the recipient flag comes from the last recount.
    m_signReady = !empty && w.DBStatus().boolean(kHasRecipients) && listChosen && languageChosen &&
                  countNotZero && complete;

    if (auto *status = w.control<QLabel>(QStringLiteral("Tab2STStatus"))) {
        QPalette palette = status->palette();
        palette.setColor(QPalette::WindowText, m_signReady ? kGreenText : kBlueText);
        status->setPalette(palette);
        status->setText(m_signReady ? SayProject::StatusRedidazaReadyToSend()
                                    : SayProject::StatusRedidazaFormInitial());
    }
    form::setEnabled(w, {"Tab2BBRedidazAaveAsTemplate", "Tab2BBTasks"}, !empty && complete);
    // Send is enabled exactly when the sign is green, while Reset only needs something entered.
    form::setEnabled(w, {"Tab2BBRedidazAend"}, m_signReady);
    form::setEnabled(w, {"Tab2BBMailingReset"}, !empty);
    // Asks the sign to repaint, so Tab2CSignForm_Paint draws it from the new m_signReady.
    if (QWidget *sign = w.control(QStringLiteral("Tab2CSignForm")))
        sign->update();
}

void PageRedidaza::Tab2CSignForm_Paint(QPainter *g)
{
    // The fill comes first and the border after, so the grey outline around the fill stays visible
    // on every side.
    g->fillRect(QRect(1, 1, 39, 19), m_signReady ? kGreenSign : kBlueSign);
    g->setPen(QColor(160, 160, 160));
    g->setBrush(Qt::NoBrush);
    g->drawRect(QRect(0, 0, 39, 19));
}

void PageRedidaza::Tab2TFSubject_TextChange()
{
    markEdited();
}

void PageRedidaza::Tab2TAMessageBodyText_TextChange()
{
    markEdited();
}

void PageRedidaza::Tab2TAMessageBodyHTML_TextChange()
{
    markEdited();
}

void PageRedidaza::Tab2PMMailingList_Change()
{
    // Recounted before the mark, so evaluateSign already sees the new count and the new recipient
    // flag.
    GlobalGUI::GetMailingRecipients();
    markEdited();
}

void PageRedidaza::Tab2PMMailingLanguage_Change()
{
    GlobalGUI::GetMailingRecipients();
    markEdited();
}

void PageRedidaza::Tab2STStatistics_Open()
{
    // The label opens with the zero-count line until a list and a language are chosen and
    // recounted.
    form::setText(window(), "Tab2STStatistics", texts::recipientCountLine(0));
}

void PageRedidaza::Tab2BBMailingReset_Action()
{
    // Only the answer "1", the first button, goes on; any other answer leaves the form as it is.
    if (WGenericTwoButtonDialogue::ShowMe(
            &window().widget(), SayProject::FormConfirmResetHeadline(), SayProject::FormConfirmResetMessage(),
            SayProject::ButtonConfirmProceed(), Say1::Cancel()) != QLatin1String("1"))
        return;
    // After the reset, evaluateSign sets the sign and the buttons for the reset form.
    Databases::ContentsReset(QStringLiteral("TabMailingComplete"));
    evaluateSign();
}

void PageRedidaza::Tab2BBRedidazAaveAsTemplate_Action()
{
    QWidget *button = window().control(QStringLiteral("Tab2BBRedidazAaveAsTemplate"));
    if (button) {
        // Disabled and repainted at once, so the button looks off while the save runs.
        button->setEnabled(false);
        button->repaint();
    }
    const std::optional<QString> label = Databases::SaveMailingAsTemplate(QStringLiteral("WMain.TabMailing"));
    // On success the page counts as saved and the status names the stored template; the button
    // stays off until evaluateSign turns it on again.
    if (label) {
        window().DBStatus().set(QStringLiteral("UnsavedActions") + kTab, false);
        form::setStatus(window().control<QLabel>(QStringLiteral("Tab2STStatus")), kBlueText,
                        texts::templateSavedLine(*label));
        return;
    }
    // Nothing was stored, so the page stays unsaved and the button is enabled again.
    window().DBStatus().set(QStringLiteral("UnsavedActions") + kTab, true);
    if (button)
        button->setEnabled(true);
}

void PageRedidaza::Tab2PMMailingTemplate_Change()
{
    auto *popup = window().control<QComboBox>(QStringLiteral("Tab2PMMailingTemplate"));
    // Index -1 returns here, which also stops a reload when this handler resets the pop-up below.
    if (!popup || popup->currentIndex() < 0 || !m_attachments)
        return;
    const MainWindowParts &w = window();
    const auto *attachments = w.control<ListBox>(QStringLiteral("Tab2LBAttachments"));
    const bool holdsSomething = !form::text(w, "Tab2TFSubject").isEmpty() ||
                                !bodyEmpty(w, "Tab2TAMessageBodyText") || !bodyEmpty(w, "Tab2TAMessageBodyHTML") ||
                                (attachments && attachments->records()->rowCount() > 0);
    // Only a form that holds something is asked about; the answer "2", Cancel, drops the choice
    // and keeps the form.
    if (holdsSomething && WGenericTwoButtonDialogue::ShowMe(
                              &window().widget(), SayProject::WindowConfirmOverwriteFormHeadline(),
                              SayProject::WindowConfirmOverwriteFormMessage(),
                              SayProject::ButtonConfirmProceed(), Say1::Cancel()) == QLatin1String("2")) {
        popup->setCurrentIndex(-1);
        return;
    }
    const QString label = popup->currentText();
    QString error;
    // With nothing back, the form is left unchanged; an empty error is logged as a template no
    // longer stored.
    const auto texts = m_attachments->loadTemplate(App::DBMailingTemplates(), label, &error);
    if (!texts) {
        // The form stays as it was; the error window tells why.
        MyLog::AddEntry(QStringLiteral("Error"),
                        QStringLiteral("WMain.Tab2PMMailingTemplate.Change: the template \"") + label +
                            (error.isEmpty() ? QStringLiteral("\" is no longer stored.")
                                             : QStringLiteral("\" could not be loaded: ") + error),
                        true);
        popup->setCurrentIndex(-1);
        return;
    }
    // The three texts replace the fields, then one mark counts the whole load as an edit.
    form::setText(w, "Tab2TFSubject", texts->subject);
    form::setText(w, "Tab2TAMessageBodyText", texts->text);
    form::setText(w, "Tab2TAMessageBodyHTML", texts->html);
    markEdited();
}

void PageRedidaza::Tab2LBAttachments_Change()
{
    // Delete is usable only while a row is selected.
    form::setEnabled(window(), {"Tab2BBAttachmentsDelete"}, m_attachments && m_attachments->hasSelection());
}

void PageRedidaza::Tab2BBAttachmentsAdd_Action()
{
    // AttachmentList::marksEdited decides from the add's result whether the add counts as an edit.
    if (m_attachments && AttachmentList::marksEdited(m_attachments->add()))
        markEdited();
}

void PageRedidaza::Tab2BBAttachmentsDelete_Action()
{
    if (m_attachments && m_attachments->removeSelected())
        markEdited();
    // Called after a removal as well, so Delete turns off once the selection is gone.
    Tab2LBAttachments_Change();
}

void PageRedidaza::Tab2BBRedidazAend_Action()
{
    const MainWindowParts &w = window();
    // Tasks, Send and Reset are switched off while the start runs; evaluateSign turns them back on
    // if the start fails.
    form::setEnabled(w, {"Tab2BBTasks", "Tab2BBRedidazAend", "Tab2BBMailingReset"}, false);
    // The snapshot is taken before the start, so edits made while the start runs count as made
    // after the send.
    const quint64 edits = m_edits;
    const engines::send_mailing::NewMailing mailing{
        form::text(w, "Tab2TFSubject"),          form::text(w, "Tab2TAMessageBodyText"),
        form::text(w, "Tab2TAMessageBodyHTML"),  form::popupText(w, "Tab2PMMailingList"),
        form::popupText(w, "Tab2PMMailingLanguage"), {}};
    QString identifier;
    // On success, identifier names the new mailing's archive row, which showArchived reads back.
    if (!startSendMailing(&window().widget(), mailing, stagingFolder(), &identifier)) {
        // Refused or failed before anything went: the form as it was, its buttons as its sign says.
        evaluateSign();
        return;
    }
    // Counted only for a run that goes: a start refused while an earlier run still sends leaves that
    // run's count, so its end still sees the edits made meanwhile.
    m_editsAtSend = edits;
    // The mailing is in the archive now, and the run's end empties the page: nothing on it waits to be
    // sent or saved any more.
    if (!editedSinceSend())
        window().DBStatus().set(QStringLiteral("UnsavedActions") + kTab, false);
    showArchived(w, identifier);
}

void PageRedidaza::sentMailingEnded()
{
    // The page stays editable while the mailing goes: what was typed or attached meanwhile is a new
    // draft, not the mailing that went.
    if (editedSinceSend())
        return;
    // The same reset as the Reset button, followed by clearing the unsaved flag.
    Databases::ContentsReset(QStringLiteral("TabMailingComplete"));
    window().DBStatus().set(QStringLiteral("UnsavedActions") + kTab, false);
}

void PageRedidaza::Tab2BBTasks_Open()
{
    auto *button = window().control<MenuButton>(QStringLiteral("Tab2BBTasks"));
    if (!button)
        return;
    // Rows come in the order of tasksMenuEntries; Tab2BBTasks_Action reads the same list, so a row
    // index names the same task in both.
    for (const texts::TasksMenuEntry &entry : texts::tasksMenuEntries(texts::TasksMenu::MailingPage))
        button->addRow(entry.text);
}

void PageRedidaza::Tab2BBTasks_Action()
{
    auto *button = window().control<MenuButton>(QStringLiteral("Tab2BBTasks"));
    if (!button)
        return;
    // Kept off while the task runs and turned back on at the end, whatever row was chosen.
    button->setEnabled(false);
    button->repaint();
    const QList<texts::TasksMenuEntry> entries = texts::tasksMenuEntries(texts::TasksMenu::MailingPage);
    const int chosenRow = button->menuValue();
    // A row outside the list, such as -1, runs nothing.
    if (chosenRow >= 0 && chosenRow < entries.size()) {
        const MainWindowParts &w = window();
        const QString text = form::text(w, "Tab2TAMessageBodyText");
        const QString html = form::text(w, "Tab2TAMessageBodyHTML");
        switch (entries.at(chosenRow).task) {
        case texts::EditorTask::ValidateLinks:
            // Both bodies are checked in one pass, joined by a line break.
            validateLinks(&window().widget(), text + QLatin1Char('\n') + html);
            break;
        case texts::EditorTask::SendPreview:
            startSendPreview(&window().widget(), {form::text(w, "Tab2TFSubject"), text, html},
                             stagingFolder());
            break;
        // Other tasks are not handled from this menu.
        default:
            break;
        }
    }
    button->setEnabled(true);
}

} // namespace zelt::ui

namespace GlobalGUI {

void GetMailingRecipients()
{
    using namespace zelt::ui;
    MainWindowParts *window = MainWindowParts::current();
    // Without a window, or with either pop-up unchosen, the count and the flag keep their last
    // values.
    if (!window || !chosen(*window, "Tab2PMMailingList") || !chosen(*window, "Tab2PMMailingLanguage"))
        return;
    // Exactly the engine's own choice of recipients, so the count is who will get the mailing.
    QStringList recipients;
    if (!zelt::engines::send_mailing::selectMailingRecipients(App::DBUserProfiles(),
                                                              form::popupText(*window, "Tab2PMMailingList"),
                                                              form::popupText(*window, "Tab2PMMailingLanguage"),
                                                              &recipients)) {
        // The engine error is logged, and the count and the flag are left unchanged.
        MyLog::AddEntry(QStringLiteral("Error"),
                        QStringLiteral("GlobalGUI.GetMailingRecipients: ") +
                            zelt::storage::contents::engineError(App::DBUserProfiles()),
                        false);
        return;
    }
    form::setText(*window, "Tab2STStatistics", zelt::texts::recipientCountLine(recipients.size()));
    // True for at least one recipient; evaluateSign reads this flag under kHasRecipients.
    window->DBStatus().set(QStringLiteral("MailingHasRecipients"), !recipients.isEmpty());
}

} // namespace GlobalGUI
