#include "mail/merge.h"

#include "platform/log.h"
#include "platform/regex.h"

#include <QHash>
#include <QMutex>
#include <QSet>

#include <optional>
#include <vector>

namespace Mails {

namespace {

using zelt::platform::Regex;
using zelt::platform::RegexOptions;

// Up to and including the then-text; the group numbers below count from here.
const QString kBlockHead = QStringLiteral(
    "<IF ((<.+>)|(<.+>Okay)) ((CONTAINS)|(NOT CONTAINS)|(EQUAL)|(NOT EQUAL)|(GREATER THAN)|(LESS THAN)) "
    "\"(.+)\" THEN>\\s(.+)");
// A block also closes at the very end of the text: the block builder writes blocks that end with
// "</IF>", so one inserted at the end of a body would otherwise never be decided.
const QString kBlockEnd = QStringLiteral("</IF>(?:\\s|\\z)");

constexpr int kGroupTag = 1;
constexpr int kGroupOperator = 4;
constexpr int kGroupValue = 11;
constexpr int kGroupThen = 12;
constexpr int kGroupElse = 13;

RegexOptions blockOptions()
{
    RegexOptions options;
    options.caseSensitive = true;
    options.greedy = false;
    options.dotMatchesAll = true;
    return options;
}

// One compiled copy per thread: matching never shares an expression between threads.
const Regex &blockWithElse()
{
    thread_local const Regex pattern(kBlockHead + QStringLiteral("<ELSE>\\s(.+)") + kBlockEnd,
                                     blockOptions());
    return pattern;
}

const Regex &blockWithoutElse()
{
    thread_local const Regex pattern(kBlockHead + kBlockEnd, blockOptions());
    return pattern;
}

// A mailing evaluates the same few comparison values for every recipient; compile each once per thread.
const Regex &containsPattern(const QString &value)
{
    thread_local QHash<QString, Regex> cache;
    auto found = cache.constFind(value);
    if (found != cache.constEnd())
        return *found;
    if (cache.size() >= 256)
        cache.clear();
    return *cache.insert(value, Regex(value));
}

void logInvalidPatternOnce(const char *routine, const Regex &pattern)
{
    static QMutex mutex;
    static QSet<QString> logged;
    {
        QMutexLocker lock(&mutex);
        if (logged.contains(pattern.pattern()))
            return;
        logged.insert(pattern.pattern());
    }
    MyLog::AddEntry(
        QStringLiteral("Warning"),
        QStringLiteral("Mails.%1: the comparison value of a CONTAINS condition is no valid regular "
                       "expression, so it is compared as plain text (%2)")
            .arg(QLatin1StringView(routine), pattern.errorString()),
        false);
}

bool containsMatch(const char *routine, const QString &value, const QString &comparison)
{
    const Regex &pattern = containsPattern(comparison);
    if (!pattern.isValid()) {
        logInvalidPatternOnce(routine, pattern);
        return value.contains(comparison, Qt::CaseInsensitive);
    }
    return pattern.matches(value);
}

// The value of a text that reads as a decimal number: optional sign, digits, at most one point.
std::optional<double> decimalValue(const QString &text)
{
    const QString trimmed = text.trimmed();
    qsizetype i = 0;
    if (i < trimmed.size() && (trimmed.at(i) == u'+' || trimmed.at(i) == u'-'))
        ++i;
    bool digits = false;
    bool point = false;
    for (; i < trimmed.size(); ++i) {
        const QChar c = trimmed.at(i);
        if (c >= u'0' && c <= u'9') {
            digits = true;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    if (!digits)
        return std::nullopt;
    bool ok = false;
    const double number = trimmed.toDouble(&ok);
    return ok ? std::optional<double>(number) : std::nullopt;
}

int compareValues(const QString &value, const QString &comparison)
{
    const std::optional<double> left = decimalValue(value);
    const std::optional<double> right = decimalValue(comparison);
    if (left && right)
        return *left < *right ? -1 : (*left > *right ? 1 : 0);
    return QString::compare(value, comparison, Qt::CaseInsensitive);
}

bool conditionHolds(const char *routine, const QString &op, const QString &value, const QString &comparison)
{
    if (op == u"CONTAINS")
        return containsMatch(routine, value, comparison);
    if (op == u"NOT CONTAINS")
        return !containsMatch(routine, value, comparison);
    const int order = compareValues(value, comparison);
    if (op == u"EQUAL")
        return order == 0;
    if (op == u"NOT EQUAL")
        return order != 0;
    if (op == u"GREATER THAN")
        return order > 0;
    return order < 0; // LESS THAN, the only operator left
}

// Whether a then-text runs past the end of its own block: it holds a closing keyword (followed by
// whitespace) that no opening keyword inside it accounts for. A block without ELSE followed by a block
// with ELSE would otherwise be read as one block reaching to the second block's ELSE.
bool runsPastItsBlock(const QString &thenText)
{
    int open = 0;
    const QStringView view(thenText);
    for (qsizetype at = view.indexOf(u'<'); at >= 0; at = view.indexOf(u'<', at + 1)) {
        const QStringView rest = view.sliced(at);
        if (rest.startsWith(u"<IF ")) {
            ++open;
        } else if (rest.startsWith(u"</IF>") && (rest.size() == 5 || rest.at(5).isSpace())) {
            if (open == 0)
                return true;
            --open;
        }
    }
    return false;
}

QString decideBlocks(const char *routine, QString text, const Regex &pattern, bool withElse,
                     const CommandTagsContents &contents)
{
    qsizetype from = 0;
    // Every decided block removes at least its keywords and every skipped start moves on, so the loop ends.
    for (;;) {
        const qsizetype start = text.indexOf(QLatin1StringView("<IF "), from);
        if (start < 0)
            break;
        const zelt::platform::RegexMatch match = pattern.match(text, start);
        if (!match.hasMatch())
            break;
        if (withElse && runsPastItsBlock(match.captured(kGroupThen))) {
            from = match.capturedStart() + 1;
            continue;
        }
        QString tag = match.captured(kGroupTag);
        if (tag.endsWith(QLatin1StringView("Okay")))
            tag.chop(4);
        const QString *found = contents.find(tag);
        const bool holds = conditionHolds(routine, match.captured(kGroupOperator), found ? *found : QString(),
                                          match.captured(kGroupValue));
        const QString kept =
            holds ? match.captured(kGroupThen) : (withElse ? match.captured(kGroupElse) : QString());
        text.replace(match.capturedStart(), match.capturedLength(), kept);
        // A kept text may hold a block of its own: search again from the start.
        from = 0;
    }
    return text;
}

// Which tags of the contents stand in a text, found in one scan instead of one search per entry. It
// answers only for tags of the usual shape ("<." + name + ">", no other angle bracket), whose every
// occurrence starts at a "<" and ends at the first ">" after it; for any other key it says "maybe".
class TagPresence
{
public:
    explicit TagPresence(const CommandTagsContents &contents)
    {
        const auto &entries = contents.entries();
        m_keys.reserve(entries.size());
        for (const auto &entry : entries) {
            const QString &key = entry.first;
            const bool usual = key.size() >= 3 && key.startsWith(QLatin1StringView("<.")) &&
                               key.indexOf(u'<', 1) < 0 && key.indexOf(u'>') == key.size() - 1;
            m_keys.push_back({key, usual});
            if (usual)
                m_longest = qMax(m_longest, key.size());
        }
    }

    // Whether entry number index may stand in text; scans text again after it changed.
    bool mayContain(const QString &text, qsizetype index)
    {
        if (!m_keys[size_t(index)].usual)
            return true;
        if (m_stale) {
            scan(text);
            m_stale = false;
        }
        return m_present[size_t(index)];
    }
    void textChanged() { m_stale = true; }

private:
    struct Key
    {
        QString text;
        bool usual;
    };

    void scan(const QString &text)
    {
        m_present.assign(m_keys.size(), false);
        const QStringView view(text);
        for (qsizetype at = view.indexOf(u'<'); at >= 0; at = view.indexOf(u'<', at + 1)) {
            if (at + 1 >= view.size() || view.at(at + 1) != u'.')
                continue;
            const qsizetype close = view.indexOf(u'>', at + 2);
            if (close < 0)
                return;
            const QStringView candidate = view.sliced(at, close - at + 1);
            if (candidate.size() > m_longest)
                continue;
            for (size_t i = 0; i < m_keys.size(); ++i) {
                if (m_keys[i].usual && m_keys[i].text.size() == candidate.size() &&
                    m_keys[i].text == candidate)
                    m_present[i] = true;
            }
        }
    }

    std::vector<Key> m_keys;
    std::vector<bool> m_present;
    qsizetype m_longest = 0;
    bool m_stale = true;
};

} // namespace

QString ProcessIfThenElseConditions(const QString &text, const CommandTagsContents &contents)
{
    return decideBlocks("ProcessIfThenElseConditions", text, blockWithElse(), true, contents);
}

QString ProcessIfThenConditions(const QString &text, const CommandTagsContents &contents)
{
    return decideBlocks("ProcessIfThenConditions", text, blockWithoutElse(), false, contents);
}

QString ProcessCommandTags(const QString &text, const CommandTagsContents &contents)
{
    QString result = text;
    TagPresence presence(contents);
    const auto &entries = contents.entries();
    // Presence is only asked for entries that stand in the text, so each replacement changes it.
    const auto replace = [&](const QString &before, const QString &after) {
        result.replace(before, after, Qt::CaseSensitive);
        presence.textChanged();
    };

    for (qsizetype i = 0; i < entries.size(); ++i) {
        const auto &[tag, value] = entries.at(i);
        if (!value.isEmpty() && !tag.isEmpty() && presence.mayContain(result, i))
            replace(tag, value);
    }
    const QString blank = QStringLiteral(" ");
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const auto &[tag, value] = entries.at(i);
        if (value.isEmpty() && !tag.isEmpty() && presence.mayContain(result, i)) {
            replace(blank + tag + blank, blank);
            replace(tag, QString());
        }
    }
    return result;
}

} // namespace Mails
