#include "engines/engine_registry.h"
#include "engines/mail_servers.h"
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
}

bool Worker::abandonIntake(Pop3Client &pop3)
{
    rollBackIntake();
    pop3.abort();
    return false;
}

bool Worker::pop3Failure(Pop3Client &pop3, bool keepWrites)
{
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
            MyLog::AddEntry(kError,
                            QStringLiteral("WMain.SocketReceiveMailsRemoteManagement.Disconnected: An "
                                           "unspecified network error occurred."),
                            false);
            logCredentialsNotSent(QStringLiteral("WMain.SocketReceiveMailsRemoteManagement.Disconnected"),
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

    // LoginSuccessful, then the message count.
    if (!pop3.login())
        return pop3Failure(pop3);
    m_record.set(Key::POPStatus, kPopLoggedIn);
    const std::optional<platform::mail::Pop3Stat> stat = pop3.stat();
    if (!stat)
        return pop3Failure(pop3);
    m_record.set(Key::InboxTotalMessages, stat->count);

    // Each mail is handled as soon as its head and first 50 lines are read, in mailbox order: the
    // outcome is that of reading them all first, and only one mail is held in memory at a time.
    QStringList returnedMails;
    for (int number = 1; number <= stat->count; ++number) {
        if (!intakeCheck())
            return abandonIntake(pop3);
        const std::optional<QByteArray> top = pop3.top(number, 50);
        if (!top)
            return pop3Failure(pop3);
        if (!handleMail(pop3, *top, number, returnedMails))
            return false;
    }
    if (!endIntake(pop3))
        return false;

    // After the intake is committed and the mails are gone, not inside the intake's transaction.
    for (const QString &address : std::as_const(returnedMails))
        Mails::AdjustDeliverabilityRate(m_databases.userProfiles(), address, Mails::kDeliverabilityReturned);
    return true;
}

bool Worker::handleMail(Pop3Client &pop3, const QByteArray &raw, int number, QStringList &returnedMails)
{
    m_record.set(Key::InboxMessagesProcessed, number);
    const platform::mail::MailContent content = platform::mail::MailReader::read(raw);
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
            returnedMails.append(data.value(key::Recipient).toString());
        }
        if (result == RemoteManagement::CommandMailTaskResult::DatabaseError)
            return intakeDatabaseFailure(pop3, databaseError);
    }

    // Every fetched mail leaves the mailbox, refused and unknown ones included.
    if (!pop3.dele(number))
        return pop3Failure(pop3);
    return true;
}

bool Worker::endIntake(Pop3Client &pop3)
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
    if (errors.isEmpty() && !profiles.commit()) {
        errors.append(databaseErrorText(kRunRoutine, profiles));
    } else if (errors.isEmpty() && !archive.commit()) {
        // The profiles are committed already; the mails stay on the server, so the next run handles them
        // again and queues their replies anew.
        errors.append(databaseErrorText(kRunRoutine, archive));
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

    // QUIT: the server now deletes every marked mail. Refused, the mails stay although the intake is
    // committed.
    if (!pop3.quit())
        return pop3Failure(pop3, true);
    return true;
}

} // namespace zelt::engines::remote_management
