#pragma once

#include "platform/mail/mail_error.h"
#include "platform/mail/mail_settings.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <deque>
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
    // Longest silence while waiting for a reply or moving data (during the login in whole seconds,
    // rounded up).
    int ioTimeoutMs = 60000;
};

struct Pop3Stat
{
    int count = 0;
    qint64 size = 0;
};

// One POP3 session (one login) for reading command mails: STAT, TOP, DELE, RSET, QUIT.
// Deletions are committed only by quit(). Any failure after the login ends the session
// without QUIT, so marked messages stay in the mailbox; log in again to continue.
//
// curl makes the connection, the TLS and the login; the commands after it are this client's own, so
// that with a server announcing PIPELINING several TOP and DELE requests can be on their way at once
// (requestTop(), requestDele(), then topReply(), deleReply() in the same order).
//
// Threads: use a Pop3Client from one thread at a time (the engine's worker, or a reader it hands
// the client over to and waits for); every call but the requests blocks, bounded by the time-outs.
// Only the stop flag may be set from elsewhere.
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

    // Connects, logs in, asks for the server's capabilities and checks the session with STAT. True
    // when logged in (also when the session was already open).
    bool login();
    // True between a successful login() and the end of the session.
    bool isOpen() const { return m_loggedIn; }
    // True when the logged-in server announced PIPELINING: requests may then be sent before the
    // replies to the earlier ones are read.
    bool pipelining() const { return m_pipelining; }

    // The calls below wait for their reply. Replies to requests not read yet are read and dropped
    // first. quit() ends the session without QUIT while such replies are unread or were dropped since
    // the last rset(), since those requests may have marked messages the caller never saw.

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

    // Requests whose replies are read later, in the order they were sent. Without pipelining a
    // request is refused (false, the session stays open) while a reply is still unread.
    bool requestTop(int n, int lines = 50);
    bool requestDele(int n);
    // The reply to the oldest unread request, which must be of that kind: what top() and dele() give.
    std::optional<QByteArray> topReply();
    bool deleReply();
    // Requests sent whose replies are not read yet.
    qsizetype unreadReplies() const { return qsizetype(m_unread.size()); }

    // Socket-level reason of the last failed call (None when the server refused a command).
    MailError lastError() const { return m_lastError; }
    // Readable reason of the last failed call; never contains the password.
    QString lastErrorText() const { return m_lastErrorText; }
    // The server's "-ERR ..." line when it refused the last call; empty otherwise.
    QString lastServerError() const { return m_lastServerError; }
    // The last status line the server sent ("+OK ..." or "-ERR ...").
    QString lastReply() const { return QString::fromUtf8(m_statusLine); }

private:
    // What a reply consists of beyond its status line.
    enum class Reply
    {
        Status,    // the status line alone
        Listing,   // protocol lines up to "." (CAPA)
        Message,   // message data up to "." (TOP)
    };
    // Undoing the dot-stuffing of a multi-line reply as it arrives.
    enum class LineState
    {
        Start,  // after CRLF
        Dot,    // a line's first character was "."
        DotCr,  // "." and CR
        Middle, // inside a line
        Cr,     // inside a line, after CR
    };

    bool setUp();
    bool sendsCredentials() const;
    void failCurl(int code);
    void failTransfer(int code);
    void clearErrors();
    bool usable();
    bool request(const QByteArray &command, Reply reply);
    // Reads the reply to the oldest unread request into m_statusLine and m_body. A refusal ends the
    // session unless refusalEnds is false (then *refused tells of it).
    bool readReply(Reply expected, bool refusalEnds = true, bool *refused = nullptr);
    bool readUnreadReplies();
    bool exchange(const QByteArray &command, Reply reply);
    bool readStatusLine(QByteArray *line);
    bool readBody(Reply reply);
    bool writeQueued();
    bool receiveMore();
    void fail(MailError error, const QString &text);
    void endSession();
    static size_t onHeader(char *data, size_t size, size_t count, void *self);

    Pop3Server m_server;
    MailSettings m_settings; // read once, when the client is made
    TranscriptSink *m_transcript;
    const std::atomic_bool *m_stop = nullptr;
    std::unique_ptr<detail::CurlSession> m_session;
    bool m_loggedIn = false;
    bool m_pipelining = false;
    // Replies were read and dropped since the last RSET: quit() must not commit what they marked.
    bool m_droppedReplies = false;
    // STLS is required only because credentials are to be sent.
    bool m_tlsOnlyForCredentials = false;
    qintptr m_socket = -1;

    // Requests sent whose replies are unread, oldest first.
    std::deque<Reply> m_unread;
    // Bytes being written (a TLS write that could not finish is retried with the same bytes) and the
    // commands queued behind them.
    QByteArray m_writing;
    qsizetype m_written = 0;
    QByteArray m_queued;
    // Bytes received and not yet taken apart; m_read of them are taken.
    QByteArray m_received;
    qsizetype m_read = 0;
    LineState m_lineState = LineState::Start;

    QByteArray m_statusLine;
    QByteArray m_body;
    MailError m_lastError = MailError::None;
    QString m_lastErrorText;
    QString m_lastServerError;
};

} // namespace zelt::platform::mail
