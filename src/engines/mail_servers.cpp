#include "engines/mail_servers.h"

#include "platform/app_state.h"
#include "platform/log.h"

namespace zelt::engines {

platform::mail::SmtpServer configuredSmtpServer(int connectTimeoutMs, int ioTimeoutMs)
{
    const platform::SharedDictionary &config = App::ConfigDetails();
    platform::mail::SmtpServer server;
    server.security = config.integer(QStringLiteral("SMTPConnectionMethod")) == 1
                          ? platform::mail::SmtpSecurity::SecureSsl
                          : platform::mail::SmtpSecurity::Normal;
    server.host = config.text(QStringLiteral("SMTPServerAddress"));
    server.port = int(config.integer(QStringLiteral("SMTPPort")));
    server.user = config.text(QStringLiteral("SMTPUserName"));
    server.password = config.text(QStringLiteral("SMTPPassword"));
    server.connectTimeoutMs = connectTimeoutMs;
    server.ioTimeoutMs = ioTimeoutMs;
    return server;
}

platform::mail::Pop3Server configuredPop3Server(int connectTimeoutMs, int ioTimeoutMs)
{
    const platform::SharedDictionary &config = App::ConfigDetails();
    platform::mail::Pop3Server server;
    server.host = config.text(QStringLiteral("POPServerAddress"));
    server.port = int(config.integer(QStringLiteral("POPPort")));
    server.security = config.integer(QStringLiteral("POPConnectionMethod")) != 0
                          ? platform::mail::Pop3Security::Implicit
                          : platform::mail::Pop3Security::StartTlsIfOffered;
    server.user = config.text(QStringLiteral("POPUserName"));
    server.password = config.text(QStringLiteral("POPPassword"));
    server.apop = config.integer(QStringLiteral("POPAuthenticationType")) != 0;
    server.connectTimeoutMs = connectTimeoutMs;
    server.ioTimeoutMs = ioTimeoutMs;
    return server;
}

void logCredentialsNotSent(const QString &routine, platform::mail::MailError error, const QString &errorText)
{
    if (error == platform::mail::MailError::CredentialsNeedTls)
        MyLog::AddEntry(QStringLiteral("Error"), routine + QStringLiteral(": ") + errorText, true);
}

} // namespace zelt::engines
