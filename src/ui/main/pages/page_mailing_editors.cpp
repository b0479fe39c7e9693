// The mailing editors of the templates and scheduler pages: their attachment lists, their command-tag
// menus, the scheduler's template loader and the order and selection of the scheduler's list.

#include "app/app.h"
#include "app/generic_dialogues.h"
#include "platform/app_state.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "storage/databases.h"
#include "texts/composition.h"
#include "texts/say1.h"
#include "texts/say_project.h"
#include "ui/common/controls.h"
#include "ui/main/attachment_list.h"
#include "ui/main/form_controls.h"
#include "ui/main/main_window_parts.h"
#include "ui/main/page_contents.h"
#include "ui/main/pages/page_scheduler.h"
#include "ui/main/pages/page_templates.h"

#include <QComboBox>

namespace zelt::ui {

namespace {

// Where a page keeps the attachments of the record its form shows, and the list that shows them.
struct AttachmentEditor
{
    // Passed to markUnsaved with sign when an attachment change leaves an edit.
    const char *tabName;
    const char *sign;
    const char *list;
    // Enabled only while the list has a selection.
    const char *removeButton;
    const char *folder; // below Workspace
};

// Both pages use the same helpers below and differ only in these names.
const AttachmentEditor kTemplateAttachments{"TabTemplates", "Tab7CSignForm", "Tab7LBAttachments",
                                            "Tab7BBAttachmentsDelete", "CurrentTemplate/Attachments"};
const AttachmentEditor kSchedulerAttachments{"TabScheduler", "Tab8CSignForm", "Tab8LBAttachments",
                                             "Tab8BBAttachmentsDelete", "CurrentScheduledMailing/Attachments"};

// A fresh AttachmentList is built on each call over the named list and folder, so every handler
// works on their contents at that moment.
AttachmentList attachmentsOf(MainWindowParts &window, const AttachmentEditor &editor)
{
    return AttachmentList(window.control<ListBox>(QString::fromLatin1(editor.list)),
                          platform::workspaceFolder() + QLatin1Char('/') + QLatin1String(editor.folder),
                          &window.widget());
}

void attachmentSelectionChanged(MainWindowParts &window, const AttachmentEditor &editor)
{
    form::setEnabled(window, {editor.removeButton}, attachmentsOf(window, editor).hasSelection());
}

// "+": true when the form now holds an edit.
bool addAttachment(MainWindowParts &window, const AttachmentEditor &editor)
{
    // marksEdited turns the result of add into whether the form now holds an edit.
    return AttachmentList::marksEdited(attachmentsOf(window, editor).add());
}

// "-": true when the form now holds an edit.
bool removeAttachment(MainWindowParts &window, const AttachmentEditor &editor)
{
    const bool removed = attachmentsOf(window, editor).removeSelected();
    // Whatever the answer, "-" comes back with the next change of the selection.
    form::setEnabled(window, {editor.removeButton}, false);
    return removed;
}

void refillTemplatePopup(const MainWindowParts &window)
{
    // Fills the scheduler's template popup with the labels of the stored templates.
    refillPopup(window, "Tab8PMMailingTemplate", App::DBMailingTemplates(), storage::contents::LabelTable::Templates,
                false);
}

// The ordering key of a scheduled mailing's identifier: "1000" and the digits it begins with (its year).
qint64 creationKey(const QString &identifier)
{
    // The leading 1000 keeps the string non-empty, so an identifier with no leading digit gives
    // 1000. Digits stop at the first non-ASCII or non-digit character, or at 18 characters. That
    // keeps the value within qint64's range. An example: "99x" gives 100099 and "100x" gives
    // 1000100, so the two compare as numbers, not as text.
    QString digits = QStringLiteral("1000");
    for (const QChar c : identifier) {
        if (!c.isDigit() || c.unicode() > 127 || digits.size() >= 18)
            break;
        digits.append(c);
    }
    return digits.toLongLong();
}

} // namespace

// ---- Page 7

void PageTemplates::Tab7LBAttachments_Change()
{
    attachmentSelectionChanged(window(), kTemplateAttachments);
}

void PageTemplates::Tab7BBAttachmentsAdd_Action()
{
    if (addAttachment(window(), kTemplateAttachments))
        markUnsaved(kTemplateAttachments.tabName, kTemplateAttachments.sign);
}

void PageTemplates::Tab7BBAttachmentsDelete_Action()
{
    if (removeAttachment(window(), kTemplateAttachments))
        markUnsaved(kTemplateAttachments.tabName, kTemplateAttachments.sign);
}

// The subject and both bodies get command-tag menus, kept in m_menus.
void PageTemplates::installEditor()
{
    const MainWindowParts &w = window();
    m_menus = mailingTagMenus(w.control(QStringLiteral("Tab7TFRecordSubject")),
                              w.control(QStringLiteral("Tab7TAMessageBodyText")),
                              w.control(QStringLiteral("Tab7TAMessageBodyHTML")));
}

// ---- Page 8

void PageScheduler::Tab8LBAttachments_Change()
{
    attachmentSelectionChanged(window(), kSchedulerAttachments);
}

void PageScheduler::Tab8BBAttachmentsAdd_Action()
{
    if (addAttachment(window(), kSchedulerAttachments))
        markUnsaved(kSchedulerAttachments.tabName, kSchedulerAttachments.sign);
}

void PageScheduler::Tab8BBAttachmentsDelete_Action()
{
    if (removeAttachment(window(), kSchedulerAttachments))
        markUnsaved(kSchedulerAttachments.tabName, kSchedulerAttachments.sign);
}

void PageScheduler::Tab8STRecordStatistics_Open()
{
    form::setText(window(), "Tab8STRecordStatistics",
                  texts::schedulerSentence(App::ConfigDetails().boolean(QStringLiteral("ScheduledRedidazaStatus"))));
}

void PageScheduler::Tab8PMMailingTemplate_Open()
{
    refillTemplatePopup(window());
}

void PageScheduler::Tab8PMMailingTemplate_Change()
{
    MainWindowParts &w = window();
    auto *popup = w.control<QComboBox>(QStringLiteral("Tab8PMMailingTemplate"));
    if (!popup || popup->currentIndex() < 0)
        return;
    // Any subject or body text, or either date choice checked, counts as content that the template
    // would overwrite.
    const bool holdsSomething =
        !form::text(w, "Tab8TFRecordSubject").isEmpty() || form::isChecked(w, "Tab8RBAbsoluteDate") ||
        form::isChecked(w, "Tab8RBRelativeDate") || !form::text(w, "Tab8TAMessageBodyText").isEmpty() ||
        !form::text(w, "Tab8TAMessageBodyHTML").isEmpty();
    // Any answer but 1 leaves the form alone and clears the popup, so it shows no template over
    // the unchanged form.
    if (holdsSomething && WGenericTwoButtonDialogue::ShowMe(
                              &w.widget(), SayProject::WindowConfirmOverwriteFormHeadline(),
                              SayProject::WindowConfirmOverwriteFormMessage(),
                              SayProject::ButtonConfirmProceed(), Say1::Cancel()) != QLatin1String("1")) {
        popup->setCurrentIndex(-1);
        return;
    }
    const QString label = popup->currentText();
    QString error;
    // The template's attachments are loaded through the scheduler's attachment list, and its three
    // texts come back. An empty error with no result means the label is no longer stored.
    const auto texts = attachmentsOf(w, kSchedulerAttachments).loadTemplate(App::DBMailingTemplates(), label, &error);
    if (!texts) {
        // The form stays as it was.
        if (error.isEmpty()) {
            MyLog::AddEntry(QStringLiteral("Warning"),
                            QStringLiteral("WMain.Tab8PMMailingTemplate.Change: the template \"") + label +
                                QStringLiteral("\" is no longer stored; the templates are offered anew."),
                            false);
            refillTemplatePopup(w);
        } else {
            MyLog::AddEntry(QStringLiteral("Error"),
                            QStringLiteral("WMain.Tab8PMMailingTemplate.Change: the template \"") + label +
                                QStringLiteral("\" could not be loaded: ") + error,
                            true);
            popup->setCurrentIndex(-1);
        }
        return;
    }
    form::setText(w, "Tab8TFRecordSubject", texts->subject);
    form::setText(w, "Tab8TAMessageBodyText", texts->text);
    form::setText(w, "Tab8TAMessageBodyHTML", texts->html);
    // Marked unsaved only after all three texts are set, and only when the load succeeded.
    markUnsaved(kSchedulerAttachments.tabName, kSchedulerAttachments.sign);
}

bool PageScheduler::Tab8LBRecords_CompareRows(int row1, int row2, int column, int *result)
{
    const auto *list = window().control<ListBox>(QStringLiteral("Tab8LBRecords"));
    // Columns other than 0, or a missing list or result pointer, return false and leave the
    // comparison to the list.
    if (column != 0 || !list || !result)
        return false;
    // row1 and row2 index the model's column-0 tags directly, which hold the identifiers.
    const qint64 first = creationKey(list->records()->tag(row1, 0).toString());
    const qint64 second = creationKey(list->records()->tag(row2, 0).toString());
    *result = first < second ? -1 : (first > second ? 1 : 0);
    return true;
}

void PageScheduler::installEditor()
{
    const MainWindowParts &w = window();
    m_menus = mailingTagMenus(w.control(QStringLiteral("Tab8TFRecordSubject")),
                              w.control(QStringLiteral("Tab8TAMessageBodyText")),
                              w.control(QStringLiteral("Tab8TAMessageBodyHTML")));

    // Whatever sorted the list (a save, an add, the user), the selection and the noted row stay with the
    // scheduled mailing the form shows.
    auto *list = w.control<ListBox>(QStringLiteral("Tab8LBRecords"));
    if (!list)
        return;
    // With the list as context, the connection ends when the list is destroyed. The handler runs
    // after each re-sort and moves the selection to wherever the shown mailing's row has gone.
    QObject::connect(list->model(), &QAbstractItemModel::layoutChanged, list, [this, list] {
        const QString shown = window().DBStatus().text(QStringLiteral("DBKeyFieldTabScheduler"));
        // With no scheduled mailing shown, the selection is left as the sort left it.
        if (shown.isEmpty())
            return;
        const int modelRow = modelRowOf(*list, storage::contents::RecordPage::Scheduler, shown);
        // A shown key that is not in the model leaves both the selection and the noted row
        // unchanged.
        if (modelRow < 0)
            return;
        const int displayRow = list->displayRow(modelRow);
        list->setSelectedRow(displayRow);
        window().DBStatus().set(QStringLiteral("SelectedEntryTabScheduler"), displayRow);
    });
}

} // namespace zelt::ui
