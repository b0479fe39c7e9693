/*
 * Tests the log window and the helpers behind it: countLogSummary counts non-blank lines and
 * case-sensitive "Warning" and "Error" marks, logSummaryText formats those counts, and logViewText
 * reshapes a log so a text document reads back the same plain text in fewer paragraphs. The
 * WViewLogs tests rotate the log, write files where MyLog::logFilePath says, open the window
 * through showWindow and current, and reach its widgets by object name. Each window test closes
 * its window at the end.
 */
#include "platform/log.h"
#include "ui/aux/log_summary.h"
#include "ui/aux/wview_logs.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(LogSummary, countsNonEmptyLinesAndLevelMarksAnywhere)
{
    struct Case
    {
        const char *text;
        qint64 entries, warnings, errors;
    };
    // "   \n" counts one entry because a whitespace-only line is not empty, while "" and "\n\n"
    // count none. In the fifth row the first line holds "Error" twice and the last line once,
    // giving 3 errors over 2 entries. Lowercase "warning" is not counted.
    const Case cases[] = {
        {"", 0, 0, 0},
        {"\n\n", 0, 0, 0},
        {"   \n", 1, 0, 0},
        {"d | Info | a\nd | Warning | b\nd | Error | c\n", 3, 1, 1},
        {"d | Error | said Error | twice\n\nd | Warning | Error | both", 2, 1, 3},
        {"d | warning | lower case", 1, 0, 0},
    };
    for (const Case &c : cases) {
        const zelt::ui::LogSummaryCounts counts = zelt::ui::countLogSummary(QString::fromUtf8(c.text));
        EXPECT_EQ(counts.entries, c.entries) << c.text;
        EXPECT_EQ(counts.warnings, c.warnings) << c.text;
        EXPECT_EQ(counts.errors, c.errors) << c.text;
    }
    // The three labels are joined with " | ", and each count follows its label after two spaces.
    EXPECT_EQ(zelt::ui::logSummaryText({12, 3, 1}, WViewLogs::SayLSummary1(), WViewLogs::SayLSummary2(),
                                       WViewLogs::SayLSummary3()),
              u"Total entries:  12 | Warnings:  3 | Errors:  1"_s);
}

// The area's text reads back as the log's (as a plain text area would give it) while a long log makes
// one paragraph per eight lines.
TEST(LogViewText, readsBackAsTheLogWithAParagraphPerEightLines)
{
    QString twenty;
    for (int line = 0; line < 20; ++line)
        twenty += u"2026-01-01 10:00:00 | Info | line "_s + QString::number(line) + u'\n';
    struct Case
    {
        QString text;
        int paragraphs;
    };
    // Twenty lines at eight per paragraph give 8 + 8 + 4, so 3 blocks; a twenty-first line without
    // an ending still fits in the third. Even an empty text makes one block, since a document
    // always has at least one.
    const Case cases[] = {
        {QString(), 1},
        {u"one"_s, 1},
        {u"one\n"_s, 1},
        {u"a\n\n\nb\n\n"_s, 1},
        {twenty, 3},
        {twenty + u"no end"_s, 3},
        {u"a\r\nb\r\nc\n\u2028d\re"_s, 4},
    };
    for (const Case &c : cases) {
        QTextDocument plain;
        // The same text set unchanged is the reference, so any reshaping must be invisible in the
        // read-back text and character count.
        plain.setPlainText(c.text);
        QTextDocument shown;
        shown.setPlainText(zelt::ui::logViewText(c.text));
        EXPECT_EQ(shown.toPlainText(), plain.toPlainText()) << c.text.toStdString();
        EXPECT_EQ(shown.characterCount(), plain.characterCount()) << c.text.toStdString();
        EXPECT_EQ(shown.blockCount(), c.paragraphs) << c.text.toStdString();
    }
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A failed ASSERT here only leaves this helper and the test goes on. Truncating drops whatever
    // an earlier test left in the file.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

TEST(WViewLogs, showsTheChosenLogWithItsSummaryAndFollowsTheActiveLog)
{
    ASSERT_TRUE(MyLog::Rotate());
    writeFile(MyLog::logFilePath(0), "2026-01-01 10:00:00 | Info | one\n2026-01-01 10:00:01 | Warning | two\n");
    // The two invalid UTF-8 bytes must reach the area as replacement characters, not stop the
    // load.
    writeFile(MyLog::logFilePath(2), "2025-01-01 10:00:00 | Error | bad \xff\xfe bytes\n");
    WViewLogs::showWindow();
    WViewLogs *window = WViewLogs::current();
    ASSERT_TRUE(window);
    auto *popup = window->findChild<QComboBox *>(u"PMAvailableLogs"_s);
    auto *area = window->findChild<QPlainTextEdit *>(u"TALogContents"_s);
    auto *summary = window->findChild<QLabel *>(u"LSummary"_s);
    // The placeholder plus one item per log file: index n shows logFilePath(n - 1), so index 1 is
    // the active log and index 3 is the backup written above.
    ASSERT_EQ(popup->count(), 5);
    EXPECT_EQ(popup->itemText(0), u"Please select..."_s);
    EXPECT_EQ(popup->currentIndex(), 1);
    // Two entries with one warning, matching the active log's two lines.
    EXPECT_EQ(summary->text(), u"Total entries:  2 | Warnings:  1 | Errors:  0"_s);
    EXPECT_EQ(area->toPlainText(),
              u"2026-01-01 10:00:00 | Info | one\n2026-01-01 10:00:01 | Warning | two\n"_s);

    popup->setCurrentIndex(3);
    EXPECT_TRUE(area->toPlainText().contains(QChar(QChar::ReplacementCharacter)));
    EXPECT_EQ(summary->text(), u"Total entries:  1 | Warnings:  0 | Errors:  1"_s);
    // The cursor ends up after the last character of the loaded log.
    EXPECT_EQ(area->textCursor().position(), area->toPlainText().size());

    // A backup removed while the window is open: a notice, and the window stays as it was.
    QFile::remove(MyLog::logFilePath(3));
    // Index 4 is logFilePath(3), which was just removed, so the summary must still be the one from
    // index 3.
    popup->setCurrentIndex(4);
    EXPECT_EQ(summary->text(), u"Total entries:  1 | Warnings:  0 | Errors:  1"_s);

    popup->setCurrentIndex(1);
    MyLog::AddEntry(u"Error"_s, u"Test.Entry: added"_s, false);
    // Called directly instead of waiting for a timer, so the active log is read again at once.
    window->TimerUpdateWindow_Action();
    EXPECT_TRUE(area->toPlainText().contains(u"Test.Entry: added"_s));
    // Only the end of the summary is checked.
    EXPECT_TRUE(summary->text().endsWith(u"Errors:  2"_s)) << summary->text().toStdString();

    QTemporaryDir dir;
    const QString copy = dir.filePath(u"ZELT.AppLog.txt"_s);
    // The copy must hold the area's text exactly, as UTF-8 bytes; a path in a missing folder must
    // make saveCopy fail.
    ASSERT_TRUE(window->saveCopy(copy));
    QFile saved(copy);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), area->toPlainText().toUtf8());
    EXPECT_FALSE(window->saveCopy(dir.filePath(u"missing/folder/copy.txt"_s)));
    window->close();
}

// A log of any size opens at once: the window reads its end only and says so above it.
TEST(WViewLogs, showsTheEndOfALargeLogAndSaysSo)
{
    ASSERT_TRUE(MyLog::Rotate());
    // About a hundred bytes per line over 100000 lines; the ASSERT below makes sure the log is
    // more than twice the shown limit, so the cut must happen.
    QByteArray log;
    const int lines = 100000;
    for (int n = 0; n < lines; ++n)
        log += "2026-01-01 10:00:00 | Info | entry " + QByteArray::number(n) + ' ' + QByteArray(80, 'p') + '\n';
    ASSERT_GT(log.size(), 2 * WViewLogs::kMaxShownBytes);
    writeFile(MyLog::logFilePath(0), log);

    WViewLogs::showWindow();
    WViewLogs *window = WViewLogs::current();
    ASSERT_TRUE(window);
    const QStringList shown =
        window->findChild<QPlainTextEdit *>(u"TALogContents"_s)->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GT(shown.size(), 2);
    EXPECT_EQ(shown.constFirst().toStdString(),
              WViewLogs::SayShowsEndOnly().arg(WViewLogs::kMaxShownBytes / (1024 * 1024)).toStdString());
    // From the first whole line of the last few megabytes to the end.
    const qsizetype firstShown = log.indexOf('\n', log.size() - WViewLogs::kMaxShownBytes) + 1;
    const QStringList expected = QString::fromUtf8(log.mid(firstShown)).split(u'\n', Qt::SkipEmptyParts);
    // One line more than expected, for the notice.
    EXPECT_EQ(shown.size() - 1, expected.size());
    EXPECT_TRUE(shown.mid(1) == expected);
    // Entry 99999 is the log's last line, so the shown text runs to the end.
    EXPECT_TRUE(expected.constLast().contains(u"| entry %1 "_s.arg(lines - 1)));
    // The summary counts the shown lines only, not the whole file.
    EXPECT_EQ(window->findChild<QLabel *>(u"LSummary"_s)->text().toStdString(),
              u"Total entries:  %1 | Warnings:  0 | Errors:  0"_s.arg(expected.size()).toStdString());
    window->close();
}

} // namespace
