#pragma once

#include "ui/dialogs/add_dialog_frame.h"
#include "ui/html/html_editors.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace zelt::ui::dialogs {

// What the two add dialogs that compose a mailing share (a new template, a new scheduled mailing): the
// mailing editor's controls (subject, the two body pages, the attachment list of the dialog's own
// working folder, the HTML tool bar), the command-tag menus of subject and bodies, the tasks menu's
// link validation and send preview, and the close that empties the attachment list and the working
// folder.
class MailingDialog : public AddDialogFrame
{
    Q_OBJECT

public:
    // The working folder of the attached files, absolute.
    QString attachmentsFolder() const;

    QString subject() const;
    QString bodyText() const;
    QString bodyHtml() const;

    // The attachment list's "+" and "-" and its selection.
    Q_INVOKABLE void BBAttachmentsAdd_Action();
    Q_INVOKABLE void BBAttachmentsDelete_Action();
    Q_INVOKABLE void LBAttachments_Change();

protected:
    // folder: the working folder below Workspace ("NewTemplate/Attachments").
    MailingDialog(const QString &windowName, const QString &title, const QString &folder);

    // The editor's rows at their shared places; the bottom row's and the group's tab places after
    // tabOffset (the rows the dialog puts before them in the group box).
    static QList<layout::ControlRow> editorRows(int tabOffset);
    // Builds rows with the edit effect on editControls plus the editor's fields, then the command-tag
    // menus and the HTML tool bar of editor.
    void buildMailingDialog(const QList<layout::ControlRow> &rows, QStringList editControls, html::Editor editor);

    // Both bodies empty: the one body rule of the two dialogs.
    bool bodiesEmpty() const;
    // The Attachments value of the working folder's files (every file the list shows), or nothing when
    // a file cannot be packed: logged and refused as a failed addition, before anything is written.
    std::optional<QVariant> packedAttachments();
    // Whether the attachment list shows any file.
    bool hasAttachments() const;

    // The two tasks both dialogs offer, at their row numbers of the tasks menu.
    void runValidateLinks();
    void runSendPreview();

    QStringList switchedButtons() const override;
    void closing() override;

private:
    QString m_folder;
};

} // namespace zelt::ui::dialogs
