#pragma once

// Internal to the mail adapter: a blocking line stream over TCP with optional TLS, for the protocol
// code of our own. Not part of the adapter's interface.

#include "platform/mail/mail_error.h"
#include "platform/mail/mail_settings.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QElapsedTimer>
#include <QString>

#include <atomic>

typedef struct ssl_st SSL;

namespace zelt::platform::mail::detail {

// One connection to a mail server. Every wait is bounded by the time-outs and ends early when the
// stop flag is raised; TLS always checks the certificate chain (the system store, or only the CA file
// of the adapter's settings) and the host name. A failed call leaves the stream closed, with error()
// and errorText() saying why.
//
// Threads: one thread only; only the stop flag may be set from elsewhere.
class MailStream
{
public:
    MailStream(const MailSettings &settings, int connectTimeoutMs, int ioTimeoutMs);
    ~MailStream();
    MailStream(const MailStream &) = delete;
    MailStream &operator=(const MailStream &) = delete;

    // May be null.
    void setStopFlag(const std::atomic_bool *stop) { m_stop = stop; }
    // While graceMs is above 0, a raised stop flag ends a wait only graceMs after it was first seen, so an
    // answer the server owes can still be read; 0 (the default) ends it at once.
    void setStopGrace(int graceMs);

    // Resolves host and connects over TCP.
    bool connect(const QString &host, int port);
    // TLS handshake on the open connection, checking the certificate against host.
    bool startTls(const QString &host);
    bool isOpen() const { return m_socket >= 0; }
    bool isEncrypted() const { return m_ssl != nullptr; }

    // Writes all of bytes.
    bool write(QByteArrayView bytes);
    // The next line without its line end.
    bool readLine(QByteArray *line);
    // True when input has arrived that no read has taken yet: bytes in the stream's buffer, in the TLS
    // layer, or on the socket (read into the buffer without waiting; TLS housekeeping such as a session
    // ticket is no input). A connection found closed here is closed, with error() saying so.
    bool hasWaitingInput();
    // The input received and not yet read, as it came.
    QByteArray unreadInput() const { return m_input.mid(m_inputStart); }

    // Closes the connection at once, without any goodbye; safe to call when closed.
    void close();

    MailError error() const { return m_error; }
    QString errorText() const { return m_errorText; }

private:
    enum class Wait
    {
        Readable,
        Writable,
    };
    enum class Read
    {
        Data,      // appended to the buffer
        WantRead,  // nothing has arrived yet
        WantWrite, // TLS must write first
        Failed,    // closed, with error() saying why
    };
    bool fail(MailError error, const QString &text);
    bool waitFor(Wait wait, int timeoutMs);
    bool stopped();
    // One read of what has arrived, without waiting.
    Read readArrived();
    bool fill();
    bool tlsFailure(const QString &what, int result);

    MailSettings m_settings;
    const int m_connectTimeoutMs;
    const int m_ioTimeoutMs;
    const std::atomic_bool *m_stop = nullptr;
    int m_stopGraceMs = 0;
    QElapsedTimer m_stopSeen;
    int m_socket = -1;
    SSL *m_ssl = nullptr;
    QByteArray m_input;
    qsizetype m_inputStart = 0;
    MailError m_error = MailError::None;
    QString m_errorText;
};

} // namespace zelt::platform::mail::detail
