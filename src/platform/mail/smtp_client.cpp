#include "platform/mail/smtp_client.h"

#include "platform/mail/curl_session.h"

#include <QUrl>

#include <cstring>

namespace zelt::platform::mail {

namespace {

int replyCode(const QByteArray &reply)
{
    if (reply.size() < 3)
        return 0;
    bool ok = false;
    const int code = reply.left(3).toInt(&ok);
    return ok ? code : 0;
}

SmtpOutcome failed(MailError error, const QString &text)
{
    SmtpOutcome outcome;
    outcome.result = SmtpOutcome::Failed;
    outcome.errorCode = error;
    outcome.errorText = text;
    return outcome;
}

// Owns the recipient list for the duration of one transfer.
struct SlistDeleter
{
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};

} // namespace

SmtpClient::SmtpClient(const SmtpServer &server, TranscriptSink *transcript)
    : m_server(server), m_settings(MailSettings::current()), m_transcript(transcript)
{}

SmtpClient::~SmtpClient()
{
    close();
}

void SmtpClient::setStopFlag(const std::atomic_bool *stop)
{
    m_stop = stop;
    if (m_session)
        m_session->setStopFlag(stop);
}

bool SmtpClient::setUp()
{
    const bool implicitTls = m_server.security == SmtpSecurity::SecureSsl;
    const QByteArray url = detail::buildUrl(implicitTls ? "smtps" : "smtp", m_server.host, m_server.port,
                                            QUrl::toPercentEncoding(m_server.heloName));
    if (url.isEmpty()) {
        m_setUpError = QStringLiteral("Invalid SMTP server address \"%1\" port %2")
                           .arg(m_server.host)
                           .arg(m_server.port);
        return false;
    }
    auto session = std::make_unique<detail::CurlSession>(m_settings, m_transcript, m_server.connectTimeoutMs,
                                                         m_server.ioTimeoutMs);
    CURL *h = session->handle();
    if (!h) {
        m_setUpError = QStringLiteral("Could not create a curl handle");
        return false;
    }
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    const bool credentials = hasCredentials(m_server.user, m_server.password);
    if (!implicitTls) {
        const StartTls startTls = startTlsFor(StartTls::IfOffered, credentials);
        m_tlsOnlyForCredentials = startTls != StartTls::IfOffered;
        curl_easy_setopt(h, CURLOPT_USE_SSL, detail::curlUseSsl(startTls));
    }
    // curl logs in only when the server announces AUTH; without it the session goes on without a login.
    if (credentials) {
        curl_easy_setopt(h, CURLOPT_USERNAME, m_server.user.toUtf8().constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, m_server.password.toUtf8().constData());
        if (m_server.authMechanism == SmtpAuthMechanism::Plain)
            curl_easy_setopt(h, CURLOPT_LOGIN_OPTIONS, "AUTH=PLAIN");
        else if (m_server.authMechanism == SmtpAuthMechanism::Login)
            curl_easy_setopt(h, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
    }
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &SmtpClient::onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &SmtpClient::onRead);
    curl_easy_setopt(h, CURLOPT_READDATA, this);
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    // Sources already have CRLF line ends; curl only adds the dot-stuffing.
    curl_easy_setopt(h, CURLOPT_CRLF, 0L);
    // curl allocates a dot-stuffing scratch buffer of twice this size for every message;
    // at the default 64 KiB that lands above malloc's trim threshold and costs two brk
    // calls per message. The smallest buffer keeps it in the ordinary heap.
    curl_easy_setopt(h, CURLOPT_UPLOAD_BUFFERSIZE, 16384L);
    session->setStopFlag(m_stop);
    m_session = std::move(session);
    return true;
}

SmtpOutcome SmtpClient::send(const SmtpMessage &message)
{
    if (m_stop && m_stop->load(std::memory_order_relaxed))
        return failed(MailError::Cancelled, QStringLiteral("Sending was stopped"));
    if (message.envelopeRecipients.isEmpty()) {
        // Nobody to send it to (the recipient was not one mailbox): refused like a recipient the
        // server will not take, without a word to the server.
        SmtpOutcome refused;
        refused.result = SmtpOutcome::Refused;
        refused.errorText = QStringLiteral("The message has no recipient");
        return refused;
    }
    if (!m_session && !setUp())
        return failed(MailError::Other, m_setUpError);

    curl_slist *list = nullptr;
    for (const QByteArray &recipient : message.envelopeRecipients) {
        curl_slist *extended = curl_slist_append(list, recipient.constData());
        if (!extended) {
            curl_slist_free_all(list);
            return failed(MailError::Other, QStringLiteral("Out of memory"));
        }
        list = extended;
    }
    const std::unique_ptr<curl_slist, SlistDeleter> recipients(list);

    CURL *h = m_session->handle();
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, message.envelopeFrom.constData());
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(message.source.size()));
    const auto perform = [&] {
        m_source = message.source;
        m_sent = 0;
        m_dataStarted = false;
        m_reply.clear();
        m_lastReply.clear();
        m_firstRefusal.clear();
        const CURLcode result = m_session->perform();
        m_connectionsOpened += static_cast<int>(m_session->newConnections());
        return result;
    };

    CURLcode code = perform();
    if (code == CURLE_USE_SSL_FAILED && m_tlsOnlyForCredentials && !m_dataStarted &&
        m_lastReply.startsWith("250")) {
        // TLS was required only for the credentials, and the server offers no STARTTLS. The EHLO answer
        // it gave says whether it wants a login at all: one that announces no AUTH is used without the
        // credentials, which leave the handle so that they cannot cross the network.
        const SmtpExtensions extensions = smtpExtensions(m_lastReply);
        if (!extensions.startTls && smtpLoginFor(true, extensions.auth, false) == SmtpLogin::Skip) {
            curl_easy_setopt(h, CURLOPT_USERNAME, static_cast<const char *>(nullptr));
            curl_easy_setopt(h, CURLOPT_PASSWORD, static_cast<const char *>(nullptr));
            curl_easy_setopt(h, CURLOPT_LOGIN_OPTIONS, static_cast<const char *>(nullptr));
            curl_easy_setopt(h, CURLOPT_USE_SSL, detail::curlUseSsl(StartTls::IfOffered));
            m_tlsOnlyForCredentials = false;
            code = perform();
        }
    }
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, static_cast<curl_slist *>(nullptr));
    m_source.clear();

    SmtpOutcome outcome;
    // curl reports a 4xx/5xx to MAIL, RCPT or DATA as a send error and one after the data
    // as a receive error or (7.88) a weird reply; the connection itself is fine then. A
    // weird reply before any data went out is a broken greeting or EHLO: a failure.
    const bool refused = !m_firstRefusal.isEmpty() && (code == CURLE_SEND_ERROR || code == CURLE_RECV_ERROR ||
                                                       (code == CURLE_WEIRD_SERVER_REPLY && m_dataStarted));
    if (code == CURLE_OK) {
        outcome.result = SmtpOutcome::Accepted;
    } else if (refused) {
        outcome.result = SmtpOutcome::Refused;
        outcome.errorText = m_session->errorText(code);
    } else if (code == CURLE_USE_SSL_FAILED && m_tlsOnlyForCredentials) {
        outcome.result = SmtpOutcome::Failed;
        outcome.errorCode = MailError::CredentialsNeedTls;
        outcome.errorText = credentialsNotSentText(QStringLiteral("SMTP"), m_server.host);
    } else {
        outcome.result = SmtpOutcome::Failed;
        outcome.errorCode = detail::mapCurlCode(code);
        outcome.errorText = m_session->errorText(code);
    }

    // An accepted message may have met a refusal on the way (STARTTLS declined, say); its
    // outcome is the final reply. Otherwise the first refusal tells why.
    const QByteArray &decisive =
        (code == CURLE_OK || m_firstRefusal.isEmpty()) ? m_lastReply : m_firstRefusal;
    outcome.serverCode = replyCode(decisive);
    if (outcome.serverCode == 0) {
        long responseCode = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &responseCode);
        outcome.serverCode = static_cast<int>(responseCode);
    }
    outcome.serverText = QString::fromUtf8(decisive);
    return outcome;
}

void SmtpClient::close()
{
    if (m_session) {
        m_session->cleanup();
        m_session.reset();
    }
}

size_t SmtpClient::onHeader(char *data, size_t size, size_t count, void *self)
{
    auto *client = static_cast<SmtpClient *>(self);
    const size_t length = size * count;
    QByteArrayView line(data, static_cast<qsizetype>(length));
    while (!line.isEmpty() && (line.back() == '\n' || line.back() == '\r'))
        line.chop(1);
    if (!client->m_reply.isEmpty())
        client->m_reply.append('\n');
    client->m_reply.append(line);
    // "250-..." continues a reply, "250 ..." (or a bare code) ends it.
    if (line.size() < 4 || line.at(3) != '-') {
        client->m_lastReply = client->m_reply;
        if (client->m_firstRefusal.isEmpty() && replyCode(client->m_reply) >= 400)
            client->m_firstRefusal = client->m_reply;
        client->m_reply.clear();
    }
    return length;
}

size_t SmtpClient::onRead(char *buffer, size_t size, size_t count, void *self)
{
    auto *client = static_cast<SmtpClient *>(self);
    client->m_dataStarted = true;
    const qsizetype wanted = static_cast<qsizetype>(size * count);
    const qsizetype n = std::min(wanted, client->m_source.size() - client->m_sent);
    std::memcpy(buffer, client->m_source.constData() + client->m_sent, static_cast<size_t>(n));
    client->m_sent += n;
    return static_cast<size_t>(n);
}

} // namespace zelt::platform::mail
