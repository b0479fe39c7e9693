/*
 * Shows a fixed-height user-profile form with no mailing editor. Lists come from the list table
 * into a multi-select list box, languages into a pop-up, and the status pop-up holds three fixed
 * texts. contentResized spreads the two text-field rows over the current width. BBAddRecord_Action
 * checks the address format and whether it is already used. It then builds the subscription string
 * from the selected lists, maps the status text to its stored code, and inserts into
 * "UserProfiles" before calling profileAdded.
 */
#include "ui/dialogs/wadd_user_profile.h"

#include "platform/log.h"
#include "storage/contents/page_rows.h"
#include "storage/databases.h"
#include "storage/mail_address.h"
#include "storage/sql/connection.h"
#include "storage/subscriptions.h"
#include "texts/say1.h"
#include "texts/say_project.h"
#include "ui/common/controls.h"
#include "ui/dialogs/main_window_updates.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace sql = zelt::sql;
using zelt::ui::ListBox;
using zelt::ui::layout::ControlRow;
using zelt::ui::layout::Initial;
using zelt::ui::layout::Kind;

namespace {

QPointer<WAddUserProfile> s_instance;

// 231 is GB1's top of 10, plus its height of 211, plus a bottom margin of 10.
constexpr int kHeight = 231;

// clang-format off
const ControlRow kRows[] = {
    {.name = "GB1", .kind = Kind::GroupBox, .in = "window", .left = 10, .top = 10, .width = 880, .height = 211, .locks = "LTRB", .tab = 0},
    {.name = "STRecordEMail", .kind = Kind::Label, .in = "GB1", .left = 24, .top = 22, .width = 308, .height = 20, .tab = 0, .text = &SayProject::EMailAddress},
    {.name = "TFRecordEMail", .kind = Kind::TextField, .in = "GB1", .left = 24, .top = 43, .width = 308, .height = 22, .tab = 1},
    {.name = "STRecordSalutation", .kind = Kind::Label, .in = "GB1", .left = 344, .top = 22, .width = 100, .height = 20, .tab = 2, .text = &SayProject::Salutation},
    {.name = "TFRecordSalutation", .kind = Kind::TextField, .in = "GB1", .left = 344, .top = 43, .width = 100, .height = 22, .tab = 3},
    {.name = "STRecordFirstName", .kind = Kind::Label, .in = "GB1", .left = 456, .top = 22, .width = 204, .height = 20, .tab = 4, .text = &SayProject::FirstName},
    {.name = "TFRecordFirstName", .kind = Kind::TextField, .in = "GB1", .left = 456, .top = 43, .width = 204, .height = 22, .tab = 5},
    {.name = "STRecordLastName", .kind = Kind::Label, .in = "GB1", .left = 672, .top = 22, .width = 204, .height = 20, .tab = 6, .text = &SayProject::LastName},
    {.name = "TFRecordLastName", .kind = Kind::TextField, .in = "GB1", .left = 672, .top = 43, .width = 204, .height = 22, .tab = 7},
    {.name = "STRecordCustom1", .kind = Kind::Label, .in = "GB1", .left = 388, .top = 77, .width = 154, .height = 20, .tab = 8, .text = &SayProject::CustomField1},
    {.name = "TFRecordCustom1", .kind = Kind::TextField, .in = "GB1", .left = 388, .top = 98, .width = 154, .height = 22, .tab = 9},
    {.name = "STRecordCustom2", .kind = Kind::Label, .in = "GB1", .left = 554, .top = 77, .width = 154, .height = 20, .tab = 10, .text = &SayProject::CustomField2},
    {.name = "TFRecordCustom2", .kind = Kind::TextField, .in = "GB1", .left = 554, .top = 98, .width = 154, .height = 22, .tab = 11},
    {.name = "STRecordCustom3", .kind = Kind::Label, .in = "GB1", .left = 720, .top = 77, .width = 156, .height = 20, .tab = 12, .text = &SayProject::CustomField3},
    {.name = "TFRecordCustom3", .kind = Kind::TextField, .in = "GB1", .left = 720, .top = 98, .width = 156, .height = 22, .tab = 13},
    {.name = "STRecordCustom4", .kind = Kind::Label, .in = "GB1", .left = 388, .top = 132, .width = 154, .height = 20, .tab = 14, .text = &SayProject::CustomField4},
    {.name = "TFRecordCustom4", .kind = Kind::TextField, .in = "GB1", .left = 388, .top = 153, .width = 154, .height = 22, .tab = 15},
    {.name = "STRecordCustom5", .kind = Kind::Label, .in = "GB1", .left = 554, .top = 132, .width = 154, .height = 20, .tab = 16, .text = &SayProject::CustomField5},
    {.name = "TFRecordCustom5", .kind = Kind::TextField, .in = "GB1", .left = 554, .top = 152, .width = 154, .height = 22, .tab = 17},
    {.name = "STRecordCustom6", .kind = Kind::Label, .in = "GB1", .left = 720, .top = 132, .width = 156, .height = 20, .tab = 18, .text = &SayProject::CustomField6},
    {.name = "TFRecordCustom6", .kind = Kind::TextField, .in = "GB1", .left = 720, .top = 152, .width = 156, .height = 22, .tab = 19},
    {.name = "STRecordLists", .kind = Kind::Label, .in = "GB1", .left = 24, .top = 77, .width = 180, .height = 20, .locks = "LT", .tab = 20, .text = &SayProject::ListLabel},
    {.name = "LBRecordLists", .kind = Kind::Listbox, .in = "GB1", .left = 24, .top = 97, .width = 180, .height = 77, .locks = "LT", .tab = 21, .events = "Open", .textSize = 11, .list = {.columns = 1, .selection = 1}},
    {.name = "STRecordLanguage", .kind = Kind::Label, .in = "GB1", .left = 216, .top = 77, .width = 160, .height = 20, .locks = "LT", .tab = 22, .text = &SayProject::Language},
    {.name = "PMRecordLanguage", .kind = Kind::PopupMenu, .in = "GB1", .left = 216, .top = 98, .width = 160, .height = 20, .locks = "LT", .tab = 23, .events = "Open"},
    {.name = "STRecordStatus", .kind = Kind::Label, .in = "GB1", .left = 216, .top = 132, .width = 160, .height = 20, .locks = "LT", .tab = 24, .text = &SayProject::UserProfilestatus},
    {.name = "PMRecordStatus", .kind = Kind::PopupMenu, .in = "GB1", .left = 216, .top = 153, .width = 160, .height = 20, .locks = "LT", .tab = 25, .events = "Open"},
    {.name = "BBAddRecord", .kind = Kind::BevelButton, .in = "GB1", .left = 584, .top = 186, .width = 140, .height = 22, .locks = "RB", .tab = 26, .initial = Initial::Off, .text = &Say1::Save, .events = "Action", .bold = true},
    {.name = "BBCancel", .kind = Kind::BevelButton, .in = "GB1", .left = 736, .top = 186, .width = 140, .height = 22, .locks = "RB", .tab = 27, .text = &Say1::Cancel, .events = "Action"},
    {.name = "CSignForm", .kind = Kind::Canvas, .in = "GB1", .left = 530, .top = 186, .width = 42, .height = 22, .locks = "RB", .tab = 28, .events = "Paint", .tabStop = false},
    {.name = "STStatus", .kind = Kind::Label, .in = "GB1", .left = 24, .top = 185, .width = 494, .height = 20, .locks = "LRB", .tab = 29, .textSize = 11, .textAlign = 2},
};
// clang-format on

const char *const kTextFields[] = {"TFRecordEMail",   "TFRecordSalutation", "TFRecordFirstName",
                                   "TFRecordLastName", "TFRecordCustom1",    "TFRecordCustom2",
                                   "TFRecordCustom3",  "TFRecordCustom4",    "TFRecordCustom5",
                                   "TFRecordCustom6"};

// The labels of a table for the form; a failed SELECT is logged and leaves the control empty.
QStringList labelsFor(sql::Connection &connection, zelt::storage::contents::LabelTable table)
{
    const zelt::storage::contents::Labels labels = zelt::storage::contents::selectLabels(connection, table);
    // Both the list box and the language pop-up use this same "WAddUserProfile.Open" log tag.
    if (!labels.ok)
        MyLog::AddEntry(QStringLiteral("Error"), QStringLiteral("WAddUserProfile.Open: ") + labels.error, false);
    return labels.labels;
}

} // namespace

WAddUserProfile &WAddUserProfile::open()
{
    return zelt::ui::dialogs::showSingleInstance(s_instance);
}

WAddUserProfile *WAddUserProfile::current()
{
    return s_instance.data();
}

WAddUserProfile::WAddUserProfile()
    : AddDialogFrame(QStringLiteral("WAddUserProfile"), SayTitle(), QSize(900, kHeight))
{
    // Only the width follows the user: the height stays at the design height.
    contentArea()->setMaximumHeight(kHeight);
    // The ten text fields, the list box and the two pop-ups are handed to build as the form's edit
    // controls.
    QStringList edits;
    for (const char *name : kTextFields)
        edits.append(QString::fromLatin1(name));
    edits << QStringLiteral("LBRecordLists") << QStringLiteral("PMRecordLanguage")
          << QStringLiteral("PMRecordStatus");
    build(kRows, edits);
}

// Each list label becomes a one-cell row. BBAddRecord_Action later reads the label back from
// column 0 of each selected row.
void WAddUserProfile::LBRecordLists_Open()
{
    QList<QList<zelt::ui::RecordListModel::Cell>> rows;
    for (const QString &label : labelsFor(App::DBMailingLists(), zelt::storage::contents::LabelTable::Lists))
        rows.append({zelt::ui::RecordListModel::Cell{label, {}, label}});
    control<ListBox>(QStringLiteral("LBRecordLists"))->records()->setRows(std::move(rows));
}

void WAddUserProfile::PMRecordLanguage_Open()
{
    auto *popup = control<QComboBox>(QStringLiteral("PMRecordLanguage"));
    popup->addItems(labelsFor(App::DBMailingLanguages(), zelt::storage::contents::LabelTable::Languages));
    // Starting at no row keeps formComplete false until a language is picked. This pop-up has no
    // change handler, so no blocker is used.
    popup->setCurrentIndex(-1);
}

void WAddUserProfile::PMRecordStatus_Open()
{
    auto *popup = control<QComboBox>(QStringLiteral("PMRecordStatus"));
    // BBAddRecord_Action maps these three display texts back to "OK", "DISABLED" and "BLOCKED".
    popup->addItems({SayProject::UserProfileStatusActive(), SayProject::UserProfileStatusDisabled(),
                     SayProject::UserProfileStatusBlocked()});
    popup->setCurrentIndex(-1);
}

// Lists are optional: only the address and the two pop-ups are required.
bool WAddUserProfile::formComplete() const
{
    return !control<QLineEdit>(QStringLiteral("TFRecordEMail"))->text().isEmpty() &&
           control<QComboBox>(QStringLiteral("PMRecordLanguage"))->currentIndex() != -1 &&
           control<QComboBox>(QStringLiteral("PMRecordStatus"))->currentIndex() != -1;
}

void WAddUserProfile::contentResized()
{
    const int width = contentArea()->width();
    const auto place = [this](const char *name, int left, int widthValue) {
        QWidget *widget = control(QString::fromLatin1(name));
        widget->setGeometry(left, widget->y(), widthValue, widget->height());
    };
    // The first row shares the width less the margins by fixed per cents; dropping the fraction.
    const double a = width - 84;
    const int email = int(a * 37.7451 / 100);
    const int salutation = int(a * 12.2549 / 100);
    const int name = int(a * 25 / 100);
    const int salutationLeft = email + 36;
    const int firstLeft = salutationLeft + salutation + 12;
    const int lastLeft = firstLeft + name + 12;
    // Positions inside GB1 are relative to it (GB1 lies at 10, 10).
    const int gb = 10;
    place("STRecordEMail", 24 - gb, email);
    place("TFRecordEMail", 24 - gb, email);
    place("STRecordSalutation", salutationLeft - gb, salutation);
    place("TFRecordSalutation", salutationLeft - gb, salutation);
    place("STRecordFirstName", firstLeft - gb, name);
    place("TFRecordFirstName", firstLeft - gb, name);
    place("STRecordLastName", lastLeft - gb, name);
    place("TFRecordLastName", lastLeft - gb, name);
    // The custom fields share the width right of the list, language and status columns by thirds; the
    // third column one pixel wider for its label and two for its field.
    const double b = width - 436;
    const int third = int(b * 33.3333 / 100);
    const int lastLabel = int(b * 33.3333 / 100 + 1);
    // One pass for each row of custom fields: fields 1 to 3, then fields 4 to 6.
    for (const auto &[label, field, second, secondField, last, lastField] :
         {std::array{"STRecordCustom1", "TFRecordCustom1", "STRecordCustom2", "TFRecordCustom2",
                     "STRecordCustom3", "TFRecordCustom3"},
          std::array{"STRecordCustom4", "TFRecordCustom4", "STRecordCustom5", "TFRecordCustom5",
                     "STRecordCustom6", "TFRecordCustom6"}}) {
        place(label, 388 - gb, third);
        place(field, 388 - gb, third);
        place(second, third + 400 - gb, third);
        place(secondField, third + 400 - gb, third);
        place(last, third + 400 + third + 12 - gb, lastLabel);
        place(lastField, third + 400 + third + 12 - gb, lastLabel + 1);
    }
}

void WAddUserProfile::BBAddRecord_Action()
{
    beginAdd();
    const auto text = [this](const char *name) { return control<QLineEdit>(QString::fromLatin1(name))->text(); };
    const QString address = text("TFRecordEMail");
    // A malformed address is refused before the uniqueness lookup.
    if (!zelt::storage::isMailAddress(address)) {
        refuse(SayProject::StatusInvalidAddressFormat());
        return;
    }
    sql::Connection &profiles = App::DBUserProfiles();
    const std::optional<bool> taken =
        keyTaken(profiles, zelt::storage::contents::RecordPage::UserProfiles, address);
    // A failed lookup gives nullopt and ends the add here.
    if (!taken)
        return;
    if (*taken) {
        refuse(SayStatusExistingRecord());
        return;
    }

    const QString now = zelt::ui::dialogs::sqlNow();
    zelt::storage::SubscriptionList subscriptions;
    auto *lists = control<ListBox>(QStringLiteral("LBRecordLists"));
    // Every row is checked, and each selected list is marked with kSubscriptionOk and the same
    // timestamp. No selection gives an empty list.
    for (int row = 0; row < lists->model()->rowCount(); ++row) {
        const QModelIndex index = lists->model()->index(row, 0);
        if (lists->selectionModel()->isRowSelected(row, QModelIndex()))
            subscriptions.set(index.data().toString(), zelt::storage::kSubscriptionOk, now);
    }
    const QString status = control<QComboBox>(QStringLiteral("PMRecordStatus"))->currentText();
    // Any text other than the three known ones gives an empty code.
    const QString profileStatus = status == SayProject::UserProfileStatusActive()     ? QStringLiteral("OK")
                                  : status == SayProject::UserProfileStatusDisabled() ? QStringLiteral("DISABLED")
                                  : status == SayProject::UserProfileStatusBlocked()  ? QStringLiteral("BLOCKED")
                                                                                      : QString();
    const QString subscribed = subscriptions.toString();
    sql::Record record{{QStringLiteral("EMailAddress"), address},
                       {QStringLiteral("Salutation"), text("TFRecordSalutation")},
                       {QStringLiteral("FirstName"), text("TFRecordFirstName")},
                       {QStringLiteral("LastName"), text("TFRecordLastName")}};
    // CustomField1 to CustomField6 take their values from TFRecordCustom1 to TFRecordCustom6, in
    // order.
    for (int field = 1; field <= 6; ++field)
        record.set(QStringLiteral("CustomField%1").arg(field),
                   control<QLineEdit>(QStringLiteral("TFRecordCustom%1").arg(field))->text());
    record.set(QStringLiteral("Language"), control<QComboBox>(QStringLiteral("PMRecordLanguage"))->currentText())
        .set(QStringLiteral("SubscribedLists"), subscribed)
        .set(QStringLiteral("ProfileStatus"), profileStatus)
        .set(QStringLiteral("Deliverability"), QStringLiteral("100"))
        .set(QStringLiteral("AdditionDate"), now)
        .set(QStringLiteral("UpdateDate"), now);
    if (!insertRecord(profiles, QStringLiteral("UserProfiles"), record))
        return;
    // The same subscription string, status code and "100" that were stored are passed on, together
    // with the timestamp.
    zelt::ui::dialogs::profileAdded({address, text("TFRecordFirstName"), text("TFRecordLastName"), subscribed,
                                     profileStatus, QStringLiteral("100"), now});
    finishAdd();
}
