#include "scripted_peer.h"
#include "settings_test_support.h"
#include "test_peers.h"
#include "waiting.h"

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
#include <QPointer>
#include <QTest>

#include <memory>
#include <mutex>

using namespace Qt::StringLiterals;
using zelt::test::click;
using zelt::test::logText;
using zelt::test::ModalScript;
using zelt::test::ScriptedPeer;
using zelt::test::TestPeers;
using zelt::test::textOf;

namespace {

bool captionBecomes(const WManageConfiguration &window, const char *button, const QString &caption,
                    int timeoutMs = zelt::test::kStateWaitMs)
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
        configurePeers();
    }
    void TearDown() override
    {
        SettingsWindowTest::TearDown();
        qunsetenv("ZELT_MAIL_CA_FILE");
    }

    // Both accounts on the test peers, as typed in the window; trusted through the test CA.
    void configurePeers()
    {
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

    // Points the outgoing server at a scripted peer that takes the session into TLS at STARTTLS and
    // accepts the login and the test mail; quit is its answer to QUIT, changes replace other replies.
    std::unique_ptr<ScriptedPeer> scriptedSmtp(const QByteArray &quit,
                                               const QHash<QByteArray, QByteArray> &changes = {})
    {
        QHash<QByteArray, QByteArray> script{{"EHLO", "250-test\r\n250-STARTTLS\r\n250 AUTH PLAIN"},
                                             {"STARTTLS", "220 go ahead"},
                                             {"AUTH", "235 ok"},
                                             {"MAIL", "250 ok"},
                                             {"RCPT", "250 ok"},
                                             {"DATA", "354 go ahead"},
                                             {".", "250 queued"},
                                             {"QUIT", quit}};
        script.insert(changes);
        auto peer = std::make_unique<ScriptedPeer>(ScriptedPeer::Scripted, "220 test ESMTP\r\n", script);
        peer->offerTls(peers->runDir + u"/server.pem"_s, peers->runDir + u"/server.key"_s);
        App::ConfigDetails().set(u"SMTPServerAddress"_s, u"localhost"_s);
        App::ConfigDetails().set(u"SMTPPort"_s, QString::number(peer->port()));
        return peer;
    }

    // The messages handed to the error window (logged on the workers' threads).
    QStringList shown() const
    {
        const std::lock_guard lock(m_shownMutex);
        return m_shown;
    }
    void startRecordingShown()
    {
        MyLog::setShowHandler([this](const QString &message) {
            const std::lock_guard lock(m_shownMutex);
            m_shown.append(message);
        });
    }

    zelt::platform::ScopedNetworkStatusOverride network{true};
    const TestPeers *peers = nullptr;

private:
    mutable std::mutex m_shownMutex;
    QStringList m_shown;
};

// Holds the DELE of message 2 unanswered: a clean-up of three messages stays in the middle of its work.
const QHash<QByteArray, QByteArray> kHeldAtTheSecondDeletion = [] {
    QHash<QByteArray, QByteArray> script = kThreeMessages;
    script.insert("DELE#2", ScriptedPeer::kHold);
    return script;
}();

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
    ASSERT_TRUE(QTest::qWaitFor([&] { return peers->mailboxCount() >= 1; }, zelt::test::kStateWaitMs));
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
    ASSERT_TRUE(captionBecomes(*window, "BBCheckConnectionPOP", u"I'm working; please wait..."_s));
    clock.advance(600);
    QTest::qWait(300);
    EXPECT_EQ(textOf(*window, u"BBCheckConnectionPOP"_s), u"I'm working; please wait..."_s);
    clock.advance(1);
    ASSERT_TRUE(
        captionBecomes(*window, "BBCheckConnectionPOP", WManageConfiguration::SayBBCheckConnectionPOP()));
    EXPECT_FALSE(window->TimerThreadCheckConnection.isActive());
    EXPECT_TRUE(window->control(u"BBCheckConnectionSMTP"_s)->isEnabled());
    EXPECT_FALSE(window->control(u"BBCheckConnectionPOPCancel"_s)->isEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->checkRunning(); }, zelt::test::kStateWaitMs));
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->TimerThreadCleanMailAccount.isActive(); },
                                zelt::test::kStateWaitMs));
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

// Every failing check shows the failure caption and leaves the transport's own reason in the log: the
// server's refusal with its code, the TLS failure of an untrusted certificate or a wrong host name after
// the network-error line, and, shown in the error window as the engines show it, a password held back
// because the server offers no encryption. No password reaches the log.
TEST_F(MailTools, failedChecksLogTheReasonOfTheTransport)
{
    startRecordingShown();
    const QHash<QByteArray, QByteArray> popWithoutStls{{"CAPA", "+OK\r\nUSER\r\n."}, {"QUIT", "+OK bye"}};
    ScriptedPeer pop3WithoutTls(ScriptedPeer::Scripted, "+OK ready\r\n", popWithoutStls);
    const auto toPop3WithoutTls = [&](WManageConfiguration &w) {
        zelt::test::typeInto(w, u"TFPOPServerAddress"_s, u"localhost"_s);
        zelt::test::typeInto(w, u"TFPOPPort"_s, QString::number(pop3WithoutTls.port()));
    };
    const struct
    {
        const char *name;
        const char *button;
        std::function<void(WManageConfiguration &)> setUp;
        QStringList logged; // in this order
        QString shown;      // empty: nothing shown
    } cases[] = {
        {"SMTP wrong password", "BBCheckConnectionSMTP",
         [](WManageConfiguration &w) { zelt::test::typeInto(w, u"TFSMTPPassword"_s, u"wrong-secret"_s); },
         {u"Error | WManageConfiguration.SocketSendMail.ServerError: Mail service error... 535: 535 "_s},
         {}},
        {"SMTP untrusted certificate", "BBCheckConnectionSMTP",
         [](WManageConfiguration &) { qunsetenv("ZELT_MAIL_CA_FILE"); },
         {u"Error | WManageConfiguration.SocketSendMail.Error: An unspecified network error occurred."_s,
          u"Error | WManageConfiguration.SocketSendMail.Error: TlsFailed (106): TLS handshake with localhost "
          "failed: "_s},
         {}},
        {"SMTP wrong host name", "BBCheckConnectionSMTP",
         [](WManageConfiguration &w) { zelt::test::typeInto(w, u"TFSMTPServerAddress"_s, u"127.0.0.1"_s); },
         {u"Error | WManageConfiguration.SocketSendMail.Error: An unspecified network error occurred."_s,
          u"Error | WManageConfiguration.SocketSendMail.Error: TlsFailed (106): TLS handshake with 127.0.0.1 "
          "failed: "_s},
         {}},
        {"SMTP without encryption", "BBCheckConnectionSMTP",
         [this](WManageConfiguration &w) {
             zelt::test::typeInto(w, u"TFSMTPPort"_s, QString::number(peers->smtpPlainPort));
         },
         {u"Error | WManageConfiguration.SocketSendMail.Error: An unspecified network error occurred."_s,
          u"Error | WManageConfiguration.SocketSendMail.Error: The SMTP server localhost offers no encryption, "
          "so the password was not sent."_s},
         u"WManageConfiguration.SocketSendMail.Error: The SMTP server localhost offers no encryption, so the "
         "password was not sent."_s},
        {"POP untrusted certificate", "BBCheckConnectionPOP",
         [](WManageConfiguration &) { qunsetenv("ZELT_MAIL_CA_FILE"); },
         {u"Error | WManageConfiguration.SocketReceiveMail.ServerError: Mail service error... 106: "_s},
         {}},
        {"POP wrong host name", "BBCheckConnectionPOP",
         [](WManageConfiguration &w) { zelt::test::typeInto(w, u"TFPOPServerAddress"_s, u"127.0.0.1"_s); },
         {u"Error | WManageConfiguration.SocketReceiveMail.ServerError: Mail service error... 106: "_s},
         {}},
        {"POP without encryption", "BBCheckConnectionPOP",
         toPop3WithoutTls,
         {u"Error | WManageConfiguration.SocketReceiveMail.ServerError: Mail service error... 109: The POP3 "
          "server localhost offers no encryption, so the password was not sent."_s},
         u"WManageConfiguration.SocketReceiveMail.ServerError: The POP3 server localhost offers no encryption, "
         "so the password was not sent."_s},
        {"clean-up without encryption", "BBCleanMailAccount",
         toPop3WithoutTls,
         {u"Error | WManageConfiguration.SocketCleanMailAccount.ServerError: Mail service error... 109: The "
          "POP3 server localhost offers no encryption, so the password was not sent."_s},
         u"WManageConfiguration.SocketCleanMailAccount.ServerError: The POP3 server localhost offers no "
         "encryption, so the password was not sent."_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        configurePeers();
        const qsizetype shownBefore = shown().size();
        WManageConfiguration *window = WManageConfiguration::open();
        c.setUp(*window);
        const qsizetype logBefore = logText().size();
        {
            ModalScript confirm({u"BBAction1"_s});
            click(*window, c.button);
            EXPECT_TRUE(captionBecomes(*window, c.button, WManageConfiguration::SayServerConnectionFailed()));
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window->checkRunning() && !window->cleanupRunning(); },
                                    zelt::test::kStateWaitMs));
        const QString log = logText().mid(logBefore);
        qsizetype at = 0;
        for (const QString &line : c.logged) {
            const qsizetype found = log.indexOf(line, at);
            EXPECT_GE(found, 0) << "missing: " << line.toStdString() << "\nin:\n" << log.toStdString();
            at = std::max(at, found);
        }
        EXPECT_FALSE(log.contains(u"wrong-secret"_s));
        EXPECT_FALSE(log.contains(peers->password));
        const QStringList shownNow = shown().mid(shownBefore);
        ASSERT_EQ(shownNow.size(), c.shown.isEmpty() ? 0 : 1) << shownNow.join(u"\n"_s).toStdString();
        if (!c.shown.isEmpty()) {
            EXPECT_TRUE(shownNow.first().startsWith(c.shown)) << shownNow.first().toStdString();
        }
        delete window;
    }
    MyLog::setShowHandler({});
}

// The outgoing check succeeds only once the server answered QUIT: a refused QUIT is a failure with the
// server's reply in the log; a line dropped at QUIT never shows success and the check is abandoned after
// 600 ticks with the idle captions.
TEST_F(MailTools, outgoingCheckSucceedsOnlyAfterACleanClose)
{
    const struct
    {
        const char *name;
        QByteArray quit;
        int status;
        QString caption;
        QString logged;
    } cases[] = {
        {"answered", "221 bye", 30, WManageConfiguration::SayServerConnectionOK(), {}},
        {"refused", "554 5.3.0 not now", -1, WManageConfiguration::SayServerConnectionFailed(),
         u"Error | WManageConfiguration.SocketSendMail.ServerError: Mail service error... 554: 554 5.3.0 not "
         "now"_s},
        {"dropped", ScriptedPeer::kClose, 20, WManageConfiguration::SayBBCheckConnectionSMTP(), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<ScriptedPeer> peer = scriptedSmtp(c.quit);
        zelt::platform::ManualTickSource clock(1000);
        zelt::platform::TickSourceOverride useClock(clock);
        WManageConfiguration *window = WManageConfiguration::open();
        const qsizetype logBefore = logText().size();
        click(*window, "BBCheckConnectionSMTP");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->checkRunning(); }, zelt::test::kStateWaitMs));
        EXPECT_TRUE(peer->transcript().contains(u"C: QUIT"_s)) << peer->transcript().join(u"\n"_s).toStdString();
        EXPECT_EQ(window->ThreadCheckConnectionCommunication->integer(u"SMTPStatus"_s), c.status);
        if (c.status == 20) {
            // The mail went out, its end was never answered: the window says so until the check is
            // abandoned.
            EXPECT_TRUE(captionBecomes(*window, "BBCheckConnectionSMTP",
                                       WManageConfiguration::SayServerMailSentOK()));
            clock.advance(601);
        }
        EXPECT_TRUE(captionBecomes(*window, "BBCheckConnectionSMTP", c.caption));
        EXPECT_FALSE(window->TimerThreadCheckConnection.isActive());
        const QString log = logText().mid(logBefore);
        if (c.logged.isEmpty())
            EXPECT_FALSE(log.contains(u"WManageConfiguration.SocketSendMail"_s)) << log.toStdString();
        else
            EXPECT_TRUE(log.contains(c.logged)) << log.toStdString();
        delete window;
    }
}

// A port outside 1-65535 typed in the window makes each check fail before any connection, with a log line
// that says why. The texts are those a wrapping reader would turn into the scripted server's own port
// (65536 and 2^32 above it), so a wrapped port would reach it.
TEST_F(MailTools, checksRefuseAPortOutsideTheRangeBeforeConnecting)
{
    const std::unique_ptr<ScriptedPeer> smtp = scriptedSmtp("221 bye");
    ScriptedPeer pop3(ScriptedPeer::Scripted, "+OK ready\r\n", kThreeMessages);
    useScriptedPop3(pop3, true);
    const auto wrapped = [](int port) {
        return QStringList{QString::number(port + 65536), QString::number(qint64(port) + (qint64(1) << 32))};
    };
    const struct
    {
        const char *button;
        const char *field;
        QStringList ports;
        QString logged;
    } cases[] = {
        {"BBCheckConnectionSMTP", "TFSMTPPort", wrapped(smtp->port()),
         u"Error | WManageConfiguration.SocketSendMail.Error: The port of the SMTP server is not a whole "
         u"number "
         "from 1 to 65535, so no connection was made.\n"_s},
        {"BBCheckConnectionPOP", "TFPOPPort", wrapped(pop3.port()),
         u"Error | WManageConfiguration.SocketReceiveMail.ServerError: Mail service error... 111: The port "
         u"of the "
         "POP3 server is not a whole number from 1 to 65535, so no connection was made.\n"_s},
    };
    for (const auto &c : cases) {
        for (const QString &port : c.ports) {
            SCOPED_TRACE(std::string(c.button) + " " + port.toStdString());
            WManageConfiguration *window = WManageConfiguration::open();
            zelt::test::typeInto(*window, QLatin1String(c.field), port);
            const qsizetype logBefore = logText().size();
            click(*window, c.button);
            EXPECT_TRUE(captionBecomes(*window, c.button, WManageConfiguration::SayServerConnectionFailed()));
            ASSERT_TRUE(QTest::qWaitFor([&] { return !window->checkRunning(); }, zelt::test::kStateWaitMs));
            const QString log = logText().mid(logBefore);
            EXPECT_TRUE(log.contains(c.logged)) << log.toStdString();
            EXPECT_EQ(smtp->connections(), 0);
            EXPECT_EQ(pop3.connections(), 0);
            delete window;
        }
    }
}

// A reply that does not fit the login or QUIT ends the outgoing check as failed, and its log line names
// the command sent and holds the reply; a login is named only by its mechanism, never by the user name or
// the password.
TEST_F(MailTools, outgoingCheckLogsAMisfitWithTheCommandAndTheReply)
{
    const struct
    {
        const char *name;
        QByteArray quit;
        QHash<QByteArray, QByteArray> changes;
        QString reason;
    } cases[] = {
        {"QUIT", "354 go ahead", {}, u"to \"QUIT\" it answered \"354 go ahead\""_s},
        {"AUTH PLAIN",
         "221 bye",
         {{"AUTH", "250 2.0.0 ok"}},
         u"to \"AUTH PLAIN\" it answered \"250 2.0.0 ok\""_s},
        // Both prompts at once: the second is waiting when the user name is to go out.
        {"AUTH LOGIN",
         "221 bye",
         {{"EHLO", "250-test\r\n250-STARTTLS\r\n250 AUTH LOGIN"},
          {"AUTH", "334 VXNlcm5hbWU6\r\n334 UGFzc3dvcmQ6"}},
         u"before the login (\"AUTH LOGIN\") went out, it sent \"334 UGFzc3dvcmQ6\" unasked"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<ScriptedPeer> peer = scriptedSmtp(c.quit, c.changes);
        WManageConfiguration *window = WManageConfiguration::open();
        const qsizetype logBefore = logText().size();
        click(*window, "BBCheckConnectionSMTP");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->checkRunning(); }, zelt::test::kStateWaitMs));
        EXPECT_TRUE(captionBecomes(*window, "BBCheckConnectionSMTP",
                                   WManageConfiguration::SayServerConnectionFailed()));
        const QString log = logText().mid(logBefore);
        const QString line =
            u"Error | WManageConfiguration.SocketSendMail.Error: The server's replies do not "
            u"match the commands sent: "_s +
            c.reason + u'\n';
        EXPECT_TRUE(log.contains(line))
            << log.toStdString() << peer->transcript().join(u"\n"_s).toStdString();
        for (const QString &secret : {peers->user, peers->password})
            EXPECT_FALSE(log.contains(QString::fromLatin1(secret.toUtf8().toBase64()))) << log.toStdString();
        EXPECT_FALSE(log.contains(peers->password)) << log.toStdString();
        delete window;
    }
}

// Cancelled while a deletion is unanswered, the clean-up cuts the connection without QUIT, so the server
// deletes nothing; the window returns to its idle captions and the worker ends.
TEST_F(MailTools, cancelInTheMiddleOfACleanUpDeletesNothing)
{
    ScriptedPeer peer(ScriptedPeer::Scripted, "+OK ready\r\n", kHeldAtTheSecondDeletion);
    useScriptedPop3(peer, true);
    WManageConfiguration *window = WManageConfiguration::open();
    {
        ModalScript confirm({u"BBAction1"_s});
        click(*window, "BBCleanMailAccount");
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.transcript().contains(u"C: DELE 2"_s); },
                                zelt::test::kStateWaitMs));
    EXPECT_EQ(window->ThreadCleanMailAccountCommunication->integer(u"LastMessageIDDeleted"_s), 3);
    click(*window, "BBCleanMailAccountCancel");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->cleanupRunning(); }, zelt::test::kStateWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->TimerThreadCleanMailAccount.isActive(); },
                                zelt::test::kStateWaitMs));
    EXPECT_EQ(textOf(*window, u"BBCleanMailAccount"_s), WManageConfiguration::SayBBCleanMailAccount());
    EXPECT_TRUE(window->control(u"BBCleanMailAccount"_s)->isEnabled());
    EXPECT_FALSE(window->control(u"BBCleanMailAccountCancel"_s)->isEnabled());
    EXPECT_EQ(window->ThreadCleanMailAccountCommunication->integer(u"Status"_s), 99);
    EXPECT_FALSE(peer.transcript().contains(u"C: QUIT"_s)) << peer.transcript().join(u"\n"_s).toStdString();
    EXPECT_FALSE(peer.transcript().contains(u"C: DELE 1"_s));
    delete window;
}

// The close handling asks its questions without looking at a running job: a clean-up goes on while a
// question is open and when the owner goes back to the window. When the window does close, its job ends
// as a cancel ends it: the connection cut without QUIT, nothing deleted, no worker left.
TEST_F(MailTools, closingTheWindowEndsARunningCleanUpLikeACancel)
{
    ScriptedPeer peer(ScriptedPeer::Scripted, "+OK ready\r\n", kHeldAtTheSecondDeletion);
    useScriptedPop3(peer, true);
    QPointer<WManageConfiguration> window = WManageConfiguration::open();
    {
        ModalScript confirm({u"BBAction1"_s});
        click(*window, "BBCleanMailAccount");
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.transcript().contains(u"C: DELE 2"_s); },
                                zelt::test::kStateWaitMs));
    // An emptied administrator address: the required-fields question comes up at closing.
    zelt::test::typeInto(*window, u"TFAdminEMailAddress"_s, QString());
    bool runningDuringQuestion = false;
    {
        ModalScript goBack;
        goBack.then([&](QWidget *modal) {
            runningDuringQuestion = window->cleanupRunning() && window->TimerThreadCleanMailAccount.isActive();
            modal->findChild<QAbstractButton *>(u"BBAction1"_s)->click();
        });
        window->close();
    }
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(runningDuringQuestion);
    EXPECT_TRUE(window->cleanupRunning());
    EXPECT_TRUE(window->TimerThreadCleanMailAccount.isActive());
    {
        // Ignore the missing field, then discard the edit.
        ModalScript closeAnyway({u"BBAction2"_s, u"BBAction2"_s});
        window->close();
        EXPECT_EQ(closeAnyway.answered().size(), 2);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, zelt::test::kStateWaitMs));
    EXPECT_FALSE(peer.transcript().contains(u"C: QUIT"_s)) << peer.transcript().join(u"\n"_s).toStdString();
    EXPECT_FALSE(peer.transcript().contains(u"C: DELE 1"_s));
}

} // namespace
