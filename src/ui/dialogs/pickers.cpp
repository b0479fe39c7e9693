#include "ui/dialogs/pickers.h"

#include "app/menu_bar_main.h"
#include "platform/log.h"
#include "storage/contents/page_rows.h"
#include "storage/contents/record_update.h"
#include "storage/databases.h"
#include "storage/sql/connection.h"
#include "texts/say1.h"
#include "texts/say_project.h"
#include "ui/common/controls.h"
#include "ui/dialogs/add_dialog_frame.h"
#include "ui/dialogs/key_rules.h"
#include "ui/main/wmain.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace sql = zelt::sql;
using zelt::ui::ListBox;
using zelt::ui::layout::ControlRow;
using zelt::ui::layout::Initial;
using zelt::ui::layout::Kind;
using zelt::ui::layout::TextGetter;

namespace zelt::ui::dialogs {

namespace {

// The rows every picker has: the headline, its line and the two buttons at the window's bottom.
constexpr ControlRow headline(TextGetter text)
{
    return {.name = "LHeadline", .kind = Kind::Label, .in = "window", .left = 18, .top = 13, .width = 412, .height = 20, .locks = "LT", .tab = 0, .text = text, .bold = true};
}
constexpr ControlRow line()
{
    return {.name = "Line1", .kind = Kind::Line, .in = "window", .tab = 1, .line = {18, 34, 430, 34}};
}
constexpr ControlRow caption(const char *name, int top, int width, TextGetter text)
{
    return {.name = name, .kind = Kind::Label, .in = "window", .left = 18, .top = top, .width = width, .height = 20, .tab = 1, .text = text};
}
constexpr ControlRow proceed(int top, int tab, Initial initial = Initial::Normal)
{
    return {.name = "BBAction1", .kind = Kind::BevelButton, .in = "window", .left = 18, .top = top, .width = 267, .height = 22, .locks = "LB", .tab = tab, .initial = initial, .text = &Say1::Proceed, .events = "Action", .bold = true};
}
constexpr ControlRow cancel(int top, int tab)
{
    return {.name = "BBAction2", .kind = Kind::BevelButton, .in = "window", .left = 297, .top = top, .width = 133, .height = 22, .locks = "LB", .tab = tab, .text = &Say1::Cancel, .events = "Action"};
}
constexpr ControlRow popup(const char *name, int top, int width)
{
    return {.name = name, .kind = Kind::PopupMenu, .in = "window", .left = 18, .top = top, .width = width, .height = 20, .locks = "LT", .tab = 2};
}

// clang-format off
const ControlRow kListsRows[] = {
    headline(&WEditUserProfilesLists::SayHeadline), line(),
    caption("STSubscribedLists", 46, 412, &WEditUserProfilesLists::SaySTSubscribedLists),
    {.name = "LBRecordLists", .kind = Kind::Listbox, .in = "window", .left = 18, .top = 67, .width = 208, .height = 77, .tab = 2, .textSize = 11, .list = {.columns = 1, .selection = 1, .requiresSelection = false}},
    proceed(164, 3), cancel(164, 4),
};
const ControlRow kLanguageRows[] = {
    headline(&WEditUserProfilesLanguage::SayHeadline), line(),
    caption("STReplacementLanguage", 46, 412, &WEditUserProfilesLanguage::SaySTReplacementLanguage),
    popup("PMReplacementLanguage", 67, 200), proceed(107, 3), cancel(107, 4),
};
const ControlRow kStatusRows[] = {
    headline(&WEditUserProfilesStatus::SayHeadline), line(),
    caption("STReplacementStatus", 46, 412, &WEditUserProfilesStatus::SaySTReplacementStatus),
    popup("PMReplacementStatus", 66, 200), proceed(106, 3), cancel(106, 4),
};
const ControlRow kDuplicateRows[] = {
    headline(&WDuplicateList::SayHeadline), line(),
    {.name = "STRecordLabel", .kind = Kind::Label, .in = "window", .left = 18, .top = 47, .width = 412, .height = 20, .tab = 1, .text = &WDuplicateList::SaySTRecordLabel},
    {.name = "Tab4STRecordLabelNotes", .kind = Kind::Label, .in = "STRecordLabel", .left = 180, .top = 47, .width = 240, .height = 20, .tab = 0, .text = &SayProject::AllowedCharsAZaz09, .textSize = 11, .textAlign = 2, .textColor = 0xFF606060},
    {.name = "TFRecordLabel", .kind = Kind::TextField, .in = "window", .left = 18, .top = 68, .width = 412, .height = 22, .tab = 2, .events = "TextChange"},
    {.name = "STVerifyRecordLabelResults", .kind = Kind::Label, .in = "window", .left = 18, .top = 98, .width = 412, .height = 20, .tab = 3, .textSize = 11, .multiline = true},
    proceed(123, 4, Initial::Off), cancel(123, 5),
};
const ControlRow kMergeRows[] = {
    headline(&WMergeList::SayHeadline), line(),
    caption("STTargetList", 46, 412, &WMergeList::SaySTReplacementList),
    {.name = "PMTargetList", .kind = Kind::PopupMenu, .in = "window", .left = 18, .top = 66, .width = 220, .height = 20, .locks = "LT", .tab = 2, .events = "Change"},
    proceed(106, 3, Initial::Off), cancel(106, 4),
};
const ControlRow kReplaceLanguageRows[] = {
    headline(&WReplaceLanguage::SayHeadline), line(),
    caption("STReplacementLanguage", 46, 170, &WReplaceLanguage::SaySTReplacementLanguage),
    popup("PMReplacementLanguage", 67, 180), proceed(106, 3), cancel(106, 4),
};
// clang-format on

void setLineText(QLabel *label, const QString &text, QRgb colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(colour));
    label->setPalette(palette);
    label->setText(text);
}

} // namespace

int fillLabelPopup(QWidget *target, const QString &routine, const QString &sqlText, const QVariantList &params,
                   bool languages)
{
    auto *popup = qobject_cast<QComboBox *>(target);
    sql::Connection &connection = languages ? App::DBMailingLanguages() : App::DBMailingLists();
    sql::RecordSet rows = connection.select(sqlText, params);
    if (connection.hasError()) {
        MyLog::AddEntry(QStringLiteral("Error"), routine + QStringLiteral(": ") + storage::contents::engineError(connection),
                        true);
        return 0;
    }
    QStringList labels;
    for (; !rows.eof(); rows.next())
        labels.append(rows.field(QStringLiteral("Label")));
    const bool blocked = popup->blockSignals(true);
    popup->addItems(labels);
    popup->setCurrentIndex(-1);
    popup->blockSignals(blocked);
    return int(labels.size());
}

PickerSheet::PickerSheet(const QString &windowName, int height)
{
    setObjectName(windowName);
    setWindowTitle(QString());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("ContentArea"));
    m_content->setFixedSize(450, height);
    m_content->setAutoFillBackground(true);
    QPalette palette = m_content->palette();
    palette.setColor(QPalette::Window, QColor(232, 232, 232));
    m_content->setPalette(palette);
    layout->addWidget(m_content);
    MenuBarMain::instance().installOn(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

PickerSheet::~PickerSheet() = default;

void PickerSheet::build(std::span<const ControlRow> rows)
{
    m_controls = std::make_unique<BuiltControls>(buildControls(rows, m_content, this, QString(), {}, nullptr));
    applyTabOrder(m_content);
    for (const char *name : {"BBAction1", "BBAction2"}) {
        if (auto *button = control<QPushButton>(QString::fromLatin1(name)))
            button->setAutoDefault(false);
    }
}

QWidget *PickerSheet::control(const QString &name) const
{
    return m_controls ? m_controls->byName.value(name) : nullptr;
}

bool PickerSheet::takeChosenText(const QString &popup, QString &choice) const
{
    const auto *menu = control<QComboBox>(popup);
    if (!menu || menu->currentIndex() < 0)
        return false;
    choice = menu->currentText();
    return true;
}

void PickerSheet::BBAction1_Action()
{
    if (takeChoice())
        accept();
}

void PickerSheet::BBAction2_Action()
{
    reject();
}

bool PickerSheet::showModal(QWidget *parent)
{
    if (!parent)
        parent = WMain::current();
    setParent(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    // 15 % of the first screen's height from its top, centred across it.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + area.width() / 2 - sizeHint().width() / 2,
             area.y() + int(area.height() / 2.0 - area.height() / 2.0 / 100 * 70));
    }
    return exec() == QDialog::Accepted;
}

} // namespace zelt::ui::dialogs

using zelt::ui::dialogs::fillLabelPopup;

// ---- Lists

WEditUserProfilesLists::WEditUserProfilesLists() : PickerSheet(QStringLiteral("WEditUserProfilesLists"), 206)
{
    build(zelt::ui::dialogs::kListsRows);
    QList<QList<zelt::ui::RecordListModel::Cell>> rows;
    const zelt::storage::contents::Labels labels =
        zelt::storage::contents::selectLabels(App::DBMailingLists(), zelt::storage::contents::LabelTable::Lists);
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
    : PickerSheet(QStringLiteral("WEditUserProfilesLanguage"), 149)
{
    build(zelt::ui::dialogs::kLanguageRows);
    auto *popup = control<QComboBox>(QStringLiteral("PMReplacementLanguage"));
    const int rows = fillLabelPopup(popup, QStringLiteral("WEditUserProfilesLanguage.ShowMe"),
                                    QStringLiteral("SELECT Label FROM Languages"), {}, true);
    popup->setCurrentIndex(rows > 0 ? 0 : -1);
    control(QStringLiteral("BBAction1"))->setEnabled(rows > 0);
}

bool WEditUserProfilesLanguage::takeChoice()
{
    return takeChosenText(QStringLiteral("PMReplacementLanguage"), m_choice);
}

std::optional<QString> WEditUserProfilesLanguage::ShowMe(QWidget *parent)
{
    return ask<WEditUserProfilesLanguage>(parent);
}

// ---- Status

WEditUserProfilesStatus::WEditUserProfilesStatus() : PickerSheet(QStringLiteral("WEditUserProfilesStatus"), 148)
{
    build(zelt::ui::dialogs::kStatusRows);
    auto *popup = control<QComboBox>(QStringLiteral("PMReplacementStatus"));
    popup->addItems({SayProject::UserProfileStatusActive(), SayProject::UserProfileStatusDisabled(),
                     SayProject::UserProfileStatusBlocked()});
    popup->setCurrentIndex(0);
}

bool WEditUserProfilesStatus::takeChoice()
{
    m_choice = control<QComboBox>(QStringLiteral("PMReplacementStatus"))->currentIndex();
    return m_choice >= 0;
}

std::optional<int> WEditUserProfilesStatus::ShowMe(QWidget *parent)
{
    return ask<WEditUserProfilesStatus>(parent);
}

// ---- Duplicate list

WDuplicateList::WDuplicateList() : PickerSheet(QStringLiteral("WDuplicateList"), 165)
{
    build(zelt::ui::dialogs::kDuplicateRows);
}

void WDuplicateList::TFRecordLabel_TextChange()
{
    const QString label = control<QLineEdit>(QStringLiteral("TFRecordLabel"))->text();
    QWidget *proceed = control(QStringLiteral("BBAction1"));
    auto *check = control<QLabel>(QStringLiteral("STVerifyRecordLabelResults"));
    if (label.isEmpty()) {
        proceed->setEnabled(false);
    } else if (zelt::ui::dialogs::isValidKey(label)) {
        check->clear();
        proceed->setEnabled(true);
    } else {
        zelt::ui::dialogs::setLineText(check, SayProject::StatusKeyFieldInvalidFormat(),
                                       zelt::ui::dialogs::kStatusRefusal);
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
    const std::optional<bool> taken =
        zelt::storage::contents::keyTaken(lists, zelt::storage::contents::RecordPage::Lists, label, -1, &error);
    auto *check = control<QLabel>(QStringLiteral("STVerifyRecordLabelResults"));
    if (!taken) {
        MyLog::AddEntry(QStringLiteral("Error"), QStringLiteral("WDuplicateList.BBAction1.Action: ") + error, true);
        zelt::ui::dialogs::setLineText(check, error, zelt::ui::dialogs::kStatusRefusal);
        return false;
    }
    if (*taken) {
        zelt::ui::dialogs::setLineText(check, SayStatusExistingRecord(), zelt::ui::dialogs::kStatusRefusal);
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

WMergeList::WMergeList(const QString &source) : PickerSheet(QStringLiteral("WMergeList"), 148)
{
    build(zelt::ui::dialogs::kMergeRows);
    fillLabelPopup(control(QStringLiteral("PMTargetList")), QStringLiteral("WMergeList.PMTargetList.Open"),
                   QStringLiteral("SELECT Label FROM Lists WHERE Label <> ? COLLATE NOCASE ORDER BY Label ASC"), {source}, false);
    control(QStringLiteral("BBAction1"))->setEnabled(false);
}

void WMergeList::PMTargetList_Change()
{
    control(QStringLiteral("BBAction1"))
        ->setEnabled(control<QComboBox>(QStringLiteral("PMTargetList"))->currentIndex() > -1);
}

bool WMergeList::takeChoice()
{
    return takeChosenText(QStringLiteral("PMTargetList"), m_choice);
}

std::optional<QString> WMergeList::ShowMe(QWidget *parent, const std::optional<QString> &source)
{
    QString shown;
    if (source)
        shown = *source;
    else if (WMain *window = WMain::current())
        shown = window->DBStatus().value(QStringLiteral("DBKeyFieldTabLists")).toString();
    return ask<WMergeList>(parent, shown);
}

// ---- Replacement language

WReplaceLanguage::WReplaceLanguage(const QString &deletedLanguage)
    : PickerSheet(QStringLiteral("WReplaceLanguage"), 148)
{
    build(zelt::ui::dialogs::kReplaceLanguageRows);
    auto *popup = control<QComboBox>(QStringLiteral("PMReplacementLanguage"));
    const int rows = fillLabelPopup(popup, QStringLiteral("WReplaceLanguage.ShowMe"),
                                    QStringLiteral("SELECT Label FROM Languages WHERE Label <> ?"),
                                    {deletedLanguage}, true);
    popup->setCurrentIndex(rows > 0 ? 0 : -1);
    control(QStringLiteral("BBAction1"))->setEnabled(rows > 0);
}

bool WReplaceLanguage::takeChoice()
{
    return takeChosenText(QStringLiteral("PMReplacementLanguage"), m_choice);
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
    return WMergeList::ShowMe(parent);
}
std::optional<QString> PickerWindows::replaceLanguage(QWidget *parent, const QString &deletedLanguage)
{
    return WReplaceLanguage::ShowMe(parent, deletedLanguage);
}

} // namespace zelt::ui::dialogs
