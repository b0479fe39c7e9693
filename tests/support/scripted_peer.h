#pragma once

#include <QByteArray>
#include <QHash>
#include <QStringList>

#include <map>
#include <mutex>
#include <thread>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace zelt::test {

// A TCP endpoint on 127.0.0.1 (a free port) with a chosen misbehaviour, for faults that need an exact
// protocol step. It serves one connection at a time on a thread of its own and records the dialogue as
// "C: ..." / "S: ..." lines (message data is not recorded, only its closing ".").
class ScriptedPeer
{
public:
    enum Behaviour
    {
        // Bound but not listening: connections are refused.
        ClosedPort,
        // Listening; the kernel completes the handshake, and nothing is ever sent.
        Silent,
        // Sends a greeting, reads the client's first line and hangs up.
        GreetsThenCloses,
        // Sends a greeting and answers each command line from the script.
        Scripted,
    };

    // A reply that answers nothing and hangs up; at the end of a reply ("421 bye<close>"), hangs up once
    // that reply is sent.
    static constexpr const char *kClose = "<close>";
    // A reply that answers nothing, now or later, and keeps the connection open until the client leaves.
    static constexpr const char *kHold = "<hold>";
    // Put before a reply, sends it only once release() has been called: a server that answers when the
    // test lets it, so the client is still waiting for as long as the test needs.
    static constexpr const char *kUntilReleased = "<released>";
    // The key of a reply sent, unasked, as soon as the first line of a message's data arrives, while the
    // rest is still coming ("<data>#2": the second message's). A script with such a key makes the peer
    // read with a small receive buffer, so a client that sends more data than its own send buffer holds
    // is still sending when that reply reaches it. kClose there hangs up in the middle of the data.
    static constexpr const char *kFirstDataLine = "<data>";
    // Bytes of message data that a client cannot have handed to its socket before such a peer has read
    // the first line: more than the largest send buffer the system gives a socket, and the peer's
    // receive buffer.
    static qsizetype dataOutlastingSendBuffer();

    // The script maps a command to its reply (several lines joined by "\r\n"; the last line end is added).
    // A command line is looked up, in this order: by a key longer than four characters that the line
    // begins with ("RCPT TO:<a@b>"), by its verb and occurrence ("RCPT#2": the second RCPT the peer has
    // seen, over all connections), then by its verb alone ("EHLO", "MAIL", "RCPT", "DATA", "AUTH", and
    // "." for the end of message data). QUIT is answered "221 bye" and ends the connection unless the
    // script says otherwise; anything else unknown is answered "500 unexpected".
    ScriptedPeer(Behaviour behaviour, QByteArray greeting, QHash<QByteArray, QByteArray> script = {});
    ~ScriptedPeer();
    ScriptedPeer(const ScriptedPeer &) = delete;
    ScriptedPeer &operator=(const ScriptedPeer &) = delete;

    // Lets the peer take the connection into TLS, with this certificate and key, right after it has
    // answered "STLS" (POP3) or "STARTTLS" (SMTP) with "+OK" or "220"; the dialogue goes on and is
    // recorded as before. Without it those commands are answered from the script and nothing changes.
    // Call before the first connection.
    void offerTls(const QString &certificateFile, const QString &keyFile);

    int port() const { return m_port; }
    // Lets every reply put behind kUntilReleased go, now and from then on.
    void release();
    // The dialogue so far.
    QStringList transcript() const;
    // Connections accepted so far.
    int connections() const;

private:
    bool waitReadable(int fd);
    void serve();
    void converse(int client);
    QByteArray replyFor(const QByteArray &line, const QByteArray &verb);
    QByteArray firstDataLineReply();
    void say(int client, const QByteArray &text);
    bool readLine(int client, QByteArray &line);
    void record(const QByteArray &line);

    QByteArray m_greeting;
    QHash<QByteArray, QByteArray> m_script;
    int m_socket = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
    int m_release[2] = {-1, -1};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    QStringList m_transcript;
    std::map<QByteArray, int> m_seen;
    int m_connections = 0;
    SSL_CTX *m_tls = nullptr;
    SSL *m_ssl = nullptr; // the connection's TLS layer, once it has one
    // What the connection has received and not yet read as lines, from m_inputStart on.
    QByteArray m_input;
    qsizetype m_inputStart = 0;
};

} // namespace zelt::test
