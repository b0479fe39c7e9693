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

// The text as the viewer's text area takes it: the same characters, but only every eighth line end
// (and every "\r\n") stays a paragraph break; the others become line breaks inside the paragraph
// (U+2028). The area shows it line by line as before and reads it back (toPlainText) as the text, while
// a 10 MB log makes an eighth of the paragraphs, each of which costs the area far more than a line.
QString logViewText(QString text);

// "Total entries:  n | Warnings:  n | Errors:  n" from the window's three texts and the counts.
QString logSummaryText(const LogSummaryCounts &counts, const QString &entriesText, const QString &warningsText,
                       const QString &errorsText);

} // namespace zelt::ui
