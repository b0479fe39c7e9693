// The archive page after a mailing whose run's end could not write its archive row, in the program as the
// executable assembles it, sending through the test run's SMTP server: another program holds the archive
// file in a write when the run ends. The row is shown as what the run left, not as running, and gets its
// state and counters as soon as the file is free again.

#include "sending_program_fixture.h"

#include "smtp_peer_settings.h"

#include "app/app.h"
#include "app/menu_bar_main.h"
#include "storage/database_set.h"
#include "storage/databases.h"
#include "storage/recipient_journal.h"
#include "storage/sql/connection.h"
#include "ui/common/controls.h"
#include "ui/main/background_members.h"
#include "ui/main/engine_wiring.h"
#include "ui/progress/wthread_information.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

constexpr int kRecipients = 10;

class ArchiveAfterFailedEnding : public zelt::test::SendingProgram
{
protected:
    void SetUp() override
    {
        SendingProgram::SetUp();
        if (HasFatalFailure())
            return;
        zelt::test::useSmtpPeer(*peers);
        // The server takes each message at once and confirms it half a second later, so a cancel finds
        // the mailing half-way.
        for (int number = 1; number <= kRecipients; ++number) {
            const QString address = u"slow%1@zelt.test"_s.arg(number, 2, 10, QLatin1Char('0'));
            recipients.insert(address);
            addSubscriber(address, u"Reader"_s);
        }
        window = openFilledMainWindow();
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        zelt::test::closeProgressWindows();
        SendingProgram::TearDown();
    }

    // Another page first, so that showing the archive page is a change of page.
    void showArchivedMailingAgain() const
    {
        window->TPContents()->tabBar()->setCurrentIndex(1);
        showArchivedMailing();
    }
    static QString stored(const QString &column)
    {
        return App::DBMailArchive().select(u"SELECT "_s + column + u" FROM Archive"_s).field(column);
    }
    static QSet<QString> entries(const QString &column)
    {
        const QStringList addresses = zelt::storage::recipientColumnEntries(stored(column));
        return {addresses.cbegin(), addresses.cend()};
    }

    QSet<QString> recipients;
};

// Cancelled half-way while another program holds the archive file: the row stays "ACTIVE" with the counts
// of an earlier moment, yet the page shows the mailing paused with the messages the server took and
// offers its tasks. Once the file is free, showing the page again writes the row ("PAUSED", its true
// recipient columns and counters), and resuming it delivers the rest: every recipient exactly once.
TEST_F(ArchiveAfterFailedEnding, aMailingWhoseEndingCouldNotBeWrittenIsShownAndResumedAsPaused)
{
    MenuBarMain::instance().action(u"MIRedidazaNew"_s)->trigger();
    for (const auto &[popup, label] : {std::pair{"Tab2PMMailingList", u"Newsletter"_s},
                                       std::pair{"Tab2PMMailingLanguage", u"English"_s}}) {
        auto *menu = control<QComboBox>(popup);
        menu->setCurrentIndex(menu->findText(label));
    }
    QTest::keyClicks(control("Tab2TFSubject"), u"Spring news"_s);
    QTest::keyClicks(control("Tab2TAMessageBodyText"), u"The meeting is on Friday."_s);
    QTest::mouseClick(control<QAbstractButton>("Tab2BBRedidazAend"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return peers->acceptedRecipients().size() >= 4; }, kDeadlineMs));

    {
        // The other program holds the file from before the cancel, so the run's end surely finds it held.
        zelt::sql::Connection otherProgram;
        ASSERT_TRUE(zelt::storage::openDatabaseFile(otherProgram, zelt::storage::DatabaseFile::MailArchive));
        ASSERT_TRUE(otherProgram.begin()) << otherProgram.errorMessage().toStdString();
        WThreadInformation *progress = window->background().engines().WThreadSendMailingInfo.data();
        ASSERT_NE(progress, nullptr);
        QTest::mouseClick(progress->findChild<QAbstractButton *>(u"BBCancelThread"_s), Qt::LeftButton);
        ASSERT_TRUE(runEnded());
        const qsizetype taken = peers->acceptedRecipients().size();
        ASSERT_LT(taken, kRecipients);
        // The row could not be written: it still says "ACTIVE".
        ASSERT_EQ(stored(u"RedidazAtatus"_s), u"ACTIVE"_s);

        showArchivedMailingAgain();
        auto *list = control<zelt::ui::ListBox>("Tab5LBRecords");
        EXPECT_EQ(list->records()->text(0, 0), u"1 (PAUSE)"_s);
        EXPECT_EQ(list->records()->tag(0, 0).toString(), u"PAUSED"_s);
        EXPECT_EQ(
            control<QLabel>("Tab5STRecordStatistics")->text(),
            u"Status: Paused | %1 recipients (%2 % sent)"_s.arg(kRecipients).arg(taken * 100 / kRecipients));
        EXPECT_TRUE(control("Tab5BBTasks")->isEnabled());
        EXPECT_TRUE(control("Tab5BBDeleteRecords")->isEnabled());
        otherProgram.rollback();
    }

    // The other program has let go: showing the page again writes what the run left.
    showArchivedMailingAgain();
    const QStringList taken = peers->acceptedRecipients();
    EXPECT_EQ(stored(u"RedidazAtatus"_s), u"PAUSED"_s);
    EXPECT_EQ(stored(u"MailsTotal"_s), QString::number(kRecipients));
    EXPECT_EQ(stored(u"MailsSent"_s), QString::number(taken.size()));
    EXPECT_EQ(entries(u"RecipientsSuccess"_s), QSet<QString>(taken.cbegin(), taken.cend()));
    EXPECT_EQ(entries(u"RecipientsPending"_s) + QSet<QString>(taken.cbegin(), taken.cend()), recipients);

    ASSERT_TRUE(control("Tab5BBTasks")->isEnabled());
    ASSERT_TRUE(resume());
    const QStringList delivered = peers->acceptedRecipients();
    EXPECT_EQ(delivered.size(), kRecipients) << delivered.join(u' ').toStdString();
    EXPECT_EQ(QSet<QString>(delivered.cbegin(), delivered.cend()), recipients);
    EXPECT_EQ(stored(u"RedidazAtatus"_s), u"OK"_s);
    EXPECT_EQ(stored(u"MailsSent"_s), QString::number(kRecipients));
}

} // namespace
