#pragma once

#include <QString>

namespace zelt::platform::mail {

// Socket-level outcome of a mail connection, shared by the SMTP and POP3 clients.
// The numbers are stable: callers store and compare them.
enum class MailError : int
{
    None = 0,
    // The other side closed the connection. Not a failure in itself: a normal
    // close after QUIT reports this as well.
    ConnectionClosed = 102,
    // The host name could not be resolved.
    HostNotFound = 103,
    // Nothing accepted the connection (closed port, unreachable host).
    ConnectFailed = 104,
    // The server did not answer within the configured time.
    TimedOut = 105,
    // TLS could not be set up: untrusted certificate, wrong host name, handshake failure,
    // or TLS was required and the server does not offer it.
    TlsFailed = 106,
    // The server refused the user name or password.
    LoginFailed = 107,
    // The caller's stop flag ended the operation.
    Cancelled = 108,
    // A user name or password was to be sent and the server offers no encryption: the
    // connection ended before them.
    CredentialsNeedTls = 109,
    // The server's replies do not match the commands sent (a reply that cannot answer its command, or
    // one nobody asked for): a fault of the server, not of the network. The error text names the
    // command and the reply.
    OutOfStep = 110,
    // The server's port is not a whole number from 1 to 65535 (serverPort()): no connection was tried.
    InvalidPort = 111,
    // Anything else (protocol violation, out of memory, ...); the error text says more.
    Other = 199,
};

// A short English name for an error code, for log lines ("TimedOut").
QString mailErrorName(MailError error);

} // namespace zelt::platform::mail
