/*
 * Checks the shared text constants: each getter listed in kDefaults must return its exact English
 * default when there is no translation, the shared table must hold unique owner-prefixed keys with
 * real defaults, and an installed translation must be found by a constant's key rather than by its
 * English text. OneKeyTranslator answers one key and gives an empty string for everything else, so
 * every other constant falls through to its default. The lookup test builds its own
 * QCoreApplication for the translator and removes the translator again before it ends.
 */
#include "texts/say1.h"
#include "texts/say_configuration.h"
#include "texts/say_project.h"
#include "texts/shared_texts.h"

#include <QCoreApplication>
#include <QSet>
#include <QTranslator>

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <string>

namespace {

// A translation that knows exactly one key (the disambiguation under which every constant is asked).
class OneKeyTranslator : public QTranslator
{
public:
    OneKeyTranslator(QString key, QString text) : m_key(std::move(key)), m_text(std::move(text)) {}

    // The base class would report empty because no file was loaded, and the ASSERT on
    // installTranslator's result would then fail.
    bool isEmpty() const override { return false; }
    QString translate(const char *, const char *, const char *disambiguation, int) const override
    {
        // Context and source text are ignored, so a match depends on the key alone; a null
        // disambiguation never matches.
        return disambiguation && QString::fromUtf8(disambiguation) == m_key ? m_text : QString();
    }

private:
    QString m_key;
    QString m_text;
};

struct DefaultCase
{
    const char *key;
    // Takes a language code; the test calls it with an empty code and with "xx".
    QString (*getter)(const QString &);
    const char *english;
};

// Test names and failure messages show the row by its name.
void PrintTo(const DefaultCase &row, std::ostream *out)
{
    *out << row.key;
}

// Texts whose exact wording matters to the code that compares or composes them.
const DefaultCase kDefaults[] = {
    {"Say1.Okay", &Say1::Okay, "Okay"},
    {"Say1.Paste", &Say1::Paste, "Insert"},
    {"Say1.NumberOf", &Say1::NumberOf, "of"},
    {"Say1.MenuAssistanceCustServ", &Say1::MenuAssistanceCustServ, "-> Help and Support Center"},
    {"Say1.QuitAppNow", &Say1::QuitAppNow, "Quit application now..."},
    {"Say1.WorkingPleaseWait", &Say1::WorkingPleaseWait, "I'm working; please wait..."},
    {"SayProject.MenuMailArchive", &SayProject::MenuMailArchive, "View archive"},
    {"SayProject.ThreadRunningHeadline", &SayProject::ThreadRunningHeadline,
     "Do you really want to abort these running background tasks ?"},
    {"SayProject.ThreadRunningRedidaza", &SayProject::ThreadRunningRedidaza, "     * Mailing is currently sent."},
    {"SayConfiguration.ImportConfigErrorMessage", &SayConfiguration::ImportConfigErrorMessage,
     "The \"app settings\" database file may be broken or invalid. Import has been cancelled."},
};

class TextDefaults : public ::testing::TestWithParam<DefaultCase>
{
};

TEST_P(TextDefaults, yieldTheEnglishTextByteForByteWithoutATranslation)
{
    const DefaultCase &row = GetParam();
    // Compared as std::string so a failure prints both texts; spacing and punctuation must match
    // exactly.
    EXPECT_EQ(row.getter(QString()).toStdString(), row.english) << row.key;
    // A language for which nothing is installed falls back to the default too, never to "".
    EXPECT_EQ(row.getter(QStringLiteral("xx")).toStdString(), row.english) << row.key;
}

// Test names may hold only letters, digits and underscores, so "Say1.Okay" becomes "Say1_Okay".
INSTANTIATE_TEST_SUITE_P(SharedModules, TextDefaults, ::testing::ValuesIn(kDefaults),
                         [](const ::testing::TestParamInfo<DefaultCase> &info) {
                             std::string name = info.param.key;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

TEST(TextTables, everyConstantHasItsOwnKeyUnderItsOwnerAndANonEmptyDefault)
{
    QSet<QString> keys;
    for (const zelt::texts::TextEntry &entry : zelt::texts::sharedTexts()) {
        const QString key = QString::fromUtf8(entry.key);
        EXPECT_TRUE(key.startsWith(QString::fromUtf8(entry.owner) + QLatin1Char('.'))) << entry.key;
        // At least two characters rules out an empty or one-letter default.
        EXPECT_GE(qstrlen(entry.english), 2u) << entry.key;
        // Checked before inserting, so the second copy of a key is the one reported.
        EXPECT_FALSE(keys.contains(key)) << "twice: " << entry.key;
        keys.insert(key);
    }
    // Spot checks that entries owned by both Say1 and SayProject made it into the table.
    EXPECT_TRUE(keys.contains(QStringLiteral("Say1.December")));
    EXPECT_TRUE(keys.contains(QStringLiteral("SayProject.UnsavedActionScheduler")));
}

TEST(TextLookup, aTranslationIsFoundByKeySoTwoConstantsWithOneTextStayApart)
{
    int argc = 0;
    QCoreApplication application(argc, nullptr);
    OneKeyTranslator translator(QStringLiteral("Say1.MenuFileQuit"), QStringLiteral("Programm beenden"));
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));

    EXPECT_EQ(Say1::MenuFileQuit(), QStringLiteral("Programm beenden"));
    // Both constants default to "Quit application", so a lookup by English text would have
    // translated this one too.
    EXPECT_EQ(Say1::QuitApp(), QStringLiteral("Quit application")); // same English text, other key
    EXPECT_EQ(Say1::Okay(), QStringLiteral("Okay"));

    QCoreApplication::removeTranslator(&translator);
    // Read again after removal to show the translated text is not kept from the earlier call.
    EXPECT_EQ(Say1::MenuFileQuit(), QStringLiteral("Quit application")); // nothing is cached
}

} // namespace
