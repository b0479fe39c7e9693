// A send killed with SIGKILL in the middle: after start-up recovery the archive row is "PAUSED", every
// address the server accepted is recorded as succeeded (but at most the message in flight), none is
// lost, every score moved exactly once, and a resume delivers only the rest. A new mailing killed
// before, while or just after its recipients are stored is resumed to every recipient, never taken for
// a mailing already completed.

#include "engine_fixture.h"
#include "send_test_support.h"
#include "test_peers.h"

#include "engines/send_mailing/send_mailing_keys.h"
#include "platform/app_state.h"
#include "storage/databases.h"
#include "storage/recipient_journal.h"
#include "storage/sql/connection.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSet>

#include <algorithm>
#include <csignal>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;
using namespace zelt::engines::send_mailing;

namespace zelt::test {
namespace {

constexpr int kRecipients = 5000;

// Starts a mailing to the list in a child process and kills it with SIGKILL as soon as killNow (asked
// every few milliseconds from the moment the child has stored the mailing's row) says so.
struct KilledStart
{
    QString identifier;
    qint64 killedAfterMs = 0;
    // Whether the row held its recipients when the child died.
    bool recipientsStored = false;
    // What the server accepted from the child.
    QStringList accepted;
};

// Whether the mailing's row holds its recipients.
bool recipientsStored(const QString &identifier)
{
    return App::DBMailArchive().count(
               u"SELECT COUNT(*) FROM Archive WHERE Identifier = ? AND length(RecipientsPending) > 0"_s,
               {identifier}) == 1;
}

KilledStart startAndKill(const TestPeers &peers, const QString &list,
                         const std::function<bool(const QString &identifier, qint64 elapsedMs)> &killNow)
{
    KilledStart killed;
    peers.clearMailbox();
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(ZELT_SEND_CHILD), {peers.host, QString::number(peers.smtpPlainPort), list});
    EXPECT_TRUE(child.waitForReadyRead(60000)) << "the child did not start its mailing";
    killed.identifier = QString::fromUtf8(child.readLine()).trimmed();
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(waitUntil([&] { return killNow(killed.identifier, clock.elapsed()); }, 120000));
    ::kill(pid_t(child.processId()), SIGKILL);
    killed.killedAfterMs = clock.elapsed();
    EXPECT_TRUE(child.waitForFinished(kStateWaitMs));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    killed.recipientsStored = recipientsStored(killed.identifier);
    killed.accepted = peers.acceptedRecipients();
    return killed;
}

// The peer's plain SMTP port as the mail server, and profiles added in one commit.
class PeerSendTest : public EngineDatabaseTest
{
protected:
    void SetUp() override
    {
        EngineDatabaseTest::SetUp();
        peers = TestPeers::get();
        ASSERT_NE(peers, nullptr);
        peers->clearMailbox();
        App::ConfigDetails().set(u"SMTPServerAddress"_s, peers->host);
        App::ConfigDetails().set(u"SMTPPort"_s, QString::number(peers->smtpPlainPort));
    }

    // Adds count English profiles with the score 50, profile i with address(i) subscribed to list(i).
    static void addProfiles(int count, const std::function<QString(int)> &address,
                            const std::function<QString(int)> &list)
    {
        sql::Connection &profiles = App::DBUserProfiles();
        for (int i = 0; i < count; ++i) {
            ASSERT_TRUE(profiles.insertRecord(u"UserProfiles"_s, {{u"EMailAddress"_s, address(i)},
                                                                  {u"FirstName"_s, u"M%1"_s.arg(i)},
                                                                  {u"Language"_s, u"English"_s},
                                                                  {u"SubscribedLists"_s, entry(list(i))},
                                                                  {u"ProfileStatus"_s, u"OK"_s},
                                                                  {u"Deliverability"_s, u"50"_s}}));
        }
        ASSERT_TRUE(profiles.commit());
    }

    const TestPeers *peers = nullptr;
};

class CrashRecoveryTest : public PeerSendTest
{
protected:
    void SetUp() override
    {
        PeerSendTest::SetUp();
        // Every tenth recipient is refused by the peer.
        for (int i = 0; i < kRecipients; ++i)
            all.append(
                (i % 10 == 9 ? u"reject%1@zelt.test"_s : u"member%1@zelt.test"_s).arg(i, 4, 10, QChar(u'0')));
        addProfiles(
            kRecipients, [this](int i) { return all.at(i); }, [](int) { return u"Big"_s; });
    }

    QStringList all;
};

TEST_F(CrashRecoveryTest, aKilledSendLosesNoAnswerAndAResumeDeliversOnlyTheRest)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(ZELT_SEND_CHILD),
                {peers->host, QString::number(peers->smtpPlainPort), u"Big"_s});
    ASSERT_TRUE(child.waitForReadyRead(60000)) << "the child did not start its mailing";
    const QString identifier = QString::fromUtf8(child.readLine()).trimmed();
    ASSERT_FALSE(identifier.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return peers->acceptedRecipients().size() >= 1500; }, 120000))
        << "accepted so far: " << peers->acceptedRecipients().size();
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(kStateWaitMs));
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);

    ASSERT_TRUE(Databases::RecoverInterruptedMailings()) << logText().toStdString();
    EXPECT_EQ(archiveField(identifier, u"RedidazAtatus"_s), u"PAUSED"_s);
    const QStringList accepted = peers->acceptedRecipients();
    ASSERT_LT(accepted.size(), kRecipients) << "the kill came too late to test anything";
    const QStringList success =
        storage::recipientColumnEntries(archiveField(identifier, u"RecipientsSuccess"_s));
    const QStringList failed =
        storage::recipientColumnEntries(archiveField(identifier, u"RecipientsFailed"_s));
    const QStringList pending =
        storage::recipientColumnEntries(archiveField(identifier, u"RecipientsPending"_s));

    // Every recipient stands in exactly one column, once.
    QStringList everyone = success + failed + pending;
    EXPECT_EQ(everyone.size(), kRecipients);
    everyone.sort();
    QStringList expected = all;
    expected.sort();
    EXPECT_EQ(everyone, expected);
    EXPECT_EQ(archiveField(identifier, u"MailsTotal"_s), QString::number(kRecipients));
    EXPECT_EQ(archiveField(identifier, u"MailsSent"_s), QString::number(success.size() + failed.size()));

    // Recorded successes are exactly the server's acceptances, but for at most the message in flight.
    const QSet<QString> acceptedSet(accepted.cbegin(), accepted.cend());
    const QSet<QString> successSet(success.cbegin(), success.cend());
    EXPECT_TRUE(QSet<QString>(successSet).subtract(acceptedSet).isEmpty())
        << "a success the server never saw";
    const QSet<QString> unrecorded =
        QSet<QString>(acceptedSet).subtract(QSet<QString>(success.cbegin(), success.cend()));
    EXPECT_LE(unrecorded.size(), 1);
    for (const QString &address : unrecorded)
        EXPECT_TRUE(pending.contains(address)) << address.toStdString();
    for (const QString &address : failed)
        EXPECT_TRUE(address.startsWith(u"reject"_s)) << address.toStdString();

    // Each recorded answer moved its score once; nothing else moved.
    sql::RecordSet scores =
        App::DBUserProfiles().select(u"SELECT EMailAddress, Deliverability FROM UserProfiles "
                                     u"WHERE SubscribedLists LIKE '%Big,%'"_s);
    const QSet<QString> failedSet(failed.cbegin(), failed.cend());
    int checked = 0;
    for (; !scores.eof(); scores.next(), ++checked) {
        const QString address = scores.field(u"EMailAddress"_s);
        const QString expectedScore = success.contains(address)     ? u"55"_s
                                      : failedSet.contains(address) ? u"40"_s
                                                                    : u"50"_s;
        EXPECT_EQ(scores.field(u"Deliverability"_s), expectedScore) << address.toStdString();
    }
    EXPECT_EQ(checked, kRecipients);

    // The resume sends the pending and the refused addresses, nothing that was delivered.
    SendHarness harness;
    ASSERT_TRUE(harness.engine.ResumeMailing(identifier, QString()));
    ASSERT_TRUE(harness.finish(240000)) << logText().toStdString();
    EXPECT_EQ(harness.value(Key::Status), kStatusAllSent);
    EXPECT_EQ(harness.value(Key::StatsRecipientsTotal), pending.size() + failed.size());
    EXPECT_EQ(archiveField(identifier, u"RedidazAtatus"_s), u"OK"_s);
    EXPECT_EQ(archiveField(identifier, u"RecipientsPending"_s), QString());
    const QStringList finalFailed =
        storage::recipientColumnEntries(archiveField(identifier, u"RecipientsFailed"_s));
    EXPECT_EQ(finalFailed.size(), kRecipients / 10);

    QHash<QString, int> deliveries;
    for (const QString &address : peers->acceptedRecipients())
        ++deliveries[address];
    int twice = 0;
    for (const QString &address : all) {
        if (address.startsWith(u"reject"_s))
            continue;
        EXPECT_GE(deliveries.value(address), 1) << address.toStdString();
        EXPECT_LE(deliveries.value(address), 2) << address.toStdString();
        twice += deliveries.value(address) == 2 ? 1 : 0;
    }
    EXPECT_LE(twice, 1) << "only the message in flight may arrive twice";
}

// A table of 100,000 profiles, of which every twentieth receives the list "Big"; the others are
// subscribed to another list, so choosing the recipients reads the whole table.
class StartKillTest : public PeerSendTest
{
protected:
    static constexpr int kProfiles = 100000;
    static constexpr int kEvery = 20;

    void SetUp() override
    {
        PeerSendTest::SetUp();
        const auto address = [](int i) { return u"person%1@zelt.test"_s.arg(i, 6, 10, QChar(u'0')); };
        for (int i = 0; i < kProfiles; i += kEvery)
            recipients.append(address(i));
        addProfiles(kProfiles, address, [](int i) { return i % kEvery == 0 ? u"Big"_s : u"Other"_s; });
    }

    QStringList recipients;
};

TEST_F(StartKillTest, aNewMailingKilledBeforeWhileOrAfterItsRecipientsAreStoredReachesEveryRecipient)
{
    // First a kill as soon as the recipients are stored, which also says how long storing them takes;
    // then kills spread over that time, from the moment the row exists.
    std::vector<KilledStart> kills;
    kills.push_back(startAndKill(
        *peers, u"Big"_s, [](const QString &identifier, qint64) { return recipientsStored(identifier); }));
    ASSERT_FALSE(HasFailure());
    const qint64 storedAfterMs = kills.front().killedAfterMs;
    for (const double share : {0.0, 0.25, 0.5, 0.75, 0.9, 1.0}) {
        kills.push_back(startAndKill(*peers, u"Big"_s, [&](const QString &, qint64 elapsedMs) {
            return elapsedMs >= qint64(share * double(storedAfterMs));
        }));
        ASSERT_FALSE(HasFailure());
    }
    const auto stored = std::count_if(kills.cbegin(), kills.cend(),
                                      [](const KilledStart &killed) { return killed.recipientsStored; });
    QStringList moments;
    for (const KilledStart &killed : kills)
        moments.append(u"%1 ms (%2)"_s.arg(killed.killedAfterMs)
                           .arg(killed.recipientsStored ? u"stored"_s : u"not stored"_s));
    RecordProperty("kills", moments.join(u", "_s).toStdString());
    ASSERT_GE(stored, 1) << "no kill came after the recipients were stored";
    ASSERT_LT(stored, qsizetype(kills.size())) << "no kill came before the recipients were stored";

    // The next start recovers every mailing as paused; none counts as completed.
    ASSERT_TRUE(Databases::RecoverInterruptedMailings()) << logText().toStdString();
    for (const KilledStart &killed : kills)
        EXPECT_EQ(archiveField(killed.identifier, u"RedidazAtatus"_s), u"PAUSED"_s)
            << "killed after " << killed.killedAfterMs << " ms";

    for (const KilledStart &killed : kills) {
        SCOPED_TRACE(QStringLiteral("killed after %1 ms, recipients %2")
                         .arg(killed.killedAfterMs)
                         .arg(killed.recipientsStored ? u"stored"_s : u"not stored"_s)
                         .toStdString());
        peers->clearMailbox();
        SendHarness harness;
        ASSERT_TRUE(harness.engine.ResumeMailing(killed.identifier, QString()));
        ASSERT_TRUE(harness.finish(240000)) << logText().toStdString();
        EXPECT_EQ(harness.value(Key::Status), kStatusAllSent);
        EXPECT_EQ(archiveField(killed.identifier, u"RedidazAtatus"_s), u"OK"_s);
        EXPECT_EQ(archiveField(killed.identifier, u"MailsTotal"_s), QString::number(recipients.size()));
        EXPECT_EQ(archiveField(killed.identifier, u"MailsSent"_s), QString::number(recipients.size()));
        EXPECT_EQ(archiveField(killed.identifier, u"RecipientsPending"_s), QString());

        // Everybody received it; only a message in flight at the kill may have arrived twice.
        QHash<QString, int> deliveries;
        for (const QString &address : killed.accepted + peers->acceptedRecipients())
            ++deliveries[address];
        QStringList missing, twice, more;
        for (const QString &address : std::as_const(recipients)) {
            const int copies = deliveries.value(address);
            if (copies != 1)
                (copies == 0 ? missing : copies == 2 ? twice : more).append(address);
        }
        EXPECT_EQ(missing.size(), 0) << "never delivered, among them " << missing.value(0).toStdString();
        EXPECT_LE(twice.size(), killed.recipientsStored ? 1 : 0) << twice.join(u' ').toStdString();
        EXPECT_EQ(more, QStringList());
        EXPECT_EQ(deliveries.size(), recipients.size()) << "a message to somebody else";
    }
}

} // namespace
} // namespace zelt::test
