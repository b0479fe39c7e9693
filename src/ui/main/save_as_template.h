#pragma once

#include <QString>

#include <optional>

class QLabel;

namespace Databases {

// Stores the mailing a page shows as a new template under the first free label "Mailing0000",
// "Mailing0001", ... and returns that label. source: "WMain.TabMailing" (the texts being composed and
// Workspace/NewMailing/Attachments), "WMain.TabArchive" or "WMain.TabScheduler" (the texts stored in
// the shown record, DBKeyFieldTabArchive or DBKeyFieldTabScheduler, with the files of the page's
// working folder). The source's status line shows the working text meanwhile. Afterwards the templates
// and scheduler pages are refreshed (a form holding unsaved edits keeps them) and the mailing page's
// template pop-up is refilled. Nothing (logged and shown) when the shown record is gone, the attachments
// cannot be packed or the database fails (rolled back); nothing, without a log, for another source.
std::optional<QString> SaveMailingAsTemplate(const QString &source);
// The same for the add-scheduled-mailing dialog ("WAddScheduledMailing"): its texts, the files of
// Workspace/NewScheduledMailing/Attachments, and its status label.
std::optional<QString> SaveMailingAsTemplate(const QString &subject, const QString &text, const QString &html,
                                             QLabel *status);

} // namespace Databases
