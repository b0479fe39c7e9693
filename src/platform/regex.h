#pragma once

#include <QRegularExpression>
#include <QList>
#include <QRegularExpressionMatch>
#include <QString>

#include <utility>

// The one door to regular expressions. Its defaults are the system's, not
// QRegularExpression's: letter case ignored, greedy repetition, "." stops at a
// line end, ^ and $ anchor the whole text, and a replace rewrites the first
// match only with the replacement taken literally. Feature code uses this and
// never QRegularExpression itself.

namespace zelt::platform {

// Options of one expression; a default-constructed value gives the system's defaults.
struct RegexOptions
{
    bool caseSensitive = false;
    bool greedy = true;
    // "." also matches a line end (CR or LF).
    bool dotMatchesAll = false;
    // ^ and $ also match at the start and end of every line.
    bool multiline = false;
    // replace() rewrites every match instead of the first one.
    bool replaceAll = false;
    // replace() reads \N and $N (N one or two digits) as the text of group N and
    // a backslash as escaping the character after it; otherwise it is literal.
    bool replacementUsesGroups = false;
};

// The outcome of one search: whether it matched and the text and place of each group.
class RegexMatch
{
public:
    RegexMatch() = default;

    // True when the search found a match.
    bool hasMatch() const { return m_match.hasMatch(); }
    // Number of groups the pattern defines, group 0 (the whole match) not counted.
    int capturedCount() const { return m_groups; }
    // Text of group n (0 = the whole match); empty when the group took no part or there is no match.
    QString captured(int n = 0) const { return m_match.captured(n); }
    // Offset of group n in the subject, or -1 when the group took no part.
    qsizetype capturedStart(int n = 0) const { return m_match.capturedStart(n); }
    // Offset just after group n in the subject, or -1 when the group took no part.
    qsizetype capturedEnd(int n = 0) const { return m_match.capturedEnd(n); }
    // Length of group n's text (0 when the group took no part).
    qsizetype capturedLength(int n = 0) const { return m_match.capturedLength(n); }

private:
    friend class Regex;
    RegexMatch(QRegularExpressionMatch match, int groups) : m_match(std::move(match)), m_groups(groups) {}

    QRegularExpressionMatch m_match;
    int m_groups = 0;
};

// A compiled pattern with its options; a cheap value to copy and keep, and cheap to make: each pattern
// and option set is compiled once per process and shared, on any thread.
class Regex
{
public:
    // An empty pattern, which matches the empty text everywhere.
    Regex();
    // Compiles pattern with options; check isValid() before trusting a pattern from data.
    explicit Regex(const QString &pattern, const RegexOptions &options = {});

    // The pattern as given.
    QString pattern() const { return m_pattern; }
    RegexOptions options() const { return m_options; }

    // False when the pattern does not compile; such an expression never matches and replaces nothing.
    bool isValid() const;
    // Why the pattern does not compile, with the offset of the fault in the pattern; empty when valid.
    QString errorString() const;

    // Searches subject from offset `from` on (an earlier text still counts for ^, \b and look-behind).
    RegexMatch match(const QString &subject, qsizetype from = 0) const;
    // Every match in subject from its start on, each search going on from the end of the one before. The
    // subject is checked once, so a long text with many matches costs one pass, not one pass per match.
    QList<RegexMatch> matchAll(const QString &subject) const;
    // True when the pattern is found anywhere in subject.
    bool matches(const QString &subject) const;
    // subject with the first match (every match with replaceAll) replaced by replacement.
    QString replace(const QString &subject, const QString &replacement) const;

private:
    QString m_pattern;
    RegexOptions m_options;
    QRegularExpression m_regex;
};

// literal with every character that means something in a pattern escaped, so it matches itself.
QString escape(const QString &literal);

} // namespace zelt::platform
