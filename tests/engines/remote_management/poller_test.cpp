// The run poller on its own: the progress window of a run, the checks while a run sends, and each
// ending with what it leaves in the databases and asks of the main window.

#include "remote_fixture.h"

#include "engines/engine_registry.h"
#include "engines/remote_management/remote_management_keys.h"
#include "engines/remote_management/remote_management_run.h"
#include "platform/network_status.h"
#include "platform/ticks.h"
#include "storage/databases.h"
#include "storage/sample_rows.h"
#include "storage/sql/connection.h"
#include "texts/say1.h"
#include "texts/say_threads.h"

using namespace Qt::StringLiterals;
using namespace zelt::engines::remote_management;

namespace zelt::test {
namespace {

// A run without worker, polled by a poller whose hooks are recorded.
class PollerTest : public RemoteManagementTest
{
protected:
    // Builds a new run and a poller over it. Each hook appends its name to calls, so tests can
    // compare which hooks ran and in what order; view and schedulerCommunication hand the poller
    // the fixture's RecordingView and dictionary.
    void SetUp() override
    {
        RemoteManagementTest::SetUp();
        run = std::make_shared<RemoteManagementRun>();
        RemoteManagementPollerHooks hooks;
        hooks.createWindow = [this](bool automatic) {
            calls.append(automatic ? u"createWindow(automatic)"_s : u"createWindow(manual)"_s);
        };
        hooks.view = [this] { return &view; };
        hooks.refreshLists = [this] { calls.append(u"refreshLists"_s); };
        hooks.enableStartButton = [this] { calls.append(u"enableStartButton"_s); };
        hooks.startPageStatistics = [this] { calls.append(u"startPageStatistics"_s); };
        hooks.disableTimer = [this] { calls.append(u"disableTimer"_s); };
        hooks.enableScheduler = [this] { calls.append(u"enableScheduler"_s); };
        hooks.schedulerCommunication = [this] { return scheduler; };
        // The poller gets the run through a lambda over the member rather than the pointer itself,
        // so it reads whatever run holds at each call.
        poller = std::make_unique<RemoteManagementPoller>([this] { return run; }, hooks);
    }

    // Writes each key into the run's record one by one; QVariantMap iterates in key order.
    void set(const QVariantMap &values)
    {
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            run->record().set(it.key(), it.value());
    }

    std::shared_ptr<RemoteManagementRun> run;
    std::unique_ptr<RemoteManagementPoller> poller;
    RecordingView view;
    QStringList calls;
    // Shared with the poller through schedulerCommunication; the ending tests read LastExecution
    // from it.
    std::shared_ptr<platform::SharedDictionary> scheduler = std::make_shared<platform::SharedDictionary>();
};

TEST_F(PollerTest, makesTheWindowOnceAtTheFirstTickAndWaitsForTheWorker)
{
    set({{Key::Status, kStatusArmed}, {Key::AutoExecutionFlag, true}});
    // With AutoExecutionFlag set, the window is asked for as automatic.
    poller->tick();
    // A second tick at the same status must not make another window, so calls holds one entry.
    poller->tick();
    EXPECT_EQ(calls, QStringList{u"createWindow(automatic)"_s});
    EXPECT_TRUE(view.statusText.isEmpty()); // status 0: only the window, with its laid-out texts

    set({{Key::Status, kStatusIntake}});
    // The intake status fills the status and information texts and sets a bar maximum of 0, and no
    // further hook runs.
    poller->tick();
    EXPECT_EQ(view.statusText, SayThreads::StatusRemoteManagementStep1());
    EXPECT_EQ(view.barMaximum, 0);
    EXPECT_EQ(view.information, SayThreads::InfoRemoteManagementRetrievingMails());
    EXPECT_EQ(calls.size(), 1);
}

// One tick's input and its result: the run's status, the network state, the SMTP status and
// whether the user asked to cancel, then the status expected after the tick.
struct SendingCheckCase
{
    const char *name;
    int status;
    bool network;
    int smtpStatus;
    bool cancel;
    int expected;
};

// gtest prints a failing parameter by its name alone.
void PrintTo(const SendingCheckCase &row, std::ostream *out)
{
    *out << row.name;
}

class SendingChecks : public PollerTest, public ::testing::WithParamInterface<SendingCheckCase>
{
};

TEST_P(SendingChecks, turnFailuresAndCancelIntoAnEnd)
{
    const SendingCheckCase &row = GetParam();
    // Makes the platform report the row's network state until the test ends.
    platform::ScopedNetworkStatusOverride network(row.network);
    set({{Key::Status, row.status},
         {Key::InboxTotalMessages, 0},
         {Key::SMTPStatus, row.smtpStatus},
         {Key::UserCancellationRequest, row.cancel},
         {Key::StatsCommandMailsTotal, 4},
         {Key::StatsCommandMailsPending, 1},
         {Key::StatsRecipientsTotal, 1},
         {Key::StatsRecipientsPending, 1}});
    run->setWorkerRunning(true); // an end only stops the worker; the ending waits for it

    poller->tick();

    EXPECT_EQ(run->status(), row.expected);
    // A changed status comes with a stop request; a kept status comes with none.
    EXPECT_EQ(run->stopRequested(), row.expected != row.status);
    // The worker is still marked running, so the run stays unfinished whatever the status.
    EXPECT_FALSE(run->isFinished());
    // One message shows a busy bar.
    EXPECT_EQ(view.barMaximum, row.status == kStatusSendingReplies ? 4 : 0);
    // 4 command mails with 1 pending put the bar at 4 - 1 = 3 of 4.
    EXPECT_EQ(view.barValue, row.status == kStatusSendingReplies ? 3 : 0);
}

// In the replies rows, a cancel outranks a lost network, and with the network up an SMTP status of
// kSmtpFailed still ends as a network error.
INSTANTIATE_TEST_SUITE_P(
    Statuses, SendingChecks,
    ::testing::Values(SendingCheckCase{"repliesGoOn", kStatusSendingReplies, true, kSmtpMessageAccepted,
                                       false, kStatusSendingReplies},
                      SendingCheckCase{"repliesLoseTheNetwork", kStatusSendingReplies, false, kSmtpConnected,
                                       false, kStatusNetworkError},
                      SendingCheckCase{"repliesSocketFailed", kStatusSendingReplies, true, kSmtpFailed, false,
                                       kStatusNetworkError},
                      SendingCheckCase{"repliesCancelWinsOverTheNetwork", kStatusSendingReplies, false,
                                       kSmtpConnected, true, kStatusCancelled},
                      SendingCheckCase{"mailingCancelled", kStatusSendingScheduled, true, kSmtpConnected,
                                       true, kStatusCancelled},
                      SendingCheckCase{"mailingLosesTheNetwork", kStatusSendingScheduled, false,
                                       kSmtpConnected, false, kStatusNetworkError}),
    [](const auto &info) { return std::string(info.param.name); });

// The inputs are the record's values, whether a generation moment is set and the archive row's
// pending list. The rest is what the ending must leave in the window, in the Statistics dates, in
// the archive row's status and in the late profile.
struct EndingCase
{
    const char *name;
    QVariantMap record;
    bool generated;
    // What the run's archive row "A" holds as pending recipients and its status before the ending.
    const char *pending;
    // Expected.
    bool finished;
    const char *information;
    bool runDate;
    bool generationDate;
    const char *rowStatus;
    bool cleanedUp;
};

void PrintTo(const EndingCase &row, std::ostream *out)
{
    *out << row.name;
}

// Parsed into the run's generation moment and expected back in Statistics as the same text, so the
// stored format must match the one parsed here.
const char *const kGeneration = "2026-03-04 05:06:07";

class Endings : public PollerTest, public ::testing::WithParamInterface<EndingCase>
{
};

TEST_P(Endings, settleTheRunOnce)
{
    const EndingCase &row = GetParam();
    // A profile whose opt-in has waited beyond the validity period: the clean-up after success drops it.
    addProfile(u"late@zelt.test"_s, u"Late"_s, u"Newsletter,OPTIN,2001-01-01 10:00:00|"_s);
    // Archive row "A" starts ACTIVE, with the row's pending list and one recipient already done.
    addArchiveRow(u"A"_s, QString::fromLatin1(row.pending), u"done@zelt.test|"_s, QString(), u"ACTIVE"_s);
    set(row.record);
    if (row.generated)
        run->setGenerationMoment(
            QDateTime::fromString(QString::fromLatin1(kGeneration), u"yyyy-MM-dd HH:mm:ss"_s));
    // Marks the engine active so the test can see the ending switch it off.
    engines::EngineRegistry::instance().setActive(engines::EngineMember::TimerThreadRemoteManagement, true);
    // A fixed tick of 4242, which the ending stores as the scheduler's LastExecution.
    platform::ManualTickSource clock(4242);
    platform::TickSourceOverride useClock(clock);

    poller->tick();
    // The second tick shows that the ending runs once; otherwise its hooks would be recorded
    // twice.
    poller->tick();

    EXPECT_EQ(run->isFinished(), row.finished);
    if (!row.finished) {
        // An unfinished run has only made its window.
        EXPECT_EQ(calls, QStringList{u"createWindow(manual)"_s});
        return;
    }
    // Success is read from the status the ending left, not from the row.
    const bool success = run->status() == kStatusComplete;
    EXPECT_EQ(view.statusText, success ? SayThreads::StatusReady() : SayThreads::StatusFailed());
    EXPECT_EQ(view.statusColor, success ? engines::kSuccessColor : engines::kFailureColor);
    EXPECT_EQ(view.information, QString::fromUtf8(row.information));
    EXPECT_EQ(view.buttonCaption, Say1::Close());
    EXPECT_TRUE(view.buttonEnabled);
    EXPECT_EQ(view.barMaximum, 100);

    EXPECT_EQ(statistics(u"LastRemoteManagementExecutionDate"_s) != storage::kNeverDate, row.runDate);
    // Written only after a generation; otherwise the column keeps kNeverDate.
    EXPECT_EQ(statistics(u"LastScheduledRedidazaExecutionDate"_s),
              row.generationDate ? QString::fromLatin1(kGeneration) : storage::kNeverDate);
    EXPECT_EQ(archiveField(u"A"_s, u"RedidazAtatus"_s), QString::fromLatin1(row.rowStatus));
    // True means the clean-up removed the late opt-in entry.
    EXPECT_EQ(subscriptions(u"late@zelt.test"_s).isEmpty(), row.cleanedUp);

    // The order of the hooks at an ending; startPageStatistics runs only after success.
    QStringList expectedCalls{u"createWindow(manual)"_s, u"refreshLists"_s, u"enableStartButton"_s};
    if (success)
        expectedCalls.append(u"startPageStatistics"_s);
    expectedCalls += {u"disableTimer"_s, u"enableScheduler"_s};
    EXPECT_EQ(calls, expectedCalls);
    EXPECT_EQ(scheduler->integer(Key::LastExecution), 4242);
    EXPECT_FALSE(
        engines::EngineRegistry::instance().isActive(engines::EngineMember::TimerThreadRemoteManagement));
}

const QString kCompleted = u"Remote management successfully completed."_s;

// Rows with the same status differ in what else they carry. SMTP status 20 instead of 30 keeps the
// run from ending. Recipients still pending after a generation leave the archive row PAUSED, and
// none left marks it OK. The error endings write no run date and leave the row ACTIVE, while a
// cancel pauses it.
INSTANTIATE_TEST_SUITE_P(
    Statuses, Endings,
    ::testing::Values(
        EndingCase{"completion",
                   {{Key::Status, 89}, {Key::SMTPStatus, 30}},
                   false,
                   "",
                   true,
                   "I'm retrieving incoming command mails.Remote management successfully completed.",
                   true,
                   false,
                   "PAUSED", // the archive state clearance: nothing may stay "ACTIVE"
                   true},
        EndingCase{"completionWaitsForEverythingSent",
                   {{Key::Status, 89}, {Key::SMTPStatus, 20}},
                   false,
                   "",
                   false,
                   "",
                   false,
                   false,
                   "ACTIVE",
                   false},
        EndingCase{"completionAfterAGenerationWithRecipientsLeft",
                   {{Key::Status, 89},
                    {Key::SMTPStatus, 30},
                    {Key::InboxTotalMessages, 0},
                    {Key::ScheduledRedidazaSearchCompleteFlag, true},
                    {Key::MailArchiveID, u"A"_s},
                    {Key::StatsRecipientsPending, 1}},
                   true,
                   "left@zelt.test|",
                   true,
                   "No new command mails have been arrived since last execution.\n\nSkipped searching for "
                   "scheduled mailings (feature is disabled).\n\nRemote management successfully completed.",
                   true,
                   true,
                   "PAUSED",
                   true},
        EndingCase{"completionOfAFullyAnsweredMailing",
                   {{Key::Status, 89},
                    {Key::SMTPStatus, 30},
                    {Key::MailArchiveID, u"A"_s},
                    {Key::StatsRecipientsPending, 0}},
                   false,
                   "",
                   true,
                   "I'm retrieving incoming command mails.Remote management successfully completed.",
                   true,
                   false,
                   "OK",
                   true},
        EndingCase{
            "databaseError",
            {{Key::Status, 93}},
            false,
            "",
            true,
            "I'm retrieving incoming command mails.Unfortunately the task could not be completed due to a "
            "database error.",
            false,
            false,
            "ACTIVE",
            false},
        EndingCase{
            "networkErrorAfterAGeneration",
            {{Key::Status, 94}, {Key::SMTPStatus, -1}, {Key::ScheduledRedidazaSearchCompleteFlag, true}},
            true,
            "",
            true,
            "I'm retrieving incoming command mails.A network error occurred. Please check your network "
            "connection and mail server settings.",
            false,
            true,
            "ACTIVE",
            false},
        EndingCase{"cancelWhileAMailingWasSent",
                   {{Key::Status, 99}, {Key::MailArchiveID, u"A"_s}, {Key::StatsRecipientsPending, 3}},
                   false,
                   "a@zelt.test|b@zelt.test|c@zelt.test|",
                   true,
                   "I'm retrieving incoming command mails.This task has been cancelled upon your request.",
                   false,
                   false,
                   "PAUSED",
                   false}),
    [](const auto &info) { return std::string(info.param.name); });

// When no Statistics row exists, the ending inserts one: afterwards there is one row, holding a
// run date and no generation date.
TEST_F(PollerTest, recordsTheRunDateWhenTheStatisticsRowIsMissing)
{
    ASSERT_TRUE(App::DBScheduler().execute(u"DELETE FROM Statistics"_s));
    ASSERT_TRUE(App::DBScheduler().commit());
    set({{Key::Status, 89}, {Key::SMTPStatus, 30}});

    poller->tick();

    EXPECT_TRUE(run->isFinished());
    EXPECT_EQ(App::DBScheduler().count(u"SELECT COUNT(*) FROM Statistics"_s), 1);
    EXPECT_NE(statistics(u"LastRemoteManagementExecutionDate"_s), storage::kNeverDate);
    EXPECT_EQ(statistics(u"LastScheduledRedidazaExecutionDate"_s), storage::kNeverDate);
}

const QString kRetrieving = u"I'm retrieving incoming command mails."_s;

TEST_F(PollerTest, endsTheRunEvenWhenItsDateCannotBeWritten)
{
    // The trigger aborts every update of Statistics, so writing the run date fails.
    ASSERT_TRUE(App::DBScheduler().execute(u"CREATE TRIGGER Full BEFORE UPDATE ON Statistics "
                                           u"BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"_s));
    ASSERT_TRUE(App::DBScheduler().commit());
    set({{Key::Status, 89}, {Key::SMTPStatus, 30}});

    poller->tick();

    EXPECT_TRUE(run->isFinished());
    // Despite the failed write, the ending still reaches the main window's hooks, logs the engine
    // error and shows one message.
    EXPECT_TRUE(calls.contains(u"enableScheduler"_s));
    EXPECT_TRUE(logText().contains(u"WMain.TimerThreadRemoteManagement.Action: DB engine error... "_s));
    ASSERT_EQ(m_shown.size(), 1);
    EXPECT_EQ(statistics(u"LastRemoteManagementExecutionDate"_s), storage::kNeverDate);
    // The run did its work, but its ending could not write: no success is shown.
    EXPECT_EQ(view.statusText, SayThreads::StatusFailed());
    EXPECT_EQ(view.information, kRetrieving + SayThreads::InfoDatabaseError());
}

// A status the poller does not know neither ends the run nor writes any text.
TEST_F(PollerTest, leavesAnUnknownStatusAlone)
{
    set({{Key::Status, 110}, {Key::InboxTotalMessages, 0}});
    poller->tick();
    EXPECT_FALSE(run->isFinished());
    EXPECT_TRUE(view.statusText.isEmpty());
    EXPECT_TRUE(view.information.isEmpty());
}

} // namespace
} // namespace zelt::test
