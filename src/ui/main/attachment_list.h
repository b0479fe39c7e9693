#pragma once

#include "storage/contents/records.h"
#include "ui/common/controls.h"

#include <QFileInfo>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace zelt::sql {
class Connection;
}

// The attachments of a mailing being edited: a working folder holding one plain file per attachment and
// the list that shows it, one row per file. Every change of one goes through here with the change of the
// other, so the list always shows what the folder holds. Used by the mailing page, the templates and
// scheduler pages and the dialogs that add a template or a scheduled mailing.
namespace zelt::ui {

// The size text of an attachment row: the length in MiB with two decimals and a point, no grouping.
QString attachmentSizeText(qint64 bytes);
// The row of one attachment: "0.00 MB | name" (the size in MiB with two decimals), the file name as the
// tag of column 0.
QList<RecordListModel::Cell> attachmentRow(qint64 bytes, const QString &name);
// Fills list with one row per file of folder (an absolute path), by name.
void fillAttachmentList(ListBox &list, const QString &folder);

// Asks the user for the file to add: its path, or the empty text when the choice was cancelled.
using AttachmentFileChooser = std::function<QString(QWidget *parent)>;
// The chooser of every attachment list from now on; an empty function brings back the default, a
// window-modal open-file dialog of parent starting on the Desktop, without a filter.
void setAttachmentFileChooser(AttachmentFileChooser chooser);

class AttachmentList
{
public:
    // list and parent belong to the window that shows the attachments; folder is the working folder's
    // absolute path. The questions and notices are window-modal on parent.
    AttachmentList(ListBox *list, QString folder, QWidget *parent);

    enum class Change
    {
        None,     // nothing happened or was asked (a cancelled choice or the staged file itself)
        Refused,  // one of the program's own files, a folder, a vanished or special file, a name a volume
                  // cannot carry, or a failed copy: a notice, nothing changed
        Added,    // the file was copied in and its row appended
        Replaced, // the file of the same name (letter case aside) was replaced and its row rewritten
        Kept,     // the replacement was asked and cancelled: nothing changed, the form not edited either
    };
    // True for the outcomes that mark the form as edited.
    static bool marksEdited(Change change) { return change == Change::Added || change == Change::Replaced; }

    // "+": asks the chooser for a file and adds it.
    Change add();
    // Adds the file at path: refused with a notice for one of the program's own files (before anything
    // reads it), a folder, a file that is gone, anything but an ordinary file (a link counts as the file
    // it points to, whose content is copied) or a name a volume cannot carry; a file of the same name
    // (letter case aside) is replaced after a question, by a copy beside it and a rename, so a failed
    // copy keeps the former file.
    Change addFile(const QString &path);

    // "-": after a question, deletes the selected row's file and the row. True when it went; a file that
    // cannot be deleted keeps its row (with a notice).
    bool removeSelected();
    // Whether "-" may act: a row is selected.
    bool hasSelection() const;

    // Empties the folder and the list.
    void clear();
    // Rebuilds the list from the folder.
    void refill();

    // Fills the form from the template labelled label: reads its row and unpacks its attachments into a
    // fresh scratch folder first; only when both worked are the folder's files replaced by the template's
    // and the list rebuilt, and the texts returned for the caller to set. Otherwise nothing changes and
    // *error says why (the empty text with a row that is gone). Entries a volume may not hold are left out
    // and logged.
    std::optional<storage::contents::MailingTexts> loadTemplate(sql::Connection &templates, const QString &label,
                                                                QString *error = nullptr);

    const QString &folder() const { return m_folder; }

private:
    int rowOf(const QString &name) const;
    void notice(const QString &message) const;

    QPointer<ListBox> m_list;
    QString m_folder;
    QPointer<QWidget> m_parent;
};

} // namespace zelt::ui
