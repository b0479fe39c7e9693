#include "engines/settings_mail_tools.h"

#include "engines/mail_servers.h"
#include "mail/message.h"
#include "platform/log.h"
#include "platform/mail/message_builder.h"
#include "platform/mail/smtp_queue_sender.h"
#include "platform/mail/transcript.h"
#include "platform/network_status.h"
#include "platform/shared_dictionary.h"

#include <optional>

namespace zelt::engines {

namespace {

using platform::SharedDictionary;
using namespace platform::mail;

constexpr int kCheckConnectTimeoutMs = 15000;
constexpr int kCheckIoTimeoutMs = 15000;
constexpr int kCleanupConnectTimeoutMs = 30000;
constexpr int kCleanupIoTimeoutMs = 60000;

const QString kError = QStringLiteral("Error");

// A failure is final: no later status replaces a -1.
void setStatus(SharedDictionary &communication, const QString &key, int status)
{
    if (communication.integer(key, 0) != -1)
        communication.set(key, status);
}

// The server's words for a failed POP3 call: its -ERR line, else the adapter's reason.
QString pop3Reason(const Pop3Client &client)
{
    return client.lastServerError().isEmpty() ? client.lastErrorText() : client.lastServerError();
}

void logServerError(const QString &member, int code, const QString &text)
{
    MyLog::AddEntry(kError,
                    QStringLiteral("WManageConfiguration.") + member +
                        QStringLiteral(".ServerError: Mail service error... ") + QString::number(code) +
                        QStringLiteral(": ") + text,
                    false);
}

// Notes the first line the server sends: the server answered.
class AnswerSink final : public TranscriptSink
{
public:
    AnswerSink(SharedDictionary &communication, const std::atomic_bool &stop)
        : m_communication(communication), m_stop(stop)
    {}
    void addLine(const QString &line) override
    {
        if (m_answered || m_stop.load() || !line.startsWith(QLatin1String("S: ")))
            return;
        m_answered = true;
        setStatus(m_communication, QStringLiteral("SMTPStatus"), 10);
    }

private:
    SharedDictionary &m_communication;
    const std::atomic_bool &m_stop;
    bool m_answered = false;
};

void checkIncoming(SharedDictionary &communication, const std::atomic_bool &stop)
{
    const QString status = QStringLiteral("POPStatus");
    // The password leaves the shared dictionary before any status tells the window of the check's end.
    const Pop3Server server = pop3ServerFrom(communication, kCheckConnectTimeoutMs, kCheckIoTimeoutMs);
    communication.remove(QStringLiteral("POPPassword"));
    Pop3Client client(server);
    client.setStopFlag(&stop);
    const bool loggedIn = client.login();
    if (stop.load()) {
        client.abort();
        return;
    }
    if (!loggedIn) {
        setStatus(communication, status, -1);
        logServerError(QStringLiteral("SocketReceiveMail"), int(client.lastError()), pop3Reason(client));
        logCredentialsNotSent(QStringLiteral("WManageConfiguration.SocketReceiveMail.ServerError"),
                              client.lastError(), client.lastErrorText());
        return;
    }
    setStatus(communication, status, 10);
    client.quit();
}

// The SMTP check's failure: a reply of the server is its refusal; a connection lost (code 102) says
// nothing, as a line that closes is no answer; a server out of step is named with its reason; any other
// failure of the connection is the network error, followed by the transport's own reason.
void smtpFailure(SharedDictionary &communication, MailError error, const QString &errorText, int serverCode,
                 const QString &serverText)
{
    if (serverCode == 0 && error == MailError::ConnectionClosed)
        return;
    setStatus(communication, QStringLiteral("SMTPStatus"), -1);
    if (serverCode != 0)
        return logServerError(QStringLiteral("SocketSendMail"), serverCode, serverText);
    const QString routine = QStringLiteral("WManageConfiguration.SocketSendMail.Error");
    // A password held back for want of encryption is shown, and a server out of step or a refused port
    // named, as the engines do.
    logConnectionFailure(routine, error, errorText);
    if (error == MailError::CredentialsNeedTls || errorTextSaysWhy(error))
        return;
    MyLog::AddEntry(kError,
                    routine + QStringLiteral(": ") + mailErrorName(error) + QStringLiteral(" (") +
                        QString::number(int(error)) + QStringLiteral("): ") + errorText,
                    false);
}

// Hands out the test mail once and keeps the server's answer to it.
class TestMailQueue final : public SmtpQueue
{
public:
    explicit TestMailQueue(SmtpMessage message) : m_message(std::move(message)) {}
    bool next(SmtpMessage *message) override
    {
        if (m_handedOut)
            return false;
        m_handedOut = true;
        *message = m_message;
        return true;
    }
    bool answered(const SmtpOutcome &outcome) override
    {
        answer = outcome;
        return true;
    }
    std::optional<SmtpOutcome> answer;

private:
    SmtpMessage m_message;
    bool m_handedOut = false;
};

void checkOutgoing(SharedDictionary &communication, const std::atomic_bool &stop, const QString &body)
{
    const QString status = QStringLiteral("SMTPStatus");
    // The password leaves the shared dictionary before any status tells the window of the check's end.
    const SmtpServer server = smtpServerFrom(communication, kCheckConnectTimeoutMs, kCheckIoTimeoutMs);
    communication.remove(QStringLiteral("SMTPPassword"));
    const QString system = communication.text(QStringLiteral("SystemMailAccountAddress"));
    const QString admin = communication.text(QStringLiteral("AdminEMailAddress"));
    OutgoingMessage message;
    message.setSender(system);
    message.addRecipient(system);
    if (!admin.isEmpty())
        message.addRecipient(admin);
    message.appendHeader(QStringLiteral("X-Mailer"), zelt::mail::mailerText());
    message.setSubject(QByteArrayLiteral("SMTP connection check - ignore this mail"));
    message.setPlainBody(body);
    SmtpMessage mail = message.toSmtpMessage();
    if (mail.envelopeRecipients.isEmpty())
        return smtpFailure(communication, MailError::Other,
                           QStringLiteral("The test mail has no recipient: the system address is not one "
                                          "mailbox"),
                           0, {});

    AnswerSink answered(communication, stop);
    SmtpQueueSender sender(server, &answered);
    sender.setStopFlag(&stop);
    TestMailQueue queue(std::move(mail));
    const SmtpQueueEnd end = sender.send(queue);
    if (stop.load())
        return;
    if (end.result != SmtpQueueEnd::Finished || !queue.answer)
        return smtpFailure(communication, end.errorCode, end.errorText, end.serverCode, end.serverText);
    if (queue.answer->result != SmtpOutcome::Accepted)
        return smtpFailure(communication, MailError::None, queue.answer->errorText, queue.answer->serverCode,
                           queue.answer->serverText);
    setStatus(communication, status, 20);
    // Success needs the clean close too: QUIT answered by the server.
    const SmtpOutcome closed = sender.close();
    if (stop.load())
        return;
    if (closed.result == SmtpOutcome::Accepted)
        return setStatus(communication, status, 30);
    smtpFailure(communication, closed.errorCode, closed.errorText, closed.serverCode, closed.serverText);
}

} // namespace

void runConnectionCheck(SharedDictionary &communication, const std::atomic_bool &stop, const QString &body)
{
    const QString type = communication.text(QStringLiteral("ServerType"));
    if (type == QLatin1String("POP"))
        checkIncoming(communication, stop);
    else if (type == QLatin1String("SMTP"))
        checkOutgoing(communication, stop, body);
    communication.remove(QStringLiteral("POPPassword"));
    communication.remove(QStringLiteral("SMTPPassword"));
}

void runMailboxCleanup(SharedDictionary &communication, const std::atomic_bool &stop)
{
    const QString kStatus = QStringLiteral("Status");
    const QString kPopStatus = QStringLiteral("POPStatus");
    Pop3Client client(pop3ServerFrom(communication, kCleanupConnectTimeoutMs, kCleanupIoTimeoutMs));
    client.setStopFlag(&stop);
    communication.remove(QStringLiteral("POPPassword"));

    // Every way out but a confirmed QUIT cuts the connection, so nothing of this run is deleted.
    const auto end = [&](int status) {
        client.abort();
        communication.set(kStatus, stop.load() ? 99 : status);
    };
    const auto refused = [&] {
        if (stop.load())
            return end(99);
        communication.set(kPopStatus, -1);
        logServerError(QStringLiteral("SocketCleanMailAccount"), int(client.lastError()), pop3Reason(client));
        logCredentialsNotSent(QStringLiteral("WManageConfiguration.SocketCleanMailAccount.ServerError"),
                              client.lastError(), client.lastErrorText());
        end(94);
    };

    communication.set(kStatus, 100);
    if (!client.login())
        return refused();
    communication.set(kPopStatus, 10);
    const std::optional<Pop3Stat> stat = client.stat();
    if (!stat)
        return refused();
    communication.set(QStringLiteral("InboxTotalMessages"), stat->count);
    communication.set(QStringLiteral("InboxMessagesLeft"), stat->count);
    communication.set(kStatus, 110);
    for (int number = stat->count; number >= 1; --number) {
        if (stop.load())
            return end(99);
        if (!platform::isNetworkAvailable())
            return end(94);
        if (!client.dele(number))
            return refused();
        communication.set(QStringLiteral("LastMessageIDDeleted"), number);
        communication.set(QStringLiteral("InboxMessagesLeft"), number - 1);
    }
    if (stop.load())
        return end(99);
    if (!client.quit()) {
        communication.set(kPopStatus, -1);
        logServerError(QStringLiteral("SocketCleanMailAccount"), int(client.lastError()), pop3Reason(client));
        communication.set(kStatus, 94);
        return;
    }
    communication.set(kStatus, 89);
}

} // namespace zelt::engines
