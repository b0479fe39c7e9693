#pragma once

#include <QString>

// The log viewer's summary of a shown log text.
namespace zelt::ui {

struct LogSummaryCounts
{
    qint64 entries = 0;  // non-empty lines (a line of blanks counts)
    qint64 warnings = 0; // occurrences of "Warning |" anywhere
    qint64 errors = 0;   // occurrences of "Error |" anywhere
};

LogSummaryCounts countLogSummary(const QString &text);

// "Total entries:  n | Warnings:  n | Errors:  n" from the window's three texts and the counts.
QString logSummaryText(const LogSummaryCounts &counts, const QString &entriesText, const QString &warningsText,
                       const QString &errorsText);

} // namespace zelt::ui
