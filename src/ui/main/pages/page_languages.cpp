// Page 6's record list and record form: loading by click and key, the status sign, Save and Reload.

#include "ui/main/pages/page_languages.h"

#include "ui/main/main_window_parts.h"
#include "ui/main/record_delete.h"
#include "ui/main/record_page_pattern.h"

namespace zelt::ui {

namespace {

// Built once, on the first call, and returned by reference to the same static object, so every
// handler below gives the shared record routines one identical description of page 6.
const RecordPageValues &languagesPage()
{
    // The label is both the key field and the first required field; the other ten required fields
    // are the subject and body of each of the five system mails.
    static const RecordPageValues values{
        .tabName = QStringLiteral("TabLanguages"),
        .page = storage::contents::RecordPage::Languages,
        .list = "Tab6LBRecords",
        .keyField = "Tab6TFRecordLabel",
        .required = {"Tab6TFRecordLabel", "Tab6TFRecordOptInConfirmationSubject",
                     "Tab6TARecordOptInConfirmationBody", "Tab6TFRecordWelcomeSubject", "Tab6TARecordWelcomeBody",
                     "Tab6TFRecordOptOutConfirmationSubject", "Tab6TARecordOptOutConfirmationBody",
                     "Tab6TFRecordGoodbyeSubject", "Tab6TARecordGoodbyeBody", "Tab6TFRecordErrorNotificationSubject",
                     "Tab6TARecordErrorNotificationBody"},
        .status = "Tab6STStatus",
        .sign = "Tab6CSignForm",
        .save = "Tab6BBUpdateRecord",
        .reset = "Tab6BBResetRecord",
        .deleteRecords = [] { return Databases::TabLanguagesDeleteRecord(); },
    };
    return values;
}

} // namespace

void PageLanguages::controlsBuilt()
{
    // The sign is installed before the tag menus. installTagMenus finds each system-mail field by
    // its name in the window and skips any that is not found.
    installRecordSign(window(), languagesPage());
    installTagMenus();
}

bool PageLanguages::Tab6LBRecords_CellClick(int row, int, int, int)
{
    // recordListClick's answer goes back to the list as it is, so the list sees whether the click
    // was consumed.
    return recordListClick(window(), languagesPage(), row);
}

void PageLanguages::Tab6LBRecords_KeyUp(const QString &key)
{
    recordListKeyUp(window(), languagesPage(), key);
}

void PageLanguages::Tab6BBUpdateRecord_Action()
{
    saveRecordPage(window(), languagesPage());
}

void PageLanguages::Tab6BBResetRecord_Action()
{
    reloadRecordPage(window(), languagesPage());
}

void PageLanguages::Tab6CSignForm_Paint(QPainter *g)
{
    paintRecordSign(g, window(), languagesPage());
}

} // namespace zelt::ui
