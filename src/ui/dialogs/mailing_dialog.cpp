/*
 * Provides the mail-editing part of the add dialogs that create a mailing. editorRows returns the
 * editor's layout rows (a tab panel with text and HTML bodies, the attachments list, the HTML tool
 * buttons, status, sign, Cancel and Save), which a caller combines with its own rows before
 * buildMailingDialog. That builder adds the subject, both bodies and the attachments list to the
 * edit controls, then hooks the command-tag menus and the HTML tool bar to the built widgets. The
 * accessors read the form back, packedAttachments turns the attachments folder into a stored
 * value, and closing has AttachmentList clear the list.
 */
#include "ui/dialogs/mailing_dialog.h"

#include "platform/log.h"
#include "platform/paths.h"
#include "storage/attachments.h"
#include "texts/say1.h"
#include "texts/say_project.h"
#include "ui/common/controls.h"
#include "ui/html/html_tool_bar.h"
#include "ui/main/attachment_list.h"
#include "ui/main/mail_tasks.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace zelt::ui::dialogs {

using layout::ControlRow;
using layout::Initial;
using layout::Kind;

namespace {

// Captions of TPMailBodies' two pages, in page order: page 1 holds the plain-text body, page 2 the
// HTML body.
const layout::TextGetter kMailBodiesPages[] = {&SayProject::TabMailBodies1, &SayProject::TabMailBodies2};

} // namespace

MailingDialog::MailingDialog(const QString &windowName, const QString &title, const QString &folder)
    : AddDialogFrame(windowName, title, QSize(900, 406)), m_folder(folder)
{}

// The folder is resolved against the workspace folder, e.g. a workspace "/w" and m_folder "A" give
// "/w/A"; an absolute m_folder is returned unchanged.
QString MailingDialog::attachmentsFolder() const
{
    return QDir(platform::workspaceFolder()).filePath(m_folder);
}

// Coordinates are window pixels, so BBAttachmentsAdd at left 185, lying on STAttachments at left
// 20, is converted by the builder to 165 within the label.
QList<ControlRow> MailingDialog::editorRows(int tabOffset)
{
    // t shifts the tab indices of the controls on GB1 so they follow the caller's own controls;
    // e.g. t = 4 puts TPMailBodies at 4, STAttachments at 5 and Save at 10. Controls on the
    // TPMailBodies pages, on STAttachments and on Rectangel1 keep their indices as given, because
    // they are ordered only within their own parent.
    const int t = tabOffset;
    // clang-format off
    return {
        {.name = "BBAddRecord", .kind = Kind::BevelButton, .in = "GB1", .left = 588, .top = 357, .width = 140, .height = 22, .locks = "RB", .tab = t + 6, .initial = Initial::Off, .text = &Say1::Save, .events = "Action", .bold = true},
        {.name = "TPMailBodies", .kind = Kind::TabPanel, .in = "GB1", .left = 20, .top = 77, .width = 860, .height = 174, .locks = "LTRB", .tab = t, .rows = kMailBodiesPages},
        {.name = "TAMessageBodyText", .kind = Kind::TextArea, .in = "TPMailBodies page 1", .left = 25, .top = 109, .width = 852, .height = 138, .locks = "LTRB", .tab = 0},
        {.name = "TAMessageBodyHTML", .kind = Kind::TextArea, .in = "TPMailBodies page 2", .left = 25, .top = 109, .width = 852, .height = 138, .locks = "LTRB", .tab = 0},
        {.name = "LBAttachments", .kind = Kind::Listbox, .in = "GB1", .left = 20, .top = 295, .width = 208, .height = 50, .locks = "LRB", .tab = t + 2, .events = "Change", .textSize = 11, .list = {.columns = 1, .widths = "", .heading = false, .gridH = 0, .gridV = 0, .selection = 0, .resizable = false, .requiresSelection = true}},
        {.name = "STAttachments", .kind = Kind::Label, .in = "GB1", .left = 20, .top = 274, .width = 208, .height = 20, .locks = "LRB", .tab = t + 1, .text = &SayProject::Attachments},
        {.name = "BBAttachmentsAdd", .kind = Kind::BevelButton, .in = "STAttachments", .left = 185, .top = 274, .width = 20, .height = 18, .locks = "RB", .tab = 0, .text = "+", .events = "Action", .textSize = 10},
        {.name = "BBAttachmentsDelete", .kind = Kind::BevelButton, .in = "STAttachments", .left = 208, .top = 274, .width = 20, .height = 18, .locks = "RB", .tab = 1, .initial = Initial::Off, .text = "-", .events = "Action", .textSize = 10},
        {.name = "CSignForm", .kind = Kind::Canvas, .in = "GB1", .left = 492, .top = 357, .width = 42, .height = 22, .locks = "RB", .tab = t + 8, .events = "Paint", .tabStop = false},
        {.name = "BBCancel", .kind = Kind::BevelButton, .in = "GB1", .left = 740, .top = 357, .width = 140, .height = 22, .locks = "RB", .tab = t + 7, .text = &Say1::Cancel, .events = "Action"},
        {.name = "STStatus", .kind = Kind::Label, .in = "GB1", .left = 20, .top = 357, .width = 460, .height = 20, .locks = "LRB", .tab = t + 9, .textSize = 11, .textAlign = 2},
        {.name = "STLayoutHTML", .kind = Kind::Label, .in = "GB1", .left = 236, .top = 274, .width = 644, .height = 20, .locks = "RB", .tab = t + 3, .initial = Initial::Off, .text = &SayProject::LayoutHTML},
        {.name = "Rectangel1", .kind = Kind::Rectangle, .in = "GB1", .left = 236, .top = 295, .width = 644, .height = 50, .locks = "RB", .tab = t + 4, .fillColor = 0xC8C8C8},
        {.name = "BBFormatImportHTMLFile", .kind = Kind::BevelButton, .in = "Rectangel1", .left = 426, .top = 300, .width = 140, .height = 18, .locks = "RB", .tab = 1, .initial = Initial::Off, .text = &SayProject::ButtonFormatImportHTMLFile, .textSize = 10},
        {.name = "BBPreviewHTML", .kind = Kind::BevelButton, .in = "Rectangel1", .left = 795, .top = 300, .width = 80, .height = 18, .locks = "RB", .tab = 10, .initial = Initial::Off, .text = &SayProject::ButtonPreviewHTML, .textSize = 10},
        {.name = "BBFormatHTMLStructure", .kind = Kind::BevelButton, .in = "Rectangel1", .left = 241, .top = 300, .width = 180, .height = 18, .locks = "RB", .tab = 0, .initial = Initial::Off, .text = &SayProject::ButtonFormatHTMLStructure, .textSize = 10},
        {.name = "BBFormatHTMLMenu", .kind = Kind::BevelButton, .in = "Rectangel1", .left = 533, .top = 322, .width = 80, .height = 18, .locks = "RB", .tab = 7, .initial = Initial::Off, .text = &SayProject::ButtonFormatHTMLMenu, .textSize = 10, .hasMenu = true},
        {.name = "BBFormatInsertList", .kind = Kind::BevelButton, .in = "Rectangel1", .left = 473, .top = 322, .width = 55, .height = 18, .locks = "RB", .tab = 6, .initial = Initial::Off, .text = &SayProject::ButtonFormatInsertList, .textSize = 10},
        {.name = "BBFormatInsertTable", .kind = Kind::BevelButton, .in = "Rectangel1", .left = 416, .top = 322, .width = 55, .height = 18, .locks = "RB", .tab = 5, .initial = Initial::Off, .text = &SayProject::ButtonFormatInsertTable, .textSize = 10},
        {.name = "BBFormatInsertLink", .kind = Kind::BevelButton, .in = "Rectangel1", .left = 359, .top = 322, .width = 55, .height = 18, .locks = "RB", .tab = 4, .initial = Initial::Off, .text = &SayProject::ButtonFormatInsertLink, .textSize = 10},
        {.name = "BBFormatInsertImage", .kind = Kind::BevelButton, .in = "Rectangel1", .left = 302, .top = 322, .width = 55, .height = 18, .locks = "RB", .tab = 3, .initial = Initial::Off, .text = &SayProject::ButtonFormatInsertImage, .textSize = 10},
        {.name = "STHTMLInsert", .kind = Kind::Label, .in = "Rectangel1", .left = 241, .top = 322, .width = 55, .height = 18, .locks = "LT", .tab = 2, .initial = Initial::Off, .text = &SayProject::Insert, .textSize = 10, .textAlign = 2},
        {.name = "BBFormatColours", .kind = Kind::BevelButton, .in = "Rectangel1", .left = 618, .top = 322, .width = 55, .height = 18, .locks = "RB", .tab = 8, .initial = Initial::Off, .text = &SayProject::Colours, .textSize = 10},
        {.name = "BBFormatFonts", .kind = Kind::BevelButton, .in = "Rectangel1", .left = 675, .top = 322, .width = 55, .height = 18, .locks = "RB", .tab = 9, .initial = Initial::Off, .text = &SayProject::Fonts, .textSize = 10, .hasMenu = true},
        {.name = "BBTasks", .kind = Kind::BevelButton, .in = "GB1", .left = 546, .top = 357, .width = 30, .height = 22, .locks = "RB", .tab = t + 5, .initial = Initial::Off, .text = "...", .events = "Open,Action", .hasMenu = true},
    };
    // clang-format on
}

void MailingDialog::buildMailingDialog(const QList<ControlRow> &rows, QStringList editControls,
                                       html::Editor editor)
{
    // The mail fields are appended to the caller's edit controls, so typing a subject or either
    // body, or choosing an attachment row, marks the form modified.
    editControls << QStringLiteral("TFRecordSubject") << QStringLiteral("TAMessageBodyText")
                 << QStringLiteral("TAMessageBodyHTML") << QStringLiteral("LBAttachments");
    // QList storage is contiguous, so constData and size make a span over all the rows.
    build(std::span<const ControlRow>(rows.constData(), rows.size()), editControls);

    // The menus are installed only after build, since they need the built widgets.
    installCommandTagMenu(control(QStringLiteral("TFRecordSubject")), mailingSubjectLeftOut());
    for (const char *name : {"TAMessageBodyText", "TAMessageBodyHTML"}) {
        // The lambda captures the pointer found now; its null test covers rows without this body.
        auto *body = control<TextArea>(QString::fromLatin1(name));
        // The empty entry takes the selection away; the command-block builder's block goes in its place,
        // into the body whose menu was used, as on the pages.
        installCommandTagMenu(body, mailingBodyLeftOut(),
                              {{QString(), [body] {
                                    if (body)
                                        body->insertPlainText(QString());
                                }},
                               commandBlockEntry(body)});
    }
    // The HTML tool bar is bound to the HTML body, the subject field and the tab panel, so its
    // buttons act on those widgets.
    GlobalGUI::HTMLToolBar::bind(editor, this, control<TextArea>(QStringLiteral("TAMessageBodyHTML")),
                                 control<TextField>(QStringLiteral("TFRecordSubject")),
                                 control<TabPanel>(QStringLiteral("TPMailBodies")), true);
}

QString MailingDialog::subject() const
{
    auto *field = control<QLineEdit>(QStringLiteral("TFRecordSubject"));
    // Each accessor answers an empty string when its control is missing, so the form checks need
    // no null tests.
    return field ? field->text() : QString();
}

QString MailingDialog::bodyText() const
{
    auto *area = control<QPlainTextEdit>(QStringLiteral("TAMessageBodyText"));
    return area ? area->toPlainText() : QString();
}

QString MailingDialog::bodyHtml() const
{
    auto *area = control<QPlainTextEdit>(QStringLiteral("TAMessageBodyHTML"));
    return area ? area->toPlainText() : QString();
}

bool MailingDialog::bodiesEmpty() const
{
    // True only when both bodies are empty; whitespace counts as content.
    return bodyText().isEmpty() && bodyHtml().isEmpty();
}

bool MailingDialog::hasAttachments() const
{
    auto *list = control<ListBox>(QStringLiteral("LBAttachments"));
    // A missing list counts as no attachments; otherwise the row count of its record model
    // decides.
    return list && list->records()->rowCount() > 0;
}

QStringList MailingDialog::switchedButtons() const
{
    // BBTasks is switched together with Save, so its task menu is only reachable on a complete
    // form.
    return {QStringLiteral("BBTasks"), QStringLiteral("BBAddRecord")};
}

std::optional<QVariant> MailingDialog::packedAttachments()
{
    QByteArray packed;
    QString error;
    // A packing failure is logged without being shown (false) and refused with the same text as a
    // database failure; nullopt tells the caller to stop the addition.
    if (!storage::packAttachments(attachmentsFolder(), packed, &error)) {
        MyLog::AddEntry(QStringLiteral("Error"),
                        windowName() +
                            QStringLiteral(".BBAddRecord.Action: The attachments could not be packed: ") +
                            error,
                        false);
        refuse(SayProject::StatusRecordAdditionFailed());
        return std::nullopt;
    }
    // The packed bytes are turned by storedAttachments into the QVariant the caller stores.
    return storage::storedAttachments(packed);
}

void MailingDialog::BBAttachmentsAdd_Action()
{
    // Adding a file is no edit of the form: only choosing a row is.
    AttachmentList(control<ListBox>(QStringLiteral("LBAttachments")), attachmentsFolder(), this).add();
}

void MailingDialog::BBAttachmentsDelete_Action()
{
    // A temporary AttachmentList wraps the list and the folder for each call; no state is kept
    // between actions.
    AttachmentList(control<ListBox>(QStringLiteral("LBAttachments")), attachmentsFolder(), this)
        .removeSelected();
    // The minus button is disabled after each removal, until LBAttachments_Change enables it again
    // for a new selection.
    if (QWidget *minus = control(QStringLiteral("BBAttachmentsDelete")))
        minus->setEnabled(false);
}

// The minus button follows the selection: it is enabled only while a row is chosen.
void MailingDialog::LBAttachments_Change()
{
    // The edit effect itself comes with the list's selection (bound by the frame).
    if (QWidget *minus = control(QStringLiteral("BBAttachmentsDelete")))
        minus->setEnabled(
            AttachmentList(control<ListBox>(QStringLiteral("LBAttachments")), attachmentsFolder(), this)
                .hasSelection());
}

void MailingDialog::runValidateLinks()
{
    // Both bodies are checked in one pass, joined by a newline so a link at the end of one does
    // not run into the start of the other.
    validateLinks(this, bodyText() + QLatin1Char('\n') + bodyHtml());
}

void MailingDialog::runSendPreview()
{
    // The preview gets the current subject, both bodies and the attachments folder, not the packed
    // attachments.
    startSendPreview(this, {subject(), bodyText(), bodyHtml()}, attachmentsFolder());
}

void MailingDialog::closing()
{
    // Runs only when the close was accepted, so a form the user kept keeps its attachments.
    AttachmentList(control<ListBox>(QStringLiteral("LBAttachments")), attachmentsFolder(), this).clear();
}

} // namespace zelt::ui::dialogs
