/*
 * Turns the mail keys of a settings dictionary into SMTP and POP3 server descriptions, and writes
 * the log lines for a failed mail connection. The two from-functions read the keys and the
 * configured variants apply them to App::ConfigDetails(). logConnectionFailure picks either the
 * client's own text or a generic network line. Only in the generic case does it go on to
 * logCredentialsNotSent, which adds a shown line when the password was withheld for lack of
 * encryption.
 */
#include "engines/mail_servers.h"

#include "platform/app_state.h"
#include "platform/log.h"
#include "platform/mail/server_port.h"

namespace zelt::engines {

platform::mail::SmtpServer smtpServerFrom(const platform::SharedDictionary &values, int connectTimeoutMs,
                                          int ioTimeoutMs)
{
    platform::mail::SmtpServer server;
    // Only the value 1 selects SecureSsl; 0, 2 or a missing key all give Normal.
    server.security = values.integer(QStringLiteral("SMTPConnectionMethod")) == 1
                          ? platform::mail::SmtpSecurity::SecureSsl
                          : platform::mail::SmtpSecurity::Normal;
    server.host = values.text(QStringLiteral("SMTPServerAddress"));
    server.port = platform::mail::serverPort(values.text(QStringLiteral("SMTPPort")));
    server.user = values.text(QStringLiteral("SMTPUserName"));
    server.password = values.text(QStringLiteral("SMTPPassword"));
    server.connectTimeoutMs = connectTimeoutMs;
    server.ioTimeoutMs = ioTimeoutMs;
    return server;
}

platform::mail::Pop3Server pop3ServerFrom(const platform::SharedDictionary &values, int connectTimeoutMs,
                                          int ioTimeoutMs)
{
    platform::mail::Pop3Server server;
    server.host = values.text(QStringLiteral("POPServerAddress"));
    server.port = platform::mail::serverPort(values.text(QStringLiteral("POPPort")));
    // Unlike the SMTP rule above, any nonzero value picks Implicit, so 2 means TLS here but a
    // plain connection for SMTP.
    server.security = values.integer(QStringLiteral("POPConnectionMethod")) != 0
                          ? platform::mail::Pop3Security::Implicit
                          : platform::mail::Pop3Security::StartTlsIfOffered;
    server.user = values.text(QStringLiteral("POPUserName"));
    server.password = values.text(QStringLiteral("POPPassword"));
    server.apop = values.integer(QStringLiteral("POPAuthenticationType")) != 0;
    server.connectTimeoutMs = connectTimeoutMs;
    server.ioTimeoutMs = ioTimeoutMs;
    return server;
}

platform::mail::SmtpServer configuredSmtpServer(int connectTimeoutMs, int ioTimeoutMs)
{
    return smtpServerFrom(App::ConfigDetails(), connectTimeoutMs, ioTimeoutMs);
}

platform::mail::Pop3Server configuredPop3Server(int connectTimeoutMs, int ioTimeoutMs)
{
    return pop3ServerFrom(App::ConfigDetails(), connectTimeoutMs, ioTimeoutMs);
}

void logCredentialsNotSent(const QString &routine, platform::mail::MailError error, const QString &errorText)
{
    // The final true makes this the one entry of these routines that is shown to the user.
    if (error == platform::mail::MailError::CredentialsNeedTls)
        MyLog::AddEntry(QStringLiteral("Error"), routine + QStringLiteral(": ") + errorText, true);
}

bool errorTextSaysWhy(platform::mail::MailError error)
{
    return error == platform::mail::MailError::OutOfStep ||
           error == platform::mail::MailError::ConnectionClosed ||
           error == platform::mail::MailError::InvalidPort;
}

void logConnectionFailure(const QString &routine, platform::mail::MailError error, const QString &errorText)
{
    // The early return skips logCredentialsNotSent, which loses nothing: CredentialsNeedTls is not
    // one of the three errors errorTextSaysWhy accepts.
    if (errorTextSaysWhy(error)) {
        MyLog::AddEntry(QStringLiteral("Error"), routine + QStringLiteral(": ") + errorText, false);
        return;
    }
    MyLog::AddEntry(QStringLiteral("Error"),
                    routine + QStringLiteral(": An unspecified network error occurred."), false);
    // For CredentialsNeedTls this adds a second, shown entry after the hidden generic one.
    logCredentialsNotSent(routine, error, errorText);
}

} // namespace zelt::engines
