// Page 4's record list and record form: loading by click and key, the status sign, Save and Reload.

#include "ui/main/pages/page_mailing_lists.h"

#include "ui/main/main_window_parts.h"
#include "ui/main/record_delete.h"
#include "ui/main/record_page_pattern.h"

namespace zelt::ui {

namespace {

// Built once on the first call and shared by every handler below, so each routine gets the same
// values for page 4: the record list, the key field that must be filled, the status line, the
// sign, the Save and Reload buttons and the delete routine.
const RecordPageValues &listsPage()
{
    static const RecordPageValues values{
        .tabName = QStringLiteral("TabLists"),
        .page = storage::contents::RecordPage::Lists,
        .list = "Tab4LBRecords",
        .keyField = "Tab4TFRecordLabel",
        .required = {"Tab4TFRecordLabel"},
        .status = "Tab4STStatus",
        .sign = "Tab4CSignForm",
        .save = "Tab4BBUpdateRecord",
        .reset = "Tab4BBResetRecord",
        .deleteRecords = [] { return Databases::TabListsDeleteRecord(); },
    };
    return values;
}

} // namespace

void PageMailingLists::controlsBuilt()
{
    installRecordSign(window(), listsPage());
}

bool PageMailingLists::Tab4LBRecords_CellClick(int row, int, int, int)
{
    // Like the other handlers here, it passes the window and the page's values to a shared record
    // routine and returns that routine's answer.
    return recordListClick(window(), listsPage(), row);
}

void PageMailingLists::Tab4LBRecords_KeyUp(const QString &key)
{
    recordListKeyUp(window(), listsPage(), key);
}

void PageMailingLists::Tab4BBUpdateRecord_Action()
{
    saveRecordPage(window(), listsPage());
}

void PageMailingLists::Tab4BBResetRecord_Action()
{
    reloadRecordPage(window(), listsPage());
}

void PageMailingLists::Tab4CSignForm_Paint(QPainter *g)
{
    paintRecordSign(g, window(), listsPage());
}

} // namespace zelt::ui
