/*
 * Tests the application's quit sequence. Each test calls App::Quit from inside a main loop and
 * checks the loop's result: the quit's code when it goes through, -1 when the application stays
 * running. The fixture opens the application and gives it a per-test dictionary of unsaved-page
 * flags. answerQuestion registers a one-shot answer to the next question, recording what it
 * showed. Running engines are set through EngineRegistry, a forced quit through App::DataExchange,
 * and program threads are started with a short bound on how long the quit waits for them.
 */
#include "app_test_support.h"

#include "app/app.h"
#include "engines/engine_registry.h"
#include "platform/program_threads.h"
#include "platform/shared_dictionary.h"

#include <QApplication>
#include <QMetaObject>
#include <QWidget>

#include <condition_variable>
#include <mutex>
#include <ostream>

namespace {

using zelt::engines::Engine;
using zelt::engines::EngineMember;
using zelt::engines::EngineRegistry;
using zelt::test::logEntries;

// What the user saw in a question and which button answered it.
struct Asked
{
    QString headline, message, first, second;
};

// The answer applies only to the next modal, so it must be registered before the Quit that shows
// it; asked is kept as a pointer and must outlive that Quit.
void answerQuestion(Asked *asked, const QString &button)
{
    zelt::test::answerNextModal([asked, button](QWidget *modal) {
        asked->headline = zelt::test::labelText(modal, QStringLiteral("LHeadline"));
        asked->message = zelt::test::labelText(modal, QStringLiteral("LMessage"));
        asked->first = modal->findChild<QWidget *>(QStringLiteral("BBAction1"))->property("text").toString();
        asked->second = modal->findChild<QWidget *>(QStringLiteral("BBAction2"))->property("text").toString();
        zelt::test::clickButton(modal, button);
    });
}

class QuitSequence : public zelt::test::AppTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(App::Event_Open());
        // The application keeps the address of dbStatus, so flags set on it later in a test are
        // what Quit reads.
        App::SetDBStatus(&dbStatus);
    }

    // Searches every log entry, not just the last, since a declined quit may log other lines
    // afterwards.
    bool saidGoodbye() const { return logEntries().contains(QStringLiteral("Info | Goodbye.")); }

    zelt::platform::SharedDictionary dbStatus;
};

TEST_F(QuitSequence, withNothingRunningAndNothingUnsavedQuitsWithoutAQuestion)
{
    // Fails the test if any question appears, yet still clicks BBAction2 so a stray modal cannot
    // block the loop.
    zelt::test::answerNextModal([](QWidget *modal) {
        ADD_FAILURE() << "asked: " << zelt::test::labelText(modal, QStringLiteral("LHeadline")).toStdString();
        zelt::test::clickButton(modal, QStringLiteral("BBAction2"));
    });
    // The quit's code comes back as the loop's result: 3 in, 3 out.
    EXPECT_EQ(zelt::test::runInMainLoop([] { App::Quit(3); }), 3);
    EXPECT_EQ(logEntries().constLast(), QStringLiteral("Info | Goodbye."));
}

TEST_F(QuitSequence, aRunningEngineIsAskedAboutAndNoKeepsTheApplicationRunning)
{
    EngineRegistry::instance().setActive(EngineMember::SocketSendMailsRemoteManagement, true);
    bool stopRequested = false;
    // Records whether Quit asked the engine to stop; answering "No" must leave this false.
    EngineRegistry::instance().setStopRequest(Engine::RemoteManagement, [&] { stopRequested = true; });
    Asked asked;
    answerQuestion(&asked, QStringLiteral("BBAction2"));

    EXPECT_EQ(zelt::test::runInMainLoop([] { App::Quit(0); }), -1);

    EXPECT_EQ(asked.headline, QStringLiteral("Do you really want to abort these running background tasks ?"));
    EXPECT_EQ(
        asked.message,
        QStringLiteral("The following tasks are still active:\n     * Remote management is running.\n"));
    EXPECT_EQ(asked.first, QStringLiteral("Yes, abort execution"));
    EXPECT_EQ(asked.second, QStringLiteral("No, continue"));
    EXPECT_FALSE(stopRequested);
    EXPECT_FALSE(saidGoodbye());
}

TEST_F(QuitSequence, yesAsksTheEngineToStopWaitsForItAndQuits)
{
    EngineRegistry &registry = EngineRegistry::instance();
    registry.setActive(EngineMember::ThreadSendMailing, true);
    // The engine notices the request at its next step, as a worker would.
    registry.setStopRequest(Engine::SendMailing, [&registry] {
        QMetaObject::invokeMethod(
            qApp, [&registry] { registry.setActive(EngineMember::ThreadSendMailing, false); },
            Qt::QueuedConnection);
    });
    Asked asked;
    answerQuestion(&asked, QStringLiteral("BBAction1"));

    EXPECT_EQ(zelt::test::runInMainLoop([] { App::Quit(0); }), 0);
    EXPECT_EQ(asked.message,
              QStringLiteral("The following tasks are still active:\n     * Mailing is currently sent.\n"));
    EXPECT_FALSE(registry.isRunning(Engine::SendMailing));
    EXPECT_TRUE(saidGoodbye());
}

TEST_F(QuitSequence, unsavedPagesAreAskedAboutAndCancelKeepsTheApplicationRunning)
{
    dbStatus.set(QStringLiteral("UnsavedActionsTabTemplates"), true);
    Asked asked;
    answerQuestion(&asked, QStringLiteral("BBAction2"));
    EXPECT_EQ(zelt::test::runInMainLoop([] { App::Quit(0); }), -1);
    EXPECT_EQ(asked.headline, QStringLiteral("Do you want to discard your input ?"));
    EXPECT_EQ(
        asked.message,
        QStringLiteral("The following actions may need your attention:\n     * Unsaved template record.\n"));
    EXPECT_EQ(asked.first, QStringLiteral("Discard unsaved changes"));
    EXPECT_EQ(asked.second, QStringLiteral("Cancel"));
    EXPECT_FALSE(saidGoodbye());

    // The page is still flagged, so a second Quit asks again; this time "Discard" ends the loop
    // with 0.
    answerQuestion(&asked, QStringLiteral("BBAction1"));
    EXPECT_EQ(zelt::test::runInMainLoop([] { App::Quit(0); }), 0);
    EXPECT_TRUE(saidGoodbye());
}

TEST_F(QuitSequence, thePagesFlaggedInThePageStateAreListedInPageOrder)
{
    dbStatus.set(QStringLiteral("UnsavedActionsTabScheduler"), true);
    // A flag set to false adds no line, while "True" stored as text counts as set; Mailing comes
    // before Scheduler in the message although it was set later.
    dbStatus.set(QStringLiteral("UnsavedActionsTabLists"), false);
    dbStatus.set(QStringLiteral("UnsavedActionsTabMailing"), QStringLiteral("True")); // as stored text
    Asked asked;
    answerQuestion(&asked, QStringLiteral("BBAction2"));
    EXPECT_EQ(zelt::test::runInMainLoop([] { App::Quit(0); }), -1);
    EXPECT_EQ(
        asked.message,
        QStringLiteral("The following actions may need your attention:\n     * Mailing is waiting to be "
                       "sent.\n     * Unsaved scheduler changes.\n"));
}

TEST_F(QuitSequence, aForcedQuitAsksNothing)
{
    EngineRegistry::instance().setActive(EngineMember::ThreadDataExport, true);
    dbStatus.set(QStringLiteral("UnsavedActionsTabMailing"), true);
    // With ForcedQuit set, neither the running export nor the unsaved Mailing page raises a
    // question.
    App::DataExchange().set(QStringLiteral("ForcedQuit"), true);
    zelt::test::answerNextModal([](QWidget *modal) {
        ADD_FAILURE() << "asked: " << zelt::test::labelText(modal, QStringLiteral("LHeadline")).toStdString();
        zelt::test::clickButton(modal, QStringLiteral("BBAction2"));
    });
    EXPECT_EQ(zelt::test::runInMainLoop([] { App::Quit(0); }), 0);
    EXPECT_TRUE(saidGoodbye());
}

// The quit ends the threads the program started before its farewell: one that stops when asked has ended
// when the quit is done, and one still at work after the bound is named in the log before "Goodbye.".
TEST_F(QuitSequence, endsTheProgramThreadsAndNamesOneStillAtWorkBeforeTheFarewell)
{
    std::mutex mutex;
    std::condition_variable_any changed;
    bool released = false;
    zelt::platform::startProgramThread(QStringLiteral("StopsWhenAsked"), [&](std::stop_token stop) {
        std::unique_lock lock(mutex);
        // The predicate is never true, so this thread ends only when its stop token is requested.
        changed.wait(lock, stop, [] { return false; });
    });
    zelt::platform::startProgramThread(QStringLiteral("DoesNotListen"), [&](std::stop_token) {
        std::unique_lock lock(mutex);
        // This thread ignores its token and ends only once released is set and it is notified.
        changed.wait(lock, [&] { return released; });
    });
    const int bound = App::ProgramThreadsEndMs();
    // The bound is cut to 200 ms so the quit gives up quickly and logs it as "0.2 seconds"; the
    // old bound is put back right after the quit so later tests are unaffected.
    App::ProgramThreadsEndMs() = 200;

    EXPECT_EQ(zelt::test::runInMainLoop([] { App::Quit(0); }), 0);
    App::ProgramThreadsEndMs() = bound;
    EXPECT_EQ(zelt::platform::runningProgramThreads(QStringLiteral("StopsWhenAsked")), 0);
    const QStringList entries = logEntries();
    // The last two entries must be the warning naming the thread that is still working, followed
    // by the farewell.
    EXPECT_EQ(entries.mid(entries.size() - 2),
              (QStringList{QStringLiteral("Warning | App.EndProgramThreads: Still at work after 0.2 seconds: "
                                          "DoesNotListen. The program ends without waiting for them."),
                           QStringLiteral("Info | Goodbye.")}))
        << entries.join(u'\n').toStdString();

    {
        const std::lock_guard lock(mutex);
        // Set under the mutex so the waiting thread cannot check the predicate between this change
        // and the notify.
        released = true;
    }
    changed.notify_all();
    // Neither outlives what it waits on, also when the quit left one running.
    EXPECT_EQ(zelt::platform::endProgramThreads(zelt::test::kStateWaitMs), QStringList());
}

} // namespace
