/*
 * Provides the test fixture for remote-management runs. RemoteHarness connects an engine to its
 * poller through hooks that log each main-window request into calls and hand back the recording
 * view and the shared scheduler dictionary. It drives a run by ticking the poller until the
 * engine's current run reports finished, and reads counters back from the engine's communication
 * dictionary. RemoteManagementTest adds config defaults after the base database setup, points the
 * mail settings at servers and builds raw command mails. It also reads and writes the archive,
 * profile, scheduler and list databases directly, so tests can seed state and check it.
 */
#include "remote_fixture.h"

#include "engines/remote_management/remote_management_keys.h"
#include "platform/app_state.h"
#include "storage/databases.h"
#include "storage/sql/connection.h"

using namespace Qt::StringLiterals;
using namespace zelt::engines::remote_management;

namespace zelt::test {

// The hooks are built by a lambda that is called at once. Its callbacks capture this, so they
// reach view, calls and scheduler. The poller is built after engine and receives it.
RemoteHarness::RemoteHarness(RemoteManagementOptions options)
    : engine(options), poller(engine, [this] {
          RemoteManagementPollerHooks h;
          h.createWindow = [this](bool automatic) {
              // The entry tells whether the window was opened automatically or manually, so tests
              // can check which path the poller took.
              calls.append(automatic ? u"createWindow(automatic)"_s : u"createWindow(manual)"_s);
          };
          h.view = [this] { return &view; };
          h.refreshLists = [this] { calls.append(u"refreshLists"_s); };
          h.enableStartButton = [this] { calls.append(u"enableStartButton"_s); };
          h.startPageStatistics = [this] { calls.append(u"startPageStatistics"_s); };
          h.disableTimer = [this] { calls.append(u"disableTimer"_s); };
          h.enableScheduler = [this] { calls.append(u"enableScheduler"_s); };
          h.schedulerCommunication = [this] { return scheduler; };
          return h;
      }())
{}

bool RemoteHarness::runToEnd(int timeoutMs)
{
    // When the engine refuses to start, this returns false at once and the poller is never ticked.
    if (!engine.StartRun(RunOrigin::StartPage))
        return false;
    return finish(timeoutMs);
}

bool RemoteHarness::finish(int timeoutMs)
{
    // The poller advances only here, one tick per check. The run counts as ended only once a
    // current run exists and reports finished.
    return waitUntil(
        [this] {
            poller.tick();
            return engine.currentRun() && engine.currentRun()->isFinished();
        },
        timeoutMs);
}

int RemoteHarness::status() const
{
    // The status is stored under Key::Status like any other counter and narrowed from 64 bits to
    // int.
    return int(value(Key::Status));
}

qint64 RemoteHarness::value(const QString &key) const
{
    return engine.ThreadRemoteManagementCommunication()->integer(key);
}

bool RemoteHarness::has(const QString &key) const
{
    return engine.ThreadRemoteManagementCommunication()->contains(key);
}

void RemoteManagementTest::SetUp()
{
    EngineDatabaseTest::SetUp();
    platform::SharedDictionary &config = App::ConfigDetails();
    // These run after the base SetUp, so they override any value it wrote for the same keys.
    config.set(u"RemoteListActionAuthenticationPeriod"_s, 1);
    config.set(u"SafeErrorMessagesOnly"_s, false);
    config.set(u"ForwardAllMails"_s, false);
    config.set(u"ScheduledRedidazaStatus"_s, false);
}

void RemoteManagementTest::useServers(const QString &host, int pop3Port, int smtpPort, const QString &user,
                                      const QString &password)
{
    platform::SharedDictionary &config = App::ConfigDetails();
    config.set(u"POPServerAddress"_s, host);
    config.set(u"POPPort"_s, QString::number(pop3Port));
    // Connection method and authentication type 0 are the plain settings. Ports are stored as
    // decimal strings.
    config.set(u"POPConnectionMethod"_s, 0);
    config.set(u"POPAuthenticationType"_s, 0);
    config.set(u"POPUserName"_s, user);
    config.set(u"POPPassword"_s, password);
    config.set(u"SMTPServerAddress"_s, host);
    config.set(u"SMTPPort"_s, QString::number(smtpPort));
    config.set(u"SMTPConnectionMethod"_s, 0);
    // SMTP credentials are emptied, so only POP3 logs in with the given user.
    config.set(u"SMTPUserName"_s, QString());
    config.set(u"SMTPPassword"_s, QString());
}

QByteArray RemoteManagementTest::commandMail(const QString &from, const QString &subject, const QString &body)
{
    // The Message-ID comes from the hash of subject plus sender, so two mails with the same sender
    // and subject share one ID. An empty body becomes "Please.".
    return "From: " + from.toUtf8() + "\r\nTo: system@zelt.test\r\nSubject: " + subject.toUtf8() +
           "\r\nMessage-ID: <" + QByteArray::number(qHash(subject + from)) +
           "@zelt.test>\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\n" +
           (body.isEmpty() ? QByteArray("Please.\r\n") : body.toUtf8());
}

QString RemoteManagementTest::subscriptionSubject(const QString &list)
{
    return u"Action:*RequestSubscription**List:*"_s + list + u"**Language:*English*"_s;
}

QList<QueueRow> RemoteManagementTest::queue()
{
    QList<QueueRow> rows;
    sql::RecordSet set = App::DBMailArchive().select(
        u"SELECT Identifier, RawMessage, AdditionDate FROM CommandMails ORDER BY rowid"_s);
    for (; !set.eof(); set.next())
        rows.append({set.field(u"Identifier"_s), set.field(u"RawMessage"_s), set.field(u"AdditionDate"_s)});
    return rows;
}

void RemoteManagementTest::addQueueRow(const QString &identifier, const QByteArray &raw,
                                       const QString &additionDate)
{
    sql::Connection &archive = App::DBMailArchive();
    // The raw bytes are stored as text decoded from UTF-8. On failure the ASSERT returns from this
    // void helper and skips the commit.
    ASSERT_TRUE(archive.insertRecord(u"CommandMails"_s, {{u"Identifier"_s, identifier},
                                                         {u"RawMessage"_s, QString::fromUtf8(raw)},
                                                         {u"AdditionDate"_s, additionDate}}));
    ASSERT_TRUE(archive.commit());
}

QString RemoteManagementTest::subscriptions(const QString &address)
{
    sql::RecordSet row = App::DBUserProfiles().select(
        u"SELECT SubscribedLists FROM UserProfiles WHERE EMailAddress = ?"_s, {address});
    return row.field(u"SubscribedLists"_s);
}

qint64 RemoteManagementTest::profileCount()
{
    return App::DBUserProfiles().count(u"SELECT COUNT(*) FROM UserProfiles"_s);
}

QString RemoteManagementTest::statistics(const QString &column)
{
    // The column name comes from the test itself.
    sql::RecordSet row = App::DBScheduler().select(u"SELECT "_s + column + u" FROM Statistics"_s);
    return row.field(column);
}

void RemoteManagementTest::setColumn(const QString &table, const QString &column, const QString &value)
{
    // Any name other than Lists, Languages or Statistics falls through to the user-profiles
    // connection.
    sql::Connection *connection = table == u"Lists"_s        ? &App::DBMailingLists()
                                  : table == u"Languages"_s  ? &App::DBMailingLanguages()
                                  : table == u"Statistics"_s ? &App::DBScheduler()
                                                             : &App::DBUserProfiles();
    // There is no WHERE clause, so every row of the table gets the value. The commit makes the
    // change visible to the engine's own connections.
    ASSERT_TRUE(connection->execute(u"UPDATE "_s + table + u" SET "_s + column + u" = ?"_s, {value}));
    ASSERT_TRUE(connection->commit());
}

} // namespace zelt::test
