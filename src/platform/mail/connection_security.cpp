#include "platform/mail/connection_security.h"

namespace zelt::platform::mail {

StartTls startTlsFor(StartTls configured, bool sendsCredentials)
{
    return sendsCredentials ? StartTls::Required : configured;
}

QString credentialsNotSentText(const QString &protocol, const QString &host)
{
    return QStringLiteral("The %1 server %2 offers no encryption, so the password was not sent. Use a "
                          "server that offers encryption or the secure connection method.")
        .arg(protocol, host);
}

} // namespace zelt::platform::mail
