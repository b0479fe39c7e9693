/*
 * Tests createCommandBlock by merging the blocks it builds through the mail-merge passes, and
 * checks its exact text output. It also checks checkCommandBlock's rules for accepting inputs and
 * the two tag lists offered by the builder. Finally it drives the WIfThenElseStatementTool dialog:
 * ShowMe opens it modally and returns the inserted block, or an empty string when the dialog is
 * closed. Its text areas' context menu puts the chosen tag at the caret.
 */
#include "mail/merge.h"
#include "texts/say1.h"
#include "tools_test_support.h"
#include "ui/common/controls.h"
#include "ui/tools/command_block.h"
#include "ui/tools/wifthenelse_statement_tool.h"

#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace zelt::tools;
using namespace Qt::StringLiterals;
using zelt::test::child;

namespace {

// A built block, inserted into a body and evaluated for a recipient, gives the then- or the else-text.
TEST(CommandBlock, aBuiltBlockEvaluatesToItsThenOrElseText)
{
    // op holds the displayed operator name from Say1, and expected holds the merged text that
    // appears between "Start\n" and "End".
    struct Case
    {
        QString op, value, thenText, elseText, firstName, expected;
    };
    // The greater-than case keeps its then-text for "12" against "5", so these values are not
    // compared as plain text, where "12" sorts first. An empty else-text with an unmet condition
    // leaves nothing at all, not even a line end.
    const Case cases[] = {
        {Say1::CompareIsEqualTo(), u"Anna"_s, u"Hello Anna"_s, u"Hello you"_s, u"Anna"_s, u"Hello Anna\n"_s},
        {Say1::CompareIsEqualTo(), u"Anna"_s, u"Hello Anna"_s, u"Hello you"_s, u"Bert"_s, u"Hello you\n"_s},
        {Say1::CompareContains(), u"nn"_s, u"has nn"_s, u""_s, u"Anna"_s, u"has nn\n"_s},
        {Say1::CompareContains(), u"nn"_s, u"has nn"_s, u""_s, u"Bert"_s, u""_s},
        {Say1::CompareDoesNotContain(), u"x"_s, u"no x"_s, u""_s, u"Anna"_s, u"no x\n"_s},
        {Say1::CompareGreaterThan(), u"5"_s, u"big\nreally"_s, u"small"_s, u"12"_s, u"big\nreally\n"_s},
        {Say1::CompareLessThan(), u"5"_s, u"big"_s, u"small"_s, u"12"_s, u"small\n"_s},
        {Say1::CompareIsNotEqualTo(), u"Anna"_s, u"other"_s, u"same"_s, u"Anna"_s, u"same\n"_s},
    };
    for (const Case &c : cases) {
        const QString block = createCommandBlock(QStringLiteral("<.FirstName>"), c.op, c.value, c.thenText, c.elseText);
        Mails::CommandTagsContents contents;
        contents.set(QStringLiteral("<.FirstName>"), c.firstName);
        // The whitespace after "</IF>" belongs to the text that follows the inserted block.
        const QString body = QStringLiteral("Start\n") + block + QStringLiteral("\nEnd");
        // The else-pass runs before the plain IF pass, and both passes run whichever kind of block
        // was built.
        const QString merged =
            Mails::ProcessIfThenConditions(Mails::ProcessIfThenElseConditions(body, contents), contents);
        EXPECT_EQ(merged, QStringLiteral("Start\n") + c.expected + QStringLiteral("End"))
            << block.toStdString() << " / " << c.firstName.toStdString();
    }
}

// A built block put anywhere into a body that holds another block: wherever the builder's "</IF>"
// lands (before a word, a tag, a line end, the other block, or at the very end), the block gives its
// then- or else-text with the line end the builder wrote after it, the rest of the body stays, and the
// other block, with or without ELSE, is decided on its own.
TEST(CommandBlock, aBuiltBlockInsertedAnywhereInABodyEvaluatesAsBuilt)
{
    // Where the block goes ("@") and where the other block stands ("%"); the merged body has "@" for
    // the block's kept text and "%" for the other block's.
    const struct
    {
        const char *name;
        QString body, merged;
    } positions[] = {
        {"start, before the greeting", u"@Hallo <.FirstName>,\n\n%Bye"_s, u"@Hallo NAME,\n\n%Bye"_s},
        {"inside a line, before a tag", u"Hallo @<.FirstName>,\n\n%Bye"_s, u"Hallo @NAME,\n\n%Bye"_s},
        {"before a line end, which goes with it", u"Hallo <.FirstName>,@\n\n%Bye"_s, u"Hallo NAME,@\n%Bye"_s},
        {"right before the other block", u"Hallo <.FirstName>,\n\n@%Bye"_s, u"Hallo NAME,\n\n@%Bye"_s},
        {"very end, no line end", u"Hallo <.FirstName>,\n\n%Bye@"_s, u"Hallo NAME,\n\n%Bye@"_s},
    };
    // The second block in the body: forGold is what it leaves for a Gold recipient, and forOthers
    // is what it leaves for anyone else, which is empty when it has no ELSE.
    const struct
    {
        QString block, forGold, forOthers;
    } others[] = {
        {u"<IF <.CustomField1> EQUAL \"Gold\" THEN>\nYour Gold bonus.\n</IF>\n"_s, u"Your Gold bonus.\n"_s,
         QString()},
        {u"<IF <.CustomField1> EQUAL \"Gold\" THEN>\nYour Gold bonus.\n<ELSE>\nYour points.\n</IF>\n"_s,
         u"Your Gold bonus.\n"_s, u"Your points.\n"_s},
    };
    // Each operator with a value that the Gold recipient meets, or only the other one.
    const struct
    {
        QString op, value;
        // Against "H", "Gold" sorts lower, so Gold meets less-than but not greater-than, and
        // Silver meets the reverse.
        bool goldMeetsIt;
    } conditions[] = {
        {Say1::CompareContains(), u"old"_s, true},   {Say1::CompareDoesNotContain(), u"old"_s, false},
        {Say1::CompareIsEqualTo(), u"Gold"_s, true}, {Say1::CompareIsNotEqualTo(), u"Gold"_s, false},
        {Say1::CompareGreaterThan(), u"H"_s, false}, {Say1::CompareLessThan(), u"H"_s, true},
    };
    const struct
    {
        QString name, level;
        bool gold;
    } recipients[] = {{u"Ann"_s, u"Gold"_s, true}, {u"Bob"_s, u"Silver"_s, false}};
    // The then-text spans two lines, to check that an inner line end survives the merge.
    const QString thenText = u"Thank you,\ndear member."_s;

    // In the third position the body's own line end after the block is consumed together with
    // "</IF>", so the merged text has one "\n" where the body had two.
    for (const auto &position : positions) {
        for (const auto &other : others) {
            for (const auto &condition : conditions) {
                // An empty else-text builds a block without ELSE; a non-empty one builds a block
                // with ELSE.
                for (const QString &elseText : {QString(), u"Thank you."_s}) {
                    const QString block = createCommandBlock(u"<.CustomField1>"_s, condition.op,
                                                             condition.value, thenText, elseText);
                    QString body = position.body;
                    // "%" and "@" appear in none of the inserted texts, so neither replacement can
                    // disturb the other.
                    body.replace(u'%', other.block).replace(u'@', block);
                    for (const auto &recipient : recipients) {
                        SCOPED_TRACE(body.toStdString() + "\nfor " + recipient.level.toStdString());
                        Mails::CommandTagsContents contents;
                        contents.set(u"<.FirstName>"_s, recipient.name);
                        contents.set(u"<.CustomField1>"_s, recipient.level);
                        // The then-text is kept when the recipient's Gold flag matches whether
                        // Gold meets the condition; Bob, for example, meets does-not-contain
                        // "old". Otherwise the else-text is kept, or nothing when there is no
                        // ELSE.
                        const QString kept = recipient.gold == condition.goldMeetsIt ? thenText + u'\n'
                                             : elseText.isEmpty()                    ? QString()
                                                                                     : elseText + u'\n';
                        QString expected = position.merged;
                        expected.replace(u"NAME"_s, recipient.name)
                            .replace(u'%', recipient.gold ? other.forGold : other.forOthers)
                            .replace(u'@', kept);
                        // ProcessCommandTags runs last and fills <.FirstName> only after both
                        // condition passes have removed the blocks.
                        const QString merged = Mails::ProcessCommandTags(
                            Mails::ProcessIfThenConditions(Mails::ProcessIfThenElseConditions(body, contents),
                                                           contents),
                            contents);
                        // Comparing as std::string makes gtest print a failing body in readable
                        // form.
                        EXPECT_EQ(merged.toStdString(), expected.toStdString());
                    }
                }
            }
        }
    }
}

TEST(CommandBlock, writesTheTextsExactlyAndNothingAfterTheEnd)
{
    // The value is wrapped in quotes as given, keeping its inner quotes and blanks unescaped, and
    // nothing follows "</IF>".
    EXPECT_EQ(createCommandBlock(u"<.Language>"_s, Say1::CompareIsEqualTo(), u" \"en\" "_s, u"T"_s, QString()),
              QStringLiteral("<IF <.Language> EQUAL \" \"en\" \" THEN>\nT\n</IF>"));
    // An else-text of one blank or one line end is not empty.
    EXPECT_EQ(createCommandBlock(u"<.Language>"_s, Say1::CompareLessThan(), u"1"_s, u"T"_s, u" "_s),
              QStringLiteral("<IF <.Language> LESS THAN \"1\" THEN>\nT\n<ELSE>\n \n</IF>"));
    // An else-text of "\n" yields three line ends between "<ELSE>" and "</IF>": the one after
    // ELSE, the text itself and the one before the end tag.
    EXPECT_EQ(createCommandBlock(u"<.Language>"_s, Say1::CompareDoesNotContain(), u"1"_s, u"T"_s, u"\n"_s),
              QStringLiteral("<IF <.Language> NOT CONTAINS \"1\" THEN>\nT\n<ELSE>\n\n\n</IF>"));
}

TEST(CommandBlock, refusesMissingInputsSilentlyAndReservedKeywordsWithTheMessage)
{
    const QString message = QStringLiteral("reserved");
    struct Case
    {
        // tag and op say whether a command tag and an operator have been chosen.
        bool tag, op;
        QString value, thenText, elseText;
        bool accepted;
        bool withMessage;
    };
    // A lone blank counts as a value or a then-text, and the else-text may be empty. A missing
    // tag, operator, value or then-text is refused with no message. Reserved keywords are found in
    // any case and anywhere, even at the start of "<iframe". The last case shows that a keyword is
    // reported even when the tag is missing.
    const Case cases[] = {
        {true, true, u"v"_s, u"t"_s, u""_s, true, false},
        {true, true, u" "_s, u" "_s, u""_s, true, false},
        {false, true, u"v"_s, u"t"_s, u""_s, false, false},
        {true, false, u"v"_s, u"t"_s, u""_s, false, false},
        {true, true, u""_s, u"t"_s, u""_s, false, false},
        {true, true, u"v"_s, u""_s, u"e"_s, false, false},
        {true, true, u"<if"_s, u"t"_s, u""_s, false, true},
        {true, true, u"v"_s, u"then>"_s, u""_s, false, true},
        {true, true, u"v"_s, u"t"_s, u"x <Else> y"_s, false, true},
        {true, true, u"v"_s, u"t"_s, u"</iF>"_s, false, true},
        {true, true, u"v"_s, u"<iframe src=x>"_s, u""_s, false, true},
        {false, true, u"v"_s, u"t"_s, u"<ELSE>"_s, false, true},
    };
    for (const Case &c : cases) {
        const BlockCheck check = checkCommandBlock(c.tag, c.op, c.value, c.thenText, c.elseText, message);
        EXPECT_EQ(check.accepted, c.accepted) << c.value.toStdString() << "|" << c.thenText.toStdString();
        // When a message is given, it is the caller's own text passed in.
        EXPECT_EQ(check.message, c.withMessage ? message : QString()) << c.thenText.toStdString();
    }
}

TEST(CommandBlock, offersItsTagsWithoutTheExcludedOnes)
{
    const QStringList popup = builderCommandTags();
    const QStringList menu = builderContextMenuTags();
    // The popup runs from <.EMailAddress> to <.SystemMailAccountAddress>. The three list tags
    // appear only in the 23-entry menu, and the opt-in, opt-out and error tags are kept out of the
    // menu.
    EXPECT_EQ(popup.size(), 20);
    EXPECT_EQ(menu.size(), 23);
    EXPECT_EQ(popup.first(), QStringLiteral("<.EMailAddress>"));
    EXPECT_EQ(popup.last(), QStringLiteral("<.SystemMailAccountAddress>"));
    for (const char *tag : {"<.ListDescription>", "<.RemovalLink>", "<.RemovalSubject>"}) {
        EXPECT_FALSE(popup.contains(QLatin1String(tag)));
        EXPECT_TRUE(menu.contains(QLatin1String(tag)));
    }
    for (const char *tag : {"<.OptInConfirmationLink>", "<.OptOutConfirmationSubject>", "<.FoundErrors>"})
        EXPECT_FALSE(menu.contains(QLatin1String(tag)));
    // In the menu, <.ListDescription> sits directly after <.ListLabel>.
    EXPECT_EQ(menu.indexOf(QStringLiteral("<.ListDescription>")), menu.indexOf(QStringLiteral("<.ListLabel>")) + 1);
}

// Fills the builder's inputs through its controls.
void fill(QWidget *window, int tag, int op, const QString &value, const QString &thenText, const QString &elseText)
{
    child<QComboBox>(window, "PMCommandTag")->setCurrentIndex(tag);
    child<QComboBox>(window, "PMOperator")->setCurrentIndex(op);
    // The texts are typed rather than set, so the dialog's change handlers react as they do to
    // user input.
    QTest::keyClicks(child<QLineEdit>(window, "TFConditionValue"), value);
    QTest::keyClicks(child<QPlainTextEdit>(window, "TAConditionThen"), thenText);
    QTest::keyClicks(child<QPlainTextEdit>(window, "TAConditionElse"), elseText);
}

TEST(WIfThenElseStatementTool, insertReturnsTheBlockAndCloseReturnsNothing)
{
    bool checked = false;
    // The callback is registered before ShowMe opens the modal dialog, and it receives that
    // dialog.
    zelt::test::whenModal([&](QWidget *window) {
        auto *insert = child<QPushButton>(window, "BBInsertCommandBlock");
        auto *copy = child<QPushButton>(window, "BBCopyCommandBlock");
        EXPECT_EQ(child<QComboBox>(window, "PMCommandTag")->currentIndex(), -1);
        EXPECT_EQ(child<QComboBox>(window, "PMCommandTag")->count(), 20);
        EXPECT_EQ(child<QComboBox>(window, "PMOperator")->count(), 6);
        EXPECT_FALSE(insert->isEnabled());
        // Tag index 2 is <.FirstName> and operator index 2 is EQUAL, as the copied block below
        // shows; an empty else-text alone does not hold back either button.
        fill(window, 2, 2, QStringLiteral("Anna"), QStringLiteral("Hi"), QString());
        EXPECT_TRUE(insert->isEnabled());
        EXPECT_TRUE(copy->isEnabled());

        // A reserved keyword: red message, both buttons off; removing it restores them.
        auto *value = child<QLineEdit>(window, "TFConditionValue");
        // The field now reads "Anna<if"; the three backspaces below bring it back to "Anna".
        QTest::keyClicks(value, QStringLiteral("<if"));
        EXPECT_FALSE(insert->isEnabled());
        EXPECT_FALSE(copy->isEnabled());
        EXPECT_EQ(child<QLabel>(window, "STStatus")->text(), WIfThenElseStatementTool::SayErrorReservedKeywords());
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(value, Qt::Key_Backspace);
        EXPECT_TRUE(insert->isEnabled());
        EXPECT_TRUE(child<QLabel>(window, "STStatus")->text().isEmpty());

        copy->click();
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("<IF <.FirstName> EQUAL \"Anna\" THEN>\nHi\n</IF>"));
        // The flag is set before Insert, because Insert ends the modal dialog.
        checked = true;
        insert->click();
    });
    // ShowMe returns exactly the block that Insert produced.
    EXPECT_EQ(WIfThenElseStatementTool::ShowMe(), QStringLiteral("<IF <.FirstName> EQUAL \"Anna\" THEN>\nHi\n</IF>"));
    EXPECT_TRUE(checked);
    EXPECT_EQ(WIfThenElseStatementTool::current(), nullptr);

    // A new builder starts empty; closing it after a copy gives the empty text.
    zelt::test::whenModal([](QWidget *window) {
        EXPECT_TRUE(child<QLineEdit>(window, "TFConditionValue")->text().isEmpty());
        fill(window, 0, 0, QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z"));
        child<QPushButton>(window, "BBCopyCommandBlock")->click();
        child<QPushButton>(window, "BBClose")->click();
    });
    // Close returns an empty string even after a copy.
    EXPECT_EQ(WIfThenElseStatementTool::ShowMe(), QString());
}

TEST(WIfThenElseStatementTool, contextMenuPutsTheTagAtTheCaret)
{
    // Built directly, without ShowMe, only to reach its text area.
    WIfThenElseStatementTool window;
    auto *area = child<zelt::ui::TextArea>(&window, "TAConditionThen");
    QTest::keyClicks(area, QStringLiteral("ab"));
    // The caret now sits between "a" and "b".
    QTest::keyClick(area, Qt::Key_Left);
    QMenu menu;
    // The then-area's menu holds the same 23 tags that builderContextMenuTags lists.
    ASSERT_TRUE(area->constructContextualMenu(&menu, 0, 0));
    ASSERT_EQ(menu.actions().size(), 23);
    ASSERT_TRUE(area->contextualMenuAction(menu.actions().at(12))); // "<.ListDescription>"
    // The tag is inserted at the caret rather than appended at the end.
    EXPECT_EQ(area->toPlainText(), QStringLiteral("a<.ListDescription>b"));
}

} // namespace
