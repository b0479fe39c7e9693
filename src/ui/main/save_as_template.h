#pragma once

#include <QString>

#include <optional>

class QLabel;

namespace Databases {

// Stores the mailing shown at source ("WMain.TabMailing", "WMain.TabArchive", "WMain.TabScheduler")
// as a new template under the first free label "Mailing0000", "Mailing0001"... and returns that
// label; nothing after a database error (logged and shown, rolled back).
std::optional<QString> SaveMailingAsTemplate(const QString &source);

// The texts of a mailing being entered in a dialog, with the dialog's attachment folder.
struct MailingDraft
{
    QString subject;
    QString bodyText;
    QString bodyHtml;
    QString attachmentsFolder;
};

// The same for the add-scheduled-mailing dialog: its texts and folder, its status line for the working
// text.
std::optional<QString> SaveMailingAsTemplate(const MailingDraft &draft, QLabel *statusLine);

} // namespace Databases
