/*
 * Checks the rows the record pages are filled with, built from rows stored through the fixture's
 * helpers: each cell's text, tag, sort key, colour and centring for profiles, archived and
 * scheduled mailings, lists, languages and templates. A fixed locale makes the expected date texts
 * computable in the test. Further tests check that a row built from one record's values equals the
 * refilled row, how dateRuleSortKey orders yearly dates against day counts, that a failing SELECT
 * reports the engine's error, and that a large profiles table read in parallel parts yields the
 * same rows, in the same order, as one plain scan.
 */
#include "contents_fixture.h"

#include "storage/contents/page_rows.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>

using namespace Qt::StringLiterals;
using zelt::storage::contents::ListCell;
using zelt::storage::contents::ListRow;
using zelt::storage::contents::PageRows;
using zelt::storage::contents::rgb;

namespace {

// A fixed US English locale, so the expected day and time texts do not depend on the machine
// running the tests.
const QLocale kLocale(QLocale::English, QLocale::UnitedStates);

class PageRowsTest : public zelt::test::ContentsDatabases
{
};

// One stored profile, and the state, name and subscriptions cells the profile list shows for it.
struct ProfileCase
{
    const char *why;
    QString status;
    QVariant deliverability;
    QString firstName, lastName, subscribedLists;
    QString stateText;
    // The state cell's tag is the score as text for an active profile and -1 otherwise; the sort
    // key must be the same number, so disabled and blocked profiles sort below any score.
    QVariant stateTag;
    quint32 stateColor;
    QString nameText;
    QString subscriptionsText;
};

TEST_F(PageRowsTest, aProfileRowShowsStateScoreNameAndSubscriptions)
{
    // Colours by score: 100 and 85 blue, 71 lighter blue, 70 green, 45 yellow, 31 light red, 30
    // red, so 70 and 30 fall into the lower band. The name joins first and last name with a space
    // that stays when the last is empty ("A ") but not when the first is. An entry with an empty
    // date is left out, and "|" alone shows nothing.
    const ProfileCase cases[] = {
        {"active, well reachable",
         u"OK"_s,
         85,
         u"A"_s,
         u"B"_s,
         {},
         u"OK 85°"_s,
         u"85"_s,
         rgb(22, 62, 255),
         u"A B"_s,
         {}},
        {"new profile", u"OK"_s, 100, {}, u"B"_s, {}, u"OK 100°"_s, u"100"_s, rgb(22, 62, 255), u"B"_s, {}},
        {"above 70", u"OK"_s, 71, u"A"_s, {}, {}, u"OK 71°"_s, u"71"_s, rgb(120, 152, 255), u"A "_s, {}},
        {"exactly 70", u"OK"_s, 70, {}, {}, {}, u"OK 70°"_s, u"70"_s, rgb(0, 194, 144), {}, {}},
        {"above 40", u"OK"_s, 45, {}, {}, {}, u"OK 45°"_s, u"45"_s, rgb(255, 232, 64), {}, {}},
        {"above 30", u"OK"_s, 31, {}, {}, {}, u"OK 31°"_s, u"31"_s, rgb(255, 112, 112), {}, {}},
        {"low score", u"OK"_s, 30, {}, {}, {}, u"OK 30°"_s, u"30"_s, rgb(255, 0, 0), {}, {}},
        {"disabled", u"DISABLED"_s, 85, {}, {}, {}, u"DISABLED"_s, -1, rgb(96, 96, 96), {}, {}},
        {"blocked", u"BLOCKED"_s, 100, {}, {}, {}, u"BLOCKED"_s, -1, rgb(96, 96, 96), {}, {}},
        {"two entries",
         u"OK"_s,
         100,
         {},
         {},
         u"News,OK,2010-05-03 09:00:00|Offers,OPTOUT,2010-06-01 12:00:00|"_s,
         u"OK 100°"_s,
         u"100"_s,
         rgb(22, 62, 255),
         {},
         u"News -> Okay | Offers -> Opt-Out"_s},
        {"pending opt-in",
         u"OK"_s,
         100,
         {},
         {},
         u"Sales,OPTIN,2010-06-02 08:30:00|"_s,
         u"OK 100°"_s,
         u"100"_s,
         rgb(22, 62, 255),
         {},
         u"Sales -> Opt-In"_s},
        {"entry without its date",
         u"OK"_s,
         100,
         {},
         {},
         u"News,OK,|Offers,OPTOUT,2010-06-01 12:00:00|"_s,
         u"OK 100°"_s,
         u"100"_s,
         rgb(22, 62, 255),
         {},
         u"Offers -> Opt-Out"_s},
        {"no entries", u"OK"_s, 100, {}, {}, u"|"_s, u"OK 100°"_s, u"100"_s, rgb(22, 62, 255), {}, {}},
    };
    // Addresses are numbered from p1 in case order.
    int number = 0;
    for (const ProfileCase &c : cases) {
        addProfile({.email = u"p%1@example.org"_s.arg(++number),
                    .status = c.status,
                    .deliverability = c.deliverability,
                    .firstName = c.firstName,
                    .lastName = c.lastName,
                    .subscribedLists = c.subscribedLists});
    }

    const PageRows rows = zelt::storage::contents::userProfilesRows(App::DBUserProfiles(), kLocale);
    ASSERT_TRUE(rows.ok) << rows.error.toStdString();
    ASSERT_EQ(rows.rows.size(), qsizetype(std::size(cases)));
    number = 0;
    for (const ProfileCase &c : cases) {
        SCOPED_TRACE(c.why);
        // p10 to p13 would sort before p2 as text, so reading rows by case index relies on the
        // page listing profiles in stored order, not by address.
        const ListRow &row = rows.rows.at(number++);
        ASSERT_EQ(row.size(), 5);
        EXPECT_EQ(row[0].text, c.stateText);
        EXPECT_EQ(row[0].tag.toString(), c.stateTag.toString());
        EXPECT_EQ(row[0].textColor, c.stateColor);
        EXPECT_EQ(row[0].sortKey.toLongLong(), c.stateTag.toLongLong());
        // number was incremented on the line above, so this is the case's own address.
        EXPECT_EQ(row[1].text, u"p%1@example.org"_s.arg(number));
        EXPECT_EQ(row[2].text, c.nameText);
        EXPECT_EQ(row[4].text, c.subscriptionsText);
        // The profile page's row key is the address cell.
        EXPECT_EQ(zelt::storage::contents::rowKey(zelt::storage::contents::RecordPage::UserProfiles, row),
                  row[1].text);
    }
}

// The last update shows as the day alone; its tag and sort key keep the whole stored date-time.
TEST_F(PageRowsTest, theLastUpdateShowsTheDayAndSortsByTheStoredDateTime)
{
    addProfile({.email = u"a@example.org"_s, .updateDate = u"2010-06-01 12:00:00"_s});
    addProfile({.email = u"b@example.org"_s, .updateDate = u"2010-06-01 08:00:00"_s});
    addProfile({.email = u"c@example.org"_s, .updateDate = u"not a date"_s});

    const PageRows rows = zelt::storage::contents::userProfilesRows(App::DBUserProfiles(), kLocale);
    ASSERT_TRUE(rows.ok);
    ASSERT_EQ(rows.rows.size(), 3);
    const QString day = kLocale.toString(QDate(2010, 6, 1), QLocale::ShortFormat);
    EXPECT_EQ(rows.rows[0][3].text, day);
    EXPECT_EQ(rows.rows[1][3].text, day);
    EXPECT_EQ(rows.rows[0][3].tag.toString(), u"2010-06-01 12:00:00"_s);
    // Both rows show the same day, yet the 08:00 one sorts first, so the sort key keeps the time
    // the text drops.
    EXPECT_LT(rows.rows[1][3].sortKey.toString(), rows.rows[0][3].sortKey.toString());
    // A stored value that is not a date is shown as stored.
    EXPECT_EQ(rows.rows[2][3].text, u"not a date"_s);
}

struct ArchiveCase
{
    const char *why;
    QString status, origin;
    QVariant attachments;
    QString numberText;
    quint32 color;
    QString attachmentText;
};

TEST_F(PageRowsTest, anArchivedMailingShowsNumberStatusDateTargetSubjectAndAttachments)
{
    // The number cell joins the running number with a status word: PAUSED shows as PAUSE and a
    // SCHEDULER origin adds SCHED_, while the colour follows the status alone. X shows for the
    // byte array "volume" and for a null value, nothing for None as string or bytes.
    const ArchiveCase cases[] = {
        {"sent from the compose page", u"OK"_s, u"USER"_s, u"None"_s, u"1 (OK)"_s, rgb(22, 62, 255), {}},
        {"being sent", u"ACTIVE"_s, u"USER"_s, QByteArray("None"), u"2 (ACTIVE)"_s, rgb(0, 194, 144), {}},
        {"paused", u"PAUSED"_s, u"USER"_s, QByteArray("volume"), u"3 (PAUSE)"_s, rgb(160, 160, 160), u"X"_s},
        {"generated, delivered", u"OK"_s, u"SCHEDULER"_s, u"None"_s, u"4 (SCHED_OK)"_s, rgb(22, 62, 255), {}},
        {"generated, sending",
         u"ACTIVE"_s,
         u"SCHEDULER"_s,
         u"None"_s,
         u"5 (SCHED_ACTIVE)"_s,
         rgb(0, 194, 144),
         {}},
        {"generated, waiting",
         u"PAUSED"_s,
         u"SCHEDULER"_s,
         u"None"_s,
         u"6 (SCHED_PAUSE)"_s,
         rgb(160, 160, 160),
         {}},
        {"no volume stored", u"OK"_s, u"USER"_s, QVariant(), u"7 (OK)"_s, rgb(22, 62, 255), u"X"_s},
    };
    int number = 0;
    for (const ArchiveCase &c : cases) {
        addArchived({.identifier = u"2010-05-03 09:00:00 ... %1"_s.arg(++number),
                     .status = c.status,
                     .origin = c.origin,
                     .subject = u"Subject %1"_s.arg(number),
                     .attachments = c.attachments});
    }

    const PageRows rows = zelt::storage::contents::archiveRows(App::DBMailArchive(), kLocale);
    ASSERT_TRUE(rows.ok) << rows.error.toStdString();
    ASSERT_EQ(rows.rows.size(), qsizetype(std::size(cases)));
    const QDateTime added(QDate(2010, 5, 3), QTime(9, 0));
    // Expected date cell: the locale's short date and short time of 2010-05-03 09:00:00, joined by
    // a space.
    const QString when = kLocale.toString(added.date(), QLocale::ShortFormat) + u' ' +
                         kLocale.toString(added.time(), QLocale::ShortFormat);
    number = 0;
    for (const ArchiveCase &c : cases) {
        SCOPED_TRACE(c.why);
        const ListRow &row = rows.rows.at(number++);
        EXPECT_EQ(row[0].text, c.numberText);
        EXPECT_EQ(row[0].tag.toString(), c.status);
        EXPECT_EQ(row[0].textColor, c.color);
        EXPECT_EQ(row[1].text, when);
        const QString identifier = u"2010-05-03 09:00:00 ... %1"_s.arg(number);
        // The identifier is the date cell's tag and the archive page's row key.
        EXPECT_EQ(row[1].tag.toString(), identifier);
        EXPECT_EQ(zelt::storage::contents::rowKey(zelt::storage::contents::RecordPage::Archive, row),
                  identifier);
        EXPECT_EQ(row[2].text, u"News -> English"_s);
        EXPECT_EQ(row[3].text, u"Subject %1"_s.arg(number));
        EXPECT_EQ(row[4].text, c.attachmentText);
        // Only a shown X is centred.
        EXPECT_EQ(row[4].centred, !c.attachmentText.isEmpty());
    }
}

TEST_F(PageRowsTest, listsLanguagesAndTemplatesComeInLabelOrderWithRunningNumbers)
{
    addList(u"Offers"_s, u"Special offers"_s);
    addList(u"News"_s, QVariant());
    addLanguage(u"german"_s, QVariant());
    addLanguage(u"english"_s, u"TRUE"_s);
    addLanguage(u"french"_s, u"FALSE"_s);
    addLanguage(u"spanish"_s, u""_s);
    addTemplate(u"Zeta"_s, u"Last"_s, QByteArray("volume"));
    addTemplate(u"Alpha"_s, u"First"_s);

    // Lists come back by label, News before Offers though added after, and the running number
    // follows that order; the null description shows as empty text.
    const PageRows lists = zelt::storage::contents::listsRows(App::DBMailingLists());
    ASSERT_TRUE(lists.ok);
    ASSERT_EQ(lists.rows.size(), 2);
    EXPECT_EQ(lists.rows[0][0].text, u"1"_s);
    EXPECT_EQ(lists.rows[0][1].text, u"News"_s);
    EXPECT_EQ(lists.rows[0][2].text, QString());
    EXPECT_EQ(lists.rows[1][0].text, u"2"_s);
    EXPECT_EQ(lists.rows[1][1].text, u"Offers"_s);
    EXPECT_EQ(lists.rows[1][2].text, u"Special offers"_s);

    const PageRows languages = zelt::storage::contents::languagesRows(App::DBMailingLanguages());
    ASSERT_TRUE(languages.ok);
    QStringList shown, keys;
    for (const ListRow &row : languages.rows) {
        shown.append(row[0].text);
        keys.append(zelt::storage::contents::rowKey(zelt::storage::contents::RecordPage::Languages, row));
    }
    // Only TRUE marks the default; FALSE, an empty value and null do not. The marker goes into the
    // shown text only, so the row key stays the bare label.
    EXPECT_EQ(shown, QStringList({u"english (default language)"_s, u"french"_s, u"german"_s, u"spanish"_s}));
    EXPECT_EQ(keys, QStringList({u"english"_s, u"french"_s, u"german"_s, u"spanish"_s}));

    const PageRows templates = zelt::storage::contents::templatesRows(App::DBMailingTemplates());
    ASSERT_TRUE(templates.ok);
    ASSERT_EQ(templates.rows.size(), 2);
    EXPECT_EQ(templates.rows[0][0].text, u"1"_s);
    EXPECT_EQ(templates.rows[0][1].text, u"Alpha"_s);
    EXPECT_EQ(templates.rows[0][2].text, u"First"_s);
    EXPECT_EQ(templates.rows[0][3].text, QString());
    EXPECT_EQ(templates.rows[1][1].text, u"Zeta"_s);
    // The "volume" attachment shows a centred X; Alpha's None shows nothing.
    EXPECT_EQ(templates.rows[1][3].text, u"X"_s);
    EXPECT_TRUE(templates.rows[1][3].centred);
}

TEST_F(PageRowsTest, twoDefaultLanguagesAreBothMarked)
{
    addLanguage(u"b"_s, u"TRUE"_s);
    addLanguage(u"a"_s, u"TRUE"_s);
    const PageRows languages = zelt::storage::contents::languagesRows(App::DBMailingLanguages());
    ASSERT_EQ(languages.rows.size(), 2);
    // Both TRUE rows carry the marker, still in label order.
    EXPECT_EQ(languages.rows[0][0].text, u"a (default language)"_s);
    EXPECT_EQ(languages.rows[1][0].text, u"b (default language)"_s);
}

// Scheduled mailings show their date rules and sort in calendar order, then by days after subscription.
TEST_F(PageRowsTest, scheduledMailingsShowTheirDateRulesAndSortInCalendarOrder)
{
    // A day.month code shows the day and the month's name; a plain number counts days after
    // subscription, with "day" for 1; an empty code still shows the days text, with no number in
    // front.
    const struct
    {
        const char *timeCode;
        const char *shown;
    } rules[] = {
        {"30", "30 days after subscription"},
        {"1.1", "1. January"},
        {"24.12", "24. December"},
        {"1", "1 day after subscription"},
        {"15.6", "15. June"},
        {"5.3", "5. March"},
        {"2", "2 days after subscription"},
        {"", " days after subscription"},
    };
    int number = 0;
    for (const auto &rule : rules) {
        ++number;
        // Only the second rule carries an attachment volume.
        addScheduled(u"id %1"_s.arg(number), QString::fromLatin1(rule.timeCode),
                     number == 2 ? QVariant(QByteArray("volume")) : QVariant(u"None"_s));
    }

    // The year goes in because the calendar sort keys depend on it, as the next test shows.
    PageRows rows = zelt::storage::contents::schedulerRows(App::DBScheduler(), 2011);
    ASSERT_TRUE(rows.ok);
    ASSERT_EQ(rows.rows.size(), qsizetype(std::size(rules)));
    number = 0;
    for (const auto &rule : rules) {
        const ListRow &row = rows.rows.at(number++);
        EXPECT_EQ(row[0].text, QString::fromLatin1(rule.shown)) << rule.timeCode;
        EXPECT_EQ(row[0].tag.toString(), u"id %1"_s.arg(number));
        EXPECT_EQ(row[1].text, u"News -> English"_s);
        EXPECT_EQ(row[3].text, number == 2 ? u"X"_s : QString());
    }

    // Sorting by the sort key alone puts yearly dates first in calendar order, then day counts by
    // number, with the empty code before 1.
    std::stable_sort(rows.rows.begin(), rows.rows.end(), [](const ListRow &a, const ListRow &b) {
        return a[0].sortKey.toLongLong() < b[0].sortKey.toLongLong();
    });
    QStringList order;
    for (const ListRow &row : rows.rows)
        order.append(row[0].text);
    EXPECT_EQ(order, QStringList({u"1. January"_s, u"5. March"_s, u"15. June"_s, u"24. December"_s,
                                  u" days after subscription"_s, u"1 day after subscription"_s,
                                  u"2 days after subscription"_s, u"30 days after subscription"_s}));
}

TEST(DateRuleSortKey, placesEveryYearlyDateBeforeEveryRuleOfDays)
{
    using zelt::storage::contents::dateRuleSortKey;
    // Yearly dates key by day of the year: 1 March is 31 + 28 + 1 = 60 in 2011 and 61 in the leap
    // year 2012.
    EXPECT_EQ(dateRuleSortKey(u"1.1"_s, 2011), 1);
    EXPECT_EQ(dateRuleSortKey(u"1.3"_s, 2011), 60);
    EXPECT_EQ(dateRuleSortKey(u"1.3"_s, 2012), 61);
    // A day the year lacks keeps its place after the month's last day.
    EXPECT_GT(dateRuleSortKey(u"29.2"_s, 2011), dateRuleSortKey(u"28.2"_s, 2011));
    EXPECT_LT(dateRuleSortKey(u"29.2"_s, 2011), dateRuleSortKey(u"2.3"_s, 2011));
    // Month 13 sorts after 31 December but still before every rule of days.
    EXPECT_LT(dateRuleSortKey(u"31.12"_s, 2012), dateRuleSortKey(u"7.13"_s, 2012));
    EXPECT_LT(dateRuleSortKey(u"7.13"_s, 2012), dateRuleSortKey(u"1"_s, 2012));
    // Day counts compare as numbers: 9 before 10, where text order would put 10 first.
    EXPECT_LT(dateRuleSortKey(u"9"_s, 2012), dateRuleSortKey(u"10"_s, 2012));
    EXPECT_LT(dateRuleSortKey(u"364"_s, 2012), dateRuleSortKey(u"365"_s, 2012));
}

// A page whose SELECT fails yields the engine's error, not an empty page that looks fine.
TEST_F(PageRowsTest, aFailingSelectReportsTheEnginesError)
{
    // With the connections closed each SELECT fails; the page must report that rather than an
    // empty page marked ok.
    Databases::Disconnect();
    const PageRows rows = zelt::storage::contents::listsRows(App::DBMailingLists());
    EXPECT_FALSE(rows.ok);
    EXPECT_TRUE(rows.rows.isEmpty());
    EXPECT_TRUE(rows.error.startsWith(u"DB engine error... 21: "_s)) << rows.error.toStdString();
    const zelt::storage::contents::Labels labels = zelt::storage::contents::selectLabels(
        App::DBMailingTemplates(), zelt::storage::contents::LabelTable::Templates);
    EXPECT_FALSE(labels.ok);
    // On failure hasProfiles gives no value at all rather than false, so a failed read is not
    // taken for an empty table.
    EXPECT_FALSE(zelt::storage::contents::hasProfiles(App::DBUserProfiles()).has_value());
}

} // namespace

namespace {

// Compares every cell attribute column by column, so one differing colour or sort key fails the
// row.
void expectSameRow(const ListRow &built, const ListRow &refilled)
{
    ASSERT_EQ(built.size(), refilled.size());
    for (qsizetype column = 0; column < built.size(); ++column) {
        SCOPED_TRACE(column);
        EXPECT_EQ(built[column].text, refilled[column].text);
        EXPECT_EQ(built[column].tag, refilled[column].tag);
        EXPECT_EQ(built[column].sortKey, refilled[column].sortKey);
        EXPECT_EQ(built[column].textColor, refilled[column].textColor);
        EXPECT_EQ(built[column].centred, refilled[column].centred);
    }
}

} // namespace

// A row that a save or an add writes from the record's values must be the row a refill would show.
TEST_F(PageRowsTest, aRowBuiltFromOneRecordsValuesEqualsTheRefilledRow)
{
    namespace contents = zelt::storage::contents;
    addProfile({.email = u"ann@example.org"_s,
                .deliverability = 45,
                .lastName = u"Lee"_s,
                .subscribedLists = u"News,OK,2010-01-01 10:00:00|Offers,OPTIN,2010-01-02 10:00:00|"_s,
                .updateDate = u"2011-03-04 05:06:07"_s});
    addArchived({.identifier = u"id 1"_s, .status = u"PAUSED"_s, .attachments = QVariant()});
    addScheduled(u"id 2"_s, u"24.12"_s, QVariant(QByteArray("volume")));
    addTemplate(u"Welcome"_s, u"Hello"_s, QByteArray("None"));

    const PageRows profiles = contents::userProfilesRows(App::DBUserProfiles(), kLocale);
    ASSERT_EQ(profiles.rows.size(), 1);
    // profileRow takes the stored texts as address, first name, last name, subscriptions, status,
    // deliverability and update date; the deliverability goes in as the text 45.
    expectSameRow(contents::profileRow({u"ann@example.org"_s,
                                        {},
                                        u"Lee"_s,
                                        u"News,OK,2010-01-01 10:00:00|Offers,OPTIN,2010-01-02 10:00:00|"_s,
                                        u"OK"_s,
                                        u"45"_s,
                                        u"2011-03-04 05:06:07"_s},
                                       kLocale),
                  profiles.rows[0]);

    const PageRows archive = contents::archiveRows(App::DBMailArchive(), kLocale);
    ASSERT_EQ(archive.rows.size(), 1);
    // archiveRow needs the running number, 1 for the only archived row, and the attachment flag as
    // isAttachmentVolume derives it from the stored null value.
    expectSameRow(
        contents::archiveRow(1,
                             {u"id 1"_s, u"Subject"_s, u"News"_s, u"English"_s, u"USER"_s, u"PAUSED"_s,
                              u"2010-05-03 09:00:00"_s, contents::isAttachmentVolume(QVariant())},
                             kLocale),
        archive.rows[0]);

    const PageRows scheduler = contents::schedulerRows(App::DBScheduler(), 2011);
    ASSERT_EQ(scheduler.rows.size(), 1);
    // The same year as the refill, since the sort key depends on it.
    expectSameRow(contents::schedulerRow({u"id 2"_s, u"24.12"_s, u"News"_s, u"English"_s, u"Subject"_s,
                                          contents::isAttachmentVolume(QByteArray("volume"))},
                                         2011),
                  scheduler.rows[0]);

    const PageRows templates = contents::templatesRows(App::DBMailingTemplates());
    ASSERT_FALSE(templates.rows.isEmpty());
    const ListRow &welcome = *std::find_if(templates.rows.cbegin(), templates.rows.cend(),
                                           [](const ListRow &row) { return row[1].text == u"Welcome"_s; });
    // Welcome is found by label, and its running number is taken from the refilled row's sort key
    // for templateRow to reproduce.
    expectSameRow(contents::templateRow(welcome[0].sortKey.toLongLong(), u"Welcome"_s, u"Hello"_s,
                                        contents::isAttachmentVolume(QByteArray("None"))),
                  welcome);
}

// A large profiles table is read in parts side by side; the rows must be those of one plain scan, in its
// order, with rowid gaps, rows added after the parts were planned, a search's bound values and a keep test.
TEST_F(PageRowsTest, aLargeTableReadInPartsGivesTheRowsOfOnePlainScan)
{
    namespace contents = zelt::storage::contents;
    zelt::sql::Connection &profiles = App::DBUserProfiles();
    // All 60000 rows go in one transaction, committed below. First names repeat every 97 rows,
    // every third profile holds an OPTIN entry and deliverability cycles from 20 to 100.
    for (int i = 0; i < 60000; ++i) {
        profiles.insertRecord(u"UserProfiles"_s,
                              {{u"EMailAddress"_s, u"member%1@example.org"_s.arg(i)},
                               {u"FirstName"_s, u"First%1"_s.arg(i % 97)},
                               {u"LastName"_s, u"Last"_s},
                               {u"SubscribedLists"_s, i % 3 ? u"News,OK,2010-01-01 10:00:00|"_s
                                                            : u"News,OPTIN,2010-01-01 10:00:00|"_s},
                               {u"ProfileStatus"_s, u"OK"_s},
                               {u"Deliverability"_s, 20 + i % 81},
                               {u"AdditionDate"_s, u"2010-01-01 10:00:00"_s},
                               {u"UpdateDate"_s, u"2011-03-04 05:06:07"_s}});
    }
    // A hole in the middle of the rowids and a row whose rowid is far above the rest.
    profiles.execute(u"DELETE FROM UserProfiles WHERE rowid BETWEEN 10000 AND 30000"_s);
    // Moves member5 from rowid 6 to far above the rest; with rowids 10000 to 30000 deleted, 60000
    // - 20001 = 39999 rows remain.
    profiles.execute(u"UPDATE UserProfiles SET rowid = 75000 WHERE EMailAddress = 'member5@example.org'"_s);
    ASSERT_TRUE(profiles.commit()) << profiles.errorMessage().toStdString();

    const auto keepPending = [](const QString &subscribed) { return subscribed.contains(u",OPTIN,"_s); };
    struct Read
    {
        const char *why;
        std::function<PageRows()> read;
        qsizetype expected;
    };
    // First7 belongs to 619 of the 60000 generated rows, 206 of them inside the deleted rowids,
    // which leaves 413.
    const Read reads[] = {
        {"every profile", [&] { return contents::userProfilesRows(profiles, kLocale); }, 39999},
        {"a search with a bound value",
         [&] { return contents::foundProfilesRows(profiles, u"FirstName = ?"_s, {u"First7"_s}, {}, kLocale); },
         413},
        {"a search with a keep test",
         [&] { return contents::foundProfilesRows(profiles, u"Deliverability > ?"_s, {50}, keepPending, kLocale); },
         7898},
    };
    for (const Read &read : reads) {
        SCOPED_TRACE(read.why);
        const PageRows parts = read.read();
        ASSERT_TRUE(parts.ok) << parts.error.toStdString();
        // Inside a transaction the connection reads alone, in one scan.
        ASSERT_TRUE(profiles.begin());
        // Read again inside a transaction, where the connection does a single scan, to get the
        // reference rows.
        const PageRows plain = read.read();
        profiles.rollback();
        ASSERT_TRUE(plain.ok);
        EXPECT_EQ(parts.rows.size(), read.expected);
        // Equal lists, order included, not only equal counts.
        EXPECT_TRUE(parts.rows == plain.rows);
    }

    // Rows written in the connection's own open transaction are listed although no other connection
    // sees them yet.
    profiles.execute(u"DELETE FROM UserProfiles WHERE rowid < 5000"_s);
    // The DELETE above left a transaction open, so this read takes the single-scan path and must
    // not list the rows deleted in it.
    const PageRows inTransaction = contents::userProfilesRows(profiles, kLocale);
    profiles.rollback();
    EXPECT_EQ(inTransaction.rows.size(), 39999 - 4998); // rowids 1-4999 but the one moved away
}
