/*
 * Wraps one curl easy handle for the mail clients and turns its results into MailError values. The
 * constructor sets every per-session option and registers static callbacks whose user data is the
 * session itself, so the object must keep one address while the handle lives. The socket callbacks
 * keep m_sockets matching curl's open descriptors. That lets onProgress, once the stop flag is up,
 * shut those descriptors down before cleanup() could send QUIT.
 */
#include "platform/mail/curl_session.h"

#include "platform/mail/server_port.h"

#include <QtGlobal>

#include <algorithm>
#include <mutex>

#include <sys/socket.h>
#include <unistd.h>

namespace zelt::platform::mail {

QString mailErrorName(MailError error)
{
    // Other and any value outside the enum both reach the final return and give "Other".
    switch (error) {
    case MailError::None:
        return QStringLiteral("None");
    case MailError::ConnectionClosed:
        return QStringLiteral("ConnectionClosed");
    case MailError::HostNotFound:
        return QStringLiteral("HostNotFound");
    case MailError::ConnectFailed:
        return QStringLiteral("ConnectFailed");
    case MailError::TimedOut:
        return QStringLiteral("TimedOut");
    case MailError::TlsFailed:
        return QStringLiteral("TlsFailed");
    case MailError::LoginFailed:
        return QStringLiteral("LoginFailed");
    case MailError::Cancelled:
        return QStringLiteral("Cancelled");
    case MailError::CredentialsNeedTls:
        return QStringLiteral("CredentialsNeedTls");
    case MailError::OutOfStep:
        return QStringLiteral("OutOfStep");
    case MailError::InvalidPort:
        return QStringLiteral("InvalidPort");
    case MailError::Other:
        break;
    }
    return QStringLiteral("Other");
}

namespace detail {

void ensureCurlInitialised()
{
    static std::once_flag once;
    // call_once makes other first callers wait until the one global init has finished, so no
    // handle is created before it.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

MailError mapCurlCode(CURLcode code)
{
    // Several curl codes collapse into one MailError: the ten TLS and certificate codes all give
    // TlsFailed. Any code not listed, such as a protocol error, gives Other.
    switch (code) {
    case CURLE_OK:
        return MailError::None;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return MailError::HostNotFound;
    case CURLE_COULDNT_CONNECT:
        return MailError::ConnectFailed;
    case CURLE_OPERATION_TIMEDOUT:
        return MailError::TimedOut;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_USE_SSL_FAILED:
        return MailError::TlsFailed;
    case CURLE_LOGIN_DENIED:
    case CURLE_AUTH_ERROR:
        return MailError::LoginFailed;
    case CURLE_ABORTED_BY_CALLBACK:
        return MailError::Cancelled;
    // Without a refusing reply from the server these mean the socket went away.
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        return MailError::ConnectionClosed;
    default:
        return MailError::Other;
    }
}

long curlUseSsl(StartTls startTls)
{
    // Required, and any value outside the enum, fall through to CURLUSESSL_ALL, so an unknown
    // setting still demands TLS.
    switch (startTls) {
    case StartTls::Off:
        return CURLUSESSL_NONE;
    case StartTls::IfOffered:
        return CURLUSESSL_TRY;
    case StartTls::Required:
        break;
    }
    return CURLUSESSL_ALL;
}

QByteArray buildUrl(const char *scheme, const QString &host, int port, const QByteArray &path)
{
    if (host.isEmpty() || !isServerPort(port))
        return {};
    for (const QChar c : host) {
        if (c.unicode() <= 0x20 || c == u'/' || c == u'?' || c == u'#' || c == u'@' || c == u'\\' ||
            c == u'%' || c == u'[' || c == u']')
            return {};
    }
    QByteArray hostPart = host.toUtf8();
    if (host.contains(u':'))
        hostPart = '[' + hostPart + ']';
    return QByteArray(scheme) + "://" + hostPart + ':' + QByteArray::number(port) + '/' + path;
}

namespace {

long wholeSeconds(int milliseconds)
{
    // Rounds up to whole seconds, never below one, because the options it feeds take seconds. For
    // example, 1500 ms gives 2, 1 ms gives 1, and 0 or a negative value gives 1. The cast to long
    // keeps the +999 from overflowing int.
    return std::max(1L, (static_cast<long>(milliseconds) + 999) / 1000);
}

} // namespace

CurlSession::CurlSession(const MailSettings &settings, TranscriptSink *transcript, int connectTimeoutMs,
                         int ioTimeoutMs)
{
    ensureCurlInitialised();
    // With no sink passed and logging asked for, the session owns a log sink; m_ownSink is
    // declared before m_recorder, so it outlives the recorder built on it.
    if (!transcript && settings.transcriptToLog) {
        m_ownSink = std::make_unique<TranscriptLogSink>();
        transcript = m_ownSink.get();
    }

    m_handle = curl_easy_init();
    // A failed curl_easy_init leaves the handle null, and perform() then reports
    // CURLE_FAILED_INIT.
    if (!m_handle)
        return;
    CURL *h = m_handle;
    // Worker threads: no SIGALRM-based resolver time-outs.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, m_errorBuffer);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(1, connectTimeoutMs)));
    // Every wait for the server is bounded: a stalled transfer and an unanswered command.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // With a limit of 1 byte/s, a transfer that stalls for the whole I/O timeout is aborted as
    // timed out.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, wholeSeconds(ioTimeoutMs));
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, wholeSeconds(ioTimeoutMs));
    if (!settings.caFile.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, settings.caFile.toLocal8Bit().constData());

    curl_easy_setopt(h, CURLOPT_SOCKOPTFUNCTION, &CurlSession::onSocketOpened);
    curl_easy_setopt(h, CURLOPT_SOCKOPTDATA, this);
    curl_easy_setopt(h, CURLOPT_CLOSESOCKETFUNCTION, &CurlSession::onSocketClosed);
    curl_easy_setopt(h, CURLOPT_CLOSESOCKETDATA, this);

    // Verbose output is switched on only to feed onDebug. Without a transcript there is no
    // recorder, and onDebug is never installed.
    if (transcript) {
        m_recorder = std::make_unique<TranscriptRecorder>(transcript);
        curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &CurlSession::onDebug);
        curl_easy_setopt(h, CURLOPT_DEBUGDATA, this);
        curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
    }
}

CurlSession::~CurlSession()
{
    cleanup();
}

void CurlSession::setStopFlag(const std::atomic_bool *stop)
{
    // The flag is stored even without a handle, so stopRequested() still answers. Turning progress
    // on is what makes curl call onProgress.
    m_stop = stop;
    if (!m_handle)
        return;
    if (stop) {
        curl_easy_setopt(m_handle, CURLOPT_XFERINFOFUNCTION, &CurlSession::onProgress);
        curl_easy_setopt(m_handle, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(m_handle, CURLOPT_NOPROGRESS, 0L);
    } else {
        curl_easy_setopt(m_handle, CURLOPT_NOPROGRESS, 1L);
    }
}

CURLcode CurlSession::perform()
{
    // Cleared before each transfer so that errorText() never reports a message left over from an
    // earlier one.
    m_errorBuffer[0] = '\0';
    if (!m_handle)
        return CURLE_FAILED_INIT;
    const CURLcode code = curl_easy_perform(m_handle);
    if (m_recorder)
        m_recorder->flush();
    return code;
}

QString CurlSession::errorText(CURLcode code) const
{
    if (code == CURLE_OK)
        return {};
    // curl's buffer usually holds specifics such as the host, so it is preferred over the code's
    // generic text.
    if (m_errorBuffer[0] != '\0')
        return QString::fromUtf8(m_errorBuffer).trimmed();
    return QString::fromUtf8(curl_easy_strerror(code));
}

void CurlSession::shutdownSockets()
{
    // shutdown, not close: curl still owns the descriptors and closes them itself.
    for (const curl_socket_t socket : m_sockets)
        ::shutdown(socket, SHUT_RDWR);
}

void CurlSession::cleanup()
{
    // Freeing the handle may still exchange QUIT, which onDebug records, so the recorder is
    // flushed afterwards. A second call only flushes.
    if (m_handle) {
        curl_easy_cleanup(m_handle);
        m_handle = nullptr;
    }
    if (m_recorder)
        m_recorder->flush();
}

int CurlSession::onProgress(void *self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto *session = static_cast<CurlSession *>(self);
    if (!session->stopRequested())
        return 0;
    // Cut the line first: otherwise curl says QUIT on its way out, which would commit POP3
    // deletions.
    session->shutdownSockets();
    // A non-zero return makes curl abort with CURLE_ABORTED_BY_CALLBACK, which mapCurlCode turns
    // into Cancelled.
    return 1;
}

int CurlSession::onSocketOpened(void *self, curl_socket_t socket, curlsocktype)
{
    static_cast<CurlSession *>(self)->m_sockets.push_back(socket);
    return CURL_SOCKOPT_OK;
}

int CurlSession::onSocketClosed(void *self, curl_socket_t socket)
{
    auto &sockets = static_cast<CurlSession *>(self)->m_sockets;
    sockets.erase(std::remove(sockets.begin(), sockets.end(), socket), sockets.end());
    // With this callback installed, closing the socket is its job, so it closes the descriptor
    // after forgetting it.
    return ::close(socket);
}

int CurlSession::onDebug(CURL *, curl_infotype type, char *data, size_t size, void *self)
{
    TranscriptRecorder *recorder = static_cast<CurlSession *>(self)->m_recorder.get();
    const QByteArrayView bytes(data, static_cast<qsizetype>(size));
    // Protocol lines are passed on with their bytes, but body data passes only its size, and other
    // info types are dropped.
    switch (type) {
    case CURLINFO_HEADER_OUT:
        recorder->clientProtocol(bytes);
        break;
    case CURLINFO_HEADER_IN:
        recorder->serverProtocol(bytes);
        break;
    case CURLINFO_DATA_OUT:
        recorder->clientData(bytes.size());
        break;
    case CURLINFO_DATA_IN:
        recorder->serverData(bytes.size());
        break;
    default:
        break;
    }
    return 0;
}

} // namespace detail
} // namespace zelt::platform::mail
