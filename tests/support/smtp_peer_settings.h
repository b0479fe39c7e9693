#pragma once

// What the window tests that send through the real SMTP peer share: the mail settings pointed at the
// peer, and the progress windows a send leaves open closed again.

#include "test_peers.h"

#include "platform/app_state.h"
#include "ui/progress/wthread_information.h"

#include <QApplication>
#include <QPointer>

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

// The test peer's POP3 server (plain, STLS offered) as the system account's mailbox, with remote management
// switched on.
inline void usePop3Peer(const TestPeers &peers)
{
    platform::SharedDictionary &config = App::ConfigDetails();
    config.set(QStringLiteral("POPServerAddress"), peers.host);
    config.set(QStringLiteral("POPPort"), QString::number(peers.pop3Port));
    config.set(QStringLiteral("POPConnectionMethod"), 0);
    config.set(QStringLiteral("POPAuthenticationType"), 0);
    config.set(QStringLiteral("POPUserName"), peers.user);
    config.set(QStringLiteral("POPPassword"), peers.password);
    config.set(QStringLiteral("RemoteManagementStatus"), QStringLiteral("True"));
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

} // namespace zelt::test
