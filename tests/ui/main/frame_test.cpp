/*
 * Checks the main window's frame: the centring helper, the state the window sets up when it opens,
 * the page shortcuts, the scheduler status line and the home-screen statistics poller. It also
 * covers the settings and quit buttons, the busy refusal and how lines, buttons and the profile
 * form follow the window's size. The WMainFrame fixture resets the engine registry around each
 * test and clears the WManageConfiguration window opener in TearDown, since one test installs a
 * counting opener there. ModalAnswerer records each dialog the window raises as its class name
 * followed by its text, so a test can check which notice came up without a user answering it.
 */
#include "contents_fixture.h"
#include "modal_answerer.h"
#include "waiting.h"
#include "wmain_test_support.h"

#include "app/app.h"
#include "engines/engine_registry.h"
#include "platform/ticks.h"
#include "ui/main/background_members.h"
#include "ui/common/controls.h"
#include "ui/main/window_frame.h"
#include "ui/main/wmain.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>

using namespace Qt::StringLiterals;
using zelt::engines::BusyTest;
using zelt::engines::EngineMember;
using zelt::engines::EngineRegistry;
using zelt::test::inContent;

namespace {

class WMainFrame : public zelt::test::ContentsDatabases
{
protected:
    void SetUp() override
    {
        ContentsDatabases::SetUp();
        EngineRegistry::instance().reset();
    }
    void TearDown() override
    {
        EngineRegistry::instance().reset();
        App::SetWindowOpener(u"WManageConfiguration"_s, {});
        ContentsDatabases::TearDown();
    }
};

// The top left is half the size difference, with division truncating toward zero: (1025-950)/2 =
// 37 drops the half, and (801-950)/2 = -149/2 gives -74, not -75.
TEST(CentredTopLeft, dropsTheFractionAndGoesNegativeForAWindowLargerThanTheScreen)
{
    const struct
    {
        QSize screen, window;
        QPoint expected;
    } cases[] = {
        {{1920, 1080}, {950, 634}, {485, 223}},
        {{1025, 769}, {950, 634}, {37, 67}},
        {{800, 600}, {950, 634}, {-75, -17}},
        {{801, 601}, {950, 634}, {-74, -16}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(zelt::ui::centredTopLeft(c.screen, c.window), c.expected) << c.screen.width();
}

// The opening makes the page state (every page with a record form names its shown record, none yet),
// the scheduler's dictionary from the stored setting, and leaves every engine idle.
TEST_F(WMainFrame, openingPreparesPageStateTheSchedulersDictionaryAndIdlePollers)
{
    // Each stored value gets its own window, so RunNow is checked for both.
    for (const char *stored : {"True", "False"}) {
        SCOPED_TRACE(stored);
        App::ConfigDetails().set(u"RemoteManagementRunAtStartup"_s, QString::fromLatin1(stored));
        // The ticks taken before and after the opening bracket the LastExecution time the
        // scheduler's dictionary records.
        const qint64 before = zelt::platform::ticks();
        WMain window;
        ASSERT_TRUE(zelt::test::showWithPagesFilled(window));
        const qint64 after = zelt::platform::ticks();

        for (const char *page :
             {"TabUserProfiles", "TabLists", "TabLanguages", "TabTemplates", "TabScheduler"}) {
            EXPECT_TRUE(window.DBStatus().contains(u"DBKeyField"_s + QLatin1String(page))) << page;
            EXPECT_EQ(window.DBStatus().text(u"DBKeyField"_s + QLatin1String(page)), QString()) << page;
            // With true as the default, a missing key would read as true, so false proves the key
            // is present and cleared.
            EXPECT_FALSE(window.DBStatus().boolean(u"UnsavedActions"_s + QLatin1String(page), true)) << page;
        }
        // The archive page has no record form, so it gets no key field entry.
        EXPECT_FALSE(window.DBStatus().contains(u"DBKeyFieldTabArchive"_s));

        const auto scheduler = window.background().ThreadRemoteManagementSchedulerCommunication;
        ASSERT_TRUE(scheduler);
        EXPECT_EQ(scheduler->boolean(u"RunNow"_s), QLatin1String(stored) == QLatin1String("True"));
        EXPECT_GE(scheduler->integer(u"LastExecution"_s, -1), before);
        EXPECT_LE(scheduler->integer(u"LastExecution"_s, -1), after);

        for (const char *poller : {"TimerThreadRemoteManagement", "TimerThreadDataExchange"})
            EXPECT_FALSE(window.background().timer(QString::fromLatin1(poller))->isEnabled()) << poller;
        // All four busy tests read idle after the opening.
        for (BusyTest test :
             {BusyTest::Standard, BusyTest::WithPoller, BusyTest::MailEngines, BusyTest::Save})
            EXPECT_FALSE(EngineRegistry::instance().isBusy(test));
    }
}

TEST_F(WMainFrame, openingCentresTheWindowOnTheScreen)
{
    WMain window;
    window.show();
    const QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // Centring uses the whole screen geometry, not the available area.
    EXPECT_EQ(window.geometry().topLeft(),
              zelt::ui::centredTopLeft(screen->geometry().size(), window.size()));
}

TEST_F(WMainFrame, theShortcutsShowTheirPagesAndTheSchedulerPageSaysWhetherItRuns)
{
    WMain window;
    window.show();
    const struct
    {
        const char *button;
        int page;
    } shortcuts[] = {{"Tab1BBRedidaza", 1}, {"Tab1BBUsers", 2}, {"Tab1BBArchive", 4}};
    for (const auto &shortcut : shortcuts) {
        window.TPContents()->setValue(0);
        window.control<QAbstractButton>(QString::fromLatin1(shortcut.button))->click();
        EXPECT_EQ(window.TPContents()->value(), shortcut.page) << shortcut.button;
    }

    auto *line = window.control<QLabel>(u"Tab8STRecordStatistics"_s);
    App::ConfigDetails().set(u"ScheduledRedidazaStatus"_s, u"True"_s);
    // Entering page 7 reads the stored setting into the status line.
    window.TPContents()->setValue(7);
    EXPECT_EQ(line->text(), u"The scheduler is enabled."_s);
    // A change of the setting shows when the pointer comes back into the window.
    App::ConfigDetails().set(u"ScheduledRedidazaStatus"_s, false);
    window.Event_MouseEnter();
    EXPECT_EQ(line->text(), u"The scheduler is disabled."_s);
}

TEST_F(WMainFrame, showingTheStartPageOrEnteringItStartsAStatisticsRun)
{
    WMain window;
    ASSERT_TRUE(zelt::test::showWithPagesFilled(window));
    zelt::ui::PollTimer *poller = window.background().timer(u"TimerThreadHomeScreenStatistics"_s);
    // Showing the start page starts a statistics run; that first run is waited out before the
    // checks.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !poller->isActive(); }, zelt::test::kStateWaitMs));

    window.TPContents()->setValue(2);
    // On page 2 neither entering the window nor anything else starts the poller.
    window.Event_MouseEnter();
    EXPECT_FALSE(poller->isActive());
    // Returning to page 0 starts a run at once.
    window.TPContents()->setValue(0);
    EXPECT_TRUE(poller->isActive());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !poller->isActive(); }, zelt::test::kStateWaitMs));
    // Entering the window while on page 0 starts another run, which is waited out before the
    // window is destroyed.
    window.Event_MouseEnter();
    EXPECT_TRUE(poller->isActive());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !poller->isActive(); }, zelt::test::kStateWaitMs));
}

TEST_F(WMainFrame, quitAsksTheApplicationAndSettingsShowsItsWindow)
{
    WMain window;
    window.show();
    int shown = 0;
    // The opener counts its calls instead of opening a window; TearDown removes it.
    App::SetWindowOpener(u"WManageConfiguration"_s, [&shown](const QString &) { ++shown; });
    window.control<QAbstractButton>(u"BBSettings"_s)->click();
    EXPECT_EQ(shown, 1);

    // With unsaved edits the quit sequence asks first; the answer keeps the application running.
    window.DBStatus().set(u"UnsavedActionsTabLists"_s, true);
    const zelt::test::ModalAnswerer answerer;
    window.control<QAbstractButton>(u"BBQuit"_s)->click();
    ASSERT_EQ(answerer.answered().size(), 1);
    EXPECT_TRUE(answerer.answered().first().startsWith(u"WGenericTwoButtonDialogue"_s));
}

TEST_F(WMainFrame, theBusyTestRefusesWithItsNoticeOnlyWhileAnEngineWorks)
{
    WMain window;
    window.show();
    const zelt::test::ModalAnswerer answerer;
    EXPECT_FALSE(zelt::ui::refuseWhileBusy(&window));
    EXPECT_TRUE(answerer.answered().isEmpty());

    // The saves do not wait for an export.
    EngineRegistry::instance().setActive(EngineMember::ThreadDataExport, true);
    EXPECT_FALSE(zelt::ui::refuseWhileBusy(&window, BusyTest::Save));
    EXPECT_TRUE(zelt::ui::refuseWhileBusy(&window, BusyTest::Standard));
    ASSERT_EQ(answerer.answered().size(), 1);
    EXPECT_EQ(answerer.answered().first(), u"WGenericOneButtonDialogue: Currently running an other task !"_s);
}

// The places of what follows the window's size, at the sizes the layout description works out.
struct Placement
{
    QSize size;
    // Right end of every line, the width less 35: 950 gives 915, 1200 gives 1165.
    int lineEnd;
    int lineHeights[4]; // Tab2Line2 (and Tab7Line2, Tab8Line2), Tab3Line1, Tab4Line1, Tab9Line2
    int buttonLefts[4]; // Tab1BBRedidaza, Tab1BBUsers, Tab1BBArchive, Tab1BBRemoteListManagement
    // Width and left edge of each first-row field of the profile form, EMail, Salutation,
    // FirstName and LastName in order; each label has the same as its field.
    int firstRowWidths[4], firstRowLefts[4];
    // Per column of the two rows of custom fields; label and field share the left edge.
    int customLabelWidths[3], customFieldWidths[3], customLefts[3];
};

// Prints the size so a failing case names it.
void PrintTo(const Placement &placement, std::ostream *out)
{
    *out << placement.size.width() << 'x' << placement.size.height();
}

class WMainPlacement : public WMainFrame, public ::testing::WithParamInterface<Placement>
{
};

TEST_P(WMainPlacement, linesButtonsAndTheProfileFormFollowTheSize)
{
    const Placement expected = GetParam();
    WMain window;
    window.show();
    // Through another size first: the placement runs when the size changes.
    for (const QSize target : {QSize(1100, 700), expected.size}) {
        // Adding the gap between the target and the content area's size accounts for the frame;
        // going through 1100x700 first makes the final size a change even when the window opened
        // at it.
        window.resize(window.size() + (target - window.contentArea()->size()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.contentArea()->size() == target; },
                                    zelt::test::kStateWaitMs));
    }
    // Pending events are processed so the placement triggered by the last resize has run before
    // the checks.
    QCoreApplication::processEvents();

    const auto line = [&](const char *name) {
        return window.control<zelt::ui::Line>(QString::fromLatin1(name));
    };
    for (const char *name :
         {"Tab1Line1", "Tab2Line1", "Tab2Line2", "Tab3Line1", "Tab4Line1", "Tab5Line1", "Tab6Line1",
          "Tab7Line1", "Tab7Line2", "Tab8Line1", "Tab8Line2", "Tab9Line1", "Tab9Line2"}) {
        // Every line starts at x 35 whatever the size.
        EXPECT_EQ(line(name)->x1(), 35) << name;
        EXPECT_EQ(line(name)->x2(), expected.lineEnd) << name;
    }
    // Tab1Line1 stays at y 292 at every size.
    EXPECT_EQ(line("Tab1Line1")->y1(), 292);
    for (const char *name : {"Tab2Line2", "Tab7Line2", "Tab8Line2"})
        EXPECT_EQ(line(name)->y1(), expected.lineHeights[0]) << name;
    EXPECT_EQ(line("Tab3Line1")->y1(), expected.lineHeights[1]);
    EXPECT_EQ(line("Tab4Line1")->y1(), expected.lineHeights[2]);
    EXPECT_EQ(line("Tab9Line2")->y2(), expected.lineHeights[3]);

    // Rectangles are taken in content-area coordinates.
    const auto rect = [&](const QString &name) { return inContent(window, window.control(name)); };
    int i = 0;
    for (const char *name : {"Tab1BBRedidaza", "Tab1BBUsers", "Tab1BBArchive", "Tab1BBRemoteListManagement"})
        EXPECT_EQ(rect(QString::fromLatin1(name)).left(), expected.buttonLefts[i++]) << name;
    i = 0;
    for (const char *name : {"EMail", "Salutation", "FirstName", "LastName"}) {
        for (const QString &kind : {u"Tab3ST"_s, u"Tab3TF"_s}) {
            const QRect place = rect(kind + u"Record"_s + QLatin1String(name));
            EXPECT_EQ(place.left(), expected.firstRowLefts[i]) << name;
            EXPECT_EQ(place.width(), expected.firstRowWidths[i]) << name;
        }
        ++i;
    }
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 3; ++column) {
            // Custom fields are numbered 1 to 6 row by row; both rows share each column's
            // expectations.
            const QString number = QString::number(row * 3 + column + 1);
            const QRect label = rect(u"Tab3STRecordCustom"_s + number);
            const QRect field = rect(u"Tab3TFRecordCustom"_s + number);
            EXPECT_EQ(label.width(), expected.customLabelWidths[column]) << number.toStdString();
            EXPECT_EQ(field.width(), expected.customFieldWidths[column]) << number.toStdString();
            EXPECT_EQ(label.left(), expected.customLefts[column]) << number.toStdString();
            EXPECT_EQ(field.left(), expected.customLefts[column]) << number.toStdString();
        }
    }
}

// From 950x634 to 1200x800 the line heights grow by the height difference, 166 (454 to 620), and
// the start page buttons move right by half the width difference, 125 (163 to 288).
INSTANTIATE_TEST_SUITE_P(Sizes, WMainPlacement,
                         ::testing::Values(Placement{{950, 634},
                                                     915,
                                                     {454, 371, 261, 397},
                                                     {163, 375, 587, 163},
                                                     {335, 99, 203, 203},
                                                     {35, 382, 493, 708},
                                                     {153, 153, 154},
                                                     {153, 153, 155},
                                                     {427, 592, 757}},
                                           Placement{{1200, 800},
                                                     1165,
                                                     {620, 537, 427, 563},
                                                     {288, 500, 712, 288},
                                                     {435, 129, 264, 264},
                                                     {35, 482, 623, 899},
                                                     {237, 237, 238},
                                                     {237, 237, 239},
                                                     {427, 676, 925}},
                                           // An odd width drops the half pixel.
                                           Placement{{951, 634},
                                                     916,
                                                     {454, 371, 261, 397},
                                                     {163, 375, 587, 163},
                                                     {336, 100, 204, 204},
                                                     {35, 383, 495, 711},
                                                     {154, 154, 155},
                                                     {154, 154, 156},
                                                     {427, 593, 759}}),
                         [](const ::testing::TestParamInfo<Placement> &info) {
                             // Cases are named by size, such as at950x634.
                             return "at" + std::to_string(info.param.size.width()) + "x" +
                                    std::to_string(info.param.size.height());
                         });

} // namespace
