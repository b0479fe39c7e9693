// The mailing-delivery engine against a scripted SMTP server that announces PIPELINING: every answered
// message is booked once, every unanswered one stays pending, and the run ends as it would in lock-step.

#include "engine_fixture.h"
#include "scripted_peer.h"
#include "send_test_support.h"

#include "engines/send_mailing/send_mailing_keys.h"
#include "platform/app_state.h"
#include "texts/say_threads.h"

using namespace Qt::StringLiterals;
using namespace zelt::engines::send_mailing;

namespace zelt::test {
namespace {

const QHash<QByteArray, QByteArray> kPipelining{{"EHLO", "250-test\r\n250-PIPELINING\r\n250 8BITMIME"},
                                                {"MAIL", "250 ok"},
                                                {"RCPT", "250 ok"},
                                                {"DATA", "354 go ahead"},
                                                {"RSET", "250 reset"},
                                                {".", "250 queued"}};

const QStringList kFour{u"a@zelt.test"_s, u"b@zelt.test"_s, u"c@zelt.test"_s, u"d@zelt.test"_s};

struct PipelinedCase
{
    const char *name;
    QHash<QByteArray, QByteArray> changes;
    int status;
    const char *pending;
    const char *success;
    const char *failed;
    // Connections the server saw.
    int connections;
    // A line the log must hold.
    const char *logLine = nullptr;
};

void PrintTo(const PipelinedCase &row, std::ostream *out)
{
    *out << row.name;
}

class SendEnginePipelining : public EngineDatabaseTest, public ::testing::WithParamInterface<PipelinedCase>
{
protected:
    // Starts a new mailing to kFour against peer; the identifier of its archive row.
    QString startMailing(ScriptedPeer &peer, SendHarness &harness)
    {
        App::ConfigDetails().set(u"SMTPServerAddress"_s, u"127.0.0.1"_s);
        App::ConfigDetails().set(u"SMTPPort"_s, QString::number(peer.port()));
        for (const QString &address : kFour)
            addProfile(address, u"Member"_s, entry(u"News"_s));
        QString identifier;
        const NewMailing mailing = newsMailing(u"Pipelined"_s, u"Text"_s);
        EXPECT_TRUE(harness.engine.StartNewMailing(mailing, QString(), &identifier));
        return identifier;
    }
};

TEST_P(SendEnginePipelining, booksEveryAnswerOnceAndKeepsTheUnansweredPending)
{
    const PipelinedCase &row = GetParam();
    QHash<QByteArray, QByteArray> script = kPipelining;
    for (auto it = row.changes.cbegin(); it != row.changes.cend(); ++it)
        script.insert(it.key(), it.value());
    ScriptedPeer peer(ScriptedPeer::Scripted, "220 test ESMTP\r\n", script);
    SendWorkerOptions options;
    options.connectTimeoutMs = 1000;
    options.ioTimeoutMs = 1000;
    SendHarness harness(options);
    const QString identifier = startMailing(peer, harness);
    ASSERT_TRUE(harness.finish()) << peer.transcript().join(u'\n').toStdString();

    const std::string dialogue = peer.transcript().join(u'\n').toStdString();
    EXPECT_EQ(harness.value(Key::Status), row.status) << dialogue;
    EXPECT_EQ(archiveField(identifier, u"RecipientsPending"_s), QString::fromLatin1(row.pending)) << dialogue;
    EXPECT_EQ(archiveField(identifier, u"RecipientsSuccess"_s), QString::fromLatin1(row.success)) << dialogue;
    EXPECT_EQ(archiveField(identifier, u"RecipientsFailed"_s), QString::fromLatin1(row.failed)) << dialogue;
    const qsizetype answered = QString::fromLatin1(row.success).count(u'|') + QString::fromLatin1(row.failed).count(u'|');
    EXPECT_EQ(harness.value(Key::StatsRecipientsSuccess) + harness.value(Key::StatsRecipientsFailed), answered);
    EXPECT_EQ(harness.value(Key::StatsRecipientsPending), kFour.size() - answered);
    EXPECT_EQ(peer.connections(), row.connections) << dialogue;
    if (row.status == kStatusSocketError) {
        EXPECT_EQ(harness.view.information.section(u'\n', -1), SayThreads::InfoSocketError());
    }
    if (row.logLine) {
        EXPECT_TRUE(logText().contains(QString::fromUtf8(row.logLine))) << logText().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SendEnginePipelining,
    ::testing::Values(
        PipelinedCase{"AllAccepted", {}, kStatusAllSent, "", "a@zelt.test|b@zelt.test|c@zelt.test|d@zelt.test|", "", 1},
        PipelinedCase{"RecipientRefusedInTheMiddle",
                      {{"RCPT TO:<b@zelt.test>", "550 5.1.1 no such user"}, {"DATA#2", "554 no valid recipients"}},
                      kStatusAllSent,
                      "",
                      "a@zelt.test|c@zelt.test|d@zelt.test|",
                      "b@zelt.test|",
                      1},
        PipelinedCase{"RecipientDeferred4xx",
                      {{"RCPT TO:<c@zelt.test>", "451 4.3.0 try again later"}, {"DATA#3", "503 no recipients"}},
                      kStatusAllSent,
                      "",
                      "a@zelt.test|b@zelt.test|d@zelt.test|",
                      "c@zelt.test|",
                      1},
        PipelinedCase{"RefusedAfterTheEndOfData",
                      {{".#2", "554 5.7.1 message rejected"}},
                      kStatusAllSent,
                      "",
                      "a@zelt.test|c@zelt.test|d@zelt.test|",
                      "b@zelt.test|",
                      1},
        // The end of b's data and c's envelope are out together; the line drops before b is answered.
        PipelinedCase{"DroppedWithAnswersOutstanding",
                      {{".#2", ScriptedPeer::kClose}},
                      kStatusSocketError,
                      "b@zelt.test|c@zelt.test|d@zelt.test|",
                      "a@zelt.test|",
                      "",
                      1},
        // The end of a's data and b's envelope are out together; a is answered, then the server invites
        // data after b's recipient: out of step. a's answer fitted and stands (a is not sent again by a
        // Resume); b's exchange is in doubt, so b stays pending; the log says what the server did.
        PipelinedCase{"MisfitAfterAnAnswer",
                      {{"RCPT#2", "354 go ahead"}},
                      kStatusSocketError,
                      "b@zelt.test|c@zelt.test|d@zelt.test|",
                      "a@zelt.test|",
                      "",
                      1,
                      "| Error | WMain.SocketSendMailing.Error: The server's replies do not match the commands "
                      "sent: to \"RCPT TO:<b@zelt.test>\" it answered \"354 go ahead\""},
        // b is answered, then the line drops before c's envelope is: c never got to its data, so it goes
        // again over a new connection.
        PipelinedCase{"DroppedAfterAnAnswerBeforeTheNextData",
                      {{"MAIL#3", ScriptedPeer::kClose}},
                      kStatusAllSent,
                      "",
                      "a@zelt.test|b@zelt.test|c@zelt.test|d@zelt.test|",
                      "",
                      2}),
    [](const ::testing::TestParamInfo<PipelinedCase> &info) { return std::string(info.param.name); });

class SendEnginePipeliningCancel : public SendEnginePipelining
{
};

TEST_F(SendEnginePipeliningCancel, cancelInTheMiddleOfABatchEndsCancelledWithTheAnsweredBooked)
{
    QHash<QByteArray, QByteArray> script = kPipelining;
    script.insert(".#2", ScriptedPeer::kHold);
    ScriptedPeer peer(ScriptedPeer::Scripted, "220 test ESMTP\r\n", script);
    SendHarness harness;
    const QString identifier = startMailing(peer, harness);
    ASSERT_TRUE(waitUntil([&] { return peer.transcript().count(u"C: ."_s) == 2; }))
        << peer.transcript().join(u'\n').toStdString();

    harness.engine.Cancel();
    ASSERT_TRUE(harness.finish(10000));
    EXPECT_EQ(harness.value(Key::Status), kStatusCancelled);
    EXPECT_EQ(harness.value(Key::StatsRecipientsPending), 3);
    EXPECT_EQ(archiveField(identifier, u"RecipientsSuccess"_s), u"a@zelt.test|"_s);
    EXPECT_EQ(archiveField(identifier, u"RecipientsPending"_s), u"b@zelt.test|c@zelt.test|d@zelt.test|"_s);
    EXPECT_EQ(archiveField(identifier, u"RedidazAtatus"_s), u"PAUSED"_s);
    EXPECT_EQ(harness.view.information.section(u'\n', -1), SayThreads::UserRequestedCancellation());
}

} // namespace
} // namespace zelt::test
