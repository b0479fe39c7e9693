#include "storage/date_time.h"
#include "storage/identifier.h"
#include "storage/subscriptions.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>

#include <thread>
#include <vector>

using namespace Qt::StringLiterals;
using zelt::storage::EntryAction;
using zelt::storage::SubscriptionEntry;
using zelt::storage::SubscriptionList;

namespace {

const QString D1 = u"2024-03-01 10:00:00"_s;
const QString D2 = u"2024-03-02 11:30:00"_s;

// Entries as "label=STATE@date" texts, for compact expectations.
QStringList describe(const SubscriptionList &list)
{
    QStringList out;
    for (const SubscriptionEntry &entry : list.entries())
        out.append(entry.label + u'=' + entry.state + u'@' + entry.date);
    return out;
}

struct ParseCase
{
    const char *name;
    QString column;
    QStringList entries;
};

TEST(SubscriptionListTest, parsesWellFormedEntriesAndKeepsEverythingElseVerbatim)
{
    const ParseCase cases[] = {
        {"empty column", u""_s, {}},
        {"one entry", u"News,OK,"_s + D1 + u"|"_s, {u"News=OK@"_s + D1}},
        {"three states in order",
         u"A,OK,"_s + D1 + u"|B,OPTIN,"_s + D1 + u"|C,OPTOUT,"_s + D2 + u"|"_s,
         {u"A=OK@"_s + D1, u"B=OPTIN@"_s + D1, u"C=OPTOUT@"_s + D2}},
        {"state in small letters counts, reported in capitals",
         u"A,optin,"_s + D1 + u"|"_s,
         {u"A=OPTIN@"_s + D1}},
        {"last entry without its bar",
         u"A,OK,"_s + D1 + u"|B,OK,"_s + D2,
         {u"A=OK@"_s + D1, u"B=OK@"_s + D2}},
        {"empty pieces", u"||A,OK,"_s + D1 + u"||"_s, {u"A=OK@"_s + D1}},
        {"unknown state", u"A,MAYBE,"_s + D1 + u"|B,OK,"_s + D1 + u"|"_s, {u"B=OK@"_s + D1}},
        {"date without time", u"A,OK,2024-03-01|B,OK,"_s + D1 + u"|"_s, {u"B=OK@"_s + D1}},
        {"loose text", u"garbage|A,OK,"_s + D1 + u"|,OK,"_s + D1 + u"|"_s, {u"A=OK@"_s + D1}},
        {"label holding commas", u"a,b,OK,"_s + D1 + u"|"_s, {u"a,b=OK@"_s + D1}},
    };
    for (const ParseCase &c : cases) {
        SCOPED_TRACE(c.name);
        const SubscriptionList list = SubscriptionList::parse(c.column);
        EXPECT_EQ(describe(list), c.entries);
        EXPECT_EQ(list.toString(), c.column) << "an unchanged list must format back to its own text";
    }
}

struct FindCase
{
    const char *name;
    QString column;
    QString label;
    QString state; // empty: no entry expected
};

TEST(SubscriptionListTest, findsOnlyTheWholeLabel)
{
    const QString column = u"Newsletter,OK,"_s + D1 + u"|A.B,OPTIN,"_s + D1 + u"|C++,OPTOUT,"_s + D1 +
                           u"|(x)|y,OK,"_s + D1 + u"|News,OPTIN,"_s + D2 + u"|"_s;
    const FindCase cases[] = {
        {"label that is a prefix of an earlier one", column, u"News"_s, u"OPTIN"_s},
        {"longer label", column, u"Newsletter"_s, u"OK"_s},
        {"prefix of a label only", column, u"New"_s, {}},
        {"dot is no wildcard", column, u"AxB"_s, {}},
        {"dot label itself", column, u"A.B"_s, u"OPTIN"_s},
        {"plus signs", column, u"C++"_s, u"OPTOUT"_s},
        {"C alone", column, u"C"_s, {}},
        {"malformed piece with brackets never matches", column, u"(x)"_s, {}},
        {"letter case ignored", column, u"newsLETTER"_s, u"OK"_s},
        {"empty label", column, u""_s, {}},
        {"empty column", u""_s, u"News"_s, {}},
    };
    for (const FindCase &c : cases) {
        SCOPED_TRACE(c.name);
        const auto entry = SubscriptionList::parse(c.column).find(c.label);
        EXPECT_EQ(entry ? entry->state : QString(), c.state);
        // The search without a full parse finds the same.
        const auto found = SubscriptionList::findIn(c.column, c.label);
        EXPECT_EQ(found ? found->state : QString(), c.state);
    }
}

struct SetCase
{
    const char *name;
    QString column;
    QString label;
    QString state;
    QString date;
    bool accepted;
    QString expected;
};

TEST(SubscriptionListTest, setChangesTheEntryOrAppendsOneAndRefusesBadValues)
{
    const QString news = u"News,OPTIN,"_s + D1 + u"|"_s;
    const SetCase cases[] = {
        {"append to empty", u""_s, u"News"_s, u"OK"_s, D2, true, u"News,OK,"_s + D2 + u"|"_s},
        {"change state and date in place",
         u"Newsletter,OK,"_s + D1 + u"|"_s + news + u"Sport,OK,"_s + D1 + u"|"_s, u"News"_s, u"OPTOUT"_s, D2,
         true, u"Newsletter,OK,"_s + D1 + u"|News,OPTOUT,"_s + D2 + u"|Sport,OK,"_s + D1 + u"|"_s},
        {"stored spelling of the label kept", news, u"NEWS"_s, u"ok"_s, D2, true,
         u"News,OK,"_s + D2 + u"|"_s},
        {"append behind an entry without its bar", u"A,OK,"_s + D1, u"B"_s, u"OK"_s, D2, true,
         u"A,OK,"_s + D1 + u"|B,OK,"_s + D2 + u"|"_s},
        {"malformed pieces stay where they are", u"junk|"_s + news + u"tail"_s, u"Sport"_s, u"OK"_s, D2, true,
         u"junk|"_s + news + u"tail|Sport,OK,"_s + D2 + u"|"_s},
        {"malformed piece of the same label is not the entry", u"News,MAYBE,"_s + D1 + u"|"_s, u"News"_s,
         u"OK"_s, D2, true, u"News,MAYBE,"_s + D1 + u"|News,OK,"_s + D2 + u"|"_s},
        {"label with a bar refused", news, u"a|b"_s, u"OK"_s, D2, false, news},
        {"empty label refused", news, u""_s, u"OK"_s, D2, false, news},
        {"unknown state refused", news, u"News"_s, u"GONE"_s, D2, false, news},
        {"date in another shape refused", news, u"News"_s, u"OK"_s, u"2024-3-2 11:30:00"_s, false, news},
    };
    for (const SetCase &c : cases) {
        SCOPED_TRACE(c.name);
        SubscriptionList list = SubscriptionList::parse(c.column);
        EXPECT_EQ(list.set(c.label, c.state, c.date), c.accepted);
        EXPECT_EQ(list.toString(), c.expected);
    }
}

TEST(SubscriptionListTest, removeTakesEveryEntryOfTheLabelAndNothingElse)
{
    SubscriptionList list = SubscriptionList::parse(u"News,OK,"_s + D1 + u"|Newsletter,OK,"_s + D1 +
                                                    u"|junk|news,OPTIN,"_s + D2 + u"|Sport,OK,"_s + D1);
    EXPECT_EQ(list.remove(u"News"_s), 2);
    EXPECT_EQ(list.toString(), u"Newsletter,OK,"_s + D1 + u"|junk|Sport,OK,"_s + D1);
    EXPECT_EQ(list.remove(u"News"_s), 0);
    EXPECT_EQ(list.remove(u"Newsletter"_s), 1);
    EXPECT_EQ(list.remove(u"Sport"_s), 1);
    EXPECT_EQ(list.toString(), u"junk|"_s);
}

TEST(SubscriptionListTest, changeEntriesIgnoresAChangeToInvalidValues)
{
    SubscriptionList list = SubscriptionList::parse(u"A,OPTIN,"_s + D1 + u"|B,OPTOUT,"_s + D1 + u"|"_s);
    const int changed = list.changeEntries([](SubscriptionEntry &entry) {
        entry.state = entry.label == u"A"_s ? u"NOPE"_s : u"OK"_s;
        entry.date = D2;
        return EntryAction::Change;
    });
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(list.toString(), u"A,OPTIN,"_s + D1 + u"|B,OK,"_s + D2 + u"|"_s);
}

TEST(SqlDateTimeTest, readsOnlyTheExactShapeOfRealDates)
{
    const QDateTime moment(QDate(2024, 2, 29), QTime(7, 5, 9));
    EXPECT_EQ(zelt::storage::sqlDateTime(moment), u"2024-02-29 07:05:09"_s);
    EXPECT_EQ(zelt::storage::parseSqlDateTime(u"2024-02-29 07:05:09"_s), moment);
    for (const QString &bad : {u"2024-2-29 07:05:09"_s, u"2023-02-29 07:05:09"_s, u"2024-02-29T07:05:09"_s,
                               u"2024-02-29 07:05"_s, u" 2024-02-29 07:05:09"_s, u""_s}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_FALSE(zelt::storage::parseSqlDateTime(bad).has_value());
    }
}

const QRegularExpression
    kIdentifierShape(u"^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} \\.\\.\\. [1-9]\\d{7}$"_s);

TEST(IdentifierTest, tenThousandIdentifiersOfOneSecondAreDistinct)
{
    // Pinning the moment puts every call into the same second, where only the numbers can differ.
    const QDateTime second(QDate(2024, 5, 6), QTime(12, 0, 0));
    QSet<QString> seen;
    for (int i = 0; i < 10000; ++i) {
        const QString identifier = zelt::storage::createIdentifier(second);
        ASSERT_TRUE(kIdentifierShape.match(identifier).hasMatch()) << identifier.toStdString();
        ASSERT_TRUE(identifier.startsWith(u"2024-05-06 12:00:00 ... "_s));
        seen.insert(identifier);
    }
    EXPECT_EQ(seen.size(), 10000);
}

TEST(IdentifierTest, threadsDrawingAtOnceNeverCollide)
{
    constexpr int kThreads = 4;
    constexpr int kEach = 2500;
    std::vector<QStringList> drawn(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&drawn, t] {
            for (int i = 0; i < kEach; ++i)
                drawn[t].append(zelt::storage::createIdentifier());
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    QSet<QString> seen;
    for (const QStringList &list : drawn) {
        for (const QString &identifier : list) {
            EXPECT_TRUE(kIdentifierShape.match(identifier).hasMatch()) << identifier.toStdString();
            seen.insert(identifier);
        }
    }
    EXPECT_EQ(seen.size(), kThreads * kEach);
}

} // namespace
