/*
 * Tests SmtpClient against the local test peers from MailPeersTest: a queue sent over one
 * connection, a refused recipient that does not stop later sends, lines starting with a dot,
 * logins by each mechanism over STARTTLS and SMTPS, and a stop flag. Each test builds an envelope
 * of sender, recipients and message, checks the SmtpOutcome of each send, then checks what reached
 * the peers' mailbox and what the transcript sink recorded. Transcript lines carry a "C: " prefix
 * for client lines and "S: " for server lines, and the helpers and StopAtData rely on these
 * prefixes.
 */
#include "mail_test_support.h"

#include "platform/mail/transcript.h"

#include <QRegularExpression>

namespace zelt::platform::mail {
namespace {

// Subjects of the messages in the mailbox, oldest first.
QList<QByteArray> mailboxSubjects(const test::TestPeers &peers)
{
    QList<QByteArray> subjects;
    for (const QByteArray &raw : peers.mailboxMessages()) {
        // The marker "\r\nSubject: " is 11 bytes long, so the subject starts at start + 11. The
        // search for its line end starts at start + 2 to skip the marker's own CRLF. For "From:
        // a\r\nSubject: x\r\n", start is 7 and end is 19, so mid(18, 1) gives "x".
        const qsizetype start = raw.indexOf("\r\nSubject: ");
        const qsizetype end = raw.indexOf("\r\n", start + 2);
        // A message without a Subject line still adds an empty entry, so the list keeps one entry
        // per message.
        subjects.append(start < 0 ? QByteArray() : raw.mid(start + 11, end - start - 11));
    }
    return subjects;
}

qsizetype countLines(const QStringList &lines, const char *prefix)
{
    // This counts only lines that start with the prefix, so "C: EHLO" matches the EHLO the client
    // sent and not a server reply that echoes it.
    return std::count_if(lines.begin(), lines.end(),
                         [prefix](const QString &line) { return line.startsWith(QLatin1String(prefix)); });
}

using SmtpClientTest = MailPeersTest;

TEST_F(SmtpClientTest, sendsAQueueOverOneConnection)
{
    TranscriptCollector transcript;
    SmtpClient client(smtpServer(peers->smtpPlainPort), &transcript);
    for (int i = 1; i <= 4; ++i) {
        const QByteArray subject = "queue " + QByteArray::number(i);
        const SmtpOutcome outcome =
            client.send({"sender@example.org", {"member@example.net"}, message(subject)});
        ASSERT_EQ(outcome.result, SmtpOutcome::Accepted) << i << ": " << outcome.errorText.toStdString();
        EXPECT_EQ(outcome.serverCode, 250);
        EXPECT_TRUE(outcome.serverText.startsWith(QLatin1String("250 "))) << outcome.serverText.toStdString();
        // The outcome is known before the next message starts.
        EXPECT_TRUE(peers->waitForMailboxCount(i));
    }
    client.close();
    // Four sends with one connection and one EHLO show that the client reuses the session between
    // messages.
    EXPECT_EQ(client.connectionsOpened(), 1);
    EXPECT_EQ(countLines(transcript.lines(), "C: EHLO"), 1);
    EXPECT_EQ(mailboxSubjects(*peers), (QList<QByteArray>{"queue 1", "queue 2", "queue 3", "queue 4"}));
}

TEST_F(SmtpClientTest, refusedRecipientDoesNotStopTheQueue)
{
    SmtpClient client(smtpServer(peers->smtpPlainPort));
    const QList<QByteArray> recipients{"a@example.net", "reject-b@example.net", "c@example.net",
                                       "d@example.net"};
    QList<SmtpOutcome> outcomes;
    for (qsizetype i = 0; i < recipients.size(); ++i)
        outcomes.append(client.send({"sender@example.org", {recipients[i]}, message("to " + recipients[i])}));

    EXPECT_EQ(outcomes[0].result, SmtpOutcome::Accepted);
    EXPECT_EQ(outcomes[1].result, SmtpOutcome::Refused);
    EXPECT_EQ(outcomes[1].serverCode, 550);
    EXPECT_EQ(outcomes[1].serverText,
              QStringLiteral("550 5.1.1 <reject-b@example.net>: Recipient address rejected"));
    // A refusal is a server answer, not a client failure, so errorCode stays None while serverCode
    // and serverText carry the reason.
    EXPECT_EQ(outcomes[1].errorCode, MailError::None);
    EXPECT_EQ(outcomes[2].result, SmtpOutcome::Accepted) << outcomes[2].errorText.toStdString();
    EXPECT_EQ(outcomes[3].result, SmtpOutcome::Accepted) << outcomes[3].errorText.toStdString();
    // curl starts a new connection after the refusal, and only then.
    EXPECT_EQ(client.connectionsOpened(), 2);
    // The refused message is absent and the later ones keep their order.
    EXPECT_EQ(mailboxSubjects(*peers),
              (QList<QByteArray>{"to a@example.net", "to c@example.net", "to d@example.net"}));
}

TEST_F(SmtpClientTest, deliversLinesStartingWithADotUnchanged)
{
    // The body contains a line of a single dot, which would otherwise end the data early. To
    // arrive byte for byte as in source, each line starting with a dot must be escaped on the wire
    // and unescaped by the server.
    const QByteArray source = message("dots", ".\r\n.leading dot\r\n..two dots\r\nend.\r\n.\r\n");
    SmtpClient client(smtpServer(peers->smtpPlainPort));
    ASSERT_EQ(client.send({"sender@example.org", {"member@example.net"}, source}).result,
              SmtpOutcome::Accepted);
    ASSERT_TRUE(peers->waitForMailboxCount(1));
    const QByteArray delivered = peers->mailboxMessages().value(0);
    EXPECT_TRUE(delivered.endsWith(source)) << delivered.toStdString();
}

struct LoginCase
{
    const char *name;
    enum Port
    {
        Starttls,
        Smtps
    } port;
    SmtpAuthMechanism mechanism;
    bool rightPassword;
};

// Lets gtest print a failing case by its name instead of by its raw bytes.
void PrintTo(const LoginCase &c, std::ostream *out)
{
    *out << c.name;
}

class SmtpLogin : public MailPeersTest, public testing::WithParamInterface<LoginCase>
{
};

TEST_P(SmtpLogin, sendsAfterLoggingInOrReportsTheRefusal)
{
    const LoginCase &row = GetParam();
    const int port = row.port == LoginCase::Starttls ? peers->smtpStarttlsPort : peers->smtpsPort;
    SmtpServer server =
        smtpServer(port, row.port == LoginCase::Smtps ? SmtpSecurity::SecureSsl : SmtpSecurity::Normal, true);
    server.authMechanism = row.mechanism;
    // The "wrong-" prefix makes the password differ from the peer's while keeping the same user.
    if (!row.rightPassword)
        server.password = QStringLiteral("wrong-") + server.password;
    TranscriptCollector transcript;
    SmtpClient client(server, &transcript);
    const SmtpOutcome outcome =
        client.send({"sender@example.org", {"member@example.net"}, message(row.name)});

    // Automatic is expected to send AUTH PLAIN, so with these peers the automatic choice is PLAIN.
    const QString mechanism = row.mechanism == SmtpAuthMechanism::Login ? QStringLiteral("C: AUTH LOGIN")
                                                                        : QStringLiteral("C: AUTH PLAIN");
    EXPECT_TRUE(transcript.lines().contains(mechanism)) << transcript.lines().join(u'\n').toStdString();
    if (row.rightPassword) {
        EXPECT_EQ(outcome.result, SmtpOutcome::Accepted) << outcome.errorText.toStdString();
        EXPECT_TRUE(peers->waitForMailboxCount(1));
    } else {
        EXPECT_EQ(outcome.result, SmtpOutcome::Failed);
        EXPECT_EQ(outcome.errorCode, MailError::LoginFailed) << outcome.errorText.toStdString();
        // A refused login keeps the server's 535 so the caller can show it, and nothing is
        // delivered.
        EXPECT_EQ(outcome.serverCode, 535);
        EXPECT_EQ(peers->mailboxCount(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Servers, SmtpLogin,
    testing::Values(LoginCase{"StarttlsAuthPlain", LoginCase::Starttls, SmtpAuthMechanism::Plain, true},
                    LoginCase{"StarttlsAuthLogin", LoginCase::Starttls, SmtpAuthMechanism::Login, true},
                    LoginCase{"StarttlsAutomatic", LoginCase::Starttls, SmtpAuthMechanism::Automatic, true},
                    LoginCase{"SmtpsAutomatic", LoginCase::Smtps, SmtpAuthMechanism::Automatic, true},
                    LoginCase{"WrongPasswordPlain", LoginCase::Starttls, SmtpAuthMechanism::Plain, false},
                    LoginCase{"WrongPasswordLoginOverTls", LoginCase::Smtps, SmtpAuthMechanism::Login,
                              false}),
    [](const testing::TestParamInfo<LoginCase> &info) { return std::string(info.param.name); });

// Raises the stop flag as soon as the server invites the message data.
class StopAtData final : public TranscriptSink
{
public:
    explicit StopAtData(std::atomic_bool &stop) : m_stop(stop) {}
    void addLine(const QString &line) override
    {
        // A 354 reply is the server's invitation to send data, so the flag is raised before any of
        // the body goes out.
        if (line.startsWith(QLatin1String("S: 354")))
            m_stop = true;
    }

private:
    // This holds a reference, so the atomic passed in must outlive the sink.
    std::atomic_bool &m_stop;
};

TEST_F(SmtpClientTest, stopFlagEndsTheMessageWithoutDeliveringIt)
{
    std::atomic_bool stop = false;
    StopAtData stopper(stop);
    SmtpClient client(smtpServer(peers->smtpPlainPort), &stopper);
    client.setStopFlag(&stop);

    // Big enough that the data takes many rounds of the transfer loop.
    const QByteArray big = message("stopped", (QByteArray(998, 'x') + "\r\n").repeated(4096));
    // The body has 4096 lines of 998 bytes plus CRLF, about 4 MB, so the stop is seen while the
    // data is still going out.
    const SmtpOutcome stopped = client.send({"sender@example.org", {"member@example.net"}, big});
    EXPECT_EQ(stopped.result, SmtpOutcome::Failed);
    EXPECT_EQ(stopped.errorCode, MailError::Cancelled) << stopped.errorText.toStdString();

    // Still raised: the next message does not start at all.
    EXPECT_EQ(client.send({"sender@example.org", {"member@example.net"}, message("not sent")}).errorCode,
              MailError::Cancelled);

    // Lowering the flag and detaching it restores normal sending. The mailbox then holds only
    // "after", which shows that neither of the stopped messages was delivered.
    stop = false;
    client.setStopFlag(nullptr);
    const SmtpOutcome after = client.send({"sender@example.org", {"member@example.net"}, message("after")});
    EXPECT_EQ(after.result, SmtpOutcome::Accepted) << after.errorText.toStdString();
    ASSERT_TRUE(peers->waitForMailboxCount(1));
    EXPECT_EQ(mailboxSubjects(*peers), QList<QByteArray>{"after"});
}

} // namespace
} // namespace zelt::platform::mail
