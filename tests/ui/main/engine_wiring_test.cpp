#include "contents_fixture.h"
#include "send_peer_fixture.h"
#include "wmain_test_support.h"

#include "engines/engine_registry.h"
#include "engines/remote_management/remote_management_engine.h"
#include "engines/send_mailing/send_mailing_engine.h"
#include "platform/log.h"
#include "platform/network_status.h"
#include "ui/main/background_members.h"
#include "ui/main/engine_wiring.h"
#include "ui/main/wmain.h"
#include "ui/progress/wthread_information.h"

#include <QAbstractButton>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTcpServer>
#include <QTest>

using namespace Qt::StringLiterals;
using zelt::engines::EngineMember;
using zelt::engines::EngineRegistry;
using zelt::ui::PollTimer;

// The window's two mail engines driven by its own members: the timers tick the pollers, the thread
// ThreadRemoteManagement carries a run, the progress windows show the runs and cancel them. The mail
// servers are a closed port (every run ends with 94) or a listener that never answers.
namespace {

constexpr int kRunDeadlineMs = 60000;

QString logText()
{
    QFile file(MyLog::logFilePath(0));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class EngineWiring : public zelt::test::ContentsDatabases
{
protected:
    void SetUp() override
    {
        ContentsDatabases::SetUp();
        EngineRegistry::instance().reset();
    }
    void TearDown() override
    {
        window.reset();
        zelt::test::closeProgressWindows();
        EngineRegistry::instance().reset();
        ContentsDatabases::TearDown();
    }

    // Every mail setting filled in, both servers at 127.0.0.1:port.
    static void mailConfiguration(quint16 port)
    {
        zelt::platform::SharedDictionary &config = App::ConfigDetails();
        config.set(u"SystemMailAccountAddress"_s, u"system@zelt.test"_s);
        config.set(u"AdminEMailAddress"_s, u"admin@zelt.test"_s);
        for (const char *key : {"POPServerAddress", "SMTPServerAddress"})
            config.set(QLatin1String(key), u"127.0.0.1"_s);
        for (const char *key : {"POPPort", "SMTPPort"})
            config.set(QLatin1String(key), QString::number(port));
        for (const char *key : {"POPUserName", "POPPassword", "SMTPUserName", "SMTPPassword"})
            config.set(QLatin1String(key), u"zelt"_s);
        config.set(u"RemoteManagementStatus"_s, u"True"_s);
    }
    void open()
    {
        window = std::make_unique<WMain>();
        ASSERT_TRUE(zelt::test::showWithPagesFilled(*window));
    }
    zelt::ui::WMainBackground &members() const { return window->background(); }
    PollTimer *timer(const char *name) const { return members().timer(QString::fromLatin1(name)); }
    QAbstractButton *startButton() const
    {
        return window->control<QAbstractButton>(u"Tab1BBRemoteListManagement"_s);
    }
    bool remoteRunEnded() const
    {
        return QTest::qWaitFor([this] { return !timer("TimerThreadRemoteManagement")->isActive(); },
                               kRunDeadlineMs);
    }

    const zelt::platform::ScopedNetworkStatusOverride network{true};
    std::unique_ptr<WMain> window;
};

// A preview started through the window's engine, with the window made as a starter makes it: the
// window's TimerThreadSendMailing polls the run to its end and switches itself off.
TEST_F(EngineWiring, theSendPollerRunsOnTheWindowsTimerUntilTheRunEnds)
{
    mailConfiguration(zelt::test::closedPort());
    open();
    PollTimer *poller = timer("TimerThreadSendMailing");
    auto *view = new WThreadInformation;
    view->ShowMe(u"SendMailing"_s);
    members().engines().WThreadSendMailingInfo = view;
    poller->setMode(2);
    poller->setEnabled(true);

    ASSERT_TRUE(window->sendEngine().StartPreview({u"Preview"_s, u"Hello"_s, u"<p>Hello</p>"_s}, QString()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !poller->isActive(); }, kRunDeadlineMs));

    const auto communication = window->sendEngine().ThreadSendMailingCommunication();
    ASSERT_TRUE(communication);
    EXPECT_EQ(communication->integer(u"Status"_s), 94);
    EXPECT_FALSE(window->sendEngine().isWorkerRunning());
    EXPECT_EQ(view->BBCancelThread->text(), u"Close"_s);
    EXPECT_TRUE(view->BBCancelThread->isEnabled());
    EXPECT_FALSE(EngineRegistry::instance().isBusy(zelt::engines::BusyTest::WithPoller));
}

struct SchedulerCase
{
    const char *why;
    bool complete; // every mail setting filled in
    bool starts;
};

void PrintTo(const SchedulerCase &c, std::ostream *out)
{
    *out << c.why;
}

class Scheduler : public EngineWiring, public ::testing::WithParamInterface<SchedulerCase>
{
};

// A run due at start-up: the scheduler's tick refuses it while a mail setting is empty and starts
// nothing; with every setting it starts an automatic run on the window's thread, whose progress window
// is parked at the screen's bottom, and the run's end gives the start button and the scheduler back.
TEST_P(Scheduler, aDueRunStartsOnlyWithACompleteConfiguration)
{
    const SchedulerCase &c = GetParam();
    mailConfiguration(zelt::test::closedPort());
    if (!c.complete)
        App::ConfigDetails().set(u"POPPassword"_s, QString());
    App::ConfigDetails().set(u"RemoteManagementRunAtStartup"_s, u"True"_s);
    open();
    PollTimer *scheduler = timer("TimerThreadRemoteManagementScheduler");
    ASSERT_TRUE(startButton()->isEnabled());

    emit scheduler->action();

    if (!c.starts) {
        EXPECT_FALSE(members().ThreadRemoteManagementCommunication);
        EXPECT_FALSE(window->remoteManagementEngine().isRunInProgress());
        EXPECT_FALSE(members().thread(u"ThreadRemoteManagement"_s)->isRunning());
        EXPECT_FALSE(timer("TimerThreadRemoteManagement")->isActive());
        EXPECT_TRUE(scheduler->isActive());
        EXPECT_TRUE(startButton()->isEnabled());
        EXPECT_TRUE(logText().contains(u"requires proper software configuration"_s));
        EXPECT_TRUE(members().ThreadRemoteManagementSchedulerCommunication->boolean(u"RunNow"_s));
        return;
    }
    ASSERT_TRUE(members().ThreadRemoteManagementCommunication);
    EXPECT_EQ(members().ThreadRemoteManagementCommunication,
              window->remoteManagementEngine().ThreadRemoteManagementCommunication());
    EXPECT_TRUE(members().ThreadRemoteManagementCommunication->contains(u"AutoExecutionFlag"_s));
    EXPECT_FALSE(startButton()->isEnabled());
    EXPECT_FALSE(scheduler->isActive());
    EXPECT_FALSE(members().ThreadRemoteManagementSchedulerCommunication->boolean(u"RunNow"_s));

    ASSERT_TRUE(remoteRunEnded());
    EXPECT_EQ(members().ThreadRemoteManagementCommunication->integer(u"Status"_s), 94);
    EXPECT_TRUE(startButton()->isEnabled());
    EXPECT_TRUE(scheduler->isActive());
    EXPECT_FALSE(members().thread(u"ThreadRemoteManagement"_s)->isRunning());

    WThreadInformation *view = members().engines().WThreadRemoteManagementInfo;
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->CounterActivate()) << "an automatic run's window closes itself";
    EXPECT_EQ(view->pos().y(), QGuiApplication::primaryScreen()->availableGeometry().bottom() + 1 - 40);
    const WThreadInformation plain;
    EXPECT_EQ(view->STThreadInformation->height(), plain.STThreadInformation->height() + 120);
    EXPECT_EQ(view->BBCancelThread->text(), u"Close"_s);
}

INSTANTIATE_TEST_SUITE_P(Cases, Scheduler,
                         ::testing::Values(SchedulerCase{"incompleteConfiguration", false, false},
                                           SchedulerCase{"completeConfiguration", true, true}),
                         [](const ::testing::TestParamInfo<SchedulerCase> &info) {
                             return std::string(info.param.why);
                         });

// The progress window's Cancel reaches the run of the window's engine (through the dictionary the window
// hands it): a run waiting on a mail server that never answers ends with 99 instead of waiting for the
// server's time-out.
TEST_F(EngineWiring, cancelInTheProgressWindowStopsTheRemoteManagementRun)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    mailConfiguration(silent.serverPort());
    open();
    startButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !members().engines().WThreadRemoteManagementInfo.isNull(); },
                                kRunDeadlineMs));
    WThreadInformation *view = members().engines().WThreadRemoteManagementInfo;
    ASSERT_EQ(view->BBCancelThread->text(), u"Cancel"_s);

    view->BBCancelThread->click();
    ASSERT_TRUE(remoteRunEnded());
    EXPECT_EQ(members().ThreadRemoteManagementCommunication->integer(u"Status"_s), 99);
    EXPECT_TRUE(startButton()->isEnabled());
    EXPECT_FALSE(members().thread(u"ThreadRemoteManagement"_s)->isRunning());
}

} // namespace
