#pragma once

// The main window over real files with the SMTP peer of the test run as its mail server, for the tests
// of windows that send: every run awaited and its progress windows closed afterwards.

#include "record_form_fixture.h"

#include "smtp_peer_settings.h"
#include "test_peers.h"

#include "app/app.h"
#include "engines/engine_registry.h"
#include "engines/send_mailing/send_mailing_engine.h"
#include "platform/network_status.h"
#include "ui/main/background_members.h"
#include "ui/progress/wthread_information.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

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
        useSmtpPeer(*peers);
    }
    void TearDown() override
    {
        if (window)
            window->sendEngine().waitForWorker(kRunDeadlineMs);
        window.reset();
        closeProgressWindows();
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
