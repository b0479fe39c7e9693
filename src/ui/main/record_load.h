#pragma once

#include "ui/main/attachment_list.h"

#include <QString>

namespace zelt::ui {
class MainWindowParts;
}

namespace Databases {

// Loads the record with that key into its page's record form ("TabUserProfiles", "TabLists",
// "TabArchive", "TabLanguages", "TabTemplates", "TabScheduler", letter case aside): the mailing pages
// first empty their working folder and unpack the record's attachments into it; the form is enabled
// and filled, its statistics line and buttons set; last the page's "DBKeyFieldTab" key is set and its
// "UnsavedActionsTab" key cleared. A row that is missing or a SELECT that fails is logged and leaves
// the form as the page's reset leaves it (the record list stays). Another tab name changes nothing.
// Always true.
bool RecordLoad(const QString &tabName, const QString &key);

// True while RecordLoad fills a form: change handlers that correct the user's choices leave the stored
// values as they are.
bool RecordLoadRunning();

} // namespace Databases

namespace zelt::ui {

// Fills an attachment list (Tab7LBAttachments, Tab8LBAttachments) with one row per file of a working
// folder below Workspace, by name: "0.00 MB | name", the file name as the tag of column 0.
void listAttachments(const MainWindowParts &window, const char *list, const QString &relativeFolder);

} // namespace zelt::ui
