#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

namespace zelt::test {

// An HTTP/1.1 server on 127.0.0.1 (a free port) for the windows that fetch pages, packages and links.
// It runs on a thread of its own, so a test may wait in a nested event loop or block its own thread.
// Each path gets a scripted reply; every request is counted. With TLS it serves the test peers'
// "localhost" certificate (signed by TestPeers::caFile) or, for the wrong-host case, the test CA's own
// certificate (whose name is not "localhost").
class HttpTestServer
{
public:
    enum class Tls
    {
        None,
        Localhost, // certificate for "localhost" from the test CA; needs the peers' run folder
        WrongHost, // the test CA's own certificate as server certificate
    };

    // A part of a reply's body: so many bytes, sent after a wait of so many milliseconds.
    struct Piece
    {
        qsizetype bytes = 0;
        int afterMs = 0;
    };

    struct Reply
    {
        int status = 200;
        QByteArray body = {};
        QList<QPair<QByteArray, QByteArray>> headers = {};
        // Milliseconds before the reply starts.
        int delayMs = 0;
        // Never answers; the connection stays open until the client leaves.
        bool silent = false;
        // Sends the body in pieces of this many bytes, one piece every trickleMs (0: all at once).
        int trickleBytes = 0;
        int trickleMs = 0;
        // Announces this Content-Length instead of the body's (a truncated transfer); -1: the body's.
        qint64 announcedLength = -1;
        // Sends the body in these pieces instead, in order (a last piece takes what they leave).
        QList<Piece> pieces = {};
        // Keeps the connection open after the body until the client leaves; with a larger announced
        // length, a server that pauses in the middle of the transfer.
        bool holdAfterBody = false;
    };

    // peersRunDir: the folder holding the test peers' certificates (TestPeers::runDir), for TLS.
    explicit HttpTestServer(Tls tls = Tls::None, const QString &peersRunDir = QString());
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer &) = delete;
    HttpTestServer &operator=(const HttpTestServer &) = delete;

    // Whether the server listens (false when TLS was asked for and the certificate could not be read).
    bool isListening() const;
    int port() const;
    // "http://localhost:<port>" or "https://localhost:<port>".
    QString baseUrl() const;

    // The reply for a path ("/index.html"); a path without one is answered 404 with no body.
    void setReply(const QByteArray &path, const Reply &reply);
    // The replies to a path's requests in turn, the last one to every later request.
    void setReplies(const QByteArray &path, const QList<Reply> &replies);
    // Requests received for a path, and in all.
    int requestCount(const QByteArray &path) const;
    int totalRequests() const;
    // The request lines received ("GET /x HTTP/1.1"), in order.
    QList<QByteArray> requestLines() const;

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
    class Worker;
    std::unique_ptr<Worker> m_worker;
    Tls m_tls = Tls::None;
};

} // namespace zelt::test
