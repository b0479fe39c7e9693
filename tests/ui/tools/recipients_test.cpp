/*
 * Checks how mailing recipients become groups, printed pages, export text and a statistics line,
 * and how the WMailingRecipients window shows and outputs them. sample() is the shared input. The
 * grouping, paging and export functions are checked directly first, then again through the
 * window's list, printTo and exportTo.
 */
#include "temp_home.h"
#include "texts/say1.h"
#include "tools_test_support.h"
#include "ui/common/controls.h"
#include "ui/tools/recipients_report.h"
#include "ui/tools/wmailing_recipients.h"

#include <QFile>
#include <QLabel>
#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zelt::tools;
using namespace Qt::StringLiterals;
using zelt::test::child;

namespace {

TEST(RecipientsReport, statisticsLine)
{
    const QString tpl = WMailingRecipients::StatisticsTemplate();
    struct Case
    {
        const char *status, *origin, *total, *sent, *expected;
    };
    // The percentage is truncated, not rounded: 2 of 3 gives 66 and 1 of 3 gives 33. An empty
    // status and the unknown word "DONE" both leave the status blank. A total of 0 gives 0 %. The
    // origin SCHEDULER changes the wording only for PAUSED.
    const Case cases[] = {
        {"OK", "USER", "120", "120", "Status: Completed | 120 recipients (100 % sent)"},
        {"PAUSED", "SCHEDULER", "40", "10", "Status: Paused (scheduler) | 40 recipients (25 % sent)"},
        {"PAUSED", "USER", "40", "10", "Status: Paused | 40 recipients (25 % sent)"},
        {"ACTIVE", "USER", "3", "2", "Status: Running | 3 recipients (66 % sent)"},
        {"", "USER", "3", "1", "Status:  | 3 recipients (33 % sent)"},
        {"DONE", "USER", "0", "0", "Status:  | 0 recipients (0 % sent)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(recipientsStatisticsLine(tpl, QString::fromLatin1(c.status), QString::fromLatin1(c.origin),
                                           QString::fromLatin1(c.total), QString::fromLatin1(c.sent)),
                  QString::fromLatin1(c.expected));
}

// 75 delivered, none pending, 2 refused, and one value that is no state word.
WMailingRecipients::Recipients sample()
{
    WMailingRecipients::Recipients recipients;
    // The two-digit padding gives ok00 to ok74, so sorting by text matches the numeric order that
    // the later expectations rely on.
    for (int i = 0; i < 75; ++i)
        recipients.insert(QStringLiteral("ok%1@x.example").arg(i, 2, 10, QLatin1Char('0')), Say1::Okay());
    recipients.insert(QStringLiteral("bad1@x.example"), Say1::Error());
    recipients.insert(QStringLiteral("bad2@x.example"), Say1::Error());
    // "Maybe" is no state word, so it falls into no group: the groups hold 75 okay, 0 pending and
    // 2 error, and the window later lists 77 rows, not 78.
    recipients.insert(QStringLiteral("odd@x.example"), QStringLiteral("Maybe"));
    return recipients;
}

TEST(RecipientsReport, pagesAndExportFollowTheGroups)
{
    const RecipientGroups groups = buildRecipientGroups(sample());
    EXPECT_EQ(groups.okay.size(), 75);
    EXPECT_TRUE(groups.pending.isEmpty());
    EXPECT_EQ(groups.error, (QStringList{u"bad1@x.example"_s, u"bad2@x.example"_s}));

    // The okay group fills the first page with a heading, a blank line and 74 addresses; the
    // trailing line end adds one empty element, hence 2 + 74 + 1. The 75th address goes alone to
    // page two. The pages list addresses in reverse order (ok74 first, bad2 before bad1), while
    // the export keeps ascending order.
    const QStringList pages = recipientPrintPages(groups);
    ASSERT_EQ(pages.size(), 3);
    const QStringList first = pages.at(0).split(QLatin1Char('\n'));
    EXPECT_EQ(first.at(0), QStringLiteral("List of Recipients | Status: Okay"));
    EXPECT_EQ(first.at(1), QString());
    EXPECT_EQ(first.at(2), QStringLiteral("ok74@x.example"));
    EXPECT_EQ(first.size(), 2 + 74 + 1);
    EXPECT_EQ(pages.at(1), QStringLiteral("ok00@x.example\n"));
    EXPECT_EQ(pages.at(2), QStringLiteral("List of Recipients | Status: Error\n\nbad2@x.example\nbad1@x.example\n"));

    QString okays;
    for (int i = 0; i < 75; ++i)
        okays += QStringLiteral("ok%1@x.example\n").arg(i, 2, 10, QLatin1Char('0'));
    EXPECT_EQ(recipientExportText(groups), QStringLiteral("List of Recipients | Status: Okay\n\n") + okays +
                                               QStringLiteral("\nList of Recipients | Status: Error\n\n"
                                                              "bad1@x.example\nbad2@x.example\n"));
    // Without delivered recipients the export begins with a line end.
    RecipientGroups pendingOnly;
    pendingOnly.pending = {QStringLiteral("p@x")};
    EXPECT_EQ(recipientExportText(pendingOnly), QStringLiteral("\nList of Recipients | Status: Pending\n\np@x\n"));
}

TEST(WMailingRecipients, listsStateWordsOnlyAndPrintsAndAppendsItsExport)
{
    auto *window = WMailingRecipients::Open(sample(), QStringLiteral("77"), QStringLiteral("77"),
                                            QStringLiteral("OK"), QStringLiteral("USER"));
    auto *list = child<zelt::ui::ListBox>(window, "LBRecipients");
    ASSERT_EQ(list->records()->rowCount(), 77);
    EXPECT_EQ(list->records()->text(0, 0), Say1::Error());
    EXPECT_EQ(list->records()->text(0, 1), QStringLiteral("bad1@x.example"));
    EXPECT_EQ(child<QLabel>(window, "STStatistics")->text(), QStringLiteral("Status: Completed | 77 recipients (100 % sent)"));
    EXPECT_TRUE(child<QWidget>(window, "BBTasks")->isEnabled());

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("recipients.pdf"));
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    window->printTo(printer);
    QFile printed(pdf);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    const QByteArray bytes = printed.readAll();
    // Page objects, not the page tree.
    EXPECT_EQ(bytes.count("/Type /Page") - bytes.count("/Type /Pages"), 3);

    const QString exported = dir.filePath(QStringLiteral("export.txt"));
    {
        // Pre-filling the file shows that exportTo appends: after two exports the file holds
        // "before" followed by the export text twice.
        QFile existing(exported);
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("before");
    }
    ASSERT_TRUE(window->exportTo(exported));
    ASSERT_TRUE(window->exportTo(exported));
    QFile file(exported);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray once = recipientExportText(buildRecipientGroups(sample())).toUtf8();
    EXPECT_EQ(file.readAll(), QByteArray("before") + once + once);

    // A target that cannot be written is logged and shown; the window stays usable.
    EXPECT_FALSE(window->exportTo(dir.filePath(QStringLiteral("no/such/folder/export.txt"))));
    window->close();
}

TEST(WMailingRecipients, anEmptyDictionaryLeavesTheTasksOff)
{
    // With no recipients there are no rows and the tasks stay off, and a total of 0 still yields 0
    // % rather than a division error.
    auto *window = WMailingRecipients::Open({}, QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("PAUSED"),
                                            QStringLiteral("SCHEDULER"));
    EXPECT_EQ(child<zelt::ui::ListBox>(window, "LBRecipients")->records()->rowCount(), 0);
    EXPECT_FALSE(child<QWidget>(window, "BBTasks")->isEnabled());
    EXPECT_EQ(child<QLabel>(window, "STStatistics")->text(),
              QStringLiteral("Status: Paused (scheduler) | 0 recipients (0 % sent)"));
    window->close();
}

} // namespace
