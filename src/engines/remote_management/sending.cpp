/*
 * Carries a run through its sending phases: preparing the list of scheduled mailings, delivering
 * the queued command-mail replies, then delivering each waiting scheduled mailing, with one SMTP
 * session per phase. Each phase feeds a PhaseQueue inside sendMessages(). A "next" callback
 * fetches or builds one message at a time, and an "answered" callback books each server answer in
 * the order the messages went out. Every booking commits at once (a reply row deleted or kept, a
 * recipient answer journalled), and the journalled answers are folded into the archive row from
 * time to time and at the end. Status changes go through the run, so once any step stores an end
 * status, the callbacks stop and later status writes return false.
 */
#include "engines/archive_settlement.h"
#include "engines/delivery_outcome.h"
#include "engines/engine_registry.h"
#include "engines/mail_servers.h"
#include "engines/remote_management/remote_management_keys.h"
#include "engines/remote_management/remote_management_run.h"
#include "engines/remote_management/stored_reply.h"
#include "engines/remote_management/worker.h"
#include "engines/send_mailing/recipients.h"
#include "mail/deliverability.h"
#include "mail/message.h"
#include "platform/app_state.h"
#include "platform/attachment_volume.h"
#include "platform/log.h"
#include "platform/mail/message_builder.h"
#include "platform/paths.h"
#include "platform/ticks.h"
#include "remote/tasks/scheduled_redidaza.h"
#include "storage/attachments.h"
#include "storage/date_time.h"
#include "storage/recipient_journal.h"
#include "storage/sample_rows.h"
#include "storage/sql/connection.h"

#include <QDir>
#include <QFileInfo>

#include <deque>

namespace zelt::engines::remote_management {
namespace {

using platform::mail::SmtpOutcome;

const QString kError = QStringLiteral("Error");
const QString kPollerRoutine = QStringLiteral("WMain.TimerThreadRemoteManagement.Action");
const QString kMessageSentRoutine = QStringLiteral("WMain.SocketSendMailsRemoteManagement.MessageSent");
const QString kServerErrorRoutine = QStringLiteral("WMain.SocketSendMailsRemoteManagement.ServerError");

platform::mail::SmtpServer smtpServer(const RemoteManagementOptions &options)
{
    return configuredSmtpServer(options.connectTimeoutMs, options.ioTimeoutMs);
}

// How long a refused reply is offered again, by RemoteListActionAuthenticationPeriod.
int replyValidityDays()
{
    // Setting 1 (7 days) is also the value used when the key is absent. Any value outside 0 to 3
    // gives 0 days, which puts the cut-off at the present moment.
    switch (App::ConfigDetails().integer(QStringLiteral("RemoteListActionAuthenticationPeriod"), 1)) {
    case 0:
        return 3;
    case 1:
        return 7;
    case 2:
        return 14;
    case 3:
        return 30;
    default:
        return 0;
    }
}

// Characters, as the run report counts them, not UTF-16 units.
qint64 characterCount(const QString &text)
{
    return text.toUcs4().size();
}

// Workspace/ActiveMailing/Attachments, emptied; false when it cannot be had.
bool emptyStagingFolder(const QString &folder)
{
    // ensureFolder() must succeed first; the first entry that cannot be removed stops the emptying
    // and leaves the remaining entries in place.
    if (!platform::ensureFolder(folder))
        return false;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // A symbolic link to a folder is removed as a file, so the folder it points to is left
        // untouched.
        const bool removed = entry.isDir() && !entry.isSymLink()
                                 ? QDir(entry.absoluteFilePath()).removeRecursively()
                                 : QFile::remove(entry.absoluteFilePath());
        if (!removed)
            return false;
    }
    return true;
}

bool isEmptyVolume(const QByteArray &volume)
{
    // An empty volume, or one equal to kEmptyVolume in any letter case, means the mailing has no
    // attachments to unpack.
    return volume.isEmpty() || volume.compare(platform::kEmptyVolume, Qt::CaseInsensitive) == 0;
}

} // namespace

// ---- Preparing the sending phase

bool Worker::prepareSending()
{
    sql::Connection &archive = m_databases.mailArchive();
    // With scheduled mailings switched off, the phase only moves to the intake-done status and
    // m_scheduledMailings stays empty.
    if (App::ConfigDetails().boolean(QStringLiteral("ScheduledRedidazaStatus"), false)) {
        // A false answer means the run has already ended, so the phase stops without touching the
        // scheduler database.
        if (!m_run.setStatus(kStatusScheduledSearch))
            return false;
        sql::Connection &scheduler = m_databases.scheduler();
        sql::RecordSet statistics = scheduler.select(
            QStringLiteral("SELECT LastScheduledRedidazaExecutionDate FROM Statistics LIMIT 1"));
        if (scheduler.hasError())
            return databaseFailure(QStringLiteral("WMain.ThreadRemoteManagement.Run"), scheduler);
        const QString lastText = statistics.eof()
                                     ? QString()
                                     : statistics.field(QStringLiteral("LastScheduledRedidazaExecutionDate"));
        // A missing row or an unreadable date counts as no generation yet.
        const std::optional<QDateTime> last = storage::parseSqlDateTime(lastText);
        // Generation runs when there is no usable date, or when the run started more than a day
        // after it. With the last generation at 08:00 yesterday, a run starting at 08:00 today
        // skips it and one starting at 08:01 runs it.
        if (!last || m_runStart > last->addDays(1)) {
            m_record.set(Key::LookingForScheduledRedidazaFlag, true);
            if (RemoteManagement::ScheduledRedidazaGenerate(m_databases, m_record, m_runStart,
                                                            last ? lastText : storage::kNeverDate) !=
                RemoteManagement::ScheduledRedidazaResult::Completed)
                return false; // it has logged, rolled back and stored 93 or 99
            m_record.set(Key::ScheduledRedidazaSearchCompleteFlag, true);
            m_run.setGenerationMoment(m_runStart);
        } else {
            m_record.set(Key::ScheduledRedidazaSearchAlreadyDoneFlag, true);
        }

        // The mailings are collected in row order and later taken from the end with takeLast(), so
        // the newest waiting mailing is sent first.
        sql::RecordSet waiting =
            archive.select(QStringLiteral("SELECT Identifier FROM Archive WHERE MailingOrigin = 'SCHEDULER' "
                                          "AND RedidazAtatus = 'PAUSED' ORDER BY rowid"));
        if (archive.hasError())
            return databaseFailure(QStringLiteral("WMain.ThreadRemoteManagement.Run"), archive);
        if (waiting.eof())
            m_record.set(Key::NoScheduledRedidazaFlag, true);
        else
            m_record.set(Key::TotalScheduledRedidaza, waiting.rowCount());
        for (; !waiting.eof(); waiting.next())
            m_scheduledMailings.append(waiting.field(QStringLiteral("Identifier")));
    }
    // The SMTP connection is made with the first message, so a run with nothing to send opens none.
    return m_run.setStatus(kStatusIntakeDone);
}

// ---- SMTP connection and its events

bool Worker::sendMessages(const NextMessage &next, const MessageAnswered &answered)
{
    // Hands the phase's messages to the sender and its answers back, in the order the messages went out.
    class PhaseQueue final : public platform::mail::SmtpQueue
    {
    public:
        PhaseQueue(Worker &worker, const NextMessage &next, const MessageAnswered &answered)
            : m_worker(worker), m_next(next), m_answered(answered)
        {}

        bool next(platform::mail::SmtpMessage *message) override
        {
            // The key the callback fills in (a reply identifier or a recipient address) and the
            // envelope recipients are kept with the message, so its answer can be booked and a
            // refusal attributed to those addresses.
            UnderWay handed;
            // A false answer from the phase's callback ends the queue, either because nothing is
            // left to send or because the run stopped.
            if (!m_next(message, &handed.key))
                return false;
            for (const QByteArray &recipient : std::as_const(message->envelopeRecipients))
                handed.recipients.append(QString::fromUtf8(recipient));
            m_underWay.push_back(std::move(handed));
            return true;
        }

        bool answered(const SmtpOutcome &outcome) override
        {
            // The first answer of the session is taken as proof that the connection stands, and it
            // sets SMTPStatus once.
            if (!m_greeted) {
                m_greeted = true;
                m_worker.ConnectionEstablished();
            }
            // Answers arrive in the order the messages were handed out, so the front of the deque
            // is the message this answer belongs to.
            const UnderWay message = std::move(m_underWay.front());
            m_underWay.pop_front();
            return m_answered(message, outcome);
        }

    private:
        Worker &m_worker;
        // These are references to the caller's callbacks, so the queue must not outlive the
        // sendMessages() call that made it.
        const NextMessage &m_next;
        const MessageAnswered &m_answered;
        std::deque<UnderWay> m_underWay;
        bool m_greeted = false;
    };

    PhaseQueue queue(*this, next, answered);
    platform::mail::SmtpQueueSender sender(smtpServer(m_options));
    // The run's stop flag is passed to the sender, so a cancel reaches the SMTP session as well.
    sender.setStopFlag(&m_run.stopFlag());
    EngineRegistry &registry = EngineRegistry::instance();
    // The registry shows the SMTP socket as active for exactly the span of send(), a failed send
    // included.
    registry.setActive(EngineMember::SocketSendMailsRemoteManagement, true);
    const platform::mail::SmtpQueueEnd end = sender.send(queue);
    // Only a failed session goes to Error(), which stores the network-error or cancelled status; a
    // session the queue ended normally leaves the status as the callbacks set it.
    if (end.result == platform::mail::SmtpQueueEnd::Failed)
        Error(end.errorCode, end.errorText);
    sender.close();
    registry.setActive(EngineMember::SocketSendMailsRemoteManagement, false);
    // Returns true while the run has no end status, so a caller can tell a finished phase from a
    // stopped run.
    return !m_run.hasEnded();
}

void Worker::ConnectionEstablished()
{
    m_record.set(Key::SMTPStatus, kSmtpConnected);
}

bool Worker::SendProgress()
{
    // The tests run in this order: an ended run, then a failed SMTP connection, then a cancel.
    // Each end() call is ignored if another end was stored first.
    if (m_run.hasEnded())
        return false;
    if (m_record.integer(Key::SMTPStatus) == kSmtpFailed) {
        m_run.end(kStatusNetworkError);
        return false;
    }
    if (m_record.boolean(Key::UserCancellationRequest) || m_run.stopRequested()) {
        m_run.end(kStatusCancelled);
        return false;
    }
    return true;
}

void Worker::Error(platform::mail::MailError error, const QString &errorText)
{
    // A cancellation by the sender, or a stop request, counts as the user's cancel rather than a
    // network failure, and it is not logged.
    if (error == platform::mail::MailError::Cancelled || m_run.stopRequested()) {
        m_run.end(kStatusCancelled);
        return;
    }
    // A connection that closes with messages unsent ends the run too: waiting would never end.
    m_run.setStatusWithSmtp(kStatusNetworkError, kSmtpFailed);
    logConnectionFailure(QStringLiteral("WMain.SocketSendMailsRemoteManagement.Error"), error, errorText);
}

bool Worker::replySent(const QString &identifier)
{
    // Deleting the row and committing at once makes an accepted reply leave the queue for good, so
    // a later run does not send it again.
    m_record.set(Key::SMTPStatus, kSmtpMessageAccepted);
    adjustCounter(Key::StatsCommandMailsPending, -1);
    adjustCounter(Key::StatsCommandMailsSuccess, 1);
    sql::Connection &archive = m_databases.mailArchive();
    archive.execute(QStringLiteral("DELETE FROM CommandMails WHERE Identifier = ?"), {identifier});
    if (archive.hasError() || !archive.commit())
        return databaseFailure(kMessageSentRoutine, archive);
    return true;
}

bool Worker::replyRefused(const QString &identifier)
{
    adjustCounter(Key::StatsCommandMailsPending, -1);
    sql::Connection &archive = m_databases.mailArchive();
    // The row is looked up again: a reply whose row has gone changes nothing.
    sql::RecordSet row = archive.select(
        QStringLiteral("SELECT AdditionDate FROM CommandMails WHERE Identifier = ? LIMIT 1"), {identifier});
    // A failed lookup or a vanished row counts the reply as neither failed nor expired; a lookup
    // error still surfaces at the commit test below.
    if (!archive.hasError() && !row.eof()) {
        const QString cutOff =
            storage::sqlDateTime(QDateTime::currentDateTime().addDays(-replyValidityDays()));
        // The dates are compared as text, against a cut-off written by storage::sqlDateTime().
        // With the 7-day period, a reply added 8 days ago is deleted and counted as expired, while
        // one added 6 days ago stays and counts as failed.
        if (row.field(QStringLiteral("AdditionDate")) < cutOff) {
            archive.execute(QStringLiteral("DELETE FROM CommandMails WHERE Identifier = ?"), {identifier});
            adjustCounter(Key::StatsCommandMailsExpired, 1);
        } else {
            adjustCounter(Key::StatsCommandMailsFailed, 1);
        }
    }
    if (archive.hasError() || !archive.commit())
        return databaseFailure(kServerErrorRoutine, archive);
    return true;
}

bool Worker::recipientAnswered(const QString &address, bool accepted)
{
    // Only an acceptance moves SMTPStatus; a refusal leaves it as it was.
    if (accepted)
        m_record.set(Key::SMTPStatus, kSmtpMessageAccepted);
    adjustCounter(Key::StatsRecipientsPending, -1);
    // Each answer is counted twice: once for this mailing's line (the StatsRecipients counters)
    // and once for the run's total over all its scheduled mailings (the
    // ScheduledRedidazaRecipients counters).
    adjustCounter(accepted ? Key::StatsRecipientsSuccess : Key::StatsRecipientsFailed, 1);
    adjustCounter(accepted ? Key::ScheduledRedidazaRecipientsSuccess : Key::ScheduledRedidazaRecipientsFailed,
                  1);
    // Durable before the end of the next message's data goes out; the archive row and the score follow at
    // the next fold.
    int code = 0;
    QString message;
    // m_nextSequence grows by one for each answer, even when the append fails, so this run never
    // reuses a sequence number.
    if (m_journal.append(m_nextSequence++, m_mailing, address,
                         accepted ? storage::RecipientOutcome::Succeeded : storage::RecipientOutcome::Failed,
                         &code, &message))
        return true;
    MyLog::AddEntry(kError,
                    (accepted ? kMessageSentRoutine : kServerErrorRoutine) +
                        QStringLiteral(": DB engine error... ") + QString::number(code) + QStringLiteral(": ") +
                        message,
                    true);
    m_run.end(kStatusDatabaseError);
    return false;
}

bool Worker::journalFailure(const QString &reason)
{
    MyLog::AddEntry(kError, kPollerRoutine + QStringLiteral(": ") + reason, true);
    m_run.end(kStatusDatabaseError);
    return false;
}

bool Worker::fold(storage::RecipientJournalFold::Scope scope)
{
    // The timer restarts whether or not the fold succeeds, so foldIntervalMs is counted from the
    // last attempt.
    m_sinceFold.restart();
    storage::JournalError error;
    if (m_fold.fold(m_databases.mailArchive(), m_databases.userProfiles(), scope, &error))
        return true;
    // The error is shown to the user only when no database error was stored before, so a single
    // failure is not shown twice.
    const bool show = m_run.status() != kStatusDatabaseError;
    MyLog::AddEntry(kError,
                    kPollerRoutine + QStringLiteral(": DB engine error... ") + QString::number(error.code) +
                        QStringLiteral(": ") + error.message,
                    show);
    m_run.end(kStatusDatabaseError);
    return false;
}

void Worker::mailSent()
{
    // The mailing's row: "OK" when every recipient was answered, else "PAUSED" for a later run; kept for
    // a later write when the row cannot be written now.
    const qint64 pending = m_record.integer(Key::StatsRecipientsPending);
    endArchivedMailing(m_databases.mailArchive(), m_mailing,
                       pending == 0 ? QStringLiteral("OK") : QStringLiteral("PAUSED"));
    // A mailing that deliveryResult() rates as not delivered adds one to
    // ScheduledRedidazaNotDelivered, and that counter makes the run's overall rating not
    // delivered.
    if (deliveryResult(m_record.integer(Key::StatsRecipientsSuccess),
                       m_record.integer(Key::StatsRecipientsFailed)) == DeliveryResult::NotDelivered)
        adjustCounter(Key::ScheduledRedidazaNotDelivered, 1);
    // The last mailing stores the complete status here, together with kSmtpAllSent, in one step.
    m_run.setStatusWithSmtp(m_scheduledMailings.isEmpty() ? kStatusComplete : kStatusNextScheduled,
                            kSmtpAllSent);
}

// ---- Reply delivery

bool Worker::deliverReplies()
{
    sql::Connection &archive = m_databases.mailArchive();
    // Every queued reply is selected, oldest first; the next callback walks the row set only as
    // messages are asked for.
    sql::RecordSet replies =
        archive.select(QStringLiteral("SELECT Identifier, RawMessage FROM CommandMails ORDER BY rowid"));
    if (archive.hasError())
        return databaseFailure(kPollerRoutine, archive);
    if (replies.eof())
        return m_run.setStatusWithSmtp(kStatusNextScheduled, kSmtpAllSent);

    m_record.set(Key::SendingCommandMailRepliesFlag, true);
    m_record.set(Key::StatsCommandMailsTotal, replies.rowCount());
    m_record.set(Key::StatsCommandMailsPending, replies.rowCount());
    m_record.set(Key::Task, Task::CommandMailReplies);
    if (!m_run.setStatus(kStatusSendingReplies))
        return false;

    // Sent exactly as they were queued: sender, recipients, copy, headers and body.
    const auto next = [&](platform::mail::SmtpMessage *message, QString *identifier) {
        // Each pass tests SendProgress(), so a cancel or a failure stops the fetching before the
        // next reply.
        for (; !replies.eof() && SendProgress(); replies.next()) {
            *identifier = replies.field(QStringLiteral("Identifier"));
            const QByteArray source = replies.bytes(QStringLiteral("RawMessage"));
            const std::optional<StoredReplyEnvelope> envelope = storedReplyEnvelope(source);
            // A stored reply without a usable envelope is booked like a refused one: it stays and
            // counts as failed until it is older than the validity period, then it is deleted.
            if (!envelope) {
                MyLog::AddEntry(QStringLiteral("Warning"),
                                kPollerRoutine + QStringLiteral(": the queued reply ") + *identifier +
                                    QStringLiteral(" names no recipient and cannot be sent."),
                                false);
                if (!replyRefused(*identifier))
                    return false;
                continue;
            }
            message->envelopeFrom = envelope->sender;
            message->envelopeRecipients = envelope->recipients;
            message->source = source;
            // The row set is advanced before returning, because the return skips the for loop's
            // own step.
            replies.next();
            return true;
        }
        return false;
    };
    const auto answered = [this](const UnderWay &reply, const SmtpOutcome &outcome) {
        if (outcome.result == SmtpOutcome::Accepted)
            return replySent(reply.key);
        // The refusal is recorded against the reply's envelope recipients, and
        // kLastServerRefusalKey then holds the latest refusal for the report.
        m_refusals.add(outcome.serverText, reply.recipients);
        if (!m_refusals.isEmpty())
            m_record.set(kLastServerRefusalKey, m_refusals.last());
        return replyRefused(reply.key);
    };
    // Its result is ignored: an end stored during the phase makes the status write below fail and
    // return false.
    sendMessages(next, answered);
    // MailSent: the replies are done, the scheduled mailings follow.
    return m_run.setStatusWithSmtp(kStatusNextScheduled, kSmtpAllSent);
}

// ---- Scheduled-mailing delivery

bool Worker::deliverScheduledMailings()
{
    // Each pass sends the last identifier left. The loop stops when the run has ended or a mailing
    // fails, or, when none are left, by ending the run as complete.
    while (!m_run.hasEnded()) {
        m_record.set(Key::Task, Task::ScheduledRedidaza);
        if (m_scheduledMailings.isEmpty())
            return m_run.end(kStatusComplete);
        if (!deliverScheduledMailing(m_scheduledMailings.takeLast()))
            return false;
    }
    return false;
}

bool Worker::deliverScheduledMailing(const QString &identifier)
{
    sql::Connection &archive = m_databases.mailArchive();
    sql::Connection &profiles = m_databases.userProfiles();
    // The mailing before is closed; the ending must not settle it again by this one's counters.
    m_record.remove(Key::MailArchiveID);
    m_mailing.clear();
    // The journal's next sequence number is read only while m_nextSequence is negative. A negative
    // result with no file error means a database error; a negative result with a file error means
    // a journal file problem.
    if (m_nextSequence < 0) {
        QString fileError;
        m_nextSequence = storage::nextJournalSequence(archive, profiles, &fileError);
        if (m_nextSequence < 0 && fileError.isEmpty())
            return databaseFailure(kPollerRoutine, archive.hasError() ? archive : profiles);
        if (m_nextSequence < 0)
            return journalFailure(fileError);
    }
    // Answers of an earlier run that ended before folding them belong in the row before it is read.
    if (!fold())
        return false;

    sql::RecordSet row = archive.select(
        QStringLiteral("SELECT Subject,MessageBodyText,MessageBodyHTML,Attachments,TargetList,Language,"
                       "RecipientsPending,RecipientsFailed FROM Archive WHERE Identifier = ? LIMIT 1"),
        {identifier});
    if (archive.hasError())
        return databaseFailure(kPollerRoutine, archive);
    if (row.eof())
        return true; // gone meanwhile: nothing to deliver

    const QString subject = row.field(QStringLiteral("Subject"));
    const QString textBody = row.field(QStringLiteral("MessageBodyText"));
    const QString htmlBody = row.field(QStringLiteral("MessageBodyHTML"));
    const QString targetList = row.field(QStringLiteral("TargetList"));
    // The size is counted as the characters of the subject and both bodies, plus 1024, plus the
    // unpacked attachment files. A 10-character subject, a 100-character text, an empty HTML body
    // and one 2000-byte file give 10 + 100 + 0 + 1024 + 2000 = 3134.
    qint64 size = characterCount(subject) + characterCount(textBody) + characterCount(htmlBody) + 1024;

    // The attachments of this mailing only: unpacked afresh and encoded once for all its messages.
    const QString staging = platform::workspaceFolder() + QStringLiteral("/ActiveMailing/Attachments");
    const QByteArray volume = row.bytes(QStringLiteral("Attachments"));
    QString problem;
    platform::UnpackReport unpacked;
    // Any problem with the staging folder or the attachments skips only this mailing: it is logged
    // but not shown, and the phase goes on with the next mailing.
    if (!emptyStagingFolder(staging))
        problem = QStringLiteral("the folder ") + staging + QStringLiteral(" could not be emptied");
    else if (!isEmptyVolume(volume) && !storage::unpackAttachments(volume, staging, unpacked, &problem))
        problem = QStringLiteral("its attachments could not be unpacked: ") + problem;
    std::shared_ptr<const platform::mail::AttachmentSet> attachments;
    if (problem.isEmpty()) {
        attachments = platform::mail::AttachmentSet::fromFolder(staging, &problem);
        if (!attachments)
            problem = QStringLiteral("its attachments could not be read: ") + problem;
    }
    if (!problem.isEmpty()) {
        // Left "PAUSED" as it was, so a later run tries again.
        MyLog::AddEntry(kError,
                        kPollerRoutine + QStringLiteral(": the scheduled mailing ") + identifier +
                            QStringLiteral(" was not sent, ") + problem + u'.',
                        false);
        return true;
    }
    // Only the files the unpacking reported are counted, so an empty volume adds nothing.
    for (const QString &name : std::as_const(unpacked.extracted))
        size += QFileInfo(QDir(staging).filePath(name)).size();

    // Only those who still receive the list's mailings: anyone who left it since the row was made (by a
    // command mail of this run's intake, too) leaves the row before anything is sent.
    send_mailing::ResumedRecipients resumed = send_mailing::resumeRecipients(
        profiles, archive, identifier, targetList, row.field(QStringLiteral("RecipientsPending")),
        row.field(QStringLiteral("RecipientsFailed")), kPollerRoutine);
    // Profile and archive failures end the run through databaseFailure(); a failed recount is
    // rolled back here before the run ends.
    switch (resumed.failure) {
    case send_mailing::ResumedRecipients::Failure::None:
        break;
    case send_mailing::ResumedRecipients::Failure::Profiles:
        return databaseFailure(kPollerRoutine, profiles);
    case send_mailing::ResumedRecipients::Failure::Archive:
        return databaseFailure(kPollerRoutine, archive);
    case send_mailing::ResumedRecipients::Failure::Recount:
        archive.rollback(); // it has logged why
        m_run.end(kStatusDatabaseError);
        return false;
    }
    const QStringList recipients = std::move(resumed.recipients);
    // StatsRecipientsLeftOut belongs to this mailing, while ScheduledRedidazaRecipientsLeftOut
    // adds up over the whole run.
    m_record.set(Key::StatsRecipientsLeftOut, resumed.leftOut);
    adjustCounter(Key::ScheduledRedidazaRecipientsLeftOut, resumed.leftOut);
    m_record.set(Key::Subject, subject);
    m_record.set(Key::MessageBodyText, textBody);
    m_record.set(Key::MessageBodyHTML, htmlBody);
    m_record.set(Key::TargetList, targetList);
    m_record.set(Key::Language, row.field(QStringLiteral("Language")));
    m_record.set(Key::RedidazAize, size);
    m_record.set(Key::StatsRecipientsTotal, recipients.size());
    // The per-mailing counters start afresh, so the report's mailing line shows this mailing only,
    // while the run totals keep growing.
    m_record.set(Key::StatsRecipientsPending, recipients.size());
    m_record.set(Key::StatsRecipientsSuccess, 0);
    m_record.set(Key::StatsRecipientsFailed, 0);

    // The row is this run's from before it reads "ACTIVE" until the run has ended or the next mailing
    // is taken.
    EngineRegistry::instance().setSendingMailing(Engine::RemoteManagement, identifier);
    archive.execute(QStringLiteral("UPDATE Archive SET RedidazAtatus = 'ACTIVE' WHERE Identifier = ?"),
                    {identifier});
    // If marking the row fails, its statistics are refreshed as PAUSED and m_mailing stays empty,
    // so the ending does not settle this row.
    if (archive.hasError() || !archive.commit()) {
        databaseFailure(kPollerRoutine, archive);
        Mails::RefreshStatsMailArchive(archive, identifier, QStringLiteral("PAUSED"));
        return false;
    }
    // From here the ending settles this row by its pending count.
    m_mailing = identifier;
    m_record.set(Key::MailArchiveID, identifier);
    Mails::RefreshStatsMailArchive(archive, identifier, QString());
    // The start time lets the report show the elapsed time, and its presence is what switches the
    // report's mailing line on.
    m_record.set(Key::ScheduledRedidazaStartTime, platform::ticks());
    if (!m_run.setStatus(kStatusSendingScheduled))
        return false;

    Mails::MessageSources sources;
    sources.userProfiles = &profiles;
    sources.mailingLists = &m_databases.mailingLists();
    sources.remoteManagementCommunication = &m_record;
    sources.attachments = attachments;
    QString journalError;
    // The journal must be open before the first answer is booked; a failure here ends the run
    // before any message is built.
    if (!m_journal.open(&journalError))
        return journalFailure(journalError);
    m_sinceFold.restart();
    qsizetype built = 0;
    qsizetype answered = 0;
    // Built when it is sent, never the whole mailing up front.
    const auto next = [&](platform::mail::SmtpMessage *smtpMessage, QString *address) {
        // The index moves on even when a build fails, so each recipient is tried once per mailing.
        while (built < recipients.size() && SendProgress()) {
            *address = recipients.at(built++);
            platform::mail::OutgoingMessage message;
            if (!Mails::CreateMailMessage(*address, subject, textBody, htmlBody, false, targetList, message,
                                          sources)) {
                m_run.end(kStatusDatabaseError); // the builder has logged and shown why
                return false;
            }
            *smtpMessage = message.toSmtpMessage();
            if (!smtpMessage->envelopeRecipients.isEmpty())
                return true;
            // An address that is not exactly one mailbox gets no message: it counts as refused.
            if (!recipientAnswered(*address, false))
                return false;
            ++answered;
        }
        return false;
    };
    const auto booked = [&](const UnderWay &message, const SmtpOutcome &outcome) {
        const bool accepted = outcome.result == SmtpOutcome::Accepted;
        if (!accepted)
            m_refusals.add(outcome.serverText, {message.key});
        if (!recipientAnswered(message.key, accepted))
            return false;
        ++answered;
        // A fold runs only once foldIntervalMs has passed since the last one. With 1000 ms and 40
        // answers a second, about every 40th answer triggers a fold.
        return m_sinceFold.elapsed() < m_options.foldIntervalMs ||
               fold(storage::RecipientJournalFold::Scope::WhileSending);
    };
    sendMessages(next, booked);
    m_journal.close(); // lets the last fold empty the file
    const bool foldedAll = fold();
    // Any shortfall (an answer missing, a fold failing or the run ended) skips mailSent() and
    // leaves the row for the ending to settle by its pending count.
    if (!foldedAll || answered != recipients.size() || m_run.hasEnded())
        return false;
    mailSent();
    return !m_run.hasEnded();
}

} // namespace zelt::engines::remote_management
