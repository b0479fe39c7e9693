/*
 * Exercises the fixed list of 28 command tags and CreateCommandTagsContents, which maps each tag
 * to its value for one address and one list. In the normal form, values come from the subscriber's
 * profile, the list row and the configuration, plus confirmation tokens taken from the timestamp
 * of the profile's list entry. The preview form reads nothing and fills in placeholders. The
 * fixture sets the configuration and adds Ann's profile and the list "News" before each test. The
 * other tests cover an unknown address, an empty list label, quoted input, the remote-management
 * hand-over, a caller's own connection, and a failed lookup, which must be reported through the
 * error text, m_shown and the log.
 */
#include "mail/command_tags.h"

#include "mail/confirmation_token.h"
#include "mail_fixture.h"
#include "platform/shared_dictionary.h"
#include "storage/date_time.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace Qt::StringLiterals;
using Mails::CommandTagsContents;
using Mails::CreateCommandTagsContents;

namespace {

// The tag list has 28 entries at fixed positions; a set of the same size shows there are no
// duplicates. Each tag opens with "<.", closes with ">" and holds exactly one "<".
TEST(GetCommandTags, TwentyEightDistinctTagsInTheirFixedOrder)
{
    const QStringList tags = GlobalGUI::GetCommandTags();
    ASSERT_EQ(tags.size(), 28);
    EXPECT_EQ(tags.first(), u"<.EMailAddress>"_s);
    EXPECT_EQ(tags.at(12), u"<.ListDescription>"_s);
    EXPECT_EQ(tags.at(21), u"<.RemovalLink>"_s);
    EXPECT_EQ(tags.last(), u"<.FoundErrors>"_s);
    EXPECT_EQ(QSet<QString>(tags.begin(), tags.end()).size(), 28);
    for (const QString &tag : tags)
        EXPECT_TRUE(tag.startsWith(u"<."_s) && tag.endsWith(u'>') && tag.count(u'<') == 1)
            << tag.toStdString();

    // Changing the returned list does not affect the next call, so every call hands out a list of
    // its own.
    QStringList changed = GlobalGUI::GetCommandTags();
    changed.removeFirst();
    EXPECT_EQ(GlobalGUI::GetCommandTags(), tags);
}

class CommandTagsContentsTest : public zelt::test::MailDatabaseTest
{
protected:
    void SetUp() override
    {
        MailDatabaseTest::SetUp();
        App::ConfigDetails().set(u"AdminEMailAddress"_s, u"admin@example.org"_s);
        App::ConfigDetails().set(u"SystemMailAccountAddress"_s, u"system@example.org"_s);
        App::ConfigDetails().set(u"ConfirmationTokenSecret"_s, u"test secret"_s);
        // Ann's "News" entry has the status OPTIN and the timestamp 2024-03-01 10:20:30. The
        // confirmation test builds its expected tokens from that timestamp.
        addProfile(u"ann@example.org"_s, u"Ann"_s, u"English"_s,
                   u"Other,OK,2024-01-01 08:00:00|News,OPTIN,2024-03-01 10:20:30|"_s);
        addList(u"News"_s, u"The news"_s);
    }

    // Always uses the normal form (first argument false). A failure shows up as a test failure
    // carrying the error text, and whatever was filled in is still returned.
    CommandTagsContents contentsFor(const QString &address, const QString &list,
                                    const Mails::CommandTagsSources &sources = {})
    {
        CommandTagsContents contents;
        QString error;
        EXPECT_TRUE(CreateCommandTagsContents(false, address, list, contents, sources, &error))
            << error.toStdString();
        return contents;
    }
};

TEST_F(CommandTagsContentsTest, NormalFormTakesProfileListAndConfiguration)
{
    const CommandTagsContents contents = contentsFor(u"ann@example.org"_s, u"News"_s);
    // Without remote-management sources, every tag but <.FoundErrors> is filled in, giving 27
    // entries.
    EXPECT_EQ(contents.size(), 27);
    EXPECT_FALSE(contents.contains(u"<.FoundErrors>"_s));
    const std::pair<QString, QString> expected[] = {
        {u"<.EMailAddress>"_s, u"ann@example.org"_s},
        {u"<.Salutation>"_s, u"Dear"_s},
        {u"<.FirstName>"_s, u"Ann"_s},
        {u"<.LastName>"_s, u"Smith"_s},
        {u"<.CustomField1>"_s, u"c1"_s},
        {u"<.CustomField2>"_s, QString()},
        {u"<.CustomField6>"_s, u"c6"_s},
        {u"<.Language>"_s, u"English"_s},
        {u"<.ListLabel>"_s, u"News"_s},
        {u"<.ListDescription>"_s, u"The news"_s},
        {u"<.AdminEMailAddress>"_s, u"admin@example.org"_s},
        {u"<.SystemMailAccountAddress>"_s, u"system@example.org"_s},
        {u"<.RemovalSubject>"_s, u"Subscriber:*ann@example.org**Action:*RemovalLink**List:*News*"_s},
        {u"<.RemovalLink>"_s,
         u"mailto:system@example.org?Subject=Subscriber:*ann@example.org**Action:*RemovalLink**List:*News*"_s},
    };
    for (const auto &[tag, value] : expected) {
        ASSERT_TRUE(contents.contains(tag)) << tag.toStdString();
        EXPECT_EQ(contents.value(tag), value) << tag.toStdString();
    }

    const QString dateTime = contents.value(u"<.SQLDateTime>"_s);
    EXPECT_TRUE(zelt::storage::hasSqlDateTimeShape(dateTime)) << dateTime.toStdString();
    // <.SQLDate> must equal the first 10 characters of <.SQLDateTime>, that is, the date part of
    // the same moment.
    EXPECT_EQ(contents.value(u"<.SQLDate>"_s), dateTime.left(10));
    for (const char *tag : {"<.LocalShortDate>", "<.LocalLongDate>", "<.LocalShortTime>", "<.LocalLongTime>"})
        EXPECT_FALSE(contents.value(QLatin1StringView(tag)).isEmpty()) << tag;
}

TEST_F(CommandTagsContentsTest, ConfirmationLinksCarryTheTokenOfThePendingEntry)
{
    const CommandTagsContents contents = contentsFor(u"ann@example.org"_s, u"News"_s);
    const struct
    {
        const char *subjectTag;
        const char *linkTag;
        const char *action;
    } confirmations[] = {
        {"<.OptInConfirmationSubject>", "<.OptInConfirmationLink>", "OptInConfirmation"},
        {"<.OptOutConfirmationSubject>", "<.OptOutConfirmationLink>", "OptOutConfirmation"},
    };
    // Each subject is the subscriber, the action, the list and the token, set between "*"
    // delimiters. The link is "mailto:" plus the system account address plus "?Subject=" plus that
    // subject, and the token must verify against the same four inputs.
    for (const auto &c : confirmations) {
        const QString action = QLatin1StringView(c.action);
        const QString token =
            zelt::mail::confirmationToken(u"ann@example.org"_s, u"News"_s, action, u"2024-03-01 10:20:30"_s);
        const QString subject =
            u"Subscriber:*ann@example.org**Action:*"_s + action + u"**List:*News**Token:*"_s + token + u"*"_s;
        EXPECT_EQ(contents.value(QLatin1StringView(c.subjectTag)), subject);
        EXPECT_EQ(contents.value(QLatin1StringView(c.linkTag)),
                  u"mailto:system@example.org?Subject="_s + subject);
        EXPECT_TRUE(zelt::mail::verifyConfirmationToken(u"ann@example.org"_s, u"News"_s, action,
                                                        u"2024-03-01 10:20:30"_s, token));
    }
}

TEST_F(CommandTagsContentsTest, AddressWithoutProfileStillGetsItsLinks)
{
    const CommandTagsContents contents = contentsFor(u"nobody@example.org"_s, u"News"_s);
    // With no profile, the first 11 tags (indices 0 to 10) are present but empty. The list fields
    // and the removal subject are still built from the address and list that were passed in.
    for (const QString &tag : GlobalGUI::GetCommandTags().mid(0, 11))
        EXPECT_EQ(contents.value(tag), QString()) << tag.toStdString();
    EXPECT_TRUE(contents.contains(u"<.FirstName>"_s));
    EXPECT_EQ(contents.value(u"<.ListLabel>"_s), u"News"_s);
    EXPECT_EQ(contents.value(u"<.RemovalSubject>"_s),
              u"Subscriber:*nobody@example.org**Action:*RemovalLink**List:*News*"_s);
}

TEST_F(CommandTagsContentsTest, EmptyListLabelNamesNoList)
{
    // A list row with an empty label must not be taken for "no list".
    addList(QString(), u"nameless"_s);
    // With the system address empty, the link becomes "mailto:?Subject=", and the empty label
    // leaves the List field of the subject empty.
    App::ConfigDetails().set(u"SystemMailAccountAddress"_s, QString());
    const CommandTagsContents contents = contentsFor(u"ann@example.org"_s, QString());
    EXPECT_EQ(contents.value(u"<.ListLabel>"_s), QString());
    EXPECT_EQ(contents.value(u"<.ListDescription>"_s), QString());
    EXPECT_EQ(contents.value(u"<.RemovalLink>"_s),
              u"mailto:?Subject=Subscriber:*ann@example.org**Action:*RemovalLink**List:**"_s);
}

TEST_F(CommandTagsContentsTest, ValuesWithQuotesAreBoundNotJoinedIntoTheStatement)
{
    // The quoted address and list must match no row, so the profile and list fields come back
    // empty, and m_shown must stay empty as well.
    const CommandTagsContents contents = contentsFor(u"o'brien@example.org' OR '1'='1"_s, u"News' --"_s);
    EXPECT_EQ(contents.value(u"<.FirstName>"_s), QString());
    EXPECT_EQ(contents.value(u"<.ListLabel>"_s), QString());
    EXPECT_TRUE(m_shown.isEmpty());
}

TEST_F(CommandTagsContentsTest, FoundErrorsFollowsTheRemoteManagementHandOver)
{
    zelt::platform::SharedDictionary communication;
    Mails::CommandTagsSources sources;
    sources.remoteManagementCommunication = &communication;
    // With a hand-over dictionary that lacks CurrentCommandMailFoundErrors, <.FoundErrors> gets a
    // default sentence. Once the key is set, its text passes through unchanged, trailing newline
    // included, and the map grows to 28 entries.
    EXPECT_EQ(contentsFor(u"ann@example.org"_s, u"News"_s, sources).value(u"<.FoundErrors>"_s),
              u"The requested command could not be understood."_s);
    communication.set(u"CurrentCommandMailFoundErrors"_s,
                      u"There is no mailing list available with this label.\n"_s);
    const CommandTagsContents contents = contentsFor(u"ann@example.org"_s, u"News"_s, sources);
    EXPECT_EQ(contents.size(), 28);
    EXPECT_EQ(contents.value(u"<.FoundErrors>"_s),
              u"There is no mailing list available with this label.\n"_s);
}

TEST_F(CommandTagsContentsTest, ReadsTheProfileWrittenInTheCallersOpenTransaction)
{
    zelt::sql::Connection &profiles = App::DBUserProfiles();
    // The profile is inserted through the same connection that is then passed as
    // sources.userProfiles. The lookup must find "Neo" before rollback discards the row.
    ASSERT_TRUE(profiles.insertRecord(
        u"UserProfiles"_s, {{u"EMailAddress"_s, u"new@example.org"_s}, {u"FirstName"_s, u"Neo"_s}}));
    Mails::CommandTagsSources sources;
    sources.userProfiles = &profiles;
    EXPECT_EQ(contentsFor(u"new@example.org"_s, u"News"_s, sources).value(u"<.FirstName>"_s), u"Neo"_s);
    profiles.rollback();
}

TEST_F(CommandTagsContentsTest, PreviewFormReadsNothing)
{
    // Even with the database disconnected and the configuration reset, the preview form succeeds:
    // each of the 28 tags maps to itself followed by "Okay", and ConfirmationTokenSecret is not
    // added back to the configuration.
    Databases::Disconnect();
    App::ConfigDetails().reset();
    CommandTagsContents contents;
    ASSERT_TRUE(CreateCommandTagsContents(true, u"ann@example.org"_s, u"News"_s, contents));
    EXPECT_EQ(contents.size(), 28);
    for (const QString &tag : GlobalGUI::GetCommandTags())
        EXPECT_EQ(contents.value(tag), tag + u"Okay"_s) << tag.toStdString();
    EXPECT_FALSE(App::ConfigDetails().contains(u"ConfirmationTokenSecret"_s));
}

TEST_F(CommandTagsContentsTest, LookupThatFailsOutrightIsReportedNotTakenForAMissingRow)
{
    // With no database, the call returns false. The error text carries the "DB engine error... 21"
    // prefix, is shown exactly once and appears in the log as an Error line.
    Databases::Disconnect();
    CommandTagsContents contents;
    QString error;
    EXPECT_FALSE(CreateCommandTagsContents(false, u"ann@example.org"_s, u"News"_s, contents, {}, &error));
    EXPECT_TRUE(error.startsWith(u"Mails.CreateCommandTagsContents: DB engine error... 21: "_s))
        << error.toStdString();
    EXPECT_EQ(m_shown, QStringList{error});
    EXPECT_TRUE(logText().contains(u" | Error | "_s + error)) << logText().toStdString();
}

} // namespace
