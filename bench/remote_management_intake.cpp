// Intake throughput of the remote-management engine: N command mails (a mix of every kind) written
// into the Maildir of the test peers' Dovecot are fetched over POP3, recognised, carried out against
// profiles in encrypted files, their replies queued, the intake committed and the mails deleted with
// QUIT. The clock runs from the start of the run until the worker hands over to the sending phase
// (status 200); sending is not measured (the SMTP setting points at a closed port).
//
//   remote_management_intake [--mails N] [--profiles P] [--rounds R] [--mail-size BYTES]
//
// --mail-size pads every mail's first body lines to about that many bytes, so each TOP reads it whole;
// the run then reports how far the process's peak memory grew during the intake.
//
// Needs the test peers running and ZELT_TEST_PEERS_ENV naming their peers.env:
//   python3 tests/peers/peers.py start BUILD/tests/peers/run
//   ZELT_TEST_PEERS_ENV=BUILD/tests/peers/run/peers.env BUILD/bench/remote_management_intake

#include "process_memory.h"

#include "engines/remote_management/remote_management_engine.h"
#include "engines/remote_management/remote_management_keys.h"
#include "engines/remote_management/remote_management_poller.h"
#include "mail/confirmation_token.h"
#include "platform/app_state.h"
#include "platform/log.h"
#include "storage/databases.h"
#include "storage/sql/connection.h"
#include "temp_home.h"
#include "test_peers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

#include <cstdio>
#include <thread>

using namespace Qt::StringLiterals;
using namespace zelt::engines::remote_management;

namespace {

struct Options
{
    int mails = 5000;
    int profiles = 20000;
    int rounds = 1;
    qint64 mailSize = 0;
};

// The mail with its body's first lines filled up to about size bytes (lines of 64 KiB).
QByteArray padded(QByteArray mail, qint64 size)
{
    const QByteArray line = QByteArray(64 * 1024 - 2, 'p') + "\r\n";
    while (mail.size() + line.size() <= size)
        mail += line;
    return mail;
}

const QString kList = u"Newsletter"_s;
const QString kPendingDate = u"2026-01-10 08:00:00"_s;

QByteArray mail(const QString &from, const QString &subject, const QString &body = u"Please.\r\n"_s)
{
    return "From: " + from.toUtf8() + "\r\nTo: system@zelt.test\r\nSubject: " + subject.toUtf8() +
           "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\n" + body.toUtf8();
}

QString confirmation(const QString &address, const char *action)
{
    const QString word = QString::fromLatin1(action);
    return u"Re: Subscriber:*"_s + address + u"**Action:*"_s + word + u"**List:*"_s + kList + u"**Token:*"_s +
           zelt::mail::confirmationToken(address, kList, word, kPendingDate) + u'*';
}

// Profiles in one transaction: a large base and the subscribers the mails act on.
bool addProfiles(int base, int mails)
{
    zelt::sql::Connection &profiles = App::DBUserProfiles();
    const auto add = [&](const QString &address, const QString &state) {
        profiles.insertRecord(u"UserProfiles"_s,
                              {{u"EMailAddress"_s, address},
                               {u"FirstName"_s, u"Member"_s},
                               {u"Language"_s, u"English"_s},
                               {u"SubscribedLists"_s, kList + u',' + state + u',' + kPendingDate + u'|'},
                               {u"ProfileStatus"_s, u"OK"_s},
                               {u"Deliverability"_s, u"100"_s},
                               {u"AdditionDate"_s, kPendingDate},
                               {u"UpdateDate"_s, kPendingDate}});
    };
    for (int i = 0; i < base; ++i)
        add(u"base%1@members.zelt.test"_s.arg(i), u"OK"_s);
    for (int i = 0; i < mails; ++i) {
        add(u"remove%1@zelt.test"_s.arg(i), u"OK"_s);
        add(u"optin%1@zelt.test"_s.arg(i), u"OPTIN"_s);
        add(u"optout%1@zelt.test"_s.arg(i), u"OPTOUT"_s);
        add(u"bounced%1@zelt.test"_s.arg(i), u"OK"_s);
    }
    return !profiles.hasError() && profiles.commit();
}

// The i-th mail of the mix: 30 % subscriptions, 15 % removals, 15 % opt-in and 10 % opt-out
// confirmations, 15 % returned mails, 15 % mails of no known kind.
QByteArray mixedMail(int i)
{
    switch (i % 20) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
        return mail(u"new%1@zelt.test"_s.arg(i),
                    u"Action:*RequestSubscription**List:*Newsletter**Language:*English*"_s);
    case 6:
    case 7:
    case 8:
        return mail(u"remove%1@zelt.test"_s.arg(i),
                    u"Action:*RequestRemoval**List:*Newsletter**Language:*English*"_s);
    case 9:
    case 10:
    case 11:
        return mail(u"optin%1@zelt.test"_s.arg(i),
                    confirmation(u"optin%1@zelt.test"_s.arg(i), "OptInConfirmation"));
    case 12:
    case 13:
        return mail(u"optout%1@zelt.test"_s.arg(i),
                    confirmation(u"optout%1@zelt.test"_s.arg(i), "OptOutConfirmation"));
    case 14:
    case 15:
    case 16:
        return mail(u"MAILER-DAEMON@mx.zelt.test"_s, u"Undelivered Mail Returned to Sender"_s,
                    u"Could not deliver to bounced%1@zelt.test.\r\n"_s.arg(i));
    default:
        return mail(u"someone%1@zelt.test"_s.arg(i), u"Question about your shop"_s);
    }
}

bool parse(int argc, char **argv, Options &options)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const QByteArray name = argv[i];
        const int value = QByteArray(argv[i + 1]).toInt();
        if (name == "--mails")
            options.mails = value;
        else if (name == "--profiles")
            options.profiles = value;
        else if (name == "--rounds")
            options.rounds = value;
        else if (name == "--mail-size")
            options.mailSize = QByteArray(argv[i + 1]).toLongLong();
        else
            return false;
    }
    return options.mails > 0 && options.rounds > 0;
}

int runRound(const Options &options, const zelt::test::TestPeers &peers)
{
    zelt::test::TempHome home;
    App::ConfigDetails().reset({{u"SystemMailAccountAddress"_s, u"system@zelt.test"_s},
                                {u"AdminEMailAddress"_s, u"admin@zelt.test"_s},
                                {u"POPServerAddress"_s, peers.host},
                                {u"POPPort"_s, QString::number(peers.pop3Port)},
                                {u"POPConnectionMethod"_s, 0},
                                {u"POPUserName"_s, peers.user},
                                {u"POPPassword"_s, peers.password},
                                {u"SMTPServerAddress"_s, u"127.0.0.1"_s},
                                {u"SMTPPort"_s, u"1"_s},
                                {u"SafeErrorMessagesOnly"_s, true},
                                {u"ScheduledRedidazaStatus"_s, false}});
    if (!Databases::Create() || !Databases::Connect() || !addProfiles(options.profiles, options.mails)) {
        std::fprintf(stderr, "could not prepare the databases\n");
        return 1;
    }
    peers.clearMailbox();
    for (int i = 0; i < options.mails; ++i) {
        if (peers.deliver(padded(mixedMail(i), options.mailSize)).isEmpty()) {
            std::fprintf(stderr, "could not deliver mail %d\n", i);
            return 1;
        }
    }

    RemoteManagementEngine engine;
    RemoteManagementPoller poller(engine, {});
    // The peak started anew, so that building the padded mails before the run does not hide what the
    // intake needs.
    const bool peakReset = zelt::bench::resetPeak();
    const qint64 peakBefore = zelt::bench::statusKiB("VmHWM:");
    QElapsedTimer clock;
    clock.start();
    engine.StartRun(RunOrigin::StartPage);
    const auto record = engine.ThreadRemoteManagementCommunication();
    qint64 counted = -1;
    qint64 fetched = -1;
    int status = kStatusIntake;
    while (status == kStatusIntake || status == kStatusScheduledSearch) {
        if (counted < 0 && record->contains(Key::InboxTotalMessages))
            counted = clock.nsecsElapsed();
        if (fetched < 0 && record->contains(Key::InboxMessagesProcessed))
            fetched = clock.nsecsElapsed();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        status = int(record->integer(Key::Status));
    }
    const qint64 handedOver = clock.nsecsElapsed();
    const qint64 peakAfter = zelt::bench::statusKiB("VmHWM:");
    engine.Cancel();
    engine.waitForWorker(60000);
    while (!engine.currentRun()->isFinished())
        poller.tick();

    const qint64 queued = App::DBMailArchive().count(u"SELECT COUNT(*) FROM CommandMails"_s);
    const auto counter = [&](const QString &key) { return static_cast<long long>(record->integer(key)); };
    std::printf(
        "recognised: %lld subscriptions, %lld removals, %lld opt-in and %lld opt-out confirmations, %lld "
        "returned, %lld unknown, %lld security alerts\n",
        counter(u"CommandMailsRequestSubscriptions"_s), counter(u"CommandMailsRequestRemovals"_s),
        counter(u"CommandMailsOptInRequests"_s), counter(u"CommandMailsOptOutRequests"_s),
        counter(u"CommandMailsReturnedMessages"_s), counter(u"CommandMailsUnknownMessages"_s),
        counter(u"SecurityAlerts"_s));
    const double seconds = double(handedOver) / 1e9;
    std::printf(
        "mails %d, profiles %d: intake %.3f s = %.0f mails/s (login and count %.3f s, fetching %.3f s, "
        "handling, commit and QUIT %.3f s); status after the intake %d, replies queued %lld, mails "
        "left in the mailbox %d\n",
        options.mails, options.profiles + 4 * options.mails, seconds, options.mails / seconds,
        double(counted) / 1e9, double(fetched - counted) / 1e9, double(handedOver - fetched) / 1e9, status,
        static_cast<long long>(queued), peers.mailboxCount());
    std::printf("peak memory before the run %lld KiB%s, after the intake %lld KiB: growth %lld KiB\n",
                static_cast<long long>(peakBefore),
                peakReset ? " (peak reset at the start)" : " (peak NOT reset: includes building the mails)",
                static_cast<long long>(peakAfter), static_cast<long long>(peakAfter - peakBefore));
    Databases::Disconnect();
    return status == kStatusIntakeDone || status == kStatusSendingReplies || status == kStatusNetworkError
               ? 0
               : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s [--mails N] [--profiles P] [--rounds R] [--mail-size BYTES]\n", argv[0]);
        return 2;
    }
    const zelt::test::TestPeers *peers = zelt::test::TestPeers::get();
    if (!peers)
        return 2;
    MyLog::setShowHandler([](const QString &) {});
    // Dovecot's plain port offers STLS, which the plain connection method takes.
    qputenv("ZELT_MAIL_CA_FILE", peers->caFile.toUtf8());
    int failures = 0;
    for (int round = 0; round < options.rounds; ++round)
        failures += runRound(options, *peers);
    return failures == 0 ? 0 : 1;
}
