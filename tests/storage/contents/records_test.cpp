/*
 * Tests the record functions over the contents databases: counting list members and language
 * profiles, deleting a list or a language together with its cascade over profiles and scheduled
 * mailings, deleting records by key, and picking a free template label. Each test adds rows
 * through the fixture's add helpers and calls one function. It then reads the tables back through
 * plain COUNT statements and single-column selects. A profile's subscriptions are one string of
 * label, state and date triples, each closed by a bar, so list matching works on parts of that
 * string.
 */
#include "contents_fixture.h"

#include "storage/contents/records.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;
using namespace zelt::storage::contents;
namespace sql = zelt::sql;

namespace {

class RecordsTest : public zelt::test::ContentsDatabases
{
protected:
    // The column name is spliced into the SQL text, so only literal column names may be passed.
    // The address is bound as a parameter.
    static QString profileColumn(const QString &email, const char *column)
    {
        sql::RecordSet row = App::DBUserProfiles().select(
            u"SELECT "_s + QLatin1String(column) + u" FROM UserProfiles WHERE EMailAddress = ?"_s, {email});
        return row.field(QLatin1String(column));
    }
    // Returns the single number a COUNT statement yields, so assertions can check table sizes
    // after a write.
    static qint64 rows(sql::Connection &connection, const QString &statement, const QVariantList &params = {})
    {
        return connection.count(statement, params);
    }
    // Fixes the time code and attachments. Only the identifier, target list and language vary,
    // since those are what list and language deletion act on.
    static void addScheduledFor(const QString &identifier, const QString &list, const QString &language)
    {
        insert(App::DBScheduler(), "Redidaza",
               {{u"Identifier"_s, identifier}, {u"TimeCode"_s, u"7"_s}, {u"TargetList"_s, list},
                {u"Language"_s, language}, {u"Attachments"_s, u"None"_s}});
    }
};

// Only the label part of an entry decides membership. News, news, MyNews and a list literally
// named OK are told apart by position, not by substring.
TEST_F(RecordsTest, listCountsTakeOnlyEntriesOfThatVeryLabelInEachState)
{
    addProfile({.email = u"ok@x.org"_s, .subscribedLists = u"News,OK,2021-03-04 10:11:12|"_s});
    addProfile({.email = u"in@x.org"_s, .status = u"BLOCKED"_s,
                .subscribedLists = u"Sport,OK,2021-03-04 10:11:12|news,OPTIN,2021-03-04 10:11:12|"_s});
    addProfile({.email = u"out@x.org"_s, .subscribedLists = u"News,OPTOUT,2021-03-04 10:11:12|"_s});
    // A label that ends with the list's label, and a label equal to a state word, are other lists.
    addProfile({.email = u"my@x.org"_s, .subscribedLists = u"MyNews,OK,2021-03-04 10:11:12|"_s});
    addProfile({.email = u"word@x.org"_s, .subscribedLists = u"OK,OK,2021-03-04 10:11:12|"_s});

    const auto news = countListMembers(App::DBUserProfiles(), u"News"_s);
    ASSERT_TRUE(news);
    // Three profiles are News members: ok (OK), in (lower-case news, OPTIN) and out (OPTOUT). The
    // BLOCKED status of in still counts, and its lower-case label matches News.
    EXPECT_EQ(news->members, 3);
    EXPECT_EQ(news->subscribers, 1);
    EXPECT_EQ(news->optIns, 1);
    EXPECT_EQ(news->optOuts, 1);
    const auto ok = countListMembers(App::DBUserProfiles(), u"OK"_s);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->members, 1);
    // A list no profile names gives a zero count rather than a failure.
    EXPECT_EQ(countListMembers(App::DBUserProfiles(), u"Travel"_s)->members, 0);

    const auto language = countLanguageProfiles(App::DBUserProfiles(), u"English"_s);
    ASSERT_TRUE(language);
    // All five profiles were added without a language and still count under English.
    EXPECT_EQ(language->withLanguage, 5);
    EXPECT_EQ(language->total, 5);
}

// Deletion edits the subscription string in place. Only whole News triples are cut, and the rest
// of the string, MyNews and Alpha included, stays byte for byte.
TEST_F(RecordsTest, deletingAListRemovesOnlyItsEntriesAndItsScheduledMailingsAndKeepsUpdateDates)
{
    addList(u"News"_s);
    addList(u"Alpha"_s);
    const QString alpha = u"Alpha,OK,2021-03-04 10:11:12|"_s;
    const QString myNews = u"MyNews,OK,2021-03-04 10:11:12|"_s;
    addProfile({.email = u"a@x.org"_s, .subscribedLists = alpha + u"News,OPTIN,2021-05-06 07:08:09|"_s});
    addProfile({.email = u"b@x.org"_s, .subscribedLists = myNews});
    addProfile({.email = u"c@x.org"_s, .subscribedLists = myNews + u"News,OK,2021-05-06 07:08:09|"_s});
    addProfile({.email = u"d@x.org"_s, .subscribedLists = u"News,OK,2021-05-06 07:08:09|"_s});
    addScheduledFor(u"s1"_s, u"News"_s, u"English"_s);
    addScheduledFor(u"s2"_s, u"Alpha"_s, u"English"_s);
    addArchived({.identifier = u"m1"_s, .list = u"News"_s});

    const WriteOutcome outcome =
        deleteList(App::DBMailingLists(), App::DBUserProfiles(), App::DBScheduler(), u"News"_s);
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    EXPECT_EQ(profileColumn(u"a@x.org"_s, "SubscribedLists"), alpha);
    EXPECT_EQ(profileColumn(u"b@x.org"_s, "SubscribedLists"), myNews);
    EXPECT_EQ(profileColumn(u"c@x.org"_s, "SubscribedLists"), myNews);
    // A profile whose only entry was News is left with an empty string, not with a dangling bar.
    EXPECT_EQ(profileColumn(u"d@x.org"_s, "SubscribedLists"), QString());
    // Every profile still carries the fixture's UpdateDate, so removing an entry does not count as
    // updating the profile.
    EXPECT_EQ(rows(App::DBUserProfiles(), u"SELECT COUNT(*) FROM UserProfiles WHERE UpdateDate <> ?"_s,
                   {u"2010-01-01 10:00:00"_s}),
              0);
    EXPECT_EQ(rows(App::DBMailingLists(), u"SELECT COUNT(*) FROM Lists"_s), 1);
    // Only the mailing scheduled for News is deleted. The one for Alpha survives.
    EXPECT_EQ(rows(App::DBScheduler(), u"SELECT COUNT(*) FROM Redidaza WHERE Identifier = 's2'"_s), 1);
    EXPECT_EQ(rows(App::DBScheduler(), u"SELECT COUNT(*) FROM Redidaza"_s), 1);
    // The archived News mailing stays: the cascade touches the scheduler but not the archive.
    EXPECT_EQ(rows(App::DBMailArchive(), u"SELECT COUNT(*) FROM Archive"_s), 1);
}

TEST_F(RecordsTest, aFailingFileRollsBackTheWholeCascade)
{
    addList(u"News"_s);
    addList(u"Alpha"_s);
    addLanguage(u"English"_s, u"TRUE"_s);
    addLanguage(u"German"_s);
    addProfile({.email = u"a@x.org"_s, .subscribedLists = u"News,OK,2021-05-06 07:08:09|"_s});
    // The scheduler file loses its table: the last statement of each cascade fails.
    ASSERT_TRUE(App::DBScheduler().execute(u"DROP TABLE Redidaza"_s));
    // The drop is committed first, so the cascades' later rollback cannot bring the table back.
    ASSERT_TRUE(App::DBScheduler().commit());

    const WriteOutcome list =
        deleteList(App::DBMailingLists(), App::DBUserProfiles(), App::DBScheduler(), u"News"_s);
    EXPECT_FALSE(list.ok);
    // The engine's error text is passed on with its prefix and code, here 1.
    EXPECT_TRUE(list.error.startsWith(u"DB engine error... 1: "_s)) << list.error.toStdString();
    // No file is reported as committed, so the changes to lists and profiles were undone as well.
    EXPECT_TRUE(list.committed.isEmpty());
    const WriteOutcome language = deleteLanguage(App::DBMailingLanguages(), App::DBUserProfiles(),
                                                 App::DBScheduler(), u"English"_s, u"German"_s);
    EXPECT_FALSE(language.ok);

    // Both lists, the profile's entry and language, and the default mark are all as before either
    // cascade ran.
    EXPECT_EQ(rows(App::DBMailingLists(), u"SELECT COUNT(*) FROM Lists"_s), 2);
    EXPECT_EQ(profileColumn(u"a@x.org"_s, "SubscribedLists"), u"News,OK,2021-05-06 07:08:09|"_s);
    EXPECT_EQ(profileColumn(u"a@x.org"_s, "Language"), u"English"_s);
    EXPECT_EQ(rows(App::DBMailingLanguages(),
                   u"SELECT COUNT(*) FROM Languages WHERE Label = 'English' AND DefaultLanguage = 'TRUE'"_s),
              1);
    // A failed cascade must not leave any of the four connections inside an open transaction.
    for (sql::Connection *connection : {&App::DBMailingLists(), &App::DBUserProfiles(), &App::DBScheduler(),
                                        &App::DBMailingLanguages()})
        EXPECT_FALSE(connection->inTransaction());
}

// Deleting English must move its profiles, its scheduled mailings and its default mark to German,
// while leaving French profiles alone.
TEST_F(RecordsTest, deletingALanguageHandsItsProfilesMailingsAndDefaultMarkToTheReplacement)
{
    addLanguage(u"English"_s, u"TRUE"_s);
    addLanguage(u"German"_s);
    addLanguage(u"French"_s);
    addProfile({.email = u"a@x.org"_s, .language = u"English"_s});
    addProfile({.email = u"b@x.org"_s, .language = u"French"_s});
    addScheduledFor(u"s1"_s, u"News"_s, u"English"_s);
    addArchived({.identifier = u"m1"_s, .language = u"English"_s});

    WriteOutcome outcome = deleteLanguage(App::DBMailingLanguages(), App::DBUserProfiles(), App::DBScheduler(),
                                          u"English"_s, u"German"_s);
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    EXPECT_EQ(profileColumn(u"a@x.org"_s, "Language"), u"German"_s);
    // The handover keeps the profile's UpdateDate, just as list deletion does.
    EXPECT_EQ(profileColumn(u"a@x.org"_s, "UpdateDate"), u"2010-01-01 10:00:00"_s);
    EXPECT_EQ(profileColumn(u"b@x.org"_s, "Language"), u"French"_s);
    EXPECT_EQ(rows(App::DBScheduler(), u"SELECT COUNT(*) FROM Redidaza WHERE Language = 'German'"_s), 1);
    // Archived mailings keep the deleted language: only scheduled ones are rewritten.
    EXPECT_EQ(rows(App::DBMailArchive(), u"SELECT COUNT(*) FROM Archive WHERE Language = 'English'"_s), 1);
    // The default mark that English held now sits on German.
    EXPECT_EQ(rows(App::DBMailingLanguages(),
                   u"SELECT COUNT(*) FROM Languages WHERE DefaultLanguage = 'TRUE' AND Label = 'German'"_s),
              1);

    // A language that is not the default moves no mark.
    outcome = deleteLanguage(App::DBMailingLanguages(), App::DBUserProfiles(), App::DBScheduler(), u"French"_s,
                             u"German"_s);
    ASSERT_TRUE(outcome.ok);
    // Deleting French leaves exactly one default language, German.
    EXPECT_EQ(rows(App::DBMailingLanguages(), u"SELECT COUNT(*) FROM Languages WHERE DefaultLanguage = 'TRUE'"_s),
              1);

    // A replacement that is not stored, or the language itself, changes nothing.
    addLanguage(u"Dutch"_s);
    // Klingon is not stored, dutch is the deleted language in another case, and the empty string
    // names nothing. Each must fail and leave German and Dutch as the two stored languages.
    for (const QString &replacement : {u"Klingon"_s, u"dutch"_s, QString()}) {
        outcome = deleteLanguage(App::DBMailingLanguages(), App::DBUserProfiles(), App::DBScheduler(), u"Dutch"_s,
                                 replacement);
        EXPECT_FALSE(outcome.ok) << replacement.toStdString();
        EXPECT_EQ(rows(App::DBMailingLanguages(), u"SELECT COUNT(*) FROM Languages"_s), 2);
    }
}

// Labels are unique ignoring letter case, so a language or target list written in another case belongs
// to the label: it is counted with it and handed over or removed with it. Other labels stay.
TEST_F(RecordsTest, languageCountsAndCascadesTakeTheLabelInAnyLetterCase)
{
    addList(u"News"_s);
    addList(u"Alpha"_s);
    addLanguage(u"English"_s, u"TRUE"_s);
    addLanguage(u"German"_s);
    // afterDeletion is the language each profile must carry once English is deleted with German as
    // the replacement.
    const struct
    {
        QString email, language, afterDeletion;
    } profiles[] = {
        {u"a@x.org"_s, u"English"_s, u"German"_s},   {u"b@x.org"_s, u"english"_s, u"German"_s},
        {u"c@x.org"_s, u"ENGLISH"_s, u"German"_s},   {u"d@x.org"_s, u"Englisch"_s, u"Englisch"_s},
        {u"e@x.org"_s, u"German"_s, u"German"_s},    {u"f@x.org"_s, QString(), QString()},
    };
    for (const auto &p : profiles)
        addProfile({.email = p.email, .language = p.language});
    addScheduledFor(u"s1"_s, u"news"_s, u"english"_s);
    addScheduledFor(u"s2"_s, u"NEWS"_s, u"English"_s);
    addScheduledFor(u"s3"_s, u"Newsletter"_s, u"ENGLISH"_s);
    addScheduledFor(u"s4"_s, u"Alpha"_s, u"Englisch"_s);

    const auto english = countLanguageProfiles(App::DBUserProfiles(), u"English"_s);
    ASSERT_TRUE(english);
    // English, english and ENGLISH count, and Englisch does not. The profile with no language
    // still counts in the total of six.
    EXPECT_EQ(english->withLanguage, 3);
    EXPECT_EQ(english->total, 6);
    EXPECT_EQ(countLanguageProfiles(App::DBUserProfiles(), u"german"_s)->withLanguage, 1);

    ASSERT_TRUE(deleteList(App::DBMailingLists(), App::DBUserProfiles(), App::DBScheduler(), u"News"_s).ok);
    // news and NEWS are removed with News, while Newsletter (s3) and Alpha (s4) stay, so the total
    // drops from four to two.
    EXPECT_EQ(rows(App::DBScheduler(), u"SELECT COUNT(*) FROM Redidaza WHERE Identifier IN ('s1', 's2')"_s), 0);
    EXPECT_EQ(rows(App::DBScheduler(), u"SELECT COUNT(*) FROM Redidaza"_s), 2);

    const WriteOutcome outcome = deleteLanguage(App::DBMailingLanguages(), App::DBUserProfiles(),
                                                App::DBScheduler(), u"English"_s, u"German"_s);
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    for (const auto &p : profiles)
        EXPECT_EQ(profileColumn(p.email, "Language"), p.afterDeletion) << p.email.toStdString();
    // s3's ENGLISH becomes German, while s4's Englisch is another label and keeps its value.
    EXPECT_EQ(rows(App::DBScheduler(), u"SELECT COUNT(*) FROM Redidaza WHERE Identifier = 's3' AND Language = 'German'"_s), 1);
    EXPECT_EQ(rows(App::DBScheduler(), u"SELECT COUNT(*) FROM Redidaza WHERE Identifier = 's4' AND Language = 'Englisch'"_s), 1);
}

TEST_F(RecordsTest, keysFromDataDeleteExactlyTheirOwnRowsAndMailingsBeingSentStay)
{
    // The keys hold a quote and the LIKE wildcards % and _. The look-alikes 100x and axb would
    // match them as patterns, so their survival shows that keys are compared exactly.
    const QString keys[] = {u"o'brien@x.org"_s, u"100%@x.org"_s, u"a_b@x.org"_s};
    for (const QString &key : keys)
        addProfile({.email = key});
    addProfile({.email = u"100x@x.org"_s});
    addProfile({.email = u"axb@x.org"_s});
    DeleteOutcome profiles = deleteRecords(App::DBUserProfiles(), RecordPage::UserProfiles,
                                           {keys[0], keys[1], keys[2]});
    ASSERT_TRUE(profiles.write.ok);
    EXPECT_EQ(profiles.removed.size(), 3);
    EXPECT_EQ(rows(App::DBUserProfiles(), u"SELECT COUNT(*) FROM UserProfiles"_s), 2);

    addArchived({.identifier = u"done"_s});
    addArchived({.identifier = u"running"_s, .status = u"ACTIVE"_s});
    addArchived({.identifier = u"engine"_s, .status = u"PAUSED"_s});
    const DeleteOutcome archive = deleteRecords(App::DBMailArchive(), RecordPage::Archive,
                                                {u"done"_s, u"running"_s, u"engine"_s, u"gone"_s}, {u"engine"_s});
    ASSERT_TRUE(archive.write.ok);
    EXPECT_EQ(archive.removed, (QSet<QString>{u"done"_s, u"gone"_s}));
    EXPECT_EQ(archive.kept, (QSet<QString>{u"running"_s, u"engine"_s}));
    EXPECT_EQ(rows(App::DBMailArchive(), u"SELECT COUNT(*) FROM Archive"_s), 2);
}

TEST_F(RecordsTest, aTemplateTakesTheFirstFreeMailingLabelWithEqualDates)
{
    auto label = [] { return freeTemplateLabel(App::DBMailingTemplates()).value_or(u"failed"_s); };
    // On an empty table the first label is Mailing0000, a four-digit zero-padded number.
    EXPECT_EQ(label(), u"Mailing0000"_s);
    addTemplate(u"Mailing0000"_s, u"s"_s);
    addTemplate(u"mailing0002"_s, u"s"_s);
    // mailing0002 occupies 0002 despite its case, and Mailing1 occupies nothing because it is not
    // four digits wide, so 0001 is the first free label.
    addTemplate(u"Mailing1"_s, u"s"_s);
    EXPECT_EQ(label(), u"Mailing0001"_s);

    const TemplateSaved saved = saveTemplate(App::DBMailingTemplates(), {u"Hello"_s, u"text"_s, u"<p>html</p>"_s},
                                             QByteArrayLiteral("None"));
    ASSERT_TRUE(saved.write.ok);
    EXPECT_EQ(saved.label, u"Mailing0001"_s);
    // Once 0001 is saved, 0002 is still taken through its lower-case twin, so 0003 comes next.
    EXPECT_EQ(label(), u"Mailing0003"_s);
    sql::RecordSet row = App::DBMailingTemplates().select(u"SELECT * FROM Templates WHERE Label = ?"_s, {saved.label});
    EXPECT_EQ(row.field(u"Subject"_s), u"Hello"_s);
    EXPECT_EQ(row.field(u"Attachments"_s), u"None"_s);
    // A new template gets the same AdditionDate and UpdateDate, written as yyyy-MM-dd hh:mm:ss.
    EXPECT_EQ(row.field(u"AdditionDate"_s), row.field(u"UpdateDate"_s));
    EXPECT_TRUE(QRegularExpression(u"^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"_s)
                    .match(row.field(u"AdditionDate"_s))
                    .hasMatch());

    // With Mailing0000 to Mailing9999 taken the number grows a digit.
    for (int number = 0; number < 10000; ++number)
        ASSERT_TRUE(App::DBMailingTemplates().insertRecord(
            u"Templates"_s, {{u"Label"_s, u"Mailing%1"_s.arg(number, 4, 10, QLatin1Char('0'))}}));
    // The ten thousand inserts are committed before the next label is asked for.
    ASSERT_TRUE(App::DBMailingTemplates().commit());
    // With Mailing0000 to Mailing9999 all taken, the number grows to five digits: Mailing10000.
    EXPECT_EQ(label(), u"Mailing10000"_s);
}

} // namespace
