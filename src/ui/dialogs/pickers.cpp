/*
 * Builds the small modal pickers that the main window's pages use to ask for one choice:
 * subscribed lists, a replacement language or status, a label for a duplicated list, and a target
 * list for a merge. PickerSheet lays out each picker from a headline, a line, the picker's own
 * rows, and a Proceed and Cancel pair, then runs it modally. Proceed calls takeChoice, which
 * stores the result and decides whether the sheet closes. LabelPopupPicker fills a pop-up from a
 * SELECT of labels and enables Proceed only while a label is chosen. Each picker's static ShowMe
 * goes through ask, and PickerWindows forwards to those ShowMe functions.
 */
#include "ui/dialogs/pickers.h"

#include "platform/log.h"
#include "storage/contents/page_rows.h"
#include "storage/contents/record_update.h"
#include "storage/databases.h"
#include "storage/sql/connection.h"
#include "texts/say1.h"
#include "texts/say_project.h"
#include "ui/common/controls.h"
#include "ui/common/document_window.h"
#include "ui/dialogs/add_dialog_frame.h"
#include "ui/dialogs/key_rules.h"
#include "ui/main/form_controls.h"
#include "ui/main/wmain.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <vector>

namespace sql = zelt::sql;
using zelt::ui::ListBox;
using zelt::ui::layout::ControlRow;
using zelt::ui::layout::Initial;
using zelt::ui::layout::Kind;
using zelt::ui::layout::TextGetter;

namespace zelt::ui::dialogs {

namespace {

// The rows of every picker's frame: the headline, its line and the two buttons at the window's bottom.
constexpr ControlRow headline(TextGetter text)
{
    return {.name = "LHeadline", .kind = Kind::Label, .in = "window", .left = 18, .top = 13, .width = 412, .height = 20, .locks = "LT", .tab = 0, .text = text, .bold = true};
}
constexpr ControlRow line()
{
    return {.name = "Line1", .kind = Kind::Line, .in = "window", .tab = 1, .line = {18, 34, 430, 34}};
}
constexpr ControlRow proceed(int top, int tab, Initial initial)
{
    // Proceed's starting state comes from the caller, so a picker can start with it off until its
    // input is valid, as the duplicate picker does.
    return {.name = "BBAction1", .kind = Kind::BevelButton, .in = "window", .left = 18, .top = top, .width = 267, .height = 22, .locks = "LB", .tab = tab, .initial = initial, .text = &Say1::Proceed, .events = "Action", .bold = true};
}
constexpr ControlRow cancel(int top, int tab)
{
    return {.name = "BBAction2", .kind = Kind::BevelButton, .in = "window", .left = 297, .top = top, .width = 133, .height = 22, .locks = "LB", .tab = tab, .text = &Say1::Cancel, .events = "Action"};
}
// The rows of the pickers' own controls.
constexpr ControlRow caption(const char *name, int top, int width, TextGetter text)
{
    return {.name = name, .kind = Kind::Label, .in = "window", .left = 18, .top = top, .width = width, .height = 20, .tab = 1, .text = text};
}
constexpr ControlRow popup(const char *name, int top, int width)
{
    return {.name = name, .kind = Kind::PopupMenu, .in = "window", .left = 18, .top = top, .width = width, .height = 20, .locks = "LT", .tab = 2};
}

// clang-format off
const ControlRow kListsRows[] = {
    caption("STSubscribedLists", 46, 412, &WEditUserProfilesLists::SaySTSubscribedLists),
    {.name = "LBRecordLists", .kind = Kind::Listbox, .in = "window", .left = 18, .top = 67, .width = 208, .height = 77, .tab = 2, .textSize = 11, .list = {.columns = 1, .selection = 1, .requiresSelection = false}},
};
const ControlRow kLanguageRows[] = {
    caption("STReplacementLanguage", 46, 412, &WEditUserProfilesLanguage::SaySTReplacementLanguage),
    popup("PMReplacementLanguage", 67, 200),
};
const ControlRow kStatusRows[] = {
    caption("STReplacementStatus", 46, 412, &WEditUserProfilesStatus::SaySTReplacementStatus),
    popup("PMReplacementStatus", 66, 200),
};
// The notes label is placed in STRecordLabel at tab 0. The check line below the field shows
// refusals and can wrap.
const ControlRow kDuplicateRows[] = {
    {.name = "STRecordLabel", .kind = Kind::Label, .in = "window", .left = 18, .top = 47, .width = 412, .height = 20, .tab = 1, .text = &WDuplicateList::SaySTRecordLabel},
    {.name = "Tab4STRecordLabelNotes", .kind = Kind::Label, .in = "STRecordLabel", .left = 180, .top = 47, .width = 240, .height = 20, .tab = 0, .text = &SayProject::AllowedCharsAZaz09, .textSize = 11, .textAlign = 2, .textColor = 0xFF606060},
    {.name = "TFRecordLabel", .kind = Kind::TextField, .in = "window", .left = 18, .top = 68, .width = 412, .height = 22, .tab = 2, .events = "TextChange"},
    {.name = "STVerifyRecordLabelResults", .kind = Kind::Label, .in = "window", .left = 18, .top = 98, .width = 412, .height = 20, .tab = 3, .textSize = 11, .multiline = true},
};
const ControlRow kMergeRows[] = {
    caption("STTargetList", 46, 412, &WMergeList::SaySTReplacementList),
    {.name = "PMTargetList", .kind = Kind::PopupMenu, .in = "window", .left = 18, .top = 66, .width = 220, .height = 20, .locks = "LT", .tab = 2, .events = "Change"},
};
const ControlRow kReplaceLanguageRows[] = {
    caption("STReplacementLanguage", 46, 170, &WReplaceLanguage::SaySTReplacementLanguage),
    popup("PMReplacementLanguage", 67, 180),
};
// clang-format on

// The refusal in a picker's check line.
void refuse(QLabel *check, const QString &text)
{
    form::setStatus(check, QColor::fromRgba(kStatusRefusal), text);
}

} // namespace

PickerSheet::PickerSheet(const QString &windowName)
{
    setObjectName(windowName);
}

PickerSheet::~PickerSheet() = default;

void PickerSheet::build(TextGetter headlineText, std::span<const ControlRow> rows, int buttonsTop,
                        Initial proceedState)
{
    // Control order is the headline, the line, the picker's rows, then Proceed and Cancel.
    std::vector<ControlRow> all{headline(headlineText), line()};
    all.insert(all.end(), rows.begin(), rows.end());
    // The buttons take the tab places after the highest tab among the picker's rows. For the
    // duplicate rows (tabs 1, 0, 2, 3), Proceed gets 4 and Cancel 5; an empty rows span gives 0
    // and 1.
    int buttonsTab = 0;
    for (const ControlRow &row : rows)
        buttonsTab = std::max(buttonsTab, row.tab + 1);
    all.push_back(proceed(buttonsTop, buttonsTab, proceedState));
    all.push_back(cancel(buttonsTop, buttonsTab + 1));
    // The window is 450 wide and 42 taller than the buttons' top, e.g. 206 high for the lists
    // picker, whose buttons sit at 164.
    m_controls = buildDocumentWindow(this, {QString(), QSize(450, buttonsTop + 42), QSize(), false}, all);
    // With auto-default off, neither button becomes the dialog's default when it takes focus, so
    // Return does not press it.
    for (const char *name : {"BBAction1", "BBAction2"}) {
        if (auto *button = control<QPushButton>(QString::fromLatin1(name)))
            button->setAutoDefault(false);
    }
}

QWidget *PickerSheet::control(const QString &name) const
{
    // Gives null before build has run or for a name the built window does not hold; the pickers
    // below rely on the names in their rows being present.
    return m_controls ? m_controls->byName.value(name) : nullptr;
}

void PickerSheet::BBAction1_Action()
{
    // A false takeChoice keeps the sheet open, e.g. when the duplicate label is already taken.
    if (takeChoice())
        accept();
}

void PickerSheet::BBAction2_Action()
{
    reject();
}

bool PickerSheet::showModal(QWidget *parent)
{
    // Without a parent the main window is used. With neither, the sheet is application modal;
    // otherwise it is modal to its parent window only.
    if (!parent)
        parent = WMain::current();
    setParent(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    placeAsDialog(this);
    // True only after Proceed accepted a choice; Cancel or closing the window gives false.
    return exec() == QDialog::Accepted;
}

LabelPopupPicker::LabelPopupPicker(const QString &windowName, const QString &popup)
    : Picker(windowName), m_popup(popup)
{
}

void LabelPopupPicker::fillPopup(sql::Connection &database, const QString &routine, const QString &select,
                                 const QVariantList &params, Start start)
{
    auto *popup = control<QComboBox>(m_popup);
    sql::RecordSet rows = database.select(select, params);
    QStringList labels;
    // On a failed SELECT the error is logged and the pop-up gets no items, so Proceed stays
    // disabled.
    if (database.hasError()) {
        MyLog::AddEntry(QStringLiteral("Error"), routine + QStringLiteral(": ") + storage::contents::engineError(database),
                        true);
    } else {
        for (; !rows.eof(); rows.next())
            labels.append(rows.field(QStringLiteral("Label")));
    }
    // QComboBox makes the first added item current, so index -1 is set with signals blocked:
    // nothing starts chosen and no change is reported. The former blocked state is put back
    // afterwards.
    const bool blocked = popup->blockSignals(true);
    popup->addItems(labels);
    popup->setCurrentIndex(-1);
    popup->blockSignals(blocked);
    // FirstLabel then chooses the first label with signals on, so a Change handler sees it;
    // NoLabel leaves the choice to the user. Either way Proceed follows the result.
    if (start == Start::FirstLabel && !labels.isEmpty())
        popup->setCurrentIndex(0);
    enableProceedWhenChosen();
}

void LabelPopupPicker::enableProceedWhenChosen()
{
    // Proceed is enabled only while the pop-up has a current item.
    control(QStringLiteral("BBAction1"))->setEnabled(control<QComboBox>(m_popup)->currentIndex() > -1);
}

bool LabelPopupPicker::takeChoice()
{
    const auto *popup = control<QComboBox>(m_popup);
    // With no current item the choice is refused and the sheet stays open.
    if (popup->currentIndex() < 0)
        return false;
    m_choice = popup->currentText();
    return true;
}

} // namespace zelt::ui::dialogs

// ---- Lists

WEditUserProfilesLists::WEditUserProfilesLists() : Picker(QStringLiteral("WEditUserProfilesLists"))
{
    build(&SayHeadline, zelt::ui::dialogs::kListsRows, 164);
    QList<QList<zelt::ui::RecordListModel::Cell>> rows;
    const zelt::storage::contents::Labels labels =
        zelt::storage::contents::selectLabels(App::DBMailingLists(), zelt::storage::contents::LabelTable::Lists);
    // A failed read is logged and the list is still set, then with no rows.
    if (!labels.ok)
        MyLog::AddEntry(QStringLiteral("Error"), QStringLiteral("WEditUserProfilesLists.ShowMe: ") + labels.error, true);
    for (const QString &label : labels.labels)
        rows.append({zelt::ui::RecordListModel::Cell{label, {}, label}});
    control<ListBox>(QStringLiteral("LBRecordLists"))->records()->setRows(std::move(rows));
    // No choice can come from a failed read.
    control(QStringLiteral("BBAction1"))->setEnabled(labels.ok);
}

bool WEditUserProfilesLists::takeChoice()
{
    auto *list = control<ListBox>(QStringLiteral("LBRecordLists"));
    m_choice.clear();
    // Chosen labels are gathered in row order. With nothing selected the choice is an empty list
    // and is still accepted, since the list does not require a selection.
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        if (list->selectionModel()->isRowSelected(row, QModelIndex()))
            m_choice.append(list->model()->index(row, 0).data().toString());
    }
    return true;
}

std::optional<QStringList> WEditUserProfilesLists::ShowMe(QWidget *parent)
{
    return ask<WEditUserProfilesLists>(parent);
}

// ---- Language

WEditUserProfilesLanguage::WEditUserProfilesLanguage()
    : LabelPopupPicker(QStringLiteral("WEditUserProfilesLanguage"), QStringLiteral("PMReplacementLanguage"))
{
    build(&SayHeadline, zelt::ui::dialogs::kLanguageRows, 107);
    // The SELECT has no ORDER BY; the first label returned starts chosen.
    fillPopup(App::DBMailingLanguages(), QStringLiteral("WEditUserProfilesLanguage.ShowMe"),
              QStringLiteral("SELECT Label FROM Languages"), {}, Start::FirstLabel);
}

std::optional<QString> WEditUserProfilesLanguage::ShowMe(QWidget *parent)
{
    return ask<WEditUserProfilesLanguage>(parent);
}

// ---- Status

WEditUserProfilesStatus::WEditUserProfilesStatus() : Picker(QStringLiteral("WEditUserProfilesStatus"))
{
    build(&SayHeadline, zelt::ui::dialogs::kStatusRows, 106);
    auto *popup = control<QComboBox>(QStringLiteral("PMReplacementStatus"));
    // The result is the index, not the text: 0 for active, 1 for disabled, 2 for blocked, in the
    // order added here.
    popup->addItems({SayProject::UserProfileStatusActive(), SayProject::UserProfileStatusDisabled(),
                     SayProject::UserProfileStatusBlocked()});
    popup->setCurrentIndex(0);
}

bool WEditUserProfilesStatus::takeChoice()
{
    m_choice = control<QComboBox>(QStringLiteral("PMReplacementStatus"))->currentIndex();
    // Accepted while an item is current; that holds from the start, since index 0 is set in the
    // constructor.
    return m_choice >= 0;
}

std::optional<int> WEditUserProfilesStatus::ShowMe(QWidget *parent)
{
    return ask<WEditUserProfilesStatus>(parent);
}

// ---- Duplicate list

WDuplicateList::WDuplicateList() : Picker(QStringLiteral("WDuplicateList"))
{
    build(&SayHeadline, zelt::ui::dialogs::kDuplicateRows, 123, zelt::ui::layout::Initial::Off);
}

void WDuplicateList::TFRecordLabel_TextChange()
{
    const QString label = control<QLineEdit>(QStringLiteral("TFRecordLabel"))->text();
    QWidget *proceed = control(QStringLiteral("BBAction1"));
    auto *check = control<QLabel>(QStringLiteral("STVerifyRecordLabelResults"));
    // An empty field disables Proceed but leaves any earlier refusal in the check line.
    if (label.isEmpty()) {
        proceed->setEnabled(false);
    } else if (zelt::ui::dialogs::isValidKey(label)) {
        check->clear();
        proceed->setEnabled(true);
    } else {
        zelt::ui::dialogs::refuse(check, SayProject::StatusKeyFieldInvalidFormat());
        proceed->setEnabled(false);
    }
}

bool WDuplicateList::takeChoice()
{
    const QString label = control<QLineEdit>(QStringLiteral("TFRecordLabel"))->text();
    // Proceed is enabled only for a well-formed label; checked again before the label reaches SQL.
    if (!zelt::ui::dialogs::isValidKey(label))
        return false;
    sql::Connection &lists = App::DBMailingLists();
    QString error;
    // keyTaken gives nothing when the lookup itself failed, with the reason in error. That reason
    // is both logged and shown in the check line.
    const std::optional<bool> taken =
        zelt::storage::contents::keyTaken(lists, zelt::storage::contents::RecordPage::Lists, label, -1, &error);
    auto *check = control<QLabel>(QStringLiteral("STVerifyRecordLabelResults"));
    if (!taken) {
        MyLog::AddEntry(QStringLiteral("Error"), QStringLiteral("WDuplicateList.BBAction1.Action: ") + error, true);
        zelt::ui::dialogs::refuse(check, error);
        return false;
    }
    // A label already in Lists is refused in the check line while the sheet stays open, so the
    // user can change it and try again.
    if (*taken) {
        zelt::ui::dialogs::refuse(check, SayStatusExistingRecord());
        return false;
    }
    m_choice = label;
    return true;
}

std::optional<QString> WDuplicateList::ShowMe(QWidget *parent)
{
    return ask<WDuplicateList>(parent);
}

// ---- Merge list

WMergeList::WMergeList(const QString &source)
    : LabelPopupPicker(QStringLiteral("WMergeList"), QStringLiteral("PMTargetList"))
{
    build(&SayHeadline, zelt::ui::dialogs::kMergeRows, 106);
    // The source list is left out, compared without regard to case, and the rest come sorted.
    // Nothing starts chosen, so Proceed stays off until PMTargetList_Change sees a choice.
    fillPopup(App::DBMailingLists(), QStringLiteral("WMergeList.PMTargetList.Open"),
              QStringLiteral("SELECT Label FROM Lists WHERE Label <> ? COLLATE NOCASE ORDER BY Label ASC"), {source},
              Start::NoLabel);
}

void WMergeList::PMTargetList_Change()
{
    enableProceedWhenChosen();
}

std::optional<QString> WMergeList::ShowMe(QWidget *parent, const std::optional<QString> &source)
{
    QString shown;
    // Without a given source, the current list key is read from the main window's DBStatus entry
    // DBKeyFieldTabLists; with no main window the source stays empty.
    if (source)
        shown = *source;
    else if (WMain *window = WMain::current())
        shown = window->DBStatus().value(QStringLiteral("DBKeyFieldTabLists")).toString();
    return ask<WMergeList>(parent, shown);
}

// ---- Replacement language

WReplaceLanguage::WReplaceLanguage(const QString &deletedLanguage)
    : LabelPopupPicker(QStringLiteral("WReplaceLanguage"), QStringLiteral("PMReplacementLanguage"))
{
    build(&SayHeadline, zelt::ui::dialogs::kReplaceLanguageRows, 106);
    // Every language except the one being deleted is offered, with the first returned label
    // chosen.
    fillPopup(App::DBMailingLanguages(), QStringLiteral("WReplaceLanguage.ShowMe"),
              QStringLiteral("SELECT Label FROM Languages WHERE Label <> ?"), {deletedLanguage}, Start::FirstLabel);
}

std::optional<QString> WReplaceLanguage::ShowMe(QWidget *parent, const QString &deletedLanguage)
{
    return ask<WReplaceLanguage>(parent, deletedLanguage);
}

// ---- The pages' interface

namespace zelt::ui::dialogs {

std::optional<QStringList> PickerWindows::userProfilesLists(QWidget *parent)
{
    return WEditUserProfilesLists::ShowMe(parent);
}
std::optional<QString> PickerWindows::userProfilesLanguage(QWidget *parent)
{
    return WEditUserProfilesLanguage::ShowMe(parent);
}
std::optional<int> PickerWindows::userProfilesStatus(QWidget *parent)
{
    return WEditUserProfilesStatus::ShowMe(parent);
}
std::optional<QString> PickerWindows::duplicateList(QWidget *parent)
{
    return WDuplicateList::ShowMe(parent);
}
std::optional<QString> PickerWindows::mergeList(QWidget *parent)
{
    // No source is passed, so the merge picker takes it from the main window's DBStatus.
    return WMergeList::ShowMe(parent);
}
std::optional<QString> PickerWindows::replaceLanguage(QWidget *parent, const QString &deletedLanguage)
{
    return WReplaceLanguage::ShowMe(parent, deletedLanguage);
}

} // namespace zelt::ui::dialogs
