// The run report of a remote-management run: the text for each phase of a run, built from the run
// record alone, and the section keys it leaves behind.

#include "engines/remote_management/remote_management_keys.h"
#include "engines/remote_management/run_report.h"
#include "platform/app_state.h"
#include "platform/shared_dictionary.h"
#include "platform/ticks.h"
#include "remote/command_mail_data.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace Qt::StringLiterals;
using namespace zelt::engines::remote_management;
namespace counter = zelt::remote::counter;

namespace zelt::test {
namespace {

// One row of the parameterised report test: a run record to report on, the scheduled-mailings
// setting to install before the report is built, and the exact lines the report must produce.
struct ReportCase
{
    // Printed by PrintTo and used as the suffix of the instantiated test's name, so each row's
    // name must be unique and contain only letters, digits or underscores.
    const char *name;
    // Copied into a SharedDictionary as the run record; counters left out of it appear in the
    // expected lines as 0, e.g. "mailing list removal requests: 0".
    QVariantMap record;
    // Installed as the ScheduledRedidazaStatus setting; in every row where it is false, the
    // scheduled-mailing section reads kDisabled.
    bool scheduledMailings;
    // The report's lines; the text is them joined by line ends.
    QStringList lines;
};

// Lets gtest name a failing row instead of dumping the bytes of its record.
void PrintTo(const ReportCase &row, std::ostream *out)
{
    *out << row.name;
}

// The fake clock reports this tick count, and mailing start ticks are given as offsets from it.
// The expected texts fit 60 ticks a second, shown as minutes:seconds with the remainder dropped:
// 18437 ticks is 307 s, shown as "5:07"; 3599 is "0:59"; 216000 is "60:00"; 119 is "0:01".
constexpr qint64 kNow = 100000;
// Longer than 50 characters, so the report keeps the first 50, which end in "spring plan", and
// appends "...".
const QString kLongSubject = u"Garden club news for May: new members, spring plants and the summer fair"_s;

// Only the subject, size and start tick vary between rows. The recipient counts are fixed at 120
// in total, 37 sent and 2 failed. In the expected lines, sizes below 1048576 bytes are shown in
// kilobytes to two places: 3584 is "3.50 KB", and 1048575 rounds to "1024.00 KB". From 1048576 the
// size is shown in megabytes: 1048576 is "1.00 MB", and 2359296 is "2.25 MB".
QVariantMap mailing(const QString &subject, qint64 size, qint64 startTicks)
{
    return {{Key::Subject, subject},          {Key::RedidazAize, size},
            {Key::StatsRecipientsTotal, 120}, {Key::StatsRecipientsSuccess, 37},
            {Key::StatsRecipientsFailed, 2},  {Key::ScheduledRedidazaStartTime, startTicks}};
}

// Overlays more onto the copy of base key by key; a key present in both takes more's value.
QVariantMap merged(QVariantMap base, const QVariantMap &more)
{
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        base.insert(it.key(), it.value());
    return base;
}

// These lines are compared word for word, so they are shared between rows as constants.
const QString kEmptyInbox = u"No new command mails have been arrived since last execution."_s;
const QString kDisabled = u"Skipped searching for scheduled mailings (feature is disabled)."_s;
// Expected both when the search found nothing (NoScheduledRedidazaFlag) and when
// ScheduledRedidazaSearchAlreadyDoneFlag is set.
const QString kNoDue = u"Searching for scheduled mailings complete... no due mailings found for today."_s;

// Once the mailbox is counted, each expected list ends with two empty strings, because every
// non-empty section ends in a blank line. Sections are separated by one empty line. An
// InboxTotalMessages of -1 drops the inbox section, so such rows start with the scheduled-mailing
// line. With NoScheduledRedidazaFlag set, the mailing block is left out even though the mailing
// keys are present.
const ReportCase kCases[] = {
    {"beforeTheMailboxIsCounted", {{Key::Status, 100}}, true, {u"I'm retrieving incoming command mails."_s}},
    {"emptyMailboxWithTheFeatureOff",
     {{Key::Status, 100}, {Key::InboxTotalMessages, 0}},
     false,
     {kEmptyInbox, QString(), kDisabled, QString(), QString()}},
    {"workedExampleWhileRepliesAreSent",
     {{Key::Status, 201},
      {Key::InboxTotalMessages, 4},
      {Key::InboxMessagesProcessed, 4},
      {counter::RequestSubscriptions, 2},
      {counter::OptInRequests, 1},
      {counter::UnknownMessages, 1},
      {Key::LookingForScheduledRedidazaFlag, true},
      {Key::NoScheduledRedidazaFlag, true},
      {Key::SendingCommandMailRepliesFlag, true},
      {Key::StatsCommandMailsTotal, 4},
      {Key::StatsCommandMailsPending, 1},
      {Key::StatsCommandMailsSuccess, 3}},
     true,
     {u"All command mails have been processed."_s, u"     ...mailing list subscription requests: 2"_s,
      u"     ...mailing list removal requests: 0"_s,
      u"     ...received replies to \"opt\" confirmation requests: 1 Opt-In, 0 Opt-Out"_s,
      u"     ...failed actions: 0 returned mails, 1 mails of unknown type, 0 security alerts"_s, QString(),
      kNoDue, QString(), u"Sending replies to command mails: 1 of 4"_s,
      u"     ...successfully sent messages: 3"_s, u"     ...failed delivery attempts: 0"_s,
      u"     ...messages removed due to expiration: 0"_s, QString(), QString()}},
    {"firstMailBeforeItIsCounted",
     {{Key::Status, 100}, {Key::InboxTotalMessages, 5}},
     false,
     {u"Processing command mail 1 of 5"_s, u"     ...mailing list subscription requests: 0"_s,
      u"     ...mailing list removal requests: 0"_s,
      u"     ...received replies to \"opt\" confirmation requests: 0 Opt-In, 0 Opt-Out"_s,
      u"     ...failed actions: 0 returned mails, 0 mails of unknown type, 0 security alerts"_s, QString(),
      kDisabled, QString(), QString()}},
    {"workedExampleWhileAScheduledMailingIsSent",
     merged({{Key::Status, 251}, {Key::InboxTotalMessages, 0}, {Key::LookingForScheduledRedidazaFlag, true}},
            mailing(kLongSubject, 2359296, kNow - 18437)),
     true,
     {kEmptyInbox, QString(), u"Mailing: Garden club news for May: new members, spring plan... -> 2.25 MB"_s,
      QString(), u"Total number of recipients: 120 | Elapsed time: 5:07"_s,
      u"     ...successfully sent messages: 37"_s, u"     ...failed delivery attempts: 2"_s, QString(),
      QString()}},
    {"shortSubjectInKilobytes",
     merged({{Key::Status, 251}, {Key::InboxTotalMessages, -1}},
            mailing(u"Spring news"_s, 3584, kNow - 3599)),
     false,
     {kDisabled, QString(), u"Mailing: Spring news -> 3.50 KB"_s, QString(),
      u"Total number of recipients: 120 | Elapsed time: 0:59"_s, u"     ...successfully sent messages: 37"_s,
      u"     ...failed delivery attempts: 2"_s, QString(), QString()}},
    {"fiftyCharactersShownWholeAndTheLastKilobyteSize",
     merged({{Key::Status, 251},
             {Key::InboxTotalMessages, -1},
             {Key::ScheduledRedidazaSearchAlreadyDoneFlag, true}},
            mailing(QString(50, u'x'), 1048575, kNow - 216000)),
     true,
     {kNoDue, QString(), u"Mailing: "_s + QString(50, u'x') + u" -> 1024.00 KB"_s, QString(),
      u"Total number of recipients: 120 | Elapsed time: 60:00"_s, u"     ...successfully sent messages: 37"_s,
      u"     ...failed delivery attempts: 2"_s, QString(), QString()}},
    {"fiftyOneCharactersCutAndTheFirstMegabyte",
     merged({{Key::Status, 250}, {Key::InboxTotalMessages, -1}, {Key::LookingForScheduledRedidazaFlag, true}},
            mailing(QString(51, u'y'), 1048576, kNow - 119)),
     true,
     {u"I'm searching for scheduled mailings to send."_s, QString(),
      u"Mailing: "_s + QString(50, u'y') + u"... -> 1.00 MB"_s, QString(),
      u"Total number of recipients: 120 | Elapsed time: 0:01"_s, u"     ...successfully sent messages: 37"_s,
      u"     ...failed delivery attempts: 2"_s, QString(), QString()}},
    {"mailingThatLeftRecipientsOutSaysHowMany",
     merged({{Key::Status, 251}, {Key::InboxTotalMessages, -1}, {Key::StatsRecipientsLeftOut, 3}},
            mailing(u"Spring news"_s, 3584, kNow - 3599)),
     false,
     {kDisabled, QString(), u"Mailing: Spring news -> 3.50 KB"_s, QString(),
      u"Total number of recipients: 120 | Elapsed time: 0:59"_s, u"     ...successfully sent messages: 37"_s,
      u"     ...failed delivery attempts: 2"_s,
      u"3 recipient(s) were left out because they are no longer subscribed."_s, QString(), QString()}},
    {"completeRunTellsTheRecipientsLeftOutOfAllItsMailings",
     {{Key::Status, 89},
      {Key::InboxTotalMessages, -1},
      {Key::TotalScheduledRedidaza, 2},
      {Key::ScheduledRedidazaRecipientsSuccess, 5},
      {Key::ScheduledRedidazaRecipientsFailed, 1},
      {Key::ScheduledRedidazaRecipientsLeftOut, 4}},
     false,
     {kDisabled, QString(), u"2 scheduled mailings processed."_s, u"     ...successfully sent messages: 5"_s,
      u"     ...failed delivery attempts: 1"_s,
      u"4 recipient(s) were left out because they are no longer subscribed."_s, QString(), QString()}},
    {"completeRunCountsItsScheduledMailings",
     merged({{Key::Status, 89}, {Key::InboxTotalMessages, -1}, {Key::TotalScheduledRedidaza, 2}},
            mailing(u"Spring news"_s, 3584, kNow)),
     false,
     {kDisabled, QString(), u"2 scheduled mailings processed."_s, QString(), QString()}},
    {"oneScheduledMailingIsSingular",
     {{Key::Status, 89}, {Key::InboxTotalMessages, -1}, {Key::TotalScheduledRedidaza, 1}},
     false,
     {kDisabled, QString(), u"1 scheduled mailing processed."_s, QString(), QString()}},
    {"noMailingBlockWhenNothingWaited",
     merged({{Key::Status, 251}, {Key::InboxTotalMessages, -1}, {Key::NoScheduledRedidazaFlag, true}},
            mailing(u"Spring news"_s, 3584, kNow)),
     false,
     {kDisabled, QString(), QString()}},
};

// Each row changes the process-wide configuration, so the fixture clears it after every row.
class RunReport : public ::testing::TestWithParam<ReportCase>
{
protected:
    // Without this, the ScheduledRedidazaStatus value installed by one row would still be set for
    // later tests in the same binary.
    void TearDown() override { App::ConfigDetails().reset(); }
};

TEST_P(RunReport, showsThePhaseOfTheRun)
{
    const ReportCase &row = GetParam();
    // The setting lives in App::ConfigDetails and not in the record, so it must be installed
    // before the report is built.
    App::ConfigDetails().reset({{u"ScheduledRedidazaStatus"_s, row.scheduledMailings}});
    platform::ManualTickSource clock(kNow);
    // For this scope, tick reads go to the manual clock, so elapsed times are measured against
    // kNow.
    platform::TickSourceOverride useClock(clock);
    // The report writes its section keys back into this dictionary, and the checks below read them
    // from it.
    platform::SharedDictionary record(row.record);

    const QString report = Mails::GetStatisticsRemoteManagement(record);

    // Comparing line lists lets rows spell out the blank lines as empty strings.
    EXPECT_EQ(report.split(u'\n'), row.lines);
    // The section keys hold the sections of the text just returned, or nothing before the count.
    if (!row.record.contains(Key::InboxTotalMessages)) {
        // Before the mailbox is counted the report is a single line and no section is stored;
        // absence is checked only for the first section key.
        EXPECT_FALSE(record.contains(Key::StatisticsPart1));
        return;
    }
    QString joined;
    // The four sections are checked in order: empty ones are skipped, and each of the others is
    // followed by a blank line. The result must rebuild the returned text exactly, so the keys and
    // the text cannot drift apart.
    for (const QString &key :
         {Key::StatisticsPart1, Key::StatisticsPart2, Key::StatisticsPart3, Key::StatisticsPart4}) {
        // Stops the row at the first missing key instead of comparing against a partial rebuild.
        ASSERT_TRUE(record.contains(key));
        if (!record.text(key).isEmpty())
            joined += record.text(key) + u"\n\n"_s;
    }
    EXPECT_EQ(joined, report);
}

// Names each instance after its row, e.g.
// Phases/RunReport.showsThePhaseOfTheRun/shortSubjectInKilobytes.
INSTANTIATE_TEST_SUITE_P(Phases, RunReport, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace zelt::test
