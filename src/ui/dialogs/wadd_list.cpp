/*
 * The Add List window: a label, an internal-list flag, a description and three remote-management
 * options that start ticked. Ticking the internal flag only disables the three options. Save
 * checks the label's form and then its uniqueness in the lists database. It inserts a row with
 * every flag written as TRUE or FALSE text, then reports the new list through listAdded and
 * finishes.
 */
#include "ui/dialogs/wadd_list.h"

#include "storage/databases.h"
#include "storage/sql/connection.h"
#include "texts/say1.h"
#include "texts/say_project.h"
#include "ui/dialogs/key_rules.h"
#include "ui/dialogs/main_window_updates.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace sql = zelt::sql;
using zelt::ui::layout::ControlRow;
using zelt::ui::layout::Initial;
using zelt::ui::layout::Kind;

namespace {

// Tracks the open window; the QPointer turns null once the window is destroyed, so current()
// returns nullptr.
QPointer<WAddList> s_instance;

// clang-format off
const ControlRow kRows[] = {
    {.name = "GB1", .kind = Kind::GroupBox, .in = "window", .left = 10, .top = 10, .width = 880, .height = 280, .locks = "LTRB", .tab = 0},
    {.name = "STRecordLabel", .kind = Kind::Label, .in = "GB1", .left = 24, .top = 22, .width = 420, .height = 20, .locks = "LTR", .tab = 0, .text = &SayProject::ListLabel},
    {.name = "STRecordLabelNotes", .kind = Kind::Label, .in = "STRecordLabel", .left = 194, .top = 22, .width = 240, .height = 20, .locks = "LTR", .tab = 0, .text = &SayProject::AllowedCharsAZaz09, .textSize = 11, .textAlign = 2, .textColor = 0xFF606060},
    {.name = "TFRecordLabel", .kind = Kind::TextField, .in = "GB1", .left = 24, .top = 43, .width = 420, .height = 22, .locks = "LTR", .tab = 1},
    {.name = "CBInternalList", .kind = Kind::CheckBox, .in = "GB1", .left = 460, .top = 24, .width = 200, .height = 20, .locks = "TR", .tab = 2, .text = &SayProject::InternalList, .events = "Action"},
    {.name = "STInternalListNotes", .kind = Kind::Label, .in = "GB1", .left = 470, .top = 45, .width = 410, .height = 20, .locks = "TR", .tab = 3, .text = &SayProject::InternalListComment, .textSize = 11, .textColor = 0xFF606060, .multiline = true},
    {.name = "STRecordShortDescription", .kind = Kind::Label, .in = "GB1", .left = 24, .top = 77, .width = 420, .height = 20, .locks = "LTR", .tab = 4, .text = &SayProject::ShortDescription},
    {.name = "TAListDescription", .kind = Kind::TextArea, .in = "GB1", .left = 24, .top = 99, .width = 420, .height = 140, .locks = "LTRB", .tab = 5},
    {.name = "STRemoteManagementOptions", .kind = Kind::Label, .in = "GB1", .left = 460, .top = 77, .width = 420, .height = 20, .locks = "R", .tab = 6, .text = &SayProject::RemoteManagementListOptions},
    {.name = "CBOptionsSendWelcome", .kind = Kind::CheckBox, .in = "GB1", .left = 460, .top = 99, .width = 420, .height = 20, .locks = "R", .tab = 7, .text = &SayProject::ListOptionSendWelcome},
    {.name = "CBOptionsSendGoodbye", .kind = Kind::CheckBox, .in = "GB1", .left = 460, .top = 121, .width = 420, .height = 20, .locks = "R", .tab = 8, .text = &SayProject::ListOptionSendGoodbye},
    {.name = "CBOptionsRequireOptOut", .kind = Kind::CheckBox, .in = "GB1", .left = 460, .top = 143, .width = 420, .height = 20, .locks = "R", .tab = 9, .text = &SayProject::ListOptionRequireOptOut},
    {.name = "BBAddRecord", .kind = Kind::BevelButton, .in = "GB1", .left = 584, .top = 251, .width = 140, .height = 22, .locks = "RB", .tab = 10, .initial = Initial::Off, .text = &Say1::Save, .events = "Action", .bold = true},
    {.name = "BBCancel", .kind = Kind::BevelButton, .in = "GB1", .left = 736, .top = 251, .width = 140, .height = 22, .locks = "RB", .tab = 11, .text = &Say1::Cancel, .events = "Action"},
    {.name = "CSignForm", .kind = Kind::Canvas, .in = "GB1", .left = 530, .top = 251, .width = 42, .height = 22, .locks = "RB", .tab = 12, .events = "Paint", .tabStop = false},
    {.name = "STStatus", .kind = Kind::Label, .in = "GB1", .left = 24, .top = 251, .width = 494, .height = 20, .locks = "LRB", .tab = 13, .textSize = 11, .textAlign = 2},
};
// clang-format on

QString truth(const QCheckBox *box)
{
    // Checkbox states are stored as the text "TRUE" or "FALSE", not as numbers.
    return box->isChecked() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

} // namespace

WAddList &WAddList::open()
{
    return zelt::ui::dialogs::showSingleInstance(s_instance);
}

WAddList *WAddList::current()
{
    return s_instance.data();
}

WAddList::WAddList() : AddDialogFrame(QStringLiteral("WAddList"), SayTitle(), QSize(900, 300))
{
    // The checkboxes are in the edit list, so ticking one counts as an edit just like typing does.
    build(kRows, {QStringLiteral("TFRecordLabel"), QStringLiteral("TAListDescription"),
                  QStringLiteral("CBInternalList"), QStringLiteral("CBOptionsSendWelcome"),
                  QStringLiteral("CBOptionsSendGoodbye"), QStringLiteral("CBOptionsRequireOptOut")});
    // The options start ticked; the edit effect is bound already, so the ticks are set without it.
    for (const char *name : {"CBOptionsSendWelcome", "CBOptionsSendGoodbye", "CBOptionsRequireOptOut"}) {
        auto *box = control<QCheckBox>(QString::fromLatin1(name));
        // blockSignals returns the earlier state. Putting that state back, rather than forcing
        // false, keeps any block that was already in place.
        const bool blocked = box->blockSignals(true);
        box->setChecked(true);
        box->blockSignals(blocked);
    }
}

// Only the label is required; the description may be empty.
bool WAddList::formComplete() const
{
    return !control<QLineEdit>(QStringLiteral("TFRecordLabel"))->text().isEmpty();
}

void WAddList::CBInternalList_Action()
{
    // When the list is internal, the three options are disabled, but their ticks are kept and
    // BBAddRecord_Action still saves them.
    const bool internal = control<QCheckBox>(QStringLiteral("CBInternalList"))->isChecked();
    for (const char *name : {"CBOptionsSendWelcome", "CBOptionsSendGoodbye", "CBOptionsRequireOptOut"})
        control(QString::fromLatin1(name))->setEnabled(!internal);
}

void WAddList::BBAddRecord_Action()
{
    // beginAdd runs first, and every early return below leaves whatever state it set.
    beginAdd();
    const QString label = control<QLineEdit>(QStringLiteral("TFRecordLabel"))->text();
    // The label's form is checked before the database is queried.
    if (!zelt::ui::dialogs::isValidKey(label)) {
        refuse(SayProject::StatusKeyFieldInvalidFormat());
        return;
    }
    sql::Connection &lists = App::DBMailingLists();
    const std::optional<bool> taken =
        keyTaken(lists, zelt::storage::contents::RecordPage::Lists, label);
    // A std::nullopt means the lookup failed; this method then shows nothing and stops.
    if (!taken)
        return;
    if (*taken) {
        refuse(SayStatusExistingRecord());
        return;
    }
    const QString description = control<QPlainTextEdit>(QStringLiteral("TAListDescription"))->toPlainText();
    // One timestamp fills both AdditionDate and UpdateDate.
    const QString now = zelt::ui::dialogs::sqlNow();
    // Every checkbox is saved whatever its enabled state, so an internal list still stores its
    // three option ticks.
    const sql::Record record{
        {QStringLiteral("Label"), label},
        {QStringLiteral("Description"), description},
        {QStringLiteral("InternalList"), truth(control<QCheckBox>(QStringLiteral("CBInternalList")))},
        {QStringLiteral("SendWelcomeMail"), truth(control<QCheckBox>(QStringLiteral("CBOptionsSendWelcome")))},
        {QStringLiteral("SendGoodbyeMail"), truth(control<QCheckBox>(QStringLiteral("CBOptionsSendGoodbye")))},
        {QStringLiteral("RequireOptOut"), truth(control<QCheckBox>(QStringLiteral("CBOptionsRequireOptOut")))},
        {QStringLiteral("AdditionDate"), now},
        {QStringLiteral("UpdateDate"), now},
    };
    // When the insert fails, listAdded and finishAdd are skipped and the window stays open.
    if (!insertRecord(lists, QStringLiteral("Lists"), record))
        return;
    // The main window is told about the new list with both its label and its description.
    zelt::ui::dialogs::listAdded(label, description);
    finishAdd();
}
