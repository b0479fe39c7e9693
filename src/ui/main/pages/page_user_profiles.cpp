// Page 3's record list and record form: loading by click and key, the status sign, Save, Reload and
// the captions of the custom fields.

#include "ui/main/pages/page_user_profiles.h"

#include "app/app.h"
#include "platform/app_state.h"
#include "platform/shared_dictionary.h"
#include "texts/composition.h"
#include "ui/main/main_window_parts.h"
#include "ui/main/record_delete.h"
#include "ui/main/record_page_pattern.h"

#include <QLabel>

namespace zelt::ui {

namespace {

// Built once and shared by every handler below. Unlike the templates page there is no
// requiredMissing rule: the required fields are the e-mail address, which is also the key field,
// and the language pop-up.
const RecordPageValues &profilesPage()
{
    static const RecordPageValues values{
        .tabName = QStringLiteral("TabUserProfiles"),
        .page = storage::contents::RecordPage::UserProfiles,
        .list = "Tab3LBRecords",
        .keyField = "Tab3TFRecordEMail",
        .required = {"Tab3TFRecordEMail", "Tab3PMRecordLanguage"},
        .status = "Tab3STStatus",
        .sign = "Tab3CSignForm",
        .save = "Tab3BBUpdateRecord",
        .reset = "Tab3BBResetRecord",
        .deleteRecords = [] { return Databases::TabUserProfilesDeleteRecords(); },
    };
    return values;
}

} // namespace

void PageUserProfiles::controlsBuilt()
{
    // Called once the controls exist, so the sign routine finds the page's named controls.
    installRecordSign(window(), profilesPage());
}

// Only the row matters; the column and the click position are not used.
bool PageUserProfiles::Tab3LBRecords_CellClick(int row, int, int, int)
{
    return recordListClick(window(), profilesPage(), row);
}

void PageUserProfiles::Tab3LBRecords_KeyUp(const QString &key)
{
    recordListKeyUp(window(), profilesPage(), key);
}

void PageUserProfiles::Tab3BBUpdateRecord_Action()
{
    saveRecordPage(window(), profilesPage());
}

void PageUserProfiles::Tab3BBResetRecord_Action()
{
    reloadRecordPage(window(), profilesPage());
}

void PageUserProfiles::Tab3CSignForm_Paint(QPainter *g)
{
    paintRecordSign(g, window(), profilesPage());
}

// For number 3 it reads the setting "UsersCustomField3" and writes into the label
// "Tab3STRecordCustom3". An empty setting leaves the label's own text, and a missing label is
// skipped.
void PageUserProfiles::showCustomCaption(int number) const
{
    const QString configured =
        App::ConfigDetails().text(QStringLiteral("UsersCustomField") + QString::number(number));
    if (configured.isEmpty())
        return;
    if (auto *label = window().control<QLabel>(QStringLiteral("Tab3STRecordCustom") + QString::number(number)))
        label->setText(texts::customFieldLabel(number, configured));
}

} // namespace zelt::ui
