// The settings window's two heavy tools, without the window:
// - restore: a backup generation of six files holding 100,000 profiles copied, checked and copied into
//   the live files by the database engine (both steps run off the GUI thread in the window; here the
//   whole restore is timed);
// - mailbox clean-up: N messages in the test peers' Dovecot deleted one DELE at a time and committed
//   with QUIT, while a 100 ms poller on this thread reads the hand-over state as the window does; the
//   deletion rate and the poller's longest tick are reported.
//
//   settings_tools [--profiles P] [--messages N]
//
// The clean-up needs the test peers running and ZELT_TEST_PEERS_ENV naming their peers.env:
//   python3 tests/peers/peers.py start BUILD/tests/peers/run
//   ZELT_TEST_PEERS_ENV=BUILD/tests/peers/run/peers.env BUILD/bench/settings_tools

#include "engines/settings_mail_tools.h"
#include "platform/app_state.h"
#include "platform/shared_dictionary.h"
#include "storage/backup.h"
#include "storage/databases.h"
#include "storage/restore.h"
#include "storage/sql/connection.h"
#include "temp_home.h"
#include "test_peers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

bool measureRestore(int profiles)
{
    App::ConfigDetails().reset({{u"DatabaseBackupInterval"_s, 1}});
    if (!Databases::Create() || !Databases::Connect())
        return false;
    zelt::sql::Connection &db = App::DBUserProfiles();
    for (int i = 0; i < profiles; ++i)
        db.insertRecord(u"UserProfiles"_s, {{u"EMailAddress"_s, u"member%1@zelt.test"_s.arg(i)},
                                            {u"FirstName"_s, u"Member"_s},
                                            {u"SubscribedLists"_s, u"Newsletter,OK,2026-01-10 08:00:00|"_s},
                                            {u"ProfileStatus"_s, u"OK"_s}});
    if (!db.commit() || !Databases::Backup({}))
        return false;
    QElapsedTimer clock;
    clock.start();
    QString error;
    if (!zelt::storage::prepareRestore(1, {}, &error)) {
        std::printf("restore failed: %s\n", qPrintable(error));
        return false;
    }
    const qint64 prepared = clock.elapsed();
    Databases::Disconnect();
    if (zelt::storage::restorePreparedFiles(1, {}, &error) != zelt::storage::RestoreOutcome::Restored) {
        std::printf("restore failed: %s\n", qPrintable(error));
        return false;
    }
    std::printf("restore of %d profiles: copy and check %.2f s, whole restore %.2f s\n", profiles,
                prepared / 1000.0, clock.elapsed() / 1000.0);
    return true;
}

bool measureCleanup(int messages)
{
    const zelt::test::TestPeers *peers = zelt::test::TestPeers::get();
    if (!peers)
        return false;
    qputenv("ZELT_MAIL_CA_FILE", peers->caFile.toUtf8());
    peers->clearMailbox();
    for (int i = 0; i < messages; ++i)
        peers->deliver("Subject: " + QByteArray::number(i) + "\r\n\r\nbody\r\n");
    zelt::platform::SharedDictionary communication({{u"POPServerAddress"_s, peers->host},
                                                    {u"POPPort"_s, QString::number(peers->pop3Port)},
                                                    {u"POPConnectionMethod"_s, 0},
                                                    {u"POPUserName"_s, peers->user},
                                                    {u"POPPassword"_s, peers->password},
                                                    {u"POPAuthenticationType"_s, 0}});
    std::atomic_bool stop{false};
    QElapsedTimer clock;
    qint64 deletingFrom = -1, longestTickNs = 0;
    QThread *worker = QThread::create([&] { zelt::engines::runMailboxCleanup(communication, stop); });
    QTimer poller;
    poller.setInterval(100);
    QObject::connect(&poller, &QTimer::timeout, [&] {
        QElapsedTimer tick;
        tick.start();
        // What the window's tick does: one snapshot and the caption text.
        const QVariantMap state = communication.snapshot();
        const QString caption = u"Connection established; removing message "_s +
                                QString::number(state.value(u"InboxMessagesLeft"_s).toLongLong()) + u'/' +
                                QString::number(state.value(u"InboxTotalMessages"_s).toLongLong());
        if (state.value(u"Status"_s).toInt() == 110 && deletingFrom < 0)
            deletingFrom = clock.elapsed();
        longestTickNs = std::max(longestTickNs, tick.nsecsElapsed());
        Q_UNUSED(caption);
    });
    QObject::connect(worker, &QThread::finished, qApp, &QCoreApplication::quit);
    clock.start();
    poller.start();
    worker->start();
    QCoreApplication::exec();
    worker->wait();
    const qint64 total = clock.elapsed();
    delete worker;
    const int status = communication.integer(u"Status"_s);
    std::printf("clean-up of %d messages: status %d, %.2f s in all (%.0f deletions/s), left in the mailbox %d, "
                "longest poller tick %.3f ms\n",
                messages, status, total / 1000.0, messages * 1000.0 / std::max<qint64>(1, total),
                peers->mailboxCount(), longestTickNs / 1e6);
    return status == 89;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    int profiles = 100000, messages = 5000;
    const QStringList args = application.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == u"--profiles"_s)
            profiles = args.at(i + 1).toInt();
        else if (args.at(i) == u"--messages"_s)
            messages = args.at(i + 1).toInt();
    }
    zelt::test::TempHome home;
    const bool restored = measureRestore(profiles);
    const bool cleaned = measureCleanup(messages);
    return restored && cleaned ? 0 : 1;
}
