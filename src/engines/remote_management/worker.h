#pragma once

// The worker of a remote-management run, split by stage over intake.cpp and sending.cpp. Internal to
// the engine; the entry point is runRemoteManagementWorker() (remote_management_worker.h).

#include "engines/delivery_outcome.h"
#include "engines/remote_management/remote_management_worker.h"
#include "platform/mail/smtp_queue_sender.h"
#include "platform/shared_dictionary.h"
#include "storage/database_set.h"
#include "storage/recipient_journal.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSet>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace zelt::platform::mail {
class Pop3Client;
struct MailContent;
}

namespace zelt::engines::remote_management {

class MailboxReader;

class RemoteManagementRun;

// The counters of the command mails an intake carries out (remote/command_mail_data.h): raised as each mail
// is handled, they count only while the intake's writes stand.
const QStringList &intakeCounters();

// "<routine>: DB engine error... <code>: <message>".
QString databaseErrorText(const QString &routine, const sql::Connection &connection);

class Worker
{
public:
    Worker(RemoteManagementRun &run, const RemoteManagementOptions &options);
    ~Worker();

    void run();

private:
    // ---- The intake (intake.cpp).
    bool intake();
    // The check made before every step of the intake: no network ends the run with 94, a cancel request
    // with 99; false when the run has ended.
    bool intakeCheck();
    // What this intake did, for the hand-over committed with the profiles.
    struct IntakeLedger
    {
        QStringList mails;     // digests of the handled mails
        QStringList replies;   // identifiers of the queued replies
        QStringList returned;  // addresses named in returned mails
    };
    // The hand-over of an earlier intake whose later steps failed: the replies it holds that the queue
    // lacks are queued (committed), and the digests of its mails go into *handled. False when the run
    // has ended.
    bool recoverHandOver(QSet<QString> *handled);
    // Carries out one fetched mail; false when the run has ended (the intake was abandoned).
    bool handleMail(platform::mail::Pop3Client &pop3, const platform::mail::MailContent &content,
                    IntakeLedger &ledger);
    // Ends the reading of the mailbox (the call under way first), so the client is this thread's again.
    void stopReading();
    // The end of the intake: the profiles with the hand-over, then the reply queue, then QUIT and the
    // settling of the hand-over; or roll back and RSET when the first commit cannot be made.
    bool endIntake(platform::mail::Pop3Client &pop3, const IntakeLedger &ledger);
    // Writes the ledger into the hand-over, inside the profiles' transaction.
    void recordHandOver(const IntakeLedger &ledger);
    // After QUIT: the returned mails' deliverability steps and the end of the hand-over, in one commit.
    bool settleHandOver();
    // A failed POP3 call: its server-error or disconnection event (94), or 99 when it was cut off by a
    // cancel; the intake's writes are rolled back unless keepWrites, and the session ends without QUIT.
    bool pop3Failure(platform::mail::Pop3Client &pop3, bool keepWrites = false);
    // A database error met while a mail was handled: logged and shown, both connections rolled back,
    // RSET, the session ended without QUIT, 93.
    bool intakeDatabaseFailure(platform::mail::Pop3Client &pop3, const QString &reason);
    // Ends an intake the run left with 94 or 99: its writes are rolled back, the session cut.
    bool abandonIntake(platform::mail::Pop3Client &pop3);
    // Rolls back the intake's writes; its counters go back to 0 and the run record notes that the command
    // mails stay in the mailbox (CommandMailsLeftFlag).
    void rollBackIntake();

    // ---- Preparing the sending phase and sending (sending.cpp).
    bool prepareSending();
    bool deliverReplies();
    bool deliverScheduledMailings();
    // Delivers one scheduled mailing; false when the run has ended. A mailing that cannot be read is
    // skipped and left as it was.
    bool deliverScheduledMailing(const QString &identifier);

    // A message handed to the SMTP connection: what the phase knows it by (a reply's identifier, a
    // recipient's address) and the addresses it goes to.
    struct UnderWay
    {
        QString key;
        QStringList recipients;
    };
    // The next message of a phase, or false when there is none or the run has ended.
    using NextMessage = std::function<bool(platform::mail::SmtpMessage *message, QString *key)>;
    // Books the server's answer (accepted or refused) to a message; false ends the phase at once.
    using MessageAnswered = std::function<bool(const UnderWay &message, const platform::mail::SmtpOutcome &)>;
    // Sends a phase's messages over one SMTP connection, opened with the first message and closed with
    // QUIT at the end, and books each answer in the order the messages went out, before the end of a later
    // message's data goes out. A reply out of step with the commands ends the connection like any failure
    // of it (Error), and a message whose answer is in doubt is not booked. False when the run has ended.
    bool sendMessages(const NextMessage &next, const MessageAnswered &answered);

    // Events of the SMTP connection. Each runs on this thread in the order the connection reports.
    void ConnectionEstablished();
    // Before every message: a cancel request ends the run with 99, a failed connection with 94; false
    // when the run has ended.
    bool SendProgress();
    // A connection failure: 99 when cut off by a cancel, else 94 with "SMTPStatus" -1 and a log line that
    // names the command and the reply when the server's replies were out of step.
    void Error(platform::mail::MailError error, const QString &errorText);
    bool replySent(const QString &identifier);
    bool replyRefused(const QString &identifier);
    bool recipientAnswered(const QString &address, bool accepted);
    void mailSent();

    // Folds the journal of answered messages into the archive rows and the scores; false after a
    // database error.
    bool fold(storage::RecipientJournalFold::Scope scope = storage::RecipientJournalFold::Scope::Complete);
    bool databaseFailure(const QString &routine, sql::Connection &connection);
    // Logs and shows a failure of the journal file and ends the run with a database error.
    bool journalFailure(const QString &reason);
    void adjustCounter(const QString &key, qint64 delta);

    RemoteManagementRun &m_run;
    // A copy: the worker may outlive the engine that started it.
    const RemoteManagementOptions m_options;
    platform::SharedDictionary &m_record;
    storage::DatabaseSet m_databases;
    // The local date and time the run began: the queueing time of its error notifications and the
    // present time of its generation of scheduled mailings.
    QDateTime m_runStart;
    // Archive identifiers of the scheduled mailings still to deliver; taken from the end.
    QStringList m_scheduledMailings;

    // Reads the mailbox during the intake.
    std::unique_ptr<MailboxReader> m_reader;
    // What the server said to the replies and the scheduled mailings' messages it refused.
    ServerRefusals m_refusals;
    // The scheduled mailing being delivered, its journal and the next journal row number.
    QString m_mailing;
    qint64 m_nextSequence = -1;
    storage::RecipientJournalWriter m_journal;
    storage::RecipientJournalFold m_fold;
    QElapsedTimer m_sinceFold;
};

} // namespace zelt::engines::remote_management
