#pragma once

#include "platform/mail/mail_error.h"
#include "platform/mail/mail_settings.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <memory>

namespace zelt::platform::mail {

class TranscriptSink;
namespace detail {
class CurlSession;
}

enum class SmtpSecurity
{
    // Plain connection, upgraded with STARTTLS when the server offers it. With credentials set the
    // upgrade is required: a server without STARTTLS that announces AUTH ends the message
    // (CredentialsNeedTls) before AUTH, so the password never goes out in plain text; one that
    // announces no AUTH is used without a login.
    Normal,
    // Implicit TLS from the first byte (smtps).
    SecureSsl,
};

// How to log in when SmtpServer::user is set.
enum class SmtpAuthMechanism
{
    // The strongest mechanism both sides support.
    Automatic,
    Plain,
    Login,
};

struct SmtpServer
{
    QString host;
    int port = 25;
    SmtpSecurity security = SmtpSecurity::Normal;
    // A user name or a password (either counts) asks for a login, made only when the server announces
    // AUTH and only over TLS.
    QString user;
    QString password;
    SmtpAuthMechanism authMechanism = SmtpAuthMechanism::Automatic;
    // Name given in EHLO; empty: curl's default.
    QString heloName;
    int connectTimeoutMs = 30000;
    // Longest silence while waiting for a reply or moving data (whole seconds, rounded up).
    int ioTimeoutMs = 60000;
};

struct SmtpMessage
{
    // Bare addresses ("a@example.org"); an empty sender gives the null path "<>".
    QByteArray envelopeFrom;
    QList<QByteArray> envelopeRecipients;
    // The complete raw message with CRLF line ends, sent as it is (implicitly shared,
    // never copied). Dot-stuffing is done on the way out.
    QByteArray source;
};

struct SmtpOutcome
{
    enum Result
    {
        // The server took the message (250 after the data).
        Accepted,
        // The server answered MAIL, RCPT, DATA or the end of the data with 4xx/5xx; serverCode
        // and serverText say why. The connection itself was fine (errorCode None). A message
        // without recipient is refused too, before anything is sent (serverCode 0).
        Refused,
        // Connection, TLS, login or time-out failure, or cancelled; errorCode says which.
        Failed,
    };
    Result result = Failed;
    // SMTP reply code that decided the outcome (0 when no reply came).
    int serverCode = 0;
    // That reply as the server sent it, lines joined with "\n", e.g.
    // "550 5.1.1 <x@y>: Recipient address rejected".
    QString serverText;
    MailError errorCode = MailError::None;
    QString errorText;
};

// Sends a queue of prebuilt messages over one SMTP connection, one message at a time,
// each outcome known before the next message starts. The connection opens with the first
// message, is reused for the following ones (curl reconnects by itself after a refused
// message or a dropped line), and ends with close().
//
// Threads: create and use an SmtpClient on one thread only (the sending engine's worker);
// every call blocks, bounded by the time-outs. Only the stop flag may be set from elsewhere.
class SmtpClient
{
public:
    // transcript (may be null) receives the redacted dialogue; it must outlive the client.
    explicit SmtpClient(const SmtpServer &server, TranscriptSink *transcript = nullptr);
    ~SmtpClient();
    SmtpClient(const SmtpClient &) = delete;
    SmtpClient &operator=(const SmtpClient &) = delete;

    // When *stop becomes true, send() gives up: before a message starts, or during it
    // (the connection is cut, the message is not delivered). May be null.
    void setStopFlag(const std::atomic_bool *stop);
    // Sends one message and reports its outcome.
    SmtpOutcome send(const SmtpMessage &message);
    // Says QUIT and closes the connection; the client can be used again afterwards
    // (the next send() connects anew).
    void close();
    // Connections opened since the client was made; tells whether messages shared one.
    int connectionsOpened() const { return m_connectionsOpened; }

private:
    bool setUp();
    static size_t onHeader(char *data, size_t size, size_t count, void *self);
    static size_t onRead(char *buffer, size_t size, size_t count, void *self);

    SmtpServer m_server;
    MailSettings m_settings; // read once, when the client is made
    TranscriptSink *m_transcript;
    const std::atomic_bool *m_stop = nullptr;
    std::unique_ptr<detail::CurlSession> m_session;
    QString m_setUpError;
    // STARTTLS is required only because credentials are to be sent.
    bool m_tlsOnlyForCredentials = false;
    int m_connectionsOpened = 0;

    // State of the message being sent.
    QByteArray m_source;
    qsizetype m_sent = 0;
    bool m_dataStarted = false; // the server invited the data (354)
    QByteArray m_reply;         // the reply being received (may span lines)
    QByteArray m_lastReply;     // last complete reply
    QByteArray m_firstRefusal;  // first complete reply with code >= 400
};

} // namespace zelt::platform::mail
