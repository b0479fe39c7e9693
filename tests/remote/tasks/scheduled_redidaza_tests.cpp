/*
 * Tests the generation of scheduled mailings from the scheduler's Redidaza table into the mail
 * archive. The fixture seeds user profiles and mailings, calls ScheduledRedidazaGenerate with a
 * given current time and previous generation time, then reads the Archive table through a separate
 * connection, so only committed rows count. Two parameterised suites cover yearly "day.month" time
 * codes and the "30" days time code. Other tests check recipient filtering, cancellation, database
 * errors, and the Status value left in the run state.
 */
#include "tasks_fixture.h"

#include "remote/tasks/scheduled_redidaza.h"
#include "storage/date_time.h"
#include "storage/sample_rows.h"

#include <QDateTime>

using namespace Qt::StringLiterals;
using RemoteManagement::ScheduledRedidazaResult;

namespace zelt::test {
namespace {

// Uses EXPECT rather than ASSERT because gtest's ASSERT cannot return a value; unreadable text
// records a failure and yields an invalid QDateTime.
QDateTime at(const QString &text)
{
    const std::optional<QDateTime> moment = storage::parseSqlDateTime(text);
    EXPECT_TRUE(moment.has_value()) << text.toStdString();
    return moment.value_or(QDateTime());
}

struct ArchiveRow
{
    QVariantMap text; // every column but Attachments, as text
    // Read with value() rather than as text, so a binary attachment and the text "None" can be
    // told apart by type.
    QVariant attachments;
};

class ScheduledRedidazaTest : public TasksDatabaseTest
{
protected:
    // Identifier and Subject get the same value, and each body is derived from the subject, e.g.
    // "Christmas" gives "Christmas text" and "Christmas html". Each mailing is committed as soon
    // as it is added.
    void addMailing(const QString &timeCode, const QString &subject, const QVariant &attachments = u"None"_s,
                    const QString &targetList = u"News"_s, const QString &language = u"English"_s)
    {
        ASSERT_TRUE(
            m_databases.scheduler().insertRecord(u"Redidaza"_s, {{u"Identifier"_s, subject},
                                                                 {u"TimeCode"_s, timeCode},
                                                                 {u"Subject"_s, subject},
                                                                 {u"MessageBodyText"_s, subject + u" text"_s},
                                                                 {u"MessageBodyHTML"_s, subject + u" html"_s},
                                                                 {u"Attachments"_s, attachments},
                                                                 {u"TargetList"_s, targetList},
                                                                 {u"Language"_s, language}}))
            << m_databases.scheduler().errorMessage().toStdString();
        ASSERT_TRUE(m_databases.scheduler().commit());
    }

    // The default previous time kNeverDate is the first-generation case that the yearly and days
    // tables exercise; m_run carries the cancellation request in and the Status out.
    ScheduledRedidazaResult generate(const QString &now, const QString &previous = storage::kNeverDate)
    {
        return RemoteManagement::ScheduledRedidazaGenerate(m_databases, m_run, at(now), previous);
    }

    // The archive as another connection sees it: only committed rows count.
    QList<ArchiveRow> archive()
    {
        storage::DatabaseSet reader;
        EXPECT_TRUE(reader.open());
        QList<ArchiveRow> rows;
        // Ordering by rowid returns rows in insertion order, which follows the order in which the
        // mailings were processed.
        for (sql::RecordSet row = reader.mailArchive().select(u"SELECT * FROM Archive ORDER BY rowid"_s);
             !row.eof(); row.next()) {
            ArchiveRow archiveRow;
            // Only Attachments keeps its stored type; every other column goes in through field().
            for (const QString &column : row.columns()) {
                if (column == u"Attachments"_s)
                    archiveRow.attachments = row.value(column);
                else
                    archiveRow.text.insert(column, row.field(column));
            }
            rows.append(archiveRow);
        }
        return rows;
    }

    QStringList pendingBySubject()
    {
        QStringList rows;
        for (const ArchiveRow &row : archive())
            rows.append(row.text.value(u"Subject"_s).toString() + u": "_s +
                        row.text.value(u"RecipientsPending"_s).toString());
        return rows;
    }
};

TEST_F(ScheduledRedidazaTest, writesOnePausedRowPerDueMailing)
{
    // Each profile tests one filter. Only ok@ and optout@ are expected: OPTIN entries, DISABLED
    // and BLOCKED profiles, the Deutsch profile and the MyNews and NewsLetter labels, which are
    // not exactly "News", are all left out.
    addProfile(u"ok@example.org"_s, u"Sports,OK,2024-01-01 10:00:00|News,OK,2024-01-01 10:00:00|"_s);
    addProfile(u"optout@example.org"_s, u"News,OPTOUT,2024-02-01 10:00:00|"_s);
    addProfile(u"optin@example.org"_s, u"News,OPTIN,2024-01-01 10:00:00|"_s);
    addProfile(u"disabled@example.org"_s, u"News,OK,2024-01-01 10:00:00|"_s, u"English"_s, u"DISABLED"_s);
    addProfile(u"blocked@example.org"_s, u"News,OK,2024-01-01 10:00:00|"_s, u"English"_s, u"BLOCKED"_s);
    addProfile(u"german@example.org"_s, u"News,OK,2024-01-01 10:00:00|"_s, u"Deutsch"_s);
    addProfile(u"mynews@example.org"_s, u"MyNews,OK,2024-01-01 10:00:00|"_s);
    addProfile(u"newsletter@example.org"_s, u"NewsLetter,OK,2024-01-01 10:00:00|"_s);
    addProfile(u"OK@example.org"_s, u"News,OK,2024-01-01 10:00:00|"_s); // the same subscriber twice
    commitAll();
    // Of the four mailings, only "Tomorrow" (25.12) is not due on 2023-12-24, so three rows are
    // expected.
    addMailing(u"24.12"_s, u"Christmas"_s);
    addMailing(u"24.12"_s, u"Second"_s, QByteArray("\x00\x01volume", 8));
    addMailing(u"25.12"_s, u"Tomorrow"_s);
    addMailing(u"24.12"_s, u"Lowercase none"_s, u"none"_s);

    ASSERT_EQ(generate(u"2023-12-24 09:30:00"_s), ScheduledRedidazaResult::Completed);

    const QList<ArchiveRow> rows = archive();
    ASSERT_EQ(rows.size(), 3);
    QStringList identifiers;
    for (const ArchiveRow &row : rows) {
        identifiers.append(row.text.value(u"Identifier"_s).toString());
        // Every identifier starts with the generation time followed by " ... ", and the
        // removeDuplicates check below shows the identifiers still differ from row to row.
        EXPECT_TRUE(identifiers.last().startsWith(u"2023-12-24 09:30:00 ... "_s))
            << identifiers.last().toStdString();
    }
    identifiers.removeDuplicates();
    EXPECT_EQ(identifiers.size(), 3);

    QVariantMap expected{
        {u"Identifier"_s, rows.first().text.value(u"Identifier"_s)},
        {u"Subject"_s, u"Christmas"_s},
        {u"MessageBodyText"_s, u"Christmas text"_s},
        {u"MessageBodyHTML"_s, u"Christmas html"_s},
        {u"TargetList"_s, u"News"_s},
        {u"Language"_s, u"English"_s},
        {u"MailsTotal"_s, u"2"_s},
        {u"MailsSent"_s, u"0"_s},
        {u"MailingOrigin"_s, u"SCHEDULER"_s},
        {u"RedidazAtatus"_s, u"PAUSED"_s},
        {u"RecipientsPending"_s, u"ok@example.org|optout@example.org|"_s},
        {u"RecipientsSuccess"_s, QString()},
        {u"RecipientsFailed"_s, QString()},
        {u"AdditionDate"_s, u"2023-12-24 09:30:00"_s},
    };
    // Compares the whole first row. MailsTotal "2" matches the two pending recipients, and
    // AdditionDate is the generation time.
    EXPECT_EQ(rows.at(0).text, expected);
    EXPECT_EQ(rows.at(0).attachments, QVariant(u"None"_s));
    EXPECT_EQ(rows.at(1).text.value(u"Subject"_s), u"Second"_s);
    EXPECT_EQ(rows.at(1).attachments.toByteArray(), QByteArray("\x00\x01volume", 8));
    EXPECT_EQ(rows.at(2).text.value(u"Subject"_s), u"Lowercase none"_s);
    // Lower-case "none" is stored as "None", the same value as the default.
    EXPECT_EQ(rows.at(2).attachments, QVariant(u"None"_s));
    // A successful run leaves no archive transaction open.
    EXPECT_FALSE(m_databases.mailArchive().inTransaction());
}

TEST_F(ScheduledRedidazaTest, nothingToDoWritesNothing)
{
    addProfile(u"optin@example.org"_s, u"News,OPTIN,2024-01-01 10:00:00|"_s);
    commitAll();
    // A run with no mailings at all also completes.
    EXPECT_EQ(generate(u"2023-12-24 09:30:00"_s), ScheduledRedidazaResult::Completed);
    addMailing(u"24.12"_s, u"Christmas"_s); // due, but nobody qualifies
    // The only profile's entry is dated 2024-01-01, after the 2023-12-24 run, so it is not 30 days
    // old.
    addMailing(u"30"_s, u"Thirty days"_s);  // nobody at 30 days
    EXPECT_EQ(generate(u"2023-12-24 09:30:00"_s), ScheduledRedidazaResult::Completed);
    EXPECT_TRUE(archive().isEmpty());
    // Status is only written when a run stops early, as the cancellation and error tests below
    // show.
    EXPECT_FALSE(m_run.contains(u"Status"_s));
}

// When a yearly mailing is due: on its day for a first generation, and once when its date fell after
// the previous generation and up to today, however far the runs drifted.
struct YearlyCase
{
    // Also serves as the test name through PrintTo and the name generator.
    const char *name;
    QString timeCode;
    QString previous;
    QString now;
    bool due;
};

// gtest prints parameters with this overload, so failure output shows the case name instead of raw
// bytes.
void PrintTo(const YearlyCase &row, std::ostream *out)
{
    *out << row.name;
}

// The previous time used by the first-generation cases.
const QString kNever = storage::kNeverDate;

// Examples: in skippedDayCaughtUp, 24.12 falls between 23.12 23:50 and 25.12 00:10, so it is due.
// In dayAlreadyGenerated, the previous run was already on 24.12, so it is not. In
// yearsApartStillOnce, two Decembers pass but one row results. For 29.2 in 2023 and for 31.4,
// nothing is due, because those dates do not exist in that span.
const YearlyCase kYearlyCases[] = {
    {"onItsDay", u"24.12"_s, kNever, u"2023-12-24 10:00:00"_s, true},
    {"onItsDayLateAtNight", u"24.12"_s, kNever, u"2023-12-24 23:59:59"_s, true},
    {"dayBefore", u"24.12"_s, kNever, u"2023-12-23 10:00:00"_s, false},
    {"dayAfter", u"24.12"_s, kNever, u"2023-12-25 00:00:00"_s, false},
    {"leadingZerosCount", u"05.03"_s, kNever, u"2024-03-05 08:00:00"_s, true},
    {"withoutLeadingZeros", u"5.3"_s, kNever, u"2024-03-05 08:00:00"_s, true},
    {"leapDay", u"29.2"_s, kNever, u"2024-02-29 08:00:00"_s, true},
    {"leapDayNotOnFirstOfMarch", u"29.2"_s, kNever, u"2023-03-01 08:00:00"_s, false},
    {"emptyPreviousIsFirst", u"24.12"_s, QString(), u"2023-12-24 10:00:00"_s, true},
    {"unreadablePreviousIsFirst", u"24.12"_s, u"yesterday"_s, u"2023-12-24 10:00:00"_s, true},
    {"skippedDayCaughtUp", u"24.12"_s, u"2023-12-23 23:50:00"_s, u"2023-12-25 00:10:00"_s, true},
    {"dayAlreadyGenerated", u"24.12"_s, u"2023-12-24 10:00:00"_s, u"2023-12-25 10:30:00"_s, false},
    {"generatedEarlierThatDay", u"24.12"_s, u"2023-12-24 00:05:00"_s, u"2023-12-24 23:00:00"_s, false},
    {"runDaysApart", u"24.12"_s, u"2023-12-20 10:00:00"_s, u"2023-12-27 10:00:00"_s, true},
    {"yearsApartStillOnce", u"24.12"_s, u"2021-06-01 10:00:00"_s, u"2023-06-01 10:00:00"_s, true},
    {"leapDayInSpan", u"29.2"_s, u"2024-02-28 12:00:00"_s, u"2024-03-01 12:00:00"_s, true},
    {"leapDayMissingInSpan", u"29.2"_s, u"2023-02-28 12:00:00"_s, u"2023-03-01 12:00:00"_s, false},
    {"neverExistingDate", u"31.4"_s, u"2024-04-29 12:00:00"_s, u"2024-05-02 12:00:00"_s, false},
    {"newYearAcrossSpan", u"1.1"_s, u"2023-12-31 10:00:00"_s, u"2024-01-01 10:05:00"_s, true},
};

class YearlyTest : public ScheduledRedidazaTest, public ::testing::WithParamInterface<YearlyCase>
{
};

TEST_P(YearlyTest, dueOncePerDate)
{
    const YearlyCase &row = GetParam();
    // The entry is dated 2020, so the subscriber qualifies for every date in the table, and only
    // the time code and dates decide the result.
    addProfile(u"ok@example.org"_s, u"News,OK,2020-01-01 10:00:00|"_s);
    commitAll();
    addMailing(row.timeCode, u"Yearly"_s);
    ASSERT_EQ(generate(row.now, row.previous), ScheduledRedidazaResult::Completed);
    EXPECT_EQ(pendingBySubject(), row.due ? QStringList{u"Yearly: ok@example.org|"_s} : QStringList());
}

// The name generator turns each case's name into the instance name, so every name in the table
// must be unique and a valid gtest identifier.
INSTANTIATE_TEST_SUITE_P(Dates, YearlyTest, ::testing::ValuesIn(kYearlyCases),
                         [](const ::testing::TestParamInfo<YearlyCase> &info) {
                             return std::string(info.param.name);
                         });

// When a 30-days mailing reaches a subscriber whose entry is dated 2024-06-01 12:00:00: for a first
// generation while 30 whole days have passed, otherwise once when the 30th day began after the
// previous generation and up to now.
struct DaysCase
{
    const char *name;
    QString previous;
    QString now;
    bool due;
};

void PrintTo(const DaysCase &row, std::ostream *out)
{
    *out << row.name;
}

// The 30th day begins at 2024-07-01 12:00:00. With no previous run, it is due from then until
// 2024-07-02 11:59:59, so an hour short or 31 days is not due. Otherwise the start must be
// strictly after previous: 11:59:59 qualifies, but exactly 12:00:00 or 12:30:00 does not.
const DaysCase kDaysCases[] = {
    {"exactlyThirtyDays", kNever, u"2024-07-01 12:00:00"_s, true},
    {"lastSecondOfTheDay", kNever, u"2024-07-02 11:59:59"_s, true},
    {"anHourShort", kNever, u"2024-07-01 11:00:00"_s, false},
    {"thirtyOneDays", kNever, u"2024-07-02 12:00:00"_s, false},
    {"fellBetweenRuns", u"2024-06-30 13:00:00"_s, u"2024-07-02 14:00:00"_s, true},
    {"fellJustAfterPrevious", u"2024-07-01 11:59:59"_s, u"2024-07-02 12:30:00"_s, true},
    {"fellBeforePrevious", u"2024-07-01 12:30:00"_s, u"2024-07-02 13:00:00"_s, false},
    {"fellAtPrevious", u"2024-07-01 12:00:00"_s, u"2024-07-02 13:00:00"_s, false},
    {"longAfterRunsStopped", u"2024-06-20 08:00:00"_s, u"2024-08-20 08:00:00"_s, true},
    {"notYetFallen", u"2024-06-29 08:00:00"_s, u"2024-06-30 08:00:00"_s, false},
};

class DaysTest : public ScheduledRedidazaTest, public ::testing::WithParamInterface<DaysCase>
{
};

TEST_P(DaysTest, dueOncePerSubscriber)
{
    const DaysCase &row = GetParam();
    addProfile(u"june@example.org"_s, u"News,OK,2024-06-01 12:00:00|"_s);
    // This entry's 30th day, 2024-01-31, lies before every previous time in the table, so this
    // subscriber must never appear. longAfterRunsStopped shows that only the June entry is picked
    // up, even 80 days on.
    addProfile(u"earlier@example.org"_s, u"News,OK,2024-01-01 12:00:00|"_s);
    commitAll();
    addMailing(u"30"_s, u"Thirty days"_s);
    ASSERT_EQ(generate(row.now, row.previous), ScheduledRedidazaResult::Completed);
    EXPECT_EQ(pendingBySubject(), row.due ? QStringList{u"Thirty days: june@example.org|"_s} : QStringList());
}

INSTANTIATE_TEST_SUITE_P(Dates, DaysTest, ::testing::ValuesIn(kDaysCases),
                         [](const ::testing::TestParamInfo<DaysCase> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(ScheduledRedidazaTest, daysCountFromTheEntryOfTheExactList)
{
    // The removal request re-dated the entry: its days count from then.
    addProfile(u"optout@example.org"_s, u"News,OPTOUT,2024-06-01 12:00:00|"_s);
    // The label's own entry counts, not one of a list whose label merely holds it.
    addProfile(u"both@example.org"_s, u"MyNews,OK,2024-06-01 12:00:00|News,OK,2024-05-01 12:00:00|"_s);
    // A malformed date skips the profile and nothing else.
    addProfile(u"broken@example.org"_s, u"News,OK,2024-13-45 12:00:00|"_s);
    // At 2024-07-01 12:30, ok@ and optout@ are 30 days into their News entries. both@'s News entry
    // is 61 days old, broken@ is skipped, and optin@ does not qualify.
    addProfile(u"ok@example.org"_s, u"Sports,OK,2024-06-01 12:00:00|News,OK,2024-06-01 12:00:00|"_s);
    addProfile(u"optin@example.org"_s, u"News,OPTIN,2024-06-01 12:00:00|"_s);
    commitAll();
    addMailing(u"30"_s, u"Thirty days"_s);
    // A time code that is neither "day.month" nor a day count produces no row and no error.
    addMailing(u"abc"_s, u"No rule"_s);
    ASSERT_EQ(generate(u"2024-07-01 12:30:00"_s), ScheduledRedidazaResult::Completed);
    EXPECT_EQ(pendingBySubject(), QStringList{u"Thirty days: optout@example.org|ok@example.org|"_s});
}

TEST_F(ScheduledRedidazaTest, cancellationStopsAfterTheCurrentMailing)
{
    addProfile(u"ok@example.org"_s, u"News,OK,2020-01-01 10:00:00|"_s);
    commitAll();
    addMailing(u"24.12"_s, u"First"_s);
    addMailing(u"24.12"_s, u"Second"_s);
    addMailing(u"24.12"_s, u"Third"_s);
    // The flag is already set before the run, yet the first mailing is still written before the
    // run stops.
    m_run.set(u"UserCancellationRequest"_s, true);

    EXPECT_EQ(generate(u"2023-12-24 09:30:00"_s), ScheduledRedidazaResult::Cancelled);
    // This Status value is what a cancelled run leaves, as checked against 93 for database errors
    // below.
    EXPECT_EQ(m_run.value(u"Status"_s), QVariant(99));
    EXPECT_EQ(pendingBySubject(), QStringList{u"First: ok@example.org|"_s});

    // The next run (the generation date was not recorded) adds only what is missing; the first mailing
    // already went to its subscriber today.
    m_run.reset();
    addProfile(u"late@example.org"_s, u"News,OK,2023-12-24 09:45:00|"_s);
    commitAll();
    EXPECT_EQ(generate(u"2023-12-24 10:00:00"_s), ScheduledRedidazaResult::Completed);
    // "First" now spans two rows: the earlier one for ok@ and a new one holding only late@, while
    // the other mailings each reach both subscribers in one row.
    EXPECT_EQ(pendingBySubject(), (QStringList{u"First: ok@example.org|"_s, u"First: late@example.org|"_s,
                                               u"Second: ok@example.org|late@example.org|"_s,
                                               u"Third: ok@example.org|late@example.org|"_s}));
}

TEST_F(ScheduledRedidazaTest, databaseErrorKeepsCommittedRowsAndStops)
{
    addProfile(u"ok@example.org"_s, u"News,OK,2020-01-01 10:00:00|"_s);
    commitAll();
    addMailing(u"24.12"_s, u"First"_s);
    addMailing(u"24.12"_s, u"Boom"_s);
    addMailing(u"24.12"_s, u"Third"_s);
    // The trigger aborts only the insert of the "Boom" row, which lets the test fail the second
    // mailing while the first succeeds.
    ASSERT_TRUE(m_databases.mailArchive().execute(
        u"CREATE TRIGGER refuse BEFORE INSERT ON Archive WHEN NEW.Subject = 'Boom' "
        "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"_s));
    ASSERT_TRUE(m_databases.mailArchive().commit());

    // The row for "First" stays committed, and "Third" is never written because the run stops at
    // the first failure.
    EXPECT_EQ(generate(u"2023-12-24 09:30:00"_s), ScheduledRedidazaResult::DatabaseError);
    EXPECT_EQ(m_run.value(u"Status"_s), QVariant(93));
    EXPECT_EQ(pendingBySubject(), QStringList{u"First: ok@example.org|"_s});
    EXPECT_FALSE(m_databases.mailArchive().inTransaction());
    const QString line =
        u"RemoteManagement.ScheduledRedidazaGenerate.Run: DB engine error... 19: refused by the test"_s;
    // The error is shown once through the show handler and written to the log with an "Error"
    // level.
    EXPECT_EQ(m_shown, QStringList{line});
    EXPECT_TRUE(logText().contains(u"| Error | "_s + line)) << logText().toStdString();
}

TEST_F(ScheduledRedidazaTest, failedRecipientQueryIsADatabaseError)
{
    commitAll();
    addMailing(u"30"_s, u"Thirty days"_s);
    // Dropping the table makes the recipient query itself fail. This message is reported under the
    // function name without the ".Run" suffix that the insert failure carries.
    ASSERT_TRUE(m_databases.userProfiles().execute(u"DROP TABLE UserProfiles"_s));
    ASSERT_TRUE(m_databases.userProfiles().commit());

    EXPECT_EQ(generate(u"2024-07-01 12:30:00"_s), ScheduledRedidazaResult::DatabaseError);
    EXPECT_EQ(m_run.value(u"Status"_s), QVariant(93));
    EXPECT_EQ(m_shown,
              QStringList{u"RemoteManagement.ScheduledRedidazaGenerate: DB engine error... 1: no such "
                          "table: UserProfiles"_s});
}

} // namespace
} // namespace zelt::test
