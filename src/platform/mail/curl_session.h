#pragma once

// Internal to the mail adapter: the POP3 client's curl easy handle with the options every session
// sets. Not part of the adapter's interface.

#include "platform/mail/connection_security.h"
#include "platform/mail/mail_error.h"
#include "platform/mail/mail_settings.h"
#include "platform/mail/transcript.h"

#include <curl/curl.h>

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

namespace zelt::platform::mail::detail {

// curl_global_init once per process, before the first handle.
void ensureCurlInitialised();

// Socket-level meaning of a curl result; CURLE_OK gives None.
MailError mapCurlCode(CURLcode code);

// CURLOPT_USE_SSL for a plain connection's upgrade.
long curlUseSsl(StartTls startTls);

// "scheme://host:port/path"; empty when the host name cannot be put into a URL safely
// (credentials never go into the URL, so a host like "a@b" is refused, not parsed).
QByteArray buildUrl(const char *scheme, const QString &host, int port, const QByteArray &path = {});

// One easy handle with the options every session sets: time-outs, the CA
// setting, no signals, the redacted transcript, the stop flag, and a record of the
// handle's open sockets so a session can be cut without a polite QUIT.
class CurlSession
{
public:
    CurlSession(const MailSettings &settings, TranscriptSink *transcript, int connectTimeoutMs,
                int ioTimeoutMs);
    ~CurlSession();
    CurlSession(const CurlSession &) = delete;
    CurlSession &operator=(const CurlSession &) = delete;

    // Null when curl could not create a handle or after cleanup().
    CURL *handle() const { return m_handle; }
    // Honoured through the progress callback during perform(); may be null.
    void setStopFlag(const std::atomic_bool *stop);
    bool stopRequested() const { return m_stop && m_stop->load(std::memory_order_relaxed); }

    // Runs one transfer.
    CURLcode perform();
    // The transcript of the session (null without one), for protocol traffic the caller carries itself.
    TranscriptRecorder *recorder() const { return m_recorder.get(); }
    // Human-readable reason of a failed perform(): curl's error buffer or the code's text.
    QString errorText(CURLcode code) const;

    // Shuts the open sockets down, so that a later cleanup cannot send QUIT.
    void shutdownSockets();
    // curl_easy_cleanup: a still-open connection gets QUIT. Idempotent.
    void cleanup();

private:
    static int onProgress(void *self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    static int onSocketOpened(void *self, curl_socket_t socket, curlsocktype purpose);
    static int onSocketClosed(void *self, curl_socket_t socket);
    static int onDebug(CURL *, curl_infotype type, char *data, size_t size, void *self);

    CURL *m_handle = nullptr;
    const std::atomic_bool *m_stop = nullptr;
    std::unique_ptr<TranscriptSink> m_ownSink;
    std::unique_ptr<TranscriptRecorder> m_recorder;
    std::vector<curl_socket_t> m_sockets;
    char m_errorBuffer[CURL_ERROR_SIZE] = {};
};

} // namespace zelt::platform::mail::detail
