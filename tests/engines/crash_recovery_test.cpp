// A send killed with SIGKILL in the middle: after start-up recovery the archive row is "PAUSED", every
// address the server accepted is recorded as succeeded (but at most the message in flight), none is
// lost, every score moved exactly once, and a resume delivers only the rest.

#include "engine_fixture.h"
#include "send_test_support.h"
#include "test_peers.h"

#include "engines/send_mailing/send_mailing_keys.h"
#include "platform/app_state.h"
#include "storage/databases.h"
#include "storage/recipient_journal.h"
#include "storage/sql/connection.h"

#include <QFile>
#include <QProcess>
#include <QSet>

#include <csignal>

using namespace Qt::StringLiterals;
using namespace zelt::engines::send_mailing;

namespace zelt::test {
namespace {

constexpr int kRecipients = 5000;

// Recipient addresses in the order the server accepted their messages, from the peer's journal.
QStringList acceptedByServer(const TestPeers &peers)
{
    QFile journal(peers.smtpJournal);
    QStringList accepted;
    if (!journal.open(QIODevice::ReadOnly))
        return accepted;
    for (const QByteArray &line : journal.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() == 3)
            accepted.append(QString::fromUtf8(fields.at(1)));
    }
    return accepted;
}

class CrashRecoveryTest : public EngineDatabaseTest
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
        // Every tenth recipient is refused by the peer; every score starts at 50.
        sql::Connection &profiles = App::DBUserProfiles();
        for (int i = 0; i < kRecipients; ++i) {
            const QString address =
                (i % 10 == 9 ? u"reject%1@zelt.test"_s : u"member%1@zelt.test"_s).arg(i, 4, 10, QChar(u'0'));
            all.append(address);
            ASSERT_TRUE(profiles.insertRecord(u"UserProfiles"_s, {{u"EMailAddress"_s, address},
                                                                  {u"FirstName"_s, u"M%1"_s.arg(i)},
                                                                  {u"Language"_s, u"English"_s},
                                                                  {u"SubscribedLists"_s, entry(u"Big"_s)},
                                                                  {u"ProfileStatus"_s, u"OK"_s},
                                                                  {u"Deliverability"_s, u"50"_s}}));
        }
        ASSERT_TRUE(profiles.commit());
    }

    const TestPeers *peers = nullptr;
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
    ASSERT_TRUE(waitUntil([&] { return acceptedByServer(*peers).size() >= 1500; }, 120000))
        << "accepted so far: " << acceptedByServer(*peers).size();
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(10000));
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);

    ASSERT_TRUE(Databases::RecoverInterruptedMailings()) << logText().toStdString();
    EXPECT_EQ(archiveField(identifier, u"RedidazAtatus"_s), u"PAUSED"_s);
    const QStringList accepted = acceptedByServer(*peers);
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
    for (const QString &address : acceptedByServer(*peers))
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

} // namespace
} // namespace zelt::test
