#pragma once

// Shared by the tests that talk to the real servers of the test run.

#include "platform/mail/pop3_client.h"
#include "platform/mail/smtp_server.h"
#include "test_peers.h"

#include <QtGlobal>

#include <gtest/gtest.h>

namespace zelt::platform::mail {

// Starts every test with an empty mailbox and the test CA trusted through the adapter's
// setting (ZELT_MAIL_CA_FILE), and forgets the setting afterwards.
class MailPeersTest : public testing::Test
{
protected:
    void SetUp() override
    {
        peers = test::TestPeers::get();
        ASSERT_NE(peers, nullptr);
        peers->clearMailbox();
        qputenv("ZELT_MAIL_CA_FILE", peers->caFile.toLocal8Bit());
    }

    void TearDown() override { qunsetenv("ZELT_MAIL_CA_FILE"); }

public:
    SmtpServer smtpServer(int port, SmtpSecurity security = SmtpSecurity::Normal, bool login = false) const
    {
        SmtpServer server;
        server.host = peers->host;
        server.port = port;
        server.security = security;
        if (login) {
            server.user = peers->user;
            server.password = peers->password;
        }
        server.connectTimeoutMs = 10000;
        server.ioTimeoutMs = 10000;
        return server;
    }

    Pop3Server pop3Server(Pop3Security security = Pop3Security::StartTls, bool apop = false) const
    {
        Pop3Server server;
        server.host = peers->host;
        server.port = security == Pop3Security::Implicit ? peers->pop3sPort : peers->pop3Port;
        server.security = security;
        server.user = peers->user;
        server.password = peers->password;
        server.apop = apop;
        server.connectTimeoutMs = 10000;
        server.ioTimeoutMs = 10000;
        return server;
    }

    // A small message with CRLF line ends.
    static QByteArray message(const QByteArray &subject, const QByteArray &body = "Hello.\r\n")
    {
        return "From: sender@example.org\r\nTo: list@example.net\r\nSubject: " + subject + "\r\n\r\n" + body;
    }

    const test::TestPeers *peers = nullptr;
};

} // namespace zelt::platform::mail
