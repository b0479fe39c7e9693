/*
 * Checks the engine registry, a single object reached through instance(), in three ways. First,
 * each member is set active alone and compared against the four busy-test variants and its
 * engine's running state. Second, a stop request is handed to an engine's worker thread, and the
 * bounded wait for that engine to go idle is tested. Third, runGuarded is shown to pass what a
 * body throws to an installed handler instead of letting it escape. Because the registry outlives
 * each test, every member turned on with setActive is turned off again. A manual tick source
 * replaces the clock, so a wait's limit is reached without real time passing.
 */
#include "app_test_support.h"

#include "engines/engine_registry.h"
#include "platform/ticks.h"

#include <QThread>
#include <QTimer>

#include <atomic>
#include <stdexcept>

#include <ostream>

namespace {

using zelt::engines::BusyTest;
using zelt::engines::Engine;
using zelt::engines::EngineMember;
using zelt::engines::EngineRegistry;

// One member working alone, and what each variant of the busy test and the quit sequence make of it.
struct MemberCase
{
    const char *name;
    EngineMember member;
    // Expected isBusy results for the Standard, WithPoller, MailEngines and Save variants when
    // only this member is active.
    bool standard, withPoller, mailEngines, save;
    // The one engine that should report running.
    Engine engine;
};

// Test names and failure messages show the row by its name.
void PrintTo(const MemberCase &row, std::ostream *out)
{
    *out << row.name;
}

// Every member counts for WithPoller. TimerThreadRemoteManagement counts for nothing else. The two
// data-exchange threads do not count for MailEngines, and the export thread does not count for
// Save either.
const MemberCase kMembers[] = {
    {"ThreadSendMailing", EngineMember::ThreadSendMailing, true, true, true, true, Engine::SendMailing},
    {"SocketSendMailing", EngineMember::SocketSendMailing, true, true, true, true, Engine::SendMailing},
    {"ThreadRemoteManagement", EngineMember::ThreadRemoteManagement, true, true, true, true,
     Engine::RemoteManagement},
    {"TimerThreadRemoteManagement", EngineMember::TimerThreadRemoteManagement, false, true, false, false,
     Engine::RemoteManagement},
    {"SocketReceiveMailsRemoteManagement", EngineMember::SocketReceiveMailsRemoteManagement, true, true, true,
     true, Engine::RemoteManagement},
    {"SocketSendMailsRemoteManagement", EngineMember::SocketSendMailsRemoteManagement, true, true, true, true,
     Engine::RemoteManagement},
    {"ThreadDataImport", EngineMember::ThreadDataImport, true, true, false, true, Engine::DataExchange},
    {"ThreadDataExport", EngineMember::ThreadDataExport, true, true, false, false, Engine::DataExchange},
};

class BusyMember : public zelt::test::AppTest, public ::testing::WithParamInterface<MemberCase>
{
};

TEST_P(BusyMember, countsInTheVariantsThatTestItAndMakesItsEngineRun)
{
    EngineRegistry &registry = EngineRegistry::instance();
    const MemberCase &row = GetParam();
    // Precondition: nothing is left active by an earlier test. WithPoller counts every member, so
    // it would see any leftover.
    EXPECT_FALSE(registry.isBusy(BusyTest::WithPoller));

    registry.setActive(row.member, true);
    EXPECT_EQ(registry.isBusy(BusyTest::Standard), row.standard);
    EXPECT_EQ(registry.isBusy(BusyTest::WithPoller), row.withPoller);
    EXPECT_EQ(registry.isBusy(BusyTest::MailEngines), row.mailEngines);
    EXPECT_EQ(registry.isBusy(BusyTest::Save), row.save);
    // Every other engine must stay idle, so each member drives exactly one engine.
    for (Engine engine : {Engine::SendMailing, Engine::RemoteManagement, Engine::DataExchange})
        EXPECT_EQ(registry.isRunning(engine), engine == row.engine);

    // Turning the member off again also keeps the next row's precondition, since the registry is
    // shared.
    registry.setActive(row.member, false);
    EXPECT_FALSE(registry.isBusy(BusyTest::WithPoller));
    EXPECT_FALSE(registry.isRunning(row.engine));
}

INSTANTIATE_TEST_SUITE_P(Members, BusyMember, ::testing::ValuesIn(kMembers),
                         [](const auto &info) { return std::string(info.param.name); });

class EngineStop : public zelt::test::AppTest
{
};

TEST_F(EngineStop, aStopRequestReachesTheEngineAndTheWaitEndsWhenItsThreadHasStopped)
{
    EngineRegistry &registry = EngineRegistry::instance();
    std::atomic<bool> cancel = false;
    // The stop request only sets the flag the worker polls. The worker then clears its own active
    // flag, and that is what ends the wait.
    registry.setStopRequest(Engine::SendMailing, [&cancel] { cancel = true; });
    registry.setActive(EngineMember::ThreadSendMailing, true);
    // Spins with yields until the stop request arrives, keeping the engine running in the
    // meantime.
    QThread *worker = QThread::create([&] {
        while (!cancel)
            QThread::yieldCurrentThread();
        registry.setActive(EngineMember::ThreadSendMailing, false);
    });
    worker->start();

    // Returns true because a stop request is registered for this engine; the last test in this
    // group shows false when none is.
    EXPECT_TRUE(registry.requestStop(Engine::SendMailing));
    // 600 is the wait's limit in ticks. The wait returns true once the worker's setActive(false)
    // leaves the engine idle.
    EXPECT_TRUE(registry.waitWhileRunning(Engine::SendMailing, 600));
    EXPECT_FALSE(registry.isRunning(Engine::SendMailing));
    // The thread is waited for before it is deleted, because a QThread must not be destroyed while
    // it still runs.
    worker->wait();
    delete worker;
}

TEST_F(EngineStop, theWaitGivesUpAfterItsTicksWhenTheEngineGoesOn)
{
    EngineRegistry &registry = EngineRegistry::instance();
    // The clock starts at 1000 ticks.
    zelt::platform::ManualTickSource clock(1000);
    zelt::platform::TickSourceOverride useClock(clock);
    registry.setActive(EngineMember::ThreadDataImport, true);
    // The engine never stops; the clock moves ten ticks at a time while the wait runs.
    QTimer advance;
    // The timer lives on this thread, so its timeouts fire only while the wait keeps handling
    // events.
    QObject::connect(&advance, &QTimer::timeout, [&clock] { clock.advance(10); });
    advance.start(1);

    // With 10 ticks per timeout, the 300-tick limit takes at least 30 timeouts to reach.
    EXPECT_FALSE(registry.waitWhileRunning(Engine::DataExchange, 300));
    advance.stop();
    // Starting from 1000, a 300-tick wait cannot give up before the clock reaches 1300.
    EXPECT_GE(clock.ticks(), 1300);
    // Giving up does not stop the engine; it is still running.
    EXPECT_TRUE(registry.isRunning(Engine::DataExchange));
}

TEST_F(EngineStop, anEngineWithoutAStopRequestIsNotAsked)
{
    // No stop request was registered for RemoteManagement, so there is nothing to call and the
    // result is false.
    EXPECT_FALSE(EngineRegistry::instance().requestStop(Engine::RemoteManagement));
}

class WorkerGuard : public zelt::test::AppTest
{
};

TEST_F(WorkerGuard, whatABodyThrowsGoesToTheHandlerAndNotPastTheEntryPoint)
{
    QStringList reported;
    zelt::engines::setUnhandledExceptionHandler([&reported](const QString &message) { reported << message; });
    // A body that returns normally gives true, and the handler is not called.
    EXPECT_TRUE(zelt::engines::runGuarded([] {}));
    // The handler receives the std::exception's what() text.
    EXPECT_FALSE(zelt::engines::runGuarded([] { throw std::runtime_error("disk full"); }));
    // A thrown value that is not a std::exception still reaches the handler, with some non-empty
    // text.
    EXPECT_FALSE(zelt::engines::runGuarded([] { throw 42; }));
    // Removed before the assertions, so a failing ASSERT leaves no handler holding a reference to
    // a local that is gone.
    zelt::engines::setUnhandledExceptionHandler({});
    ASSERT_EQ(reported.size(), 2);
    EXPECT_EQ(reported.at(0), QStringLiteral("disk full"));
    EXPECT_FALSE(reported.at(1).isEmpty());
}

} // namespace
