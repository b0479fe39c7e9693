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
        sql::Connection &profiles = App::DBUserProfiles();
        const qint64 sequence = storage::nextJournalSequence(App::DBMailArchive(), profiles);
        ASSERT_GT(sequence, 0);
        ASSERT_TRUE(storage::appendRecipientOutcome(profiles, sequence, identifier, address, outcome));
        ASSERT_TRUE(profiles.commit());
    }

    static bool fold()
    {
        storage::JournalError error;
        const bool folded =
            storage::foldRecipientJournal(App::DBMailArchive(), App::DBUserProfiles(), &error);
        EXPECT_TRUE(folded) << error.code << ": " << error.message.toStdString();
        return folded;
    }

    static qint64 journalRows() { return storage::pendingJournalRows(App::DBUserProfiles()); }

    static qint64 lastSequence()
    {
        return App::DBUserProfiles()
            .select(u"SELECT MAX(Sequence) AS Last FROM RecipientJournal"_s)
            .integer(u"Last"_s);
    }
};

TEST_F(RecipientJournalTest, foldMovesEachAnsweredAddressAndItsScoreOnce)
{
    addProfile(u"b@zelt.test"_s, u"Bea"_s, entry(u"News"_s), u"OK"_s, u"English"_s, u"98"_s);
    addProfile(u"c@zelt.test"_s, u"Cid"_s, entry(u"News"_s), u"OK"_s, u"English"_s, u"3"_s);
    // "longb@zelt.test" ends with "b@zelt.test": only the entry equal to the answered address moves.
    addArchiveRow(u"m1"_s, u"a@zelt.test|longb@zelt.test|b@zelt.test|c@zelt.test|"_s, {}, {}, u"ACTIVE"_s);
    journal(u"m1"_s, u"b@zelt.test"_s, RecipientOutcome::Succeeded);
    journal(u"m1"_s, u"c@zelt.test"_s, RecipientOutcome::Failed);

    ASSERT_TRUE(fold());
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
    ASSERT_TRUE(fold());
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

TEST_F(RecipientJournalTest, aFoldCutOffAfterEitherSideAppliesNothingTwice)
{
    addProfile(u"a@zelt.test"_s, u"Ann"_s, entry(u"News"_s), u"OK"_s, u"English"_s, u"50"_s);
    addArchiveRow(u"m1"_s, u"a@zelt.test|"_s, {}, {}, u"ACTIVE"_s);
    journal(u"m1"_s, u"a@zelt.test"_s, RecipientOutcome::Succeeded);

    // Cut off after the scores: the step and its mark were committed, the archive row not yet.
    sql::Connection &profiles = App::DBUserProfiles();
    ASSERT_TRUE(profiles.execute(u"UPDATE UserProfiles SET Deliverability = '55' WHERE EMailAddress = ?"_s,
                                 {u"a@zelt.test"_s}));
    ASSERT_TRUE(profiles.execute(u"UPDATE RecipientJournal SET ScoreApplied = 1"_s));
    ASSERT_TRUE(profiles.commit());
    ASSERT_TRUE(fold());
    EXPECT_EQ(deliverability(u"a@zelt.test"_s), u"55"_s);
    EXPECT_EQ(archiveField(u"m1"_s, u"RecipientsSuccess"_s), u"a@zelt.test|"_s);
    EXPECT_EQ(journalRows(), 0);

    // Cut off after the archive row: the columns and the archive's mark were committed, the score not yet.
    addProfile(u"b@zelt.test"_s, u"Bob"_s, entry(u"News"_s), u"OK"_s, u"English"_s, u"50"_s);
    addArchiveRow(u"m2"_s, {}, u"b@zelt.test|"_s, {}, u"ACTIVE"_s);
    journal(u"m2"_s, u"b@zelt.test"_s, RecipientOutcome::Succeeded);
    sql::Connection &archive = App::DBMailArchive();
    ASSERT_TRUE(archive.execute(u"UPDATE RecipientJournalMark SET LastSequence = ?"_s, {lastSequence()}));
    ASSERT_TRUE(archive.commit());
    ASSERT_TRUE(fold());
    EXPECT_EQ(deliverability(u"b@zelt.test"_s), u"55"_s);
    EXPECT_EQ(archiveField(u"m2"_s, u"RecipientsSuccess"_s), u"b@zelt.test|"_s) << "not appended twice";
    EXPECT_EQ(journalRows(), 0);
}

TEST_F(RecipientJournalTest, eachMailingsAnswersGoToItsOwnRowAndNumbersAreNeverReused)
{
    addArchiveRow(u"m1"_s, u"a@zelt.test|"_s, {}, {});
    addArchiveRow(u"m2"_s, u"b@zelt.test|"_s, {}, {});
    journal(u"m1"_s, u"a@zelt.test"_s, RecipientOutcome::Succeeded);
    journal(u"m2"_s, u"b@zelt.test"_s, RecipientOutcome::Failed);
    const qint64 last = lastSequence();

    ASSERT_TRUE(fold());
    EXPECT_EQ(archiveField(u"m1"_s, u"RecipientsSuccess"_s), u"a@zelt.test|"_s);
    EXPECT_EQ(archiveField(u"m2"_s, u"RecipientsFailed"_s), u"b@zelt.test|"_s);
    EXPECT_EQ(journalRows(), 0);
    // The journal is empty, but the next row still gets a new number, above the folded ones.
    EXPECT_EQ(storage::nextJournalSequence(App::DBMailArchive(), App::DBUserProfiles()), last + 1);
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
