#pragma once

// The main window over real files with the SMTP peer of the test run configured as its mail server:
// for the tests of windows that send. Every run is awaited and its progress windows closed afterwards.

#include "record_form_fixture.h"

#include "test_peers.h"

#include "engines/engine_registry.h"
#include "engines/send_mailing/send_mailing_engine.h"
#include "platform/network_status.h"
#include "ui/main/background_members.h"
#include "ui/progress/wthread_information.h"

#include <QPointer>
#include <QTest>

namespace zelt::test {

class SendPeerWindow : public RecordFormWindow
{
protected:
    static constexpr int kRunDeadlineMs = 60000;

    void SetUp() override
    {
        RecordFormWindow::SetUp();
        engines::EngineRegistry::instance().reset();
        peers = TestPeers::get();
        ASSERT_NE(peers, nullptr);
        peers->clearMailbox();
        qputenv("ZELT_MAIL_CA_FILE", peers->caFile.toUtf8());
        platform::SharedDictionary &config = App::ConfigDetails();
        config.set(u"SystemMailAccountAddress"_s, u"list@zelt.test"_s);
        config.set(u"AdminEMailAddress"_s, u"owner@zelt.test"_s);
        config.set(u"SMTPServerAddress"_s, peers->host);
        config.set(u"SMTPPort"_s, QString::number(peers->smtpStarttlsPort));
        config.set(u"SMTPUserName"_s, peers->user);
        config.set(u"SMTPPassword"_s, peers->password);
        config.set(u"SMTPConnectionMethod"_s, 0);
    }
    void TearDown() override
    {
        if (window)
            window->sendEngine().waitForWorker(kRunDeadlineMs);
        window.reset();
        QList<QPointer<WThreadInformation>> views;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *view = qobject_cast<WThreadInformation *>(widget))
                views.append(view);
        }
        for (const QPointer<WThreadInformation> &view : std::as_const(views))
            delete view.data();
        engines::EngineRegistry::instance().reset();
        qunsetenv("ZELT_MAIL_CA_FILE");
        RecordFormWindow::TearDown();
    }
    // Waits until the send poller has ended the run.
    bool runEnded() const
    {
        ui::PollTimer *timer = window->background().timer(u"TimerThreadSendMailing"_s);
        return QTest::qWaitFor([timer] { return !timer->isActive(); }, kRunDeadlineMs);
    }

    const TestPeers *peers = nullptr;
    const platform::ScopedNetworkStatusOverride network{true};
};

} // namespace zelt::test
