/*
 * Tests the three merge steps that turn a body with command blocks and tags into one recipient's
 * text. ProcessIfThenElseConditions decides blocks that have an else part, ProcessIfThenConditions
 * decides the rest, and ProcessCommandTags replaces tags with the recipient's values.
 * Parameterised suites fix how blocks and tags are read, case by case. Hand-written texts check
 * whitespace and stray closing keywords. A randomized test compares ProcessCommandTags with a
 * reference that does one search per entry.
 */
#include "mail/merge.h"

#include "mail_fixture.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

using namespace Qt::StringLiterals;
using Mails::CommandTagsContents;

namespace {

// Entries are set in the listed order, and the ordering tests depend on that order.
CommandTagsContents contentsOf(std::initializer_list<std::pair<QString, QString>> entries)
{
    CommandTagsContents contents;
    for (const auto &[tag, value] : entries)
        contents.set(tag, value);
    return contents;
}

// The three steps in the order message building applies them to a body.
QString mergeBody(const QString &text, const CommandTagsContents &contents)
{
    // Else-blocks are decided first, so a then-only block inside an else-block's then-text is
    // decided after it. Tags are replaced last, after the comparisons have read their values.
    return Mails::ProcessCommandTags(
        Mails::ProcessIfThenConditions(Mails::ProcessIfThenElseConditions(text, contents), contents),
        contents);
}

// ---- command blocks --------------------------------------------------------------------------------

struct BlockCase
{
    const char *name;
    QString text;
    QString language; // value of "<.Language>"; "-" leaves the tag without an entry
    QString expected;
};

// Lets gtest name a failing case by its name instead of dumping the bytes of the struct.
void PrintTo(const BlockCase &c, std::ostream *out)
{
    *out << c.name;
}

class CommandBlocks : public ::testing::TestWithParam<BlockCase>
{
};

TEST_P(CommandBlocks, DecidesAsWritten)
{
    const BlockCase &c = GetParam();
    // CustomField1 holds "10" so that GREATER THAN against "9" holds only when the two are
    // compared as numbers, 10 > 9. As texts, "10" sorts before "9".
    CommandTagsContents contents =
        contentsOf({{u"<.FirstName>"_s, u"Ann"_s}, {u"<.CustomField1>"_s, u"10"_s}});
    if (c.language != u"-")
        contents.set(u"<.Language>"_s, c.language);
    EXPECT_EQ(mergeBody(c.text, contents), c.expected);
}

const QString kElseBlock = u"A\n<IF <.Language> EQUAL \"English\" THEN>\nHello\n<ELSE>\nHallo\n</IF>\nB"_s;
const QString kThenBlock = u"A\n<IF <.Language> EQUAL \"English\" THEN>\nHello\n</IF>\nB"_s;

// A failing then-only block vanishes together with the newline after "</IF>", and a tag without an
// entry compares as empty text. "<.FirstName>Okay" is looked up as "<.FirstName>". Keywords must
// be upper case, THEN must be followed by whitespace, and the first "</IF>" ends a block. An
// invalid CONTAINS pattern falls back to a case-insensitive substring test, so "(e" is found in "x
// (E) y".
INSTANTIATE_TEST_SUITE_P(
    Mails, CommandBlocks,
    ::testing::Values(
        BlockCase{"ElseBlockHoldsKeepsThenTextWithItsLineEnd", kElseBlock, u"English"_s, u"A\nHello\nB"_s},
        BlockCase{"ElseBlockFailsKeepsElseTextWithItsLineEnd", kElseBlock, u"German"_s, u"A\nHallo\nB"_s},
        BlockCase{"ThenBlockHolds", kThenBlock, u"English"_s, u"A\nHello\nB"_s},
        BlockCase{"ThenBlockFailsDisappearsWithTheWhitespaceAfterIt", kThenBlock, u"German"_s, u"A\nB"_s},
        BlockCase{"EqualIgnoresLetterCase", kThenBlock, u"english"_s, u"A\nHello\nB"_s},
        BlockCase{"TagWithoutEntryIsTheEmptyTextForEqual", kThenBlock, u"-"_s, u"A\nB"_s},
        BlockCase{"TagWithoutEntryIsTheEmptyTextForNotEqual",
                  u"<IF <.Language> NOT EQUAL \"English\" THEN>\nx\n</IF>\n"_s, u"-"_s, u"x\n"_s},
        BlockCase{"PreviewFormOfTheTagIsLookedUpWithoutOkay",
                  u"<IF <.FirstName>Okay EQUAL \"Ann\" THEN>\nyes\n<ELSE>\nno\n</IF>\n"_s, u"-"_s,
                  u"yes\n"_s},
        BlockCase{"KeywordsInSmallLettersAreNoBlockAndTheirTagsAreReplaced",
                  u"<if <.FirstName> equal \"Ann\" then>\nx\n</if>\n"_s, u"-"_s,
                  u"<if Ann equal \"Ann\" then>\nx\n</if>\n"_s},
        BlockCase{"ThenWithoutWhitespaceAfterItIsNoBlock", u"<IF <.Language> EQUAL \"E\" THEN>x</IF>\n"_s,
                  u"E"_s, u"<IF E EQUAL \"E\" THEN>x</IF>\n"_s},
        BlockCase{"EmptyComparisonValueIsNoBlock", u"<IF <.Language> EQUAL \"\" THEN>\nx\n</IF>\n"_s, u"-"_s,
                  u"<IF <.Language> EQUAL \"\" THEN>\nx\n</IF>\n"_s},
        BlockCase{"BlockWithoutClosingKeywordIsNoBlock", u"<IF <.Language> EQUAL \"E\" THEN>\nx\n"_s, u"E"_s,
                  u"<IF E EQUAL \"E\" THEN>\nx\n"_s},
        BlockCase{"BlockAtTheVeryEndOfTheTextIsDecided", u"A\n<IF <.Language> EQUAL \"E\" THEN>\nx\n</IF>"_s,
                  u"E"_s, u"A\nx\n"_s},
        BlockCase{"FailingBlockAtTheVeryEndOfTheTextDisappears",
                  u"A\n<IF <.Language> EQUAL \"E\" THEN>\nx\n</IF>"_s, u"F"_s, u"A\n"_s},
        BlockCase{
            "BlocksDoNotNestTheFirstClosingKeywordEndsTheBlock",
            u"<IF <.Language> EQUAL \"E\" THEN>\n<IF <.FirstName> EQUAL \"Bob\" THEN>\nx\n</IF>\ny\n</IF>\n"_s,
            u"F"_s, u"y\n</IF>\n"_s},
        BlockCase{
            "ThenBlockBeforeElseBlockEndsAtItsOwnClosingKeyword",
            u"<IF <.Language> EQUAL \"X\" THEN>\n1\n</IF>\n<IF <.Language> EQUAL \"E\" THEN>\n2\n<ELSE>\n"
            u"3\n</IF>\n"_s,
            u"E"_s, u"2\n"_s},
        BlockCase{
            "BlocksThatFollowEachOtherAreDecidedOneByOne",
            u"<IF <.Language> EQUAL \"E\" THEN>\n1\n</IF>\n<IF <.Language> EQUAL \"F\" THEN>\n2\n</IF>\n"
            u"<IF <.FirstName> EQUAL \"Ann\" THEN>\n3\n<ELSE>\n4\n</IF>\n"_s,
            u"E"_s, u"1\n3\n"_s},
        BlockCase{
            "BlockInsideTheThenTextOfAnElseBlockIsDecidedAfterIt",
            u"<IF <.Language> EQUAL \"E\" THEN>\n<IF <.FirstName> EQUAL \"Ann\" THEN>\ninner\n</IF>\n<ELSE>\n"
            u"other\n</IF>\n"_s,
            u"E"_s, u"inner\n"_s},
        BlockCase{"KeptTextStandsLiterally", u"<IF <.Language> EQUAL \"E\" THEN>\nC:\\dir\\$1 (x)\n</IF>\n"_s,
                  u"E"_s, u"C:\\dir\\$1 (x)\n"_s},
        BlockCase{"ContainsTakesARegularExpressionIgnoringCase",
                  u"<IF <.FirstName> CONTAINS \"^a.n$\" THEN>\nyes\n<ELSE>\nno\n</IF>\n"_s, u"-"_s,
                  u"yes\n"_s},
        BlockCase{"NotContains", u"<IF <.FirstName> NOT CONTAINS \"b\" THEN>\nyes\n<ELSE>\nno\n</IF>\n"_s,
                  u"-"_s, u"yes\n"_s},
        BlockCase{"InvalidContainsPatternIsComparedAsPlainText",
                  u"<IF <.Language> CONTAINS \"(e\" THEN>\nyes\n<ELSE>\nno\n</IF>\n"_s, u"x (E) y"_s,
                  u"yes\n"_s},
        BlockCase{"GreaterThanComparesNumbersByValue",
                  u"<IF <.CustomField1> GREATER THAN \"9\" THEN>\nyes\n<ELSE>\nno\n</IF>\n"_s, u"-"_s,
                  u"yes\n"_s},
        BlockCase{"LessThanComparesOtherTextsWithoutLetterCase",
                  u"<IF <.Language> LESS THAN \"english\" THEN>\nyes\n<ELSE>\nno\n</IF>\n"_s, u"Danish"_s,
                  u"yes\n"_s},
        BlockCase{"LessThanFailsOnEqualTexts",
                  u"<IF <.Language> LESS THAN \"english\" THEN>\nyes\n<ELSE>\nno\n</IF>\n"_s, u"English"_s,
                  u"no\n"_s}),
    [](const ::testing::TestParamInfo<BlockCase> &info) { return std::string(info.param.name); });

// Texts written by hand whose blocks the block patterns read as they stand: one whitespace character
// after "</IF>" goes with the block (a blank, a tab, the CR of a CR LF), a then-text may end right at
// "</IF>", and a "</IF>" outside a block, "</IF >", "</if>" or a "</IF>" inside a comparison value close
// nothing. Each is merged for a recipient whose language is "E" and one whose language is "F".
TEST(CommandBlocks, HandWrittenTextsKeepTheirReading)
{
    // With CR LF after "</IF>", only the CR goes with the block. The E result is therefore "x\n"
    // followed by the remaining "\nb", and the F result keeps "\nb".
    const struct
    {
        const char *name;
        QString text, whenE, whenF;
    } cases[] = {
        {"blank after the closing keyword", u"a <IF <.Language> EQUAL \"E\" THEN>\nx\n</IF> b"_s, u"a x\nb"_s,
         u"a b"_s},
        {"tab after the closing keyword", u"a <IF <.Language> EQUAL \"E\" THEN>\nx\n</IF>\tb"_s, u"a x\nb"_s,
         u"a b"_s},
        {"CR LF after the closing keyword", u"<IF <.Language> EQUAL \"E\" THEN>\nx\n</IF>\r\nb"_s,
         u"x\n\nb"_s, u"\nb"_s},
        {"then-text ends at the closing keyword", u"<IF <.Language> EQUAL \"E\" THEN> x</IF>\nb"_s, u"xb"_s,
         u"b"_s},
        {"two blocks on one line",
         u"<IF <.Language> EQUAL \"E\" THEN> 1</IF> <IF <.Language> EQUAL \"F\" THEN> 2</IF> end"_s,
         u"1end"_s, u"2end"_s},
        {"closing keyword in prose", u"Close a block with </IF>. Done"_s, u"Close a block with </IF>. Done"_s,
         u"Close a block with </IF>. Done"_s},
        {"closing keyword in prose after a block",
         u"<IF <.Language> EQUAL \"E\" THEN>\nx\n</IF>\nUse </IF>here"_s, u"x\nUse </IF>here"_s,
         u"Use </IF>here"_s},
        {"tabs after THEN and ELSE", u"<IF <.Language> EQUAL \"E\" THEN>\tyes<ELSE>\tno</IF>\n"_s, u"yes"_s,
         u"no"_s},
        {"closing keyword with a blank closes nothing",
         u"<IF <.Language> EQUAL \"E\" THEN>\nx </IF >\ny\n</IF>\n"_s, u"x </IF >\ny\n"_s, QString()},
        {"closing keyword in small letters closes nothing",
         u"<IF <.Language> EQUAL \"E\" THEN>\nx\n</if>\ny\n</IF>\n"_s, u"x\n</if>\ny\n"_s, QString()},
        {"block in an else-text ends the outer block",
         u"<IF <.Language> EQUAL \"E\" THEN>\na\n<ELSE>\n<IF <.FirstName> EQUAL \"Ann\" THEN>\nb\n</IF>\n</IF>\n"_s,
         u"a\n</IF>\n"_s, u"b\n"_s},
        {"closing keyword inside the comparison value",
         u"<IF <.Language> NOT EQUAL \"</IF>\" THEN>\nx\n</IF>\n"_s, u"x\n"_s, u"x\n"_s},
        {"greeting and postscript",
         u"<IF <.Language> EQUAL \"E\" THEN>\nHello <.FirstName>\n<ELSE>\nHallo <.FirstName>\n</IF>\n"
         u"<IF <.Language> EQUAL \"F\" THEN>\nP.S.\n</IF>\nBye"_s,
         u"Hello Ann\nBye"_s, u"Hallo Ann\nP.S.\nBye"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Every text is merged once with language E and once with F, so both branches of each
        // block are checked.
        EXPECT_EQ(mergeBody(c.text, contentsOf({{u"<.FirstName>"_s, u"Ann"_s}, {u"<.Language>"_s, u"E"_s}})),
                  c.whenE);
        EXPECT_EQ(mergeBody(c.text, contentsOf({{u"<.FirstName>"_s, u"Ann"_s}, {u"<.Language>"_s, u"F"_s}})),
                  c.whenF);
    }
}

TEST(CommandBlocksLog, InvalidContainsPatternIsLoggedOnceNotPerMessage)
{
    // TempHome gives a fresh log file, so the count covers only these three merges.
    zelt::test::TempHome home;
    const auto contents = contentsOf({{u"<.FirstName>"_s, u"Ann"_s}});
    const QString block = u"<IF <.FirstName> CONTAINS \"[unclosed\" THEN>\nx\n</IF>\n"_s;
    // "[unclosed" is not a valid pattern, so the block fails and is removed in each of the three
    // merges, yet the warning must appear only once.
    for (int message = 0; message < 3; ++message)
        EXPECT_EQ(Mails::ProcessIfThenConditions(block, contents), QString());
    QFile log(MyLog::logFilePath(0));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_EQ(text.count(u"no valid regular expression"_s), 1) << text.toStdString();
    EXPECT_TRUE(text.contains(u"| Warning | Mails.ProcessIfThenConditions: "_s)) << text.toStdString();
}

// ---- tag replacement -------------------------------------------------------------------------------

struct TagCase
{
    const char *name;
    QString text;
    QString firstName;
    QString expected;
};

void PrintTo(const TagCase &c, std::ostream *out)
{
    *out << c.name;
}

class CommandTags : public ::testing::TestWithParam<TagCase>
{
};

TEST_P(CommandTags, ReplacesAsWritten)
{
    const TagCase &c = GetParam();
    // LastName is always "Smith". With FirstName empty, "Hello <.FirstName> <.LastName>" collapses
    // its blank-tag-blank to one blank. In "a <.FirstName> <.FirstName> b", the first removal
    // takes the shared middle blank, so the second tag loses only itself and two blanks remain.
    const auto contents = contentsOf({{u"<.FirstName>"_s, c.firstName}, {u"<.LastName>"_s, u"Smith"_s}});
    EXPECT_EQ(Mails::ProcessCommandTags(c.text, contents), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Mails, CommandTags,
    ::testing::Values(TagCase{"EveryOccurrenceIsReplaced", u"<.FirstName>, dear <.FirstName>!<.FirstName>"_s,
                              u"Ann"_s, u"Ann, dear Ann!Ann"_s},
                      TagCase{"EmptyValueBetweenBlanksLeavesOneBlank", u"Hello <.FirstName> <.LastName>"_s,
                              QString(), u"Hello Smith"_s},
                      TagCase{"EmptyValueBeforeACommaLeavesTheBlankAndTheComma", u"Hello <.FirstName>, hi"_s,
                              QString(), u"Hello , hi"_s},
                      TagCase{"TwoEmptyTagsSeparatedByOneBlankLeaveTwoBlanks",
                              u"a <.FirstName> <.FirstName> b"_s, QString(), u"a  b"_s},
                      TagCase{"ValueStandsLiterally", u"Path: <.FirstName>"_s, u"C:\\x\\$1 (y) \\1"_s,
                              u"Path: C:\\x\\$1 (y) \\1"_s},
                      TagCase{"OtherLetterCaseIsNotReplaced", u"<.firstname> <.FIRSTNAME>"_s, u"Ann"_s,
                              u"<.firstname> <.FIRSTNAME>"_s},
                      TagCase{"TagsWithoutEntryAndOtherAngleTextStay", u"<.FoundErrors> <b>x</b> <.Nope>"_s,
                              u"Ann"_s, u"<.FoundErrors> <b>x</b> <.Nope>"_s},
                      TagCase{"InsertedValueIsNotSearchedAgainForTheSameTag", u"<.FirstName>"_s,
                              u"<.FirstName>!"_s, u"<.FirstName>!"_s},
                      TagCase{"TextWithoutTagsComesBackUnchanged", u"plain text <p>"_s, u"Ann"_s,
                              u"plain text <p>"_s}),
    [](const ::testing::TestParamInfo<TagCase> &info) { return std::string(info.param.name); });

TEST(CommandTagsOrder, TagFormedByAnEarlierReplacementIsReplacedByALaterEntry)
{
    // Entries apply one after the other; a tag that only arises from an earlier replacement is still
    // found by a later entry, as with one search per entry. Removals come after every replacement, so
    // a tag that only a removal forms stays.
    const auto contents =
        contentsOf({{u"<.A>"_s, u"First"_s}, {u"<.FirstName>"_s, u"Ann"_s}, {u"<.B>"_s, QString()}});
    // "<.<.A>Name>" becomes "<.FirstName>" through A, and the later FirstName entry turns that
    // into "Ann". B is empty, so its removal runs after all replacements and "<.Fi<.B>rstName>"
    // only becomes "<.FirstName>", which stays.
    EXPECT_EQ(Mails::ProcessCommandTags(u"<.<.A>Name> and <.Fi<.B>rstName>"_s, contents),
              u"Ann and <.FirstName>"_s);
}

// The replacement exactly as its steps are written: one search per entry, values first, removals after.
QString replaceAsWritten(QString text, const CommandTagsContents &contents)
{
    // QString::replace does not rescan the text it has inserted, so each entry is one
    // left-to-right search.
    for (const auto &[tag, value] : contents.entries()) {
        if (!value.isEmpty())
            text.replace(tag, value);
    }
    for (const auto &[tag, value] : contents.entries()) {
        if (value.isEmpty()) {
            // A tag between two blanks is removed together with one blank first, so only one blank
            // remains. Any other occurrences are then removed without touching blanks.
            text.replace(u' ' + tag + u' ', u" "_s);
            text.replace(tag, QString());
        }
    }
    return text;
}

TEST(CommandTagsOrder, OneScanGivesWhatOneSearchPerEntryGives)
{
    // Texts made of tag pieces that can join into new tags, blanks around empty tags, and values that
    // bring tags or pieces of them: the quick path must agree with the steps as written, or step aside.
    const QStringList pieces = {
        u"<.A>"_s, u"<.B>"_s,     u"<.C>"_s,  u"<.FirstName>"_s, u"<."_s,    u"<"_s,    u"."_s,
        u">"_s,    u" "_s,        u" "_s,     u"Name"_s,         u"First"_s, u","_s,    u"x"_s,
        u"<.Fi"_s, u"rstName>"_s, u"Name>"_s, u"<.<.A>"_s,       u"<<.A>"_s, u"<.B>x"_s};
    const QStringList values = {QString(), QString(), u"Ann"_s,   u"First"_s, u".First"_s,
                                u"<.B>"_s, u"x>"_s,   u"Name>"_s, u"<.Fi"_s};
    const QStringList keys = {u"<.A>"_s, u"<.B>"_s, u"<.FirstName>"_s, u"<.C>"_s};
    // The fixed seed reproduces a failing round. Each round builds a text of one to eight pieces,
    // and an empty value is drawn with chance 2 in 9 because QString() appears twice in values.
    QRandomGenerator random(20240301);
    for (int round = 0; round < 20000; ++round) {
        CommandTagsContents contents;
        for (const QString &key : keys)
            contents.set(key, values.at(random.bounded(int(values.size()))));
        QString text;
        const int length = random.bounded(1, 9);
        for (int i = 0; i < length; ++i)
            text += pieces.at(random.bounded(int(pieces.size())));
        // ASSERT stops at the first mismatch and prints the text and all four values.
        ASSERT_EQ(Mails::ProcessCommandTags(text, contents), replaceAsWritten(text, contents))
            << "text: " << text.toStdString() << " A=" << contents.value(u"<.A>"_s).toStdString()
            << " B=" << contents.value(u"<.B>"_s).toStdString()
            << " FirstName=" << contents.value(u"<.FirstName>"_s).toStdString()
            << " C=" << contents.value(u"<.C>"_s).toStdString();
    }
}

TEST(CommandTagsOrder, KeysOfAnyShapeAreReplaced)
{
    // Keys need not have the "<.Name>" form: brackets and an inner "<" are matched as plain text.
    const auto contents = contentsOf({{u"[[name]]"_s, u"Ann"_s}, {u"<.x<y>"_s, u"Z"_s}});
    EXPECT_EQ(Mails::ProcessCommandTags(u"[[name]] <.x<y>"_s, contents), u"Ann Z"_s);
}

} // namespace
