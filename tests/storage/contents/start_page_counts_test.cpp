/*
 * Tests the start page statistics, which one call fills from the profile, list and language
 * connections as of a given moment. The count helper runs that call at a fixed moment and fails
 * the test on any error. The before helper turns a number of seconds back into a SQL date string,
 * so rows can be placed on either side of the 30-day cut-off.
 */
#include "contents_fixture.h"

#include "storage/contents/start_page_counts.h"
#include "storage/date_time.h"

using namespace Qt::StringLiterals;
using zelt::storage::contents::countStartPageStatistics;
using zelt::storage::contents::StartPageCounts;

namespace {

class StartPageCountsTest : public zelt::test::ContentsDatabases
{
protected:
    StartPageCounts count()
    {
        // The counts and error are filled through out-parameters. The boolean result is checked
        // here so each test only reads the counts.
        StartPageCounts counts;
        QString error;
        EXPECT_TRUE(countStartPageStatistics(App::DBUserProfiles(), App::DBMailingLists(),
                                             App::DBMailingLanguages(), now, &counts, &error))
            << error.toStdString();
        return counts;
    }
    // For example, before(86400) gives the SQL text for 2011-03-14 12:00:00.
    QString before(qint64 seconds) const { return zelt::storage::sqlDateTime(now.addSecs(-seconds)); }

    // A fixed moment keeps every date and the cut-off reproducible from one run to the next.
    const QDateTime now = QDateTime(QDate(2011, 3, 15), QTime(12, 0, 0));
};

TEST_F(StartPageCountsTest, emptyTablesCountNothingAndNameNoDefaultLanguage)
{
    const StartPageCounts counts = count();
    EXPECT_EQ(counts.profilesListsLanguages.profiles, 0);
    EXPECT_EQ(counts.profilesListsLanguages.lists, 0);
    EXPECT_EQ(counts.profilesListsLanguages.languages, 0);
    EXPECT_EQ(counts.profilesListsLanguages.defaultLanguage, QString());
    EXPECT_EQ(counts.subscriptions.entries, 0);
    EXPECT_EQ(counts.subscriptions.profiles, 0);
}

// New: added at or after the cut-off 30 days back. Updated: changed since the cut-off and not only added.
TEST_F(StartPageCountsTest, profilesCountByStatusAndByTheirDatesAroundTheCutOff)
{
    const qint64 day = 86400;
    const QString cutOff = zelt::storage::sqlDateTime(now.addDays(-30));
    const struct
    {
        const char *email;
        const char *status;
        QString added, updated;
    } profiles[] = {
        {"old@x.org", "OK", before(90 * day), before(90 * day)},
        {"old-changed@x.org", "OK", before(90 * day), before(2 * day)},
        {"new@x.org", "OK", before(day), before(day)},
        {"new-changed@x.org", "DISABLED", before(3 * day), before(day)},
        {"at-cut-off@x.org", "BLOCKED", cutOff, cutOff},
        {"before-cut-off@x.org", "OK", before(30 * day + 1), before(30 * day + 1)},
    };
    for (const auto &p : profiles)
        addProfile({.email = QString::fromLatin1(p.email),
                    .status = QString::fromLatin1(p.status),
                    .additionDate = p.added,
                    .updateDate = p.updated});

    const StartPageCounts counts = count();
    EXPECT_EQ(counts.profilesListsLanguages.profiles, 6);
    // Four profiles are active: the OK ones. The DISABLED and BLOCKED profiles are left out.
    EXPECT_EQ(counts.profilesListsLanguages.activeProfiles, 4);
    // The new profiles are new, new-changed and at-cut-off, so a row added exactly at the cut-off
    // counts, while one added a second earlier does not.
    EXPECT_EQ(counts.profilesListsLanguages.newProfiles, 3);
    // Only old-changed and new-changed are updated. new and at-cut-off have equal dates, so they
    // were only added.
    EXPECT_EQ(counts.profilesListsLanguages.updatedProfiles, 2);
    // The subscriptions block counts all six profiles even though none has an entry.
    EXPECT_EQ(counts.subscriptions.profiles, 6);
}

// An entry counts for a list only under the list's own label, once per profile and list, in its state.
TEST_F(StartPageCountsTest, subscriptionEntriesCountByExactLabelAndState)
{
    addList(u"News"_s);
    addList(u"Newsletter"_s, {}, u"TRUE"_s);
    addList(u"Offers"_s, {}, u"TRUE"_s);
    const struct
    {
        const char *email;
        const char *entries;
    } profiles[] = {
        {"a@x.org", "News,OK,2010-01-01 10:00:00|Newsletter,OPTIN,2010-01-01 10:00:00|"},
        {"b@x.org", "Newsletter,OK,2010-01-01 10:00:00|"},
        // A label that only contains another one, or a list that does not exist, counts for no list.
        {"c@x.org", "MyNews,OK,2010-01-01 10:00:00|Gone,OK,2010-01-01 10:00:00|"},
        // A second entry of the same list does not count twice.
        {"d@x.org", "Offers,OPTOUT,2010-01-01 10:00:00|Offers,OK,2010-01-01 10:00:00|"},
        {"e@x.org", ""},
        {"f@x.org", "News,OK,|"},
    };
    for (const auto &p : profiles)
        addProfile(
            {.email = QString::fromLatin1(p.email), .subscribedLists = QString::fromLatin1(p.entries)});

    const StartPageCounts counts = count();
    EXPECT_EQ(counts.profilesListsLanguages.lists, 3);
    // The two lists added with TRUE as the third argument are the internal ones.
    EXPECT_EQ(counts.profilesListsLanguages.internalLists, 2);
    // The four entries are a's two, b's one and d's first. The dateless entry of f counts for no
    // list.
    EXPECT_EQ(counts.subscriptions.entries, 4);
    EXPECT_EQ(counts.subscriptions.subscriptions, 2);
    EXPECT_EQ(counts.subscriptions.optInWaiters, 1);
    // d counts once, in the state of its first Offers entry, OPTOUT. Its later OK entry does not
    // make it a subscriber.
    EXPECT_EQ(counts.subscriptions.optOutWaiters, 1);
}

TEST_F(StartPageCountsTest, languagesCountAndTheFirstDefaultOneIsNamed)
{
    addLanguage(u"german"_s);
    addLanguage(u"english"_s, u"TRUE"_s);
    // A null default value is treated like a missing mark. The language is still counted.
    addLanguage(u"french"_s, QVariant());
    const StartPageCounts counts = count();
    EXPECT_EQ(counts.profilesListsLanguages.languages, 3);
    // Only english carries TRUE, so it is the language named.
    EXPECT_EQ(counts.profilesListsLanguages.defaultLanguage, u"english"_s);
}

TEST_F(StartPageCountsTest, aFailingCountReportsTheEnginesError)
{
    // Dropping the connections makes the first query fail, so the call must return false and fill
    // the error.
    Databases::Disconnect();
    StartPageCounts counts;
    QString error;
    EXPECT_FALSE(countStartPageStatistics(App::DBUserProfiles(), App::DBMailingLists(),
                                          App::DBMailingLanguages(), now, &counts, &error));
    EXPECT_TRUE(error.startsWith(u"DB engine error... "_s)) << error.toStdString();
}

} // namespace
