// Who receives a mailing: the selection of a new mailing's recipients and the list of a resumed one.

#include "engine_fixture.h"

#include "engines/send_mailing/recipients.h"
#include "storage/databases.h"
#include "storage/sql/connection.h"

using namespace Qt::StringLiterals;
using namespace zelt::engines::send_mailing;

namespace zelt::test {
namespace {

// Adds nothing to EngineDatabaseTest; it only gives the selection tests their own name.
class RecipientSelectionTest : public EngineDatabaseTest
{
};

TEST_F(RecipientSelectionTest, takesActiveProfilesWhoseEntryForExactlyThatListCounts)
{
    addProfile(u"ok@zelt.test"_s, u"A"_s, entry(u"News"_s));
    addProfile(u"optout@zelt.test"_s, u"B"_s, entry(u"News"_s, u"OPTOUT"_s));
    addProfile(u"optin@zelt.test"_s, u"C"_s, entry(u"News"_s, u"OPTIN"_s));
    addProfile(u"mynews@zelt.test"_s, u"D"_s, entry(u"MyNews"_s));
    // List names must match whole: "MyNews" and "NewsDaily" contain "News", yet neither profile is
    // among the expected recipients.
    addProfile(u"newsdaily@zelt.test"_s, u"E"_s, entry(u"NewsDaily"_s));
    addProfile(u"disabled@zelt.test"_s, u"F"_s, entry(u"News"_s), u"DISABLED"_s);
    addProfile(u"blocked@zelt.test"_s, u"G"_s, entry(u"News"_s), u"BLOCKED"_s);
    addProfile(u"german@zelt.test"_s, u"H"_s, entry(u"News"_s), u"OK"_s, u"German"_s);
    // A profile on several lists is chosen through its entry for "News", even though that entry
    // comes second.
    addProfile(u"second@zelt.test"_s, u"I"_s, entry(u"MyNews"_s) + entry(u"News"_s));
    // Same address as the first profile; the expected list names that address once, so this second
    // profile adds no recipient.
    addProfile(u"ok@zelt.test"_s, u"A again"_s, entry(u"News"_s));
    // Language labels are unique whatever their letter case, so "english" is the language "English",
    // as the language's counts and its deletion take it.
    addProfile(u"lower@zelt.test"_s, u"J"_s, entry(u"News"_s), u"OK"_s, u"english"_s);

    QStringList recipients;
    ASSERT_TRUE(selectMailingRecipients(App::DBUserProfiles(), u"News"_s, u"English"_s, &recipients));
    // The expected order is that of insertion. The OPTIN entry drops out while the OPTOUT one
    // stays, and the disabled, blocked and German profiles are left out.
    EXPECT_EQ(recipients, (QStringList{u"ok@zelt.test"_s, u"optout@zelt.test"_s, u"second@zelt.test"_s,
                                       u"lower@zelt.test"_s}));
    // recipientColumn ends every address with "|", the last one too: four addresses give four
    // bars.
    EXPECT_EQ(recipientColumn(recipients), u"ok@zelt.test|optout@zelt.test|second@zelt.test|lower@zelt.test|"_s);
}

TEST_F(RecipientSelectionTest, readsALargeListInChunksInProfileOrder)
{
    sql::Connection &profiles = App::DBUserProfiles();
    QStringList expected;
    // The test name says the read goes in chunks; 12001 profiles let the result show whether those
    // chunks join in insertion order with none lost.
    for (int i = 0; i < 12001; ++i) {
        const QString address = u"member%1@zelt.test"_s.arg(i);
        ASSERT_TRUE(profiles.insertRecord(u"UserProfiles"_s, {{u"EMailAddress"_s, address},
                                                              {u"Language"_s, u"English"_s},
                                                              {u"SubscribedLists"_s, entry(u"Big"_s)},
                                                              {u"ProfileStatus"_s, u"OK"_s}}));
        expected.append(address);
    }
    ASSERT_TRUE(profiles.commit());
    QStringList recipients;
    ASSERT_TRUE(selectMailingRecipients(profiles, u"Big"_s, u"English"_s, &recipients));
    EXPECT_EQ(recipients, expected);
}

// A resumed mailing keeps, in its order, whom a new mailing to its list would choose now, whatever their
// language (they were chosen for it when the mailing started), an address finding its profile whatever
// its letter case; the others are left out.
TEST_F(RecipientSelectionTest, aResumedMailingKeepsWhomTheListWouldChooseNow)
{
    addProfile(u"ok@zelt.test"_s, u"A"_s, entry(u"News"_s));
    addProfile(u"optout@zelt.test"_s, u"B"_s, entry(u"News"_s, u"OPTOUT"_s));
    addProfile(u"optin@zelt.test"_s, u"C"_s, entry(u"News"_s, u"OPTIN"_s));
    addProfile(u"mynews@zelt.test"_s, u"D"_s, entry(u"MyNews"_s));
    addProfile(u"disabled@zelt.test"_s, u"F"_s, entry(u"News"_s), u"DISABLED"_s);
    addProfile(u"blocked@zelt.test"_s, u"G"_s, entry(u"News"_s), u"BLOCKED"_s);
    addProfile(u"german@zelt.test"_s, u"H"_s, entry(u"News"_s), u"OK"_s, u"German"_s);
    // The entry is spelled "news", yet the expected result keeps this profile for list "News", so
    // here the list name matches whatever its letter case.
    addProfile(u"upper@zelt.test"_s, u"I"_s, entry(u"news"_s));

    QStringList recipients{u"gone@zelt.test"_s,    u"ok@zelt.test"_s,       u"optin@zelt.test"_s,
                           u"german@zelt.test"_s,  u"disabled@zelt.test"_s, u"UPPER@zelt.test"_s,
                           u"blocked@zelt.test"_s, u"optout@zelt.test"_s,   u"mynews@zelt.test"_s};
    // This earlier entry is missing from the expected leftOut, so the call replaces the list
    // instead of adding to it.
    QStringList leftOut{u"stale@zelt.test"_s};
    ASSERT_TRUE(keepListRecipients(App::DBUserProfiles(), u"News"_s, &recipients, &leftOut));
    // The German profile stays because language is not checked here, and the address keeps the
    // spelling it came with, not its profile's.
    EXPECT_EQ(recipients, (QStringList{u"ok@zelt.test"_s, u"german@zelt.test"_s, u"UPPER@zelt.test"_s,
                                       u"optout@zelt.test"_s}));
    EXPECT_EQ(leftOut, (QStringList{u"gone@zelt.test"_s, u"optin@zelt.test"_s, u"disabled@zelt.test"_s,
                                    u"blocked@zelt.test"_s, u"mynews@zelt.test"_s}));
}

// Each row feeds the two stored columns. The result lists pending before failed, drops empty items
// such as the one in "A||", and keeps each address once at its first place, so "A|B|" plus
// "B|C|A|" gives A, B, C.
TEST(ResumedRecipients, pendingThenFailedEachOnceWithoutEmptyItems)
{
    const struct
    {
        const char *pending;
        const char *failed;
        QStringList expected;
    } rows[] = {
        {"A|", "B|", {u"A"_s, u"B"_s}},
        {"A||", "B|", {u"A"_s, u"B"_s}},
        {"A|B|", "B|C|A|", {u"A"_s, u"B"_s, u"C"_s}},
        {"", "", {}},
        {"", "B|", {u"B"_s}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.pending) + " + " + row.failed);
        EXPECT_EQ(resumedRecipients(QString::fromLatin1(row.pending), QString::fromLatin1(row.failed)),
                  row.expected);
    }
}

} // namespace
} // namespace zelt::test
