/*
 * Holds the transport-independent decisions about credentials. startTlsFor and smtpLoginFor turn
 * configuration and server state into an upgrade or login choice, smtpExtensions reads the EHLO
 * reply those choices depend on, and credentialsNotSentText words the refusal.
 */
#include "platform/mail/connection_security.h"

namespace zelt::platform::mail {

StartTls startTlsFor(StartTls configured, bool sendsCredentials)
{
    // Credentials override the configuration, so even Off becomes Required.
    return sendsCredentials ? StartTls::Required : configured;
}

bool hasCredentials(const QString &user, const QString &password)
{
    return !user.isEmpty() || !password.isEmpty();
}

SmtpLogin smtpLoginFor(bool hasCredentials, bool authOffered, bool encrypted)
{
    if (!hasCredentials || !authOffered)
        return SmtpLogin::Skip;
    return encrypted ? SmtpLogin::LogIn : SmtpLogin::RefuseUnencrypted;
}

SmtpExtensions smtpExtensions(const QByteArray &ehloReply)
{
    SmtpExtensions extensions;
    const QList<QByteArray> lines = ehloReply.split('\n');
    // Starts at 1 to skip the greeting line.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // mid(4) drops the reply code and its separator: "250-AUTH PLAIN LOGIN" leaves AUTH, PLAIN
        // and LOGIN, and trimmed() also removes a trailing \r.
        const QList<QByteArray> words = lines.at(i).mid(4).trimmed().toUpper().split(' ');
        const QByteArray &keyword = words.first();
        if (keyword == "PIPELINING") {
            extensions.pipelining = true;
        } else if (keyword == "STARTTLS") {
            extensions.startTls = true;
        } else if (keyword == "AUTH" || keyword.startsWith("AUTH=")) {
            extensions.auth = true;
            // The older form "AUTH=LOGIN PLAIN" yields LOGIN from the keyword itself and PLAIN
            // from the words after it.
            if (keyword.startsWith("AUTH="))
                extensions.authMechanisms.append(keyword.mid(5));
            for (qsizetype w = 1; w < words.size(); ++w)
                extensions.authMechanisms.append(words.at(w));
        }
    }
    return extensions;
}

QString credentialsNotSentText(const QString &protocol, const QString &host)
{
    return QStringLiteral("The %1 server %2 offers no encryption, so the password was not sent. Use a "
                          "server that offers encryption or the secure connection method.")
        .arg(protocol, host);
}

} // namespace zelt::platform::mail
