/*
 * Tests generateCode for all five code tasks, checks how it escapes labels and the address for the
 * place each one lands, and then drives the WCodeGenerator window over seeded list and language
 * tables. The pure function takes the task, the list and language labels, the system address and a
 * CodeTexts bundle, and returns the finished code. The window reads its choices from three combo
 * boxes, fills the code area on Generate, and enables Copy only while that area holds text.
 * Closing the window and flushing deferred deletes leaves current() null.
 */
#include "contents_fixture.h"
#include "tools_test_support.h"
#include "ui/common/controls.h"
#include "ui/tools/code_generator.h"
#include "ui/tools/wcode_generator.h"

#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace zelt::tools;
using namespace Qt::StringLiterals;
using zelt::test::child;

namespace {

// Builds the bundle from the window's own Say texts, in the field order CodeTexts expects, so the
// expected strings below are the English defaults.
CodeTexts englishTexts()
{
    return {WCodeGenerator::SayClickHereSubscription(),   WCodeGenerator::SayClickHereRemoval1(),
            WCodeGenerator::SayClickHereRemoval2(),       WCodeGenerator::SayAlternativeRemovalText1(),
            WCodeGenerator::SayAlternativeRemovalText2(), WCodeGenerator::SayBasicSubscriptionForm()};
}

TEST(CodeGenerator, theFiveOutputsForPlainLabels)
{
    const CodeTexts texts = englishTexts();
    const QString address = QStringLiteral("system@zelt.example");
    EXPECT_EQ(generateCode(CodeTask::SubscriptionLink, u"News"_s, u"English"_s, address, texts),
              QStringLiteral("<a href=\"mailto:system@zelt.example?Subject=Action:*RequestSubscription**List:*News"
                             "**Language:*English*\">Click here to subscribe to the list !</a>"));
    EXPECT_EQ(generateCode(CodeTask::RemovalLink, u"News"_s, u"English"_s, address, texts),
              QStringLiteral("<a href=\"mailto:system@zelt.example?Subject=Action:*RequestRemoval**List:*News"
                             "**Language:*English*\">Click here to get removed from this list !</a>"));
    // The text notice writes <.RemovalLink> and <.SystemMailAccountAddress> literally, for a later
    // merge, and breaks lines with "\n".
    EXPECT_EQ(generateCode(CodeTask::TextRemovalNotice, u"News"_s, u"English"_s, address, texts),
              QStringLiteral("Click on the following link to get removed from this list:\n\n<.RemovalLink>\n\n"
                             "Alternatively, you may send an e-mail to <.SystemMailAccountAddress> and put the "
                             "following line of text into its' subject:\n\n"
                             "Action:*RequestRemoval**List:*News**Language:*English*\n"));
    // The HTML variant puts the same removal link in an href and uses "<br>" where the text
    // variant uses line ends.
    EXPECT_EQ(generateCode(CodeTask::HtmlRemovalNotice, u"News"_s, u"English"_s, address, texts),
              QStringLiteral("<a href=\"<.RemovalLink>\">Click here to get removed from this list !</a><br><br>"
                             "Alternatively, you may send an e-mail to <.SystemMailAccountAddress> and put the "
                             "following line of text into its' subject:<br><br>"
                             "Action:*RequestRemoval**List:*News**Language:*English*<br>"));

    const QString form = generateCode(CodeTask::SubscriptionForm, u"News"_s, u"English"_s, address, texts);
    const QStringList lines = form.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 40);
    EXPECT_EQ(lines.at(0), QStringLiteral("<script type=\"text/javascript\">"));
    EXPECT_EQ(lines.at(4), QStringLiteral("        var MailURL = \"mailto:system@zelt.example?Subject=Action:"
                                          "*RequestSubscription**List:*News**Language:*English*\";"));
    EXPECT_EQ(lines.at(21), QStringLiteral("        window.location.assign(MailURL);"));
    EXPECT_EQ(lines.at(26), QStringLiteral("<br><br><form>"));
    EXPECT_EQ(lines.at(28), QStringLiteral("    Salutation:&nbsp;<input name=\"Salutation\" id=\"Salutation\" "
                                           "type=\"text\" size=\"5\" maxlength=\"255\"><br>"));
    EXPECT_EQ(lines.at(30).right(8), QStringLiteral("<br><br>"));
    EXPECT_EQ(lines.last(), QStringLiteral("</form><br><br>"));
    // The template's line ends come back as bare "\n", with no carriage return left in them.
    EXPECT_FALSE(form.contains(QLatin1Char('\r')));
    // A template without the placeholder comes back unchanged.
    CodeTexts other = texts;
    other.basicSubscriptionForm = QStringLiteral("<form></form>");
    EXPECT_EQ(generateCode(CodeTask::SubscriptionForm, u"News"_s, u"English"_s, address, other), other.basicSubscriptionForm);
}

// Labels and address that hold markup, quotes or characters beyond ASCII cannot break out of their place.
TEST(CodeGenerator, escapesLabelsAndAddressForTheirPlace)
{
    const CodeTexts texts = englishTexts();
    // One label mixes a quote, an ampersand, angle brackets, a pipe and a non-ASCII letter.
    const QString list = u"A \"b\" & <c>|ü"_s;
    const QString link = generateCode(CodeTask::SubscriptionLink, list, u"en"_s, u"a\"b@x"_s, texts);
    // Inside the mailto URL each unsafe character is percent-encoded from UTF-8: a blank becomes
    // %20, a quote %22, "<" %3C and "ü" %C3%BC. The address's quote is encoded too, while its "@"
    // stays.
    EXPECT_EQ(link, QStringLiteral("<a href=\"mailto:a%22b@x?Subject=Action:*RequestSubscription**List:*"
                                   "A%20%22b%22%20%26%20%3Cc%3E%7C%C3%BC**Language:*en*\">"
                                   "Click here to subscribe to the list !</a>"));
    // A label that tries to close the JavaScript string and run code comes back fully
    // percent-encoded, so MailURL stays one string literal.
    const QString form = generateCode(CodeTask::SubscriptionForm, u"x\\\";alert(1);//"_s, u"en"_s, u"s@x"_s, texts);
    EXPECT_TRUE(form.contains(QStringLiteral("var MailURL = \"mailto:s@x?Subject=Action:*RequestSubscription**List:*"
                                             "x%5C%22%3Balert%281%29%3B%2F%2F**Language:*en*\";")));
    // In HTML output the label is escaped with entities rather than percent codes.
    const QString html = generateCode(CodeTask::HtmlRemovalNotice, u"<b>"_s, u"en"_s, u"s@x"_s, texts);
    EXPECT_TRUE(html.contains(QStringLiteral("List:*&lt;b&gt;**Language")));
    // An emptied address leaves "mailto:" directly followed by "?Subject=".
    EXPECT_TRUE(generateCode(CodeTask::RemovalLink, u"N"_s, u"en"_s, QString(), texts).contains(QStringLiteral("mailto:?Subject=")));
}

// Gives this suite the ContentsDatabases fixture, so App's list, language and config stores are
// available to the window.
class WCodeGeneratorTest : public zelt::test::ContentsDatabases
{};

TEST_F(WCodeGeneratorTest, generateNeedsAllThreeChoicesAndCopyFollowsTheText)
{
    // Beta is inserted before Alpha, yet Alpha shows at index 0, so the list combo is sorted by
    // label.
    ASSERT_TRUE(App::DBMailingLists().execute(QStringLiteral("INSERT INTO Lists (Label) VALUES ('Beta'), ('Alpha')")));
    ASSERT_TRUE(App::DBMailingLists().commit());
    ASSERT_TRUE(App::DBMailingLanguages().execute(QStringLiteral("INSERT INTO Languages (Label) VALUES ('German')")));
    ASSERT_TRUE(App::DBMailingLanguages().commit());
    // The address set here is the one that appears in the generated link below.
    App::ConfigDetails().set(QStringLiteral("SystemMailAccountAddress"), QStringLiteral("sys@zelt.example"));

    WCodeGenerator &window = WCodeGenerator::instance();
    // instance() hands back the same window on every call.
    EXPECT_EQ(&WCodeGenerator::instance(), &window);
    auto *task = child<QComboBox>(&window, "PMCommandType");
    auto *list = child<QComboBox>(&window, "PMMailingList");
    auto *language = child<QComboBox>(&window, "PMLanguage");
    auto *generate = child<QPushButton>(&window, "BBGenerateCode");
    auto *copy = child<QPushButton>(&window, "BBCopyToClipboard");
    auto *code = child<QPlainTextEdit>(&window, "TASourceCode");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->itemText(0), QStringLiteral("Alpha"));
    EXPECT_EQ(task->count(), 5);
    // No task is preselected, which keeps Generate disabled at first.
    EXPECT_EQ(task->currentIndex(), -1);

    language->setCurrentIndex(0);
    list->setCurrentIndex(0);
    // With only language and list chosen, Generate stays off; it turns on only once the task is
    // chosen too.
    EXPECT_FALSE(generate->isEnabled());
    task->setCurrentIndex(2);
    EXPECT_TRUE(generate->isEnabled());
    // Copy is off while the code area is still empty.
    EXPECT_FALSE(copy->isEnabled());
    generate->click();
    // Task index 2 yields the removal link, built from the sorted list "Alpha" and the only
    // language, "German".
    EXPECT_EQ(code->toPlainText(),
              QStringLiteral("<a href=\"mailto:sys@zelt.example?Subject=Action:*RequestRemoval**List:*Alpha**Language:"
                             "*German*\">Click here to get removed from this list !</a>"));
    // The link task reports SayReady2, while the notice task below reports SayReady1.
    EXPECT_EQ(child<QLabel>(&window, "STStatus")->text(), WCodeGenerator::SayReady2());
    EXPECT_TRUE(copy->isEnabled());
    copy->click();
    EXPECT_EQ(QApplication::clipboard()->text(), code->toPlainText());

    // Changing the task clears the earlier code and status, which disables Copy again.
    task->setCurrentIndex(3);
    EXPECT_TRUE(code->toPlainText().isEmpty());
    EXPECT_TRUE(child<QLabel>(&window, "STStatus")->text().isEmpty());
    EXPECT_FALSE(copy->isEnabled());
    generate->click();
    EXPECT_EQ(child<QLabel>(&window, "STStatus")->text(), WCodeGenerator::SayReady1());
    // Copy follows the text area's contents rather than the last generation: clearing it turns
    // Copy off, and typing one character turns it back on.
    code->clear();
    EXPECT_FALSE(copy->isEnabled());
    QTest::keyClicks(code, QStringLiteral("x"));
    EXPECT_TRUE(copy->isEnabled());

    window.resize(900, 500);
    QApplication::processEvents();
    auto *line = child<zelt::ui::Line>(&window, "Line1");
    // After a resize, Line1's end tracks the central widget's width minus a 25-pixel margin.
    EXPECT_EQ(line->x2(), window.centralWidget()->width() - 25);

    child<QPushButton>(&window, "BBClose")->click();
    QApplication::processEvents();
    // The close only schedules deletion, so deferred deletes have to be flushed before current()
    // can report that no window is left.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(WCodeGenerator::current(), nullptr);
}

} // namespace
