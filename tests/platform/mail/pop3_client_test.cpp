/*
 * Tests Pop3Client against the test run's real POP3 server and against one scripted peer.
 * MailPeersTest empties the mailbox and trusts the test CA before each test, and peers->deliver
 * puts raw mails in. The cases cover SASL and APOP logins with right and wrong passwords, TOP
 * returning mail byte for byte with dot-stuffing undone, the one-mebibyte limit on a reply, and
 * pipelined requests answered in order. They also cover how each way of ending a session decides
 * whether marked deletions are committed, checked by a second session through
 * subjectsInNewSession.
 */
#include "mail_test_support.h"
#include "scripted_peer.h"

#include "platform/mail/mail_reader.h"
#include "platform/mail/transcript.h"

#include <algorithm>
#include <functional>
#include <tuple>

namespace zelt::platform::mail {
namespace {

class Pop3ClientTest : public MailPeersTest
{
protected:
    void deliverSubjects(const QList<QByteArray> &subjects)
    {
        // An ASSERT inside this void helper returns only from the helper. The calling test goes on
        // and then fails on its counts.
        for (const QByteArray &subject : subjects)
            ASSERT_FALSE(peers->deliver(message(subject)).isEmpty());
    }

    // Subject of message n in an open session.
    static QByteArray subjectOf(Pop3Client &client, int n)
    {
        // top(n, 0) asks for the headers and no body lines. If it fails, a placeholder that
        // matches no delivered subject makes later comparisons fail visibly.
        const std::optional<QByteArray> head = client.top(n, 0);
        return head ? MailReader::read(*head).rawSubject : QByteArray("(TOP failed)");
    }

    // Subjects in the mailbox as a new session sees them, sorted.
    QList<QByteArray> subjectsInNewSession()
    {
        // A fresh client sees only what earlier sessions committed, not what they merely marked.
        Pop3Client client(pop3Server());
        if (!client.login()) {
            ADD_FAILURE() << client.lastErrorText().toStdString();
            return {};
        }
        QList<QByteArray> subjects;
        // A failed STAT falls back to a default-constructed Pop3Stat instead of ending the helper.
        const int count = client.stat().value_or(Pop3Stat{}).count;
        for (int n = 1; n <= count; ++n)
            subjects.append(subjectOf(client, n));
        // Ends this look-only session without QUIT. It marked nothing, so the mailbox is left as
        // it was.
        client.abort();
        // Sorting makes the result independent of the order in which the server numbers its
        // messages.
        std::sort(subjects.begin(), subjects.end());
        return subjects;
    }
};

struct LoginCase
{
    const char *name;
    bool apop;
    bool rightPassword;
    const char *loginLine; // transcript line that shows which login was used
};

void PrintTo(const LoginCase &c, std::ostream *out)
{
    *out << c.name;
}

// Joins the mail fixture with a LoginCase parameter.
class Pop3Login : public Pop3ClientTest, public testing::WithParamInterface<LoginCase>
{
};

TEST_P(Pop3Login, logsInAndCountsOrReportsTheRefusal)
{
    const LoginCase &row = GetParam();
    deliverSubjects({"one", "two", "three"});
    Pop3Server server = pop3Server(Pop3Security::StartTls, row.apop);
    // Prefixing the real password gives one that is surely different from it.
    if (!row.rightPassword)
        server.password = QStringLiteral("wrong-") + server.password;
    // The collector receives the client's transcript lines, which show which login command was
    // actually sent.
    TranscriptCollector transcript;
    Pop3Client client(server, &transcript);

    const bool loggedIn = client.login();
    // Checked whether or not login succeeds, so a refused login still shows which method was
    // tried.
    EXPECT_TRUE(transcript.lines().contains(QString::fromLatin1(row.loginLine)))
        << transcript.lines().join(u'\n').toStdString();
    if (row.rightPassword) {
        ASSERT_TRUE(loggedIn) << client.lastErrorText().toStdString();
        const std::optional<Pop3Stat> stat = client.stat();
        ASSERT_TRUE(stat.has_value());
        // Exactly the three mails delivered above.
        EXPECT_EQ(stat->count, 3);
        EXPECT_GT(stat->size, 0);
        EXPECT_TRUE(client.quit());
    } else {
        EXPECT_FALSE(loggedIn);
        EXPECT_FALSE(client.isOpen());
        EXPECT_EQ(client.lastError(), MailError::LoginFailed) << client.lastErrorText().toStdString();
    }
}

// In the APOP rows the transcript shows the argument after the user name as "***", not its real
// value.
INSTANTIATE_TEST_SUITE_P(Logins, Pop3Login,
                         testing::Values(LoginCase{"Sasl", false, true, "C: AUTH PLAIN"},
                                         LoginCase{"Apop", true, true, "C: APOP zelt ***"},
                                         LoginCase{"SaslWrongPassword", false, false, "C: AUTH PLAIN"},
                                         LoginCase{"ApopWrongPassword", true, false, "C: APOP zelt ***"}),
                         [](const testing::TestParamInfo<LoginCase> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(Pop3ClientTest, topGivesTheMessageExactlyAsStored)
{
    // An encoded, folded Subject, and lines that travel dot-stuffed.
    const QByteArray subject = "=?UTF-8?B?R3LDvMOfZSBhdXMg?=\r\n =?UTF-8?Q?K=C3=B6ln?=";
    // Body lines that begin with dots: on the wire each gets one extra dot, or the lone "." would
    // end the reply early.
    const QByteArray raw = message(subject, ".\r\n.one dot\r\n..two dots\r\n...\r\nlast\r\n");
    ASSERT_FALSE(peers->deliver(raw).isEmpty());

    Pop3Client client(pop3Server());
    ASSERT_TRUE(client.login()) << client.lastErrorText().toStdString();
    const std::optional<QByteArray> head = client.top(1, 50);
    ASSERT_TRUE(head.has_value()) << client.lastErrorText().toStdString();
    // TOP must undo the stuffing and hand back the mail exactly as delivered.
    EXPECT_EQ(*head, raw);
    EXPECT_EQ(MailReader::read(*head).rawSubject, subject);
}

TEST_F(Pop3ClientTest, topStopsAfterTheRequestedBodyLines)
{
    QByteArray body;
    for (int i = 1; i <= 80; ++i)
        body += "body line " + QByteArray::number(i) + "\r\n";
    const QByteArray raw = message("long", body);
    ASSERT_FALSE(peers->deliver(raw).isEmpty());

    Pop3Client client(pop3Server());
    ASSERT_TRUE(client.login());
    const std::optional<QByteArray> head = client.top(1, 50);
    ASSERT_TRUE(head.has_value());
    EXPECT_EQ(*head, raw.left(raw.indexOf("body line 51\r\n")));
}

TEST_F(Pop3ClientTest, hugeMailIsKeptUpToOneMebibyteAndTheSessionGoesOn)
{
    // Anyone can send a mail whose head alone is megabytes long.
    const QByteArray huge = message(QByteArray(9 * 1024 * 1024, 'x'));
    // The Subject alone is 9 MiB of 'x', so even the head of this mail passes the limit.
    ASSERT_FALSE(peers->deliver(huge).isEmpty());
    deliverSubjects({"after"});

    Pop3Client client(pop3Server());
    ASSERT_TRUE(client.login()) << client.lastErrorText().toStdString();
    const std::optional<QByteArray> head = client.top(1, 50);
    ASSERT_TRUE(head.has_value()) << client.lastErrorText().toStdString();
    // The reply is cut at 1024 * 1024 bytes. The rest is read and dropped, which keeps the session
    // in step for message 2.
    EXPECT_EQ(*head, huge.left(1024 * 1024));
    EXPECT_TRUE(client.isOpen());
    EXPECT_EQ(subjectOf(client, 2), QByteArray("after"));
    EXPECT_TRUE(client.dele(1));
    EXPECT_TRUE(client.quit());
    // The DELE of the huge mail is committed by quit, so only "after" is left.
    EXPECT_EQ(subjectsInNewSession(), QList<QByteArray>{"after"});
}

// Requests sent ahead are answered in order, each reply whole, however long the one before it: the same
// mails as one request at a time, and every DELE among them counts.
TEST_F(Pop3ClientTest, pipelinedRequestsAreAnsweredInOrder)
{
    // Message three is over 3 MiB and message four carries dot-stuffed lines, so the six replies
    // differ in length and framing.
    deliverSubjects({"one", "two"});
    ASSERT_FALSE(peers->deliver(message("three", QByteArray(3 * 1024 * 1024, 'x') + "\r\n")).isEmpty());
    ASSERT_FALSE(peers->deliver(message("four", ".\r\n..stuffed\r\n")).isEmpty());
    deliverSubjects({"five", "six"});

    Pop3Client client(pop3Server());
    ASSERT_TRUE(client.login()) << client.lastErrorText().toStdString();
    // Pipelined requests are only tried when the server advertises PIPELINING.
    ASSERT_TRUE(client.pipelining());
    QList<QByteArray> oneByOne;
    // A first pass, one request at a time, gives the reference replies.
    for (int n = 1; n <= 6; ++n)
        oneByOne.append(client.top(n, 50).value_or("(TOP failed)"));
    // Then twelve requests are sent before any reply is read. Because of &&, a failed TOP request
    // skips its DELE and stops the test.
    for (int n = 1; n <= 6; ++n)
        ASSERT_TRUE(client.requestTop(n, 50) && client.requestDele(n)) << client.lastErrorText().toStdString();
    EXPECT_EQ(client.unreadReplies(), 12);
    QList<QByteArray> pipelined;
    // Replies are read in the order they were sent, alternating TOP and DELE.
    for (int n = 1; n <= 6; ++n) {
        pipelined.append(client.topReply().value_or("(TOP failed)"));
        EXPECT_TRUE(client.deleReply()) << client.lastErrorText().toStdString();
    }
    EXPECT_EQ(pipelined, oneByOne);
    // Message three is cut to the same 1 MiB in the pipelined pass too.
    EXPECT_EQ(pipelined.at(2).size(), 1024 * 1024);
    EXPECT_TRUE(client.quit());
    // Every DELE in the pipeline was committed by quit, so the mailbox is empty.
    EXPECT_TRUE(subjectsInNewSession().isEmpty());
}

// Only CRLF ends a line of a reply: a bare LF inside a mail is its text, so a "." line after it neither
// ends the reply early (the rest would be taken for the replies to the next requests) nor loses its dot.
TEST(Pop3ClientReplies, onlyCrLfEndsALine)
{
    // Inside the first CRLF line "x\n.\n+OK\n+OK\n.line", the bare LFs, the "." and the "+OK" are
    // plain text. The dot of ".line" does not start a line and stays, while "..stuffed" follows a
    // CRLF and loses one dot.
    const QByteArray tricky = "Subject: a\r\n\r\nx\n.\n+OK\n+OK\n.line\r\n..stuffed\r\n";
    // CAPA advertises USER and PIPELINING. TOP 1 and TOP 2 get their own script entries so the two
    // replies can be told apart.
    test::ScriptedPeer peer(test::ScriptedPeer::Scripted, "+OK ready\r\n",
                            {{"CAPA", "+OK\r\nUSER\r\nPIPELINING\r\n."},
                             {"USER", "+OK"},
                             {"PASS", "+OK"},
                             {"STAT", "+OK 2 200"},
                             {"TOP 1", "+OK\r\n" + tricky + "."},
                             {"TOP 2", "+OK\r\nSubject: b\r\n\r\nsecond\r\n."},
                             {"DELE", "+OK marked"},
                             {"QUIT", "+OK bye"}});
    Pop3Server server;
    server.host = QStringLiteral("127.0.0.1");
    server.port = peer.port();
    server.connectTimeoutMs = 3000;
    server.ioTimeoutMs = 3000;
    Pop3Client client(server);
    // On a failed login the peer's transcript is printed as well, to show where the dialogue
    // stopped.
    ASSERT_TRUE(client.login()) << client.lastErrorText().toStdString() << "\n"
                                << peer.transcript().join(u'\n').toStdString();
    ASSERT_TRUE(client.pipelining());
    for (int n = 1; n <= 2; ++n)
        ASSERT_TRUE(client.requestTop(n, 50) && client.requestDele(n));
    // Both TOP requests and both DELE requests were sent before this first read. A reply that
    // ended early would shift every later one.
    EXPECT_EQ(client.topReply().value_or("(failed)"), "Subject: a\r\n\r\nx\n.\n+OK\n+OK\n.line\r\n.stuffed\r\n");
    EXPECT_TRUE(client.deleReply());
    EXPECT_EQ(client.topReply().value_or("(failed)"), "Subject: b\r\n\r\nsecond\r\n");
    EXPECT_TRUE(client.deleReply());
    EXPECT_TRUE(client.quit()) << client.lastErrorText().toStdString();
}

// How a session with message 1 marked for deletion ends.
struct EndingCase
{
    const char *name;
    // Gets the client, with message 1 marked, and the stop flag the client watches.
    std::function<void(Pop3Client &, std::atomic_bool &stop)> end;
    // Whether message 1 must be gone when a new session looks.
    bool deleted;
};

void PrintTo(const EndingCase &c, std::ostream *out)
{
    *out << c.name;
}

// Every ending also over TLS, where cutting the line has to get past the TLS layer too.
class Pop3SessionEnd : public Pop3ClientTest,
                       public testing::WithParamInterface<std::tuple<EndingCase, Pop3Security>>
{
};

TEST_P(Pop3SessionEnd, commitsDeletionsOnlyThroughQuit)
{
    // The ending comes from the first tuple element and the connection security from the second.
    const EndingCase &row = std::get<0>(GetParam());
    deliverSubjects({"alpha", "beta", "gamma"});
    // The flag is handed to the client before login. Only the StopFlag row sets it.
    std::atomic_bool stop = false;
    QByteArray marked;
    {
        Pop3Client client(pop3Server(std::get<1>(GetParam())));
        client.setStopFlag(&stop);
        ASSERT_TRUE(client.login()) << client.lastErrorText().toStdString();
        // The subject of message 1 is recorded, because the server's numbering is not assumed to
        // follow delivery order.
        marked = subjectOf(client, 1);
        ASSERT_TRUE(client.dele(1)) << client.lastErrorText().toStdString();
        row.end(client, stop);
    }
    QList<QByteArray> expected{"alpha", "beta", "gamma"};
    // When the mark was committed, exactly that one subject disappears.
    if (row.deleted)
        expected.removeOne(marked);
    EXPECT_EQ(subjectsInNewSession(), expected);
}

// Eleven endings, each over StartTls and over implicit TLS: twenty-two tests.
INSTANTIATE_TEST_SUITE_P(Endings, Pop3SessionEnd,
                         testing::Combine(testing::Values(EndingCase{"Quit",
                                                                     [](Pop3Client &c, std::atomic_bool &) {
                                                                         EXPECT_TRUE(c.quit());
                                                                     },
                                                                     true},
                                                          EndingCase{"RsetThenQuit",
                                                                     [](Pop3Client &c, std::atomic_bool &) {
                                                                         EXPECT_TRUE(c.rset());
                                                                         EXPECT_TRUE(c.quit());
                                                                     },
                                                                     false},
                                                          EndingCase{"Abort",
                                                                     [](Pop3Client &c, std::atomic_bool &) {
                                                                         c.abort();
                                                                     },
                                                                     false},
                                                          EndingCase{"Destructor",
                                                                     [](Pop3Client &, std::atomic_bool &) {},
                                                                     false},
                                                          EndingCase{
                                                              "RefusedCommand",
                                                              [](Pop3Client &c, std::atomic_bool &) {
                                                                  // DELE of a message that does not exist is refused.
                                                                  // The refusal closes the session, so the mark on
                                                                  // message 1 is never committed. lastError stays None
                                                                  // and the server's line goes to lastServerError.
                                                                  EXPECT_FALSE(c.dele(99));
                                                                  EXPECT_FALSE(c.isOpen());
                                                                  EXPECT_EQ(c.lastError(), MailError::None);
                                                                  EXPECT_TRUE(c.lastServerError().startsWith(
                                                                      QLatin1String("-ERR")))
                                                                      << c.lastServerError().toStdString();
                                                              },
                                                              false},
                                                          EndingCase{"RefusedTop",
                                                                     [](Pop3Client &c, std::atomic_bool &) {
                                                                         // A refused TOP must also end without committing the
                                                                         // mark on message 1, since this row expects no
                                                                         // deletion.
                                                                         EXPECT_FALSE(c.top(99).has_value());
                                                                         EXPECT_TRUE(
                                                                             c.lastServerError().startsWith(
                                                                                 QLatin1String("-ERR")));
                                                                     },
                                                                     false},
                                                          // The next four ask ahead: the peer takes
                                                          // pipelined commands.
                                                          EndingCase{"QuitWithRepliesUnread",
                                                                     [](Pop3Client &c, std::atomic_bool &) {
                                                                         ASSERT_TRUE(c.pipelining());
                                                                         EXPECT_TRUE(c.requestTop(2));
                                                                         EXPECT_TRUE(c.requestDele(2));
                                                                         // QUIT with two replies still unread fails and
                                                                         // closes the line, so neither the mark on message 1
                                                                         // nor DELE 2 counts.
                                                                         EXPECT_FALSE(c.quit());
                                                                         EXPECT_FALSE(c.isOpen());
                                                                     },
                                                                     false},
                                                          EndingCase{
                                                              "RefusedInAPipeline",
                                                              [](Pop3Client &c, std::atomic_bool &) {
                                                                  ASSERT_TRUE(c.pipelining());
                                                                  // TOP 99 is refused in the middle of the pipeline,
                                                                  // and DELE 3 was sent after it.
                                                                  EXPECT_TRUE(c.requestTop(2) && c.requestDele(2) &&
                                                                              c.requestTop(99) && c.requestDele(3));
                                                                  EXPECT_TRUE(c.topReply().has_value());
                                                                  EXPECT_TRUE(c.deleReply());
                                                                  // The refused TOP yields no value and closes the
                                                                  // session.
                                                                  EXPECT_FALSE(c.topReply().has_value());
                                                                  EXPECT_TRUE(c.lastServerError().startsWith(
                                                                      QLatin1String("-ERR")));
                                                                  EXPECT_FALSE(c.isOpen());
                                                                  // The reply to DELE 3, queued behind the refusal,
                                                                  // can no longer be read.
                                                                  EXPECT_FALSE(c.deleReply());
                                                              },
                                                              false},
                                                          EndingCase{"UnreadRepliesAreReadFirst",
                                                                     [](Pop3Client &c, std::atomic_bool &) {
                                                                         ASSERT_TRUE(c.pipelining());
                                                                         EXPECT_TRUE(c.requestTop(2));
                                                                         // Message 1 is marked: two remain.
                                                                         EXPECT_EQ(c.stat().value_or(Pop3Stat{}).count,
                                                                                   2);
                                                                         // stat read the outstanding TOP reply and dropped it
                                                                         // before taking its own, so nothing is left unread
                                                                         // and quit can commit.
                                                                         EXPECT_EQ(c.unreadReplies(), 0);
                                                                         EXPECT_TRUE(c.quit());
                                                                     },
                                                                     true},
                                                          EndingCase{"DroppedDeleWithholdsQuit",
                                                                     [](Pop3Client &c, std::atomic_bool &) {
                                                                         ASSERT_TRUE(c.pipelining());
                                                                         EXPECT_TRUE(c.requestTop(2) &&
                                                                                     c.requestDele(2));
                                                                         // stat read the DELE 2 reply the caller never looked
                                                                         // at. The count of 1 shows the server did mark
                                                                         // message 2, yet quit is withheld and neither mark
                                                                         // counts.
                                                                         EXPECT_EQ(c.stat().value_or(Pop3Stat{}).count,
                                                                                   1);
                                                                         EXPECT_FALSE(c.quit());
                                                                     },
                                                                     false},
                                                          EndingCase{
                                                              "StopFlag",
                                                              [](Pop3Client &c, std::atomic_bool &stop) {
                                                                  // The flag is raised mid-session. The next command
                                                                  // must fail with Cancelled and close the session.
                                                                  stop = true;
                                                                  EXPECT_FALSE(c.stat().has_value());
                                                                  EXPECT_EQ(c.lastError(),
                                                                            MailError::Cancelled);
                                                                  EXPECT_FALSE(c.isOpen());
                                                              },
                                                              false}),
                                          testing::Values(Pop3Security::StartTls, Pop3Security::Implicit)),
                         [](const testing::TestParamInfo<std::tuple<EndingCase, Pop3Security>> &info) {
                             // Implicit TLS rows get "OverTls" appended, so each ending keeps a
                             // distinct name for both security modes.
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Pop3Security::Implicit ? "OverTls" : "");
                         });

} // namespace
} // namespace zelt::platform::mail
