#pragma once

#include "platform/mail/mail_error.h"
#include "platform/mail/mail_settings.h"
#include "platform/mail/smtp_server.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>

namespace zelt::platform::mail {

class TranscriptRecorder;
class TranscriptSink;
namespace detail {
class MailStream;
}

// Where a queue's messages come from and where their outcomes go. Both are called on the sending
// thread, in message order.
class SmtpQueue
{
public:
    virtual ~SmtpQueue() = default;
    // The next message; false when there is none, or the queue should end after the messages under way.
    virtual bool next(SmtpMessage *message) = 0;
    // The outcome of the oldest unanswered message: Accepted or Refused. The end of the following
    // message's data goes out only after this returns, so a crash after it loses nothing it recorded.
    // False ends the queue at once: the connection is cut and nothing more is delivered.
    virtual bool answered(const SmtpOutcome &outcome) = 0;
};

// How a queue ended.
struct SmtpQueueEnd
{
    enum Result
    {
        // Every message the queue handed out was answered.
        Finished,
        // answered() returned false.
        StoppedByQueue,
        // Connection, TLS, login or time-out failure, or the stop flag; errorCode says which. Messages
        // handed out and not answered were not delivered, or not known to be.
        Failed,
    };
    Result result = Failed;
    MailError errorCode = MailError::None;
    QString errorText;
    // The server's reply that ended a failed queue (a refused login or greeting), lines joined with "\n";
    // code 0 when the connection failed without a refusing reply.
    int serverCode = 0;
    QString serverText;
};

// Sends a queue of prebuilt messages over one SMTP connection. When the server announces PIPELINING
// (RFC 2920), MAIL, RCPT and DATA go out together, with the end of the previous message's data in
// front: about one round trip per message. Otherwise every command waits for its answer. Messages
// whose data never went out are sent again once on a new connection when the old one is lost.
//
// Every reply must fit its command, and nothing may be waiting unasked on the connection when a command,
// a message's data or its end goes out; otherwise the server is out of step: the queue ends at once as
// Failed with MailError::OutOfStep and a text naming the command and the reply, and a message whose
// answer is in doubt is not reported. A server that closes the connection ends the queue as Failed with
// MailError::ConnectionClosed and a text naming the step it closed at and its last reply before it.
//
// Security: "Normal" uses STARTTLS when offered, "Secure (SSL)" is TLS from the first byte, the certificate
// chain and host name are always checked, and a user name and password go out only over TLS (a server
// without STARTTLS that asks for a login is refused before it; one that announces no AUTH is used without
// a login).
//
// Threads: one thread only (the sending engine's worker); only the stop flag may be set elsewhere.
class SmtpQueueSender
{
public:
    // transcript (may be null) receives the redacted dialogue; it must outlive the sender.
    explicit SmtpQueueSender(const SmtpServer &server, TranscriptSink *transcript = nullptr);
    ~SmtpQueueSender();
    SmtpQueueSender(const SmtpQueueSender &) = delete;
    SmtpQueueSender &operator=(const SmtpQueueSender &) = delete;

    // When *stop becomes true, send() ends at once: the connection is cut, a message under way is not
    // delivered. Only a message whose end of data already went out has its answer awaited (a few seconds
    // at most) and reported first, as the server may have taken it. May be null.
    void setStopFlag(const std::atomic_bool *stop);
    // Sends what queue hands out until it has no more, and reports every outcome through it.
    SmtpQueueEnd send(SmtpQueue &queue);
    // Says QUIT, waits for its answer and closes the connection. Accepted only when the server answered
    // QUIT with 2xx: a clean close. Refused carries the server's refusing reply; Failed, with errorCode,
    // a connection that was lost or silent at QUIT, or none open (ConnectionClosed).
    SmtpOutcome close();

    // Connections opened since the sender was made.
    int connectionsOpened() const { return m_connectionsOpened; }
    // True when the open (or last) connection's server announced PIPELINING.
    bool pipelining() const { return m_pipelining; }

private:
    struct Reply
    {
        int code = 0;
        QByteArray text;
    };
    bool open();
    bool failOpen(MailError error, const QString &text);
    bool failOpen(MailError error, const QString &text, const Reply &reply);
    bool greet();
    bool login();
    // Writes a command, after nothingWaiting(). label names it in a misfit's reason; empty: its line
    // (commandLabel()).
    bool writeProtocol(const QByteArray &bytes, const QString &label = QString());
    // Every reply asked for has been read when something goes out, so input already waiting is unasked
    // and would be taken for the answer to what follows: false, with the connection cut as out of step.
    // next names what was to go out.
    bool nothingWaiting(const QString &next);
    // Ends the connection as out of step (MailError::OutOfStep) for reason; false.
    bool outOfStep(const QString &reason);
    // The input waiting unasked, quoted for a misfit's reason; the debug transcript shows it.
    QString unasked();
    // A misfit's reason for input waiting unasked after answer, the reply to command.
    QString unaskedAfter(const Reply &answer, const QString &command);
    // Writes bytes, the command or data that what names; false, with the reason, when the connection is gone.
    bool written(const QByteArray &bytes, const QString &what);
    // When the stream failed because the server closed the connection: that reason, saying when (the
    // step it came at) and after which reply of the connection; false.
    bool closedBy(const QString &when);
    // The next reply, the answer to answering (a command as commandLabel() names it; empty: the greeting).
    bool readReply(Reply *reply, const QString &answering);
    bool command(const QByteArray &line, Reply *reply, const QString &label = QString());
    // A command of the login, whose reply must fit a login (else out of step); label as for writeProtocol().
    bool loginCommand(const QByteArray &line, Reply *reply, const QString &label = QString());
    SmtpQueueEnd failure() const;
    void cut();

    SmtpServer m_server;
    MailSettings m_settings;
    TranscriptSink *m_transcript;
    std::unique_ptr<TranscriptSink> m_ownSink;
    std::unique_ptr<TranscriptRecorder> m_recorder;
    const std::atomic_bool *m_stop = nullptr;
    std::unique_ptr<detail::MailStream> m_stream;
    int m_connectionsOpened = 0;
    bool m_pipelining = false;
    bool m_startTls = false;
    bool m_authOffered = false;
    QList<QByteArray> m_authMechanisms;
    MailError m_error = MailError::None;
    QString m_errorText;
    Reply m_refusal; // the reply a failOpen() ended on
    // The connection's last reply and what it answered (empty: the greeting), for a close's reason.
    Reply m_lastReply;
    QString m_lastReplyTo;
};

} // namespace zelt::platform::mail
