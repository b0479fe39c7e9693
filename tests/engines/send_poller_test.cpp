// The send poller on its own: what each status shows, when it ends a run itself, and how it finishes one.

#include "engine_fixture.h"
#include "send_test_support.h"

#include "engines/send_mailing/mailing_statistics.h"
#include "engines/send_mailing/send_mailing_keys.h"
#include "engines/send_mailing/send_mailing_run.h"
#include "platform/network_status.h"
#include "texts/say1.h"
#include "texts/say_threads.h"

using namespace Qt::StringLiterals;
using namespace zelt::engines::send_mailing;

namespace zelt::test {
namespace {

// Drives SendMailingPoller alone, with no engine or worker. The poller reads the run through a
// getter over the member `run`, so each startRun swaps in the run that the next tick sees. The
// hooks only record their names, in call order, in `calls`.
class SendPollerTest : public EngineDatabaseTest
{
protected:
    // `poller` is declared after run, view and calls, so it is built last. The getter returns
    // whatever `run` holds at each tick, which is a null pointer until startRun is called.
    SendPollerTest() : poller([this] { return run; }, hooks()) {}

    // Apart from `view`, which hands the poller the RecordingView, each hook only appends its own
    // name. The tests compare `calls` as an ordered list, so the order of the poller's hook calls
    // matters.
    SendMailingPollerHooks hooks()
    {
        SendMailingPollerHooks h;
        h.view = [this] { return &view; };
        h.restartTimer = [this] { calls.append(u"restartTimer"_s); };
        h.disableTimer = [this] { calls.append(u"disableTimer"_s); };
        h.clearMailingPage = [this] { calls.append(u"clearMailingPage"_s); };
        h.refreshLists = [this] { calls.append(u"refreshLists"_s); };
        h.startPageStatistics = [this] { calls.append(u"startPageStatistics"_s); };
        return h;
    }

    // A run of source that has chosen `total` recipients and is sending.
    // workerStarted: the run got as far as its worker (false: its start failed before).
    void startRun(const QString &source, int total, int pending, bool workerStarted = true)
    {
        // Success is set to total minus pending, with no failures. For example, total 10 and
        // pending 4 give success 6, which is the bar value the sending test expects for that row.
        run = std::make_shared<SendMailingRun>(std::make_shared<platform::SharedDictionary>(
            QVariantMap{{Key::Status, kStatusInitializing},
                        {Key::Source, source},
                        {Key::Subject, u"News"_s},
                        {Key::StartTime, 0},
                        {Key::StatsRecipientsTotal, total},
                        {Key::StatsRecipientsPending, pending},
                        {Key::StatsRecipientsSuccess, total - pending},
                        {Key::StatsRecipientsFailed, 0}}));
        // Only a non-preview run carries the archive identifier "m1", which matches the row that
        // SendPollerEnd adds with addArchiveRow.
        if (source != Source::Preview)
            run->communication().set(Key::MailArchiveID, u"m1"_s);
        // markSending is what lets a fresh run be shown as sending, even though its dictionary
        // starts at kStatusInitializing. The initialising test writes that status back on purpose.
        run->markSending();
        // Passing false models a start that failed before its worker; the MailingStartFailed row
        // relies on this.
        if (workerStarted)
            run->setWorkerStarted();
    }

    // Only valid after startRun, because it dereferences the current run.
    platform::SharedDictionary &dictionary() { return run->communication(); }

    std::shared_ptr<SendMailingRun> run;
    RecordingView view;
    QStringList calls;
    SendMailingPoller poller;
};

// The first tick has no run at all. After that, a missing status, 0 and 120 are not states the
// poller acts on: nothing is shown, no hook fires and the run stays open.
TEST_F(SendPollerTest, doesNothingWithoutAStatusItKnows)
{
    poller.tick(); // no run at all
    startRun(Source::Preview, 1, 1);
    for (const QVariant &status : {QVariant(), QVariant(0), QVariant(120)}) {
        // A default QVariant stands for a missing key, so the key is removed rather than set.
        if (status.isValid())
            dictionary().set(Key::Status, status);
        else
            dictionary().remove(Key::Status);
        poller.tick();
    }
    EXPECT_TRUE(view.statusText.isEmpty());
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_FALSE(run->isFinished());
}

// While initialising, a pending cancel request is not acted on and the status stays the same. A
// bar maximum of 0 gives a busy bar, and the button, disabled beforehand, is enabled again.
TEST_F(SendPollerTest, whileInitialisingShowsABusyBarAndIgnoresACancelRequest)
{
    startRun(Source::TabMailing, 5, 5);
    dictionary().set(Key::Status, kStatusInitializing);
    dictionary().set(Key::UserCancellationRequest, true);
    view.buttonEnabled = false;
    poller.tick();
    EXPECT_EQ(view.statusText, SayThreads::StatusInitializeMailing());
    EXPECT_EQ(view.barMaximum, 0);
    EXPECT_TRUE(view.buttonEnabled);
    EXPECT_EQ(run->status(), kStatusInitializing);
}

TEST_F(SendPollerTest, whileSendingTheBarCountsAnsweredRecipientsExceptForOneRecipient)
{
    // The bar counts answered recipients (total minus pending) against the total. With a total of
    // 1 or 0 it falls back to a 0/0 busy bar: {1,1} and {0,0} both give 0/0, while {2,0} gives
    // 2/2.
    const struct
    {
        int total;
        int pending;
        int maximum;
        int value;
    } rows[] = {{10, 4, 10, 6}, {1, 1, 0, 0}, {0, 0, 0, 0}, {2, 0, 2, 2}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.total);
        // Each row replaces the run, so no state carries over from the row before it.
        startRun(Source::TabMailing, row.total, row.pending);
        poller.tick();
        EXPECT_EQ(view.statusText, SayThreads::StatusSendingMails());
        EXPECT_EQ(view.barMaximum, row.maximum);
        EXPECT_EQ(view.barValue, row.value);
        EXPECT_EQ(view.information, Mails::GetStatisticsMailing(dictionary()));
        EXPECT_EQ(run->status(), kStatusSending);
    }
}

TEST_F(SendPollerTest, endsASendingRunOnNetworkLossSocketErrorOrCancel)
{
    // A lost network, an SMTP socket error or a cancel request each ends the run. When offline and
    // cancel come together, cancellation wins.
    const struct
    {
        const char *name;
        bool online;
        int smtpStatus;
        bool cancel;
        int status;
    } rows[] = {
        {"offline", false, kSmtpMessageAccepted, false, kStatusSocketError},
        {"socket error", true, kSmtpSocketError, false, kStatusSocketError},
        {"cancel", true, kSmtpMessageAccepted, true, kStatusCancelled},
        {"offline and cancel", false, kSmtpMessageAccepted, true, kStatusCancelled},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        calls.clear();
        // Overrides the network status that the poller sees, for this row only, until the end of
        // the iteration.
        platform::ScopedNetworkStatusOverride network(row.online);
        startRun(Source::Preview, 3, 2);
        dictionary().set(Key::SMTPStatus, row.smtpStatus);
        dictionary().set(Key::UserCancellationRequest, row.cancel);
        poller.tick();
        EXPECT_EQ(run->status(), row.status);
        EXPECT_TRUE(run->stopRequested()) << "the SMTP connection is stopped at once";
        EXPECT_EQ(calls, QStringList{u"restartTimer"_s});
        // The first tick only asks the worker to stop and restarts the timer. The finish, with its
        // hooks and view changes, comes at the second tick.
        EXPECT_FALSE(run->isFinished()) << "the end follows at the next tick";
        poller.tick();
        EXPECT_TRUE(run->isFinished());
    }
}

// Ending with kStatusAllSent is not enough on its own. The run stays open until the SMTP status is
// also kSmtpAllSent, and then a preview run reports its own completion text and calls only
// startPageStatistics and then disableTimer.
TEST_F(SendPollerTest, allSentCountsOnlyWithTheSmtpStatusOfAllSent)
{
    startRun(Source::Preview, 1, 0);
    run->end(kStatusAllSent);
    dictionary().set(Key::SMTPStatus, kSmtpMessageAccepted);
    poller.tick();
    EXPECT_FALSE(run->isFinished());
    dictionary().set(Key::SMTPStatus, kSmtpAllSent);
    poller.tick();
    EXPECT_TRUE(run->isFinished());
    EXPECT_EQ(view.statusText, SayThreads::StatusReady());
    EXPECT_EQ(view.information, SayThreads::InfoMailingPreviewTaskCompleted());
    EXPECT_EQ(calls, (QStringList{u"startPageStatistics"_s, u"disableTimer"_s}));

    // A finished run is left alone.
    poller.tick();
    // A third tick on the finished run adds no hook call, so the count stays at 2.
    EXPECT_EQ(calls.size(), 2);
}

// A run that has ended still has its stop requested, but it is not finished and no hook runs while
// the worker is marked running. The next tick after the worker returns completes the run.
TEST_F(SendPollerTest, finishesOnlyAfterTheWorkerHasReturned)
{
    startRun(Source::Preview, 3, 3);
    run->setWorkerRunning(true);
    run->end(kStatusSocketError);
    poller.tick();
    EXPECT_FALSE(run->isFinished());
    EXPECT_TRUE(run->stopRequested());
    EXPECT_TRUE(calls.isEmpty());
    run->setWorkerRunning(false);
    poller.tick();
    EXPECT_TRUE(run->isFinished());
}

// rowBefore and rowAfter are the RedidazAtatus value of archive row "m1" before and after the
// finish. mailsTotalAfter is its MailsTotal, and `calls` is the expected order of hook calls.
struct EndCase
{
    const char *name;
    QString source;
    int status;
    // Whether the worker gave the row its final state (it cannot when it never ran).
    bool settled;
    const char *rowBefore;
    const char *rowAfter;
    const char *mailsTotalAfter;
    QStringList calls;
    bool workerStarted = true;
};

void PrintTo(const EndCase &row, std::ostream *out)
{
    *out << row.name;
}

class SendPollerEnd : public SendPollerTest, public ::testing::WithParamInterface<EndCase>
{
};

TEST_P(SendPollerEnd, showsTheResultAndRefreshesThePagesAndSettlesOnlyAnUnsettledRow)
{
    const EndCase &row = GetParam();
    addArchiveRow(u"m1"_s, u"a@zelt.test|"_s, u"s@zelt.test|"_s, {}, QString::fromLatin1(row.rowBefore));
    startRun(row.source, 3, 1, row.workerStarted);
    if (row.settled)
        run->setSettled();
    run->end(row.status);
    // AllSent runs get kSmtpAllSent, because the poller finishes them only with that SMTP status.
    // Every other outcome gets a socket error.
    dictionary().set(Key::SMTPStatus, row.status == kStatusAllSent ? kSmtpAllSent : kSmtpSocketError);

    // A run that ended with its worker not running finishes in a single tick. The view is then
    // reset to a 100/0 bar with an enabled "Close" button.
    poller.tick();
    ASSERT_TRUE(run->isFinished());
    EXPECT_EQ(archiveField(u"m1"_s, u"RedidazAtatus"_s), QString::fromLatin1(row.rowAfter));
    EXPECT_EQ(archiveField(u"m1"_s, u"MailsTotal"_s), QString::fromLatin1(row.mailsTotalAfter));
    EXPECT_EQ(calls, row.calls);
    EXPECT_EQ(view.buttonCaption, Say1::Close());
    EXPECT_TRUE(view.buttonEnabled);
    EXPECT_EQ(view.barMaximum, 100);
    EXPECT_EQ(view.barValue, 0);
    const bool success = row.status == kStatusAllSent;
    EXPECT_EQ(view.statusColor, success ? engines::kSuccessColor : engines::kFailureColor);
    EXPECT_EQ(view.statusText, success ? SayThreads::StatusReady() : SayThreads::StatusFailed());
    // The last line of the information text is chosen by outcome: success, then database error,
    // then socket error, and otherwise the cancellation text.
    const QString expected = success                              ? SayThreads::InfoMailingTaskCompleted()
                             : row.status == kStatusDatabaseError ? SayThreads::InfoDatabaseError()
                             : row.status == kStatusSocketError   ? SayThreads::InfoSocketError()
                                                                  : SayThreads::UserRequestedCancellation();
    EXPECT_EQ(view.information.section(u'\n', -1), expected);
}

// The hook order for a mailing-tab run whose worker started but did not succeed.
const QStringList kMailingEnd{u"clearMailingPage"_s, u"refreshLists"_s, u"disableTimer"_s};

// Only a mailing-tab run calls clearMailingPage, and only a success adds startPageStatistics
// before disableTimer. An archive resume refreshes the lists, and a start that failed before its
// worker gets disableTimer alone.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, SendPollerEnd,
    ::testing::Values(
        // A successful run pauses every row still "ACTIVE" (here the one the worker settled as "ACTIVE").
        EndCase{"MailingSucceeded",
                Source::TabMailing,
                kStatusAllSent,
                true,
                "ACTIVE",
                "PAUSED",
                "0",
                {u"clearMailingPage"_s, u"refreshLists"_s, u"startPageStatistics"_s, u"disableTimer"_s}},
        EndCase{"MailingCancelled", Source::TabMailing, kStatusCancelled, true, "PAUSED", "PAUSED", "0",
                kMailingEnd},
        EndCase{"MailingSocketError", Source::TabMailing, kStatusSocketError, true, "OK", "OK", "0",
                kMailingEnd},
        EndCase{"ResumeDatabaseError",
                Source::TabArchive,
                kStatusDatabaseError,
                true,
                "PAUSED",
                "PAUSED",
                "0",
                {u"refreshLists"_s, u"disableTimer"_s}},
        // The worker never ran: the row is recounted and leaves "ACTIVE", and the zero counters of the
        // dictionary cannot make it "OK".
        EndCase{"ResumeWorkerNeverRan",
                Source::TabArchive,
                kStatusDatabaseError,
                false,
                "ACTIVE",
                "PAUSED",
                "2",
                {u"refreshLists"_s, u"disableTimer"_s}},
        // A start that failed before its worker (a staging copy, the archive write) left no row to settle
        // and keeps the composed mailing on its page.
        EndCase{"MailingStartFailed",
                Source::TabMailing,
                kStatusDatabaseError,
                false,
                "OK",
                "OK",
                "0",
                {u"disableTimer"_s},
                false}),
    [](const ::testing::TestParamInfo<EndCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace zelt::test
