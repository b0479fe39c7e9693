#include "engines/send_mailing/send_worker.h"

#include "engines/archive_settlement.h"
#include "engines/database_failures.h"
#include "engines/delivery_outcome.h"
#include "engines/engine_registry.h"
#include "engines/mail_servers.h"
#include "engines/send_mailing/recipients.h"
#include "engines/send_mailing/send_mailing_keys.h"
#include "engines/send_mailing/send_mailing_run.h"
#include "mail/deliverability.h"
#include "mail/message.h"
#include "platform/app_state.h"
#include "platform/log.h"
#include "platform/mail/message_builder.h"
#include "platform/mail/smtp_queue_sender.h"
#include "platform/paths.h"
#include "storage/database_set.h"
#include "storage/recipient_journal.h"

#include <QElapsedTimer>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace zelt::engines::send_mailing {
namespace {

using platform::mail::SmtpOutcome;
using platform::mail::SmtpQueueEnd;

const QString kError = QStringLiteral("Error");

QString databaseError(const QString &routine, int code, const QString &message)
{
    return routine + QStringLiteral(": DB engine error... ") + QString::number(code) + QStringLiteral(": ") +
           message;
}

// A message built ahead of the sender, or the mark that building failed for its recipient.
struct BuiltMessage
{
    QString recipient;
    platform::mail::SmtpMessage message;
    bool built = false;
};

// The hand-over between the builder thread and the sender: bounded, so building stays a few messages
// ahead instead of filling memory with a whole mailing.
class MessageQueue
{
public:
    explicit MessageQueue(size_t capacity) : m_capacity(capacity) {}

    // Waits while the queue is full; false once it is closed (the item is dropped).
    bool push(BuiltMessage item)
    {
        std::unique_lock lock(m_mutex);
        m_notFull.wait(lock, [this] { return m_closed || m_items.size() < m_capacity; });
        if (m_closed)
            return false;
        m_items.push_back(std::move(item));
        m_notEmpty.notify_one();
        return true;
    }

    // Waits for the next item; false when the queue is closed and empty.
    bool pop(BuiltMessage *item)
    {
        std::unique_lock lock(m_mutex);
        m_notEmpty.wait(lock, [this] { return m_closed || !m_items.empty(); });
        if (m_items.empty())
            return false;
        *item = std::move(m_items.front());
        m_items.pop_front();
        m_notFull.notify_one();
        return true;
    }

    // No more items go in; items already in can still be taken.
    void close()
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_notFull.notify_all();
        m_notEmpty.notify_all();
    }

private:
    const size_t m_capacity;
    std::mutex m_mutex;
    std::condition_variable m_notFull;
    std::condition_variable m_notEmpty;
    std::deque<BuiltMessage> m_items;
    bool m_closed = false;
};

// What every message of a run is built from.
struct MessageInputs
{
    QString subject;
    QString textBody;
    QString htmlBody;
    bool preview = false;
    QString listLabel;
    std::shared_ptr<const platform::mail::AttachmentSet> attachments;
    std::shared_ptr<const platform::SharedDictionary> remoteManagementCommunication;
};

// The builder thread: one message per recipient, in order, through Mails.CreateMailMessage, with
// connections of its own for the command-tag contents. Stops when told to or when the queue closes.
void buildMessages(const QStringList &recipients, const MessageInputs &inputs, MessageQueue &queue,
                   const std::atomic_bool &stop)
{
    sql::Connection profiles;
    sql::Connection lists;
    QString reason;
    if (!storage::openDatabaseFile(profiles, storage::DatabaseFile::UserProfiles, &reason) ||
        !storage::openDatabaseFile(lists, storage::DatabaseFile::MailingLists, &reason)) {
        MyLog::AddEntry(kError, QStringLiteral("WMain.ThreadSendMailing.Run: ") + reason, true);
        queue.push({});
        queue.close();
        return;
    }
    Mails::MessageSources sources;
    sources.userProfiles = &profiles;
    sources.mailingLists = &lists;
    sources.remoteManagementCommunication = inputs.remoteManagementCommunication.get();
    sources.attachments = inputs.attachments;
    for (const QString &recipient : recipients) {
        if (stop.load())
            break;
        platform::mail::OutgoingMessage message;
        // The builder logs and shows why it failed.
        if (!Mails::CreateMailMessage(recipient, inputs.subject, inputs.textBody, inputs.htmlBody,
                                      inputs.preview, inputs.listLabel, message, sources)) {
            queue.push({recipient, {}, false});
            break;
        }
        if (!queue.push({recipient, message.toSmtpMessage(), true}))
            break;
    }
    queue.close();
}

// One run of the worker. The six handlers below are the SMTP connection's events of the delivery engine;
// they run on this thread, in the order the connection reports them.
class SendWorker
{
public:
    SendWorker(SendMailingRun &run, const SendWorkerOptions &options)
        : m_run(run), m_options(options), m_dictionary(run.communication())
    {}

    void run();

private:
    class SendQueue;

    // Events of the SMTP connection.
    void ConnectionEstablished();
    bool MessageSent(const QString &recipient);
    bool ServerError(const QString &recipient, const QString &reply = QString());
    void MailSent();
    void Error(platform::mail::MailError error, const QString &errorText);
    bool SendProgress();

    bool openConnections();
    bool chooseRecipients(const QString &source, QStringList *recipients);
    // The recipients of a new mailing, chosen from the profiles and stored as the row's pending column.
    bool chooseNewRecipients(QStringList *recipients);
    // The recipients of a resumed mailing whose row was read as pending and failed (resumeRecipients).
    bool chooseResumedRecipients(const QString &pending, const QString &failed, QStringList *recipients);
    bool bookAnswer(const QString &routine, const QString &recipient, storage::RecipientOutcome outcome);
    bool fold();
    void settle();
    bool sendAll(const QStringList &recipients, const QString &source);
    void databaseFailure(const QString &routine, sql::Connection &connection);
    void adjustCounter(const QString &key, int delta);
    platform::mail::SmtpServer smtpServer() const;

    SendMailingRun &m_run;
    const SendWorkerOptions &m_options;
    platform::SharedDictionary &m_dictionary;
    // The mailing's archive row; empty for a preview, which books nothing.
    QString m_identifier;
    sql::Connection m_profiles;
    sql::Connection m_archive;
    // The journal file and the number of its next line.
    storage::RecipientJournalWriter m_journal;
    qint64 m_nextSequence = 0;
    // How far the journal was read: the bookkeeper's while it runs, then the run's last fold's.
    storage::RecipientJournalFold m_fold;
    // What the server said to the messages it refused.
    ServerRefusals m_refusals;
};

void SendWorker::databaseFailure(const QString &routine, sql::Connection &connection)
{
    MyLog::AddEntry(kError, databaseError(routine, connection.errorCode(), connection.errorMessage()), true);
    connection.rollback();
    m_run.end(kStatusDatabaseError);
}

void SendWorker::adjustCounter(const QString &key, int delta)
{
    m_dictionary.set(key, m_dictionary.integer(key) + delta);
}

bool SendWorker::openConnections()
{
    QString reason;
    if (storage::openDatabaseFile(m_profiles, storage::DatabaseFile::UserProfiles, &reason) &&
        storage::openDatabaseFile(m_archive, storage::DatabaseFile::MailArchive, &reason))
        return true;
    MyLog::AddEntry(kError, QStringLiteral("WMain.ThreadSendMailing.Run: ") + reason, true);
    m_run.end(kStatusDatabaseError);
    return false;
}

bool SendWorker::chooseNewRecipients(QStringList *recipients)
{
    const QString routine = QStringLiteral("WMain.ThreadSendMailing.Run");
    if (!selectMailingRecipients(m_profiles, m_dictionary.require(Key::TargetList).toString(),
                                 m_dictionary.require(Key::Language).toString(), recipients)) {
        databaseFailure(routine, m_profiles);
        return false;
    }
    m_archive.execute(QStringLiteral("UPDATE Archive SET RecipientsPending = ? WHERE Identifier = ?"),
                      {recipientColumn(*recipients), m_identifier});
    if (m_archive.hasError() || !m_archive.commit()) {
        databaseFailure(routine, m_archive);
        Mails::RefreshStatsMailArchive(m_archive, m_identifier, QStringLiteral("PAUSED"));
        return false;
    }
    return true;
}

bool SendWorker::chooseResumedRecipients(const QString &pending, const QString &failed,
                                         QStringList *recipients)
{
    const QString routine = QStringLiteral("WMain.ThreadSendMailing.Run");
    ResumedRecipients resumed =
        resumeRecipients(m_profiles, m_archive, m_identifier,
                         m_dictionary.require(Key::TargetList).toString(), pending, failed, routine);
    switch (resumed.failure) {
    case ResumedRecipients::Failure::None:
        break;
    case ResumedRecipients::Failure::Profiles:
        databaseFailure(routine, m_profiles);
        return false;
    case ResumedRecipients::Failure::Archive:
        databaseFailure(routine, m_archive);
        return false;
    case ResumedRecipients::Failure::Recount:
        m_archive.rollback(); // it has logged why
        m_run.end(kStatusDatabaseError);
        return false;
    }
    m_dictionary.set(Key::StatsRecipientsLeftOut, resumed.leftOut);
    *recipients = std::move(resumed.recipients);
    return true;
}

bool SendWorker::chooseRecipients(const QString &source, QStringList *recipients)
{
    const QString routine = QStringLiteral("WMain.ThreadSendMailing.Run");
    if (source == Source::TabMailing)
        return chooseNewRecipients(recipients);
    if (source == Source::TabArchive) {
        // Answers of an earlier run that ended before folding them belong in the row before it is read.
        if (!fold())
            return false;
        sql::RecordSet row = m_archive.select(
            QStringLiteral("SELECT MailingOrigin, RedidazAtatus, RecipientsPending, RecipientsSuccess, "
                           "RecipientsFailed FROM Archive WHERE Identifier = ? LIMIT 1"),
            {m_identifier});
        if (m_archive.hasError()) {
            databaseFailure(routine, m_archive);
            return false;
        }
        const QString pending = row.field(QStringLiteral("RecipientsPending"));
        const QString failed = row.field(QStringLiteral("RecipientsFailed"));
        // A new mailing whose first run ended before its recipients were stored reached nobody yet.
        if (awaitsRecipients(row.field(QStringLiteral("MailingOrigin")),
                             row.field(QStringLiteral("RedidazAtatus")), pending,
                             row.field(QStringLiteral("RecipientsSuccess")), failed))
            return chooseNewRecipients(recipients);
        return chooseResumedRecipients(pending, failed, recipients);
    }
    if (source == Source::Preview) {
        *recipients = QStringList{App::ConfigDetails().text(QStringLiteral("AdminEMailAddress"))};
        return true;
    }
    MyLog::AddEntry(kError, routine + QStringLiteral(": unknown source \"") + source + u'"', true);
    m_run.end(kStatusDatabaseError);
    return false;
}

bool foldJournal(SendMailingRun &run, storage::RecipientJournalFold &fold, sql::Connection &archive,
                 sql::Connection &profiles, storage::RecipientJournalFold::Scope scope)
{
    storage::JournalError error;
    if (fold.fold(archive, profiles, scope, &error))
        return true;
    // After a database error already shown for this run, one window is enough.
    const bool show = run.status() != kStatusDatabaseError;
    MyLog::AddEntry(kError,
                    databaseError(QStringLiteral("WMain.ThreadSendMailing.Run"), error.code, error.message),
                    show);
    run.end(kStatusDatabaseError);
    return false;
}

// Folds the journal into the archive rows and the scores every interval while the sender works, on a
// thread of its own with connections of its own: folding rewrites the archive row, which takes long for a
// large mailing, and the sender's journal writes go to the other file, so they never wait for it.
class Bookkeeper
{
public:
    Bookkeeper(SendMailingRun &run, storage::RecipientJournalFold &fold, int intervalMs)
        : m_run(run), m_fold(fold), m_intervalMs(intervalMs)
    {
    }
    ~Bookkeeper() { stop(); }

    void start()
    {
        m_thread = std::thread([this] {
            const DatabaseFailureWatch watch(m_run.communication());
            if (!runGuarded([this] { loop(); }))
                m_run.end(kStatusDatabaseError);
        });
    }

    // Ends the loop after the fold under way, if any.
    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopped = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    void loop()
    {
        sql::Connection archive;
        sql::Connection profiles;
        QString reason;
        if (!storage::openDatabaseFile(archive, storage::DatabaseFile::MailArchive, &reason) ||
            !storage::openDatabaseFile(profiles, storage::DatabaseFile::UserProfiles, &reason)) {
            MyLog::AddEntry(kError, QStringLiteral("WMain.ThreadSendMailing.Run: ") + reason, true);
            m_run.end(kStatusDatabaseError);
            return;
        }
        std::unique_lock lock(m_mutex);
        while (
            !m_wake.wait_for(lock, std::chrono::milliseconds(m_intervalMs), [this] { return m_stopped; })) {
            lock.unlock();
            const bool folded = foldJournal(m_run, m_fold, archive, profiles,
                                            storage::RecipientJournalFold::Scope::WhileSending);
            lock.lock();
            if (!folded)
                return;
        }
    }

    SendMailingRun &m_run;
    storage::RecipientJournalFold &m_fold;
    const int m_intervalMs;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopped = false;
    std::thread m_thread;
};

bool SendWorker::fold()
{
    return m_identifier.isEmpty() || foldJournal(m_run, m_fold, m_archive, m_profiles,
                                                 storage::RecipientJournalFold::Scope::Complete);
}

void SendWorker::settle()
{
    if (m_identifier.isEmpty() || !m_archive.isOpen())
        return;
    // A row that cannot be written now keeps its ending for a later write.
    if (endArchivedMailing(m_archive, m_identifier, m_run.archiveEnding()))
        m_run.setSettled();
    // Short write-ahead logs, so that the next commit on the GUI thread has nothing large to copy back.
    m_archive.executeOutsideTransaction(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
    m_profiles.executeOutsideTransaction(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
}

void SendWorker::ConnectionEstablished()
{
    m_dictionary.set(Key::SMTPStatus, kSmtpConnected);
}

bool SendWorker::bookAnswer(const QString &routine, const QString &recipient,
                            storage::RecipientOutcome outcome)
{
    if (m_identifier.isEmpty())
        return true;
    // Durable before the next message goes out; the archive row and the score follow at the next fold.
    int code = 0;
    QString message;
    if (!m_journal.append(m_nextSequence++, m_identifier, recipient, outcome, &code, &message)) {
        MyLog::AddEntry(kError, databaseError(routine, code, message), true);
        m_run.end(kStatusDatabaseError);
        return false;
    }
    return true;
}

bool SendWorker::MessageSent(const QString &recipient)
{
    m_dictionary.set(Key::SMTPStatus, kSmtpMessageAccepted);
    // Counted once recorded: a run that a failed write stops shows what its records hold.
    if (!bookAnswer(QStringLiteral("WMain.SocketSendMailing.MessageSent"), recipient,
                    storage::RecipientOutcome::Succeeded))
        return false;
    adjustCounter(Key::StatsRecipientsPending, -1);
    adjustCounter(Key::StatsRecipientsSuccess, 1);
    return true;
}

bool SendWorker::ServerError(const QString &recipient, const QString &reply)
{
    m_refusals.add(reply, {recipient});
    if (!m_refusals.isEmpty())
        m_dictionary.set(kLastServerRefusalKey, m_refusals.last());
    if (!bookAnswer(QStringLiteral("WMain.SocketSendMailing.ServerError"), recipient,
                    storage::RecipientOutcome::Failed))
        return false;
    adjustCounter(Key::StatsRecipientsPending, -1);
    adjustCounter(Key::StatsRecipientsFailed, 1);
    return true;
}

void SendWorker::MailSent()
{
    // A cancel that came before the last answer still ends the run as cancelled.
    const bool cancelled = m_run.stopRequested() || m_dictionary.boolean(Key::UserCancellationRequest);
    if (m_run.end(cancelled ? kStatusCancelled : kStatusAllSent) && !cancelled)
        m_dictionary.set(Key::SMTPStatus, kSmtpAllSent);
}

void SendWorker::Error(platform::mail::MailError error, const QString &errorText)
{
    // A connection that closes with messages unanswered ends the run too: waiting would never end.
    if (m_run.end(kStatusSocketError))
        m_dictionary.set(Key::SMTPStatus, kSmtpSocketError);
    logConnectionFailure(QStringLiteral("WMain.SocketSendMailing.Error"), error, errorText);
}

bool SendWorker::SendProgress()
{
    if (isEndStatus(m_run.status()))
        return false; // ended meanwhile (by the poller, or by the bookkeeping)
    if (m_dictionary.boolean(Key::UserCancellationRequest) || m_run.stopRequested()) {
        m_run.end(kStatusCancelled);
        return false;
    }
    if (m_dictionary.integer(Key::SMTPStatus) == kSmtpSocketError) {
        m_run.end(kStatusSocketError);
        return false;
    }
    return true;
}

platform::mail::SmtpServer SendWorker::smtpServer() const
{
    return configuredSmtpServer(m_options.connectTimeoutMs, m_options.ioTimeoutMs);
}

// Hands the built messages to the SMTP sender and turns its answers into the connection's events, in
// the order the messages went out.
class SendWorker::SendQueue final : public platform::mail::SmtpQueue
{
public:
    SendQueue(SendWorker &worker, MessageQueue &built) : m_worker(worker), m_built(built) {}

    bool next(platform::mail::SmtpMessage *message) override
    {
        BuiltMessage item;
        for (;;) {
            if (!m_built.pop(&item) || !m_worker.SendProgress())
                return false;
            if (!item.built) {
                m_worker.m_run.end(kStatusDatabaseError); // the builder has logged and shown why
                return false;
            }
            if (!item.message.envelopeRecipients.isEmpty())
                break;
            // An address that is not exactly one mailbox gets no message: it counts as refused.
            if (!m_worker.ServerError(item.recipient))
                return false;
        }
        *message = std::move(item.message);
        m_underWay.push_back(std::move(item.recipient));
        return true;
    }

    bool answered(const SmtpOutcome &outcome) override
    {
        if (m_answered == 0)
            m_worker.ConnectionEstablished();
        const QString recipient = std::move(m_underWay.front());
        m_underWay.pop_front();
        const bool booked = outcome.result == SmtpOutcome::Accepted
                                ? m_worker.MessageSent(recipient)
                                : m_worker.ServerError(recipient, outcome.serverText);
        if (booked)
            ++m_answered;
        return booked;
    }

    qsizetype answered() const { return m_answered; }

private:
    SendWorker &m_worker;
    MessageQueue &m_built;
    std::deque<QString> m_underWay;
    qsizetype m_answered = 0;
};

bool SendWorker::sendAll(const QStringList &recipients, const QString &source)
{
    QString attachmentsError;
    const QString folder = m_options.attachmentsFolder.isEmpty()
                               ? platform::workspaceFolder() + QStringLiteral("/ActiveMailing/Attachments")
                               : m_options.attachmentsFolder;
    MessageInputs inputs;
    // Encoded once, shared by every message of the run.
    inputs.attachments = platform::mail::AttachmentSet::fromFolder(folder, &attachmentsError);
    if (!inputs.attachments) {
        MyLog::AddEntry(kError, QStringLiteral("WMain.ThreadSendMailing.Run: ") + attachmentsError, true);
        m_run.end(kStatusDatabaseError);
        return false;
    }

    m_dictionary.set(Key::StatsRecipientsTotal, recipients.size());
    m_dictionary.set(Key::StatsRecipientsPending, recipients.size());
    m_dictionary.set(Key::StatsRecipientsSuccess, 0);
    m_dictionary.set(Key::StatsRecipientsFailed, 0);
    if (!m_run.markSending())
        return false;
    if (!m_identifier.isEmpty() && !Mails::RefreshStatsMailArchive(m_archive, m_identifier, QString())) {
        m_run.end(kStatusDatabaseError);
        return false;
    }
    if (recipients.isEmpty()) {
        MailSent();
        return true;
    }

    inputs.subject = m_dictionary.require(Key::Subject).toString();
    inputs.textBody = m_dictionary.value(Key::MessageBodyText, QString()).toString();
    inputs.htmlBody = m_dictionary.value(Key::MessageBodyHTML, QString()).toString();
    inputs.preview = source == Source::Preview;
    inputs.listLabel = inputs.preview ? QString() : m_dictionary.require(Key::TargetList).toString();
    inputs.remoteManagementCommunication = m_options.remoteManagementCommunication;

    // Messages are built on a thread of their own a few ahead of the sender, so building overlaps the
    // server's answers; each is still built only shortly before it is sent.
    MessageQueue queue(32);
    std::atomic_bool stopBuilding{false};
    std::thread builder([&] {
        const DatabaseFailureWatch watch(m_dictionary);
        if (!runGuarded([&] { buildMessages(recipients, inputs, queue, stopBuilding); })) {
            queue.push({});
            queue.close();
        }
    });

    Bookkeeper bookkeeper(m_run, m_fold, m_options.foldIntervalMs);
    if (!m_identifier.isEmpty())
        bookkeeper.start();

    SendQueue sendQueue(*this, queue);
    platform::mail::SmtpQueueSender sender(smtpServer());
    sender.setStopFlag(&m_run.stopFlag());
    EngineRegistry &registry = EngineRegistry::instance();
    registry.setActive(EngineMember::SocketSendMailing, true);
    const SmtpQueueEnd end = sender.send(sendQueue);
    if (end.result == SmtpQueueEnd::Failed) {
        if (end.errorCode == platform::mail::MailError::Cancelled || m_run.stopRequested()) {
            m_run.end(kStatusCancelled);
        } else {
            Error(end.errorCode, end.errorText);
        }
    }
    stopBuilding.store(true);
    queue.close();
    builder.join();
    sender.close();
    registry.setActive(EngineMember::SocketSendMailing, false);
    m_refusals.log(QStringLiteral("WMain.SocketSendMailing.ServerError"));
    bookkeeper.stop();
    m_journal.close(); // lets the last fold empty the file
    if (!fold())
        return false;
    if (sendQueue.answered() == recipients.size())
        MailSent();
    return true;
}

void SendWorker::run()
{
    const QString source = m_dictionary.require(Key::Source).toString();
    if (source == Source::TabMailing || source == Source::TabArchive)
        m_identifier = m_dictionary.require(Key::MailArchiveID).toString();
    if (!openConnections())
        return;
    if (!m_identifier.isEmpty()) {
        const QString routine = QStringLiteral("WMain.ThreadSendMailing.Run");
        QString fileError;
        m_nextSequence = storage::nextJournalSequence(m_archive, m_profiles, &fileError);
        if (m_nextSequence < 0 && fileError.isEmpty()) {
            databaseFailure(routine, m_archive.hasError() ? m_archive : m_profiles);
            return;
        }
        if (m_nextSequence < 0 || !m_journal.open(&fileError)) {
            MyLog::AddEntry(kError, routine + QStringLiteral(": ") + fileError, true);
            m_run.end(kStatusDatabaseError);
            return;
        }
    }
    QStringList recipients;
    if (chooseRecipients(source, &recipients))
        sendAll(recipients, source);
    settle();
}

} // namespace

void runSendWorker(SendMailingRun &run, const SendWorkerOptions &options)
{
    SendWorker(run, options).run();
}

} // namespace zelt::engines::send_mailing
