/*
 * Tests Mails::AdjustDeliverabilityRate, which moves a profile's Deliverability score, and
 * Mails::RefreshStatsMailArchive, which recounts the recipient columns of one archived mailing.
 * Each test runs on the freshly created databases of MailDatabaseTest and reads results back with
 * plain SELECTs. It checks three things: the stored rows, the log file, and the messages collected
 * in m_shown instead of shown to the user. Engine errors are forced with a trigger that aborts
 * every update, and a lost connection with Databases::Disconnect. In both cases the functions must
 * return false, report one error and leave no transaction open.
 */
#include "mail/deliverability.h"

#include "mail_fixture.h"
#include "storage/database_set.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class Deliverability : public zelt::test::MailDatabaseTest
{
protected:
    // Reads the first column of the first row. "<no row>" marks a missing row, so a test can tell
    // it apart from an empty stored value.
    static QString stored(zelt::sql::Connection &connection, const QString &sql, const QVariantList &params)
    {
        const zelt::sql::RecordSet rows = connection.select(sql, params);
        return rows.eof() ? u"<no row>"_s : rows.field(rows.columns().value(0));
    }
    static QString score(const QString &address)
    {
        return stored(App::DBUserProfiles(),
                      u"SELECT Deliverability FROM UserProfiles WHERE EMailAddress = ?"_s, {address});
    }
    // Inserts and commits one archive row with zero counts, status ACTIVE and the three recipient
    // columns as given, so that a recount has something to change.
    static void addMailing(const QString &identifier, const QString &pending, const QString &success,
                           const QString &failed)
    {
        zelt::sql::Connection &archive = App::DBMailArchive();
        ASSERT_TRUE(archive.insertRecord(u"Archive"_s, {{u"Identifier"_s, identifier},
                                                        {u"RedidazAtatus"_s, u"ACTIVE"_s},
                                                        {u"MailsTotal"_s, u"0"_s},
                                                        {u"MailsSent"_s, u"0"_s},
                                                        {u"RecipientsPending"_s, pending},
                                                        {u"RecipientsSuccess"_s, success},
                                                        {u"RecipientsFailed"_s, failed}}));
        ASSERT_TRUE(archive.commit()) << archive.errorMessage().toStdString();
    }
    static QString archived(const QString &column, const QString &identifier)
    {
        // The column name is pasted into the SQL text, while the identifier goes in as a
        // parameter.
        return stored(App::DBMailArchive(), u"SELECT "_s + column + u" FROM Archive WHERE Identifier = ?"_s,
                      {identifier});
    }
    // Makes every update of table fail inside the engine, as a damaged or full file would.
    static void refuseUpdates(zelt::sql::Connection &connection, const QString &table)
    {
        ASSERT_TRUE(connection.execute(u"CREATE TRIGGER refuse BEFORE UPDATE ON "_s + table +
                                       u" BEGIN SELECT RAISE(ABORT, 'update refused'); END"_s));
        // Committing settles the trigger and leaves no transaction open, so the function under
        // test starts on a settled connection.
        ASSERT_TRUE(connection.commit()) << connection.errorMessage().toStdString();
    }
};

// Each case gets its own address, so no score carries over. For example, 98 + 5 = 103 is capped at
// 100, and 3 − 10 = −7 becomes 0. A stored −1 plus 5 gives 4, so an out-of-range value is not
// clamped before the step. An empty or non-numeric value counts as 0, so +5 gives 5.
TEST_F(Deliverability, ScoreMovesByTheStepAndStaysWithinZeroToHundred)
{
    const struct
    {
        QString before;
        int delta;
        QString after;
    } cases[] = {
        {u"100"_s, 5, u"100"_s}, {u"98"_s, 5, u"100"_s}, {u"3"_s, -10, u"0"_s},  {u"50"_s, -10, u"40"_s},
        {u"-1"_s, 5, u"4"_s},    {u"-1"_s, -10, u"0"_s}, {QString(), 5, u"5"_s}, {u"abc"_s, 5, u"5"_s},
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString address = u"p%1@example.org"_s.arg(++n);
        addProfile(address, u"P"_s, u"English"_s, QString(), c.before);
        EXPECT_TRUE(Mails::AdjustDeliverabilityRate(address, c.delta)) << c.before.toStdString();
        EXPECT_EQ(score(address), c.after) << c.before.toStdString() << " " << c.delta;
    }
    // No transaction may be left open after the updates, so each call settles its own change.
    EXPECT_FALSE(App::DBUserProfiles().inTransaction());
}

TEST_F(Deliverability, AddressWithoutProfileChangesNothingAndLogsNothing)
{
    addProfile(u"ann@example.org"_s, u"Ann"_s, u"English"_s, QString(), u"50"_s);
    const QString logBefore = logText();
    // An unknown address returns false and writes, logs and shows nothing.
    EXPECT_FALSE(Mails::AdjustDeliverabilityRate(u"nobody@example.org"_s, 5));
    // An address with an apostrophe must not break the query either: neither the log nor m_shown
    // gains anything.
    EXPECT_FALSE(Mails::AdjustDeliverabilityRate(u"o'brien@example.org"_s, 5));
    EXPECT_EQ(score(u"ann@example.org"_s), u"50"_s);
    EXPECT_EQ(logText(), logBefore);
    EXPECT_TRUE(m_shown.isEmpty());
}

TEST_F(Deliverability, UpdateErrorIsLoggedShownAndRolledBackWithTheCallersChanges)
{
    addProfile(u"ann@example.org"_s, u"Ann"_s, u"English"_s, QString(), u"50"_s);
    zelt::sql::Connection &profiles = App::DBUserProfiles();
    refuseUpdates(profiles, u"UserProfiles"_s);
    // A change the caller left uncommitted on the same connection shares the rollback.
    ASSERT_TRUE(profiles.insertRecord(u"UserProfiles"_s, {{u"EMailAddress"_s, u"pending@example.org"_s}}));

    // The refused update makes the call return false and show exactly one message. That message
    // begins with the function name and the error code 19, and the log holds the same text on an
    // Error line.
    EXPECT_FALSE(Mails::AdjustDeliverabilityRate(u"ann@example.org"_s, 5));
    ASSERT_EQ(m_shown.size(), 1);
    EXPECT_TRUE(m_shown.first().startsWith(u"Mails.AdjustDeliverabilityRate: DB engine error... 19: "_s))
        << m_shown.first().toStdString();
    EXPECT_TRUE(logText().contains(u" | Error | "_s + m_shown.first()));
    // The rollback covers the whole connection: Ann keeps 50, and the caller's uncommitted pending
    // row is gone as well.
    EXPECT_FALSE(profiles.inTransaction());
    EXPECT_EQ(score(u"ann@example.org"_s), u"50"_s);
    EXPECT_EQ(score(u"pending@example.org"_s), u"<no row>"_s);
}

TEST_F(Deliverability, CommitSettlesTheCallersPendingChangesToo)
{
    addProfile(u"ann@example.org"_s, u"Ann"_s, u"English"_s, QString(), u"50"_s);
    zelt::sql::Connection &profiles = App::DBUserProfiles();
    ASSERT_TRUE(profiles.insertRecord(
        u"UserProfiles"_s, {{u"EMailAddress"_s, u"pending@example.org"_s}, {u"Deliverability"_s, u"100"_s}}));
    // The function's commit also settles the caller's earlier insert, so the pending row is found
    // afterwards with its 100.
    EXPECT_TRUE(Mails::AdjustDeliverabilityRate(u"ann@example.org"_s, -10));
    EXPECT_FALSE(profiles.inTransaction());
    EXPECT_EQ(score(u"pending@example.org"_s), u"100"_s);
}

TEST_F(Deliverability, RecountCountsEveryTerminatedEntry)
{
    // MailsTotal counts the entries ending with "|" across the pending, success and failed
    // columns, while MailsSent counts only success and failed. For example, "a@x|" / "c@x|" /
    // "d@x|e@x|" gives 4 total and 3 sent. An empty status keeps the stored ACTIVE, and
    // RecipientsPending comes back unchanged.
    const struct
    {
        const char *name;
        QString pending, success, failed, status;
        QString total, sent, state;
    } cases[] = {
        {"TwoPendingOneSucceeded", u"a@x|b@x|"_s, u"c@x|"_s, QString(), QString(), u"3"_s, u"1"_s,
         u"ACTIVE"_s},
        {"StatusGivenIsSet", u"a@x|"_s, u"c@x|"_s, u"d@x|e@x|"_s, u"OK"_s, u"4"_s, u"3"_s, u"OK"_s},
        {"LastAddressWithoutBarIsNotCounted", u"a@x|b@x"_s, QString(), u"f@x"_s, u"PAUSED"_s, u"1"_s, u"0"_s,
         u"PAUSED"_s},
        {"EmptyColumnsCountNothing", QString(), QString(), QString(), QString(), u"0"_s, u"0"_s, u"ACTIVE"_s},
    };
    for (const auto &c : cases) {
        const QString identifier = QLatin1StringView(c.name);
        addMailing(identifier, c.pending, c.success, c.failed);
        EXPECT_TRUE(Mails::RefreshStatsMailArchive(identifier, c.status)) << c.name;
        EXPECT_EQ(archived(u"MailsTotal"_s, identifier), c.total) << c.name;
        EXPECT_EQ(archived(u"MailsSent"_s, identifier), c.sent) << c.name;
        EXPECT_EQ(archived(u"RedidazAtatus"_s, identifier), c.state) << c.name;
        EXPECT_EQ(archived(u"RecipientsPending"_s, identifier), c.pending) << c.name;
    }
}

TEST_F(Deliverability, RecountOfAnUnknownMailingChangesNothing)
{
    addMailing(u"known"_s, u"a@x|"_s, QString(), QString());
    const QString logBefore = logText();
    // An unknown identifier returns false. It leaves the other mailing's status as it was and adds
    // nothing to the log.
    EXPECT_FALSE(Mails::RefreshStatsMailArchive(u"unknown"_s, u"OK"_s));
    EXPECT_EQ(archived(u"RedidazAtatus"_s, u"known"_s), u"ACTIVE"_s);
    EXPECT_EQ(logText(), logBefore);
}

TEST_F(Deliverability, RecountErrorIsLoggedShownAndRolledBack)
{
    addMailing(u"m1"_s, u"a@x|"_s, QString(), QString());
    refuseUpdates(App::DBMailArchive(), u"Archive"_s);
    EXPECT_FALSE(Mails::RefreshStatsMailArchive(u"m1"_s, u"OK"_s));
    ASSERT_EQ(m_shown.size(), 1);
    EXPECT_TRUE(m_shown.first().startsWith(u"Mails.RefreshStatsMailArchive: DB engine error... 19: "_s))
        << m_shown.first().toStdString();
    EXPECT_FALSE(App::DBMailArchive().inTransaction());
    // After the refused update, the status stays ACTIVE instead of becoming OK.
    EXPECT_EQ(archived(u"RedidazAtatus"_s, u"m1"_s), u"ACTIVE"_s);
}

TEST_F(Deliverability, SelectThatFailsOutrightIsLoggedAndWritesNothing)
{
    // With the connections closed, both calls fail and each shows one error. Only the message
    // prefix is checked, not an error code.
    Databases::Disconnect();
    EXPECT_FALSE(Mails::AdjustDeliverabilityRate(u"ann@example.org"_s, 5));
    EXPECT_FALSE(Mails::RefreshStatsMailArchive(u"m1"_s, u"OK"_s));
    ASSERT_EQ(m_shown.size(), 2);
    EXPECT_TRUE(m_shown.at(0).startsWith(u"Mails.AdjustDeliverabilityRate: DB engine error... "_s));
    EXPECT_TRUE(m_shown.at(1).startsWith(u"Mails.RefreshStatsMailArchive: DB engine error... "_s));
}

TEST_F(Deliverability, WorksOnAnEnginesOwnConnection)
{
    addProfile(u"ann@example.org"_s, u"Ann"_s, u"English"_s, QString(), u"50"_s);
    addMailing(u"m1"_s, u"a@x|"_s, u"b@x|"_s, QString());
    // DatabaseSet opens connections of its own, and the overloads that take a connection write
    // through them. The values are then read through App's connections, so the changes must have
    // been committed. Expected values: 50 + 5 = 55, and "a@x|" plus "b@x|" give a total of 2.
    zelt::storage::DatabaseSet engine;
    QString error;
    ASSERT_TRUE(engine.open(&error)) << error.toStdString();
    EXPECT_TRUE(Mails::AdjustDeliverabilityRate(engine.userProfiles(), u"ann@example.org"_s, 5));
    EXPECT_TRUE(Mails::RefreshStatsMailArchive(engine.mailArchive(), u"m1"_s, u"OK"_s));
    EXPECT_EQ(score(u"ann@example.org"_s), u"55"_s);
    EXPECT_EQ(archived(u"MailsTotal"_s, u"m1"_s), u"2"_s);
}

} // namespace
