// The per-message journal of the send engine and its folding into archive rows and scores, on real files.

#include "engine_fixture.h"

#include "storage/databases.h"
#include "storage/recipient_journal.h"
#include "storage/sql/connection.h"

using namespace Qt::StringLiterals;
using zelt::storage::RecipientOutcome;

namespace zelt::test {
namespace {

TEST(AdjustedDeliverability, staysWithinZeroAndHundred)
{
    const struct
    {
        const char *stored;
        int delta;
        int expected;
    } rows[] = {
        {"100", 5, 100}, {"98", 5, 100}, {"3", -10, 0}, {"-1", 5, 4},
        {"-1", -10, 0},  {"", 5, 5},     {"abc", 5, 5}, {"50", -10, 40},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.stored) + " " + std::to_string(row.delta));
        EXPECT_EQ(storage::adjustedDeliverability(QString::fromLatin1(row.stored), row.delta), row.expected);
    }
}

class RecipientJournalTest : public EngineDatabaseTest
{
protected:
    static void journal(const QString &identifier, const QString &address, RecipientOutcome outcome)
    {
        sql::Connection &archive = App::DBMailArchive();
        ASSERT_TRUE(storage::appendRecipientOutcome(archive, identifier, address, outcome));
        ASSERT_TRUE(archive.commit());
    }

    static bool fold(const QString &identifier = {})
    {
        storage::JournalError error;
        const bool folded =
            storage::foldRecipientJournal(App::DBMailArchive(), App::DBUserProfiles(), identifier, &error);
        EXPECT_TRUE(folded) << error.code << ": " << error.message.toStdString();
        return folded;
    }

    static qint64 journalRows() { return storage::pendingJournalRows(App::DBMailArchive()); }
};

TEST_F(RecipientJournalTest, foldMovesEachAnsweredAddressAndItsScoreOnce)
{
    addProfile(u"b@zelt.test"_s, u"Bea"_s, entry(u"News"_s), u"OK"_s, u"English"_s, u"98"_s);
    addProfile(u"c@zelt.test"_s, u"Cid"_s, entry(u"News"_s), u"OK"_s, u"English"_s, u"3"_s);
    // "longb@zelt.test" ends with "b@zelt.test": only the entry equal to the answered address moves.
    addArchiveRow(u"m1"_s, u"a@zelt.test|longb@zelt.test|b@zelt.test|c@zelt.test|"_s, {}, {}, u"ACTIVE"_s);
    journal(u"m1"_s, u"b@zelt.test"_s, RecipientOutcome::Succeeded);
    journal(u"m1"_s, u"c@zelt.test"_s, RecipientOutcome::Failed);

    ASSERT_TRUE(fold(u"m1"_s));
    EXPECT_EQ(archiveField(u"m1"_s, u"RecipientsPending"_s), u"a@zelt.test|longb@zelt.test|"_s);
    EXPECT_EQ(archiveField(u"m1"_s, u"RecipientsSuccess"_s), u"b@zelt.test|"_s);
    EXPECT_EQ(archiveField(u"m1"_s, u"RecipientsFailed"_s), u"c@zelt.test|"_s);
    EXPECT_EQ(archiveField(u"m1"_s, u"MailsTotal"_s), u"4"_s);
    EXPECT_EQ(archiveField(u"m1"_s, u"MailsSent"_s), u"2"_s);
    EXPECT_EQ(archiveField(u"m1"_s, u"RedidazAtatus"_s), u"ACTIVE"_s) << "folding leaves the status alone";
    EXPECT_EQ(deliverability(u"b@zelt.test"_s), u"100"_s);
    EXPECT_EQ(deliverability(u"c@zelt.test"_s), u"0"_s);
    EXPECT_EQ(journalRows(), 0);

    // Folding again finds nothing: no score moves twice.
    ASSERT_TRUE(fold(u"m1"_s));
    EXPECT_EQ(deliverability(u"c@zelt.test"_s), u"0"_s);
    EXPECT_EQ(archiveField(u"m1"_s, u"RecipientsSuccess"_s), u"b@zelt.test|"_s);
}

TEST_F(RecipientJournalTest, aRetriedAddressLeavesTheFailedColumnWhenItIsAnswered)
{
    addArchiveRow(u"m1"_s, u"a@zelt.test|"_s, u"s@zelt.test|"_s, u"c@zelt.test|d@zelt.test|"_s);
    journal(u"m1"_s, u"a@zelt.test"_s, RecipientOutcome::Failed);
    journal(u"m1"_s, u"c@zelt.test"_s, RecipientOutcome::Succeeded);
    journal(u"m1"_s, u"d@zelt.test"_s, RecipientOutcome::Failed);

    ASSERT_TRUE(fold());
    EXPECT_EQ(archiveField(u"m1"_s, u"RecipientsPending"_s), QString());
    EXPECT_EQ(archiveField(u"m1"_s, u"RecipientsSuccess"_s), u"s@zelt.test|c@zelt.test|"_s);
    EXPECT_EQ(archiveField(u"m1"_s, u"RecipientsFailed"_s), u"a@zelt.test|d@zelt.test|"_s);
    EXPECT_EQ(archiveField(u"m1"_s, u"MailsTotal"_s), u"4"_s);
    EXPECT_EQ(archiveField(u"m1"_s, u"MailsSent"_s), u"4"_s);
}

TEST_F(RecipientJournalTest, scoreStepsAlreadyAppliedBeforeAnInterruptionAreNotAppliedAgain)
{
    addProfile(u"a@zelt.test"_s, u"Ann"_s, entry(u"News"_s), u"OK"_s, u"English"_s, u"50"_s);
    addArchiveRow(u"m1"_s, u"a@zelt.test|"_s, {}, {}, u"ACTIVE"_s);
    journal(u"m1"_s, u"a@zelt.test"_s, RecipientOutcome::Succeeded);
    // A fold that committed the scores and their mark, then stopped before the archive row.
    sql::Connection &profiles = App::DBUserProfiles();
    ASSERT_TRUE(profiles.execute(u"UPDATE UserProfiles SET Deliverability = '55' WHERE EMailAddress = ?"_s,
                                 {u"a@zelt.test"_s}));
    const qint64 last = App::DBMailArchive()
                            .select(u"SELECT MAX(Sequence) AS Last FROM RecipientJournal"_s)
                            .integer(u"Last"_s);
    ASSERT_TRUE(profiles.execute(u"INSERT INTO RecipientJournalMark (LastSequence) VALUES (?)"_s, {last}));
    ASSERT_TRUE(profiles.commit());

    ASSERT_TRUE(fold());
    EXPECT_EQ(deliverability(u"a@zelt.test"_s), u"55"_s);
    EXPECT_EQ(archiveField(u"m1"_s, u"RecipientsSuccess"_s), u"a@zelt.test|"_s);
    EXPECT_EQ(journalRows(), 0);
}

TEST_F(RecipientJournalTest, foldingOneMailingLeavesTheJournalOfAnotherAlone)
{
    addArchiveRow(u"m1"_s, u"a@zelt.test|"_s, {}, {});
    addArchiveRow(u"m2"_s, u"b@zelt.test|"_s, {}, {});
    journal(u"m1"_s, u"a@zelt.test"_s, RecipientOutcome::Succeeded);
    journal(u"m2"_s, u"b@zelt.test"_s, RecipientOutcome::Succeeded);

    ASSERT_TRUE(fold(u"m1"_s));
    EXPECT_EQ(archiveField(u"m1"_s, u"RecipientsSuccess"_s), u"a@zelt.test|"_s);
    EXPECT_EQ(archiveField(u"m2"_s, u"RecipientsPending"_s), u"b@zelt.test|"_s);
    EXPECT_EQ(storage::pendingJournalRows(App::DBMailArchive(), u"m2"_s), 1);
}

TEST_F(RecipientJournalTest, startUpRecoveryFoldsTheJournalBeforePausingTheRow)
{
    addProfile(u"a@zelt.test"_s, u"Ann"_s, entry(u"News"_s), u"OK"_s, u"English"_s, u"90"_s);
    addArchiveRow(u"m1"_s, u"a@zelt.test|b@zelt.test|c@zelt.test|"_s, {}, {}, u"ACTIVE"_s);
    journal(u"m1"_s, u"a@zelt.test"_s, RecipientOutcome::Succeeded);
    journal(u"m1"_s, u"b@zelt.test"_s, RecipientOutcome::Failed);
    // The answers of a mailing whose row is gone still move the scores; the rows are dropped.
    journal(u"gone"_s, u"a@zelt.test"_s, RecipientOutcome::Succeeded);

    ASSERT_TRUE(Databases::RecoverInterruptedMailings()) << logText().toStdString();
    EXPECT_EQ(archiveField(u"m1"_s, u"RedidazAtatus"_s), u"PAUSED"_s);
    EXPECT_EQ(archiveField(u"m1"_s, u"RecipientsPending"_s), u"c@zelt.test|"_s);
    EXPECT_EQ(archiveField(u"m1"_s, u"RecipientsSuccess"_s), u"a@zelt.test|"_s);
    EXPECT_EQ(archiveField(u"m1"_s, u"RecipientsFailed"_s), u"b@zelt.test|"_s);
    EXPECT_EQ(archiveField(u"m1"_s, u"MailsTotal"_s), u"3"_s);
    EXPECT_EQ(archiveField(u"m1"_s, u"MailsSent"_s), u"2"_s);
    EXPECT_EQ(deliverability(u"a@zelt.test"_s), u"100"_s);
    EXPECT_EQ(journalRows(), 0);
}

TEST(RecipientColumn, entriesAreTheTerminatedNonEmptyPieces)
{
    EXPECT_EQ(storage::recipientColumnEntries(u"a|b||c"_s), (QStringList{u"a"_s, u"b"_s}));
    EXPECT_EQ(storage::recipientColumnCount(u"a|b||c"_s), 3);
    EXPECT_TRUE(storage::recipientColumnEntries(QString()).isEmpty());
}

} // namespace
} // namespace zelt::test
