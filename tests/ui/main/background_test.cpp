/*
 * Tests the main window's background members, namely its poll timers, engine threads and mail
 * connections. It checks how each starts, how each hands its events to a bound handler, and how
 * each marks itself active or idle in the EngineRegistry singleton that answers the busy tests.
 * The fixture resets that registry around every test so one test's activity cannot leave the next
 * one busy. bound() links a handler found by name on a test object to a member, as the window does
 * with its own handlers.
 */
#include "probe_owner.h"
#include "waiting.h"
#include "wmain_test_support.h"

#include "engines/engine_registry.h"
#include "ui/main/background_members.h"
#include "ui/main/wmain.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

using zelt::engines::BusyTest;
using zelt::engines::EngineMember;
using zelt::engines::EngineRegistry;
using zelt::platform::mail::SmtpMessage;
using zelt::test::HandlerLog;
using zelt::ui::EngineThread;
using zelt::ui::Handler;
using zelt::ui::MailConnection;
using zelt::ui::PollTimer;

// The registry is shared process-wide, so a thread or poller left active by one test would
// otherwise change the busy results of the next.
class Background : public ::testing::Test
{
protected:
    // Resetting before each test as well covers members left marked by code that ran before this
    // fixture.
    void SetUp() override { EngineRegistry::instance().reset(); }
    void TearDown() override { EngineRegistry::instance().reset(); }
};

// The handler is looked up by its name on owner, so a probe object can stand in for the window as
// the receiver of a member's events.
Handler bound(QObject &owner, const char *name)
{
    return Handler(&owner, zelt::ui::findHandler(&owner, QString::fromLatin1(name)), nullptr);
}

// The window's timers as they start: the two periodic ones run, the four pollers wait for their engine.
TEST_F(Background, theWindowStartsItsMembersIdle)
{
    WMain window;
    ASSERT_TRUE(window.buildProblems().isEmpty());
    // Only mode 2 timers run from the start; mode 0 ones stay stopped until an engine sets their
    // mode.
    const struct
    {
        const char *timer;
        int mode;
        int period;
    } timers[] = {
        {"TimerThreadDataExchange", 0, 100},      {"TimerThreadHomeScreenStatistics", 0, 100},
        {"TimerThreadRemoteManagement", 0, 100},  {"TimerThreadSendMailing", 0, 100},
        {"TimerThreadHomeScreenStatus", 2, 1000}, {"TimerThreadRemoteManagementScheduler", 2, 10000},
    };
    for (const auto &expected : timers) {
        SCOPED_TRACE(expected.timer);
        PollTimer *timer = window.background().timer(QString::fromLatin1(expected.timer));
        ASSERT_NE(timer, nullptr);
        EXPECT_EQ(timer->mode(), expected.mode);
        EXPECT_EQ(timer->period(), expected.period);
        // A timer is active exactly when its mode is 2.
        EXPECT_EQ(timer->isActive(), expected.mode == 2);
    }
    for (const char *name : {"ThreadDataImport", "ThreadDataExport", "ThreadSendMailing",
                             "ThreadHomeScreenStatistics", "ThreadRemoteManagement"}) {
        EngineThread *thread = window.background().thread(QString::fromLatin1(name));
        ASSERT_NE(thread, nullptr) << name;
        EXPECT_FALSE(thread->isRunning()) << name;
    }
    for (const char *name :
         {"SocketSendMailing", "SocketReceiveMailsRemoteManagement", "SocketSendMailsRemoteManagement"}) {
        MailConnection *connection = window.background().connection(QString::fromLatin1(name));
        ASSERT_NE(connection, nullptr) << name;
        EXPECT_FALSE(connection->isConnected()) << name;
        EXPECT_FALSE(connection->isSecure()) << name;
        EXPECT_EQ(connection->connectionType(), 2) << name;
    }
    // The two periodic timers are running, yet the registry reports nothing busy even with pollers
    // counted.
    EXPECT_FALSE(EngineRegistry::instance().isBusy(BusyTest::WithPoller));
}

// Each member event of the window reaches its handler; a thread's Run handler runs off the GUI thread.
TEST_F(Background, memberEventsReachTheWindowsHandlers)
{
    WMain window;
    HandlerLog log(window);
    zelt::ui::WMainBackground &members = window.background();
    const SmtpMessage message{"a@example.org", {"b@example.org"}, "Subject: x\r\n\r\nbody\r\n"};
    // Each entry raises one event and names the handler expected to log it, in the form member
    // name, underscore, event name.
    const struct
    {
        const char *handler;
        std::function<void()> raise;
    } events[] = {
        {"SocketSendMailing_ConnectionEstablished",
         [&] { members.connection(u"SocketSendMailing"_s)->ConnectionEstablished(u"220 hello"_s); }},
        {"SocketSendMailing_MessageSent",
         [&] { members.connection(u"SocketSendMailing"_s)->MessageSent(message); }},
        {"SocketSendMailing_ServerError",
         [&] { members.connection(u"SocketSendMailing"_s)->ServerError(550, u"no"_s, message); }},
        {"SocketSendMailing_SendProgress",
         [&] { members.connection(u"SocketSendMailing"_s)->SendProgress(1, 2); }},
        {"SocketSendMailing_MailSent", [&] { members.connection(u"SocketSendMailing"_s)->MailSent(); }},
        {"SocketSendMailing_Error", [&] { members.connection(u"SocketSendMailing"_s)->Error(); }},
        {"SocketReceiveMailsRemoteManagement_LoginSuccessful",
         [&] { members.connection(u"SocketReceiveMailsRemoteManagement"_s)->LoginSuccessful(); }},
        {"SocketReceiveMailsRemoteManagement_MessageCount",
         [&] { members.connection(u"SocketReceiveMailsRemoteManagement"_s)->MessageCount(3); }},
        {"SocketReceiveMailsRemoteManagement_TopLinesRetrieved",
         [&] {
             members.connection(u"SocketReceiveMailsRemoteManagement"_s)->TopLinesRetrieved(1, "Subject: x");
         }},
        {"SocketReceiveMailsRemoteManagement_ServerError",
         [&] { members.connection(u"SocketReceiveMailsRemoteManagement"_s)->ServerError(1, u"-ERR"_s, 0); }},
        {"SocketReceiveMailsRemoteManagement_Disconnected",
         [&] { members.connection(u"SocketReceiveMailsRemoteManagement"_s)->Disconnected(); }},
        {"SocketSendMailsRemoteManagement_MessageSent",
         [&] { members.connection(u"SocketSendMailsRemoteManagement"_s)->MessageSent(message); }},
        {"SocketSendMailsRemoteManagement_ServerError",
         [&] {
             members.connection(u"SocketSendMailsRemoteManagement"_s)->ServerError(450, u"later"_s, message);
         }},
        {"TimerThreadSendMailing_Action", [&] { emit members.timer(u"TimerThreadSendMailing"_s)->action(); }},
        {"ThreadSendMailing_Run",
         [&] {
             // Run goes off the GUI thread, so the wait makes sure the handler has finished before
             // its log entry is counted.
             ASSERT_TRUE(members.thread(u"ThreadSendMailing"_s)->run());
             ASSERT_TRUE(members.thread(u"ThreadSendMailing"_s)->wait(10000));
         }},
    };
    for (const auto &event : events) {
        SCOPED_TRACE(event.handler);
        // The log is cleared for each event, so a count of 1 shows that this event alone reached
        // its handler exactly once.
        log.clear();
        event.raise();
        EXPECT_EQ(log.count(QString::fromLatin1(event.handler)), 1) << log.names().join(u' ').toStdString();
    }
}

// A run goes on a worker thread, counts as busy until its handler returns, and refuses a second start
// while it goes; afterwards the thread can run again.
TEST_F(Background, anEngineThreadIsBusyUntilItsRunHandlerReturns)
{
    // Probe_Run holds until probe.release is released, which keeps the thread running while the
    // busy checks are made.
    MemberProbe probe;
    EngineThread thread(QStringLiteral("ThreadDataImport"), EngineMember::ThreadDataImport);
    thread.setRunHandler(bound(probe, "Probe_Run"));
    QSignalSpy finished(&thread, &EngineThread::finished);

    ASSERT_TRUE(thread.run());
    EXPECT_TRUE(thread.isRunning());
    EXPECT_TRUE(EngineRegistry::instance().isActive(EngineMember::ThreadDataImport));
    EXPECT_TRUE(EngineRegistry::instance().isBusy(BusyTest::Standard));
    // A second start while the first run is still going is refused.
    EXPECT_FALSE(thread.run());

    // Releasing the probe lets the handler return; finished then fires and the registry drops the
    // member.
    probe.release.release();
    ASSERT_TRUE(finished.wait(zelt::test::kStateWaitMs));
    EXPECT_FALSE(thread.isRunning());
    EXPECT_FALSE(EngineRegistry::instance().isBusy(BusyTest::WithPoller));
    // The handler recorded the thread it ran on, which must differ from the test's thread.
    EXPECT_NE(probe.runThread, QThread::currentThread());

    // Releasing the probe first lets the second run return at once, showing that the thread can be
    // started again.
    probe.release.release();
    ASSERT_TRUE(thread.run());
    ASSERT_TRUE(thread.wait(zelt::test::kStateWaitMs));
    EXPECT_FALSE(thread.isRunning());
}

TEST_F(Background, aTimerFiresOnlyWhileItHasAModeAndIsEnabled)
{
    // The arguments are the name, mode 0, a period of 5 and the engine member; in mode 0 the timer
    // waits.
    PollTimer poller(QStringLiteral("TimerThreadRemoteManagement"), 0, 5,
                     EngineMember::TimerThreadRemoteManagement);
    QSignalSpy fired(&poller, &PollTimer::action);
    EXPECT_FALSE(poller.isActive());
    EXPECT_FALSE(EngineRegistry::instance().isBusy(BusyTest::WithPoller));

    // Mode 1 fires once and falls back to mode 0.
    poller.setMode(1);
    // Setting mode 1 marks the registry busy at once, before the timer has fired.
    EXPECT_TRUE(EngineRegistry::instance().isBusy(BusyTest::WithPoller));
    ASSERT_TRUE(fired.wait(zelt::test::kStateWaitMs));
    // After its single firing the timer is back in mode 0, stopped, and no longer busy.
    EXPECT_EQ(poller.mode(), 0);
    EXPECT_FALSE(poller.isActive());
    EXPECT_FALSE(EngineRegistry::instance().isBusy(BusyTest::WithPoller));

    // Mode 2 repeats until the timer is disabled.
    poller.setMode(2);
    // In mode 2 it keeps firing; three firings show it repeats.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fired.count() >= 3; }, zelt::test::kStateWaitMs));
    poller.setEnabled(false);
    EXPECT_FALSE(poller.isActive());
    // Disabling stops the timer but keeps its mode, so enabling it again resumes the repeats.
    EXPECT_EQ(poller.mode(), 2);
    EXPECT_FALSE(EngineRegistry::instance().isBusy(BusyTest::WithPoller));
    // The poller is not part of the standard busy test.
    poller.setEnabled(true);
    // Re-enabling with mode 2 kept makes the poller active and busy again.
    EXPECT_TRUE(EngineRegistry::instance().isBusy(BusyTest::WithPoller));
    EXPECT_FALSE(EngineRegistry::instance().isBusy(BusyTest::Standard));
}

TEST_F(Background, aMailConnectionReportsItsStateAndHandsItsEventsOn)
{
    MemberProbe probe;
    // Each connection carries its protocol and the engine member it marks in the registry.
    MailConnection smtp(QStringLiteral("SocketSendMailing"), MailConnection::Protocol::Smtp,
                        EngineMember::SocketSendMailing);
    MailConnection pop3(QStringLiteral("SocketReceiveMailsRemoteManagement"), MailConnection::Protocol::Pop3,
                        EngineMember::SocketReceiveMailsRemoteManagement);
    // Handlers are bound by event name; an event without a bound handler is dropped.
    smtp.setHandler(QStringLiteral("MessageSent"), bound(probe, "Smtp_MessageSent"));
    smtp.setHandler(QStringLiteral("ServerError"), bound(probe, "Smtp_ServerError"));
    smtp.setHandler(QStringLiteral("SendProgress"), bound(probe, "Smtp_SendProgress"));
    pop3.setHandler(QStringLiteral("TopLinesRetrieved"), bound(probe, "Pop3_TopLinesRetrieved"));

    smtp.setConnected(true);
    // A connected SMTP connection counts under the mail-engine test, and disconnecting clears it.
    EXPECT_TRUE(EngineRegistry::instance().isBusy(BusyTest::MailEngines));
    smtp.setConnected(false);
    EXPECT_FALSE(EngineRegistry::instance().isBusy(BusyTest::WithPoller));
    pop3.setConnected(true);
    // Connecting marks a POP3 connection active in the registry as well.
    EXPECT_TRUE(EngineRegistry::instance().isActive(EngineMember::SocketReceiveMailsRemoteManagement));

    const SmtpMessage message{"a@example.org", {"b@example.org"}, "Subject: x\r\n\r\nbody\r\n"};
    smtp.MessageSent(message);
    // The handler receives the whole message; the probe keeps its source.
    EXPECT_EQ(probe.sentSource, message.source);
    smtp.ServerError(550, QStringLiteral("550 5.1.1 unknown"), message);
    EXPECT_EQ(probe.errorCode, 550);
    EXPECT_EQ(probe.errorText, QStringLiteral("550 5.1.1 unknown"));
    // With a handler bound, SendProgress returns true.
    EXPECT_TRUE(smtp.SendProgress(10, 20));
    // No handler bound: the event is dropped and a question answers false.
    EXPECT_FALSE(pop3.SendProgress(1, 1));
    pop3.TopLinesRetrieved(7, "Subject: Action:*RequestSubscription*");
    // The message number and the raw header bytes reach the handler unchanged.
    EXPECT_EQ(probe.topNumber, 7);
    EXPECT_EQ(probe.topLines, QByteArray("Subject: Action:*RequestSubscription*"));
}

} // namespace
