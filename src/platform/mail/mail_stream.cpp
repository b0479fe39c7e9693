/*
 * Gives the mail clients a blocking-style connection built on a non-blocking socket. connect()
 * tries each resolved address, startTls() upgrades the same socket in place, and write() and
 * readLine() loop until they finish. They wait through waitFor(), whose short slices also watch
 * the stop flag. Received bytes collect in m_input, with m_inputStart marking what readLine() has
 * already handed out. Every failure goes through fail(), which records the error and closes the
 * stream, so after a false return the stream is closed.
 */
#include "platform/mail/mail_stream.h"

#include <QElapsedTimer>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zelt::platform::mail::detail {
namespace {

// Waits are cut into slices this long, so that a raised stop flag ends them soon.
constexpr int kStopCheckMs = 50;
// A reply line longer than this is no SMTP; a broken or hostile server.
constexpr qsizetype kMaxLineBytes = 64 * 1024;

// OpenSSL writes to the socket with write(), which raises SIGPIPE on a connection the other side has
// closed. The signal is held back on this thread while the stream exists, and one that came is taken
// away before the old mask returns.
class SigpipeBlock
{
public:
    SigpipeBlock()
    {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        // Notes whether SIGPIPE was already pending before the block, so the destructor only
        // swallows a signal raised while the block was held.
        m_wasPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe, &m_old);
    }
    ~SigpipeBlock()
    {
        sigset_t pending;
        sigpending(&pending);
        if (!m_wasPending && sigismember(&pending, SIGPIPE) == 1) {
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            const timespec now{0, 0};
            // The zero timeout consumes the pending SIGPIPE without waiting, which must happen
            // before the old mask returns or the signal would be delivered then.
            sigtimedwait(&pipe, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
    }

private:
    sigset_t m_old;
    bool m_wasPending = false;
};

QString openSslErrors()
{
    QString text;
    // Drains this thread's OpenSSL error queue, joining the entries with "; ". An empty queue
    // gives an empty string.
    while (const unsigned long code = ERR_get_error()) {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof buffer);
        if (!text.isEmpty())
            text += QStringLiteral("; ");
        text += QString::fromLatin1(buffer);
    }
    return text;
}

} // namespace

MailStream::MailStream(const MailSettings &settings, int connectTimeoutMs, int ioTimeoutMs)
    : m_settings(settings), m_connectTimeoutMs(std::max(1, connectTimeoutMs)), m_ioTimeoutMs(std::max(1, ioTimeoutMs))
{}

MailStream::~MailStream()
{
    close();
}

bool MailStream::fail(MailError error, const QString &text)
{
    // Returns false so callers can write "return fail(...)"; the closed stream then needs a new
    // connect().
    m_error = error;
    m_errorText = text;
    close();
    return false;
}

void MailStream::setStopGrace(int graceMs)
{
    m_stopGraceMs = graceMs;
    m_stopSeen.invalidate();
}

bool MailStream::stopped()
{
    // With a grace of 500 ms, the first call that sees the flag starts m_stopSeen and returns
    // false. Calls from 500 ms after that return true. A grace of zero or less stops at once.
    if (!m_stop || !m_stop->load(std::memory_order_relaxed))
        return false;
    if (m_stopGraceMs <= 0)
        return true;
    if (!m_stopSeen.isValid())
        m_stopSeen.start();
    return m_stopSeen.elapsed() >= m_stopGraceMs;
}

bool MailStream::waitFor(Wait wait, int timeoutMs)
{
    // Polls in slices of at most kStopCheckMs, checking the stop flag between them: a 120 ms
    // timeout polls for 50, 50 and then 20 ms. An interrupted poll just loops, and the time
    // already spent still counts.
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (stopped())
            return fail(MailError::Cancelled, QStringLiteral("Sending was stopped"));
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            return fail(MailError::TimedOut, QStringLiteral("The server did not answer within %1 ms").arg(timeoutMs));
        pollfd fd{m_socket, static_cast<short>(wait == Wait::Readable ? POLLIN : POLLOUT), 0};
        const int ready = ::poll(&fd, 1, static_cast<int>(std::min<qint64>(left, kStopCheckMs)));
        if (ready > 0)
            return true; // errors and hang-ups show in the read or write that follows
        if (ready < 0 && errno != EINTR)
            return fail(MailError::Other, QString::fromLocal8Bit(std::strerror(errno)));
    }
}

bool MailStream::connect(const QString &host, int port)
{
    // State from an earlier connection is reset, so its error or buffered input cannot leak into
    // this one.
    close();
    m_error = MailError::None;
    m_errorText.clear();
    m_input.clear();
    m_inputStart = 0;

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *addresses = nullptr;
    const QByteArray service = QByteArray::number(port);
    if (::getaddrinfo(host.toUtf8().constData(), service.constData(), &hints, &addresses) != 0 || !addresses)
        return fail(MailError::HostNotFound, QStringLiteral("Could not resolve host: %1").arg(host));

    QString lastError;
    for (addrinfo *address = addresses; address; address = address->ai_next) {
        m_socket = ::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                            address->ai_protocol);
        if (m_socket < 0)
            continue;
        // Commands go out in small writes; each must leave at once, not wait for the previous answer.
        const int one = 1;
        ::setsockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (::connect(m_socket, address->ai_addr, address->ai_addrlen) == 0)
            break;
        // A non-blocking connect normally reports EINPROGRESS; completion then shows as
        // writability, and SO_ERROR holds the real result.
        if (errno == EINPROGRESS && waitFor(Wait::Writable, m_connectTimeoutMs)) {
            int result = 0;
            socklen_t size = sizeof result;
            ::getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &result, &size);
            if (result == 0)
                break;
            lastError = QString::fromLocal8Bit(std::strerror(result));
        } else if (m_error == MailError::Cancelled || m_error == MailError::TimedOut) {
            ::freeaddrinfo(addresses);
            // A stop or a timeout ends the whole attempt instead of trying the next address.
            // waitFor's fail() has already closed the socket.
            if (m_error == MailError::TimedOut)
                m_errorText = QStringLiteral("Connection to %1 port %2 timed out").arg(host).arg(port);
            return false;
        } else {
            lastError = QString::fromLocal8Bit(std::strerror(errno));
        }
        ::close(m_socket);
        m_socket = -1;
    }
    ::freeaddrinfo(addresses);
    if (m_socket < 0)
        return fail(MailError::ConnectFailed,
                    QStringLiteral("Could not connect to %1 port %2: %3").arg(host).arg(port).arg(lastError));
    return true;
}

bool MailStream::tlsFailure(const QString &what, int result)
{
    // A failed certificate check is the more useful reason and replaces the queued OpenSSL text.
    // If both are empty, the numeric SSL_get_error reason is given.
    const int reason = SSL_get_error(m_ssl, result);
    QString detail = openSslErrors();
    const long verify = SSL_get_verify_result(m_ssl);
    if (verify != X509_V_OK)
        detail = QString::fromLatin1(X509_verify_cert_error_string(verify));
    if (detail.isEmpty())
        detail = QStringLiteral("TLS error %1").arg(reason);
    return fail(MailError::TlsFailed, what + QStringLiteral(": ") + detail);
}

bool MailStream::startTls(const QString &host)
{
    if (m_socket < 0)
        return fail(MailError::Other, QStringLiteral("No open connection"));
    SSL_CTX *context = SSL_CTX_new(TLS_client_method());
    if (!context)
        return fail(MailError::TlsFailed, QStringLiteral("Could not set up TLS: ") + openSslErrors());
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    // A configured CA file replaces the system store rather than adding to it.
    const bool trusted = m_settings.caFile.isEmpty()
                             ? SSL_CTX_set_default_verify_paths(context) == 1
                             : SSL_CTX_load_verify_locations(context, m_settings.caFile.toLocal8Bit().constData(),
                                                             nullptr) == 1;
    if (!trusted) {
        SSL_CTX_free(context);
        return fail(MailError::TlsFailed, QStringLiteral("Could not load the trusted certificates: ") +
                                              openSslErrors());
    }
    m_ssl = SSL_new(context);
    // SSL_new took its own reference to the context, so the context goes away with m_ssl in
    // close().
    SSL_CTX_free(context); // the connection holds its own reference
    if (!m_ssl)
        return fail(MailError::TlsFailed, QStringLiteral("Could not set up TLS: ") + openSslErrors());
    SSL_set_fd(m_ssl, m_socket);
    const QByteArray name = host.toUtf8();
    // The certificate must name the host we asked for: an address literal as an IP entry, else a DNS name.
    X509_VERIFY_PARAM *check = SSL_get0_param(m_ssl);
    X509_VERIFY_PARAM_set_hostflags(check, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    // This succeeds only when the name parses as an IP address. Otherwise the name is checked as a
    // DNS name and sent as SNI.
    if (X509_VERIFY_PARAM_set1_ip_asc(check, name.constData()) != 1) {
        X509_VERIFY_PARAM_set1_host(check, name.constData(), 0);
        SSL_set_tlsext_host_name(m_ssl, name.constData());
    }
    const SigpipeBlock block;
    for (;;) {
        // Cleared before each attempt, so that SSL_get_error and tlsFailure see only this call's
        // errors.
        ERR_clear_error();
        const int result = SSL_connect(m_ssl);
        if (result == 1)
            break;
        const int reason = SSL_get_error(m_ssl, result);
        // On the non-blocking socket, SSL_connect asks to be called again. Waiting for the
        // direction it names and then retrying continues the handshake.
        if (reason == SSL_ERROR_WANT_READ || reason == SSL_ERROR_WANT_WRITE) {
            if (!waitFor(reason == SSL_ERROR_WANT_READ ? Wait::Readable : Wait::Writable, m_ioTimeoutMs))
                return false;
            continue;
        }
        return tlsFailure(QStringLiteral("TLS handshake with %1 failed").arg(host), result);
    }
    // Buffered plain text from before the handshake would be an injection; the protocol forbids it.
    m_input.clear();
    m_inputStart = 0;
    return true;
}

bool MailStream::write(QByteArrayView bytes)
{
    // A write to a closed stream keeps the error that closed it, so the caller sees the original
    // cause.
    if (m_socket < 0)
        return fail(m_error == MailError::None ? MailError::ConnectionClosed : m_error,
                    m_errorText.isEmpty() ? QStringLiteral("The connection is closed") : m_errorText);
    // Plain sends pass MSG_NOSIGNAL; only OpenSSL's writes need the signal held back.
    const std::optional<SigpipeBlock> block = m_ssl ? std::make_optional<SigpipeBlock>() : std::nullopt;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const qsizetype left = bytes.size() - done;
        if (m_ssl) {
            ERR_clear_error();
            // Each call is capped at 1 MiB so that the length fits an int, and larger input goes
            // out over several rounds.
            const int result = SSL_write(m_ssl, bytes.data() + done, static_cast<int>(std::min<qsizetype>(left, 1 << 20)));
            if (result > 0) {
                done += result;
                continue;
            }
            const int reason = SSL_get_error(m_ssl, result);
            if (reason == SSL_ERROR_WANT_READ || reason == SSL_ERROR_WANT_WRITE) {
                if (!waitFor(reason == SSL_ERROR_WANT_READ ? Wait::Readable : Wait::Writable, m_ioTimeoutMs))
                    return false;
                continue;
            }
            return fail(MailError::ConnectionClosed, QStringLiteral("Sending to the server failed: ") +
                                                         openSslErrors());
        }
        // A zero-byte send, or any error other than EAGAIN, EWOULDBLOCK or EINTR, ends the stream
        // as ConnectionClosed.
        const ssize_t sent = ::send(m_socket, bytes.data() + done, static_cast<size_t>(left), MSG_NOSIGNAL);
        if (sent > 0) {
            done += sent;
        } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(Wait::Writable, m_ioTimeoutMs))
                return false;
        } else if (sent < 0 && errno == EINTR) {
            continue;
        } else {
            return fail(MailError::ConnectionClosed,
                        QStringLiteral("Sending to the server failed: ") + QString::fromLocal8Bit(std::strerror(errno)));
        }
    }
    return true;
}

MailStream::Read MailStream::readArrived()
{
    // Makes one read attempt without waiting and appends what arrives to m_input. The result tells
    // fill() whether to wait for reading, wait for writing (TLS may need to send first) or give
    // up.
    char buffer[16384];
    if (m_ssl) {
        const SigpipeBlock block;
        ERR_clear_error();
        const int result = SSL_read(m_ssl, buffer, sizeof buffer);
        if (result > 0) {
            m_input.append(buffer, result);
            return Read::Data;
        }
        const int reason = SSL_get_error(m_ssl, result);
        if (reason == SSL_ERROR_WANT_READ)
            return Read::WantRead;
        if (reason == SSL_ERROR_WANT_WRITE)
            return Read::WantWrite;
        fail(MailError::ConnectionClosed, QStringLiteral("The server closed the connection"));
        return Read::Failed;
    }
    for (;;) {
        const ssize_t received = ::recv(m_socket, buffer, sizeof buffer, 0);
        if (received > 0) {
            m_input.append(buffer, received);
            return Read::Data;
        }
        if (received == 0) {
            fail(MailError::ConnectionClosed, QStringLiteral("The server closed the connection"));
            return Read::Failed;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return Read::WantRead;
        fail(MailError::ConnectionClosed, QStringLiteral("Receiving from the server failed: ") +
                                              QString::fromLocal8Bit(std::strerror(errno)));
        return Read::Failed;
    }
}

bool MailStream::fill()
{
    // Dropping the bytes readLine() has consumed keeps m_input from growing across a long
    // dialogue. The loop returns once any new chunk arrives, and that chunk may still hold no
    // complete line.
    if (m_inputStart > 0) {
        m_input.remove(0, m_inputStart);
        m_inputStart = 0;
    }
    for (;;) {
        if (m_socket < 0)
            return fail(MailError::ConnectionClosed, QStringLiteral("The connection is closed"));
        switch (readArrived()) {
        case Read::Data:
            return true;
        case Read::Failed:
            return false;
        case Read::WantRead:
            if (!waitFor(Wait::Readable, m_ioTimeoutMs))
                return false;
            break;
        case Read::WantWrite:
            if (!waitFor(Wait::Writable, m_ioTimeoutMs))
                return false;
            break;
        }
    }
}

bool MailStream::hasWaitingInput()
{
    if (m_inputStart < m_input.size())
        return true;
    if (m_socket < 0)
        return false;
    // Clearing is harmless here because every buffered byte has already been consumed.
    m_input.clear();
    m_inputStart = 0;
    // Without waiting: TLS gives what it holds decrypted first, and housekeeping records (a session
    // ticket) yield no data.
    return readArrived() == Read::Data;
}

bool MailStream::readLine(QByteArray *line)
{
    for (;;) {
        // Takes the next line without its LF and a CR before it. With "250 OK\r\n250" buffered, it
        // returns "250 OK" and leaves m_inputStart on the second "250". More than kMaxLineBytes
        // without a newline fails the stream.
        const qsizetype end = m_input.indexOf('\n', m_inputStart);
        if (end >= 0) {
            qsizetype stop = end;
            if (stop > m_inputStart && m_input.at(stop - 1) == '\r')
                --stop;
            *line = m_input.mid(m_inputStart, stop - m_inputStart);
            m_inputStart = end + 1;
            return true;
        }
        if (m_input.size() - m_inputStart > kMaxLineBytes)
            return fail(MailError::Other, QStringLiteral("The server sent a line longer than %1 bytes").arg(kMaxLineBytes));
        if (!fill())
            return false;
    }
}

void MailStream::close()
{
    // The SSL object is freed before its descriptor is closed. Both are reset, so repeated calls
    // from fail() and the destructor do nothing more.
    if (m_ssl) {
        SSL_free(m_ssl);
        m_ssl = nullptr;
    }
    if (m_socket >= 0) {
        ::close(m_socket);
        m_socket = -1;
    }
}

} // namespace zelt::platform::mail::detail
