#include "platform/mail/pop3_client.h"

#include "platform/mail/curl_session.h"
#include "platform/mail/server_port.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstring>
#include <utility>

#include <poll.h>

namespace zelt::platform::mail {

namespace {

// The most of one reply kept in memory. Anyone can send a mail whose head alone is megabytes long; the
// rest of such a reply is read off the connection and dropped, so the session goes on with the next
// command and the mail is judged by what was kept.
constexpr qsizetype kMaxKeptBytes = 1024 * 1024;
// A status line longer than this is not one.
constexpr qsizetype kMaxStatusLine = 64 * 1024;
// How much one read asks for.
constexpr qsizetype kReadChunk = 64 * 1024;
// How often a wait looks at the stop flag.
constexpr int kStopCheckMs = 100;

} // namespace

Pop3Client::Pop3Client(const Pop3Server &server, TranscriptSink *transcript)
    : m_server(server), m_settings(MailSettings::current()), m_transcript(transcript)
{}

Pop3Client::~Pop3Client()
{
    abort();
}

void Pop3Client::setStopFlag(const std::atomic_bool *stop)
{
    m_stop = stop;
    if (m_session)
        m_session->setStopFlag(stop);
}

bool Pop3Client::setUp()
{
    if (!isServerPort(m_server.port)) {
        fail(MailError::InvalidPort, serverPortRefusal(QStringLiteral("POP3")));
        return false;
    }
    const bool implicitTls = m_server.security == Pop3Security::Implicit;
    const QByteArray url = detail::buildUrl(implicitTls ? "pop3s" : "pop3", m_server.host, m_server.port);
    if (url.isEmpty()) {
        fail(MailError::Other, QStringLiteral("Invalid POP3 server address \"%1\" port %2")
                                   .arg(m_server.host)
                                   .arg(m_server.port));
        return false;
    }
    auto session = std::make_unique<detail::CurlSession>(m_settings, m_transcript, m_server.connectTimeoutMs,
                                                         m_server.ioTimeoutMs);
    CURL *h = session->handle();
    if (!h) {
        fail(MailError::Other, QStringLiteral("Could not create a curl handle"));
        return false;
    }
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "pop3,pop3s");
    // curl connects, takes the line into TLS and logs in; the commands after that are ours.
    curl_easy_setopt(h, CURLOPT_CONNECT_ONLY, 1L);
    if (!implicitTls) {
        const StartTls configured = m_server.security == Pop3Security::None       ? StartTls::Off
                                    : m_server.security == Pop3Security::StartTls ? StartTls::Required
                                                                                  : StartTls::IfOffered;
        const StartTls startTls = startTlsFor(configured, sendsCredentials());
        m_tlsOnlyForCredentials = startTls != configured;
        curl_easy_setopt(h, CURLOPT_USE_SSL, detail::curlUseSsl(startTls));
    }
    curl_easy_setopt(h, CURLOPT_USERNAME, m_server.user.toUtf8().constData());
    curl_easy_setopt(h, CURLOPT_PASSWORD, m_server.password.toUtf8().constData());
    if (m_server.apop)
        curl_easy_setopt(h, CURLOPT_LOGIN_OPTIONS, "AUTH=+APOP");
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Pop3Client::onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, this);
    session->setStopFlag(m_stop);
    m_session = std::move(session);
    return true;
}

bool Pop3Client::sendsCredentials() const
{
    return hasCredentials(m_server.user, m_server.password);
}

void Pop3Client::clearErrors()
{
    m_lastError = MailError::None;
    m_lastErrorText.clear();
    m_lastServerError.clear();
}

bool Pop3Client::login()
{
    if (m_loggedIn)
        return true;
    clearErrors();
    m_statusLine.clear();
    if (!m_session && !setUp())
        return false;
    if (m_stop && m_stop->load(std::memory_order_relaxed)) {
        endSession();
        fail(MailError::Cancelled, QStringLiteral("Stopped"));
        return false;
    }
    const CURLcode code = m_session->perform();
    curl_socket_t socket = CURL_SOCKET_BAD;
    if (code == CURLE_OK)
        curl_easy_getinfo(m_session->handle(), CURLINFO_ACTIVESOCKET, &socket);
    if (code != CURLE_OK || socket == CURL_SOCKET_BAD) {
        failCurl(code == CURLE_OK ? CURLE_GOT_NOTHING : code);
        endSession();
        return false;
    }
    m_socket = socket;
    m_loggedIn = true;

    // CAPA is optional: a server that refuses it takes no pipelined commands.
    bool refused = false;
    if (!request("CAPA", Reply::Listing) || !readReply(Reply::Listing, false, &refused))
        return false;
    if (!refused) {
        for (const QByteArray &line : m_body.split('\n')) {
            if (line.trimmed().toUpper() == "PIPELINING")
                m_pipelining = true;
        }
    }
    m_body.clear();
    // STAT is harmless and proves the session works.
    return exchange("STAT", Reply::Status);
}

std::optional<Pop3Stat> Pop3Client::stat()
{
    if (!exchange("STAT", Reply::Status))
        return std::nullopt;
    // "+OK <count> <size>"
    const QList<QByteArray> fields = m_statusLine.simplified().split(' ');
    bool countOk = false;
    bool sizeOk = false;
    Pop3Stat result;
    if (fields.size() >= 3) {
        result.count = fields.at(1).toInt(&countOk);
        result.size = fields.at(2).toLongLong(&sizeOk);
    }
    if (!countOk || !sizeOk) {
        fail(MailError::Other,
             QStringLiteral("Unreadable STAT reply: %1").arg(QString::fromUtf8(m_statusLine)));
        return std::nullopt;
    }
    return result;
}

std::optional<QByteArray> Pop3Client::top(int n, int lines)
{
    if (!exchange("TOP " + QByteArray::number(n) + ' ' + QByteArray::number(std::max(0, lines)),
                  Reply::Message))
        return std::nullopt;
    return std::exchange(m_body, {});
}

bool Pop3Client::dele(int n)
{
    return exchange("DELE " + QByteArray::number(n), Reply::Status);
}

bool Pop3Client::rset()
{
    if (!exchange("RSET", Reply::Status))
        return false;
    // Nothing is marked any more, whatever the dropped replies said.
    m_droppedReplies = false;
    return true;
}

bool Pop3Client::quit()
{
    bool confirmed = false;
    clearErrors();
    if (!m_unread.empty() || m_droppedReplies || m_read < m_received.size()) {
        // Requests whose replies the caller never saw may have marked messages, and bytes no request
        // explains mean the replies are no longer matched to their requests: QUIT would commit
        // deletions nobody checked.
        fail(MailError::Other, QStringLiteral("QUIT withheld: the replies to earlier requests were not all read"));
    } else {
        confirmed = exchange("QUIT", Reply::Status);
    }
    // Cut the line without a further word from curl.
    endSession();
    return confirmed;
}

void Pop3Client::abort()
{
    endSession();
}

bool Pop3Client::requestTop(int n, int lines)
{
    clearErrors();
    return request("TOP " + QByteArray::number(n) + ' ' + QByteArray::number(std::max(0, lines)),
                   Reply::Message);
}

bool Pop3Client::requestDele(int n)
{
    clearErrors();
    return request("DELE " + QByteArray::number(n), Reply::Status);
}

std::optional<QByteArray> Pop3Client::topReply()
{
    clearErrors();
    if (!readReply(Reply::Message))
        return std::nullopt;
    return std::exchange(m_body, {});
}

bool Pop3Client::deleReply()
{
    clearErrors();
    return readReply(Reply::Status);
}

void Pop3Client::endSession()
{
    if (m_session) {
        m_session->shutdownSockets();
        m_session->cleanup();
        m_session.reset();
    }
    m_loggedIn = false;
    m_pipelining = false;
    m_droppedReplies = false;
    m_socket = -1;
    m_unread.clear();
    m_writing.clear();
    m_written = 0;
    m_queued.clear();
    m_received.clear();
    m_read = 0;
}

void Pop3Client::fail(MailError error, const QString &text)
{
    m_lastError = error;
    m_lastErrorText = text;
}

void Pop3Client::failCurl(int result)
{
    const auto code = static_cast<CURLcode>(result);
    if (m_statusLine.startsWith("-ERR"))
        m_lastServerError = QString::fromUtf8(m_statusLine);
    if (code == CURLE_USE_SSL_FAILED && m_tlsOnlyForCredentials)
        fail(MailError::CredentialsNeedTls, credentialsNotSentText(QStringLiteral("POP3"), m_server.host));
    else if (code == CURLE_WEIRD_SERVER_REPLY && !m_lastServerError.isEmpty())
        fail(MailError::None, m_lastServerError); // refused command, the line was fine
    else
        fail(detail::mapCurlCode(code), m_session ? m_session->errorText(code) : QString());
}

// A send or receive after the login failed: the socket's reason, and the session is over.
void Pop3Client::failTransfer(int result)
{
    const auto code = static_cast<CURLcode>(result);
    fail(detail::mapCurlCode(code), m_session->errorText(code));
    endSession();
}

// The session is there to carry a command, and nobody asked to stop.
bool Pop3Client::usable()
{
    if (!m_session || !m_loggedIn) {
        fail(MailError::Other, QStringLiteral("No open POP3 session"));
        return false;
    }
    if (m_stop && m_stop->load(std::memory_order_relaxed)) {
        endSession();
        fail(MailError::Cancelled, QStringLiteral("Stopped"));
        return false;
    }
    return true;
}

bool Pop3Client::exchange(const QByteArray &command, Reply reply)
{
    clearErrors();
    return readUnreadReplies() && request(command, reply) && readReply(reply);
}

bool Pop3Client::readUnreadReplies()
{
    while (!m_unread.empty()) {
        // A dropped status reply is a DELE's: a mark the caller never saw.
        if (m_unread.front() == Reply::Status)
            m_droppedReplies = true;
        if (!readReply(m_unread.front()))
            return false;
    }
    m_body.clear();
    return true;
}

bool Pop3Client::request(const QByteArray &command, Reply reply)
{
    if (!usable())
        return false;
    if (!m_pipelining && !m_unread.empty()) {
        fail(MailError::Other, QStringLiteral("The POP3 server takes one command at a time"));
        return false;
    }
    const QByteArray line = command + "\r\n";
    if (TranscriptRecorder *recorder = m_session->recorder())
        recorder->clientProtocol(line);
    m_queued += line;
    m_unread.push_back(reply);
    return writeQueued();
}

// Writes what the socket takes now without waiting; the rest goes out while replies are awaited.
bool Pop3Client::writeQueued()
{
    for (;;) {
        if (m_written == m_writing.size()) {
            if (m_queued.isEmpty())
                return true;
            m_writing = std::exchange(m_queued, {});
            m_written = 0;
        }
        size_t sent = 0;
        const CURLcode code = curl_easy_send(m_session->handle(), m_writing.constData() + m_written,
                                             size_t(m_writing.size() - m_written), &sent);
        if (code == CURLE_AGAIN)
            return true;
        if (code != CURLE_OK) {
            failTransfer(code);
            return false;
        }
        m_written += qsizetype(sent);
    }
}

// Waits for more of the server's bytes (writing queued commands meanwhile) and appends them to
// m_received. False when the session ended: closed, failed, silent for too long or stopped.
bool Pop3Client::receiveMore()
{
    QElapsedTimer silence;
    silence.start();
    for (;;) {
        if (m_stop && m_stop->load(std::memory_order_relaxed)) {
            endSession();
            fail(MailError::Cancelled, QStringLiteral("Stopped"));
            return false;
        }
        if (!writeQueued())
            return false;
        if (m_read == m_received.size()) {
            m_received.resize(0);
            m_read = 0;
        } else if (m_read > kReadChunk) {
            m_received.remove(0, m_read);
            m_read = 0;
        }
        const qsizetype had = m_received.size();
        m_received.resize(had + kReadChunk);
        size_t got = 0;
        // TLS may hold bytes already taken off the socket: read before waiting on it.
        const CURLcode code = curl_easy_recv(m_session->handle(), m_received.data() + had, size_t(kReadChunk), &got);
        m_received.resize(had + (code == CURLE_OK ? qsizetype(got) : 0));
        if (code == CURLE_OK) {
            if (got > 0)
                return true;
            fail(MailError::ConnectionClosed, QStringLiteral("The POP3 server closed the connection"));
            endSession();
            return false;
        }
        if (code != CURLE_AGAIN) {
            failTransfer(code);
            return false;
        }
        const qint64 left = qint64(std::max(1, m_server.ioTimeoutMs)) - silence.elapsed();
        if (left <= 0) {
            fail(MailError::TimedOut, QStringLiteral("The POP3 server sent nothing for %1 ms")
                                          .arg(std::max(1, m_server.ioTimeoutMs)));
            endSession();
            return false;
        }
        pollfd wait{};
        wait.fd = int(m_socket);
        wait.events = short(POLLIN | (m_written < m_writing.size() || !m_queued.isEmpty() ? POLLOUT : 0));
        ::poll(&wait, 1, int(std::min<qint64>(left, kStopCheckMs)));
    }
}

bool Pop3Client::readStatusLine(QByteArray *line)
{
    for (;;) {
        const qsizetype end = m_received.indexOf('\n', m_read);
        if (end >= 0) {
            const QByteArrayView whole(m_received.constData() + m_read, end + 1 - m_read);
            if (TranscriptRecorder *recorder = m_session->recorder())
                recorder->serverProtocol(whole);
            *line = whole.toByteArray();
            while (line->endsWith('\n') || line->endsWith('\r'))
                line->chop(1);
            m_read = end + 1;
            return true;
        }
        if (m_received.size() - m_read > kMaxStatusLine) {
            fail(MailError::Other, QStringLiteral("The POP3 server sent an unreadable reply"));
            endSession();
            return false;
        }
        if (!receiveMore())
            return false;
    }
}

// The lines of a multi-line reply up to its closing ".", dot-stuffing undone, CRLF kept; beyond
// kMaxKeptBytes read and dropped. Only CRLF ends a line: a bare LF inside a mail's text is text, so a
// line "." after it neither ends the reply nor loses its dot.
bool Pop3Client::readBody(Reply reply)
{
    TranscriptRecorder *recorder = m_session->recorder();
    m_lineState = LineState::Start;
    const auto keep = [this](const char *data, qsizetype size) {
        const qsizetype room = kMaxKeptBytes - m_body.size();
        if (room > 0)
            m_body.append(data, std::min(room, size));
    };
    for (;;) {
        const char *data = m_received.constData();
        const qsizetype size = m_received.size();
        const qsizetype from = m_read;
        qsizetype i = m_read;
        bool done = false;
        while (i < size && !done) {
            switch (m_lineState) {
            case LineState::Middle: {
                const void *found = std::memchr(data + i, '\r', size_t(size - i));
                const qsizetype end = found ? static_cast<const char *>(found) - data + 1 : size;
                keep(data + i, end - i);
                i = end;
                if (found)
                    m_lineState = LineState::Cr;
                break;
            }
            case LineState::Cr:
                if (data[i] == '\n') {
                    keep(data + i, 1);
                    ++i;
                    m_lineState = LineState::Start;
                } else {
                    m_lineState = LineState::Middle;
                }
                break;
            case LineState::Start:
                if (data[i] == '.') {
                    m_lineState = LineState::Dot;
                    ++i;
                } else {
                    m_lineState = LineState::Middle;
                }
                break;
            case LineState::Dot:
                if (data[i] == '\r') {
                    m_lineState = LineState::DotCr;
                    ++i;
                } else {
                    m_lineState = LineState::Middle; // a stuffed line: its first dot is dropped
                }
                break;
            case LineState::DotCr:
                if (data[i] == '\n') {
                    done = true;
                    ++i;
                } else {
                    keep("\r", 1);
                    m_lineState = LineState::Middle;
                }
                break;
            }
        }
        m_read = i;
        if (recorder) {
            if (reply == Reply::Message)
                recorder->serverData(i - from);
            else
                recorder->serverProtocol(QByteArrayView(data + from, i - from));
        }
        if (done)
            return true;
        if (!receiveMore())
            return false;
    }
}

bool Pop3Client::readReply(Reply expected, bool refusalEnds, bool *refused)
{
    m_statusLine.clear();
    m_body.clear();
    if (!m_session || !m_loggedIn) {
        fail(MailError::Other, QStringLiteral("No open POP3 session"));
        return false;
    }
    if (m_unread.empty() || m_unread.front() != expected) {
        fail(MailError::Other, QStringLiteral("No such POP3 request waits for its reply"));
        return false;
    }
    if (!readStatusLine(&m_statusLine))
        return false;
    m_unread.pop_front();
    if (m_statusLine.startsWith("+OK")) {
        if (expected != Reply::Status && !readBody(expected))
            return false;
        if (TranscriptRecorder *recorder = m_session->recorder())
            recorder->flush();
        return true;
    }
    if (m_statusLine.startsWith("-ERR")) {
        m_lastServerError = QString::fromUtf8(m_statusLine);
        fail(MailError::None, m_lastServerError);
        if (refused)
            *refused = true;
        if (!refusalEnds)
            return true;
    } else {
        fail(MailError::Other,
             QStringLiteral("Unexpected POP3 reply: %1").arg(QString::fromUtf8(m_statusLine.left(200))));
    }
    endSession();
    return false;
}

size_t Pop3Client::onHeader(char *data, size_t size, size_t count, void *self)
{
    auto *client = static_cast<Pop3Client *>(self);
    const size_t length = size * count;
    QByteArrayView line(data, static_cast<qsizetype>(length));
    while (!line.isEmpty() && (line.back() == '\n' || line.back() == '\r'))
        line.chop(1);
    client->m_statusLine = line.toByteArray();
    return length;
}

} // namespace zelt::platform::mail
