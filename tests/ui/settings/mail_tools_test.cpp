#include "scripted_peer.h"
#include "settings_test_support.h"
#include "test_peers.h"

#include "app/app.h"
#include "app/my_identity.h"
#include "platform/log.h"
#include "platform/mail/mail_reader.h"
#include "platform/network_status.h"
#include "platform/ticks.h"
#include "ui/settings/wmanage_configuration.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;
using zelt::test::click;
using zelt::test::logText;
using zelt::test::ModalScript;
using zelt::test::ScriptedPeer;
using zelt::test::TestPeers;
using zelt::test::textOf;

namespace {

bool captionBecomes(const WManageConfiguration &window, const char *button, const QString &caption,
                    int timeoutMs = 20000)
{
    return QTest::qWaitFor([&] { return textOf(window, QLatin1String(button)) == caption; }, timeoutMs);
}

// A POP3 mailbox of three messages, served without fault.
const QHash<QByteArray, QByteArray> kThreeMessages{{"CAPA", "+OK\r\nSTLS\r\nUSER\r\n."},
                                                   {"STLS", "+OK Begin TLS"},
                                                   {"USER", "+OK"},
                                                   {"PASS", "+OK logged in"},
                                                   {"STAT", "+OK 3 300"},
                                                   {"DELE", "+OK marked"},
                                                   {"QUIT", "+OK bye"}};

class MailTools : public zelt::test::SettingsWindowTest
{
protected:
    void SetUp() override
    {
        SettingsWindowTest::SetUp();
        peers = TestPeers::get();
        ASSERT_NE(peers, nullptr);
        peers->clearMailbox();
        qputenv("ZELT_MAIL_CA_FILE", peers->caFile.toUtf8());
        auto &config = App::ConfigDetails();
        config.set(u"SystemMailAccountAddress"_s, u"list@zelt.test"_s);
        config.set(u"AdminEMailAddress"_s, u"owner@zelt.test"_s);
        // "Normal" on both: the plain ports offer STLS and STARTTLS, which the connection takes.
        config.set(u"POPServerAddress"_s, peers->host);
        config.set(u"POPPort"_s, QString::number(peers->pop3Port));
        config.set(u"POPUserName"_s, peers->user);
        config.set(u"POPPassword"_s, peers->password);
        config.set(u"SMTPServerAddress"_s, peers->host);
        config.set(u"SMTPPort"_s, QString::number(peers->smtpStarttlsPort));
        config.set(u"SMTPUserName"_s, peers->user);
        config.set(u"SMTPPassword"_s, peers->password);
    }
    void TearDown() override
    {
        SettingsWindowTest::TearDown();
        qunsetenv("ZELT_MAIL_CA_FILE");
    }

    // Points the incoming server at a scripted peer on 127.0.0.1.
    // The scripted server is reached under the certificate's name; with tls it takes the session into TLS
    // at STLS with the test peers' certificate (credentials never go out without it).
    void useScriptedPop3(ScriptedPeer &peer, bool tls = false)
    {
        if (tls)
            peer.offerTls(peers->runDir + u"/server.pem"_s, peers->runDir + u"/server.key"_s);
        App::ConfigDetails().set(u"POPServerAddress"_s, u"localhost"_s);
        App::ConfigDetails().set(u"POPPort"_s, QString::number(peer.port()));
    }

    zelt::platform::ScopedNetworkStatusOverride network{true};
    const TestPeers *peers = nullptr;
};

// The incoming check logs in with the typed values; a refused login shows the failure, logs it without
// the password, and never shows success.
TEST_F(MailTools, incomingCheckSucceedsAndARefusedLoginFails)
{
    WManageConfiguration *window = WManageConfiguration::open();
    click(*window, "BBCheckConnectionPOP");
    EXPECT_FALSE(window->control(u"BBCheckConnectionSMTP"_s)->isEnabled());
    EXPECT_TRUE(window->control(u"BBCheckConnectionPOPCancel"_s)->isEnabled());
    ASSERT_TRUE(
        captionBecomes(*window, "BBCheckConnectionPOP", WManageConfiguration::SayServerConnectionOK()));
    EXPECT_FALSE(window->TimerThreadCheckConnection.isActive());
    EXPECT_TRUE(window->control(u"BBCheckConnectionSMTP"_s)->isEnabled());
    EXPECT_FALSE(window->control(u"BBCheckConnectionPOPCancel"_s)->isEnabled());
    EXPECT_EQ(textOf(*window, u"BBCheckConnectionSMTP"_s), WManageConfiguration::SayBBCheckConnectionSMTP());
    EXPECT_FALSE(window->ThreadCheckConnectionCommunication->contains(u"POPPassword"_s));

    // A user of its own, so that Dovecot's delay after failed logins slows no other test.
    zelt::test::typeInto(*window, u"TFPOPUserName"_s, u"nobody-here"_s);
    zelt::test::typeInto(*window, u"TFPOPPassword"_s, u"wrong-secret"_s);
    click(*window, "BBCheckConnectionPOP");
    ASSERT_TRUE(
        captionBecomes(*window, "BBCheckConnectionPOP", WManageConfiguration::SayServerConnectionFailed()));
    EXPECT_TRUE(logText().contains(
        u"Error | WManageConfiguration.SocketReceiveMail.ServerError: Mail service error... "_s));
    EXPECT_FALSE(logText().contains(u"wrong-secret"_s));
    EXPECT_FALSE(logText().contains(peers->password));
}

// The outgoing check sends the test mail through the adapter's builder, read back from the mailbox.
TEST_F(MailTools, outgoingCheckSendsTheTestMail)
{
    WManageConfiguration *window = WManageConfiguration::open();
    click(*window, "BBCheckConnectionSMTP");
    ASSERT_TRUE(
        captionBecomes(*window, "BBCheckConnectionSMTP", WManageConfiguration::SayServerConnectionOK()));
    EXPECT_EQ(window->ThreadCheckConnectionCommunication->integer(u"SMTPStatus"_s), 30);
    ASSERT_TRUE(QTest::qWaitFor([&] { return peers->mailboxCount() >= 1; }, 10000));
    const QByteArray raw = peers->mailboxMessages().value(0);
    const auto mail = zelt::platform::mail::MailReader::read(raw);
    EXPECT_EQ(QString::fromUtf8(mail.rawSubject), u"SMTP connection check - ignore this mail"_s);
    EXPECT_TRUE(raw.contains("X-Mailer: ORVI Redidaza - Studio Ruruzur | ORVI WORKSHOP - "))
        << raw.constData();
    EXPECT_EQ(mail.plainBody.trimmed(), MyIdentity::FullName());
    QFile journal(peers->smtpJournal);
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    EXPECT_TRUE(journal.readAll().contains("list@zelt.test,owner@zelt.test"));
    EXPECT_FALSE(window->ThreadCheckConnectionCommunication->contains(u"SMTPPassword"_s));
}

// A server that never answers: after 600 ticks the check is abandoned with the idle captions, both
// buttons usable, no log line, and the worker ends.
TEST_F(MailTools, silentServerIsAbandonedAfterSixHundredTicks)
{
    ScriptedPeer silent(ScriptedPeer::Silent, {});
    useScriptedPop3(silent);
    zelt::platform::ManualTickSource clock(1000);
    zelt::platform::TickSourceOverride useClock(clock);
    WManageConfiguration *window = WManageConfiguration::open();
    const QString logBefore = logText();
    click(*window, "BBCheckConnectionPOP");
    ASSERT_TRUE(captionBecomes(*window, "BBCheckConnectionPOP", u"I'm working; please wait..."_s, 2000));
    clock.advance(600);
    QTest::qWait(300);
    EXPECT_EQ(textOf(*window, u"BBCheckConnectionPOP"_s), u"I'm working; please wait..."_s);
    clock.advance(1);
    ASSERT_TRUE(captionBecomes(*window, "BBCheckConnectionPOP",
                               WManageConfiguration::SayBBCheckConnectionPOP(), 2000));
    EXPECT_FALSE(window->TimerThreadCheckConnection.isActive());
    EXPECT_TRUE(window->control(u"BBCheckConnectionSMTP"_s)->isEnabled());
    EXPECT_FALSE(window->control(u"BBCheckConnectionPOPCancel"_s)->isEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->checkRunning(); }, 5000));
    EXPECT_EQ(logText(), logBefore);
}

// The clean-up empties the mailbox, committed by QUIT; a cancelled run deletes nothing.
TEST_F(MailTools, cleanUpRemovesEveryMessageAndCancelKeepsThem)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_FALSE(peers->deliver("Subject: " + QByteArray::number(i) + "\r\n\r\nbody\r\n").isEmpty());
    WManageConfiguration *window = WManageConfiguration::open();
    {
        ModalScript confirm({u"BBAction1"_s});
        click(*window, "BBCleanMailAccount");
        // Cancelled at once: the connection is cut without QUIT.
        click(*window, "BBCleanMailAccountCancel");
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->TimerThreadCleanMailAccount.isActive(); }, 20000));
    EXPECT_EQ(textOf(*window, u"BBCleanMailAccount"_s), WManageConfiguration::SayBBCleanMailAccount());
    EXPECT_FALSE(window->cleanupRunning());
    EXPECT_EQ(peers->mailboxCount(), 3);

    {
        ModalScript declined({u"BBAction2"_s});
        click(*window, "BBCleanMailAccount");
    }
    EXPECT_FALSE(window->TimerThreadCleanMailAccount.isActive());
    {
        ModalScript confirm({u"BBAction1"_s});
        click(*window, "BBCleanMailAccount");
    }
    ASSERT_TRUE(captionBecomes(*window, "BBCleanMailAccount",
                               u"The mail account has been cleaned up (3 messages) !"_s));
    EXPECT_TRUE(window->control(u"BBCleanMailAccount"_s)->isEnabled());
    EXPECT_FALSE(window->control(u"BBCleanMailAccountCancel"_s)->isEnabled());
    EXPECT_EQ(peers->mailboxCount(), 0);
    EXPECT_FALSE(window->ThreadCleanMailAccountCommunication->contains(u"POPPassword"_s));
}

// The order on the wire: one DELE at a time from the highest number down, then QUIT; a refused DELE
// or QUIT ends in the failure caption with no deletion committed.
TEST_F(MailTools, deletionOrderAndRefusals)
{
    const struct
    {
        const char *name;
        QHash<QByteArray, QByteArray> changes;
        QStringList commands;
        QString caption;
    } cases[] = {
        {"clean",
         {},
         {u"C: DELE 3"_s, u"C: DELE 2"_s, u"C: DELE 1"_s, u"C: QUIT"_s},
         u"The mail account has been cleaned up (3 messages) !"_s},
        {"DELE refused",
         {{"DELE#2", "-ERR no"}},
         {u"C: DELE 3"_s, u"C: DELE 2"_s},
         WManageConfiguration::SayServerConnectionFailed()},
        {"QUIT refused",
         {{"QUIT", "-ERR not now"}},
         {u"C: DELE 3"_s, u"C: DELE 2"_s, u"C: DELE 1"_s, u"C: QUIT"_s},
         WManageConfiguration::SayServerConnectionFailed()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QHash<QByteArray, QByteArray> script = kThreeMessages;
        for (auto it = c.changes.cbegin(); it != c.changes.cend(); ++it)
            script.insert(it.key(), it.value());
        ScriptedPeer peer(ScriptedPeer::Scripted, "+OK ready\r\n", script);
        useScriptedPop3(peer, true);
        WManageConfiguration *window = WManageConfiguration::open();
        {
            ModalScript confirm({u"BBAction1"_s});
            click(*window, "BBCleanMailAccount");
        }
        EXPECT_TRUE(captionBecomes(*window, "BBCleanMailAccount", c.caption));
        QStringList commands;
        for (const QString &line : peer.transcript()) {
            if (line.startsWith(u"C: DELE"_s) || line == u"C: QUIT"_s)
                commands.append(line);
        }
        EXPECT_EQ(commands, c.commands) << peer.transcript().join(u"\n"_s).toStdString();
        if (c.caption == WManageConfiguration::SayServerConnectionFailed()) {
            EXPECT_TRUE(logText().contains(u"WManageConfiguration.SocketCleanMailAccount.ServerError"_s));
        }
        delete window;
    }
}

} // namespace
