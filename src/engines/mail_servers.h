#pragma once

#include "platform/mail/pop3_client.h"
#include "platform/mail/smtp_server.h"

namespace zelt::platform {
class SharedDictionary;
}

// The configured mail servers: one reading of the mail keys for every engine that sends or fetches
// mail, and for the settings window's checks, which test the same rule on the values typed.
namespace zelt::engines {

// The outgoing server described by the keys SMTPServerAddress, SMTPConnectionMethod, SMTPPort,
// SMTPUserName and SMTPPassword of values: SMTPConnectionMethod 1 is TLS from the first byte, anything
// else the plain connection that takes STARTTLS when offered. A port text outside the port rule
// (platform::mail::serverPort()) gives port 0, which every client refuses before it connects.
platform::mail::SmtpServer smtpServerFrom(const platform::SharedDictionary &values, int connectTimeoutMs,
                                          int ioTimeoutMs);

// The system mailbox described by the POP keys of values: any POPConnectionMethod but 0 is TLS from
// the first byte; the plain one still takes STLS when the server offers it, as the SMTP connection
// takes STARTTLS, so the password does not travel in clear. POPAuthenticationType other than 0 logs in
// with APOP.
platform::mail::Pop3Server pop3ServerFrom(const platform::SharedDictionary &values, int connectTimeoutMs,
                                          int ioTimeoutMs);

// The same, read from App::ConfigDetails().
platform::mail::SmtpServer configuredSmtpServer(int connectTimeoutMs, int ioTimeoutMs);
platform::mail::Pop3Server configuredPop3Server(int connectTimeoutMs, int ioTimeoutMs);

// After the engine's own line for a failed connection: when the connection ended because the server
// offers no encryption while a password is configured, logs (level "Error", shown) "<routine>: " and
// the client's text, which says that the password was not sent. Any other failure logs nothing here.
void logCredentialsNotSent(const QString &routine, platform::mail::MailError error, const QString &errorText);

// Whether the client's error text for error says what went wrong better than a network error would: a
// server whose replies did not match the commands sent, a server that closed the connection (the text says
// at which step and after which reply), or a port outside the port rule.
bool errorTextSaysWhy(platform::mail::MailError error);

// The engine's line for a failed mail connection (level "Error", not shown): when errorTextSaysWhy(),
// "<routine>: " and the client's text (which names the command and the reply, the step the server closed
// the connection at, or the refused port), so that a broken server or setting is told from a broken
// network; else "<routine>: An unspecified network error occurred.", followed by logCredentialsNotSent().
void logConnectionFailure(const QString &routine, platform::mail::MailError error, const QString &errorText);

} // namespace zelt::engines
