#pragma once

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

// Why a connection that was to send credentials ended when the server offered no encryption:
// "The POP3 server mail.example.org offers no encryption, so the password was not sent. ...".
QString credentialsNotSentText(const QString &protocol, const QString &host);

} // namespace zelt::platform::mail
