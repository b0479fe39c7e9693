#pragma once

// What the main-window tests that send through the real SMTP peer share: the mail settings pointed at
// the peer, and the progress windows a send leaves open closed again; SendPeerWindow is the main window
// over real files with them, every run awaited and its progress windows closed afterwards.

#include "record_form_fixture.h"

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

// The test peer's SMTP server (STARTTLS, its CA trusted by the mail adapter) in every send setting,
// the administrator owner@zelt.test and the list's account list@zelt.test; the mailbox emptied.
inline void useSmtpPeer(const TestPeers &peers)
{
    peers.clearMailbox();
    qputenv("ZELT_MAIL_CA_FILE", peers.caFile.toUtf8());
    platform::SharedDictionary &config = App::ConfigDetails();
    config.set(QStringLiteral("SystemMailAccountAddress"), QStringLiteral("list@zelt.test"));
    config.set(QStringLiteral("AdminEMailAddress"), QStringLiteral("owner@zelt.test"));
    config.set(QStringLiteral("SMTPServerAddress"), peers.host);
    config.set(QStringLiteral("SMTPPort"), QString::number(peers.smtpStarttlsPort));
    config.set(QStringLiteral("SMTPUserName"), peers.user);
    config.set(QStringLiteral("SMTPPassword"), peers.password);
    config.set(QStringLiteral("SMTPConnectionMethod"), 0);
}

// Deletes every progress window still open. Deleting one window can delete other top-level widgets of
// the list (its menus), so the progress windows are picked out first.
inline void closeProgressWindows()
{
    QList<QPointer<WThreadInformation>> views;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *view = qobject_cast<WThreadInformation *>(widget))
            views.append(view);
    }
    for (const QPointer<WThreadInformation> &view : std::as_const(views))
        delete view.data();
}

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
