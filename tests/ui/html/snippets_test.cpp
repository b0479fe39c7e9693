/*
 * Tests the HTML helper functions directly, with no window: the tag and font menus and the snippet
 * each row inserts, the reading of a "|"-joined hand-back text into a set number of fields, the
 * image, link, table and list tags built from those fields, the page skeleton, colour codes, and
 * the decoding of a file's bytes into text. L and lines build the expected values.
 */
#include "ui/html/html_file.h"
#include "ui/html/html_snippets.h"

#include <QColor>
#include <QStringList>

#include <gtest/gtest.h>

using namespace zelt::ui::html;

namespace {

// Turns UTF-8 literals into a QStringList, so each field list for readHandBack and the tag
// builders fits on one line.
QStringList L(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *text : texts)
        list.append(QString::fromUtf8(text));
    return list;
}

// Ends every piece with "\n", as every inserted snippet line ends; lines({"<ul>", "</ul>"}) gives
// "<ul>\n</ul>\n".
QString lines(std::initializer_list<const char *> pieces)
{
    QString text;
    for (const char *piece : pieces)
        text += QString::fromUtf8(piece) + QLatin1Char('\n');
    return text;
}

// The menus hold exactly their rows; a row inserts its lines each ending in a line end; a value
// outside the menu inserts nothing.
TEST(HtmlMenus, rowsAndTheirSnippets)
{
    EXPECT_EQ(htmlTagsMenuRows().size(), 12);
    EXPECT_EQ(fontsMenuRows().size(), 7);
    EXPECT_EQ(htmlTagsMenuRows().first(), QStringLiteral("<br>"));
    EXPECT_EQ(fontsMenuRows().at(5), QStringLiteral("Trebuchet MS"));

    EXPECT_EQ(htmlTagsMenuSnippet(11), QStringLiteral("<hr>\n"));
    EXPECT_EQ(htmlTagsMenuSnippet(2), QStringLiteral("<a href = \"...\">...</a>\n"));
    EXPECT_EQ(htmlTagsMenuSnippet(4), lines({"<table>", "<tr>", "<th>...</th>", "</tr>", "<tr>", "<td>...</td>",
                                             "</tr>", "</table>"}));
    EXPECT_EQ(htmlTagsMenuSnippet(1),
              QStringLiteral("<img src = \"...\" height=... width=... border=... alt=\"...\">\n"));
    EXPECT_EQ(fontsMenuSnippet(0), QStringLiteral("<font face = \"Arial,Helvetica,sans-serif\">...</font>\n"));
    // With 12 rows the last index is 11, so 12 is the first value past the end.
    for (int outside : {-1, 12, 99})
        EXPECT_TRUE(htmlTagsMenuSnippet(outside).isEmpty()) << outside;
    // The font menu has 7 rows, so 7 is the first index past its end.
    for (int outside : {-1, 7})
        EXPECT_TRUE(fontsMenuSnippet(outside).isEmpty()) << outside;
}

// The reading rule: greedy groups, each at least one character; more "|" than fields go into field 1.
TEST(HtmlHandBack, greedyGroupsFromTheLeft)
{
    // std::nullopt means the text cannot be split into the wanted number of fields.
    const struct
    {
        const char *handBack;
        int fields;
        std::optional<QStringList> expected;
    } cases[] = {
        {"1|1|0|0|0", 5, L({"1", "1", "0", "0", "0"})},
        {"1||0|0|0", 5, std::nullopt},
        {"1|1|0|0", 5, std::nullopt},
        {"Cancel", 2, std::nullopt},
        {"http://a|10|20|0|alt|text", 5, L({"http://a|10", "20", "0", "alt", "text"})},
        {"0|1", 2, L({"0", "1"})},
        {"u|\"q\"|_self|<&>", 4, L({"u", "\"q\"", "_self", "<&>"})},
    };
    for (const auto &c : cases)
        EXPECT_EQ(readHandBack(QString::fromUtf8(c.handBack), c.fields), c.expected) << c.handBack;
}

TEST(HtmlTags, imageAndLinkCopyTheirFieldsUnchanged)
{
    // The fields appear in the tag as given, inner quotes of the alt text included.
    EXPECT_EQ(imageSnippet(L({"http://x/a.png", "10", "20", "0", "a \"b\""})),
              QStringLiteral("<img src=\"http://x/a.png\" height=\"10\" width=\"20\" border=\"0\" alt=\"a \"b\"\">\n"));
    // The link fields are address, text, target and title; the text goes between the tags.
    EXPECT_EQ(linkSnippet(L({"http://x", "text", "_blank", "title"})),
              QStringLiteral("<a href=\"http://x\" target=\"_blank\" title=\"title\">text</a>\n"));
}

TEST(HtmlTags, tablesAndListsCountTheirDigitsAndStopAtTheCeiling)
{
    // The first field counts rows and the second cells per row; each row opens with <tr> and is
    // given no closing tag.
    EXPECT_EQ(tableSnippet(L({"1", "1", "0", "0", "0"})),
              lines({"<table border=\"0\" cellspacing=\"0\" cellpadding=\"0\">", "<tr>", "<td>...</td>", "</table>"}));
    EXPECT_EQ(tableSnippet(L({"2", "3", "1", "0", "0"})),
              lines({"<table border=\"1\" cellspacing=\"0\" cellpadding=\"0\">", "<tr>", "<td>...</td>",
                     "<td>...</td>", "<td>...</td>", "<tr>", "<td>...</td>", "<td>...</td>", "<td>...</td>",
                     "</table>"}));
    // Zero rows leaves only the table's own tags, whatever the cell count.
    EXPECT_EQ(tableSnippet(L({"0", "5", "0", "0", "0"})),
              lines({"<table border=\"0\" cellspacing=\"0\" cellpadding=\"0\">", "</table>"}));
    // "002" reads as 2 rows; zero cells gives rows without <td>.
    EXPECT_EQ(tableSnippet(L({"002", "0", "0", "0", "0"})),
              lines({"<table border=\"0\" cellspacing=\"0\" cellpadding=\"0\">", "<tr>", "<tr>", "</table>"}));
    // A first field of "0" gives <ul> and "1" gives <ol>; the second counts the items.
    EXPECT_EQ(listSnippet(L({"0", "1"})), lines({"<ul>", "<li>...</li>", "</ul>"}));
    EXPECT_EQ(listSnippet(L({"1", "003"})), lines({"<ol>", "<li>...</li>", "<li>...</li>", "<li>...</li>", "</ol>"}));
    EXPECT_EQ(listSnippet(L({"1", "0"})), lines({"<ol>", "</ol>"}));

    // 100 by 100 (10000 cells) is taken while 100 by 101 (10100) is refused; 10001 rows is refused
    // even with no cells, and counts too long for any integer are refused.
    EXPECT_TRUE(tableSnippet(L({"100", "100", "0", "0", "0"})).has_value());
    EXPECT_FALSE(tableSnippet(L({"100", "101", "0", "0", "0"})).has_value());
    EXPECT_FALSE(tableSnippet(L({"10001", "0", "0", "0", "0"})).has_value());
    EXPECT_FALSE(tableSnippet(L({"99999999999999999999999", "99999999999999999999", "0", "0", "0"})).has_value());
    // Lists take up to 10000 items; "1a" is refused because it is not all digits.
    EXPECT_TRUE(listSnippet(L({"0", "10000"})).has_value());
    EXPECT_FALSE(listSnippet(L({"0", "10001"})).has_value());
    EXPECT_FALSE(listSnippet(L({"0", "1a"})).has_value());
}

TEST(HtmlSkeleton, sevenLinesAndColourCodesInCapitals)
{
    EXPECT_EQ(pageSkeleton(), lines({"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
                                     "\"http://www.w3.org/TR/html4/loose.dtd\">",
                                     "<html>", "<head>...</head>", "<body>", "...", "</body>", "</html>"}));
    // Each channel is two upper-case hex digits, zero-padded: 8 becomes "08" and 160 becomes "A0".
    EXPECT_EQ(colourCode(QColor(0, 0, 0)), QStringLiteral("#000000"));
    EXPECT_EQ(colourCode(QColor(255, 255, 255)), QStringLiteral("#FFFFFF"));
    EXPECT_EQ(colourCode(QColor(255, 8, 160)), QStringLiteral("#FF08A0"));
}

// UTF-8 by default, byte-order marks honoured, anything else as Latin-1 so no byte is lost.
TEST(HtmlFileDecoding, honoursMarksAndFallsBackToLatin1)
{
    // A byte-order mark is dropped from the text; FF FE reads as little-endian UTF-16 and FE FF as
    // big-endian. "\xE4\xFF" is not valid UTF-8, so the whole text falls back to Latin-1. A NUL
    // byte is kept, and empty input gives an empty string.
    const struct
    {
        QByteArray bytes;
        QString expected;
    } cases[] = {
        {QByteArray("<p>\xC3\xA4</p>"), QStringLiteral("<p>\u00E4</p>")},
        {QByteArray("\xEF\xBB\xBF<p>"), QStringLiteral("<p>")},
        {QByteArray("\xFF\xFE<\0p\0", 6), QStringLiteral("<p")},
        {QByteArray("\xFE\xFF\0<\0p", 6), QStringLiteral("<p")},
        {QByteArray("<p>\xE4\xFF</p>"), QStringLiteral("<p>\u00E4\u00FF</p>")},
        {QByteArray("a\0b", 3), QString(QStringLiteral("a")) + QChar(0) + QStringLiteral("b")},
        {QByteArray(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(decodeHtml(c.bytes), c.expected) << c.bytes.toHex().constData();
}

} // namespace
