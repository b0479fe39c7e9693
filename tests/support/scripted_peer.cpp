/*
 * Plays a scripted server on a loopback port for client tests. The constructor binds the socket
 * and, for GreetsThenCloses and Scripted, starts a thread running serve(). serve() accepts one
 * client at a time and hands it to converse(), which reads lines through readLine(), picks replies
 * with replyFor() or firstDataLineReply() and writes them with say(). The transcript, connection
 * count and occurrence counts are guarded by m_mutex for the test thread. The destructor writes to
 * the m_wake pipe to end every wait, and release() writes to m_release to free held replies.
 */
#include "scripted_peer.h"

#include <gtest/gtest.h>

#include <openssl/ssl.h>

#include <QFile>

#include <algorithm>
#include <cstring>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zelt::test {

ScriptedPeer::ScriptedPeer(Behaviour behaviour, QByteArray greeting, QHash<QByteArray, QByteArray> script)
    : m_greeting(std::move(greeting)), m_script(std::move(script))
{
    // Binding to port 0 lets the kernel pick a free port, and getsockname reads it back.
    m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
        ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ADD_FAILURE() << "cannot bind a local socket";
        return;
    }
    m_port = ntohs(address.sin_port);
    // ClosedPort returns before listen(), so the port stays taken but refuses connections.
    if (behaviour == ClosedPort)
        return;
    const bool answersData = std::any_of(m_script.keyBegin(), m_script.keyEnd(), [](const QByteArray &key) {
        return key.startsWith(kFirstDataLine);
    });
    // Accepted sockets take this receive buffer over from the listening socket, so the client
    // fills its send buffer sooner.
    if (answersData) {
        // Taken over by the accepted connections.
        const int small = 32 * 1024;
        ::setsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    }
    ::listen(m_socket, 8);
    if (behaviour == GreetsThenCloses || behaviour == Scripted) {
        if (::pipe(m_wake) != 0 || ::pipe(m_release) != 0)
            ADD_FAILURE() << "pipe";
        // The thread starts only after the pipes exist, since serve() and converse() poll them.
        m_thread = std::thread([this] { serve(); });
    }
}

ScriptedPeer::~ScriptedPeer()
{
    // The wake byte makes every waitReadable() return false, so serve() returns. The thread is
    // joined before the pipes it polls are closed.
    if (m_thread.joinable()) {
        (void)::write(m_wake[1], "x", 1);
        m_thread.join();
        for (const int fd : {m_wake[0], m_wake[1], m_release[0], m_release[1]})
            ::close(fd);
    }
    if (m_socket >= 0)
        ::close(m_socket);
    if (m_tls)
        SSL_CTX_free(m_tls);
}

void ScriptedPeer::offerTls(const QString &certificateFile, const QString &keyFile)
{
    m_tls = SSL_CTX_new(TLS_server_method());
    if (!m_tls || SSL_CTX_use_certificate_chain_file(m_tls, certificateFile.toLocal8Bit().constData()) != 1 ||
        SSL_CTX_use_PrivateKey_file(m_tls, keyFile.toLocal8Bit().constData(), SSL_FILETYPE_PEM) != 1)
        ADD_FAILURE() << "cannot load the certificate " << certificateFile.toStdString();
}

QStringList ScriptedPeer::transcript() const
{
    std::lock_guard lock(m_mutex);
    return m_transcript;
}

int ScriptedPeer::connections() const
{
    std::lock_guard lock(m_mutex);
    return m_connections;
}

// Waits for fd to become readable or for the destructor's wake-up; true for fd.
bool ScriptedPeer::waitReadable(int fd)
{
    // There is no timeout. The wake byte is never read, so once written, this and every later wait
    // fails even if fd is readable as well. POLLHUP counts as readable, so a closed client is then
    // seen as a read of 0.
    pollfd fds[2] = {{fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    return ::poll(fds, 2, -1) > 0 && (fds[0].revents & (POLLIN | POLLHUP)) && !(fds[1].revents & POLLIN);
}

void ScriptedPeer::release()
{
    // The byte stays unread: once released, every later wait passes at once.
    if (m_release[1] >= 0)
        (void)::write(m_release[1], "x", 1);
}

void ScriptedPeer::serve()
{
    // OpenSSL answers a client that went away mid-record with an alert, written with write(): on this
    // thread that gives EPIPE instead of ending the test process.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    // Each client is served until converse() returns, so a second client waits in the backlog
    // until the first is done.
    while (waitReadable(m_socket)) {
        const int client = ::accept(m_socket, nullptr, nullptr);
        if (client < 0)
            continue;
        {
            std::lock_guard lock(m_mutex);
            ++m_connections;
        }
        converse(client);
        // The TLS layer is freed per connection, so the next client starts in plain text.
        if (m_ssl) {
            SSL_free(m_ssl);
            m_ssl = nullptr;
        }
        ::close(client);
    }
}

void ScriptedPeer::converse(int client)
{
    // Input left over from the previous client is dropped.
    m_input.clear();
    m_inputStart = 0;
    say(client, m_greeting);
    bool inData = false;
    bool firstDataLine = false;
    bool holding = false;
    QByteArray line;
    // With an empty script, only the greeting is sent and one line read before the connection
    // ends. While holding, lines are read and dropped until the client leaves.
    while (readLine(client, line) && !m_script.isEmpty()) {
        if (holding)
            continue;
        // Data lines are not recorded, and only the first line of each message's data triggers the
        // early reply.
        if (inData && line != ".") {
            if (firstDataLine) {
                firstDataLine = false;
                const QByteArray early = firstDataLineReply();
                if (early == kClose)
                    return;
                if (!early.isEmpty())
                    say(client, early + "\r\n");
            }
            continue;
        }
        record("C: " + line);
        // The verb is the first four characters in upper case, so "rcpt to:<a@b>" gives "RCPT",
        // and the end of data gives ".". The line is passed empty in data, so no prefix key can
        // match it.
        const QByteArray verb = inData ? QByteArray(".") : line.left(4).toUpper();
        QByteArray reply = replyFor(inData ? QByteArray() : line, verb);
        if (reply.startsWith(kUntilReleased)) {
            reply.remove(0, qsizetype(std::strlen(kUntilReleased)));
            // The destructor's wake-up ends the wait, and the connection.
            if (!waitReadable(m_release[0]))
                return;
        }
        if (reply == kClose)
            return;
        if (reply == kHold) {
            holding = true;
            continue;
        }
        // "421 bye<close>" sends "421 bye\r\n" and then hangs up.
        const bool closing = reply.endsWith(kClose);
        reply.chop(closing ? qsizetype(std::strlen(kClose)) : 0);
        say(client, reply + "\r\n");
        if (closing)
            return;
        inData = reply.startsWith("354");
        firstDataLine = inData;
        if (verb == "QUIT")
            return;
        // STLS is matched by its verb and STARTTLS by the whole line, and the upgrade happens only
        // once per connection.
        if (m_tls && !m_ssl && (verb == "STLS" || line.toUpper() == "STARTTLS") &&
            (reply.startsWith("+OK") || reply.startsWith("220"))) {
            m_ssl = SSL_new(m_tls);
            SSL_set_fd(m_ssl, client);
            // Plain text sent after the command would be an injection; it is not read as TLS input.
            m_input.clear();
            m_inputStart = 0;
            if (SSL_accept(m_ssl) != 1)
                return;
        }
    }
}

// Prefix keys must be longer than four characters and contain no '#'. The occurrence count grows
// only for lines no prefix key answered, so "RCPT#2" is the second such RCPT over all connections.
QByteArray ScriptedPeer::replyFor(const QByteArray &line, const QByteArray &verb)
{
    for (auto it = m_script.cbegin(); it != m_script.cend(); ++it) {
        if (it.key().size() > 4 && !it.key().contains('#') && line.startsWith(it.key()))
            return it.value();
    }
    int occurrence = 0;
    {
        std::lock_guard lock(m_mutex);
        occurrence = ++m_seen[verb];
    }
    const QByteArray numbered = verb + '#' + QByteArray::number(occurrence);
    if (m_script.contains(numbered))
        return m_script.value(numbered);
    return m_script.value(verb, verb == "QUIT" ? "221 bye" : "500 unexpected");
}

// With tcp_wmem "4096 16384 4194304", the third field gives 4194304 plus 1 MiB. If the file is
// missing or unreadable, 4 MiB is used instead.
qsizetype ScriptedPeer::dataOutlastingSendBuffer()
{
    // "min default max" of the send buffers the kernel sizes by itself.
    qsizetype largest = 4 * 1024 * 1024;
    QFile limits(QStringLiteral("/proc/sys/net/ipv4/tcp_wmem"));
    if (limits.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> values = limits.readAll().simplified().split(' ');
        bool ok = false;
        const qsizetype read = values.value(2).toLongLong(&ok);
        if (ok && read > 0)
            largest = read;
    }
    return largest + 1024 * 1024;
}

// Looks up "<data>#N" for the N-th message, then "<data>"; with neither, the result is empty and
// no early reply is sent.
QByteArray ScriptedPeer::firstDataLineReply()
{
    int occurrence = 0;
    {
        std::lock_guard lock(m_mutex);
        occurrence = ++m_seen[kFirstDataLine];
    }
    const QByteArray numbered = QByteArray(kFirstDataLine) + '#' + QByteArray::number(occurrence);
    return m_script.value(numbered, m_script.value(kFirstDataLine));
}

void ScriptedPeer::say(int client, const QByteArray &text)
{
    // A reply of several lines is recorded as one trimmed "S:" entry per non-empty line.
    for (const QByteArray &sent : text.split('\n')) {
        if (!sent.trimmed().isEmpty())
            record("S: " + sent.trimmed());
    }
    // MSG_NOSIGNAL keeps a write to a client that has gone from raising SIGPIPE.
    if (m_ssl)
        (void)SSL_write(m_ssl, text.constData(), int(text.size()));
    else
        (void)::send(client, text.constData(), text.size(), MSG_NOSIGNAL);
}

// One line without its line end; false when the client is gone.
bool ScriptedPeer::readLine(int client, QByteArray &line)
{
    for (;;) {
        const qsizetype end = m_input.indexOf('\n', m_inputStart);
        if (end >= 0) {
            line = m_input.mid(m_inputStart, end - m_inputStart);
            line.chop(line.endsWith('\r') ? 1 : 0);
            m_inputStart = end + 1;
            return true;
        }
        // Lines already consumed are dropped before more bytes are appended.
        m_input.remove(0, m_inputStart);
        m_inputStart = 0;
        char buffer[16384];
        // Bytes TLS has already taken off the socket are read before waiting for more.
        const int received =
            m_ssl ? (SSL_pending(m_ssl) > 0 || waitReadable(client) ? SSL_read(m_ssl, buffer, sizeof buffer)
                                                                    : 0)
                  : (waitReadable(client) ? int(::recv(client, buffer, sizeof buffer, 0)) : 0);
        // A closed connection or a read error ends the conversation the same way.
        if (received <= 0)
            return false;
        m_input.append(buffer, received);
    }
}

void ScriptedPeer::record(const QByteArray &line)
{
    std::lock_guard lock(m_mutex);
    m_transcript.append(QString::fromLatin1(line));
}

} // namespace zelt::test
