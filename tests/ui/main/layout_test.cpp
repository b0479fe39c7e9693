/*
 * Checks that the main window is built as its layout table says: each control's name, Qt class,
 * parent, rectangle, initial state, tab captions and texts, and how pages switch, resizing moves
 * controls, the Tab key travels and texts are translated. The WMainLayout fixture builds and shows
 * a fresh WMain for each test. Tests that need the state as built, before opening refreshes the
 * pages, replace it with a window that is never shown. Helpers turn a layout row into what to
 * expect: hasKind checks the class, expectedParent resolves the "In" column, and
 * expectedAfterGrowth with expectedParentRect recomputes the anchoring rule by walking up the
 * parent rows to the window.
 */
#include "waiting.h"
#include "wmain_test_support.h"

#include "ui/common/controls.h"
#include "ui/main/layout_table.h"
#include "ui/main/wmain.h"
#include "ui/main/wmain_page.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QGroupBox>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QTranslator>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <string>

using namespace Qt::Literals::StringLiterals;

// Names the growth in test output.
void PrintTo(const QSize &size, std::ostream *out)
{
    *out << size.width() << "x" << size.height();
}

namespace {

using zelt::test::inContent;
using zelt::test::layoutRow;
using zelt::ui::TabPanel;
using zelt::ui::layout::ControlRow;
using zelt::ui::layout::Initial;
using zelt::ui::layout::Kind;
using zelt::ui::layout::mainWindowControls;

// Size of the content area at opening. grow and expectedParentRect measure growth from it, and a
// row whose parent is the window has this rectangle at the origin as its design parent.
constexpr QSize kDesign(950, 634);

// Turns UTF-8 literals into a QStringList so the tables below can list names and captions as plain
// C strings. An empty initializer gives an empty list.
QStringList strings(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *text : texts)
        list.append(QString::fromUtf8(text));
    return list;
}

// The Qt class each kind of the layout stands for.
bool hasKind(const QWidget *control, const ControlRow &row)
{
    // For BevelButton the row's hasMenu flag picks the class: with a menu it must be a QToolButton
    // whose menu opens as soon as it is pressed, otherwise a QPushButton.
    switch (row.kind) {
    case Kind::BevelButton:
        if (row.hasMenu) {
            auto *button = qobject_cast<const QToolButton *>(control);
            return button && button->popupMode() == QToolButton::InstantPopup;
        }
        // A failed qobject_cast yields null, which converts to false, so a wrong class fails the
        // check rather than crashing.
        return qobject_cast<const QPushButton *>(control);
    case Kind::Label:
        return qobject_cast<const QLabel *>(control);
    case Kind::TextField:
        return qobject_cast<const QLineEdit *>(control);
    case Kind::TextArea:
        return qobject_cast<const QPlainTextEdit *>(control);
    case Kind::Listbox:
        return qobject_cast<const zelt::ui::ListBox *>(control);
    case Kind::PopupMenu:
        return qobject_cast<const QComboBox *>(control);
    case Kind::CheckBox:
        return qobject_cast<const QCheckBox *>(control);
    case Kind::RadioButton:
        return qobject_cast<const QRadioButton *>(control);
    case Kind::Canvas:
        return qobject_cast<const zelt::ui::Canvas *>(control);
    case Kind::TabPanel:
        return qobject_cast<const TabPanel *>(control);
    case Kind::Rectangle:
        return qobject_cast<const zelt::ui::Rectangle *>(control);
    case Kind::Line:
        return qobject_cast<const zelt::ui::Line *>(control);
    case Kind::GroupBox:
        return qobject_cast<const QGroupBox *>(control);
    }
    // Falls back to false for a kind none of the cases names.
    return false;
}

// The widget a row's "In" column names.
const QWidget *expectedParent(const WMain &window, const ControlRow &row)
{
    // The column has four forms: "window" for the content area, "page N" for a page of TPContents,
    // "<panel> page N" for a page of another tab panel, and otherwise a control's name. Pages are
    // numbered from 1 there, hence the "- 1". Example: "Tab2TPMailBodies page 2" splits into three
    // words and gives index 1 of that panel.
    const QString in = QString::fromLatin1(row.in);
    if (in == QLatin1String("window"))
        return window.contentArea();
    const QStringList words = in.split(QLatin1Char(' '));
    if (words.size() == 2 && words[0] == QLatin1String("page"))
        return window.TPContents()->page(words[1].toInt() - 1);
    if (words.size() == 3 && words[1] == QLatin1String("page"))
        return window.control<TabPanel>(words[0])->page(words[2].toInt() - 1);
    // Anything else names a plain control, such as a rectangle that holds buttons.
    return window.control(in);
}

// What the user reads on a control: buttons escape a shown "&" as "&&".
QString shownText(const QWidget *control)
{
    // Labels come first, then QAbstractButton, which covers push, tool, check and radio buttons.
    // Example: a button whose text is "A && B" reads as "A & B". Controls of any other class give
    // an empty string.
    if (auto *label = qobject_cast<const QLabel *>(control))
        return label->text();
    if (auto *button = qobject_cast<const QAbstractButton *>(control))
        return QString(button->text()).replace(QStringLiteral("&&"), QStringLiteral("&"));
    // A pop-up shows the text of its chosen row, which is empty when none is chosen.
    if (auto *popup = qobject_cast<const QComboBox *>(control))
        return popup->currentText();
    return QString();
}

// The page of TPContents (1 to 9) a control lies on, 0 for the window itself.
int pageOf(const WMain &window, const QWidget *control)
{
    // Walks up the parent chain, so a control inside a rectangle or a nested tab panel still
    // counts for the page that encloses it. window.page takes the number counted from 1, unlike
    // TPContents()->page.
    for (const QWidget *w = control; w; w = w->parentWidget()) {
        for (int number = 1; number <= 9; ++number) {
            if (w == window.page(number))
                return number;
        }
    }
    // No ancestor is a page: the control sits outside every page and is counted under 0.
    return 0;
}

// Each test gets a newly built, shown window. SetUp stops the test if building reported problems
// and prints them, one per line.
class WMainLayout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<WMain>();
        window->show();
        ASSERT_TRUE(window->buildProblems().isEmpty())
            << window->buildProblems().join(QLatin1Char('\n')).toStdString();
    }

    // Resizes the window so that its content grows by growth, and waits until it has.
    void grow(QSize growth)
    {
        // Example: growth 100x100 gives a target of 1050x734.
        const QSize target = kDesign + growth;
        // The window's size includes its frame and menu bar, so adding only the content's
        // shortfall to the current size resizes by exactly the growth, without knowing how large
        // the frame is.
        window->resize(window->size() + (target - window->contentArea()->size()));
        // A shown window resizes asynchronously. This waits up to kStateWaitMs for the content
        // area to reach the target and fails the test if it never does.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->contentArea()->size() == target; },
                                    zelt::test::kStateWaitMs));
    }

    // The window under test. Some tests replace it with one that is never shown.
    std::unique_ptr<WMain> window;
};

TEST_F(WMainLayout, opensAtTheDesignSizeWithItsTitleAndMenuBar)
{
    EXPECT_EQ(window->contentArea()->size(), kDesign);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("ORVI Redidaza - Studio Ruruzur"));
    ASSERT_NE(window->menuBar(), nullptr);
    EXPECT_EQ(window->menuBar()->objectName(), QStringLiteral("MenuBarMain"));
    // Value 0 is the first page of TPContents.
    EXPECT_EQ(window->TPContents()->value(), 0);
}

// Lookup accepts an optional "WMain." prefix and is case-sensitive. The typed form returns null
// for a control of another class, and a name carrying another window's prefix finds nothing.
TEST_F(WMainLayout, findsControlsByNameWithOrWithoutTheWindowPrefix)
{
    QWidget *body = window->control(u"Tab2TAMessageBodyHTML"_s);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(window->control(u"WMain.Tab2TAMessageBodyHTML"_s), body);
    EXPECT_EQ(window->control<QPlainTextEdit>(u"WMain.Tab2TAMessageBodyHTML"_s), body);
    EXPECT_EQ(window->control<QComboBox>(u"Tab2TAMessageBodyHTML"_s), nullptr);
    EXPECT_EQ(window->control(u"Tab2TAMessageBodyHtml"_s), nullptr);
    EXPECT_EQ(window->control(u"WAddTemplate.TPMailBodies"_s), nullptr);
}

// The ten per-page counts add up to 266, which is also the total of registered names checked
// below.
TEST_F(WMainLayout, everyPageHoldsTheNumberOfControlsItsLayoutGives)
{
    // Window members (page 0) and the nine pages.
    const std::map<int, int> expected = {{0, 3},  {1, 11}, {2, 37}, {3, 42}, {4, 22},
                                         {5, 10}, {6, 34}, {7, 36}, {8, 47}, {9, 24}};
    std::map<int, int> counted;
    // Each registered name is counted under the page its control lies on.
    for (const QString &name : window->controlNames())
        ++counted[pageOf(*window, window->control(name))];
    EXPECT_EQ(counted, expected);
    EXPECT_EQ(window->controlNames().size(), 266);
}

// Every row of the layout, against the live control: name, kind, parent, place in window coordinates
// and initial state, as built (the window's opening then refreshes the pages and runs the Open handlers).
TEST_F(WMainLayout, everyControlHasItsKindParentPlaceAndInitialState)
{
    // The replacement window is not shown, so it keeps the state it was built with.
    window = std::make_unique<WMain>();
    for (const ControlRow &row : mainWindowControls()) {
        // A single test covers every row, so each failure is tagged with the row's name.
        SCOPED_TRACE(row.name);
        QWidget *control = window->control(QString::fromLatin1(row.name));
        // Stops at the first missing control, because the checks below would dereference it.
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->objectName(), QLatin1String(row.name));
        EXPECT_TRUE(hasKind(control, row));
        EXPECT_EQ(control->parentWidget(), expectedParent(*window, row));
        // A Line is compared by its endpoints. The widget's rectangle must also equal the
        // rectangle those points span, which is inclusive: a line from (10,20) to (110,20) spans a
        // QRect 101 wide and 1 high.
        if (row.kind == Kind::Line) {
            auto *line = static_cast<zelt::ui::Line *>(control);
            EXPECT_EQ(QRect(QPoint(line->x1(), line->y1()), QPoint(line->x2(), line->y2())),
                      QRect(QPoint(row.line.x1, row.line.y1), QPoint(row.line.x2, row.line.y2)));
            EXPECT_EQ(inContent(*window, control),
                      QRect(QPoint(row.line.x1, row.line.y1), QPoint(row.line.x2, row.line.y2)));
        } else {
            // Every other control must sit at the row's left, top, width and height in
            // content-area coordinates.
            EXPECT_EQ(inContent(*window, control), QRect(row.left, row.top, row.width, row.height));
        }
        // Initial::Off must disable the control itself, which is what WA_ForceDisabled records, as
        // opposed to being disabled through a parent. Initial::Hidden must hide it explicitly;
        // isHidden is used because this window is never shown, so isVisible would be false for
        // every control.
        EXPECT_EQ(control->testAttribute(Qt::WA_ForceDisabled), row.initial == Initial::Off);
        EXPECT_EQ(control->isHidden(), row.initial == Initial::Hidden);
    }
}

// For each panel, the tab captions must match in order, the page count must equal the caption
// count, and the first page must be chosen.
TEST_F(WMainLayout, tabPanelsShowTheirCaptionsAndFirstPage)
{
    const struct
    {
        const char *panel;
        QStringList captions;
    } panels[] = {
        {"TPContents", strings({"Start", "Redidaza", "User Profiles", "Mailing Lists", "Mail Archive",
                                "Languages", "Templates", "Scheduler", "Data Exchange"})},
        {"Tab2TPMailBodies", strings({"Mail body (text format)", "Mail body (HTML format)"})},
        {"Tab5TPMailBodies", strings({"Mail body (text format)", "Mail body (HTML format)"})},
        {"Tab6TPSystemMails", strings({"Opt-in confirmation", "\"Welcome\" mail", "Opt-out confirmation",
                                       "\"Goodbye\" mail", "Error notification"})},
        {"Tab7TPMailBodies", strings({"Mail body (text format)", "Mail body (HTML format)"})},
        {"Tab8TPMailBodies", strings({"Mail body (text format)", "Mail body (HTML format)"})},
    };
    for (const auto &expected : panels) {
        SCOPED_TRACE(expected.panel);
        auto *panel = window->control<TabPanel>(QString::fromLatin1(expected.panel));
        ASSERT_NE(panel, nullptr);
        QStringList captions;
        // Captions are read from the tab bar, one per tab index.
        for (int i = 0; i < panel->tabBar()->count(); ++i)
            captions.append(panel->tabBar()->tabText(i));
        EXPECT_EQ(captions, expected.captions);
        EXPECT_EQ(panel->pageCount(), expected.captions.size());
        EXPECT_EQ(panel->value(), 0);
    }
}

// Texts the layout treats specially: doubled ampersands, literals, quotes, shared constants, and the
// two pop-ups whose rows the layout sets; as built, before the window's opening refreshes the pages.
TEST_F(WMainLayout, controlsShowTheirTexts)
{
    // A fresh, unshown window again, so the texts are the ones it was built with.
    window = std::make_unique<WMain>();
    const struct
    {
        const char *control;
        const char *text;
    } texts[] = {
        {"Tab1STOverallStatisticsHeadline", "System Status & Statistics"},
        {"Tab1BBRedidaza", "Redidaza"},
        {"Tab2BBTasks", "..."},
        {"Tab3BBTasks", "More tasks..."},
        {"Tab3BBFilterActions", "..."},
        {"Tab3STDBContents", "records in database."},
        {"Tab4CBOptionsSendWelcome", "Send \"Welcome\" mail"},
        {"Tab4STRecordLabelNotes", "Allowed chars: A-Z, a-z, 0-9"},
        {"Tab5BBPreviewHTML", "Preview"},
        {"Tab8STAbsoluteDate", "."},
        {"Tab9CBImportTestRun", "Test run - databases remain unchanged... overview about the found results:"},
        {"BBQuit", "Quit application"},
        {"BBSettings", "General preferences..."},
        {"Tab3PMFilterTarget", "E-mail address"},
        {"Tab3PMFilterOperator", "contains"},
        {"Tab2STStatus", ""},
    };
    // Compared through shownText, so a doubled ampersand in a button's text counts as one.
    // Tab2STStatus must be empty.
    for (const auto &expected : texts) {
        SCOPED_TRACE(expected.control);
        EXPECT_EQ(shownText(window->control(QString::fromLatin1(expected.control))),
                  QString::fromUtf8(expected.text));
    }
    // The two pop-ups whose rows the layout sets: their shown texts above are their chosen rows,
    // and here their row counts and last rows are checked.
    auto *target = window->control<QComboBox>(QStringLiteral("Tab3PMFilterTarget"));
    auto *operation = window->control<QComboBox>(QStringLiteral("Tab3PMFilterOperator"));
    EXPECT_EQ(target->count(), 13);
    EXPECT_EQ(target->itemText(12), QStringLiteral("Deliverability"));
    EXPECT_EQ(operation->count(), 5);
    EXPECT_EQ(operation->itemText(4), QStringLiteral("ends with"));
    // Every other pop-up starts without rows and without a chosen row.
    for (const ControlRow &row : mainWindowControls()) {
        // Picks the pop-ups the layout gives no rows. An index of -1 is QComboBox's value for no
        // current row.
        if (row.kind == Kind::PopupMenu && row.rows.empty()) {
            auto *popup = window->control<QComboBox>(QString::fromLatin1(row.name));
            EXPECT_EQ(popup->count(), 0) << row.name;
            EXPECT_EQ(popup->currentIndex(), -1) << row.name;
        }
    }
}

TEST_F(WMainLayout, switchingPagesShowsOnlyTheControlsOfThePageShown)
{
    const QStringList page1 = {u"Tab1BBUsers"_s, u"Tab1STOverallStatistics2"_s,
                               u"Tab1STOverallStatistics1"_s};
    const QStringList page3 = {u"Tab3LBRecords"_s, u"Tab3TFRecordEMail"_s};
    // On a shown window, isVisible is false for a control on a page that is not current, even
    // though the control itself was never hidden.
    auto visible = [&](const QStringList &names) {
        for (const QString &name : names) {
            if (!window->control(name)->isVisible())
                return false;
        }
        return true;
    };
    auto hidden = [&](const QStringList &names) {
        for (const QString &name : names) {
            if (window->control(name)->isVisible())
                return false;
        }
        return true;
    };
    EXPECT_TRUE(visible(page1));
    EXPECT_TRUE(hidden(page3));
    // setValue counts pages from 0, so 2 shows the third page, the one holding the records list.
    window->TPContents()->setValue(2);
    EXPECT_TRUE(hidden(page1));
    EXPECT_TRUE(visible(page3));
    window->TPContents()->setValue(0);
    EXPECT_TRUE(visible(page1));

    // The two bodies share one place; the panel shows one at a time.
    window->TPContents()->setValue(1);
    // This panel lies on the page chosen by value 1. Its first tab starts current, so the text
    // body shows first.
    auto *bodies = window->control<TabPanel>(QStringLiteral("Tab2TPMailBodies"));
    EXPECT_TRUE(visible({u"Tab2TAMessageBodyText"_s}));
    EXPECT_TRUE(hidden({u"Tab2TAMessageBodyHTML"_s}));
    // Choosing the second tab hides the text body and shows the HTML body in the same place.
    bodies->setValue(1);
    EXPECT_TRUE(hidden({u"Tab2TAMessageBodyText"_s}));
    EXPECT_TRUE(visible({u"Tab2TAMessageBodyHTML"_s}));
}

TEST_F(WMainLayout, cannotBecomeSmallerThanTheDesignSize)
{
    // Asks for a window smaller than the design size in both directions. Only lower bounds are
    // checked, so the window may clamp the request to any size at or above the design size.
    window->resize(700, 400);
    QCoreApplication::processEvents();
    EXPECT_GE(window->contentArea()->width(), kDesign.width());
    EXPECT_GE(window->contentArea()->height(), kDesign.height());
}

// The anchoring rule, worked out independently: the control's expected window rectangle after the
// content grew by growth, from its design rectangle, its locks and its parent's expected rectangle.
QRect expectedAfterGrowth(const ControlRow &row, QSize growth);

// Returns the parent's expected rectangle after the growth and writes the parent's design
// rectangle into designParent, which must not be null. "page N" of TPContents is replaced by
// TPContents itself, and "<panel> page N" keeps only the panel's name, so a page is treated as
// having its panel's rectangle. A plain control name passes through section unchanged.
QRect expectedParentRect(const ControlRow &row, QSize growth, QRect *designParent)
{
    QString in = QString::fromLatin1(row.in);
    if (in == QLatin1String("window")) {
        *designParent = QRect(QPoint(0, 0), kDesign);
        return QRect(QPoint(0, 0), kDesign + growth);
    }
    if (in.startsWith(QLatin1String("page ")))
        in = QStringLiteral("TPContents");
    in = in.section(QLatin1Char(' '), 0, 0);
    // The parent's own row is used, so its locks apply in turn; the recursion ends at a row whose
    // parent is the window.
    const ControlRow &parent = layoutRow(in);
    *designParent = QRect(parent.left, parent.top, parent.width, parent.height);
    return expectedAfterGrowth(parent, growth);
}

// Offsets are taken from the parent's design corner and then re-added to the parent's grown
// corner, so a parent that moves carries its children with it. Without R or B a control keeps its
// offset and size on that axis, whatever its L or T.
QRect expectedAfterGrowth(const ControlRow &row, QSize growth)
{
    QRect designParent;
    const QRect parentNow = expectedParentRect(row, growth, &designParent);
    const QString locks = QString::fromLatin1(row.locks);
    // dw and dh are how much the parent itself grew. For a row placed directly in the window with
    // growth 100x100, both are 100.
    const int dw = parentNow.width() - designParent.width();
    const int dh = parentNow.height() - designParent.height();
    int left = row.left - designParent.left(), width = row.width;
    int top = row.top - designParent.top(), height = row.height;
    // Example with dw 100: a row at left 790, width 140, locked "RB" moves to left 890, while one
    // locked "LR" keeps left 790 and widens to 240.
    if (locks.contains(QLatin1Char('R')))
        locks.contains(QLatin1Char('L')) ? width += dw : left += dw;
    if (locks.contains(QLatin1Char('B')))
        locks.contains(QLatin1Char('T')) ? height += dh : top += dh;
    return QRect(parentNow.left() + left, parentNow.top() + top, width, height);
}

// Controls whose left edge and width the window's resize handling sets itself, whatever their locks.
bool placedByResizeHandling(const QString &name)
{
    // The list is built once. Matching is exact and case-sensitive.
    static const QStringList placed = strings({"Tab1BBUsers",
                                               "Tab1BBRedidaza",
                                               "Tab1BBArchive",
                                               "Tab1BBRemoteListManagement",
                                               "Tab3STRecordEMail",
                                               "Tab3TFRecordEMail",
                                               "Tab3STRecordSalutation",
                                               "Tab3TFRecordSalutation",
                                               "Tab3STRecordFirstName",
                                               "Tab3TFRecordFirstName",
                                               "Tab3STRecordLastName",
                                               "Tab3TFRecordLastName",
                                               "Tab3STRecordCustom1",
                                               "Tab3TFRecordCustom1",
                                               "Tab3STRecordCustom2",
                                               "Tab3TFRecordCustom2",
                                               "Tab3STRecordCustom3",
                                               "Tab3TFRecordCustom3",
                                               "Tab3STRecordCustom4",
                                               "Tab3TFRecordCustom4",
                                               "Tab3STRecordCustom5",
                                               "Tab3TFRecordCustom5",
                                               "Tab3STRecordCustom6",
                                               "Tab3TFRecordCustom6"});
    return placed.contains(name);
}

// Parameterised on the growth. Each value runs on its own freshly built and shown window.
class WMainResize : public WMainLayout, public ::testing::WithParamInterface<QSize>
{
};

TEST_P(WMainResize, lockedEdgesFollowTheWindow)
{
    const QSize growth = GetParam();
    grow(growth);
    for (const ControlRow &row : mainWindowControls()) {
        // Lines are not checked here.
        if (row.kind == Kind::Line)
            continue;
        SCOPED_TRACE(row.name);
        const QString name = QString::fromLatin1(row.name);
        const QRect now = inContent(*window, window->control(name));
        const QRect expected = expectedAfterGrowth(row, growth);
        // For controls the resize handling places, only the vertical placement is compared.
        if (!placedByResizeHandling(name)) {
            EXPECT_EQ(now.left(), expected.left());
            EXPECT_EQ(now.width(), expected.width());
        }
        EXPECT_EQ(now.top(), expected.top());
        EXPECT_EQ(now.height(), expected.height());
    }
}

// Equal, uneven and odd growths. The name generator yields suffixes such as "by313x7", made only
// of letters and digits as gtest needs.
INSTANTIATE_TEST_SUITE_P(Growths, WMainResize,
                         ::testing::Values(QSize(100, 100), QSize(100, 50), QSize(313, 7)),
                         [](const ::testing::TestParamInfo<QSize> &info) {
                             return "by" + std::to_string(info.param.width()) + "x" +
                                    std::to_string(info.param.height());
                         });

// Places after the window grew by 100 pixels in both directions, as the page descriptions give them.
TEST_F(WMainLayout, growingByHundredPlacesControlsAsDescribed)
{
    // Fixed rectangles, worked out apart from expectedAfterGrowth, serve as a cross-check of the
    // anchoring rule rather than recomputing it.
    grow(QSize(100, 100));
    const struct
    {
        const char *control;
        QRect rect;
    } places[] = {
        {"BBQuit", {890, 692, 140, 22}},
        {"BBSettings", {20, 692, 200, 22}},
        {"TPContents", {20, 14, 1010, 666}},
        {"Tab1Rectangel2", {35, 376, 980, 294}},
        {"Tab1STOverallStatistics2", {40, 379, 430, 291}},
        {"Tab1STOverallStatistics3", {482, 379, 430, 291}},
        {"Tab1STOverallStatistics1", {40, 307, 975, 57}},
        {"Tab4LBRecords", {35, 54, 980, 236}},
        {"Tab4STRecordStatistics", {35, 329, 880, 20}},
        {"Tab4STDBContents", {665, 295, 350, 20}},
        {"Tab4CBInternalList", {581, 375, 434, 20}},
        {"Tab4STRecordLabelNotes", {205, 373, 340, 20}},
        {"Tab5LBRecords", {35, 54, 980, 199}},
        {"Tab5BBDeleteRecords", {35, 263, 140, 22}},
        {"Tab5TPMailBodies", {35, 306, 980, 365}},
        {"Tab5TAMessageBodyText", {40, 339, 970, 327}},
        {"Tab5BBPreviewHTML", {850, 343, 140, 18}},
        {"Tab6STRecordStatistics", {297, 222, 718, 20}},
        {"Tab6TFRecordWelcomeSubject", {45, 278, 960, 22}},
        {"Tab7TFRecordSubject", {481, 238, 534, 22}},
        {"Tab7TPMailBodies", {35, 269, 980, 274}},
        {"Tab7TAMessageBodyHTML", {40, 301, 970, 236}},
        {"Tab7LBAttachments", {35, 586, 308, 50}},
        {"Tab7BBAttachmentsAdd", {301, 565, 20, 18}},
        {"Tab7STHTMLInsert", {360, 612, 55, 18}},
        {"Tab7STStatus", {35, 648, 622, 20}},
        {"Tab7STRecordLabelNotes", {219, 217, 240, 20}},
        {"Tab8STMailingList", {260, 216, 200, 20}},
        {"Tab8PMMailingList", {260, 236, 100, 20}},
        {"Tab8TFRecordSubject", {372, 238, 235, 22}},
        {"Tab8STAbsoluteDate", {833, 217, 10, 20}},
        {"Tab9STExport", {35, 476, 880, 20}},
        {"Tab9TATestRunResults", {35, 164, 980, 300}},
        {"Tab9BBImportStart", {875, 104, 140, 22}},
    };
    for (const auto &place : places) {
        SCOPED_TRACE(place.control);
        EXPECT_EQ(inContent(*window, window->control(QString::fromLatin1(place.control))), place.rect);
    }
}

// The focus order of the enabled controls of one parent, as the Tab key visits them.
QStringList focusOrder(WMain &window, QWidget *parent, const QString &first)
{
    // Follows nextInFocusChain from the named control until it comes round to it again, so each
    // widget in the chain is visited once and the list starts at first when that control
    // qualifies. A control not found would leave start null.
    QStringList order;
    QWidget *start = window.control(first);
    QWidget *w = start;
    do {
        QString name = w->objectName();
        // A tab panel takes the focus through its tab bar, which is reported under the panel's
        // name.
        if (auto *panel = qobject_cast<TabPanel *>(w->parentWidget()); panel && w == panel->tabBar())
            name = panel->objectName();
        // The tab bar's parent is the panel, so it is the panel's parent that must match.
        const QWidget *owner = qobject_cast<QTabBar *>(w) ? w->parentWidget() : w;
        // Keeps only enabled widgets whose focus policy includes Tab focus. Strong focus includes
        // it; click focus alone does not.
        if (owner->parentWidget() == parent && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled())
            order.append(name);
        w = w->nextInFocusChain();
    } while (w != start);
    return order;
}

// Two whole pages, and the buttons inside one rectangle on page 7.
TEST_F(WMainLayout, theTabKeyFollowsTheTabIndexes)
{
    const struct
    {
        int page;           // the page to show
        const char *parent; // empty: the page itself
        QStringList order;
    } cases[] = {
        {4, "",
         strings({"Tab4LBRecords", "Tab4BBAddRecord", "Tab4BBDeleteRecord", "Tab4BBTasks",
                  "Tab4TFRecordLabel", "Tab4CBInternalList", "Tab4TAListDescription",
                  "Tab4CBOptionsSendWelcome", "Tab4CBOptionsSendGoodbye", "Tab4CBOptionsRequireOptOut",
                  "Tab4BBUpdateRecord", "Tab4BBResetRecord"})},
        {7, "",
         strings({"Tab7LBRecords", "Tab7BBAddRecord", "Tab7BBDeleteRecord", "Tab7BBTasks",
                  "Tab7TFRecordLabel", "Tab7TFRecordSubject", "Tab7TPMailBodies", "Tab7LBAttachments",
                  "Tab7BBUpdateRecord", "Tab7BBResetRecord"})},
        {7, "Tab7Rectangel1",
         strings({"Tab7BBFormatHTMLStructure", "Tab7BBFormatImportHTMLFile", "Tab7BBFormatInsertImage",
                  "Tab7BBFormatInsertLink", "Tab7BBFormatInsertTable", "Tab7BBFormatInsertList",
                  "Tab7BBFormatHTMLMenu", "Tab7BBFormatColours", "Tab7BBFormatFonts", "Tab7BBPreviewHTML"})},
    };
    for (const auto &expected : cases) {
        // The cases have no names, so each is traced by its first control.
        SCOPED_TRACE(expected.order.first().toStdString());
        // Case pages count from 1, while setValue counts from 0.
        window->TPContents()->setValue(expected.page - 1);
        // The order counts every control of the parent that can take the focus, so switch them all on.
        for (QWidget *w : window->page(expected.page)->findChildren<QWidget *>())
            w->setEnabled(true);
        // An empty parent string means the page widget itself. The cast gives both branches of the
        // conditional the same type.
        QWidget *parent = *expected.parent ? window->control(QString::fromLatin1(expected.parent))
                                           : static_cast<QWidget *>(window->page(expected.page));
        // Compares the whole sequence, so both order and membership must match exactly.
        EXPECT_EQ(focusOrder(*window, parent, expected.order.first()), expected.order);
    }
}

// A translation installed before the window is built changes the texts the window shows; texts
// without one keep their English default.
class PageNameTranslator : public QTranslator
{
public:
    // Reports itself as holding translations.
    bool isEmpty() const override { return false; }
    // Answers only WMain's key for the third page's name. Every other lookup gets a null string,
    // so those texts keep their English default.
    QString translate(const char *context, const char *, const char *key, int) const override
    {
        if (QLatin1String(context) == QLatin1String("WMain") &&
            QLatin1String(key) == QLatin1String("WMain.SayTab3"))
            return QStringLiteral("Abonnenten");
        return QString();
    }
};

TEST(WMainTexts, areLookedUpWhenTheWindowIsBuilt)
{
    // Qt does not take ownership of an installed translator, so this stack object has to be
    // removed before it goes out of scope.
    PageNameTranslator translator;
    QCoreApplication::installTranslator(&translator);
    WMain window;
    // Removed right after building, so the checks below show what was looked up while the window
    // was being built.
    QCoreApplication::removeTranslator(&translator);
    EXPECT_EQ(window.TPContents()->tabBar()->tabText(2), QStringLiteral("Abonnenten"));
    // The page button on the first page uses the same key, so it shows the same translation.
    EXPECT_EQ(shownText(window.control(QStringLiteral("Tab1BBUsers"))), QStringLiteral("Abonnenten"));
    EXPECT_EQ(window.TPContents()->tabBar()->tabText(3), QStringLiteral("Mailing Lists"));
    // Looked up once: removing the translation does not change the built window.
    EXPECT_EQ(WMain::SayTab3(), QStringLiteral("User Profiles"));
    EXPECT_EQ(window.TPContents()->tabBar()->tabText(2), QStringLiteral("Abonnenten"));
}

TEST(WMainTexts, everyTextHasItsKeyAndADefault)
{
    const QList<zelt::texts::TextEntry> texts = zelt::ui::mainWindowTexts();
    // Each entry must belong to WMain, have a "WMain.Say" key and a non-empty English default.
    EXPECT_EQ(texts.size(), 95);
    QStringList keys;
    for (const zelt::texts::TextEntry &text : texts) {
        SCOPED_TRACE(text.key);
        EXPECT_STREQ(text.owner, "WMain");
        EXPECT_TRUE(QByteArray(text.key).startsWith("WMain.Say"));
        EXPECT_FALSE(QByteArray(text.english).isEmpty());
        keys.append(QString::fromLatin1(text.key));
    }
    // Keys must be unique: removing duplicates must leave as many keys as entries.
    keys.removeDuplicates();
    EXPECT_EQ(keys.size(), texts.size());
}

} // namespace
