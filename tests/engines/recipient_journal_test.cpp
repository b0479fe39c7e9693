// The per-message journal of the send engine and its folding into archive rows and scores, on real files.

#include "engine_fixture.h"

#include "platform/ticks.h"
#include "storage/databases.h"
#include "storage/recipient_journal.h"
#include "storage/sql/connection.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;
using zelt::storage::RecipientOutcome;

namespace zelt::test {
namespace {

// Stored scores are read as integers, with empty or non-numeric text read as 0. The delta is added
// to that value and the sum clamped to 0..100: "-1" plus 5 gives 4, and "98" plus 5 gives 100.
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

// Helpers over the fixture's two databases, the mail archive and the user profiles. Each of them
// keeps its own journal mark.
class RecipientJournalTest : public EngineDatabaseTest
{
protected:
    static void journal(const QString &identifier, const QString &address, RecipientOutcome outcome)
    {
        // The number is taken from both databases, and the test requires it to be positive.
        const qint64 sequence = storage::nextJournalSequence(App::DBMailArchive(), App::DBUserProfiles());
        ASSERT_GT(sequence, 0);
        // A fresh writer for each answer, so each line is written through its own open.
        storage::RecipientJournalWriter writer;
        QString error;
        ASSERT_TRUE(writer.open(&error)) << error.toStdString();
        // Receives a code the writer may report; this helper does not check it.
        int code = 0;
        ASSERT_TRUE(writer.append(sequence, identifier, address, outcome, &code, &error)) << error.toStdString();
    }

    static bool fold()
    {
        storage::JournalError error;
        // Folds every pending journal line into both databases. On failure, the error code and
        // message go into the test's output.
        const bool folded =
            storage::foldRecipientJournal(App::DBMailArchive(), App::DBUserProfiles(), &error);
        EXPECT_TRUE(folded) << error.code << ": " << error.message.toStdString();
        return folded;
    }

    static qint64 journalRows()
    {
        return storage::pendingJournalRows(App::DBMailArchive(), App::DBUserProfiles());
    }

    static qint64 lastSequence()
    {
        // nextJournalSequence gives the number the next line would get, so one less is the latest
        // line already written.
        return storage::nextJournalSequence(App::DBMailArchive(), App::DBUserProfiles()) - 1;
    }

    // Moves one side's mark as a fold cut off after that side's commit leaves it.
    static void markFolded(sql::Connection &side)
    {
        // A side holds a single mark row. The old row is deleted, the latest sequence inserted and
        // committed, so that side looks folded up to that line.
        ASSERT_TRUE(side.execute(u"DELETE FROM RecipientJournalMark"_s));
        ASSERT_TRUE(side.execute(u"INSERT INTO RecipientJournalMark (LastSequence) VALUES (?)"_s,
                                 {lastSequence()}));
        ASSERT_TRUE(side.commit());
    }

    // The journal file's size on disk, which is 0 once the file has been emptied.
    static qint64 journalFileSize() { return QFileInfo(storage::recipientJournalPath()).size(); }
};

TEST_F(RecipientJournalTest, foldMovesEachAnsweredAddressAndItsScoreOnce)
{
    // Scores move by +5 for a success and -10 for a failure, then are clamped: 98 becomes 100 and
    // 3 becomes 0.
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
    // MailsTotal counts the entries across the three columns (2 + 1 + 1 = 4), and MailsSent counts
    // the answered ones (1 + 1 = 2).
    EXPECT_EQ(archiveField(u"m1"_s, u"MailsTotal"_s), u"4"_s);
    EXPECT_EQ(archiveField(u"m1"_s, u"MailsSent"_s), u"2"_s);
    EXPECT_EQ(archiveField(u"m1"_s, u"RedidazAtatus"_s), u"ACTIVE"_s) << "folding leaves the status alone";
    EXPECT_EQ(deliverability(u"b@zelt.test"_s), u"100"_s);
    EXPECT_EQ(deliverability(u"c@zelt.test"_s), u"0"_s);
    EXPECT_EQ(journalRows(), 0);

    // Folding again finds nothing: no score moves twice.
    ASSERT_TRUE(fold());
    EXPECT_EQ(deliverability(u"c@zelt.test"_s), u"0"_s);
    // b is still listed only once.
    EXPECT_EQ(archiveField(u"m1"_s, u"RecipientsSuccess"_s), u"b@zelt.test|"_s);
}

TEST_F(RecipientJournalTest, aRetriedAddressLeavesTheFailedColumnWhenItIsAnswered)
{
    // The row starts with a pending, s succeeded, and c and d failed.
    addArchiveRow(u"m1"_s, u"a@zelt.test|"_s, u"s@zelt.test|"_s, u"c@zelt.test|d@zelt.test|"_s);
    journal(u"m1"_s, u"a@zelt.test"_s, RecipientOutcome::Failed);
    journal(u"m1"_s, u"c@zelt.test"_s, RecipientOutcome::Succeeded);
    journal(u"m1"_s, u"d@zelt.test"_s, RecipientOutcome::Failed);

    ASSERT_TRUE(fold());
    // a leaves pending for failed, and c moves from failed to success. d, failed again, stays
    // listed once, giving 4 entries, all 4 answered.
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
    markFolded(profiles);
    // The fold applies only what each side's mark has not covered yet: the score stays 55 instead
    // of reaching 60, while the archive row still takes a.
    ASSERT_TRUE(fold());
    EXPECT_EQ(deliverability(u"a@zelt.test"_s), u"55"_s);
    EXPECT_EQ(archiveField(u"m1"_s, u"RecipientsSuccess"_s), u"a@zelt.test|"_s);
    EXPECT_EQ(journalRows(), 0);

    // Cut off after the archive row: the columns and the archive's mark were committed, the score not yet.
    addProfile(u"b@zelt.test"_s, u"Bob"_s, entry(u"News"_s), u"OK"_s, u"English"_s, u"50"_s);
    // m2 already lists b as a success, as if its archive side were committed. Only the profiles
    // mark lags, so b's score still rises from 50 to 55.
    addArchiveRow(u"m2"_s, {}, u"b@zelt.test|"_s, {}, u"ACTIVE"_s);
    journal(u"m2"_s, u"b@zelt.test"_s, RecipientOutcome::Succeeded);
    markFolded(App::DBMailArchive());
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
    // The number of the last line written before folding.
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
    // a starts at 90. Its success in m1 and its success in the vanished mailing "gone" give 90 + 5
    // + 5 = 100.
    addProfile(u"a@zelt.test"_s, u"Ann"_s, entry(u"News"_s), u"OK"_s, u"English"_s, u"90"_s);
    addArchiveRow(u"m1"_s, u"a@zelt.test|b@zelt.test|c@zelt.test|"_s, {}, {}, u"ACTIVE"_s);
    journal(u"m1"_s, u"a@zelt.test"_s, RecipientOutcome::Succeeded);
    journal(u"m1"_s, u"b@zelt.test"_s, RecipientOutcome::Failed);
    // The answers of a mailing whose row is gone still move the scores; the rows are dropped.
    journal(u"gone"_s, u"a@zelt.test"_s, RecipientOutcome::Succeeded);

    // The recovery folds before pausing, so the paused row has only c left pending. logText is
    // printed if the recovery fails.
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

TEST_F(RecipientJournalTest, aLineCutOffByAKillCostsOnlyItsOwnAnswer)
{
    addArchiveRow(u"m1"_s, u"a@zelt.test|b@zelt.test|c@zelt.test|"_s, {}, {}, u"ACTIVE"_s);
    journal(u"m1"_s, u"a@zelt.test"_s, RecipientOutcome::Succeeded);
    journal(u"m1"_s, u"b@zelt.test"_s, RecipientOutcome::Succeeded);
    // The last write() was cut off halfway: its line has no end.
    QFile file(storage::recipientJournalPath());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The whole file is read to check that an address is not stored in plain text. Then 10 bytes
    // are cut from its end, which loses b's line.
    const QByteArray whole = file.readAll();
    EXPECT_FALSE(whole.contains("a@zelt.test")) << "the addresses are not on disk in the clear";
    ASSERT_TRUE(file.resize(whole.size() - 10));
    file.close();
    // The next run's first answer still counts.
    journal(u"m1"_s, u"c@zelt.test"_s, RecipientOutcome::Failed);

    ASSERT_TRUE(fold());
    // b, whose line was cut, stays pending. a and c, written before and after the cut, both count.
    EXPECT_EQ(archiveField(u"m1"_s, u"RecipientsPending"_s), u"b@zelt.test|"_s);
    EXPECT_EQ(archiveField(u"m1"_s, u"RecipientsSuccess"_s), u"a@zelt.test|"_s);
    EXPECT_EQ(archiveField(u"m1"_s, u"RecipientsFailed"_s), u"c@zelt.test|"_s);
    EXPECT_EQ(journalFileSize(), 0) << "emptied once both sides have every line";
}

TEST_F(RecipientJournalTest, whileSendingALargeRowWaitsForAShareOfAnswersAndTheFileStaysInUse)
{
    // a starts at 50, so one success shows as 55.
    addProfile(u"a@zelt.test"_s, u"Ann"_s, entry(u"News"_s), u"OK"_s, u"English"_s, u"50"_s);
    QString pending;
    for (int i = 0; i < 16; ++i)
        pending += u"r%1@zelt.test|"_s.arg(i);
    addArchiveRow(u"m1"_s, u"a@zelt.test|"_s + pending, {}, {}, u"ACTIVE"_s);
    // MailsTotal is set to 17, the one address plus the 16 others, and committed, so the share of
    // answers is measured against 17.
    ASSERT_TRUE(App::DBMailArchive().execute(u"UPDATE Archive SET MailsTotal = '17'"_s));
    ASSERT_TRUE(App::DBMailArchive().commit());
    storage::RecipientJournalWriter sender; // a sender still has the file open
    QString error;
    ASSERT_TRUE(sender.open(&error)) << error.toStdString();
    journal(u"m1"_s, u"a@zelt.test"_s, RecipientOutcome::Succeeded);

    platform::ManualTickSource clock;
    platform::TickSourceOverride useClock(clock); // no second passes: only the share of answers counts
    // The same bookkeeper folds three times, so its later folds see what the earlier ones held
    // back.
    storage::RecipientJournalFold bookkeeper;
    storage::JournalError failure;
    ASSERT_TRUE(bookkeeper.fold(App::DBMailArchive(), App::DBUserProfiles(),
                                storage::RecipientJournalFold::Scope::WhileSending, &failure));
    EXPECT_EQ(deliverability(u"a@zelt.test"_s), u"55"_s) << "scores follow at once";
    EXPECT_EQ(archiveField(u"m1"_s, u"RecipientsSuccess"_s), QString()) << "1 answer of 17 waits";

    journal(u"m1"_s, u"r0@zelt.test"_s, RecipientOutcome::Succeeded);
    journal(u"m1"_s, u"r1@zelt.test"_s, RecipientOutcome::Failed);
    // Three answers of 17 are more than an eighth (17 / 8 = 2.125), so the row is rewritten with
    // all three.
    ASSERT_TRUE(bookkeeper.fold(App::DBMailArchive(), App::DBUserProfiles(),
                                storage::RecipientJournalFold::Scope::WhileSending, &failure));
    EXPECT_EQ(archiveField(u"m1"_s, u"RecipientsSuccess"_s), u"a@zelt.test|r0@zelt.test|"_s);
    EXPECT_EQ(archiveField(u"m1"_s, u"RecipientsFailed"_s), u"r1@zelt.test|"_s);
    EXPECT_EQ(deliverability(u"a@zelt.test"_s), u"55"_s) << "no step applied twice";

    // A Complete fold leaves no journal rows, but the open sender keeps the file from being
    // emptied until the sender is closed.
    ASSERT_TRUE(bookkeeper.fold(App::DBMailArchive(), App::DBUserProfiles(),
                                storage::RecipientJournalFold::Scope::Complete, &failure));
    EXPECT_GT(journalFileSize(), 0) << "never emptied under an open sender";
    EXPECT_EQ(journalRows(), 0);
    sender.close();
    ASSERT_TRUE(fold());
    EXPECT_EQ(journalFileSize(), 0);
}

TEST_F(RecipientJournalTest, whileSendingARowWithFewAnswersWaitsAtMostASecond)
{
    // A row of 100 entries: 13 answers are an eighth of it, 12 are not.
    const struct
    {
        int answers;
        int elapsedMs; // since the fold began watching the row
        bool rewritten;
    } cases[] = {
        {1, 0, false}, {1, 983, false}, {1, 1000, true}, {12, 0, false}, {12, 1000, true}, {13, 0, true},
    };
    // The clock runs on across the cases; each case only adds its own milliseconds.
    platform::ManualTickSource clock(10000);
    platform::TickSourceOverride useClock(clock);
    int mailing = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.answers) + " answers after " + std::to_string(c.elapsedMs) + " ms");
        const QString identifier = u"m%1"_s.arg(++mailing);
        QString pending;
        for (int i = 0; i < 100; ++i)
            pending += u"r%1@zelt.test|"_s.arg(i);
        // Each case has its own mailing, m1, m2 and so on, with 100 pending addresses and
        // MailsTotal 100.
        addArchiveRow(identifier, pending, {}, {}, u"ACTIVE"_s);
        ASSERT_TRUE(App::DBMailArchive().execute(u"UPDATE Archive SET MailsTotal = '100' WHERE Identifier = ?"_s,
                                                 {identifier}));
        ASSERT_TRUE(App::DBMailArchive().commit());

        // A new bookkeeper for each case, created before the answers and the clock step, so no
        // waiting carries over from an earlier case.
        storage::RecipientJournalFold bookkeeper;
        for (int i = 0; i < c.answers; ++i)
            journal(identifier, u"r%1@zelt.test"_s.arg(i), RecipientOutcome::Succeeded);
        clock.advanceMilliseconds(c.elapsedMs);
        storage::JournalError failure;
        ASSERT_TRUE(bookkeeper.fold(App::DBMailArchive(), App::DBUserProfiles(),
                                    storage::RecipientJournalFold::Scope::WhileSending, &failure));
        // When the row is rewritten, MailsSent equals the answers folded; otherwise the row still
        // shows 0.
        EXPECT_EQ(archiveField(identifier, u"MailsSent"_s), c.rewritten ? QString::number(c.answers) : u"0"_s);

        if (c.rewritten) {
            // The next answer waits again: the second counts from the rewrite.
            journal(identifier, u"r99@zelt.test"_s, RecipientOutcome::Failed);
            clock.advanceMilliseconds(500);
            // Half a second after the rewrite, r99 still waits; after a full second it is written.
            ASSERT_TRUE(bookkeeper.fold(App::DBMailArchive(), App::DBUserProfiles(),
                                        storage::RecipientJournalFold::Scope::WhileSending, &failure));
            EXPECT_EQ(archiveField(identifier, u"RecipientsFailed"_s), QString());
            clock.advanceMilliseconds(500);
            ASSERT_TRUE(bookkeeper.fold(App::DBMailArchive(), App::DBUserProfiles(),
                                        storage::RecipientJournalFold::Scope::WhileSending, &failure));
            EXPECT_EQ(archiveField(identifier, u"RecipientsFailed"_s), u"r99@zelt.test|"_s);
        }
        ASSERT_TRUE(fold()); // the next case starts with nothing waiting
        EXPECT_EQ(journalRows(), 0);
    }
}

TEST(RecipientColumn, entriesAreTheTerminatedNonEmptyPieces)
{
    // Only non-empty pieces ended by '|' are entries: the empty piece between the two bars and the
    // unterminated c are dropped.
    EXPECT_EQ(storage::recipientColumnEntries(u"a|b||c"_s), (QStringList{u"a"_s, u"b"_s}));
    // The count for the same text is 3, one more than its entries.
    EXPECT_EQ(storage::recipientColumnCount(u"a|b||c"_s), 3);
    EXPECT_TRUE(storage::recipientColumnEntries(QString()).isEmpty());
}

} // namespace
} // namespace zelt::test
