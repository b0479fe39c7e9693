// The progress window on the offscreen platform: placement, cancel forwarding by origin, closing,
// self-closing of automatic remote-management runs, leaving the parking place, and resizing.

#include "engines/engine_registry.h"
#include "platform/shared_dictionary.h"
#include "platform/ticks.h"
#include "test_isolation.h"
#include "texts/say1.h"
#include "ui/progress/wthread_information.h"

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using zelt::engines::Engine;
using zelt::engines::EngineRegistry;
using zelt::platform::SharedDictionary;

namespace {

// The dictionary key that a cancel click sets to true in the dictionary of the window's origin.
const QString kCancelRequest = u"UserCancellationRequest"_s;

// Every test gets a fresh, visible window wired to three per-origin dictionaries, plus a stop hook
// for the mailing engine that counts its calls.
class ProgressWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // One dictionary per origin the window may report. The provider hands the window the
        // dictionary for its origin; an unknown origin gets a null pointer from QHash::value.
        for (const QString &origin : {u"SendMailing"_s, u"RemoteManagement"_s, u"DataExchange"_s})
            dictionaries.insert(origin, std::make_shared<SharedDictionary>());
        WThreadInformation::setCommunicationProvider(
            [this](const QString &origin) { return dictionaries.value(origin); });
        // Counts how often a cancel reaches the mailing engine's stop request. The cancel test
        // expects only a SendMailing cancel to do so.
        EngineRegistry::instance().setStopRequest(Engine::SendMailing, [this] { ++sendStops; });
        // Constructing the window is enough to show it: the first test expects it visible without
        // any show call.
        window = new WThreadInformation;
    }

    void TearDown() override
    {
        // The QPointer is null if the window already closed and deleted itself, and deleting a
        // null pointer does nothing.
        delete window.data();
        // The provider and the stop hook both capture this fixture. Clearing them keeps a later
        // test from reaching a fixture that is already destroyed.
        WThreadInformation::setCommunicationProvider({});
        EngineRegistry::instance().reset();
    }

    // The part of the screen that windows may use; the corner gaps are measured from its edges.
    static QRect screen() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    // The gaps between the window's outer lower right corner and the available area's.
    QPoint cornerGaps() const
    {
        // Measured from the available area's right and bottom edges, its x and y included, so an
        // area that does not start at 0 still gives the true gaps.
        const QRect outer = window->frameGeometry();
        return {screen().x() + screen().width() - (outer.x() + outer.width()),
                screen().y() + screen().height() - (outer.y() + outer.height())};
    }

    // Makes the window that of an automatic remote-management run.
    void makeAutomatic()
    {
        // The flag is set before ShowMe is called with the remote-management origin. The
        // self-closing test expects CounterActivate to be true right after this.
        dictionaries.value(u"RemoteManagement"_s)->set(u"AutoExecutionFlag"_s, true);
        window->ShowMe(u"RemoteManagement"_s);
    }

    QHash<QString, std::shared_ptr<SharedDictionary>> dictionaries;
    int sendStops = 0;
    // A guarded pointer that turns null once the window deletes itself, which is how the tests see
    // that closing removed it.
    QPointer<WThreadInformation> window;
};

TEST_F(ProgressWindowTest, aFreshWindowIsReadyInTheLowerRightCorner)
{
    // A fresh window has no origin and is not armed for self-closing, yet its auto-close timer
    // already runs. Its frame corner sits 20 to 40 pixels from the area's lower right.
    EXPECT_TRUE(window->isVisible());
    // The gaps are the window's outer ones: its frame's corner to the screen's.
    const QRect outer = window->frameGeometry();
    const int bottomGap = screen().height() - (outer.y() + outer.height());
    const int rightGap = screen().width() - (outer.x() + outer.width());
    EXPECT_GE(bottomGap, 20);
    EXPECT_LE(bottomGap, 40);
    EXPECT_GE(rightGap, 20);
    EXPECT_LE(rightGap, 40);
    EXPECT_EQ(window->windowTitle(), u"Activity"_s);
    EXPECT_EQ(window->STThreadStatus->text(), u"Ready."_s);
    EXPECT_EQ(window->STThreadStatus->palette().color(QPalette::WindowText), QColor(22, 62, 255));
    EXPECT_EQ(window->BBCancelThread->text(), Say1::Cancel());
    EXPECT_TRUE(window->BBCancelThread->isEnabled());
    EXPECT_EQ(window->PBTask->maximum(), 100);
    EXPECT_TRUE(window->STThreadInformation->text().isEmpty());
    EXPECT_TRUE(window->MyOrigin().isEmpty());
    EXPECT_FALSE(window->CounterActivate());
    EXPECT_TRUE(window->TimerWindowAutoClose->isActive());
    EXPECT_NE(window->findChild<QMenuBar *>(u"MenuBarMain"_s), nullptr);
    // The central area starts at least 600 by 150; the resize test treats this first size as the
    // smallest.
    EXPECT_GE(window->centralWidget()->width(), 600);
    EXPECT_GE(window->centralWidget()->height(), 150);
}

TEST_F(ProgressWindowTest, theCornerIsPlacedFromTheFinalSizeFrameIncluded)
{
    // The window system settles the size (and adds its frame) only after the window is shown.
    window->resize(window->width() + 17, window->height() + 21);
    // processEvents lets the resize land before the frame is measured, so the gaps come from the
    // settled size.
    QApplication::processEvents();
    const QRect outer = window->frameGeometry();
    const int bottomGap = screen().height() - (outer.y() + outer.height());
    const int rightGap = screen().width() - (outer.x() + outer.width());
    EXPECT_GE(bottomGap, 20);
    EXPECT_LE(bottomGap, 40);
    EXPECT_GE(rightGap, 20);
    EXPECT_LE(rightGap, 40);

    // Grown later on, as a remote-management run grows its window, the window still keeps its corner
    // and its whole frame inside the available area; one taller than the area keeps its top in it.
    for (const int taller : {120, screen().height()}) {
        // The first pass adds 120 pixels; the second adds a whole screen height, which makes the
        // window taller than the area.
        SCOPED_TRACE(taller);
        window->resize(window->width(), window->height() + taller);
        QApplication::processEvents();
        const QRect frame = window->frameGeometry();
        EXPECT_GE(frame.top(), screen().top());
        EXPECT_GE(cornerGaps().x(), 20);
        EXPECT_LE(cornerGaps().x(), 40);
        // A frame within 40 pixels of the area's height cannot keep a full bottom gap, so then
        // only its top is pinned to the area's top.
        if (frame.height() < screen().height() - 40) {
            EXPECT_GE(cornerGaps().y(), 20);
            EXPECT_LE(cornerGaps().y(), 40);
        } else {
            EXPECT_EQ(frame.top(), screen().top());
        }
    }

    // Once the user has moved it, the window stays where it was put.
    auto *other = new WThreadInformation;
    // A second window checks that a move by the user switches off the corner placement for later
    // resizes.
    other->move(100, 100);
    QApplication::processEvents();
    EXPECT_EQ(other->pos(), QPoint(100, 100));
    other->resize(other->width(), other->height() + 120);
    QApplication::processEvents();
    EXPECT_EQ(other->pos(), QPoint(100, 100)) << "a window the user moved does not go back to its corner";
    delete other;
}

TEST_F(ProgressWindowTest, cancelWritesTheRequestIntoTheDictionaryOfItsOrigin)
{
    const struct
    {
        QString origin;
        int sendStops;
    } rows[] = {{u"SendMailing"_s, 1}, {u"RemoteManagement"_s, 0}, {u"DataExchange"_s, 0}};
    // Each row shows a fresh window for one origin. Only that origin's dictionary gets the
    // request, and only SendMailing also calls the stop hook.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.origin.toStdString());
        sendStops = 0;
        delete window.data();
        // A new window for each row, because the previous click left the button disabled and
        // captioned Please wait.
        window = new WThreadInformation;
        window->ShowMe(row.origin);
        window->BBCancelThread->click();
        // All three dictionaries are checked each time: true for the clicked origin and false for
        // the other two.
        for (auto it = dictionaries.cbegin(); it != dictionaries.cend(); ++it)
            EXPECT_EQ(it.value()->boolean(kCancelRequest), it.key() == row.origin) << it.key().toStdString();
        EXPECT_EQ(sendStops, row.sendStops) << "only a mailing run also stops its SMTP connection";
        EXPECT_EQ(window->BBCancelThread->text(), Say1::PleaseWait());
        EXPECT_FALSE(window->BBCancelThread->isEnabled());
        // Removing the request keeps this dictionary false when the next row checks it.
        dictionaries.value(row.origin)->remove(kCancelRequest);
    }
}

TEST_F(ProgressWindowTest, cancelWithoutOriginOnlyDisablesTheButton)
{
    // Without ShowMe the origin is empty: the button is disabled but keeps its Cancel caption, and
    // neither a dictionary nor the stop hook is touched.
    window->BBCancelThread->click();
    EXPECT_FALSE(window->BBCancelThread->isEnabled());
    EXPECT_EQ(window->BBCancelThread->text(), Say1::Cancel());
    for (const auto &dictionary : std::as_const(dictionaries))
        EXPECT_FALSE(dictionary->contains(kCancelRequest));
    EXPECT_EQ(sendStops, 0);
}

TEST_F(ProgressWindowTest, pleaseWaitDoesNothingAndCloseClosesTheWindow)
{
    window->ShowMe(u"SendMailing"_s);
    window->setButtonCaption(Say1::PleaseWait());
    // The action depends on the caption: Please wait ignores the click, and Close closes the
    // window.
    window->BBCancelThread_Action();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(dictionaries.value(u"SendMailing"_s)->contains(kCancelRequest));

    window->setButtonCaption(Say1::Close());
    window->BBCancelThread->click();
    // The window removes itself by a deferred delete. Sending the posted DeferredDelete events
    // carries that out, so the QPointer turns null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull()) << "a closed window is gone";
}

TEST_F(ProgressWindowTest, anAutomaticRemoteManagementWindowClosesItselfHalfAMinuteAfterTheEnd)
{
    // The clock starts at 1000 ticks and only moves when advance is called.
    zelt::platform::ManualTickSource clock(1000);
    zelt::platform::TickSourceOverride override(clock);
    makeAutomatic();
    EXPECT_TRUE(window->CounterActivate());
    window->TimerWindowAutoClose_Action();
    // Until the caption reads Close, which marks the end of the run, the timer leaves the deadline
    // at 0.
    EXPECT_EQ(window->CounterStop(), 0) << "armed, but the run has not ended";

    window->setButtonCaption(Say1::Close());
    window->TimerWindowAutoClose_Action();
    // The first timer tick after the Close caption sets the deadline to now plus 1800 ticks, which
    // is half a minute at 60 ticks per second.
    EXPECT_EQ(window->CounterStop(), 1000 + 1800);
    clock.advance(1800);
    window->TimerWindowAutoClose_Action();
    // At exactly the deadline the window stays open; it closes only one tick past it.
    EXPECT_TRUE(window->isVisible());
    clock.advance(1);
    window->TimerWindowAutoClose_Action();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST_F(ProgressWindowTest, otherWindowsNeverCloseThemselves)
{
    zelt::platform::ManualTickSource clock(1000);
    zelt::platform::TickSourceOverride override(clock);
    for (const QString &origin : {u"SendMailing"_s, u"DataExchange"_s, u"RemoteManagement"_s}) {
        SCOPED_TRACE(origin.toStdString());
        window->ShowMe(origin); // the remote-management dictionary has no AutoExecutionFlag: a manual run
        window->setButtonCaption(Say1::Close());
        window->TimerWindowAutoClose_Action();
        // 10000 ticks is far past an 1800-tick deadline, yet no window is armed to close.
        clock.advance(10000);
        window->TimerWindowAutoClose_Action();
        EXPECT_FALSE(window->CounterActivate());
        EXPECT_TRUE(window->isVisible());
    }
}

TEST_F(ProgressWindowTest, theMouseTakesAParkedAutomaticWindowOutOfParkingForGood)
{
    // In the parking place the window's top lies 40 pixels above the available area's bottom.
    const int parkedTop = screen().y() + screen().height() - 40;
    // Parked, the window stays parked when its size changes.
    window->park();
    window->resize(window->width(), window->height() + 120);
    QApplication::processEvents();
    // A parked window keeps this top even after it grows.
    EXPECT_EQ(window->y(), parkedTop);
    window->ShowMe(u"DataExchange"_s);
    // The mouse does not take a DataExchange window out of parking; only an automatic
    // remote-management window leaves it.
    window->Event_MouseEnter();
    EXPECT_EQ(window->y(), parkedTop) << "another origin stays parked";

    makeAutomatic();
    // One pixel above the parking place does not count as parked, so the mouse leaves the window
    // where it is.
    window->move(window->x(), parkedTop - 1);
    window->Event_MouseEnter();
    EXPECT_EQ(window->y(), parkedTop - 1) << "a window that is not parked stays";

    window->move(window->x(), parkedTop);
    window->Event_MouseEnter();
    // The window rises until its frame bottom touches the parking line, and its auto-close timer
    // stops, so it no longer closes itself.
    EXPECT_EQ(window->frameGeometry().bottom() + 1, parkedTop) << "the whole window comes into view";
    EXPECT_FALSE(window->TimerWindowAutoClose->isActive());
}

TEST_F(ProgressWindowTest, resizingGrowsTheTextStretchesTheBarAndKeepsTheButtonRight)
{
    QWidget *area = window->centralWidget();
    // Growing by 100 by 50 gives a 700 by 200 area. The label keeps 10-pixel side margins below a
    // 50-pixel top. The 100-wide button keeps a 10-pixel right margin at x 590. The bar ends 12
    // pixels before the button (10 + 568 = 578), and the status line runs up to 590.
    window->resize(window->width() + 100, window->height() + 50);
    QCoreApplication::processEvents();
    ASSERT_EQ(area->size(), QSize(700, 200));
    EXPECT_EQ(window->STThreadInformation->geometry(), QRect(10, 50, 680, 150));
    EXPECT_EQ(window->BBCancelThread->geometry(), QRect(590, 24, 100, 20));
    EXPECT_EQ(window->PBTask->geometry(), QRect(10, 24, 568, 20));
    EXPECT_EQ(window->STThreadStatus->geometry(), QRect(10, 4, 580, 20));

    // A request for 300 by 80 is held at the first size, 600 by 150.
    window->resize(300, 80);
    QCoreApplication::processEvents();
    EXPECT_EQ(area->size(), QSize(600, 150)) << "the first size is the smallest";
}

// The end of a run with refusals can be read whole without resizing: the window grows, within the
// screen, until the wrapped text and its widest word fit; a short text leaves the first size.
TEST_F(ProgressWindowTest, theInformationTextCanBeReadWholeWithTheServersReply)
{
    QWidget *area = window->centralWidget();
    // A one-word text leaves the area at its first size. The gaps taken here are compared after
    // the window grows.
    window->setInformationText(u"Ready."_s);
    QCoreApplication::processEvents();
    EXPECT_EQ(area->size(), QSize(600, 150));
    const QPoint gaps = cornerGaps();

    const QString reply =
        u"550 5.1.1 <first.name.last.name.of.a.subscriber@mail.subscribers-of-the-list.example.org>: "
        "Recipient address rejected: User unknown in virtual mailbox table; see "
        "https://mail.example.org/help/delivery-errors/5.1.1?reason=unknown-recipient"_s;
    window->setInformationText(
        u"Mailing: \"Our monthly news for December, with the programme of the year to come\" (24.31 KB)\n\n"
        "Total number of recipients: 1001 | Elapsed time: 0:42\n"
        "     ...successfully sent messages: 997\n"
        "     ...failed delivery attempts: 4\n\n"
        "The mailing has been delivered to 997 recipient(s); the mail server refused 4 recipient(s). The "
        "refused recipients can be sent again with \"Resume / try failed deliveries again\" on the Mail "
        "Archive page.\nLast refusal of the mail server: "_s +
        reply);
    QCoreApplication::processEvents();
    const QLabel *information = window->STThreadInformation;
    // heightForWidth at the current width being no more than the height means the wrapped text
    // fits without being cut.
    EXPECT_LE(information->heightForWidth(information->width()), information->height());
    const QFontMetrics metrics(information->font());
    // Each space-separated word of the reply, the address and the link included, must fit the
    // label's inner width.
    for (const QString &word : reply.split(u' '))
        EXPECT_LE(metrics.horizontalAdvance(word), information->contentsRect().width()) << word.toStdString();
    EXPECT_TRUE(screen().contains(window->frameGeometry()));
    EXPECT_EQ(cornerGaps(), gaps) << "it keeps to its corner";
}

TEST_F(ProgressWindowTest, theEngineDrivesEveryControlThroughTheView)
{
    // The engine reaches the window only through the ProgressView interface, so every setter must
    // land on its widget.
    zelt::engines::ProgressView &view = *window;
    view.setStatusText(u"Working"_s);
    view.setStatusColor(zelt::engines::kFailureColor);
    view.setInformationText(u"line 1\nline 2"_s);
    // A maximum of 0 makes the progress bar a busy indicator.
    view.setBarMaximum(0);
    EXPECT_EQ(window->PBTask->maximum(), 0) << "an indeterminate bar";
    view.setBarMaximum(10);
    view.setBarValue(4);
    view.setButtonEnabled(false);
    view.setButtonCaption(Say1::Close());
    EXPECT_EQ(window->STThreadStatus->text(), u"Working"_s);
    EXPECT_EQ(window->STThreadStatus->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(window->STThreadInformation->text(), u"line 1\nline 2"_s);
    EXPECT_EQ(window->PBTask->maximum(), 10);
    EXPECT_EQ(window->PBTask->value(), 4);
    EXPECT_FALSE(window->BBCancelThread->isEnabled());
    EXPECT_EQ(window->BBCancelThread->text(), Say1::Close());
}

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform is the default so the tests run without a display; a platform already
    // set in the environment is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Called once, after the application and gtest are set up and before any test runs.
    zelt::test::startEachTestAfresh();
    return RUN_ALL_TESTS();
}
