#pragma once

// What an SMTP connection is made to (SmtpServer), what goes over it (SmtpMessage) and what became of
// it (SmtpOutcome): shared by the settings, the engines and SmtpQueueSender.

#include "platform/mail/mail_error.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace zelt::platform::mail {

enum class SmtpSecurity
{
    // Plain connection, upgraded with STARTTLS when the server offers it. With credentials set the
    // upgrade is required: a server without STARTTLS that announces AUTH ends the connection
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
    // Name given in EHLO; empty: "localhost".
    QString heloName;
    int connectTimeoutMs = 30000;
    // Longest silence while waiting for a reply or moving data.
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
        // and serverText say why. The connection itself was fine (errorCode None).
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

} // namespace zelt::platform::mail
