#pragma once

#include "platform/mail/mail_error.h"
#include "platform/mail/mail_settings.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

namespace zelt::platform::mail {

class TranscriptSink;
namespace detail {
class CurlSession;
}

// A password never goes out in plain text: with a user name or password set, None and StartTlsIfOffered
// require STLS as StartTls does, and a server without it ends the session (CredentialsNeedTls) before
// the login.
enum class Pop3Security
{
    // Plain text only (when there is nothing to hide).
    None,
    // STLS is required; a server without it is refused (TlsFailed).
    StartTls,
    // STLS when the server offers it, plain text otherwise (when there is nothing to hide).
    StartTlsIfOffered,
    // Implicit TLS from the first byte (pop3s).
    Implicit,
};

struct Pop3Server
{
    QString host;
    int port = 110;
    Pop3Security security = Pop3Security::None;
    QString user;
    QString password;
    // Log in with APOP (digest of the greeting's time stamp) instead of USER/PASS or SASL.
    bool apop = false;
    int connectTimeoutMs = 30000;
    // Longest silence while waiting for a reply or moving data (whole seconds, rounded up).
    int ioTimeoutMs = 60000;
};

struct Pop3Stat
{
    int count = 0;
    qint64 size = 0;
};

// One POP3 session (one login) for reading command mails: STAT, TOP, DELE, RSET, QUIT.
// Deletions are committed only by quit(). Any failure after the login ends the session
// without QUIT (curl drops the connection on an -ERR, and we make sure it cannot say QUIT
// on its way out), so marked messages stay in the mailbox; log in again to continue.
//
// Threads: use a Pop3Client from one thread at a time (the engine's worker, or a reader it hands
// the client over to and waits for); every call blocks, bounded by the time-outs. Only the stop
// flag may be set from elsewhere.
class Pop3Client
{
public:
    // transcript (may be null) receives the redacted dialogue; it must outlive the client.
    explicit Pop3Client(const Pop3Server &server, TranscriptSink *transcript = nullptr);
    // Cuts an open session like abort(): nothing is deleted unless quit() was called.
    ~Pop3Client();
    Pop3Client(const Pop3Client &) = delete;
    Pop3Client &operator=(const Pop3Client &) = delete;

    // When *stop becomes true, the running and every later call fail with Cancelled and
    // the session is cut without QUIT. May be null.
    void setStopFlag(const std::atomic_bool *stop);

    // Connects, logs in and checks the session with STAT. True when logged in (also when
    // the session was already open).
    bool login();
    // True between a successful login() and the end of the session.
    bool isOpen() const { return m_loggedIn; }
    // Number of messages and their total size.
    std::optional<Pop3Stat> stat();
    // The raw header and first `lines` body lines of message n ("TOP n lines"), with the
    // protocol's dot-stuffing undone and CRLF line ends kept. At most the first MiB of the reply
    // is kept; the rest is read and dropped, and the session stays usable.
    std::optional<QByteArray> top(int n, int lines = 50);
    // Marks message n for deletion.
    bool dele(int n);
    // Unmarks every message marked in this session.
    bool rset();
    // Ends the session with QUIT, which commits the deletions. True when the server
    // confirmed it; the session is closed either way.
    bool quit();
    // Ends the session abruptly without QUIT: no deletion of this session is committed.
    void abort();

    // Socket-level reason of the last failed call (None when the server refused a command).
    MailError lastError() const { return m_lastError; }
    // Readable reason of the last failed call; never contains the password.
    QString lastErrorText() const { return m_lastErrorText; }
    // The server's "-ERR ..." line when it refused the last call; empty otherwise.
    QString lastServerError() const { return m_lastServerError; }
    // The last status line the server sent ("+OK ..." or "-ERR ...").
    QString lastReply() const { return QString::fromUtf8(m_statusLine); }

private:
    bool setUp();
    bool sendsCredentials() const;
    bool run(const QByteArray &command, bool multiLine);
    void fail(MailError error, const QString &text);
    void endSession();
    static size_t onHeader(char *data, size_t size, size_t count, void *self);
    static size_t onWrite(char *data, size_t size, size_t count, void *self);

    Pop3Server m_server;
    MailSettings m_settings; // read once, when the client is made
    TranscriptSink *m_transcript;
    const std::atomic_bool *m_stop = nullptr;
    std::unique_ptr<detail::CurlSession> m_session;
    bool m_loggedIn = false;
    // STLS is required only because credentials are to be sent.
    bool m_tlsOnlyForCredentials = false;

    QByteArray m_statusLine;
    QByteArray m_body;
    MailError m_lastError = MailError::None;
    QString m_lastErrorText;
    QString m_lastServerError;
};

} // namespace zelt::platform::mail
