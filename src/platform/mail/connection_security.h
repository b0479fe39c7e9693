#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The one rule for passwords on the wire, for every mail transport (SMTP and POP3, whatever carries
// them): a user name or password never crosses the network unencrypted.
namespace zelt::platform::mail {

// What a connection that is not encrypted from its first byte does about STARTTLS (SMTP) or STLS (POP3).
enum class StartTls
{
    // Stays plain text.
    Off,
    // Upgrades when the server offers it, else goes on in plain text.
    IfOffered,
    // Upgrades, or ends before anything else is said.
    Required,
};

// The upgrade a plain connection must make. A connection that will send credentials (a user name or a
// password) requires the upgrade whatever was configured; one without them keeps the configured choice.
StartTls startTlsFor(StartTls configured, bool sendsCredentials);

// Whether a connection has credentials to send: a user name or a password (either one counts).
bool hasCredentials(const QString &user, const QString &password);

// What an SMTP connection does about logging in, once it has greeted the server (after STARTTLS when it
// made one).
enum class SmtpLogin
{
    // No credentials, or the server announces no AUTH: the session goes on without a login.
    Skip,
    LogIn,
    // The server wants a login and the connection is not encrypted: it ends before AUTH.
    RefuseUnencrypted,
};
SmtpLogin smtpLoginFor(bool hasCredentials, bool authOffered, bool encrypted);

// The extensions an EHLO reply announces (its lines joined with "\n", the greeting line first).
struct SmtpExtensions
{
    bool pipelining = false;
    bool startTls = false;
    bool auth = false;
    // Upper-case names of the AUTH mechanisms.
    QList<QByteArray> authMechanisms;
};
SmtpExtensions smtpExtensions(const QByteArray &ehloReply);

// Why a connection that was to send credentials ended when the server offered no encryption:
// "The POP3 server mail.example.org offers no encryption, so the password was not sent. ...".
QString credentialsNotSentText(const QString &protocol, const QString &host);

} // namespace zelt::platform::mail
