/*
 * Counts a log text's entries, warnings and errors, builds the summary line from those counts, and
 * reshapes the text for the viewer. The three functions share no state; the counts go to
 * logSummaryText, and logViewText works on its own copy of the text.
 */
#include "ui/aux/log_summary.h"

namespace zelt::ui {

LogSummaryCounts countLogSummary(const QString &text)
{
    LogSummaryCounts counts;
    qsizetype lineStart = 0;
    const qsizetype size = text.size();
    // The loop runs one past the end, so a last line without a line end is still counted. In
    // "a\r\nb" the stretch between '\r' and '\n' is empty and is skipped, which gives 2 entries.
    for (qsizetype i = 0; i <= size; ++i) {
        if (i == size || text.at(i) == QLatin1Char('\n') || text.at(i) == QLatin1Char('\r')) {
            if (i > lineStart)
                ++counts.entries;
            lineStart = i + 1;
        }
    }
    // The level words are written with a capital initial; matching is exact.
    counts.warnings = text.count(QStringLiteral("Warning |"));
    counts.errors = text.count(QStringLiteral("Error |"));
    return counts;
}

QString logViewText(QString text)
{
    constexpr int kLinesPerParagraph = 8;
    int lines = 0;
    QChar *at = text.data();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        // Only a bare '\n' is counted or changed; the '\n' of "\r\n" is skipped, so that pair
        // always stays a paragraph break.
        if (at[i] != QLatin1Char('\n') || (i > 0 && at[i - 1] == QLatin1Char('\r')))
            continue;
        // The 8th, 16th, 24th... bare line end keeps its '\n'; the 1st to 7th, 9th to 15th and so
        // on become U+2028.
        if (++lines % kLinesPerParagraph != 0)
            at[i] = QChar::LineSeparator;
    }
    return text;
}

QString logSummaryText(const LogSummaryCounts &counts, const QString &entriesText, const QString &warningsText,
                       const QString &errorsText)
{
    return entriesText + QLatin1Char(' ') + QString::number(counts.entries) + QStringLiteral(" | ") + warningsText +
           QLatin1Char(' ') + QString::number(counts.warnings) + QStringLiteral(" | ") + errorsText +
           QLatin1Char(' ') + QString::number(counts.errors);
}

} // namespace zelt::ui
