/*
 * Checks the two error windows: WLogMessage, the notification an error log entry opens, and
 * WLogQuitAppMessage, the fatal window that follows an unhandled exception. Entries logged with
 * MyLog::AddEntry, from any thread, open the notification later on the GUI thread, so the tests
 * poll with waitFor. Unhandled errors from an event handler, a guarded worker or a bare thread are
 * logged and lead to the fatal window, whose quit button ends the main loop without asking about
 * running engines. Both windows are reached through instance(), and a second entry or error reuses
 * the window already open.
 */
#include "app_test_support.h"

#include "app/app.h"
#include "engines/engine_registry.h"
#include "platform/log.h"
#include "ui/aux/error_windows.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QThread>

#include <stdexcept>
#include <thread>

namespace {

using zelt::test::clickButton;
using zelt::test::labelText;
using zelt::test::logEntries;
using zelt::test::waitFor;

// Text the notification appends after the logged message, with a blank line between them, as the
// label and clipboard checks expect.
const QString kFooter = QStringLiteral("I'm trying to continue normal operation...\n\nHowever it's recommend "
                                       "to quit and restart me. If the problem "
                                       "persists, please contact our customer service for assistance.");

// Counts visible top-level widgets with the given object name, to show that a second entry or
// error opens no second window.
int openWindows(const QString &name)
{
    int count = 0;
    for (QWidget *window : QApplication::topLevelWidgets())
        count += (window->objectName() == name && window->isVisible()) ? 1 : 0;
    return count;
}

// An object whose handler throws, as a faulty event handler would.
class ThrowingObject : public QObject
{
public:
    // Only User events throw; every other event goes to QObject, so the object behaves normally
    // otherwise.
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::User)
            throw std::runtime_error("the handler failed");
        return QObject::event(event);
    }
};

class ErrorWindows : public zelt::test::AppTest
{
};

TEST_F(ErrorWindows, anEntryShownFromAWorkerOpensTheNotificationOnTheGuiThread)
{
    // The entry is logged from a worker, and the worker ends before the window is looked for. The
    // window's thread() must still be the GUI thread.
    QThread *worker = QThread::create([] {
        MyLog::AddEntry(QStringLiteral("Error"),
                        QStringLiteral("Databases.Test: DB engine error... 5: locked"), true);
    });
    worker->start();
    worker->wait();
    delete worker;

    ASSERT_TRUE(waitFor([] { return WLogMessage::isOpen(); }));
    WLogMessage &window = WLogMessage::instance();
    EXPECT_EQ(window.thread(), qApp->thread());
    EXPECT_EQ(labelText(&window, QStringLiteral("LMessage")),
              QStringLiteral("Databases.Test: DB engine error... 5: locked\n\n") + kFooter);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Software Error Notification"));
    EXPECT_EQ(labelText(&window, QStringLiteral("LHeadline")),
              QStringLiteral("I found a serious problem that needs your attention..."));
}

TEST_F(ErrorWindows, loggingDoesNotWaitForTheWindowAndASecondEntryReplacesTheFirst)
{
    MyLog::AddEntry(QStringLiteral("Error"), QStringLiteral("First.Routine: one"), true);
    EXPECT_FALSE(WLogMessage::isOpen()); // the caller went on before any window existed
    MyLog::AddEntry(QStringLiteral("Error"), QStringLiteral("Second.Routine: two"), true);

    // Waits until the open window shows the second entry, which shows it replaced the first rather
    // than queueing behind it.
    ASSERT_TRUE(waitFor([] {
        return WLogMessage::isOpen() && labelText(&WLogMessage::instance(), QStringLiteral("LMessage"))
                                            .startsWith(QStringLiteral("Second.Routine: two"));
    }));
    EXPECT_EQ(openWindows(QStringLiteral("WLogMessage")), 1);

    clickButton(&WLogMessage::instance(), QStringLiteral("BBCancel"));
    EXPECT_TRUE(waitFor([] { return !WLogMessage::isOpen(); }));
}

TEST_F(ErrorWindows, theNotificationIsPlacedAtAFifteenthOfTheScreenFromTheTopAndCentred)
{
    WLogMessage &window = WLogMessage::instance();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Worked numbers: on a screen 1080 high, 540 − 378 = 162, so the top sits 15% of the height
    // down. The left edge centres the window, for example 960 − 280 = 680 for a 560-wide window on
    // a 1920-wide screen.
    const int top = int(screen.height() / 2.0 - (screen.height() / 2.0 / 100 * 70));
    const int left = int(screen.width() / 2.0 - window.width() / 2.0);
    EXPECT_EQ(window.pos(), QPoint(screen.left() + left, screen.top() + top));
    EXPECT_EQ(window.findChild<QWidget *>(QStringLiteral("Content"))->size(), QSize(540, 230));
    EXPECT_EQ(window.findChild<QMenuBar *>(QStringLiteral("MenuBarMain"))->actions().size(), 6);
    // Both buttons share the row at y 188. Quit ends at 18 + 350 = 368, cancel starts 12 later at
    // 380, and cancel ends at 520.
    EXPECT_EQ(window.findChild<QWidget *>(QStringLiteral("BBQuit"))->geometry(), QRect(18, 188, 350, 22));
    EXPECT_EQ(window.findChild<QWidget *>(QStringLiteral("BBCancel"))->geometry(), QRect(380, 188, 140, 22));
}

// The notification's message as the owner meets it: one that fits reads as the label of its place, without
// a scroll bar; a long one (the advice over a damaged file) scrolls in that place. Either is copied whole
// with the keyboard while a button has the focus, as when the window has just opened.
TEST_F(ErrorWindows, theMessageIsReadWholeAndCopiedWithTheKeyboard)
{
    const struct
    {
        const char *name;
        QString message;
        bool scrolls;
    } cases[] = {
        {"one line", QStringLiteral("Databases.Test: DB engine error... 5: locked"), false},
        {"a long advice",
         QStringLiteral("Databases.Create: UserProfiles.db cannot be opened... ") +
             QStringLiteral("Move the file out of the folder, then copy a whole backup in its place. ")
                 .repeated(25),
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WLogMessage &window = WLogMessage::instance();
        window.ShowMe(c.message);
        const auto *area = window.findChild<QAbstractScrollArea *>(QStringLiteral("LMessageArea"));
        ASSERT_NE(area, nullptr);
        // Both cases use the same area, 502×130 at (18, 46), so only the scroll bar tells the long
        // message apart.
        EXPECT_EQ(area->geometry(), QRect(18, 46, 502, 130));
        // Polled, because the scroll bar's visibility settles only after layout.
        EXPECT_TRUE(waitFor([&] { return area->verticalScrollBar()->isVisibleTo(&window) == c.scrolls; }));
        // Focus is put on a button, as when the window opens, so the copy must work without the
        // message having focus.
        window.findChild<QWidget *>(QStringLiteral("BBCancel"))->setFocus();
        zelt::test::expectMessageReadableAndCopyable(&window);
        // The copy is the whole label text: the message, a blank line, then the footer.
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.message + QStringLiteral("\n\n") + kFooter);
        clickButton(&window, QStringLiteral("BBCancel"));
        ASSERT_TRUE(waitFor([] { return !WLogMessage::isOpen(); }));
    }
}

TEST_F(ErrorWindows, quitInTheNotificationAsksTheQuitQuestionsAndNoKeepsEverything)
{
    // The application must be opened, so the quit sequence has something to ask about.
    ASSERT_TRUE(App::Event_Open());
    // An active engine thread makes a normal quit ask a question.
    zelt::engines::EngineRegistry::instance().setActive(zelt::engines::EngineMember::ThreadRemoteManagement,
                                                        true);
    WLogMessage::instance().ShowMe(QStringLiteral("Something: failed"));
    // BBAction2 answers that question with no.
    zelt::test::clickInNextModal(QStringLiteral("BBAction2"));

    // Unlike the 0 of the forced quit below, -1 here, together with the window staying open and no
    // Goodbye in the log, shows the quit was abandoned.
    EXPECT_EQ(
        zelt::test::runInMainLoop([] { clickButton(&WLogMessage::instance(), QStringLiteral("BBQuit")); }),
        -1);
    EXPECT_TRUE(WLogMessage::isOpen());
    EXPECT_FALSE(logEntries().contains(QStringLiteral("Info | Goodbye.")));
}

TEST_F(ErrorWindows, anErrorThrownInAHandlerEndsInTheFatalWindowWhoseButtonQuitsWithoutQuestions)
{
    ASSERT_TRUE(App::Event_Open());
    // Quitting normally would ask about this engine; the forced quit must not.
    zelt::engines::EngineRegistry::instance().setActive(zelt::engines::EngineMember::ThreadSendMailing, true);
    ThrowingObject faulty;
    // Any modal other than the fatal window is a quit question, which must not appear. It is
    // reported as a failure and answered no, so the loop can still end.
    zelt::test::answerNextModal([](QWidget *modal) {
        if (modal->objectName() != QStringLiteral("WLogQuitAppMessage")) {
            ADD_FAILURE() << "asked: " << labelText(modal, QStringLiteral("LHeadline")).toStdString();
            clickButton(modal, QStringLiteral("BBAction2"));
        }
    });

    const int code = zelt::test::runInMainLoop([&faulty] {
        // The event is dispatched only once the loop runs, and it makes the object's handler
        // throw.
        QCoreApplication::postEvent(&faulty, new QEvent(QEvent::User));
        ASSERT_TRUE(waitFor([] { return WLogQuitAppMessage::isOpen(); }));
        EXPECT_TRUE(
            logEntries().contains(QStringLiteral("Error | App.UnhandledException: the handler failed")));
        EXPECT_TRUE(
            labelText(&WLogQuitAppMessage::instance(), QStringLiteral("LMessage"))
                .startsWith(QStringLiteral("Unfortunately, I'm unable to continue normal operation")));
        clickButton(&WLogQuitAppMessage::instance(), QStringLiteral("BBQuit"));
    });

    // The loop ends with code 0 when the fatal window's quit button is pressed.
    EXPECT_EQ(code, 0);
    // The forced quit leaves ForcedQuit set in the application's data exchange.
    EXPECT_TRUE(App::DataExchange().boolean(QStringLiteral("ForcedQuit")));
    const QStringList entries = logEntries();
    const qsizetype runtime =
        entries.indexOf(QStringLiteral("Error | Runtime exception... a serious application error occurred ! "
                                       "Please excuse, but I have to quit."));
    ASSERT_GE(runtime, 0);
    EXPECT_EQ(entries.constLast(), QStringLiteral("Info | Goodbye."));
    // The runtime error entry comes before the final Goodbye, so it was logged before shutdown
    // finished.
    EXPECT_LT(runtime, entries.size() - 1);
}

TEST_F(ErrorWindows, anErrorThrownInAGuardedWorkerOpensTheFatalWindow)
{
    // runGuarded catches the throw inside the worker; the fatal window opens later, so the test
    // polls for it.
    QThread *worker = QThread::create(
        [] { zelt::engines::runGuarded([] { throw std::runtime_error("the worker failed"); }); });
    worker->start();
    worker->wait();
    delete worker;

    ASSERT_TRUE(waitFor([] { return WLogQuitAppMessage::isOpen(); }));
    EXPECT_TRUE(logEntries().contains(QStringLiteral("Error | App.UnhandledException: the worker failed")));
}

TEST_F(ErrorWindows, anUnhandledErrorWhileTheNotificationIsOpenOpensTheFatalWindowAsWell)
{
    WLogMessage::instance().ShowMe(QStringLiteral("Earlier: problem"));
    // A later unhandled error opens the fatal window alongside the notification without closing
    // it.
    App::Event_UnhandledException(QStringLiteral("later problem"));
    EXPECT_TRUE(WLogMessage::isOpen());
    EXPECT_TRUE(WLogQuitAppMessage::isOpen());
    App::Event_UnhandledException(QStringLiteral("one more"));
    // A further error leaves exactly one fatal window.
    EXPECT_EQ(openWindows(QStringLiteral("WLogQuitAppMessage")), 1);
}

TEST_F(ErrorWindows, anErrorThatEscapesEverythingIsLoggedBeforeTheProcessEnds)
{
    // A thread's entry point without the guard: the error reaches std::terminate.
    EXPECT_DEATH(std::thread([] { throw std::runtime_error("nothing caught this"); }).join(), "");
    // The entry must be written to the log that logEntries reads before the process ends, for it
    // to be found here.
    EXPECT_TRUE(logEntries().contains(QStringLiteral("Error | App.UnhandledException: nothing caught this")));
}

} // namespace
