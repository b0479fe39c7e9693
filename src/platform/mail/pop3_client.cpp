#include "platform/mail/pop3_client.h"

#include "platform/mail/curl_session.h"

#include <algorithm>
#include <utility>

namespace zelt::platform::mail {

namespace {

// The most of one reply kept in memory. Anyone can send a mail whose head alone is megabytes long; the
// rest of such a reply is read off the connection and dropped, so the session goes on with the next
// command and the mail is judged by what was kept.
constexpr qsizetype kMaxKeptBytes = 1024 * 1024;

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
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Pop3Client::onWrite);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
    session->setStopFlag(m_stop);
    m_session = std::move(session);
    return true;
}

bool Pop3Client::sendsCredentials() const
{
    return !m_server.user.isEmpty() || !m_server.password.isEmpty();
}

bool Pop3Client::login()
{
    if (m_loggedIn)
        return true;
    m_lastError = MailError::None;
    m_lastErrorText.clear();
    m_lastServerError.clear();
    if (!m_session && !setUp())
        return false;
    // curl logs in on the first command; STAT is harmless and proves the session works.
    if (!run("STAT", false))
        return false;
    m_loggedIn = true;
    return true;
}

std::optional<Pop3Stat> Pop3Client::stat()
{
    if (!run("STAT", false))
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
    if (!run("TOP " + QByteArray::number(n) + ' ' + QByteArray::number(std::max(0, lines)), true))
        return std::nullopt;
    return std::exchange(m_body, {});
}

bool Pop3Client::dele(int n)
{
    return run("DELE " + QByteArray::number(n), false);
}

bool Pop3Client::rset()
{
    return run("RSET", false);
}

bool Pop3Client::quit()
{
    const bool confirmed = run("QUIT", false);
    // The server has closed its side; cut ours so that curl does not say QUIT again.
    endSession();
    return confirmed;
}

void Pop3Client::abort()
{
    endSession();
}

void Pop3Client::endSession()
{
    if (m_session) {
        m_session->shutdownSockets();
        m_session->cleanup();
        m_session.reset();
    }
    m_loggedIn = false;
}

void Pop3Client::fail(MailError error, const QString &text)
{
    m_lastError = error;
    m_lastErrorText = text;
}

bool Pop3Client::run(const QByteArray &command, bool multiLine)
{
    const bool loggingIn = !m_loggedIn;
    m_lastError = MailError::None;
    m_lastErrorText.clear();
    m_lastServerError.clear();
    m_statusLine.clear();
    m_body.clear();

    if (!m_session) {
        fail(MailError::Other, QStringLiteral("No open POP3 session"));
        return false;
    }
    if (m_stop && m_stop->load(std::memory_order_relaxed)) {
        endSession();
        fail(MailError::Cancelled, QStringLiteral("Stopped"));
        return false;
    }

    CURL *h = m_session->handle();
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, command.constData());
    curl_easy_setopt(h, CURLOPT_NOBODY, multiLine ? 0L : 1L);
    const CURLcode code = m_session->perform();

    if (!loggingIn && m_session->newConnections() > 0) {
        // curl found the connection dead and logged in again behind our back: that is a
        // different session, whose message numbers and marks are not ours.
        endSession();
        fail(MailError::ConnectionClosed, QStringLiteral("The POP3 connection was lost"));
        return false;
    }
    if (code == CURLE_OK)
        return true;

    if (m_statusLine.startsWith("-ERR"))
        m_lastServerError = QString::fromUtf8(m_statusLine);
    if (code == CURLE_USE_SSL_FAILED && m_tlsOnlyForCredentials)
        fail(MailError::CredentialsNeedTls, credentialsNotSentText(QStringLiteral("POP3"), m_server.host));
    else if (code == CURLE_WEIRD_SERVER_REPLY && !m_lastServerError.isEmpty())
        fail(MailError::None, m_lastServerError); // refused command, the line was fine
    else
        fail(detail::mapCurlCode(code), m_session->errorText(code));
    // curl has dropped the connection after the failure; the session is over.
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
    // After the login, curl answers a refused or garbled reply by closing the connection
    // with QUIT, which would commit this session's deletions. Cut the line first.
    if (client->m_loggedIn && !line.startsWith("+OK"))
        client->m_session->shutdownSockets();
    return length;
}

size_t Pop3Client::onWrite(char *data, size_t size, size_t count, void *self)
{
    auto *client = static_cast<Pop3Client *>(self);
    const size_t length = size * count;
    const qsizetype room = kMaxKeptBytes - client->m_body.size();
    if (room > 0)
        client->m_body.append(data, std::min(room, static_cast<qsizetype>(length)));
    return length;
}

} // namespace zelt::platform::mail
