// The five-line progress text of a mailing run.

#include "engines/send_mailing/mailing_statistics.h"
#include "engines/send_mailing/send_mailing_keys.h"
#include "platform/shared_dictionary.h"
#include "platform/ticks.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace zelt::engines::send_mailing;

namespace {

// Each test starts from one run dictionary that GetStatisticsMailing reads, with the tick clock
// pinned at 100000 through the override so that the elapsed time is fixed.
class MailingStatisticsTest : public ::testing::Test
{
protected:
    // A sending run started 65 s ago.
    MailingStatisticsTest() : m_clock(100000), m_override(m_clock)
    {
        // StartTime lies 65*60 ticks before the clock, so ticks run at 60 per second and the run
        // shows "1:05". RedidazAize 12640 divided by 1024 is 12.34375, which is shown as "12.34
        // KB".
        m_run.reset({{Key::Status, kStatusSending},
                     {Key::StartTime, 100000 - 65 * 60},
                     {Key::Subject, u"Spring news"_s},
                     {Key::RedidazAize, 12640},
                     {Key::StatsRecipientsTotal, 120},
                     {Key::StatsRecipientsSuccess, 80},
                     {Key::StatsRecipientsFailed, 2}});
    }

    // Only the text before the first newline: the "Mailing: <subject> -> <size>" line.
    QString firstLine() const { return Mails::GetStatisticsMailing(m_run).section(u'\n', 0, 0); }

    // Declared before m_override, which is built from it. Members are built in declaration order,
    // so swapping the two would hand the override a clock that is not built yet.
    zelt::platform::ManualTickSource m_clock;
    zelt::platform::TickSourceOverride m_override;
    zelt::platform::SharedDictionary m_run;
};

TEST_F(MailingStatisticsTest, fiveLinesOfARunningMailing)
{
    // Five lines: subject and size, an empty line, the total with the elapsed time, then the
    // success and failure counts, each indented by five spaces.
    EXPECT_EQ(Mails::GetStatisticsMailing(m_run), u"Mailing: Spring news -> 12.34 KB\n"
                                                  u"\n"
                                                  u"Total number of recipients: 120 | Elapsed time: 1:05\n"
                                                  u"     ...successfully sent messages: 80\n"
                                                  u"     ...failed delivery attempts: 2"_s);
}

TEST_F(MailingStatisticsTest, nothingWhileTheStatusIsZero)
{
    // A status of 0 and a missing status both give an empty text, whatever the other keys hold.
    m_run.set(Key::Status, 0);
    EXPECT_EQ(Mails::GetStatisticsMailing(m_run), QString());
    m_run.remove(Key::Status);
    EXPECT_EQ(Mails::GetStatisticsMailing(m_run), QString());
}

TEST_F(MailingStatisticsTest, subjectIsCutAfterFiftyCharacters)
{
    const QString fifty(50, u'x');
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    const struct
    {
        QString subject;
        QString shown;
    } rows[] = {
        {fifty, fifty + u" -> "_s},
        {fifty + u'y', fifty + u"... -> "_s},
        {emoji.repeated(50), emoji.repeated(50) + u" -> "_s},
        {emoji.repeated(51), emoji.repeated(50) + u"... -> "_s},
        {QString(), u" -> "_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.subject.toStdString());
        m_run.set(Key::Subject, row.subject);
        EXPECT_EQ(firstLine(), u"Mailing: "_s + row.shown + u"12.34 KB"_s);
    }
}

TEST(MailingSize, kilobytesBelowOneMegabyteThenMegabytes)
{
    // Below 1048576 bytes the size stays in KB even when it rounds up to 1024.00, since
    // 1048575/1024 is 1023.999. From 1048576 bytes on it is MB: 5767168/1048576 gives 5.50.
    EXPECT_EQ(Mails::mailingSizeText(0), u"0.00 KB"_s);
    EXPECT_EQ(Mails::mailingSizeText(1048575), u"1024.00 KB"_s);
    EXPECT_EQ(Mails::mailingSizeText(1048576), u"1.00 MB"_s);
    EXPECT_EQ(Mails::mailingSizeText(5u * 1048576u + 524288u), u"5.50 MB"_s);
}

// Ticks run at 60 per second and seconds are truncated: 3594 ticks is 59.9 s and shows 0:59.
// Minutes never roll over into hours, so 75*3600 ticks is 75:00.
TEST(ElapsedTime, minutesWithoutLimitAndTwoDigitSeconds)
{
    const struct
    {
        qint64 ticks;
        const char *shown;
    } rows[] = {{5 * 60, "0:05"},     {65 * 60, "1:05"},    {3594, "0:59"}, {3600, "1:00"},
                {3600 * 60, "60:00"}, {75 * 3600, "75:00"}, {0, "0:00"}};
    for (const auto &row : rows)
        EXPECT_EQ(Mails::elapsedTimeText(row.ticks), QString::fromLatin1(row.shown)) << row.ticks;
}

} // namespace
