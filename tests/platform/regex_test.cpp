/*
 * Tests the Regex wrapper over QRegularExpression, whose defaults differ from plain Qt. By default
 * it ignores case, including non-ASCII letters; dot stops at both LF and CR; ^ and $ anchor the
 * whole text; matching is greedy; and replace changes only the first match, taking the replacement
 * literally. Table rows check matching and replacing under these defaults and under option
 * helpers. Where qtDiffers is set, a row is also run through plain QRegularExpression to show that
 * it depends on a default. Further tests cover group positions, searching on from an offset,
 * matchAll stepping past empty matches, escape, invalid patterns, and compiled patterns shared
 * across options and threads.
 */
#include "platform/regex.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace zelt::platform {
namespace {

// Each helper starts from default RegexOptions and changes one field, so a row names the one
// option it tests.
RegexOptions caseSensitive()
{
    RegexOptions o;
    o.caseSensitive = true;
    return o;
}
RegexOptions lazy()
{
    RegexOptions o;
    o.greedy = false;
    return o;
}
RegexOptions dotAll()
{
    RegexOptions o;
    o.dotMatchesAll = true;
    return o;
}
RegexOptions multiline()
{
    RegexOptions o;
    o.multiline = true;
    return o;
}
RegexOptions replaceAll()
{
    RegexOptions o;
    o.replaceAll = true;
    return o;
}
// With all false, group references apply only to the first match.
RegexOptions withGroups(bool all = false)
{
    RegexOptions o;
    o.replacementUsesGroups = true;
    o.replaceAll = all;
    return o;
}

struct MatchCase
{
    const char *what;
    QString pattern;
    RegexOptions options;
    QString subject;
    bool matched;
    // Expected captured(0), compared only when matched is true.
    QString whole;
    // True where plain QRegularExpression with its own defaults answers otherwise,
    // which proves the row exercises one of our defaults.
    bool qtDiffers;
};

void PrintTo(const MatchCase &c, std::ostream *os)
{
    *os << c.what;
}

class RegexMatchTest : public ::testing::TestWithParam<MatchCase>
{
};

TEST_P(RegexMatchTest, findsWhatTheSystemDefaultsFind)
{
    const MatchCase &c = GetParam();
    const Regex regex(c.pattern, c.options);
    ASSERT_TRUE(regex.isValid()) << regex.errorString().toStdString();
    const RegexMatch m = regex.match(c.subject);
    EXPECT_EQ(m.hasMatch(), c.matched);
    // match() and matches() must agree on every row.
    EXPECT_EQ(regex.matches(c.subject), c.matched);
    if (c.matched) {
        EXPECT_EQ(m.captured(0), c.whole);
    }

    if (c.qtDiffers) {
        // Built with no options, so it shows Qt's own defaults; the row differs if either the
        // outcome or the matched text differs.
        const QRegularExpressionMatch plain = QRegularExpression(c.pattern).match(c.subject);
        EXPECT_TRUE(plain.hasMatch() != c.matched || plain.captured(0) != c.whole)
            << "plain QRegularExpression agrees, so this row tests no default";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Defaults, RegexMatchTest,
    ::testing::Values(
        MatchCase{"letter case ignored",
                  QStringLiteral("abc"),
                  {},
                  QStringLiteral("xABCx"),
                  true,
                  QStringLiteral("ABC"),
                  true},
        MatchCase{"non-ASCII case ignored",
                  QStringLiteral("grüße"),
                  {},
                  QStringLiteral("GRÜSSE GRÜßE"),
                  true,
                  QStringLiteral("GRÜßE"),
                  true},
        MatchCase{"case-sensitive on request",
                  QStringLiteral("abc"),
                  caseSensitive(),
                  QStringLiteral("xABCx"),
                  false,
                  {},
                  false},
        MatchCase{"dot stops at LF", QStringLiteral("a.b"), {}, QStringLiteral("a\nb"), false, {}, false},
        MatchCase{"dot stops at CR", QStringLiteral("a.b"), {}, QStringLiteral("a\rb"), false, {}, true},
        MatchCase{"dot crosses line ends on request", QStringLiteral("a.+b"), dotAll(),
                  QStringLiteral("a\r\nb"), true, QStringLiteral("a\r\nb"), true},
        MatchCase{"greedy by default",
                  QStringLiteral("<.*>"),
                  {},
                  QStringLiteral("<a><b>"),
                  true,
                  QStringLiteral("<a><b>"),
                  false},
        MatchCase{"lazy on request", QStringLiteral("<.*>"), lazy(), QStringLiteral("<a><b>"), true,
                  QStringLiteral("<a>"), true},
        MatchCase{"lazy link up to the first blank", QStringLiteral("(http://.*)\\s"), lazy(),
                  QStringLiteral("see http://x.example/a and http://y.example/b "), true,
                  QStringLiteral("http://x.example/a "), true},
        MatchCase{"^ and $ anchor the whole text",
                  QStringLiteral("^b$"),
                  {},
                  QStringLiteral("a\nb\nc"),
                  false,
                  {},
                  false},
        MatchCase{"^ and $ at every line on request", QStringLiteral("^b$"), multiline(),
                  QStringLiteral("a\nb\nc"), true, QStringLiteral("b"), true},
        MatchCase{"multiline knows CR LF lines", QStringLiteral("^b$"), multiline(),
                  QStringLiteral("a\r\nb\r\nc"), true, QStringLiteral("b"), true},
        MatchCase{"whole-text digit check passes",
                  QStringLiteral("^\\d{2,}$"),
                  {},
                  QStringLiteral("110"),
                  true,
                  QStringLiteral("110"),
                  false},
        MatchCase{"whole-text digit check fails on a blank",
                  QStringLiteral("^\\d{2,}$"),
                  {},
                  QStringLiteral("1 10"),
                  false,
                  {},
                  false},
        MatchCase{"address pattern takes capitals",
                  QStringLiteral("^([a-z0-9\\.\\-_]+@[a-z0-9\\.\\-_]+\\.{1}[a-z0-9\\.\\-_]+)$"),
                  {},
                  QStringLiteral("Jane.Doe@Example.ORG"),
                  true,
                  QStringLiteral("Jane.Doe@Example.ORG"),
                  true},
        MatchCase{"alternation binds loosest",
                  QStringLiteral("^(http)|(https)://"),
                  {},
                  QStringLiteral("ftp://x/https://y"),
                  true,
                  QStringLiteral("https://"),
                  false}),
    [](const ::testing::TestParamInfo<MatchCase> &info) {
        // gtest allows only letters, digits and underscores in test names, so "dot stops at LF"
        // becomes "dot_stops_at_LF".
        std::string name = info.param.what;
        for (char &ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST(RegexMatch, groupsOfATemplateSplit)
{
    // The digits 3, 2, 1 and 0 split the text. Group 1, " members, ", is 10 characters, so it
    // starts at 1 and ends at 11.
    const Regex regex(QStringLiteral("^3(.*)2(.*)1(.*)0(.*)$"));
    const RegexMatch m = regex.match(QStringLiteral("3 members, 2 subscribers, 1 opt-in, 0 opt-out"));
    ASSERT_TRUE(m.hasMatch());
    ASSERT_EQ(m.capturedCount(), 4);
    EXPECT_EQ(m.captured(1), QStringLiteral(" members, "));
    EXPECT_EQ(m.captured(2), QStringLiteral(" subscribers, "));
    EXPECT_EQ(m.captured(3), QStringLiteral(" opt-in, "));
    EXPECT_EQ(m.captured(4), QStringLiteral(" opt-out"));
    EXPECT_EQ(m.capturedStart(1), 1);
    EXPECT_EQ(m.capturedEnd(1), 11);
}

TEST(RegexMatch, groupThatTookNoPartIsEmptyWithoutPlace)
{
    // Only the second alternative took part, so group 1 is empty with start -1, yet capturedCount
    // still counts both groups.
    const RegexMatch m = Regex(QStringLiteral("(a)|(b)")).match(QStringLiteral("b"));
    ASSERT_TRUE(m.hasMatch());
    EXPECT_EQ(m.capturedCount(), 2);
    EXPECT_TRUE(m.captured(1).isEmpty());
    EXPECT_EQ(m.capturedStart(1), -1);
    EXPECT_EQ(m.captured(2), QStringLiteral("b"));
}

TEST(RegexMatch, searchGoesOnFromTheEndOfThePreviousMatch)
{
    // Case is ignored, so "Jobs,optin" matches while "tech,OK" never does.
    const Regex regex(QStringLiteral("(\\w*)(,OPTIN,\\d\\d\\d\\d-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\|)"));
    const QString text = QStringLiteral("news,OPTIN,2024-01-02 03:04:05|tech,OK,2024-01-02 03:04:05|"
                                        "Jobs,optin,2024-02-03 04:05:06|");
    QStringList labels;
    qsizetype from = 0;
    for (RegexMatch m = regex.match(text, from); m.hasMatch(); m = regex.match(text, from)) {
        labels << m.captured(1);
        // Each search starts where the previous match ended; the loop stops at the first search
        // without a match.
        from = m.capturedEnd(0);
    }
    EXPECT_EQ(labels, (QStringList{QStringLiteral("news"), QStringLiteral("Jobs")}));
}

TEST(RegexMatch, everyMatchGoesOnFromTheEndOfTheOneBefore)
{
    struct Case
    {
        QString pattern;
        bool greedy;
        QString text;
        QStringList found; // group 1 of each match
    };
    // Greedy .* runs to the last blank, the LF, so the greedy row yields one match. (x*) on "ab"
    // gives empty matches at 0, 1 and 2.
    const Case cases[] = {
        // The blank that ends one match cannot begin the next.
        {QStringLiteral("\\s(www\\..*)\\s"), false, QStringLiteral(" www.a www.b www.c "),
         {QStringLiteral("www.a"), QStringLiteral("www.c")}},
        {QStringLiteral("(http://.*)\\s"), false, QStringLiteral("HTTP://x y http://z\n"),
         {QStringLiteral("HTTP://x"), QStringLiteral("http://z")}},
        {QStringLiteral("(http://.*)\\s"), true, QStringLiteral("http://x y http://z\n"),
         {QStringLiteral("http://x y http://z")}},
        // Empty matches step on rather than loop.
        {QStringLiteral("(x*)"), true, QStringLiteral("ab"), {QString(), QString(), QString()}},
        {QStringLiteral("(q)"), true, QStringLiteral("abc"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pattern.toStdString() + " in " + c.text.toStdString());
        QStringList found;
        // The designated initializer leaves every other option at its default.
        for (const RegexMatch &m : Regex(c.pattern, RegexOptions{.greedy = c.greedy}).matchAll(c.text))
            found << m.captured(1);
        EXPECT_EQ(found, c.found);
    }
}

TEST(RegexMatch, offsetKeepsAnchorsOnTheWholeText)
{
    // ^ still means the start of the text, so offset 1 pointing at "b" finds nothing. Offset 3
    // lies past the end of "ab".
    const Regex regex(QStringLiteral("^b"));
    EXPECT_FALSE(regex.match(QStringLiteral("ab"), 1).hasMatch());
    EXPECT_FALSE(regex.match(QStringLiteral("ab"), -1).hasMatch())
        << "negative offsets are not counted from the end";
    EXPECT_FALSE(regex.match(QStringLiteral("ab"), 3).hasMatch());
}

struct ReplaceCase
{
    const char *what;
    QString pattern;
    RegexOptions options;
    QString subject;
    QString replacement;
    QString expected;
};

void PrintTo(const ReplaceCase &c, std::ostream *os)
{
    *os << c.what;
}

class RegexReplaceTest : public ::testing::TestWithParam<ReplaceCase>
{
};

TEST_P(RegexReplaceTest, rewritesAsTheSystemDoes)
{
    const ReplaceCase &c = GetParam();
    const Regex regex(c.pattern, c.options);
    ASSERT_TRUE(regex.isValid()) << regex.errorString().toStdString();
    // Each row compares the rewritten text only.
    EXPECT_EQ(regex.replace(c.subject, c.replacement), c.expected);
}

// Only the first "a" of "banana" changes. "NA" first meets "na" at index 2, giving "baxna". The
// literal replacement is inserted for "an" exactly as written. "$10" with one group reads as $1
// followed by "0". A backslash before $ or before another backslash keeps the next character as
// text. A lone $ stays. x* on "abc" matches empty four times, giving "-a-b-c-". "NEWS,optin"
// matches first because case is ignored, so the later "news,OK" entry survives.
INSTANTIATE_TEST_SUITE_P(
    Defaults, RegexReplaceTest,
    ::testing::Values(
        ReplaceCase{"first match only",
                    QStringLiteral("a"),
                    {},
                    QStringLiteral("banana"),
                    QStringLiteral("x"),
                    QStringLiteral("bxnana")},
        ReplaceCase{"case ignored",
                    QStringLiteral("NA"),
                    {},
                    QStringLiteral("banana"),
                    QStringLiteral("x"),
                    QStringLiteral("baxna")},
        ReplaceCase{"every match on request", QStringLiteral("a"), replaceAll(), QStringLiteral("banana"),
                    QStringLiteral("x"), QStringLiteral("bxnxnx")},
        ReplaceCase{"no match leaves the text",
                    QStringLiteral("z"),
                    {},
                    QStringLiteral("banana"),
                    QStringLiteral("x"),
                    QStringLiteral("banana")},
        ReplaceCase{"replacement literal by default",
                    QStringLiteral("(a)(n)"),
                    {},
                    QStringLiteral("banana"),
                    QStringLiteral("\\1$1\\\\$$"),
                    QStringLiteral("b\\1$1\\\\$$ana")},
        ReplaceCase{"group references on request", QStringLiteral("(\\w+)@(\\w+)"), withGroups(),
                    QStringLiteral("to joe@host now"), QStringLiteral("$2 at \\1"),
                    QStringLiteral("to host at joe now")},
        ReplaceCase{"escaped references stay text", QStringLiteral("(a)"), withGroups(), QStringLiteral("a"),
                    QStringLiteral("\\$1 \\\\1 $"), QStringLiteral("$1 \\1 $")},
        ReplaceCase{"two digits only when such a group exists", QStringLiteral("(a)"), withGroups(),
                    QStringLiteral("a"), QStringLiteral("$10"), QStringLiteral("a0")},
        ReplaceCase{"missing group is empty", QStringLiteral("(a)"), withGroups(), QStringLiteral("a"),
                    QStringLiteral("[$2]"), QStringLiteral("[]")},
        ReplaceCase{"references in every match", QStringLiteral("(\\d)"), withGroups(true),
                    QStringLiteral("a1b2"), QStringLiteral("<$1>"), QStringLiteral("a<1>b<2>")},
        ReplaceCase{"empty matches everywhere", QStringLiteral("x*"), replaceAll(), QStringLiteral("abc"),
                    QStringLiteral("-"), QStringLiteral("-a-b-c-")},
        ReplaceCase{
            "subscription entry removed once",
            QStringLiteral("news,((OK)|(OPTIN)|(OPTOUT)),\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\|"),
            {},
            QStringLiteral("tech,OK,2024-01-01 00:00:00|NEWS,optin,2024-01-02 00:00:00|"
                           "news,OK,2024-01-03 00:00:00|"),
            QString(),
            QStringLiteral("tech,OK,2024-01-01 00:00:00|news,OK,2024-01-03 00:00:00|")},
        ReplaceCase{
            "opt-in entries confirmed",
            QStringLiteral("(,OPTIN,)\\d\\d\\d\\d-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\|"), replaceAll(),
            QStringLiteral(
                "a,OPTIN,2024-01-01 00:00:00|b,OK,2024-01-01 00:00:00|c,OPTIN,2024-01-01 00:00:00|"),
            QStringLiteral(",OK,2025-05-05 05:05:05|"),
            QStringLiteral("a,OK,2025-05-05 05:05:05|b,OK,2024-01-01 00:00:00|c,OK,2025-05-05 05:05:05|")}),
    [](const ::testing::TestParamInfo<ReplaceCase> &info) {
        // Same name cleaning as for the match table.
        std::string name = info.param.what;
        for (char &ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST(RegexReplace, plainQtWouldReplaceEveryMatchCaseSensitively)
{
    // The reason this wrapper exists: the same call through QString gives another text.
    QString viaQt = QStringLiteral("Banana");
    // QString::replace changes every match and respects case, while Regex changes only the first
    // match and ignores case, so "B" is the one replaced.
    viaQt.replace(QRegularExpression(QStringLiteral("b|a")), QStringLiteral("x"));
    EXPECT_EQ(viaQt, QStringLiteral("Bxnxnx"));
    EXPECT_EQ(Regex(QStringLiteral("b|a")).replace(QStringLiteral("Banana"), QStringLiteral("x")),
              QStringLiteral("xanana"));
}

TEST(RegexEscape, dataWithMetacharactersMatchesOnlyItself)
{
    // The literals mix metacharacters, backslashes, \E and \Q, and non-ASCII text.
    const QStringList data = {
        QStringLiteral("a.b*c+d?"),      QStringLiteral("(x)[y]{2}"),
        QStringLiteral("^$|\\"),         QStringLiteral("news,OK,2024-01-01 00:00:00|"),
        QStringLiteral("\\1 $1 \\E\\Q"), QStringLiteral("Grüße (1).pdf"),
    };
    for (const QString &literal : data) {
        SCOPED_TRACE(literal.toStdString());
        const Regex regex(escape(literal));
        ASSERT_TRUE(regex.isValid()) << regex.errorString().toStdString();
        const QString subject = QStringLiteral("before ") + literal + QStringLiteral(" after");
        const RegexMatch m = regex.match(subject);
        ASSERT_TRUE(m.hasMatch());
        EXPECT_EQ(m.captured(0), literal);
        // "before " is 7 characters, so the literal must start right there.
        EXPECT_EQ(m.capturedStart(0), 7);
        // A near miss must not match: every metacharacter was taken literally.
        QString nearMiss = literal;
        nearMiss[0] = QLatin1Char('Z');
        // Literals beginning with z or Z are skipped, since with case ignored the replaced first
        // letter would still match.
        if (literal.at(0) != QLatin1Char('Z') && literal.at(0) != QLatin1Char('z')) {
            EXPECT_FALSE(regex.matches(nearMiss));
        }
    }
}

TEST(RegexEscape, escapedLabelInAReplacePattern)
{
    const QString label = QStringLiteral("a.b");
    // Unescaped, "a.b" would match "axb" first; only the first match is removed, so the wrong
    // entry would go.
    const Regex regex(escape(label) + QStringLiteral(",OK\\|"));
    EXPECT_EQ(regex.replace(QStringLiteral("axb,OK|a.b,OK|"), QString()), QStringLiteral("axb,OK|"));
}

TEST(RegexInvalid, patternIsReportedNotCrashed)
{
    struct Bad
    {
        QString pattern;
        int offset;
    };
    // Each offset is where the error is reported; for example, 4 is the end of "(abc", where the
    // group is still open.
    const Bad bad[] = {{QStringLiteral("(abc"), 4},
                       {QStringLiteral("a)b"), 1},
                       {QStringLiteral("x{2,1}"), 5},
                       {QStringLiteral("[z-a]"), 3}};
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.pattern.toStdString());
        const Regex regex(b.pattern);
        EXPECT_FALSE(regex.isValid());
        const QString error = regex.errorString();
        EXPECT_TRUE(error.contains(b.pattern)) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("offset %1").arg(b.offset))) << error.toStdString();
        // An invalid pattern never matches, and replace returns the subject unchanged.
        EXPECT_FALSE(regex.match(QStringLiteral("abc")).hasMatch());
        EXPECT_FALSE(regex.matches(QStringLiteral("abc")));
        EXPECT_EQ(regex.replace(QStringLiteral("abc"), QStringLiteral("x")), QStringLiteral("abc"));
    }
    // A valid pattern has an empty error text.
    EXPECT_TRUE(Regex(QStringLiteral("abc")).errorString().isEmpty());
}

// Compiled patterns are shared across the process: the same text under other options must stay
// a pattern of its own, and a shared pattern must match correctly on many threads at once.
TEST(RegexShared, samePatternWithOtherOptionsIsNotConfused)
{
    const QString pattern = QStringLiteral("^a.c$");
    const QString subject = QStringLiteral("x\nA\nc");
    RegexOptions both = multiline();
    both.dotMatchesAll = true;
    // The second round repeats every construction after the first has already built each pattern
    // once.
    for (int round = 0; round < 2; ++round) {
        EXPECT_FALSE(Regex(pattern).matches(QStringLiteral("A\nC")));
        EXPECT_TRUE(Regex(pattern).matches(QStringLiteral("AbC")));
        EXPECT_FALSE(Regex(pattern, caseSensitive()).matches(QStringLiteral("AbC")));
        // Multiline alone still stops dot at LF, so "A\nc" cannot fit "a.c"; with both options,
        // the line "A", LF and "c" fit.
        EXPECT_FALSE(Regex(pattern, multiline()).matches(subject));
        EXPECT_TRUE(Regex(pattern, both).matches(QStringLiteral("x\nA\nc\ny")));
        EXPECT_FALSE(Regex(QStringLiteral("(a")).isValid());
    }
}

TEST(RegexShared, manyThreadsMatchOnePatternAtOnce)
{
    std::atomic_int wrong{0};
    std::vector<std::thread> threads;
    // Eight threads each build 2000 Regex objects from the same text; any wrong capture raises the
    // shared atomic counter.
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < 2000; ++i) {
                const QString subject = QStringLiteral("mail %1 from user%2@example.org").arg(i).arg(t);
                const RegexMatch found =
                    Regex(QStringLiteral("([a-z0-9]+)@([a-z.]+)")).match(subject);
                if (found.captured(1) != QStringLiteral("user%1").arg(t) ||
                    found.captured(2) != QStringLiteral("example.org"))
                    ++wrong;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
} // namespace zelt::platform
