/*
 * Runs a scripted HTTP server on a thread of its own. HttpTestServer creates the Shared record and
 * a Worker; the Worker's thread builds a Server, listens on a free loopback port, hands the port
 * back through a promise and then runs its event loop. Each accepted socket gathers bytes until a
 * blank line ends a request head. Server then counts the request and picks its Reply under the
 * mutex, and sends the reply from single-shot timers on the socket's thread. The test thread reads
 * counts and lines or replaces replies, each time under that same mutex.
 */
#include "http_test_server.h"

#include <QEventLoop>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <future>

namespace zelt::test {

// State that the test thread and the server thread both touch. HttpTestServer and the Worker each
// hold a shared_ptr to it, so it lives as long as either of them.
struct HttpTestServer::Shared
{
    // Mutable so that the const readers can lock it.
    mutable QMutex mutex;
    QHash<QByteArray, QList<Reply>> replies;
    // Requests seen per path. The count doubles as the 1-based position into that path's list of
    // replies.
    QHash<QByteArray, int> counts;
    QList<QByteArray> lines;
    int total = 0;
};

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// Accepts connections, in TLS when a certificate is set, and answers each request from the script.
class Server : public QTcpServer
{
public:
    Server(std::shared_ptr<HttpTestServer::Shared> shared, QSslCertificate certificate, QSslKey key)
        : m_shared(std::move(shared)), m_certificate(std::move(certificate)), m_key(std::move(key))
    {}

protected:
    // The socket is parented to the server, so any socket still open goes with the server when the
    // thread ends. A descriptor that cannot be adopted is dropped at once.
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        // The context object is the socket itself, so the socket deletes itself once the client
        // hangs up.
        QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket] { readRequest(socket); });
        // With a certificate, the handshake starts before any request arrives, and readyRead then
        // delivers decrypted bytes.
        if (!m_certificate.isNull()) {
            socket->setLocalCertificate(m_certificate);
            socket->setPrivateKey(m_key);
            QObject::connect(socket, &QSslSocket::sslErrors, socket, [socket] { socket->abort(); });
            socket->startServerEncryption();
        }
    }

private:
    // Partial input waits in the socket's "buffer" property across readyRead calls. Only the
    // request head is parsed and one request is answered per call. Bytes after the blank line are
    // kept for the next call.
    void readRequest(QSslSocket *socket)
    {
        QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            socket->setProperty("buffer", buffer);
            return;
        }
        socket->setProperty("buffer", buffer.mid(end + 4));
        // The path is the second space-separated word, so "GET /x HTTP/1.1" gives "/x". A line
        // with fewer words gives an empty path.
        const QByteArray requestLine = buffer.left(buffer.indexOf("\r\n"));
        const QList<QByteArray> parts = requestLine.split(' ');
        const QByteArray path = parts.value(1);
        const bool head = parts.value(0) == "HEAD";
        HttpTestServer::Reply reply;
        {
            QMutexLocker lock(&m_shared->mutex);
            ++m_shared->total;
            const int count = ++m_shared->counts[path];
            m_shared->lines.append(requestLine);
            const auto found = m_shared->replies.constFind(path);
            // With replies [A, B], the first request takes index min(1,2)-1 = 0 (A), the second
            // index 1 (B), and the third min(3,2)-1 = 1 (B again).
            if (found != m_shared->replies.constEnd() && !found->isEmpty())
                reply = found->at(std::min<qsizetype>(count, found->size()) - 1);
            else
                reply = HttpTestServer::Reply{404};
        }
        // Nothing is written, so the connection stays open until the client closes it.
        if (reply.silent)
            return;
        // The socket may be deleted on disconnect before the timer fires, so the lambda checks the
        // guarded pointer before each use.
        QPointer<QSslSocket> guarded(socket);
        QTimer::singleShot(reply.delayMs, socket, [guarded, reply, head] {
            if (!guarded)
                return;
            QByteArray header =
                "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
            for (const auto &[name, value] : reply.headers)
                header += name + ": " + value + "\r\n";
            // With announcedLength, a 10-byte body announced as 100 makes the client see a
            // transfer that stops short.
            const qint64 length = reply.announcedLength >= 0 ? reply.announcedLength : reply.body.size();
            header += "Content-Length: " + QByteArray::number(length) + "\r\nConnection: close\r\n\r\n";
            guarded->write(header);
            // A HEAD request still gets the body's Content-Length but no body.
            if (head || reply.body.isEmpty()) {
                guarded->disconnectFromHost();
                return;
            }
            sendBody(guarded, reply, 0, piecesOf(reply));
        });
    }

    // The pieces a body goes out in: those of the script, one piece every trickleMs, or all at once.
    static QList<HttpTestServer::Piece> piecesOf(const HttpTestServer::Reply &reply)
    {
        // A 10-byte body with trickleBytes 4 makes pieces at 0, 4 and 8, which covers 12 bytes.
        // The last piece writes only the 2 bytes left, because mid stops at the end of the body.
        QList<HttpTestServer::Piece> pieces = reply.pieces;
        if (pieces.isEmpty() && reply.trickleBytes > 0) {
            for (qsizetype at = 0; at < reply.body.size(); at += reply.trickleBytes)
                pieces.append({reply.trickleBytes, reply.trickleMs});
        }
        qsizetype covered = 0;
        for (const HttpTestServer::Piece &piece : pieces)
            covered += piece.bytes;
        // Scripted pieces covering 6 of 10 bytes get a final 4-byte piece with no wait. With no
        // pieces and no trickle, the whole body goes as one piece.
        if (covered < reply.body.size())
            pieces.append({reply.body.size() - covered, 0});
        return pieces;
    }

    // Sends the pieces from the byte at `sent` on, each after its wait, then closes unless told to hold.
    static void sendBody(QPointer<QSslSocket> socket, const HttpTestServer::Reply &reply, qsizetype sent,
                         QList<HttpTestServer::Piece> pieces)
    {
        // Each call takes the first piece and schedules the next call from its timer. The
        // remaining list and the reply are copied into each lambda, so no state is kept between
        // calls.
        if (!socket)
            return;
        if (pieces.isEmpty()) {
            // With holdAfterBody the socket is left open, and it goes away only when the client
            // disconnects.
            if (!reply.holdAfterBody)
                socket->disconnectFromHost();
            return;
        }
        const HttpTestServer::Piece piece = pieces.takeFirst();
        QTimer::singleShot(piece.afterMs, socket, [socket, reply, sent, piece, pieces] {
            if (!socket)
                return;
            socket->write(reply.body.mid(sent, piece.bytes));
            sendBody(socket, reply, sent + piece.bytes, pieces);
        });
    }

    std::shared_ptr<HttpTestServer::Shared> m_shared;
    QSslCertificate m_certificate;
    QSslKey m_key;
};

// An unreadable file gives empty bytes, which leaves the certificate or key null and the server
// not listening.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The Server is created inside run(), so it and its sockets belong to this thread and are served
// by its event loop.
class HttpTestServer::Worker : public QThread
{
public:
    Worker(std::shared_ptr<Shared> shared, Tls tls, const QString &runDir)
        : m_shared(std::move(shared)), m_tls(tls), m_runDir(runDir)
    {}

    // Starts the thread and waits until the server listens (or could not).
    void begin()
    {
        // get() blocks until run() sets the promise; a port of 0 means the server could not
        // listen.
        start();
        m_port = m_ready.get_future().get();
    }

    void finish()
    {
        // quit() ends exec(), and wait() joins the thread; the Server is destroyed as run()
        // returns, on its own thread.
        quit();
        wait();
    }

    int port() const { return m_port; }

protected:
    void run() override
    {
        QSslCertificate certificate;
        QSslKey key;
        bool usable = true;
        if (m_tls != Tls::None) {
            // Localhost reads server.pem/server.key and WrongHost reads ca.pem/ca.key from the run
            // folder; the key is read as RSA.
            const QString base = m_tls == Tls::Localhost ? QStringLiteral("/server") : QStringLiteral("/ca");
            certificate = QSslCertificate(readFile(m_runDir + base + QStringLiteral(".pem")));
            key = QSslKey(readFile(m_runDir + base + QStringLiteral(".key")), QSsl::Rsa);
            usable = !certificate.isNull() && !key.isNull();
        }
        Server server(m_shared, certificate, key);
        // Port 0 lets the kernel choose a free port, and serverPort() reports which one.
        if (!usable || !server.listen(QHostAddress::LocalHost, 0)) {
            m_ready.set_value(0);
            return;
        }
        m_ready.set_value(server.serverPort());
        exec();
    }

private:
    std::shared_ptr<Shared> m_shared;
    Tls m_tls;
    QString m_runDir;
    std::promise<int> m_ready;
    int m_port = 0;
};

// begin() blocks, so the port is known as soon as the constructor returns.
HttpTestServer::HttpTestServer(Tls tls, const QString &peersRunDir)
    : m_shared(std::make_shared<Shared>()), m_worker(std::make_unique<Worker>(m_shared, tls, peersRunDir))
{
    m_worker->begin();
    m_tls = tls;
}

HttpTestServer::~HttpTestServer()
{
    m_worker->finish();
}

bool HttpTestServer::isListening() const
{
    return m_worker->port() != 0;
}

int HttpTestServer::port() const
{
    return m_worker->port();
}

QString HttpTestServer::baseUrl() const
{
    return (m_tls == Tls::None ? QStringLiteral("http://localhost:") : QStringLiteral("https://localhost:")) +
           QString::number(port());
}

void HttpTestServer::setReply(const QByteArray &path, const Reply &reply)
{
    setReplies(path, {reply});
}

void HttpTestServer::setReplies(const QByteArray &path, const QList<Reply> &replies)
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->replies.insert(path, replies);
}

int HttpTestServer::requestCount(const QByteArray &path) const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->counts.value(path);
}

int HttpTestServer::totalRequests() const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->total;
}

QList<QByteArray> HttpTestServer::requestLines() const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->lines;
}

} // namespace zelt::test
