/*
 * Builds the dialog that assembles an If/Then/Else command block from five inputs: a chosen
 * command tag, a chosen operator, a comparison value, the then-text and the else-text.
 * buildDocumentWindow turns the control table into widgets and binds each listed event to the
 * handler with the matching control name. The Open handlers then fill the two popups. Every edit
 * to an input runs ValidateUserInput, which enables the Insert and Copy buttons only while
 * checkCommandBlock accepts the inputs, and shows its message in the red status line. Insert
 * stores the block and accepts, so ShowMe can return it once exec ends.
 */
#include "ui/tools/wifthenelse_statement_tool.h"

#include "texts/composition.h"
#include "texts/localized.h"
#include "texts/say1.h"
#include "ui/common/controls.h"
#include "ui/common/document_window.h"
#include "ui/tools/command_block.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

using zelt::ui::layout::ControlRow;
using zelt::ui::layout::Initial;
using zelt::ui::layout::Kind;

namespace {

// Points at the open builder. The constructor sets it, and the destructor clears it only while it
// still points at that same instance, so an older builder being destroyed never unregisters a
// newer one.
WIfThenElseStatementTool *s_current = nullptr;

// One row per control. The .events names decide which Name_Event handlers get bound. Both
// command-block buttons start Off and stay disabled until validation accepts the inputs. Tab order
// runs tag, operator, value, then-text, else-text, then the three buttons.
const ControlRow kLayout[] = {
    {.name = "GB1", .kind = Kind::Rectangle, .in = "window", .left = 10, .top = 10, .width = 880, .height = 330,
     .locks = "LTRB", .tabStop = false, .fillColor = qRgb(232, 232, 232)},
    {.name = "STRecordEMail", .kind = Kind::Label, .in = "window", .left = 24, .top = 22, .width = 60,
     .height = 20, .text = &WIfThenElseStatementTool::SayIf},
    {.name = "PMCommandTag", .kind = Kind::PopupMenu, .in = "window", .left = 90, .top = 22, .width = 220,
     .height = 20, .tab = 0, .events = "Open,Change"},
    {.name = "PMOperator", .kind = Kind::PopupMenu, .in = "window", .left = 322, .top = 22, .width = 160,
     .height = 20, .tab = 1, .events = "Open,Change"},
    {.name = "TFConditionValue", .kind = Kind::TextField, .in = "window", .left = 494, .top = 22, .width = 382,
     .height = 22, .locks = "LTR", .tab = 2, .events = "TextChange"},
    {.name = "STRecordLists", .kind = Kind::Label, .in = "window", .left = 24, .top = 56, .width = 852,
     .height = 20, .locks = "LTR", .text = &WIfThenElseStatementTool::SayThenShow},
    {.name = "TAConditionThen", .kind = Kind::TextArea, .in = "window", .left = 24, .top = 77, .width = 852,
     .height = 80, .locks = "LTRB", .tab = 3,
     .events = "TextChange,ConstructContextualMenu,ContextualMenuAction"},
    {.name = "STRecordLists1", .kind = Kind::Label, .in = "window", .left = 24, .top = 169, .width = 852,
     .height = 20, .locks = "LTR", .text = &WIfThenElseStatementTool::SayElseShow},
    {.name = "TAConditionElse", .kind = Kind::TextArea, .in = "window", .left = 24, .top = 190, .width = 852,
     .height = 80, .locks = "LTRB", .tab = 4,
     .events = "TextChange,ConstructContextualMenu,ContextualMenuAction"},
    {.name = "STStatus", .kind = Kind::Label, .in = "window", .left = 24, .top = 282, .width = 852, .height = 20,
     .locks = "LRB", .textSize = 11, .textColor = qRgb(255, 0, 0)},
    {.name = "BBInsertCommandBlock", .kind = Kind::BevelButton, .in = "window", .left = 24, .top = 307,
     .width = 350, .height = 22, .locks = "RB", .tab = 5, .initial = Initial::Off,
     .text = &WIfThenElseStatementTool::SayInsertToText, .events = "Action", .bold = true},
    {.name = "BBCopyCommandBlock", .kind = Kind::BevelButton, .in = "window", .left = 504, .top = 307,
     .width = 220, .height = 22, .locks = "RB", .tab = 6, .initial = Initial::Off,
     .text = &WIfThenElseStatementTool::SayCopyToClipboard, .events = "Action"},
    {.name = "BBClose", .kind = Kind::BevelButton, .in = "window", .left = 736, .top = 307, .width = 140,
     .height = 22, .locks = "RB", .tab = 7, .text = &Say1::Close, .events = "Action"},
};

// Passes this window's section, the key, the English wording and the requested language on to
// zelt::texts::lookup, which does the actual lookup for every Say function here.
QString say(const char *key, const char *english, const QString &language)
{
    return zelt::texts::lookup("WIfThenElseStatementTool", key, english, language);
}

} // namespace

QString WIfThenElseStatementTool::SayTitle(const QString &language)
{
    return say("WIfThenElseStatementTool.SayTitle", "Insert If/Then/Else Statement", language);
}
QString WIfThenElseStatementTool::SayIf(const QString &language)
{
    return say("WIfThenElseStatementTool.SayIf", "If", language);
}
QString WIfThenElseStatementTool::SayThenShow(const QString &language)
{
    return say("WIfThenElseStatementTool.SayThenShow", "...then show this text module (condition is true):",
               language);
}
QString WIfThenElseStatementTool::SayElseShow(const QString &language)
{
    return say("WIfThenElseStatementTool.SayElseShow", "...else show this text module (condition is false):",
               language);
}
QString WIfThenElseStatementTool::SayInsertToText(const QString &language)
{
    return say("WIfThenElseStatementTool.SayInsertToText", "Insert command block into text", language);
}
QString WIfThenElseStatementTool::SayCopyToClipboard(const QString &language)
{
    return say("WIfThenElseStatementTool.SayCopyToClipboard", "Copy to clipboard", language);
}
QString WIfThenElseStatementTool::SayErrorReservedKeywords(const QString &language)
{
    return say("WIfThenElseStatementTool.SayErrorReservedKeywords",
               "Please don't use these reserved keywords: IF, THEN, ELSE, /IF.", language);
}

WIfThenElseStatementTool::WIfThenElseStatementTool(QWidget *parent) : QDialog(parent)
{
    s_current = this;
    setObjectName(QStringLiteral("WIfThenElseStatementTool"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                   Qt::CustomizeWindowHint);
    // The window is application-modal, so no other window of the program takes input while the
    // builder is open.
    setWindowModality(Qt::ApplicationModal);
    m_controls = zelt::ui::buildDocumentWindow(this, {SayTitle(), QSize(900, 350), QSize(), true}, kLayout);
    // The Open handlers run only after m_controls is assigned, because they look up their popups
    // through it.
    for (const zelt::ui::Handler &open : std::as_const(m_controls->openHandlers))
        open();
}

WIfThenElseStatementTool::~WIfThenElseStatementTool()
{
    if (s_current == this)
        s_current = nullptr;
}

WIfThenElseStatementTool *WIfThenElseStatementTool::current()
{
    return s_current;
}

// Runs a new builder on the stack, and exec blocks until Insert accepts or Close rejects. Only
// Insert sets CommandBlock, so a rejected dialog returns the empty text.
QString WIfThenElseStatementTool::ShowMe()
{
    WIfThenElseStatementTool window;
    window.exec();
    return window.CommandBlock();
}

void WIfThenElseStatementTool::PMCommandTag_Open()
{
    auto *popup = static_cast<QComboBox *>(m_controls->byName.value(QStringLiteral("PMCommandTag")));
    popup->addItems(zelt::tools::builderCommandTags());
    // Index -1 leaves no tag selected. Validation counts a tag as chosen only at index 0 or above,
    // so the user must pick one before the buttons enable.
    popup->setCurrentIndex(-1);
}

void WIfThenElseStatementTool::PMOperator_Open()
{
    auto *popup = static_cast<QComboBox *>(m_controls->byName.value(QStringLiteral("PMOperator")));
    for (const zelt::texts::BlockOperatorEntry &entry : zelt::texts::blockOperatorEntries())
        popup->addItem(entry.text);
    // As with the tags, no operator starts selected, so the operator also has to be picked
    // explicitly.
    popup->setCurrentIndex(-1);
}

// A change to any of the five inputs re-runs the whole validation, so the buttons and the status
// line always reflect all current inputs together.
void WIfThenElseStatementTool::PMCommandTag_Change()
{
    ValidateUserInput();
}
void WIfThenElseStatementTool::PMOperator_Change()
{
    ValidateUserInput();
}
void WIfThenElseStatementTool::TFConditionValue_TextChange()
{
    ValidateUserInput();
}
void WIfThenElseStatementTool::TAConditionThen_TextChange()
{
    ValidateUserInput();
}
void WIfThenElseStatementTool::TAConditionElse_TextChange()
{
    ValidateUserInput();
}

namespace {

// Adds one action per context-menu tag to the area's menu. The action's text is exactly what
// insertTag later puts into the area.
bool buildTagMenu(QMenu *base)
{
    for (const QString &tag : zelt::tools::builderContextMenuTags())
        base->addAction(tag);
    return true;
}

// Inserts the hit item's text into the area through insertPlainText. Returns false and changes
// nothing when no item was hit or when the control is not a zelt::ui::TextArea, in which case the
// qobject_cast yields nullptr.
bool insertTag(zelt::ui::TextArea *area, QAction *hitItem)
{
    if (!area || !hitItem)
        return false;
    area->insertPlainText(hitItem->text());
    return true;
}

} // namespace

bool WIfThenElseStatementTool::TAConditionThen_ConstructContextualMenu(QMenu *base, int, int)
{
    return buildTagMenu(base);
}
bool WIfThenElseStatementTool::TAConditionElse_ConstructContextualMenu(QMenu *base, int, int)
{
    return buildTagMenu(base);
}
bool WIfThenElseStatementTool::TAConditionThen_ContextualMenuAction(QAction *hitItem)
{
    return insertTag(qobject_cast<zelt::ui::TextArea *>(m_controls->byName.value(QStringLiteral("TAConditionThen"))),
                     hitItem);
}
bool WIfThenElseStatementTool::TAConditionElse_ContextualMenuAction(QAction *hitItem)
{
    return insertTag(qobject_cast<zelt::ui::TextArea *>(m_controls->byName.value(QStringLiteral("TAConditionElse"))),
                     hitItem);
}

void WIfThenElseStatementTool::BBInsertCommandBlock_Action()
{
    // The block must be stored before accept(), because ShowMe reads CommandBlock as soon as exec
    // returns.
    m_commandBlock = CreateCommandBlock();
    accept();
}

void WIfThenElseStatementTool::BBCopyCommandBlock_Action()
{
    // Copies without storing the block or closing the dialog, so CommandBlock stays unchanged and
    // the builder stays open.
    QApplication::clipboard()->setText(CreateCommandBlock());
}

void WIfThenElseStatementTool::BBClose_Action()
{
    // Rejecting leaves m_commandBlock untouched. Insert closes the dialog, so the field is still
    // empty here, and ShowMe returns that empty text.
    reject();
}

// Reads the popups' displayed texts and the three typed texts as they stand and hands them to
// createCommandBlock. It is reached only through the two buttons, which are enabled only after
// validation accepted these same inputs.
QString WIfThenElseStatementTool::CreateCommandBlock() const
{
    const auto *tag = static_cast<QComboBox *>(m_controls->byName.value(QStringLiteral("PMCommandTag")));
    const auto *op = static_cast<QComboBox *>(m_controls->byName.value(QStringLiteral("PMOperator")));
    const auto *value = static_cast<QLineEdit *>(m_controls->byName.value(QStringLiteral("TFConditionValue")));
    const auto *thenText = static_cast<QPlainTextEdit *>(m_controls->byName.value(QStringLiteral("TAConditionThen")));
    const auto *elseText = static_cast<QPlainTextEdit *>(m_controls->byName.value(QStringLiteral("TAConditionElse")));
    return zelt::tools::createCommandBlock(tag->currentText(), op->currentText(), value->text(),
                                           thenText->toPlainText(), elseText->toPlainText());
}

void WIfThenElseStatementTool::ValidateUserInput()
{
    // Returns while m_controls is still unset, which holds until buildDocumentWindow has returned
    // in the constructor.
    if (!m_controls)
        return;
    const auto *tag = static_cast<QComboBox *>(m_controls->byName.value(QStringLiteral("PMCommandTag")));
    const auto *op = static_cast<QComboBox *>(m_controls->byName.value(QStringLiteral("PMOperator")));
    const auto *value = static_cast<QLineEdit *>(m_controls->byName.value(QStringLiteral("TFConditionValue")));
    const auto *thenText = static_cast<QPlainTextEdit *>(m_controls->byName.value(QStringLiteral("TAConditionThen")));
    const auto *elseText = static_cast<QPlainTextEdit *>(m_controls->byName.value(QStringLiteral("TAConditionElse")));
    // Stops if any of the five inputs is absent from the table, leaving the buttons and the status
    // line as they were.
    if (!tag || !op || !value || !thenText || !elseText)
        return;
    // The popups count as chosen by index, not by text. The reserved-keyword message is passed in
    // already localized so that checkCommandBlock can report it.
    const zelt::tools::BlockCheck check =
        zelt::tools::checkCommandBlock(tag->currentIndex() >= 0, op->currentIndex() >= 0, value->text(),
                                       thenText->toPlainText(), elseText->toPlainText(), SayErrorReservedKeywords());
    m_controls->byName.value(QStringLiteral("BBInsertCommandBlock"))->setEnabled(check.accepted);
    m_controls->byName.value(QStringLiteral("BBCopyCommandBlock"))->setEnabled(check.accepted);
    auto *status = static_cast<QLabel *>(m_controls->byName.value(QStringLiteral("STStatus")));
    // The colour is reset on every pass, so the line is red whatever message comes back. An empty
    // message empties the line.
    zelt::ui::setTextColor(status, QColor(255, 0, 0));
    status->setText(check.message);
}
