#include "engines/engine_registry.h"
#include "engines/mail_servers.h"
#include "engines/remote_management/mailbox_reader.h"
#include "engines/remote_management/remote_management_keys.h"
#include "engines/remote_management/remote_management_run.h"
#include "engines/remote_management/worker.h"
#include "mail/deliverability.h"
#include "platform/app_state.h"
#include "platform/log.h"
#include "platform/mail/mail_reader.h"
#include "platform/mail/message_builder.h"
#include "platform/mail/pop3_client.h"
#include "platform/network_status.h"
#include "remote/command_mail.h"
#include "remote/command_mail_data.h"
#include "remote/tasks/command_mail_tasks.h"
#include "storage/sql/connection.h"
#include "texts/say_threads.h"


#include <QScopeGuard>

namespace zelt::engines::remote_management {
namespace {

using platform::mail::MailError;
using platform::mail::Pop3Client;
using platform::mail::Pop3Security;
using platform::mail::Pop3Server;
namespace key = zelt::remote::key;
namespace kind = zelt::remote::kind;

const QString kError = QStringLiteral("Error");
const QString kRunRoutine = QStringLiteral("WMain.ThreadRemoteManagement.Run");

// Kinds of the hand-over rows.
const QString kHandOverMail = QStringLiteral("Mail");
const QString kHandOverReply = QStringLiteral("Reply");
const QString kHandOverReturned = QStringLiteral("Returned");

Pop3Server pop3Server(const RemoteManagementOptions &options)
{
    return configuredPop3Server(options.connectTimeoutMs, options.ioTimeoutMs);
}

// The POP3 connection counts for the busy test from its first call to its end.
class ConnectionMark
{
public:
    explicit ConnectionMark(EngineMember member) : m_member(member)
    {
        EngineRegistry::instance().setActive(m_member, true);
    }
    ~ConnectionMark() { EngineRegistry::instance().setActive(m_member, false); }

private:
    EngineMember m_member;
};

} // namespace

bool Worker::intakeCheck()
{
    if (m_run.hasEnded())
        return false;
    if (!platform::isNetworkAvailable() || m_record.integer(Key::POPStatus) == kPopFailed) {
        m_run.end(kStatusNetworkError);
        return false;
    }
    if (m_record.boolean(Key::UserCancellationRequest) || m_run.stopRequested()) {
        m_run.end(kStatusCancelled);
        return false;
    }
    return true;
}

void Worker::rollBackIntake()
{
    m_databases.userProfiles().rollback();
    m_databases.mailArchive().rollback();
    // Nothing of the intake was stored and no mail leaves the mailbox: the report counts none of them
    // and says that they wait for the next run.
    for (const QString &counter : intakeCounters())
        m_record.set(counter, 0);
    m_record.set(Key::CommandMailsLeftFlag, true);
}

void Worker::stopReading()
{
    if (m_reader) {
        m_reader->stop();
        m_reader.reset();
    }
}

bool Worker::abandonIntake(Pop3Client &pop3)
{
    stopReading();
    rollBackIntake();
    pop3.abort();
    return false;
}

bool Worker::pop3Failure(Pop3Client &pop3, bool keepWrites)
{
    stopReading();
    if (pop3.lastError() == MailError::Cancelled) {
        m_run.end(kStatusCancelled);
    } else {
        m_record.set(Key::POPStatus, kPopFailed);
        m_run.end(kStatusNetworkError);
        if (!pop3.lastServerError().isEmpty()) {
            MyLog::AddEntry(
                kError,
                QStringLiteral("WMain.SocketReceiveMailsRemoteManagement.ServerError: Mail service "
                               "error... ") +
                    QString::number(int(pop3.lastError())) + QStringLiteral(": ") + pop3.lastServerError(),
                false);
        } else if (pop3.lastError() == MailError::ConnectionClosed) {
            // The server went away in the middle of the intake: waiting for the rest would never end.
            MyLog::AddEntry(kError,
                            QStringLiteral("WMain.SocketReceiveMailsRemoteManagement.Disconnected: The mail "
                                           "server closed the connection before the intake was complete."),
                            false);
        } else {
            // A refused port is named, as on the sending side.
            logConnectionFailure(QStringLiteral("WMain.SocketReceiveMailsRemoteManagement.Disconnected"),
                                 pop3.lastError(), pop3.lastErrorText());
        }
    }
    if (!keepWrites)
        rollBackIntake();
    pop3.abort();
    return false;
}

bool Worker::intakeDatabaseFailure(Pop3Client &pop3, const QString &reason)
{
    MyLog::AddEntry(kError, kRunRoutine + QStringLiteral(": ") + reason, true);
    stopReading();
    rollBackIntake();
    pop3.setStopFlag(nullptr);
    pop3.rset();
    pop3.abort();
    m_run.end(kStatusDatabaseError);
    return false;
}

bool Worker::intake()
{
    if (!intakeCheck())
        return false;
    ConnectionMark connected(EngineMember::SocketReceiveMailsRemoteManagement);
    Pop3Client pop3(pop3Server(m_options));
    pop3.setStopFlag(&m_run.stopFlag());
    // The reader never outlives the client it reads with.
    const auto readerEnds = qScopeGuard([this] { stopReading(); });

    QSet<QString> handledBefore;
    if (!recoverHandOver(&handledBefore))
        return false;

    // LoginSuccessful, then the message count.
    if (!pop3.login())
        return pop3Failure(pop3);
    m_record.set(Key::POPStatus, kPopLoggedIn);
    const std::optional<platform::mail::Pop3Stat> stat = pop3.stat();
    if (!stat)
        return pop3Failure(pop3);
    m_record.set(Key::InboxTotalMessages, stat->count);

    // Each mail is handled as soon as its head and first 50 lines are read, in mailbox order: the
    // outcome is that of reading them all first. The reader fetches and marks the next mails meanwhile,
    // a few at most ahead, so the mailbox's round trips overlap the handling.
    IntakeLedger ledger;
    m_reader = std::make_unique<MailboxReader>(pop3);
    m_reader->start(stat->count);
    ReadMail mail;
    while (m_reader->next(&mail)) {
        if (!intakeCheck())
            return abandonIntake(pop3);
        if (mail.failed)
            return pop3Failure(pop3);
        m_record.set(Key::InboxMessagesProcessed, mail.number);
        // One carried out by an intake whose mails stayed on the server only leaves the mailbox.
        if (handledBefore.contains(mail.digest))
            continue;
        if (!handleMail(pop3, mail.content, ledger))
            return false;
        ledger.mails.append(mail.digest);
    }
    stopReading();
    return endIntake(pop3, ledger);
}

bool Worker::recoverHandOver(QSet<QString> *handled)
{
    sql::Connection &profiles = m_databases.userProfiles();
    sql::Connection &archive = m_databases.mailArchive();
    sql::RecordSet rows =
        profiles.select(QStringLiteral("SELECT Kind,Value,RawMessage,AdditionDate FROM IntakeHandOver"));
    if (profiles.hasError())
        return databaseFailure(kRunRoutine, profiles);
    for (; !rows.eof(); rows.next()) {
        const QString kind = rows.field(QStringLiteral("Kind"));
        const QString value = rows.field(QStringLiteral("Value"));
        if (kind == kHandOverMail) {
            handled->insert(value);
        } else if (kind == kHandOverReply &&
                   !archive.exists(QStringLiteral("SELECT 1 FROM CommandMails WHERE Identifier = ? LIMIT 1"),
                                   {value}) &&
                   !archive.hasError()) {
            archive.insertRecord(QStringLiteral("CommandMails"),
                                 {{QStringLiteral("AdditionDate"), rows.field(QStringLiteral("AdditionDate"))},
                                  {QStringLiteral("Identifier"), value},
                                  {QStringLiteral("RawMessage"), rows.field(QStringLiteral("RawMessage"))}});
        }
    }
    if (archive.hasError() || !archive.commit())
        return databaseFailure(kRunRoutine, archive);
    return true;
}

bool Worker::handleMail(Pop3Client &pop3, const platform::mail::MailContent &content, IntakeLedger &ledger)
{
    QVariantMap data;
    platform::mail::OutgoingMessage reply;
    QString databaseError;

    const RemoteManagement::CommandMailVerdict verdict =
        RemoteManagement::CommandMailGetData(content, data, m_databases, m_record, &databaseError);
    if (verdict == RemoteManagement::CommandMailVerdict::DatabaseError)
        return intakeDatabaseFailure(pop3, databaseError);

    if (verdict == RemoteManagement::CommandMailVerdict::Accepted) {
        RemoteManagement::CommandMailTaskResult result = RemoteManagement::CommandMailTaskResult::Done;
        const QString command = data.value(key::CommandMail).toString();
        if (data.contains(key::ErrorFlag)) {
            const bool silent = data.contains(key::UnsafeErrorFlag) &&
                                App::ConfigDetails().boolean(QStringLiteral("SafeErrorMessagesOnly"));
            if (!silent) {
                // "<.FoundErrors>" of the notification is read from here.
                m_record.set(Key::CurrentCommandMailFoundErrors,
                             data.contains(key::ErrorMessage)
                                 ? data.value(key::ErrorMessage).toString()
                                 : SayThreads::ErrorRemoteManagementUnknownMail());
                result = RemoteManagement::CommandMailQueueReply(
                    RemoteManagement::SystemMail::ErrorNotification, data, m_runStart, reply, m_databases,
                    m_record, &databaseError);
            }
        } else if (command == kind::RequestSubscription) {
            result = RemoteManagement::CommandMailTaskRequestSubscription(
                data, reply, m_databases, m_record, QDateTime::currentDateTime(), &databaseError);
        } else if (command == kind::RequestRemoval1 || command == kind::RequestRemoval2) {
            result = RemoteManagement::CommandMailTaskRequestRemoval(
                data, reply, m_databases, m_record, QDateTime::currentDateTime(), &databaseError);
        } else if (command == kind::OptInRequest) {
            result = RemoteManagement::CommandMailTaskOptInRequest(
                data, reply, m_databases, m_record, QDateTime::currentDateTime(), &databaseError);
        } else if (command == kind::OptOutRequest) {
            result = RemoteManagement::CommandMailTaskOptOutRequest(
                data, reply, m_databases, m_record, QDateTime::currentDateTime(), &databaseError);
        } else if (command == kind::ReturnedMail) {
            ledger.returned.append(data.value(key::Recipient).toString());
        }
        if (result == RemoteManagement::CommandMailTaskResult::DatabaseError)
            return intakeDatabaseFailure(pop3, databaseError);
    }

    // Every fetched mail leaves the mailbox, refused and unknown ones included: the reader has marked it.
    const QString queued = reply.headerValue(QStringLiteral("X-MailerIDTag"));
    if (!queued.isEmpty())
        ledger.replies.append(queued);
    return true;
}

bool Worker::endIntake(Pop3Client &pop3, const IntakeLedger &ledger)
{
    // From here a cancel no longer cuts the session: the commit and the QUIT that deletes the mails
    // belong together.
    pop3.setStopFlag(nullptr);
    sql::Connection &profiles = m_databases.userProfiles();
    sql::Connection &archive = m_databases.mailArchive();

    QStringList errors;
    for (sql::Connection *connection : {&profiles, &archive}) {
        if (connection->hasError())
            errors.append(databaseErrorText(kRunRoutine, *connection));
    }
    // The profile changes and the hand-over of the rest go in one commit; until it is made, nothing of
    // the intake counts.
    if (errors.isEmpty()) {
        recordHandOver(ledger);
        if (archive.hasError())
            errors.append(databaseErrorText(kRunRoutine, archive));
        else if (!profiles.commit())
            errors.append(databaseErrorText(kRunRoutine, profiles));
    }
    if (!errors.isEmpty()) {
        for (const QString &error : std::as_const(errors))
            MyLog::AddEntry(kError, error, true);
        rollBackIntake();
        pop3.rset();
        pop3.abort();
        m_run.end(kStatusDatabaseError);
        return false;
    }

    if (m_options.beforeReplyQueueCommit)
        m_options.beforeReplyQueueCommit(m_databases);
    if (!archive.commit()) {
        // The replies wait in the hand-over and the mails on the server: the next run queues the
        // replies and deletes the mails without carrying them out again.
        MyLog::AddEntry(kError, databaseErrorText(kRunRoutine, archive), true);
        archive.rollback();
        pop3.abort();
        m_run.end(kStatusDatabaseError);
        return false;
    }

    // QUIT: the server now deletes every marked mail. Refused, the mails stay; the hand-over keeps the
    // next run from carrying them out again.
    if (!pop3.quit())
        return pop3Failure(pop3, true);
    return settleHandOver();
}

void Worker::recordHandOver(const IntakeLedger &ledger)
{
    sql::Connection &profiles = m_databases.userProfiles();
    sql::Connection &archive = m_databases.mailArchive();
    const auto add = [&profiles](const QString &kind, const QString &value, const QString &raw = {},
                                 const QString &added = {}) {
        profiles.insertRecord(QStringLiteral("IntakeHandOver"),
                              {{QStringLiteral("Kind"), kind},
                               {QStringLiteral("Value"), value},
                               {QStringLiteral("RawMessage"), raw},
                               {QStringLiteral("AdditionDate"), added}});
    };
    for (const QString &digest : ledger.mails)
        add(kHandOverMail, digest);
    for (const QString &identifier : ledger.replies) {
        // The reply as queued, read back from the queue's own uncommitted transaction.
        const sql::RecordSet row = archive.select(
            QStringLiteral("SELECT RawMessage,AdditionDate FROM CommandMails WHERE Identifier = ? LIMIT 1"),
            {identifier});
        if (!row.eof())
            add(kHandOverReply, identifier, row.field(QStringLiteral("RawMessage")),
                row.field(QStringLiteral("AdditionDate")));
    }
    for (const QString &address : ledger.returned)
        add(kHandOverReturned, address);
}

bool Worker::settleHandOver()
{
    sql::Connection &profiles = m_databases.userProfiles();
    sql::RecordSet returned = profiles.select(
        QStringLiteral("SELECT Value FROM IntakeHandOver WHERE Kind = ?"), {kHandOverReturned});
    for (; !returned.eof(); returned.next())
        Mails::AdjustDeliverabilityRate(profiles, returned.field(QStringLiteral("Value")),
                                        Mails::kDeliverabilityReturned,
                                        Mails::DeliverabilityCommit::CallersTransaction);
    profiles.execute(QStringLiteral("DELETE FROM IntakeHandOver"));
    if (profiles.hasError() || !profiles.commit())
        return databaseFailure(kRunRoutine, profiles);
    return true;
}

} // namespace zelt::engines::remote_management
