#include "platform/regex.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace zelt::platform {

namespace {

// Text from mail and from files keeps CR LF line ends; with this verb a CR, an LF
// and a CR LF pair all count as a line end, so "." stops before the CR as well and
// $ matches before either form.
const QString kLineEndVerb = QStringLiteral("(*ANYCRLF)");

QRegularExpression::PatternOptions patternOptions(const RegexOptions &options)
{
    QRegularExpression::PatternOptions result;
    if (!options.caseSensitive)
        result |= QRegularExpression::CaseInsensitiveOption;
    if (!options.greedy)
        result |= QRegularExpression::InvertedGreedinessOption;
    if (options.dotMatchesAll)
        result |= QRegularExpression::DotMatchesEverythingOption;
    if (options.multiline)
        result |= QRegularExpression::MultilineOption;
    return result;
}

int digitValue(QChar c)
{
    return c.unicode() - u'0';
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The replacement with \N and $N put in for the groups of match; a backslash
// takes the next character literally, so "\\" and "\$" give "\" and "$".
QString expandGroups(const QString &replacement, const QRegularExpressionMatch &match, int groups)
{
    QString result;
    result.reserve(replacement.size());
    const qsizetype size = replacement.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = replacement.at(i);
        const bool reference =
            (c == u'\\' || c == u'$') && i + 1 < size && isAsciiDigit(replacement.at(i + 1));
        if (reference) {
            int number = digitValue(replacement.at(i + 1));
            qsizetype used = 2;
            // Two digits only when they name an existing group, so "$10" after one group is group 1 and "0".
            if (i + 2 < size && isAsciiDigit(replacement.at(i + 2))) {
                const int twoDigits = number * 10 + digitValue(replacement.at(i + 2));
                if (twoDigits <= groups) {
                    number = twoDigits;
                    used = 3;
                }
            }
            if (number <= groups)
                result += match.captured(number);
            i += used - 1;
        } else if (c == u'\\' && i + 1 < size) {
            result += replacement.at(i + 1);
            ++i;
        } else {
            result += c;
        }
    }
    return result;
}

// Compiled patterns of the whole process, so that code which makes a Regex on every call (a check per
// mail, a cleanup per address) compiles and JIT-compiles each pattern once. A QRegularExpression copy
// shares the compiled form, whose matching only reads it, so one compiled pattern serves every thread.
class CompiledPatterns
{
public:
    QRegularExpression get(const QString &pattern, QRegularExpression::PatternOptions options)
    {
        const Key key{pattern, options.toInt()};
        QMutexLocker lock(&m_mutex);
        const auto found = m_patterns.constFind(key);
        if (found != m_patterns.constEnd())
            return *found;
        // Patterns built from data (a declined address, a charset name) could grow the cache without
        // end; starting over now and then costs one compilation per pattern in use.
        if (m_patterns.size() >= kMaxPatterns)
            m_patterns.clear();
        QRegularExpression compiled(kLineEndVerb + pattern, options);
        // Compile now, under the lock: afterwards every copy only reads the compiled form.
        compiled.optimize();
        m_patterns.insert(key, compiled);
        return compiled;
    }

private:
    struct Key
    {
        QString pattern;
        unsigned options = 0;
        bool operator==(const Key &other) const = default;
    };
    friend size_t qHash(const Key &key, size_t seed) { return qHashMulti(seed, key.pattern, key.options); }

    static constexpr qsizetype kMaxPatterns = 1024;
    QMutex m_mutex;
    QHash<Key, QRegularExpression> m_patterns;
};

CompiledPatterns &compiledPatterns()
{
    static CompiledPatterns patterns;
    return patterns;
}

} // namespace

Regex::Regex() : Regex(QString()) {}

Regex::Regex(const QString &pattern, const RegexOptions &options)
    : m_pattern(pattern), m_options(options), m_regex(compiledPatterns().get(pattern, patternOptions(options)))
{}

bool Regex::isValid() const
{
    return m_regex.isValid();
}

QString Regex::errorString() const
{
    if (m_regex.isValid())
        return QString();
    const qsizetype offset = qMax<qsizetype>(0, m_regex.patternErrorOffset() - kLineEndVerb.size());
    return QStringLiteral("invalid regular expression \"%1\" at offset %2: %3")
        .arg(m_pattern)
        .arg(offset)
        .arg(m_regex.errorString());
}

RegexMatch Regex::match(const QString &subject, qsizetype from) const
{
    // QRegularExpression counts a negative offset from the end; the system has no such thing.
    if (!m_regex.isValid() || from < 0 || from > subject.size())
        return RegexMatch();
    return RegexMatch(m_regex.match(subject, from), m_regex.captureCount());
}

QList<RegexMatch> Regex::matchAll(const QString &subject) const
{
    QList<RegexMatch> matches;
    if (!m_regex.isValid())
        return matches;
    const int groups = m_regex.captureCount();
    for (QRegularExpressionMatchIterator it = m_regex.globalMatch(subject); it.hasNext();)
        matches.append(RegexMatch(it.next(), groups));
    return matches;
}

bool Regex::matches(const QString &subject) const
{
    return match(subject).hasMatch();
}

QString Regex::replace(const QString &subject, const QString &replacement) const
{
    if (!m_regex.isValid())
        return subject;
    const int groups = m_regex.captureCount();
    QString result;
    qsizetype copiedUpTo = 0;
    const auto replaceOne = [&](const QRegularExpressionMatch &match) {
        result += QStringView(subject).mid(copiedUpTo, match.capturedStart() - copiedUpTo);
        result += m_options.replacementUsesGroups ? expandGroups(replacement, match, groups) : replacement;
        copiedUpTo = match.capturedEnd();
    };

    if (m_options.replaceAll) {
        // globalMatch steps past empty matches itself, so "x*" cannot loop forever.
        QRegularExpressionMatchIterator it = m_regex.globalMatch(subject);
        if (!it.hasNext())
            return subject;
        while (it.hasNext())
            replaceOne(it.next());
    } else {
        const QRegularExpressionMatch match = m_regex.match(subject);
        if (!match.hasMatch())
            return subject;
        replaceOne(match);
    }
    result += QStringView(subject).mid(copiedUpTo);
    return result;
}

QString escape(const QString &literal)
{
    return QRegularExpression::escape(literal);
}

} // namespace zelt::platform
