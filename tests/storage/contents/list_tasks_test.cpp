// The lists page's four tasks and the default-language task on real files: which entries change, which
// profiles are written at all, the copy's list row, and what an engine error or a refused label leaves.

#include "contents_fixture.h"

#include "storage/contents/list_tasks.h"
#include "storage/contents/records.h"

#include <QMap>

#include <functional>

using namespace Qt::StringLiterals;

namespace zelt::test {
namespace {

using namespace storage::contents;

// Date of the entries the tasks leave alone, so an entry a task rewrites shows by its date
// changing to kTaskTime.
const QString kOld = u"2011-02-03 04:05:06"_s;
// Date of second entries and of every profile's UpdateDate, which updateDatesKept counts to show
// that no task touches that column.
const QString kOlder = u"2009-09-09 09:09:09"_s;
const QString kTaskTime = u"2026-12-13 12:00:00"_s;

// Builds one stored subscription entry: entry("News", "OK") gives "News,OK,2011-02-03 04:05:06|".
QString entry(const QString &label, const QString &state, const QString &date = kOld)
{
    return label + u',' + state + u',' + date + u'|';
}

class ListTasksTest : public ContentsDatabases
{
protected:
    // The profiles of every task, by address: their columns as stored before the task.
    const QMap<QString, QString> before{
        {u"active@x.org"_s, entry(u"News"_s, u"OK"_s) + entry(u"Sport"_s, u"OPTIN"_s, kOlder)},
        {u"both@x.org"_s, entry(u"News"_s, u"OK"_s) + entry(u"Tech"_s, u"OPTIN"_s, kOlder)},
        {u"pending@x.org"_s, entry(u"News"_s, u"OPTIN"_s)},
        {u"leaving@x.org"_s, entry(u"News"_s, u"OPTOUT"_s) + entry(u"MyNews"_s, u"OPTIN"_s, kOlder)},
        {u"other@x.org"_s, entry(u"MyNews"_s, u"OK"_s)},
        {u"none@x.org"_s, QString()},
    };

    // Adds the list News with a description and InternalList TRUE, the list Tech and the six
    // profiles of before. The Written table and its trigger record each profile row an UPDATE
    // touches, so a task that rewrites a profile with its old value still shows up.
    void SetUp() override
    {
        ContentsDatabases::SetUp();
        addList(u"News"_s, u"Daily news"_s, u"TRUE"_s);
        addList(u"Tech"_s);
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            addProfile({.email = it.key(), .subscribedLists = it.value(), .updateDate = kOlder});
        // Notes every profile row an UPDATE touches.
        for (const char *statement : {"CREATE TABLE Written (EMailAddress TEXT)",
                                      "CREATE TRIGGER NoteWrite AFTER UPDATE ON UserProfiles BEGIN "
                                      "INSERT INTO Written VALUES (NEW.EMailAddress); END"})
            ASSERT_TRUE(App::DBUserProfiles().execute(QString::fromLatin1(statement)));
        ASSERT_TRUE(App::DBUserProfiles().commit());
    }

    // Reads through the connection the tasks use, so their uncommitted writes are included; keyed
    // by address like before.
    static QMap<QString, QString> columns()
    {
        QMap<QString, QString> stored;
        App::DBUserProfiles().selectTexts(u"SELECT EMailAddress, SubscribedLists FROM UserProfiles"_s, {},
                                          [&stored](const QString *c) { stored.insert(c[0], c[1]); });
        return stored;
    }
    // Sorted by address to match the sorted keys of a QMap; a profile updated twice appears twice,
    // so the comparison also demands one UPDATE per changed profile.
    static QStringList written()
    {
        QStringList addresses;
        App::DBUserProfiles().selectTexts(u"SELECT EMailAddress FROM Written ORDER BY EMailAddress"_s, {},
                                          [&addresses](const QString *c) { addresses.append(c[0]); });
        return addresses;
    }
    // Counts profiles whose UpdateDate is still kOlder; all six must be after any task.
    static qint64 updateDatesKept()
    {
        return App::DBUserProfiles().count(u"SELECT COUNT(*) FROM UserProfiles WHERE UpdateDate = ?"_s,
                                           {kOlder});
    }
    // Every UPDATE of the table fails inside the engine.
    static void refuseUpdates(sql::Connection &connection, const char *table)
    {
        // RAISE(ABORT) makes the UPDATE statement fail with the text "refused by test", which the
        // task's error must carry.
        ASSERT_TRUE(connection.execute(u"CREATE TRIGGER RefuseUpdates BEFORE UPDATE ON "_s +
                                       QLatin1String(table) +
                                       u" BEGIN SELECT RAISE(ABORT, 'refused by test'); END"_s));
        ASSERT_TRUE(connection.commit());
    }
};

TEST_F(ListTasksTest, eachTaskChangesOnlyTheChosenListsEntriesAndWritesOnlyTheProfilesItChanges)
{
    struct Case
    {
        const char *task;
        std::function<WriteOutcome()> run;
        QMap<QString, QString> changed; // the profiles whose column differs afterwards
    };
    const Case cases[] = {
        {"merge News into Tech",
         [] { return mergeListSubscriptions(App::DBUserProfiles(), u"News"_s, u"Tech"_s, kTaskTime); },
         {{u"active@x.org"_s, entry(u"Tech"_s, u"OK"_s, kTaskTime) + entry(u"Sport"_s, u"OPTIN"_s, kOlder)},
          {u"pending@x.org"_s, QString()},
          {u"leaving@x.org"_s, entry(u"MyNews"_s, u"OPTIN"_s, kOlder)}}},
        {"duplicate News as News2",
         [] {
             return duplicateList(App::DBMailingLists(), App::DBUserProfiles(), u"News"_s, u"News2"_s,
                                  kTaskTime);
         },
         {{u"active@x.org"_s, before.value(u"active@x.org"_s) + entry(u"News2"_s, u"OK"_s, kTaskTime)},
          {u"both@x.org"_s, before.value(u"both@x.org"_s) + entry(u"News2"_s, u"OK"_s, kTaskTime)}}},
        {"subscribe all to News",
         [] { return subscribeAllProfiles(App::DBUserProfiles(), u"News"_s, kTaskTime); },
         {{u"pending@x.org"_s, entry(u"News"_s, u"OK"_s, kTaskTime)},
          {u"leaving@x.org"_s, entry(u"News"_s, u"OK"_s, kTaskTime) + entry(u"MyNews"_s, u"OPTIN"_s, kOlder)},
          {u"other@x.org"_s, entry(u"MyNews"_s, u"OK"_s) + entry(u"News"_s, u"OK"_s, kTaskTime)},
          {u"none@x.org"_s, entry(u"News"_s, u"OK"_s, kTaskTime)}}},
        {"remove all of News",
         [] { return removeAllSubscriptions(App::DBUserProfiles(), u"News"_s); },
         {{u"active@x.org"_s, entry(u"Sport"_s, u"OPTIN"_s, kOlder)},
          {u"both@x.org"_s, entry(u"Tech"_s, u"OPTIN"_s, kOlder)},
          {u"pending@x.org"_s, QString()},
          {u"leaving@x.org"_s, entry(u"MyNews"_s, u"OPTIN"_s, kOlder)}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.task);
        const WriteOutcome outcome = c.run();
        ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
        // QMap::insert with a map overwrites the keys both hold, so expected is before with only
        // the changed profiles replaced.
        QMap<QString, QString> expected = before;
        expected.insert(c.changed);
        EXPECT_EQ(columns(), expected);
        // A task that rewrote an unchanged profile would add its address here and fail this check.
        EXPECT_EQ(written(), QStringList(c.changed.keys()));
        EXPECT_EQ(updateDatesKept(), before.size());

        // Back to the columns every task starts from.
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            App::DBUserProfiles().execute(
                u"UPDATE UserProfiles SET SubscribedLists = ? WHERE EMailAddress = ?"_s,
                {it.value(), it.key()});
        // The restoring UPDATEs fire the NoteWrite trigger too, so Written is emptied after them
        // and both are committed before the next case.
        App::DBUserProfiles().execute(u"DELETE FROM Written"_s);
        ASSERT_TRUE(App::DBUserProfiles().commit());
    }
}

TEST_F(ListTasksTest, theCopyTakesDescriptionAndInternalFlagWithItsMailOptionsOffAndALabelNoListHas)
{
    ASSERT_TRUE(
        duplicateList(App::DBMailingLists(), App::DBUserProfiles(), u"News"_s, u"News2"_s, kTaskTime).ok);
    sql::RecordSet copy = App::DBMailingLists().select(u"SELECT * FROM Lists WHERE Label = 'News2'"_s);
    ASSERT_FALSE(copy.eof());
    // The copy takes Description and InternalList from News as set in SetUp, turns the three mail
    // options off and dates both columns with the task time.
    const std::pair<const char *, QString> fields[] = {
        {"Description", u"Daily news"_s}, {"InternalList", u"TRUE"_s},   {"SendWelcomeMail", u"FALSE"_s},
        {"SendGoodbyeMail", u"FALSE"_s},  {"RequireOptOut", u"FALSE"_s}, {"AdditionDate", kTaskTime},
        {"UpdateDate", kTaskTime},
    };
    for (const auto &[name, value] : fields)
        EXPECT_EQ(copy.field(QLatin1String(name)), value) << name;

    // A taken label (letter case aside), a malformed one or a missing original: nothing written at all.
    const QStringList columnsBefore = QStringList(columns().values());
    // "tech" clashes with Tech only when letter case is ignored, "Bad label" is refused as a
    // label, and Gone names no list.
    for (const auto &[source, label] : {std::pair{u"News"_s, u"tech"_s}, std::pair{u"News"_s, u"Bad label"_s},
                                        std::pair{u"Gone"_s, u"News3"_s}}) {
        SCOPED_TRACE(label.toStdString());
        const WriteOutcome refused =
            duplicateList(App::DBMailingLists(), App::DBUserProfiles(), source, label, kTaskTime);
        EXPECT_FALSE(refused.ok);
        EXPECT_FALSE(refused.error.isEmpty());
        // Three lists: News, Tech and the News2 copy made above.
        EXPECT_EQ(App::DBMailingLists().count(u"SELECT COUNT(*) FROM Lists"_s), 3);
        EXPECT_EQ(QStringList(columns().values()), columnsBefore);
    }
}

TEST_F(ListTasksTest, anEngineErrorLeavesEveryFileAsItWasAndAFailedProfilesCommitNamesTheCommittedLists)
{
    refuseUpdates(App::DBUserProfiles(), "UserProfiles");
    const std::function<WriteOutcome()> tasks[] = {
        [] { return mergeListSubscriptions(App::DBUserProfiles(), u"News"_s, u"Tech"_s, kTaskTime); },
        [] {
            return duplicateList(App::DBMailingLists(), App::DBUserProfiles(), u"News"_s, u"News2"_s,
                                 kTaskTime);
        },
        [] { return subscribeAllProfiles(App::DBUserProfiles(), u"News"_s, kTaskTime); },
        [] { return removeAllSubscriptions(App::DBUserProfiles(), u"News"_s); },
    };
    // Each task must roll back fully: no committed file, profiles as before, no open transaction
    // on either connection. The list count of 2 shows that duplicateList also drops the News2 row
    // it wrote in the lists file.
    for (const auto &task : tasks) {
        const WriteOutcome outcome = task();
        EXPECT_FALSE(outcome.ok);
        EXPECT_TRUE(outcome.error.contains(u"refused by test"_s)) << outcome.error.toStdString();
        EXPECT_TRUE(outcome.committed.isEmpty());
        EXPECT_EQ(columns(), before);
        EXPECT_EQ(App::DBMailingLists().count(u"SELECT COUNT(*) FROM Lists"_s), 2);
        EXPECT_FALSE(App::DBUserProfiles().inTransaction());
        EXPECT_FALSE(App::DBMailingLists().inTransaction());
    }
    // Drops the refusing trigger, so the next part fails only when the profiles commit.
    ASSERT_TRUE(App::DBUserProfiles().execute(u"DROP TRIGGER RefuseUpdates"_s));
    ASSERT_TRUE(App::DBUserProfiles().commit());

    // A deferred foreign key fails the profiles' commit after the lists' went through.
    failProfileCommitsAfterUpdates();
    // The lists file commits first and the profiles' commit then fails on the deferred key, so the
    // failed outcome still names a committed file.
    const WriteOutcome partial =
        duplicateList(App::DBMailingLists(), App::DBUserProfiles(), u"News"_s, u"News2"_s, kTaskTime);
    EXPECT_FALSE(partial.ok);
    EXPECT_EQ(partial.committed, QStringList{u"MailingLists.db"_s});
    // failureText appends the committed file names in parentheses to the error.
    EXPECT_EQ(failureText(partial), partial.error + u" (already committed: MailingLists.db)"_s);
    // The committed News2 row stays while the profile changes are gone.
    EXPECT_EQ(App::DBMailingLists().count(u"SELECT COUNT(*) FROM Lists WHERE Label = 'News2'"_s), 1);
    EXPECT_EQ(columns(), before);
}

TEST_F(ListTasksTest, theDefaultLanguageIsExactlyTheChosenOneOrNothingChanges)
{
    struct Case
    {
        const char *name;
        QMap<QString, QString> stored; // label -> DefaultLanguage
        QString chosen;
        bool ok;
        QString defaultAfter;
    };
    // The cases cover a new default, the same default chosen again, a row with an empty
    // DefaultLanguage, two rows marked at once (one as "true"), and a label with no row, which
    // must fail and leave English the only default.
    const Case cases[] = {
        {"another language",
         {{u"English"_s, u"TRUE"_s}, {u"German"_s, u"FALSE"_s}},
         u"German"_s,
         true,
         u"German"_s},
        {"the default again",
         {{u"English"_s, u"TRUE"_s}, {u"German"_s, u"FALSE"_s}},
         u"English"_s,
         true,
         u"English"_s},
        {"no default before",
         {{u"English"_s, QString()}, {u"German"_s, u"FALSE"_s}},
         u"German"_s,
         true,
         u"German"_s},
        {"two marked, one in small letters",
         {{u"English"_s, u"true"_s}, {u"German"_s, u"TRUE"_s}, {u"French"_s, u"FALSE"_s}},
         u"French"_s,
         true,
         u"French"_s},
        {"a label no language has",
         {{u"English"_s, u"TRUE"_s}, {u"German"_s, u"FALSE"_s}},
         u"Dutch"_s,
         false,
         u"English"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty Languages table.
        ASSERT_TRUE(App::DBMailingLanguages().execute(u"DELETE FROM Languages"_s));
        ASSERT_TRUE(App::DBMailingLanguages().commit());
        // Every row is dated kOlder so the count below can show UpdateDate untouched on each row.
        for (auto it = c.stored.cbegin(); it != c.stored.cend(); ++it)
            insert(App::DBMailingLanguages(), "Languages",
                   {{u"Label"_s, it.key()}, {u"DefaultLanguage"_s, it.value()}, {u"UpdateDate"_s, kOlder}});

        const WriteOutcome outcome = setDefaultLanguage(App::DBMailingLanguages(), c.chosen);
        EXPECT_EQ(outcome.ok, c.ok) << outcome.error.toStdString();
        EXPECT_FALSE(App::DBMailingLanguages().inTransaction());
        QStringList marked;
        // NOCASE makes the lower-case "true" count as marked, so the fourth case shows
        // setDefaultLanguage clears that mark as well.
        App::DBMailingLanguages().selectTexts(
            u"SELECT Label FROM Languages WHERE DefaultLanguage = 'TRUE' COLLATE NOCASE"_s, {},
            [&marked](const QString *column) { marked.append(column[0]); });
        if (c.ok)
            EXPECT_EQ(marked, QStringList{c.defaultAfter});
        else
            EXPECT_EQ(marked, QStringList{u"English"_s});
        // setDefaultLanguage leaves UpdateDate as it was on every row, marked or not.
        EXPECT_EQ(App::DBMailingLanguages().count(u"SELECT COUNT(*) FROM Languages WHERE UpdateDate = ?"_s,
                                                  {kOlder}),
                  c.stored.size());
    }
}

} // namespace
} // namespace zelt::test
