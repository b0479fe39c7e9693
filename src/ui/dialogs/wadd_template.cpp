/*
 * Builds the window from the label and default-subject rows followed by the shared editor rows.
 * formComplete asks for a label, a subject and a body. BBAddRecord_Action checks the label's
 * format and then whether the label is already used. Only after both pass does it write one row to
 * "Templates" and tell the main window through templateAdded.
 */
#include "ui/dialogs/wadd_template.h"

#include "platform/log.h"
#include "storage/databases.h"
#include "storage/sql/connection.h"
#include "texts/say_project.h"
#include "ui/common/controls.h"
#include "ui/dialogs/key_rules.h"
#include "ui/dialogs/main_window_updates.h"

#include <QLineEdit>

namespace sql = zelt::sql;
using zelt::ui::layout::ControlRow;
using zelt::ui::layout::Kind;

namespace {

// The single window; null once it is destroyed, which makes open() build a new one.
QPointer<WAddTemplate> s_instance;

// clang-format off
const ControlRow kOwnRows[] = {
    {.name = "GB1", .kind = Kind::GroupBox, .in = "window", .left = 10, .top = 10, .width = 880, .height = 386, .locks = "LTRB", .tab = 0},
    {.name = "STRecordLabel", .kind = Kind::Label, .in = "GB1", .left = 20, .top = 22, .width = 420, .height = 20, .locks = "LT", .tab = 0, .text = &SayProject::TemplateLabel},
    {.name = "STRecordLabelNotes", .kind = Kind::Label, .in = "STRecordLabel", .left = 190, .top = 22, .width = 240, .height = 20, .locks = "LT", .tab = 0, .text = &SayProject::AllowedCharsAZaz09, .textSize = 11, .textAlign = 2, .textColor = 0xFF606060},
    {.name = "TFRecordSubject", .kind = Kind::TextField, .in = "GB1", .left = 452, .top = 43, .width = 420, .height = 22, .locks = "LTR", .tab = 3},
    {.name = "STRecordSubject", .kind = Kind::Label, .in = "GB1", .left = 452, .top = 22, .width = 420, .height = 20, .locks = "LT", .tab = 2, .text = &SayProject::DefaultSubject},
    {.name = "TFRecordLabel", .kind = Kind::TextField, .in = "GB1", .left = 20, .top = 43, .width = 420, .height = 22, .locks = "LT", .tab = 1},
};
// clang-format on

} // namespace

WAddTemplate &WAddTemplate::open()
{
    return zelt::ui::dialogs::showSingleInstance(s_instance);
}

WAddTemplate *WAddTemplate::current()
{
    return s_instance.data();
}

WAddTemplate::WAddTemplate()
    : MailingDialog(QStringLiteral("WAddTemplate"), SayTitle(), QStringLiteral("NewTemplate/Attachments"))
{
    QList<ControlRow> rows(std::begin(kOwnRows), std::end(kOwnRows));
    // 4 is one past the highest tab value (3) among kOwnRows.
    rows += editorRows(4);
    // Only the label field is named here; the editor controls come from the shared rows.
    buildMailingDialog(rows, {QStringLiteral("TFRecordLabel")}, zelt::ui::html::Editor::AddTemplate);
}

QString WAddTemplate::label() const
{
    return control<QLineEdit>(QStringLiteral("TFRecordLabel"))->text();
}

bool WAddTemplate::formComplete() const
{
    return !label().isEmpty() && !subject().isEmpty() && !bodiesEmpty();
}

void WAddTemplate::BBTasks_Open()
{
    auto *tasks = control<zelt::ui::MenuButton>(QStringLiteral("BBTasks"));
    tasks->addRow(SayProject::ValidateLinks());
    tasks->addRow(SayProject::SendPreview());
}

void WAddTemplate::BBTasks_Action()
{
    auto *tasks = control<zelt::ui::MenuButton>(QStringLiteral("BBTasks"));
    tasks->setEnabled(false);
    tasks->repaint();
    // The values follow the row order in BBTasks_Open: 0 validate links, 1 send preview.
    if (tasks->menuValue() == 0)
        runValidateLinks();
    else if (tasks->menuValue() == 1)
        runSendPreview();
    tasks->setEnabled(true);
}

void WAddTemplate::BBAddRecord_Action()
{
    beginAdd();
    const QString key = label();
    // A badly formed label is refused before any database lookup.
    if (!zelt::ui::dialogs::isValidKey(key)) {
        refuse(SayProject::StatusKeyFieldInvalidFormat());
        return;
    }
    sql::Connection &templates = App::DBMailingTemplates();
    const std::optional<bool> taken =
        keyTaken(templates, zelt::storage::contents::RecordPage::Templates, key);
    // A failed lookup gives nullopt and ends the add without a status from this method.
    if (!taken)
        return;
    if (*taken) {
        refuse(SayStatusExistingRecord());
        return;
    }
    // One timestamp serves as both the addition and the update date.
    const QString now = zelt::ui::dialogs::sqlNow();
    sql::Record record{{QStringLiteral("Label"), key}};
    record.set(QStringLiteral("Subject"), subject())
        .set(QStringLiteral("MessageBodyText"), bodyText())
        .set(QStringLiteral("MessageBodyHTML"), bodyHtml());
    const std::optional<QVariant> attachments = packedAttachments();
    // A packing failure stops before the insert, so no row is written.
    if (!attachments)
        return;
    record.set(QStringLiteral("Attachments"), *attachments)
        .set(QStringLiteral("AdditionDate"), now)
        .set(QStringLiteral("UpdateDate"), now);
    if (!insertRecord(templates, QStringLiteral("Templates"), record))
        return;
    // Runs only after a successful insert, so the main window never lists a row that is not
    // stored.
    zelt::ui::dialogs::templateAdded(key, subject(), hasAttachments());
    finishAdd();
}
