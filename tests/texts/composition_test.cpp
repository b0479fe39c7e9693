/*
 * Checks the texts that the composition functions build against exact expected strings, spaces and
 * line ends included. Most tests drive a table of rows through one function and compare each
 * result in turn. Plain TEST cases see the English defaults. The Translated fixture makes its own
 * application object and installs a KeyTranslator for a single test, to show which parts of a
 * composed text follow a translation and which stay fixed.
 */
#include "texts/composition.h"
#include "texts/localized.h"
#include "texts/say_project.h"
#include "texts/say_threads.h"
#include "texts/shared_texts.h"
#include "texts/translations.h"

#include <QCoreApplication>
#include <QHash>
#include <QTemporaryDir>
#include <QTranslator>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace zelt::texts;

namespace {

// Converts to std::string so that a failed EXPECT_EQ prints the text itself.
std::string str(const QString &text)
{
    return text.toStdString();
}

// A translation given as key -> text; every other key keeps its English default.
class KeyTranslator : public QTranslator
{
public:
    // The key-to-text table is moved in and stays unchanged for the translator's life.
    explicit KeyTranslator(QHash<QString, QString> texts) : m_texts(std::move(texts)) {}

    // Overridden to report texts: the base class judges emptiness by a loaded translation file,
    // and this translator never loads one.
    bool isEmpty() const override { return false; }
    // Looks up only the disambiguation, which carries the text's key such as
    // "SayProject.ListStatisticsTemplate"; context and source text are ignored. A key not in the
    // table, or no disambiguation, gives a null QString, and QCoreApplication::translate then
    // falls back to the English source text.
    QString translate(const char *, const char *, const char *disambiguation, int) const override
    {
        return disambiguation ? m_texts.value(QString::fromUtf8(disambiguation)) : QString();
    }

private:
    QHash<QString, QString> m_texts;
};

// Installs a translation for the length of one test.
class Translated : public ::testing::Test
{
protected:
    // ASSERT_TRUE returns only from this helper, not from the test, so a test whose install failed
    // goes on with the English texts and fails at its checks.
    void translate(QHash<QString, QString> texts)
    {
        m_translator = std::make_unique<KeyTranslator>(std::move(texts));
        ASSERT_TRUE(QCoreApplication::installTranslator(m_translator.get()));
    }
    // Removes the translator before the members are destroyed, so no translator outlives its test.
    void TearDown() override
    {
        if (m_translator)
            QCoreApplication::removeTranslator(m_translator.get());
    }

private:
    // Declared before m_application because QCoreApplication keeps a reference to argc, which must
    // outlive it.
    int m_argc = 0;
    // Each Translated test builds its own application object with no arguments, since installing a
    // translator needs one.
    QCoreApplication m_application{m_argc, nullptr};
    // Declared last, so it is destroyed first, before the application object it was installed in.
    std::unique_ptr<KeyTranslator> m_translator;
};

// ---- Quit questions ----

struct RunningCase
{
    // Three switches. The expected messages show the first as remote management, the second as
    // mailing and the third as data exchange.
    RunningEngines running;
    bool ask;
    const char *message;
};

// With nothing running the message still holds its opening line, but ask is false. The other rows
// show that the list keeps the fixed order remote management, mailing, data exchange, whatever the
// mix.
const RunningCase kRunningCases[] = {
    {{false, false, false}, false, "The following tasks are still active:\n"},
    {{true, true, true},
     true,
     "The following tasks are still active:\n"
     "     * Remote management is running.\n"
     "     * Mailing is currently sent.\n"
     "     * Data exchange (import/export) in progress.\n"},
    {{false, true, true},
     true,
     "The following tasks are still active:\n"
     "     * Mailing is currently sent.\n"
     "     * Data exchange (import/export) in progress.\n"},
    {{true, false, false},
     true,
     "The following tasks are still active:\n     * Remote management is running.\n"},
};

TEST(QuitQuestions, runningTasksListEachWorkingEngineInFixedOrderAndAskOnlyWhenOneWorks)
{
    for (const RunningCase &row : kRunningCases) {
        const QuitQuestion question = runningTasksQuestion(row.running);
        // The row's expected message names the failing row when only the ask flag differs.
        EXPECT_EQ(question.ask, row.ask) << row.message;
        EXPECT_EQ(str(question.message), row.message);
        // Headline and captions are the same for every mix of switches.
        EXPECT_EQ(str(question.headline), "Do you really want to abort these running background tasks ?");
        EXPECT_EQ(str(question.goAheadCaption), "Yes, abort execution");
        EXPECT_EQ(str(question.abandonCaption), "No, continue");
    }
}

struct UnsavedCase
{
    // Six flags, in the page order the expected lists show: mailing, user profile, mailing list,
    // language, template, scheduler.
    UnsavedPages unsaved;
    bool ask;
    const char *message;
};

// The first row's {} leaves every flag false: only the opening line, and no question.
const UnsavedCase kUnsavedCases[] = {
    {{}, false, "The following actions may need your attention:\n"},
    {{true, false, false, false, false, true},
     true,
     "The following actions may need your attention:\n"
     "     * Mailing is waiting to be sent.\n"
     "     * Unsaved scheduler changes.\n"},
    {{false, true, true, true, true, false},
     true,
     "The following actions may need your attention:\n"
     "     * Unsaved user profile.\n"
     "     * Unsaved mailing list record.\n"
     "     * Unsaved language record.\n"
     "     * Unsaved template record.\n"},
};

TEST(QuitQuestions, unsavedChangesListThePagesInPageOrder)
{
    for (const UnsavedCase &row : kUnsavedCases) {
        const QuitQuestion question = unsavedChangesQuestion(row.unsaved);
        EXPECT_EQ(question.ask, row.ask) << row.message;
        EXPECT_EQ(str(question.message), row.message);
        EXPECT_EQ(str(question.headline), "Do you want to discard your input ?");
        EXPECT_EQ(str(question.goAheadCaption), "Discard unsaved changes");
        EXPECT_EQ(str(question.abandonCaption), "Cancel");
    }
}

// ---- Short composed lines ----

TEST(ComposedLines, joinTheirPiecesWithExactlyTheGivenSeparators)
{
    // Each row pairs a composed text with its exact string. A count is written as plain digits
    // with no group separator (1250). The zero counts show each piece has its fixed wording, and a
    // count of 1 in failedActionsLine keeps the same wording as other counts.
    const struct
    {
        QString actual;
        const char *expected;
    } rows[] = {
        {templateSavedLine(QStringLiteral("Spring2024")), "Saved as: Spring2024"},
        {recipientCountLine(0), "0 recipients selected."},
        {recipientCountLine(1250), "1250 recipients selected."},
        {recipientGroupHeading(RecipientGroup::Succeeded), "List of Recipients | Status: Okay"},
        {recipientGroupHeading(RecipientGroup::Pending), "List of Recipients | Status: Pending"},
        {recipientGroupHeading(RecipientGroup::Failed), "List of Recipients | Status: Error"},
        {linkCheckTimeoutText(),
         "Timeout !\nThe target server is not responding or your network connection is down."},
        {countingLine(SayThreads::InfoRemoteManagementCurrentlyProcessingCommandMail(), 3, 12),
         "Processing command mail 3 of 12"},
        {optConfirmationsLine(0, 0),
         "     ...received replies to \"opt\" confirmation requests: 0 Opt-In, 0 Opt-Out"},
        {optConfirmationsLine(2, 1),
         "     ...received replies to \"opt\" confirmation requests: 2 Opt-In, 1 Opt-Out"},
        {failedActionsLine(0, 0, 0),
         "     ...failed actions: 0 returned mails, 0 mails of unknown type, 0 security alerts"},
        {failedActionsLine(4, 2, 1),
         "     ...failed actions: 4 returned mails, 2 mails of unknown type, 1 security alerts"},
        {scheduledMailingsProcessedLine(1), "1 scheduled mailing processed."},
        {scheduledMailingsProcessedLine(2), "2 scheduled mailings processed."},
        {scheduledMailingsProcessedLine(0), "0 scheduled mailings processed."},
        {schedulerSentence(true), "The scheduler is enabled."},
        {schedulerSentence(false), "The scheduler is disabled."},
    };
    for (const auto &row : rows)
        EXPECT_EQ(str(row.actual), row.expected);
}

TEST(ComposedLines, exactlyOneIsSingularAndEveryOtherValueIsPlural)
{
    // Only exactly 1 takes the singular. Zero, negative numbers and numbers ending in 1, such as
    // 11 and 101, all take the plural.
    const struct
    {
        qint64 value;
        const char *expected;
    } rows[] = {{1, "one"}, {0, "many"}, {2, "many"}, {-1, "many"}, {11, "many"}, {101, "many"}};
    for (const auto &row : rows)
        EXPECT_EQ(str(singularOrPlural(row.value, QStringLiteral("one"), QStringLiteral("many"))),
                  row.expected)
            << row.value;
}

// ---- Start page ----

TEST(StartPageStatistics, firstTextWithoutProfilesHoldsOnlyTheCountLineBeforeTheListBlock)
{
    // Only the list and language counts are set. The profile total is left at its default, which
    // the expected text shows as 0, and with no profiles the profile block shrinks to its count
    // line plus an empty line.
    ProfilesListsLanguagesCounts counts;
    counts.lists = 0;
    counts.internalLists = 0;
    counts.languages = 1;
    counts.defaultLanguage = QStringLiteral("English");
    EXPECT_EQ(str(profilesListsLanguagesStatistics(counts)),
              "Information about managed user profiles:\n\n"
              "0 total profiles are stored in database...\n"
              "\n"
              "Information about available mailing lists and languages:\n\n"
              "0 mailing lists (0 configured for internal use).\n"
              "1 language: English set as default language.");
}

TEST(StartPageStatistics, firstTextPicksSingularsForOneAndRoundsTheShares)
{
    // Values in order, as the expected texts show: total, active, new, updated, lists, internal
    // lists, languages, default language. The disabled count is not passed in; it follows as total
    // minus active. Row one: 3 − 2 = 1 disabled, 2/3 = 66.7 rounds to 67 %, 1/3 = 33.3 to 33 %.
    // Row three: 8 − 7 = 1, and 7/8 = 87.5 gives 88 %. A count of 1 takes the singular in each
    // line.
    const struct
    {
        ProfilesListsLanguagesCounts counts;
        const char *expected;
    } rows[] = {
        {{3, 2, 1, 0, 1, 1, 2, QStringLiteral("German")},
         "Information about managed user profiles:\n\n"
         "3 total profiles are stored in database...\n"
         "     2 active profiles (67 % of total profiles).\n"
         "     1 disabled/blocked profile (33 % of total profiles).\n\n"
         "1 new profile has been added during the last 30 days.\n"
         "0 profiles have been updated during the last 30 days.\n\n"
         "Information about available mailing lists and languages:\n\n"
         "1 mailing list (1 configured for internal use).\n"
         "2 languages: German set as default language."},
        {{1, 1, 0, 1, 4, 0, 3, QStringLiteral("EN")},
         "Information about managed user profiles:\n\n"
         "1 total profile is stored in database...\n"
         "     1 active profile (100 % of total profiles).\n"
         "     0 disabled/blocked profiles (0 % of total profiles).\n\n"
         "0 new profiles have been added during the last 30 days.\n"
         "1 profile has been updated during the last 30 days.\n\n"
         "Information about available mailing lists and languages:\n\n"
         "4 mailing lists (0 configured for internal use).\n"
         "3 languages: EN set as default language."},
        // 1 of 8 is 12.5 %: a half rounds up.
        {{8, 7, 2, 3, 2, 0, 1, QStringLiteral("EN")},
         "Information about managed user profiles:\n\n"
         "8 total profiles are stored in database...\n"
         "     7 active profiles (88 % of total profiles).\n"
         "     1 disabled/blocked profile (13 % of total profiles).\n\n"
         "2 new profiles have been added during the last 30 days.\n"
         "3 profiles have been updated during the last 30 days.\n\n"
         "Information about available mailing lists and languages:\n\n"
         "2 mailing lists (0 configured for internal use).\n"
         "1 language: EN set as default language."},
    };
    for (const auto &row : rows)
        EXPECT_EQ(str(profilesListsLanguagesStatistics(row.counts)), row.expected);
}

struct RemoteSentenceCase
{
    // The first value switches remote management on, the second picks automatic runs over manual
    // ones, and the third is the interval in ticks.
    RemoteManagementSettings settings;
    const char *expected;
};

// 3600 ticks make a minute: 108000 / 3600 = 30, 27000 / 3600 = 7.5 shown with its decimal, and
// 3600 gives 1 with the plural "minutes" kept. Switched off, the sentence names no interval.
const RemoteSentenceCase kRemoteSentences[] = {
    {{true, true, 108000, false}, "Remote management is enabled (runs automatically every 30 minutes)."},
    {{true, true, 27000, false}, "Remote management is enabled (runs automatically every 7.5 minutes)."},
    {{true, true, 3600, false}, "Remote management is enabled (runs automatically every 1 minutes)."},
    {{true, false, 108000, false}, "Remote management is enabled (manual execution only)."},
    {{false, true, 108000, true}, "Remote management is disabled."},
};

TEST(StartPageStatistics, remoteManagementSentenceFollowsTheTwoSwitchesAndConvertsTicksToMinutes)
{
    for (const RemoteSentenceCase &row : kRemoteSentences)
        EXPECT_EQ(str(remoteManagementSentence(row.settings)), row.expected);
}

TEST(StartPageStatistics, secondTextAveragesWithAtMostTwoDecimalsAndEndsWithTheTimeOfTheCount)
{
    // Two locales, because the date words and the decimal sign of the average follow the given
    // locale, not the process's.
    const QLocale english(QLocale::English, QLocale::UnitedKingdom);
    const QLocale german(QLocale::German, QLocale::Germany);
    // A fixed count time, so the expected long date and the 13:05:09 time can be written out in
    // full.
    const QDateTime countTime(QDate(2026, 12, 13), QTime(13, 5, 9));
    // The same settings for every row; only the counts and the locale change the text.
    const RemoteManagementSettings settings{true, true, 108000, true};
    const char *remoteBlock = "Information about the remote management feature:\n\n"
                              "Remote management is enabled (runs automatically every 30 minutes).\n"
                              "The scheduler is enabled.\n"
                              "\nLast update: ";
    // Counts in order: profiles, entries, subscriptions, waiting for opt-in, waiting for opt-out,
    // as the rows show. The average is subscriptions over profiles with at most two decimals: 4/3
    // = 1.33, 1/2 = 0.5, 4/2 = 2, and 5/3 = 1.67 with the German comma. With no profiles only the
    // entry count line stands.
    const struct
    {
        SubscriptionCounts counts;
        QLocale locale;
        std::string head;
        const char *date;
    } rows[] = {
        {{0, 0, 0, 0, 0},
         english,
         "Information about list subscriptions:\n\n"
         "0 total mailing list entries...\n\n", // the empty line stands without profiles too
         "Sunday, 13 December 2026"},
        {{3, 6, 4, 1, 1},
         english,
         "Information about list subscriptions:\n\n"
         "6 total mailing list entries...\n"
         "     4 subscriptions (\u00f81.33 subscriptions for each user profile).\n"
         "     1 waiting for opt-in.\n"
         "     1 waiting for opt-out.\n\n",
         "Sunday, 13 December 2026"},
        {{2, 1, 1, 0, 0},
         english,
         "Information about list subscriptions:\n\n"
         "1 total mailing list entry...\n"
         "     1 subscription (\u00f80.5 subscriptions for each user profile).\n"
         "     0 waiting for opt-in.\n"
         "     0 waiting for opt-out.\n\n",
         "Sunday, 13 December 2026"},
        // A whole average has no decimal sign; the sign follows the locale.
        {{2, 4, 4, 0, 0},
         english,
         "Information about list subscriptions:\n\n"
         "4 total mailing list entries...\n"
         "     4 subscriptions (\u00f82 subscriptions for each user profile).\n"
         "     0 waiting for opt-in.\n"
         "     0 waiting for opt-out.\n\n",
         "Sunday, 13 December 2026"},
        {{3, 5, 5, 0, 0},
         german,
         "Information about list subscriptions:\n\n"
         "5 total mailing list entries...\n"
         "     5 subscriptions (\u00f81,67 subscriptions for each user profile).\n"
         "     0 waiting for opt-in.\n"
         "     0 waiting for opt-out.\n\n",
         "Sonntag, 13. Dezember 2026"},
    };
    for (const auto &row : rows) {
        const std::string text =
            str(subscriptionsRemoteManagementStatistics(row.counts, settings, countTime, row.locale));
        // The long date, a space and the time to the second, after the fixed remote management
        // block.
        const std::string expectedStart = row.head + remoteBlock + row.date + " 13:05:09";
        EXPECT_EQ(text.substr(0, expectedStart.size()), expectedStart);
        // Only the locale's time-zone mark may follow the seconds; no line end.
        EXPECT_EQ(text.find('\n', expectedStart.size()), std::string::npos) << text;
    }
}

TEST(StartPageStatistics, activityLineListsWorkingEnginesIndentedWithoutAFinalLineEnd)
{
    // The activity line lists mailing before remote management, unlike the quit question. The last
    // line ends without a line end, and with nothing running the line is a single sentence.
    const struct
    {
        RunningEngines running;
        const char *expected;
    } rows[] = {
        {{false, false, false}, "Ready to use."},
        {{false, true, true},
         "These background tasks are currently running:\n     Sending a mailing\n     Data exchange "
         "(import/export)"},
        {{true, true, true},
         "These background tasks are currently running:\n     Sending a mailing\n     Remote management\n"
         "     Data exchange (import/export)"},
        {{true, false, false}, "These background tasks are currently running:\n     Remote management"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(str(activityLine(row.running)), row.expected);
}

// ---- Record statistics templates ----

TEST(RecordStatistics, englishTemplatesSplitAtTheirDigitsAndTakeTheValues)
{
    // Archive shares are cut down, not rounded: 2 of 3 sent is 66 %, and 1 of 200 is 0 %. The
    // language share rounds instead, so 2 of 3 profiles is 67 %. With refused recipients, the
    // share is sent minus refused over recipients: (3 − 1) / 4 = 50 % and (4 − 4) / 4 = 0 %. The
    // refused count is appended. Empty counts leave their places empty and give 0 %, and a profile
    // total of 0 gives no language text at all.
    const struct
    {
        QString actual;
        const char *expected;
    } rows[] = {
        {listStatisticsText(12, 9, 2, 1), "12 members: 9 subscribers, 2 opt-in, 1 opt-out"},
        {listStatisticsText(0, 0, 0, 0), "0 members: 0 subscribers, 0 opt-in, 0 opt-out"},
        {archiveStatisticsText(QStringLiteral("OK"), QStringLiteral("10"), QStringLiteral("10")),
         "Status: Completed | 10 recipients (100 % sent)"},
        {archiveStatisticsText(QStringLiteral("ACTIVE"), QStringLiteral("3"), QStringLiteral("2")),
         "Status: Running | 3 recipients (66 % sent)"},
        {archiveStatisticsText(QStringLiteral("PAUSED"), QStringLiteral("200"), QStringLiteral("1")),
         "Status: Paused | 200 recipients (0 % sent)"},
        // A stored state in any letter case has its word; any other state leaves none.
        {archiveStatisticsText(QStringLiteral("paused"), QStringLiteral("8"), QStringLiteral("2")),
         "Status: Paused | 8 recipients (25 % sent)"},
        {archiveStatisticsText(QStringLiteral("HALTED"), QStringLiteral("8"), QStringLiteral("2")),
         "Status:  | 8 recipients (25 % sent)"},
        // No recipients: nothing sent, never a division by zero.
        {archiveStatisticsText(QStringLiteral("OK"), QStringLiteral("0"), QStringLiteral("0")),
         "Status: Completed | 0 recipients (0 % sent)"},
        {archiveStatisticsText(QStringLiteral("OK"), QString(), QString()),
         "Status: Completed |  recipients (0 % sent)"},
        // Refused recipients are answered, not sent: every one refused is 0 %, and they are counted.
        {archiveStatisticsText(QStringLiteral("OK"), QStringLiteral("4"), QStringLiteral("4"), 4),
         "Status: Completed | 4 recipients (0 % sent) | refused: 4"},
        {archiveStatisticsText(QStringLiteral("PAUSED"), QStringLiteral("4"), QStringLiteral("3"), 1),
         "Status: Paused | 4 recipients (50 % sent) | refused: 1"},
        {languageStatisticsText(1, 2), "1 profiles with this language preset (50 % of total profiles)."},
        {languageStatisticsText(2, 3), "2 profiles with this language preset (67 % of total profiles)."},
        {languageStatisticsText(0, 0), ""},
    };
    for (const auto &row : rows)
        EXPECT_EQ(str(row.actual), row.expected);
}

TEST(RecordStatistics, recipientsWindowMarksScheduledMailingsAfterTheStateWord)
{
    // A template with the placeholder digits 1, 2 and 3 in place of state, recipient count and
    // share.
    const QString recipientsTemplate = QStringLiteral("Status: 1 | 2 recipients (3 % sent)");
    const struct
    {
        const char *state;
        const char *origin;
        const char *expected;
    } rows[] = {
        {"OK", "SCHEDULER", "Status: Completed (scheduler) | 4 recipients (50 % sent)"},
        {"OK", "USER", "Status: Completed | 4 recipients (50 % sent)"},
        {"", "SCHEDULER", "Status:  (scheduler) | 4 recipients (50 % sent)"},
    };
    for (const auto &row : rows) {
        const QString state =
            recipientsWindowStateText(QString::fromUtf8(row.state), QString::fromUtf8(row.origin));
        // 2 of 4 sent gives 50 %. The origin only adds "(scheduler)" after the state word, and it
        // does so even when the word is empty.
        EXPECT_EQ(str(fillArchiveStatisticsTemplate(recipientsTemplate, state, QStringLiteral("4"),
                                                    QStringLiteral("2"))),
                  row.expected);
    }
}

TEST(RecordStatistics, splitGivesThePiecesBetweenThePlaceholders)
{
    // Each English template is split with its pattern constant into the text between and around
    // its numbers. No empty piece appears where a template begins with a number, as the list
    // template does.
    const auto list = splitStatisticsTemplate(SayProject::ListStatisticsTemplate(),
                                              QString::fromLatin1(kListStatisticsPattern));
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(*list, (QStringList{QStringLiteral(" members: "), QStringLiteral(" subscribers, "),
                                  QStringLiteral(" opt-in, "), QStringLiteral(" opt-out")}));
    const auto archive = splitStatisticsTemplate(SayProject::ArchiveStatisticsTemplate(),
                                                 QString::fromLatin1(kArchiveStatisticsPattern));
    ASSERT_TRUE(archive.has_value());
    EXPECT_EQ(*archive, (QStringList{QStringLiteral("Status: "), QStringLiteral(" | "),
                                     QStringLiteral(" recipients ("), QStringLiteral(" % sent)")}));
    const auto language = splitStatisticsTemplate(SayProject::LanguageStatisticsTemplate(),
                                                  QString::fromLatin1(kLanguageStatisticsPattern));
    ASSERT_TRUE(language.has_value());
    EXPECT_EQ(*language, (QStringList{QStringLiteral(" profiles with this language preset ("),
                                      QStringLiteral(" % of total profiles).")}));
    // A text without the numbers that the pattern asks for gives no value at all.
    EXPECT_FALSE(
        splitStatisticsTemplate(QStringLiteral("members only"), QString::fromLatin1(kListStatisticsPattern)));
}

TEST_F(Translated, aTranslatedTemplateIsSplitAsItStandsAndOneThatDoesNotMatchGivesNoText)
{
    // The translated templates keep their own words and separators, and their digits only mark
    // where the values go.
    translate({{QStringLiteral("SayProject.ListStatisticsTemplate"),
                QStringLiteral("3 Mitglieder: 2 Abonnenten, 1 Opt-in, 0 Opt-out")},
               {QStringLiteral("SayProject.ArchiveStatisticsTemplate"),
                QStringLiteral("Zustand 1 / 2 Empf\u00e4nger / 3 % gesendet")},
               {QStringLiteral("SayProject.LanguageStatisticsTemplate"),
                QStringLiteral("Sprachprofile ohne Zahlen")}});
    EXPECT_EQ(listStatisticsText(12, 9, 2, 1),
              QStringLiteral("12 Mitglieder: 9 Abonnenten, 2 Opt-in, 1 Opt-out"));
    // The state word stays English because only the template is translated; 1 of 4 sent is 25 %.
    EXPECT_EQ(archiveStatisticsText(QStringLiteral("OK"), QStringLiteral("4"), QStringLiteral("1")),
              QStringLiteral("Zustand Completed / 4 Empf\u00e4nger / 25 % gesendet"));
    // A translated template that does not match its pattern gives an empty text, not the English
    // one.
    EXPECT_EQ(languageStatisticsText(1, 2), QString());
}

// ---- Profiles, lists and languages ----

TEST(ProfileStatus, popUpPositionsMapToTheStoredStatusBothWays)
{
    // The pop-up positions 0, 1 and 2 stand for the stored words OK, DISABLED and BLOCKED; the
    // shown words differ from the stored ones.
    EXPECT_EQ(profileStatusEntries(),
              (QStringList{QStringLiteral("Active"), QStringLiteral("Disabled"), QStringLiteral("Blocked")}));
    const struct
    {
        int position;
        const char *stored;
    } rows[] = {{0, "OK"}, {1, "DISABLED"}, {2, "BLOCKED"}};
    for (const auto &row : rows) {
        EXPECT_EQ(str(storedProfileStatus(row.position)), row.stored);
        EXPECT_EQ(profileStatusPosition(QString::fromLatin1(row.stored)), row.position);
    }
    // A position outside 0 to 2 gives an empty stored status.
    EXPECT_EQ(storedProfileStatus(-1), QString());
    EXPECT_EQ(storedProfileStatus(3), QString());
    // A stored status is read letter case aside.
    EXPECT_EQ(profileStatusPosition(QStringLiteral("ok")), 0);
    EXPECT_EQ(profileStatusPosition(QStringLiteral("Blocked")), 2);
    // An unknown word, or none, gives position -1.
    EXPECT_EQ(profileStatusPosition(QStringLiteral("OKAY")), -1);
    EXPECT_EQ(profileStatusPosition(QString()), -1);
}

TEST(ProfileList, subscriptionsCellShowsEachEntryWithItsStateWord)
{
    // Each entry is a list name and its stored state word. Entries are joined with " | " in the
    // order given, OK shows as Okay, OPTIN as Opt-In and OPTOUT as Opt-Out, and no entries give an
    // empty cell.
    const struct
    {
        QList<SubscriptionCellEntry> entries;
        const char *expected;
    } rows[] = {
        {{}, ""},
        {{{QStringLiteral("News"), QStringLiteral("OK")},
          {QStringLiteral("Offers"), QStringLiteral("OPTOUT")}},
         "News -> Okay | Offers -> Opt-Out"},
        {{{QStringLiteral("Weekly"), QStringLiteral("OPTIN")}}, "Weekly -> Opt-In"},
        {{{QStringLiteral("A"), QStringLiteral("OK")},
          {QStringLiteral("B"), QStringLiteral("OPTIN")},
          {QStringLiteral("C"), QStringLiteral("OK")}},
         "A -> Okay | B -> Opt-In | C -> Okay"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(str(subscriptionsCellText(row.entries)), row.expected);
}

TEST(ProfileFilter, fieldPopUpOffersThirteenFieldsEachWithItsColumn)
{
    const QList<FilterFieldEntry> fields = filterFieldEntries();
    ASSERT_EQ(fields.size(), 13);
    const char *columns[] = {"EMailAddress",  "Salutation",   "FirstName",       "LastName",
                             "CustomField1",  "CustomField2", "CustomField3",    "CustomField4",
                             "CustomField5",  "CustomField6", "SubscribedLists", "Language",
                             "Deliverability"};
    // Every position's column name is checked, but only five of the captions are.
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(str(fields.at(i).column), columns[i]) << i;
    EXPECT_EQ(str(fields.at(0).text), "E-mail address");
    EXPECT_EQ(str(fields.at(5).text), "Custom field 2");
    EXPECT_EQ(str(fields.at(10).text), "Subscribed lists");
    EXPECT_EQ(str(fields.at(11).text), "Language");
    EXPECT_EQ(str(fields.at(12).text), "Deliverability");
}

TEST(ProfileFilter, operatorPopUpIsRefilledByTarget)
{
    using Op = FilterOperator;
    // Three operator sets: the text fields, the two list-like fields, and the numeric
    // Deliverability field. An empty column gets the text set.
    const QList<Op> textOps{Op::Contains, Op::DoesNotContain, Op::IsEqualTo, Op::BeginsWith, Op::EndsWith};
    const QList<Op> listOps{Op::Contains, Op::DoesNotContain, Op::IsEqualTo};
    const QList<Op> numberOps{Op::IsEqualTo, Op::GreaterThan, Op::LessThan};
    const struct
    {
        const char *column;
        QList<Op> expected;
        const char *texts;
    } rows[] = {
        {"", textOps, "contains|does not contain|is equal to|begins with|ends with"},
        {"EMailAddress", textOps, "contains|does not contain|is equal to|begins with|ends with"},
        {"CustomField6", textOps, "contains|does not contain|is equal to|begins with|ends with"},
        {"SubscribedLists", listOps, "contains|does not contain|is equal to"},
        {"Language", listOps, "contains|does not contain|is equal to"},
        {"Deliverability", numberOps, "is equal to|greater than|less than"},
    };
    for (const auto &row : rows) {
        QList<Op> ops;
        QStringList texts;
        // The conditions and captions are collected separately, so both their order and their
        // wording are compared.
        for (const FilterOperatorEntry &entry : filterOperatorEntries(QString::fromLatin1(row.column))) {
            ops.append(entry.condition);
            texts.append(entry.text);
        }
        EXPECT_EQ(ops, row.expected) << row.column;
        EXPECT_EQ(str(texts.join(QLatin1Char('|'))), row.texts) << row.column;
    }
}

TEST(ProfileFilter, blockBuilderOffersSixOperatorsWithTheirBlockWords)
{
    // Each block word ends in a space, which the expected string keeps.
    QStringList shown;
    for (const BlockOperatorEntry &entry : blockOperatorEntries())
        shown.append(entry.text + QStringLiteral("=") + entry.blockOperator);
    EXPECT_EQ(
        str(shown.join(QLatin1Char('|'))),
        "contains=CONTAINS |does not contain=NOT CONTAINS |is equal to=EQUAL |is not equal to=NOT EQUAL |"
        "greater than=GREATER THAN |less than=LESS THAN ");
}

TEST(FormLabels, customFieldsLanguageEntriesAndTabNames)
{
    const struct
    {
        QString actual;
        const char *expected;
    } rows[] = {
        {customFieldLabel(2, QStringLiteral("Member number")), "Member number"},
        {customFieldLabel(2, QString()), "Custom field 2"},
        {customFieldLabel(6, QString()), "Custom field 6"},
        {languageListEntry(QStringLiteral("English"), true), "English (default language)"},
        {languageListEntry(QStringLiteral("German"), false), "German"},
        {systemMailTabNames().join(QLatin1Char('|')),
         "Opt-in confirmation|\"Welcome\" mail|Opt-out confirmation|\"Goodbye\" mail|Error notification"},
        {mailBodyTabNames().join(QLatin1Char('|')), "Mail body (text format)|Mail body (HTML format)"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(str(row.actual), row.expected);
}

// ---- Menus ----

TEST(Menus, editorTasksMenusPutOwnEntriesFirstAndKeepTheActionBesideTheText)
{
    // Own entries lead in the order passed, each coded with its position in the passed list, and
    // the fixed entries follow. The language pages preview the active tab, and AddScheduledMailing
    // puts "Save as template" before the fixed pair.
    const QStringList own3{QStringLiteral("own 0"), QStringLiteral("own 1"), QStringLiteral("own 2")};
    const struct
    {
        TasksMenu menu;
        QStringList own;
        const char *expected;
    } rows[] = {
        {TasksMenu::MailingPage, {}, "Validate links...=V|Send preview to administrator=P"},
        {TasksMenu::LanguagesPage,
         {QStringLiteral("own 0")},
         "own 0=O0|Validate links...=V|Send preview (of active tab) to administrator=A"},
        {TasksMenu::TemplatesPage, own3.mid(0, 2),
         "own 0=O0|own 1=O1|Validate links...=V|Send preview to administrator=P"},
        {TasksMenu::SchedulerPage, own3,
         "own 0=O0|own 1=O1|own 2=O2|Validate links...=V|Send preview to administrator=P"},
        {TasksMenu::AddLanguage, {}, "Validate links...=V|Send preview (of active tab) to administrator=A"},
        {TasksMenu::AddTemplate, {}, "Validate links...=V|Send preview to administrator=P"},
        {TasksMenu::AddScheduledMailing,
         {},
         "Save as template=S|Validate links...=V|Send preview to administrator=P"},
    };
    for (const auto &row : rows) {
        QStringList shown;
        // Each entry becomes caption=code. The switch has no default, so a task it does not list
        // would leave the code empty.
        for (const TasksMenuEntry &entry : tasksMenuEntries(row.menu, row.own)) {
            QString code;
            switch (entry.task) {
            case EditorTask::Own:
                code = QStringLiteral("O") + QString::number(entry.ownIndex);
                break;
            case EditorTask::ValidateLinks:
                code = QStringLiteral("V");
                break;
            case EditorTask::SendPreview:
                code = QStringLiteral("P");
                break;
            case EditorTask::SendPreviewActiveTab:
                code = QStringLiteral("A");
                break;
            case EditorTask::SaveMailingAsTemplate:
                code = QStringLiteral("S");
                break;
            }
            shown.append(entry.text + QLatin1Char('=') + code);
        }
        EXPECT_EQ(str(shown.join(QLatin1Char('|'))), row.expected);
    }
}

TEST(Menus, settingsTasksMenuHasBlankSeparatorsAtTwoAndFive)
{
    // Eight entries. A separator is an entry with a one-space caption and its own task value, at
    // positions 2 and 5. Only restore, reset and import ask before they run.
    const QList<SettingsTasksEntry> entries = settingsTasksMenuEntries();
    const struct
    {
        const char *text;
        SettingsTask task;
        bool asksFirst;
    } expected[] = {
        {"Restore the current settings from the database...", SettingsTask::RestoreCurrentSettings, true},
        {"Reset to factory default settings...", SettingsTask::ResetToFactoryDefaults, true},
        {" ", SettingsTask::Separator, false},
        {"Print configuration sheet...", SettingsTask::PrintConfigurationSheet, false},
        {"Save configuration sheet as text file...", SettingsTask::SaveConfigurationSheet, false},
        {" ", SettingsTask::Separator, false},
        {"Export configuration (save AppSettings.db)...", SettingsTask::ExportConfiguration, false},
        {"Import configuration (load AppSettings.db)...", SettingsTask::ImportConfiguration, true},
    };
    ASSERT_EQ(entries.size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(str(entries.at(i).text), expected[i].text) << i;
        EXPECT_EQ(entries.at(i).task, expected[i].task) << i;
        EXPECT_EQ(settingsTaskAsksFirst(entries.at(i).task), expected[i].asksFirst) << i;
    }
}

TEST(Menus, bodyContextMenuEndsWithASeparatorAndTheBlockBuilder)
{
    // Each given tag becomes an insert entry, in order. An empty-caption separator and the block
    // builder entry always come last.
    const QList<BodyMenuEntry> entries =
        bodyContextMenuEntries({QStringLiteral("<.FirstName>"), QStringLiteral("<.LastName>")});
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(str(entries.at(0).text), "<.FirstName>");
    EXPECT_EQ(entries.at(0).action, BodyMenuAction::InsertCommandTag);
    EXPECT_EQ(str(entries.at(1).text), "<.LastName>");
    EXPECT_EQ(entries.at(2).text, QString());
    EXPECT_EQ(entries.at(2).action, BodyMenuAction::Separator);
    EXPECT_EQ(str(entries.at(3).text), "If/Then/Else Statement");
    EXPECT_EQ(entries.at(3).action, BodyMenuAction::OpenBlockBuilder);
}

// ---- Scheduler ----

TEST(Scheduler, dateRulesReadAsDayAndMonthOrAsDaysAfterSubscription)
{
    // A day.month pair keeps its day as written (07) and names the month only when it is written 1
    // to 12 without a leading zero, so "3.04" and "24.13" come back unchanged. Text before the
    // pair and a year after it are passed over ("x 3.4", "1.1.2010"). A code without a pair is a
    // day count, singular only for 1, and "24." keeps its dot.
    const struct
    {
        const char *timeCode;
        const char *expected;
    } rows[] = {
        {"24.12", "24. December"},
        {"1.1", "1. January"},
        {"15.6", "15. June"},
        {"1", "1 day after subscription"},
        {"2", "2 days after subscription"},
        {"365", "365 days after subscription"},
        {"24.13", "24.13"}, // no such month: shown as stored
        {"3.04", "3.04"},   // the month is named only as written "1" to "12"
        {"x 3.4", "3. April"},
        {"1.1.2010", "1. January"},
        {"07.10", "07. October"}, // the day as stored
        {"24.", "24. days after subscription"}, // no day and month: the other rule
    };
    for (const auto &row : rows)
        EXPECT_EQ(str(dateRuleText(QString::fromLatin1(row.timeCode))), row.expected) << row.timeCode;
    // Months are numbered 1 to 12; 0 and 13 have no name.
    EXPECT_EQ(monthName(0), QString());
    EXPECT_EQ(monthName(13), QString());
}

// ---- Translations reach the compositions ----

TEST_F(Translated, translatedStatusWordsChangeTheShownTextButNotTheStoredStatus)
{
    // Translating the shown word leaves the stored status word unchanged, and the subscriptions
    // cell takes its word for OK from the translated shared text.
    translate({{QStringLiteral("SayProject.UserProfileStatusDisabled"), QStringLiteral("Gesperrt")},
               {QStringLiteral("Say1.Okay"), QStringLiteral("In Ordnung")}});
    EXPECT_EQ(profileStatusEntries().at(1), QStringLiteral("Gesperrt"));
    EXPECT_EQ(storedProfileStatus(1), QStringLiteral("DISABLED"));
    EXPECT_EQ(subscriptionsCellText({{QStringLiteral("News"), QStringLiteral("OK")}}),
              QStringLiteral("News -> In Ordnung"));
}

TEST_F(Translated, aFolderWithoutATranslationFileLeavesTheEnglishTexts)
{
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    // Neither an empty folder nor a path that does not exist loads a translation, and the English
    // text stays.
    EXPECT_FALSE(installTranslation(empty.path()));
    EXPECT_FALSE(installTranslation(empty.filePath(QStringLiteral("missing"))));
    EXPECT_EQ(str(recipientCountLine(3)), "3 recipients selected.");
}

TEST_F(Translated, aSharedConstantIsReachableByItsKeyInTheCurrentLanguage)
{
    // Only StatusFailed is translated. textByKey gives the current language's text for it and the
    // English default for the others.
    translate({{QStringLiteral("SayThreads.StatusFailed"), QStringLiteral("Fehlgeschlagen.")}});
    EXPECT_EQ(textByKey(QStringLiteral("SayThreads.StatusReady")),
              std::optional<QString>(QStringLiteral("The task has been successfully completed.")));
    EXPECT_EQ(textByKey(QStringLiteral("SayThreads.StatusFailed")),
              std::optional<QString>(QStringLiteral("Fehlgeschlagen.")));
    EXPECT_EQ(textByKey(QStringLiteral("SayConfiguration.Tab0")),
              std::optional<QString>(QStringLiteral("Global Preferences")));
    // An unknown key, or a name without its table prefix, gives no value.
    EXPECT_FALSE(textByKey(QStringLiteral("SayProject.NoSuchText")).has_value());
    EXPECT_FALSE(textByKey(QStringLiteral("Okay")).has_value());
}

TEST(TextTables, threadTextsKeepTheirIndentAndInnerQuotes)
{
    // The five-space indent and the inner quotes are part of the stored texts.
    EXPECT_EQ(str(SayThreads::InfoImportNewProfiles()), "     ...new profiles:");
    EXPECT_EQ(str(SayThreads::StatusRemoteManagementStep1()),
              "I'm processing incomming command mails. Please be patient...");
    EXPECT_EQ(str(SayThreads::InfoScheduledRedidazAent()), "scheduled mailing processed");
    EXPECT_EQ(str(SayProject::TabWelcomeMail()), "\"Welcome\" mail");
    // The shared table also holds the SayThreads texts, looked up here by one of their keys.
    bool threadsListed = false;
    for (const TextEntry &entry : sharedTexts())
        threadsListed = threadsListed || qstrcmp(entry.key, "SayThreads.StatusReady") == 0;
    EXPECT_TRUE(threadsListed);
}

} // namespace
