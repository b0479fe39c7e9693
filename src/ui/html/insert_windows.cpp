/*
 * Builds four fixed-size helper dialogs from static control tables and hands the user's input back
 * in GlobalGUI::Data as one '|'-separated string, or as "Cancel" when the dialog is dismissed.
 * HTMLHelperWindow creates the grey content area and builds a row table into a name map. It also
 * supplies digit-only number fields, step buttons, and the accept and reject paths. LinkWindow
 * adds a link check run by LinkCheck and polled by a 100 ms timer, which shows a progress wheel
 * and then a coloured verdict. Each concrete window builds its table in its constructor, marks its
 * number fields and assembles its hand-back string in BBInsert_Action.
 */
#include "ui/html/insert_windows.h"

#include "app/menu_bar_main.h"
#include "texts/say1.h"
#include "texts/say_project.h"
#include "texts/composition.h"
#include "platform/regex.h"
#include "ui/common/controls.h"
#include "ui/common/layout_builder.h"
#include "ui/html/global_gui_data.h"
#include "ui/html/html_snippets.h"
#include "ui/html/link_check.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QValidator>
#include <QVBoxLayout>

#include <limits>

using namespace zelt::ui::layout;

// Each use defines Window::Name(language), which passes the window name, the key "Window.Name",
// the English text and the language to zelt::texts::lookup. For example, a SayHeadline entry in
// the image list yields WHTMLInsertImage::SayHeadline, which looks up
// "WHTMLInsertImage.SayHeadline".
#define ZELT_HTML_WINDOW_TEXT_GETTER(Window, Name, English)                                                  \
    QString Window::Name(const QString &language)                                                            \
    {                                                                                                        \
        return zelt::texts::lookup(#Window, #Window "." #Name, English, language);                           \
    }
#define ZELT_IMAGE_TEXT(Name, English) ZELT_HTML_WINDOW_TEXT_GETTER(WHTMLInsertImage, Name, English)
#define ZELT_LINK_TEXT(Name, English) ZELT_HTML_WINDOW_TEXT_GETTER(WHTMLInsertLink, Name, English)
#define ZELT_TABLE_TEXT(Name, English) ZELT_HTML_WINDOW_TEXT_GETTER(WHTMLInsertTable, Name, English)
#define ZELT_LIST_TEXT(Name, English) ZELT_HTML_WINDOW_TEXT_GETTER(WHTMLInsertList, Name, English)
// Each window's text list expands here into its getters, one function per entry.
ZELT_WHTMLINSERTIMAGE_TEXTS(ZELT_IMAGE_TEXT)
ZELT_WHTMLINSERTLINK_TEXTS(ZELT_LINK_TEXT)
ZELT_WHTMLINSERTTABLE_TEXTS(ZELT_TABLE_TEXT)
ZELT_WHTMLINSERTLIST_TEXTS(ZELT_LIST_TEXT)

namespace zelt::ui::html {

QList<zelt::texts::TextEntry> helperWindowTexts()
{
#define ZELT_HTML_TEXT_ENTRY(Window, Name, English) zelt::texts::TextEntry{#Window, #Window "." #Name, English},
#define ZELT_IMAGE_ENTRY(Name, English) ZELT_HTML_TEXT_ENTRY(WHTMLInsertImage, Name, English)
#define ZELT_LINK_ENTRY(Name, English) ZELT_HTML_TEXT_ENTRY(WHTMLInsertLink, Name, English)
#define ZELT_TABLE_ENTRY(Name, English) ZELT_HTML_TEXT_ENTRY(WHTMLInsertTable, Name, English)
#define ZELT_LIST_ENTRY(Name, English) ZELT_HTML_TEXT_ENTRY(WHTMLInsertList, Name, English)
    // The same four lists expand into TextEntry values carrying the same window and key strings as
    // the getters above. Each entry macro ends in a comma, so the four expansions concatenate into
    // one braced initializer.
    return {ZELT_WHTMLINSERTIMAGE_TEXTS(ZELT_IMAGE_ENTRY) ZELT_WHTMLINSERTLINK_TEXTS(ZELT_LINK_ENTRY)
                ZELT_WHTMLINSERTTABLE_TEXTS(ZELT_TABLE_ENTRY) ZELT_WHTMLINSERTLIST_TEXTS(ZELT_LIST_ENTRY)};
}

namespace {

// This is the background of every helper window's content area. The colours below mark link-check
// results: blue while checking, green for success, red for failure and for the cleared state, and
// grey for a timeout.
constexpr QRgb kBackground = 0xE8E8E8;
constexpr QColor kBlue(22, 62, 255);
constexpr QColor kGreen(0, 194, 144);
constexpr QColor kRed(255, 0, 0);
constexpr QColor kGrey(96, 96, 96);

// A field holds decimal digits only (or nothing while a key is down).
class DigitsValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        // Only ASCII digits pass, and an empty string is Acceptable because the loop never runs.
        // Signs, spaces and letters, whether typed or pasted, are rejected whole; the cursor
        // position is ignored.
        for (const QChar c : std::as_const(input)) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return Invalid;
        }
        return Acceptable;
    }
};

// The rows shared by the image and link windows, apart from their texts.
#define ZELT_HEADLINE(Window) {.name = "LHeadline", .kind = Kind::Label, .in = "window", .left = 18, .top = 13, .width = 516, .height = 20, .locks = "LT", .text = &Window::SayHeadline, .bold = true, .tabStop = false}
// A horizontal rule under the headline, running from x 18 to x 534 at y 34.
#define ZELT_LINE1 {.name = "Line1", .kind = Kind::Line, .in = "window", .tabStop = false, .line = {18, 34, 534, 34}}
// Step buttons are 20 by 18 with a "+" or "-" caption, and their Action event matches the
// BB..._Action methods the windows define below.
#define ZELT_STEP(Name, Left, Top, Tab, Caption) {.name = Name, .kind = Kind::BevelButton, .in = "window", .left = Left, .top = Top, .width = 20, .height = 18, .tab = Tab, .text = Caption, .events = "Action", .textSize = 10}
// Field labels share a height of 20 and are left out of the tab chain.
#define ZELT_FIELD_LABEL(Name, Left, Top, Width, Text) {.name = Name, .kind = Kind::Label, .in = "window", .left = Left, .top = Top, .width = Width, .height = 20, .text = Text, .textAlign = 2, .tabStop = false}

// clang-format off
const ControlRow kImageRows[] = {
    ZELT_HEADLINE(WHTMLInsertImage),
    ZELT_FIELD_LABEL("STLink", 0, 46, 148, &WHTMLInsertImage::SaySTLink),
    ZELT_LINE1,
    {.name = "BBInsert", .kind = Kind::BevelButton, .in = "window", .left = 18, .top = 227, .width = 267, .height = 22, .locks = "LB", .tab = 12, .text = &WHTMLInsertImage::SayButtonInsert, .events = "Action", .bold = true},
    {.name = "BBCancel", .kind = Kind::BevelButton, .in = "window", .left = 401, .top = 227, .width = 133, .height = 22, .locks = "LB", .tab = 13, .text = &Say1::Cancel, .events = "Action"},
    ZELT_FIELD_LABEL("STHeight", 18, 80, 130, &WHTMLInsertImage::SaySTHeight),
    {.name = "TFHeight", .kind = Kind::TextField, .in = "window", .left = 160, .top = 78, .width = 50, .height = 22, .tab = 2, .text = "10", .events = "TextChange"},
    ZELT_STEP("BBHeightMinus", 245, 81, 4, "-"),
    ZELT_STEP("BBHeightPlus", 222, 81, 3, "+"),
    ZELT_STEP("BBBorderPlus", 222, 114, 9, "+"),
    {.name = "TFBorder", .kind = Kind::TextField, .in = "window", .left = 160, .top = 112, .width = 50, .height = 22, .tab = 8, .text = "0", .events = "TextChange"},
    ZELT_FIELD_LABEL("STBorder", 18, 113, 130, &WHTMLInsertImage::SaySTBorder),
    ZELT_STEP("BBWidthMinus", 514, 81, 7, "-"),
    ZELT_STEP("BBWidthPlus", 491, 81, 6, "+"),
    ZELT_FIELD_LABEL("STWidth", 287, 80, 130, &WHTMLInsertImage::SaySTWidth),
    {.name = "BBVerifyLink", .kind = Kind::BevelButton, .in = "window", .left = 454, .top = 45, .width = 80, .height = 22, .tab = 1, .initial = Initial::Off, .text = &WHTMLInsertImage::SayBBVerifyLink, .events = "Action"},
    {.name = "TFLink", .kind = Kind::TextField, .in = "window", .left = 160, .top = 45, .width = 282, .height = 22, .tab = 0, .text = "http://", .events = "TextChange"},
    {.name = "TFAltText", .kind = Kind::TextField, .in = "window", .left = 160, .top = 145, .width = 374, .height = 22, .tab = 11, .events = "TextChange"},
    ZELT_FIELD_LABEL("STAltText", 18, 146, 130, &WHTMLInsertImage::SaySTAltText),
    ZELT_STEP("BBBorderMinus", 245, 114, 10, "-"),
    {.name = "STVerifyLinkResult", .kind = Kind::Label, .in = "window", .left = 46, .top = 178, .width = 488, .height = 40, .textSize = 11, .multiline = true, .tabStop = false},
    {.name = "TFWidth", .kind = Kind::TextField, .in = "window", .left = 429, .top = 78, .width = 50, .height = 22, .tab = 5, .text = "10", .events = "TextChange"},
};

// The link window has an address, link text, target combo and title. CBTarget lists no rows here;
// its entries are added in the WHTMLInsertLink constructor. BBVerifyLink starts Off until
// TFLink_TextChange enables it.
const ControlRow kLinkRows[] = {
    ZELT_HEADLINE(WHTMLInsertLink),
    ZELT_FIELD_LABEL("STLink", 18, 46, 130, &WHTMLInsertLink::SaySTLink),
    ZELT_LINE1,
    {.name = "BBInsert", .kind = Kind::BevelButton, .in = "window", .left = 18, .top = 227, .width = 267, .height = 22, .locks = "LB", .tab = 5, .text = &WHTMLInsertLink::SayButtonInsert, .events = "Action", .bold = true},
    {.name = "BBCancel", .kind = Kind::BevelButton, .in = "window", .left = 401, .top = 227, .width = 133, .height = 22, .locks = "LB", .tab = 6, .text = &Say1::Cancel, .events = "Action"},
    {.name = "TFLink", .kind = Kind::TextField, .in = "window", .left = 160, .top = 45, .width = 282, .height = 22, .tab = 0, .text = "http://", .events = "TextChange"},
    ZELT_FIELD_LABEL("STTarget", 18, 113, 130, &WHTMLInsertLink::SaySTTarget),
    {.name = "BBVerifyLink", .kind = Kind::BevelButton, .in = "window", .left = 454, .top = 45, .width = 80, .height = 22, .tab = 1, .initial = Initial::Off, .text = &WHTMLInsertLink::SayBBVerifyLink, .events = "Action"},
    {.name = "CBTarget", .kind = Kind::PopupMenu, .in = "window", .left = 160, .top = 113, .width = 133, .height = 20, .tab = 3},
    ZELT_FIELD_LABEL("STTitle", 18, 147, 130, &WHTMLInsertLink::SaySTTitle),
    {.name = "TFTitle", .kind = Kind::TextField, .in = "window", .left = 160, .top = 145, .width = 374, .height = 22, .tab = 4, .events = "TextChange"},
    {.name = "STVerifyLinkResult", .kind = Kind::Label, .in = "window", .left = 46, .top = 179, .width = 488, .height = 40, .textSize = 11, .multiline = true, .tabStop = false},
    {.name = "TFLinkText", .kind = Kind::TextField, .in = "window", .left = 160, .top = 79, .width = 374, .height = 22, .tab = 2, .events = "TextChange"},
    ZELT_FIELD_LABEL("STLinkText", 18, 81, 130, &WHTMLInsertLink::SaySTLinkText),
};

// The table fields declare no TextChange events, and this window has no result label to clear.
// TFRows and TFColumns start at "1", the border and spacing fields at "0".
const ControlRow kTableRows[] = {
    ZELT_HEADLINE(WHTMLInsertTable),
    ZELT_FIELD_LABEL("STRows", 18, 46, 130, &WHTMLInsertTable::SaySTRows),
    ZELT_LINE1,
    {.name = "BBInsert", .kind = Kind::BevelButton, .in = "window", .left = 18, .top = 152, .width = 267, .height = 22, .locks = "LB", .tab = 15, .text = &WHTMLInsertTable::SayButtonInsert, .events = "Action", .bold = true},
    {.name = "BBCancel", .kind = Kind::BevelButton, .in = "window", .left = 401, .top = 152, .width = 133, .height = 22, .locks = "LB", .tab = 16, .text = &Say1::Cancel, .events = "Action"},
    {.name = "TFRows", .kind = Kind::TextField, .in = "window", .left = 160, .top = 45, .width = 50, .height = 22, .tab = 0, .text = "1"},
    ZELT_STEP("BBRowsPlus", 222, 47, 1, "+"),
    ZELT_STEP("BBRowsMinus", 245, 47, 2, "-"),
    ZELT_FIELD_LABEL("STColumns", 18, 80, 130, &WHTMLInsertTable::SaySTColumns),
    {.name = "TFColumns", .kind = Kind::TextField, .in = "window", .left = 160, .top = 79, .width = 50, .height = 22, .tab = 6, .text = "1"},
    ZELT_STEP("BBColumnsMinus", 245, 81, 8, "-"),
    ZELT_STEP("BBColumnsPlus", 222, 81, 7, "+"),
    ZELT_STEP("BBBorderMinus", 514, 47, 5, "-"),
    ZELT_STEP("BBBorderPlus", 491, 47, 4, "+"),
    {.name = "TFBorder", .kind = Kind::TextField, .in = "window", .left = 429, .top = 45, .width = 50, .height = 22, .tab = 3, .text = "0"},
    ZELT_FIELD_LABEL("STBorder", 287, 46, 130, &WHTMLInsertTable::SaySTBorder),
    ZELT_STEP("BBCellSpacingMinus", 514, 81, 11, "-"),
    ZELT_STEP("BBCellSpacingPlus", 491, 81, 10, "+"),
    {.name = "TFCellSpacing", .kind = Kind::TextField, .in = "window", .left = 429, .top = 79, .width = 50, .height = 22, .tab = 9, .text = "0"},
    ZELT_FIELD_LABEL("STCellSpacing", 287, 80, 130, &WHTMLInsertTable::SaySTCellSpacing),
    ZELT_FIELD_LABEL("STCellPadding", 254, 113, 163, &WHTMLInsertTable::SaySTCellPadding),
    {.name = "TFCellPadding", .kind = Kind::TextField, .in = "window", .left = 429, .top = 112, .width = 50, .height = 22, .tab = 12, .text = "0"},
    ZELT_STEP("BBCellPaddingPlus", 491, 114, 13, "+"),
    ZELT_STEP("BBCellPaddingMinus", 514, 114, 14, "-"),
};

// These are the two entries of PMEntries. WHTMLInsertList hands back the chosen index, 0 or 1, not
// the text.
const TextGetter kListTypes[] = {&WHTMLInsertList::SayPMEntries1, &WHTMLInsertList::SayPMEntries2};

// listIndex 0 preselects the first list type.
const ControlRow kListRows[] = {
    ZELT_HEADLINE(WHTMLInsertList),
    ZELT_FIELD_LABEL("STType", 18, 46, 130, &WHTMLInsertList::SaySTType),
    ZELT_LINE1,
    {.name = "BBInsert", .kind = Kind::BevelButton, .in = "window", .left = 18, .top = 86, .width = 267, .height = 22, .locks = "LB", .tab = 4, .text = &WHTMLInsertList::SayButtonInsert, .events = "Action", .bold = true},
    {.name = "BBCancel", .kind = Kind::BevelButton, .in = "window", .left = 401, .top = 86, .width = 133, .height = 22, .locks = "LB", .tab = 5, .text = &Say1::Cancel, .events = "Action"},
    ZELT_STEP("BBEntriesMinus", 514, 47, 3, "-"),
    {.name = "TFItems", .kind = Kind::TextField, .in = "window", .left = 429, .top = 45, .width = 50, .height = 22, .tab = 1, .text = "1"},
    ZELT_FIELD_LABEL("STItems", 287, 46, 130, &WHTMLInsertList::SaySTItems),
    {.name = "PMEntries", .kind = Kind::PopupMenu, .in = "window", .left = 160, .top = 45, .width = 115, .height = 20, .tab = 0, .rows = kListTypes, .listIndex = 0},
    ZELT_STEP("BBEntriesPlus", 491, 47, 2, "+"),
};
// clang-format on

} // namespace

// ---- The frame of the helper windows ----

HTMLHelperWindow::HTMLHelperWindow(const QString &name, QSize size)
{
    // The dialog is named after the window, and its content widget gets the same name plus
    // "Content".
    setObjectName(name);
    setWindowTitle(QString());
    // The dialog has only a title bar and a close box; QDialog sends the close box through reject,
    // the same path as Cancel.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    // With zero margins and SetFixedSize, the dialog takes exactly the content's fixed size, e.g.
    // 554 by 269 for the image and link windows.
    frame->setSizeConstraint(QLayout::SetFixedSize);
    m_content = new QWidget(this);
    m_content->setObjectName(name + QStringLiteral("Content"));
    m_content->setFixedSize(size);
    // autoFillBackground is needed for the palette's Window colour to be painted behind the
    // controls.
    m_content->setAutoFillBackground(true);
    QPalette palette = m_content->palette();
    palette.setColor(QPalette::Window, QColor::fromRgb(kBackground));
    m_content->setPalette(palette);
    frame->addWidget(m_content);
    // The window's Open event: the application's menu bar, visible.
    MenuBarMain::instance().installOn(this);
}

void HTMLHelperWindow::build(std::span<const ControlRow> rows)
{
    // Controls are parented to m_content and looked up afterwards through the byName map copied
    // into m_controls. The problems collected while building are kept in m_problems.
    BuiltControls built = buildControls(rows, m_content, this, QString(), {}, nullptr);
    m_controls = built.byName;
    m_problems = built.problems;
    applyTabOrder(m_content);
    // Neither button is the default one: Return presses nothing.
    for (QPushButton *button : m_content->findChildren<QPushButton *>())
        button->setAutoDefault(false);
}

QWidget *HTMLHelperWindow::control(const QString &name) const
{
    // A name that build did not create yields null.
    return m_controls.value(name);
}

QString HTMLHelperWindow::text(const QString &field) const
{
    // Combo boxes are checked first, so CBTarget and PMEntries give their current text. A name
    // that is neither a combo box nor a line edit gives an empty string.
    if (auto *combo = control<QComboBox>(field))
        return combo->currentText();
    auto *edit = control<QLineEdit>(field);
    return edit ? edit->text() : QString();
}

void HTMLHelperWindow::insert(const QString &handBack)
{
    // The hand-back string is stored before accept ends the dialog.
    GlobalGUI::Data = handBack;
    accept();
}

void HTMLHelperWindow::BBCancel_Action()
{
    reject();
}

void HTMLHelperWindow::reject()
{
    // Cancel, Escape and the close box: an earlier field list is never read again.
    GlobalGUI::Data = QStringLiteral("Cancel");
    QDialog::reject();
}

void HTMLHelperWindow::makeNumberField(const QString &field, const QString &refill)
{
    auto *edit = control<QLineEdit>(field);
    if (!edit)
        return;
    // The validator is parented to the edit. m_refills maps the edit to the text restored when the
    // edit is left empty.
    edit->setValidator(new DigitsValidator(edit));
    edit->installEventFilter(this);
    m_refills.insert(edit, refill);
}

bool HTMLHelperWindow::eventFilter(QObject *watched, QEvent *event)
{
    const auto refill = m_refills.constFind(watched);
    if (refill != m_refills.constEnd()) {
        // The static_cast holds because m_refills only holds edits registered by makeNumberField.
        auto *edit = static_cast<QLineEdit *>(watched);
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Return and Enter are swallowed in number fields, so they never reach the dialog.
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                return true;
        } else if (event->type() == QEvent::KeyRelease && edit->text().isEmpty()) {
            // Refilling happens on key release, so backspacing TFHeight down to nothing puts "1"
            // back at once. A field emptied without a key stays empty until the next key release
            // in it.
            edit->setText(*refill);
        }
    }
    // All other events, including those of watched objects that are not number fields, go on to
    // the default handling.
    return QDialog::eventFilter(watched, event);
}

void HTMLHelperWindow::stepUp(const QString &field, quint64 step)
{
    auto *edit = control<QLineEdit>(field);
    if (!edit)
        return;
    // Text that readCount cannot read counts as 0, so stepping up an empty field by 10 shows "10".
    const quint64 value = readCount(edit->text()).value_or(0);
    const quint64 largest = std::numeric_limits<quint64>::max();
    // Adding saturates at the largest quint64 instead of wrapping. Testing value > largest - step
    // avoids computing the overflowing sum.
    edit->setText(QString::number(value > largest - step ? largest : value + step));
}

void HTMLHelperWindow::stepDown(const QString &field, quint64 step, quint64 floor)
{
    auto *edit = control<QLineEdit>(field);
    if (!edit)
        return;
    const quint64 value = readCount(edit->text()).value_or(0);
    // Values at or below floor are left unchanged. For example, TFHeight at 20 with step 10 and
    // floor 10 becomes 10, and a further press does nothing.
    if (value > floor)
        edit->setText(QString::number(value - step));
}

// ---- The frame of the image and link windows ----

LinkWindow::LinkWindow(const QString &name, QSize size, QString resultOkay, QString resultError)
    : HTMLHelperWindow(name, size), m_resultOkay(std::move(resultOkay)), m_resultError(std::move(resultError)),
      m_check(new LinkCheck(this)), m_timer(new QTimer(this))
{
    // The timer only runs between BBVerifyLink_Action and the poll that finds the check finished.
    m_timer->setObjectName(QStringLiteral("TimerVerifyLink"));
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, &LinkWindow::TimerVerifyLink_Action);
}

void LinkWindow::build(std::span<const ControlRow> rows)
{
    HTMLHelperWindow::build(rows);
    // The progress wheel sits left of the result label, on its top row, and stays hidden until a
    // poll finds the check still running.
    m_wheel = new ProgressWheel(content());
    m_wheel->setObjectName(QStringLiteral("PWTaskRunning"));
    m_wheel->setGeometry(18, 178, 16, 16);
    m_wheel->hide();
    // The result text can be selected with the mouse, e.g. to copy a message.
    if (auto *result = control<QLabel>(QStringLiteral("STVerifyLinkResult")))
        result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    clearResult();
}

void LinkWindow::showResult(const QString &text, const QColor &colour)
{
    auto *result = control<QLabel>(QStringLiteral("STVerifyLinkResult"));
    if (!result)
        return;
    QPalette palette = result->palette();
    palette.setColor(QPalette::WindowText, colour);
    result->setPalette(palette);
    result->setText(text);
}

void LinkWindow::clearResult()
{
    // The red set here does not show, because the text is empty.
    showResult(QString(), kRed);
}

void LinkWindow::TFLink_TextChange()
{
    // Any edit of the address invalidates a shown result.
    clearResult();
    const QString address = text(QStringLiteral("TFLink"));
    const bool bare = address.isEmpty() || address.compare(QLatin1String("http://"), Qt::CaseInsensitive) == 0 ||
                      address.compare(QLatin1String("https://"), Qt::CaseInsensitive) == 0;
    if (auto *validate = control(QStringLiteral("BBVerifyLink")))
        validate->setEnabled(!bare);
}

void LinkWindow::completeAddress()
{
    auto *link = control<QLineEdit>(QStringLiteral("TFLink"));
    // The alternation binds loosest: a text beginning with "http", or holding "https://" anywhere.
    static const platform::Regex scheme(QStringLiteral("^(http)|(https)://"));
    if (link && !scheme.match(link->text()).hasMatch())
        link->setText(QStringLiteral("http://") + link->text());
}

void LinkWindow::BBVerifyLink_Action()
{
    // Disabling the button first keeps a second check from starting while one runs; the timer poll
    // enables it again.
    if (auto *validate = control(QStringLiteral("BBVerifyLink")))
        validate->setEnabled(false);
    // The address is completed before it is read, so the check sees the same address that Insert
    // hands back.
    VerifyUserInput();
    showResult(SayProject::ValidatingLinks(), kBlue);
    m_check->start(text(QStringLiteral("TFLink")));
    // From here, TimerVerifyLink_Action polls m_check every 100 ms until it stops running.
    m_timer->start();
}

void LinkWindow::TimerVerifyLink_Action()
{
    // The wheel appears only when a poll finds the check still running, so a check that ends
    // within the first 100 ms never shows it.
    if (m_check->isRunning()) {
        if (m_wheel)
            m_wheel->show();
        return;
    }
    switch (m_check->verdict()) {
    case LinkCheck::Verdict::Success:
        showResult(m_resultOkay, kGreen);
        break;
    case LinkCheck::Verdict::Failure:
        showResult(m_resultError, kRed);
        break;
    case LinkCheck::Verdict::Timeout:
        showResult(texts::linkCheckTimeoutText(), kGrey);
        break;
    // NoResult and Running leave the blue in-progress text in place, but the button, the wheel and
    // the timer are still reset below.
    case LinkCheck::Verdict::NoResult:
    case LinkCheck::Verdict::Running:
        break;
    }
    if (auto *validate = control(QStringLiteral("BBVerifyLink")))
        validate->setEnabled(true);
    if (m_wheel)
        m_wheel->hide();
    // Stopping the timer ends polling until the next verify.
    m_timer->stop();
}

} // namespace zelt::ui::html

using zelt::ui::html::HTMLHelperWindow;
using zelt::ui::html::LinkWindow;

// ---- WHTMLInsertImage ----

WHTMLInsertImage::WHTMLInsertImage()
    : LinkWindow(QStringLiteral("WHTMLInsertImage"), QSize(554, 269), SayResultOkay(), SayResultError())
{
    build(zelt::ui::html::kImageRows);
    // Height, width and border become digit-only fields that refill with "1" when emptied.
    for (const char *field : {"TFHeight", "TFWidth", "TFBorder"})
        makeNumberField(QLatin1String(field), QStringLiteral("1"));
}

void WHTMLInsertImage::VerifyUserInput()
{
    completeAddress();
    // An empty alt text becomes "...", so the fifth hand-back field is not empty.
    if (auto *alt = control<QLineEdit>(QStringLiteral("TFAltText")); alt && alt->text().isEmpty())
        alt->setText(QStringLiteral("..."));
}

void WHTMLInsertImage::BBInsert_Action()
{
    VerifyUserInput();
    QStringList fields;
    for (const char *field : {"TFLink", "TFHeight", "TFWidth", "TFBorder", "TFAltText"})
        fields.append(text(QLatin1String(field)));
    insert(fields.join(QLatin1Char('|')));
}

void WHTMLInsertImage::TFAltText_TextChange() { clearResult(); }
void WHTMLInsertImage::TFHeight_TextChange() { clearResult(); }
void WHTMLInsertImage::TFWidth_TextChange() { clearResult(); }
void WHTMLInsertImage::TFBorder_TextChange() { clearResult(); }
// Height and width step by 10 and stop stepping down at 10; border steps by 1 down to 0.
void WHTMLInsertImage::BBHeightPlus_Action() { stepUp(QStringLiteral("TFHeight"), 10); }
void WHTMLInsertImage::BBHeightMinus_Action() { stepDown(QStringLiteral("TFHeight"), 10, 10); }
void WHTMLInsertImage::BBWidthPlus_Action() { stepUp(QStringLiteral("TFWidth"), 10); }
void WHTMLInsertImage::BBWidthMinus_Action() { stepDown(QStringLiteral("TFWidth"), 10, 10); }
void WHTMLInsertImage::BBBorderPlus_Action() { stepUp(QStringLiteral("TFBorder"), 1); }
void WHTMLInsertImage::BBBorderMinus_Action() { stepDown(QStringLiteral("TFBorder"), 1, 0); }

// ---- WHTMLInsertLink ----

WHTMLInsertLink::WHTMLInsertLink()
    : LinkWindow(QStringLiteral("WHTMLInsertLink"), QSize(554, 269), SayResultOkay(), SayResultError())
{
    build(zelt::ui::html::kLinkRows);
    if (auto *target = control<QComboBox>(QStringLiteral("CBTarget"))) {
        // The target combo is editable, so any frame name can be typed. With the completer
        // removed, typing is not completed from the listed names. The empty first entry, selected
        // here, becomes "_self" in VerifyUserInput.
        target->setEditable(true);
        target->setCompleter(nullptr);
        target->addItems({QString(), QStringLiteral("_parent"), QStringLiteral("_top"), QStringLiteral("_blank"),
                          QStringLiteral("_self")});
        target->setCurrentIndex(0);
    }
}

void WHTMLInsertLink::VerifyUserInput()
{
    completeAddress();
    for (const char *field : {"TFLinkText", "TFTitle"}) {
        if (auto *edit = control<QLineEdit>(QLatin1String(field)); edit && edit->text().isEmpty())
            edit->setText(QStringLiteral("..."));
    }
    if (auto *target = control<QComboBox>(QStringLiteral("CBTarget")); target && target->currentText().isEmpty())
        target->setEditText(QStringLiteral("_self"));
}

void WHTMLInsertLink::BBInsert_Action()
{
    VerifyUserInput();
    QStringList fields;
    for (const char *field : {"TFLink", "TFLinkText", "CBTarget", "TFTitle"})
        fields.append(text(QLatin1String(field)));
    insert(fields.join(QLatin1Char('|')));
}

void WHTMLInsertLink::TFLinkText_TextChange() { clearResult(); }
void WHTMLInsertLink::TFTitle_TextChange() { clearResult(); }

// ---- WHTMLInsertTable ----

WHTMLInsertTable::WHTMLInsertTable()
    : HTMLHelperWindow(QStringLiteral("WHTMLInsertTable"), QSize(554, 194))
{
    build(zelt::ui::html::kTableRows);
    // Rows and columns refill with "1", and the border and spacing fields refill with "0".
    makeNumberField(QStringLiteral("TFRows"), QStringLiteral("1"));
    makeNumberField(QStringLiteral("TFColumns"), QStringLiteral("1"));
    for (const char *field : {"TFBorder", "TFCellSpacing", "TFCellPadding"})
        makeNumberField(QLatin1String(field), QStringLiteral("0"));
}

void WHTMLInsertTable::BBInsert_Action()
{
    // VerifyUserInput is not called here, so the five counts go back as they stand, e.g.
    // "1|1|0|0|0" with the defaults.
    QStringList fields;
    for (const char *field : {"TFRows", "TFColumns", "TFBorder", "TFCellSpacing", "TFCellPadding"})
        fields.append(text(QLatin1String(field)));
    insert(fields.join(QLatin1Char('|')));
}

// Rows and columns stop stepping down at 1, the other counts at 0.
void WHTMLInsertTable::BBRowsPlus_Action() { stepUp(QStringLiteral("TFRows"), 1); }
void WHTMLInsertTable::BBRowsMinus_Action() { stepDown(QStringLiteral("TFRows"), 1, 1); }
void WHTMLInsertTable::BBColumnsPlus_Action() { stepUp(QStringLiteral("TFColumns"), 1); }
void WHTMLInsertTable::BBColumnsMinus_Action() { stepDown(QStringLiteral("TFColumns"), 1, 1); }
void WHTMLInsertTable::BBBorderPlus_Action() { stepUp(QStringLiteral("TFBorder"), 1); }
void WHTMLInsertTable::BBBorderMinus_Action() { stepDown(QStringLiteral("TFBorder"), 1, 0); }
void WHTMLInsertTable::BBCellSpacingPlus_Action() { stepUp(QStringLiteral("TFCellSpacing"), 1); }
void WHTMLInsertTable::BBCellSpacingMinus_Action() { stepDown(QStringLiteral("TFCellSpacing"), 1, 0); }
void WHTMLInsertTable::BBCellPaddingPlus_Action() { stepUp(QStringLiteral("TFCellPadding"), 1); }
void WHTMLInsertTable::BBCellPaddingMinus_Action() { stepDown(QStringLiteral("TFCellPadding"), 1, 0); }

// ---- WHTMLInsertList ----

WHTMLInsertList::WHTMLInsertList()
    : HTMLHelperWindow(QStringLiteral("WHTMLInsertList"), QSize(554, 128))
{
    build(zelt::ui::html::kListRows);
    // TFItems becomes a digit-only field that refills with "1" when emptied.
    makeNumberField(QStringLiteral("TFItems"), QStringLiteral("1"));
}

void WHTMLInsertList::BBInsert_Action()
{
    auto *type = control<QComboBox>(QStringLiteral("PMEntries"));
    // The list type goes back as the popup's index, or 0 if the popup is missing, e.g. "0|1" for
    // the first type with one item.
    insert(QString::number(type ? type->currentIndex() : 0) + QLatin1Char('|') + text(QStringLiteral("TFItems")));
}

void WHTMLInsertList::BBEntriesPlus_Action() { stepUp(QStringLiteral("TFItems"), 1); }
void WHTMLInsertList::BBEntriesMinus_Action() { stepDown(QStringLiteral("TFItems"), 1, 1); }
