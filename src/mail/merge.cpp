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
// A block ends at its own "</IF>" and takes one whitespace character after it along. The block
// builder writes blocks that end with "</IF>" and nothing after it, so one inserted in front of a word
// ("</IF>Hallo") or at the very end of a body is closed where it was written; otherwise it would run
// on to a later block's "</IF>", or never be decided.
const QString kBlockEnd = QStringLiteral("</IF>(?:\\s|(?!\\s))");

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

// Kept per thread, so the merge of every recipient skips even the shared pattern cache's lock.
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

// A mailing evaluates the same few comparison values for every recipient; kept per thread as above.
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

// Whether a then-text runs past the end of its own block: it holds a closing keyword that no opening
// keyword inside it accounts for. A block without ELSE followed by a block with ELSE would otherwise
// be read as one block reaching to the second block's ELSE.
bool runsPastItsBlock(const QString &thenText)
{
    int open = 0;
    const QStringView view(thenText);
    for (qsizetype at = view.indexOf(u'<'); at >= 0; at = view.indexOf(u'<', at + 1)) {
        const QStringView rest = view.sliced(at);
        if (rest.startsWith(u"<IF ")) {
            ++open;
        } else if (rest.startsWith(u"</IF>")) {
            if (open == 0)
                return true;
            --open;
        }
    }
    return false;
}

// Where the next keyword (beginning with "<") starts at or after from, or -1. QString::indexOf() with a
// short needle walks the text character by character; looking for "<" first is several times quicker
// on bodies of some kilobytes, which a mailing searches twice per recipient.
qsizetype findKeyword(const QString &text, qsizetype from, QStringView keyword)
{
    const QStringView view(text);
    for (qsizetype at = view.indexOf(u'<', from); at >= 0; at = view.indexOf(u'<', at + 1)) {
        if (view.size() - at < keyword.size())
            return -1;
        if (view.sliced(at, keyword.size()) == keyword)
            return at;
    }
    return -1;
}

QString decideBlocks(const char *routine, QString text, const Regex &pattern, bool withElse,
                     const CommandTagsContents &contents)
{
    qsizetype from = 0;
    // Every decided block removes at least its keywords and every skipped start moves on, so the loop ends.
    for (;;) {
        const qsizetype start = findKeyword(text, from, u"<IF ");
        // Without the keywords that must follow, the expression cannot match; a failing search
        // costs far more than a successful one.
        if (start < 0 || (withElse && findKeyword(text, start, u"<ELSE>") < 0) ||
            findKeyword(text, start, u"</IF>") < 0)
            break;
        const zelt::platform::RegexMatch match = pattern.match(text, start);
        if (!match.hasMatch())
            break;
        if (withElse && runsPastItsBlock(match.captured(kGroupThen))) {
            from = match.capturedStart() + 1;
            continue;
        }
        QString tag = match.captured(kGroupTag);
        if (tag.endsWith(QStringView(u"Okay")))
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

// Tag replacement as written: one search per entry, non-empty values first, then the removals. The
// reference for the quick path below, and the way taken whenever the quick path could differ from it.
QString replaceEntryByEntry(QString text, const CommandTagsContents &contents)
{
    const auto &entries = contents.entries();
    for (const auto &[tag, value] : entries) {
        if (!value.isEmpty() && !tag.isEmpty())
            text.replace(tag, value, Qt::CaseSensitive);
    }
    const QString blank = QStringLiteral(" ");
    for (const auto &[tag, value] : entries) {
        if (value.isEmpty() && !tag.isEmpty()) {
            text.replace(blank + tag + blank, blank, Qt::CaseSensitive);
            text.replace(tag, QString(), Qt::CaseSensitive);
        }
    }
    return text;
}

bool isAsciiNameChar(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

// A tag of the usual shape: "<." and a name of letters, digits and "_", then ">". Each occurrence of
// such a tag starts at a "<" and ends at the first ">" after it, so one scan finds them all.
bool hasUsualShape(const QString &tag)
{
    if (tag.size() < 4 || !tag.startsWith(QStringView(u"<.")) || !tag.endsWith(u'>'))
        return false;
    for (qsizetype i = 2; i + 1 < tag.size(); ++i) {
        if (!isAsciiNameChar(tag.at(i)))
            return false;
    }
    return true;
}

// The same result as replaceEntryByEntry() from one scan of the text, or nothing when that cannot be
// guaranteed. It can when every tag has the usual shape, no non-empty value holds an angle bracket (so
// no value brings a tag of its own) and no occurrence stands right after "<", or after "<." and a run
// of name characters (so no replacement or removal can join the text around it into a new tag). Then the
// entries cannot interfere and every occurrence of a non-empty tag is simply replaced; the few tags
// with the empty value are then removed as written, since their blank rule depends on the order.
std::optional<QString> replaceInOneScan(const QString &text, const CommandTagsContents &contents)
{
    const auto &entries = contents.entries();
    for (const auto &[tag, value] : entries) {
        if (!hasUsualShape(tag) || value.contains(u'<') || value.contains(u'>'))
            return std::nullopt;
    }

    struct Occurrence
    {
        qsizetype start;
        qsizetype length;
        qsizetype entry;
    };
    std::vector<Occurrence> occurrences;
    const QStringView view(text);
    for (qsizetype at = view.indexOf(u'<'); at >= 0; at = view.indexOf(u'<', at + 1)) {
        if (at + 1 >= view.size() || view.at(at + 1) != u'.')
            continue;
        const qsizetype close = view.indexOf(u'>', at + 2);
        if (close < 0)
            break;
        const QStringView candidate = view.sliced(at, close - at + 1);
        qsizetype entry = -1;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (entries.at(i).first.size() == candidate.size() && entries.at(i).first == candidate) {
                entry = i;
                break;
            }
        }
        if (entry < 0)
            continue;
        // A new tag would need its "<" before this occurrence, followed by "." and name characters up
        // to here, or right before it (the value giving the "." and the name).
        qsizetype nameStart = at;
        while (nameStart > 0 && isAsciiNameChar(view.at(nameStart - 1)))
            --nameStart;
        const bool afterOpening =
            nameStart >= 2 && view.at(nameStart - 2) == u'<' && view.at(nameStart - 1) == u'.';
        if (afterOpening || (at >= 1 && view.at(at - 1) == u'<'))
            return std::nullopt;
        occurrences.push_back({at, candidate.size(), entry});
    }
    if (occurrences.empty())
        return text;

    QString result;
    result.reserve(text.size() + text.size() / 4);
    std::vector<bool> emptyPresent(size_t(entries.size()), false);
    qsizetype copied = 0;
    for (const Occurrence &occurrence : occurrences) {
        result += view.sliced(copied, occurrence.start - copied);
        const QString &value = entries.at(occurrence.entry).second;
        if (value.isEmpty()) {
            result += view.sliced(occurrence.start, occurrence.length);
            emptyPresent[size_t(occurrence.entry)] = true;
        } else {
            result += value;
        }
        copied = occurrence.start + occurrence.length;
    }
    result += view.sliced(copied);

    const QString blank = QStringLiteral(" ");
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (!emptyPresent[size_t(i)])
            continue;
        const QString &tag = entries.at(i).first;
        result.replace(blank + tag + blank, blank, Qt::CaseSensitive);
        result.replace(tag, QString(), Qt::CaseSensitive);
    }
    return result;
}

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
    // A mailing runs this twice per recipient on bodies of several kilobytes: one scan instead of a
    // search per entry.
    if (std::optional<QString> quick = replaceInOneScan(text, contents))
        return *std::move(quick);
    return replaceEntryByEntry(text, contents);
}

} // namespace Mails
