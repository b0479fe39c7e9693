#include "engines/send_mailing/send_worker.h"

#include "engines/engine_registry.h"
#include "engines/send_mailing/recipients.h"
#include "engines/send_mailing/send_mailing_keys.h"
#include "engines/send_mailing/send_mailing_run.h"
#include "mail/deliverability.h"
#include "mail/message.h"
#include "platform/app_state.h"
#include "platform/log.h"
#include "platform/mail/message_builder.h"
#include "platform/mail/smtp_client.h"
#include "platform/paths.h"
#include "storage/database_set.h"
#include "storage/recipient_journal.h"

#include <QElapsedTimer>

namespace zelt::engines::send_mailing {
namespace {

using platform::mail::SmtpOutcome;

const QString kError = QStringLiteral("Error");

QString databaseError(const QString &routine, int code, const QString &message)
{
    return routine + QStringLiteral(": DB engine error... ") + QString::number(code) + QStringLiteral(": ") +
           message;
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
    // Events of the SMTP connection.
    void ConnectionEstablished();
    bool MessageSent(const QString &recipient);
    bool ServerError(const QString &recipient);
    void MailSent();
    void Error();
    bool SendProgress();

    bool openConnections();
    bool chooseRecipients(const QString &source, QStringList *recipients);
    bool bookAnswer(const QString &routine, const QString &recipient, storage::RecipientOutcome outcome);
    bool fold();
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
    sql::Connection m_lists;
    sql::Connection m_archive;
    QElapsedTimer m_sinceFold;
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
        storage::openDatabaseFile(m_lists, storage::DatabaseFile::MailingLists, &reason) &&
        storage::openDatabaseFile(m_archive, storage::DatabaseFile::MailArchive, &reason))
        return true;
    MyLog::AddEntry(kError, QStringLiteral("WMain.ThreadSendMailing.Run: ") + reason, true);
    m_run.end(kStatusDatabaseError);
    return false;
}

bool SendWorker::chooseRecipients(const QString &source, QStringList *recipients)
{
    const QString routine = QStringLiteral("WMain.ThreadSendMailing.Run");
    if (source == Source::TabMailing) {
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
    if (source == Source::TabArchive) {
        // Answers of an earlier run that ended before folding them belong in the row before it is read.
        if (!fold())
            return false;
        sql::RecordSet row =
            m_archive.select(QStringLiteral("SELECT RecipientsPending, RecipientsFailed FROM "
                                            "Archive WHERE Identifier = ? LIMIT 1"),
                             {m_identifier});
        if (m_archive.hasError()) {
            databaseFailure(routine, m_archive);
            return false;
        }
        *recipients = resumedRecipients(row.field(QStringLiteral("RecipientsPending")),
                                        row.field(QStringLiteral("RecipientsFailed")));
        return true;
    }
    if (source == Source::Preview) {
        *recipients = QStringList{App::ConfigDetails().text(QStringLiteral("AdminEMailAddress"))};
        return true;
    }
    MyLog::AddEntry(kError, routine + QStringLiteral(": unknown source \"") + source + u'"', true);
    m_run.end(kStatusDatabaseError);
    return false;
}

bool SendWorker::fold()
{
    m_sinceFold.restart();
    if (m_identifier.isEmpty())
        return true;
    storage::JournalError error;
    if (storage::foldRecipientJournal(m_archive, m_profiles, m_identifier, &error))
        return true;
    // After a database error already shown for this run, one window is enough.
    const bool show = m_run.status() != kStatusDatabaseError;
    MyLog::AddEntry(kError,
                    databaseError(QStringLiteral("WMain.ThreadSendMailing.Run"), error.code, error.message),
                    show);
    m_run.end(kStatusDatabaseError);
    return false;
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
    // Durable before the next message goes out; the archive row follows at the next fold.
    if (!storage::appendRecipientOutcome(m_archive, m_identifier, recipient, outcome) ||
        !m_archive.commit()) {
        databaseFailure(routine, m_archive);
        return false;
    }
    return true;
}

bool SendWorker::MessageSent(const QString &recipient)
{
    m_dictionary.set(Key::SMTPStatus, kSmtpMessageAccepted);
    adjustCounter(Key::StatsRecipientsPending, -1);
    adjustCounter(Key::StatsRecipientsSuccess, 1);
    return bookAnswer(QStringLiteral("WMain.SocketSendMailing.MessageSent"), recipient,
                      storage::RecipientOutcome::Succeeded);
}

bool SendWorker::ServerError(const QString &recipient)
{
    adjustCounter(Key::StatsRecipientsPending, -1);
    adjustCounter(Key::StatsRecipientsFailed, 1);
    return bookAnswer(QStringLiteral("WMain.SocketSendMailing.ServerError"), recipient,
                      storage::RecipientOutcome::Failed);
}

void SendWorker::MailSent()
{
    // A cancel that came before the last answer still ends the run as cancelled.
    const bool cancelled = m_run.stopRequested() || m_dictionary.boolean(Key::UserCancellationRequest);
    if (m_run.end(cancelled ? kStatusCancelled : kStatusAllSent) && !cancelled)
        m_dictionary.set(Key::SMTPStatus, kSmtpAllSent);
}

void SendWorker::Error()
{
    // A connection that closes with messages unanswered ends the run too: waiting would never end.
    if (m_run.end(kStatusSocketError))
        m_dictionary.set(Key::SMTPStatus, kSmtpSocketError);
    MyLog::AddEntry(kError,
                    QStringLiteral("WMain.SocketSendMailing.Error: An unspecified network error occurred."),
                    false);
}

bool SendWorker::SendProgress()
{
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
    platform::SharedDictionary &config = App::ConfigDetails();
    platform::mail::SmtpServer server;
    server.security = config.integer(QStringLiteral("SMTPConnectionMethod")) == 1
                          ? platform::mail::SmtpSecurity::SecureSsl
                          : platform::mail::SmtpSecurity::Normal;
    server.host = config.text(QStringLiteral("SMTPServerAddress"));
    server.port = int(config.integer(QStringLiteral("SMTPPort")));
    server.user = config.text(QStringLiteral("SMTPUserName"));
    server.password = config.text(QStringLiteral("SMTPPassword"));
    server.connectTimeoutMs = m_options.connectTimeoutMs;
    server.ioTimeoutMs = m_options.ioTimeoutMs;
    return server;
}

bool SendWorker::sendAll(const QStringList &recipients, const QString &source)
{
    QString attachmentsError;
    const QString folder = m_options.attachmentsFolder.isEmpty()
                               ? platform::workspaceFolder() + QStringLiteral("/ActiveMailing/Attachments")
                               : m_options.attachmentsFolder;
    Mails::MessageSources sources;
    sources.userProfiles = &m_profiles;
    sources.mailingLists = &m_lists;
    sources.remoteManagementCommunication = m_options.remoteManagementCommunication.get();
    // Encoded once, shared by every message of the run.
    sources.attachments = platform::mail::AttachmentSet::fromFolder(folder, &attachmentsError);
    if (!sources.attachments) {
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

    const QString subject = m_dictionary.require(Key::Subject).toString();
    const QString textBody = m_dictionary.value(Key::MessageBodyText, QString()).toString();
    const QString htmlBody = m_dictionary.value(Key::MessageBodyHTML, QString()).toString();
    const bool preview = source == Source::Preview;
    const QString listLabel = preview ? QString() : m_dictionary.require(Key::TargetList).toString();

    platform::mail::SmtpClient client(smtpServer());
    client.setStopFlag(&m_run.stopFlag());
    EngineRegistry &registry = EngineRegistry::instance();
    registry.setActive(EngineMember::SocketSendMailing, true);
    bool greeted = false;
    qsizetype answered = 0;
    for (const QString &recipient : recipients) {
        if (!SendProgress())
            break;
        platform::mail::OutgoingMessage message;
        if (!Mails::CreateMailMessage(recipient, subject, textBody, htmlBody, preview, listLabel, message,
                                      sources)) {
            m_run.end(kStatusDatabaseError); // the builder has logged and shown why
            break;
        }
        const SmtpOutcome outcome = client.send(message.toSmtpMessage());
        if (outcome.result == SmtpOutcome::Failed) {
            if (outcome.errorCode == platform::mail::MailError::Cancelled || m_run.stopRequested())
                m_run.end(kStatusCancelled);
            else
                Error();
            break;
        }
        if (!greeted) {
            greeted = true;
            ConnectionEstablished();
        }
        const bool booked =
            outcome.result == SmtpOutcome::Accepted ? MessageSent(recipient) : ServerError(recipient);
        if (!booked)
            break;
        ++answered;
        if (m_sinceFold.elapsed() >= m_options.foldIntervalMs && !fold())
            break;
    }
    client.close();
    registry.setActive(EngineMember::SocketSendMailing, false);
    if (!fold())
        return false;
    if (answered == recipients.size())
        MailSent();
    return true;
}

void SendWorker::run()
{
    m_sinceFold.start();
    const QString source = m_dictionary.require(Key::Source).toString();
    if (source == Source::TabMailing || source == Source::TabArchive)
        m_identifier = m_dictionary.require(Key::MailArchiveID).toString();
    if (!openConnections())
        return;
    QStringList recipients;
    if (!chooseRecipients(source, &recipients))
        return;
    sendAll(recipients, source);
}

} // namespace

void runSendWorker(SendMailingRun &run, const SendWorkerOptions &options)
{
    SendWorker(run, options).run();
}

} // namespace zelt::engines::send_mailing
