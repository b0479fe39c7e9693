// SMTP over a slow line: a relay on loopback that holds every piece of data a fixed time in each
// direction between the client and Postfix's smtp-sink (which announces PIPELINING). Sends N prebuilt
// messages over one connection with the queue sender (pipelined) through the relay, and prints messages
// per second beside the goal of 0.8 / round-trip time.
//
//   smtp_latency [--delay-ms D] [--messages N]
//
// Defaults: 5 ms each way (10 ms round trip), 1000 messages.

#include "smtp_sink.h"

#include "platform/mail/smtp_queue_sender.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

using namespace zelt::platform::mail;
using Clock = std::chrono::steady_clock;

namespace {

// One direction of the relay: what is read from `from` is written to `to` `delay` later, in order.
class DelayedPipe
{
public:
    // Both threads start at once. The pipe ends when the reading side sees end of stream; `from`
    // and `to` stay with the caller, which closes them after this object is gone.
    DelayedPipe(int from, int to, std::chrono::milliseconds delay) : m_from(from), m_to(to), m_delay(delay)
    {
        m_reader = std::thread([this] { read(); });
        m_writer = std::thread([this] { write(); });
    }
    // Blocks until both directions of this pipe are done: the reader when recv on `from` returns
    // zero or an error, the writer after it has sent every queued piece.
    ~DelayedPipe()
    {
        m_reader.join();
        m_writer.join();
    }

private:
    void read()
    {
        // One recv takes up to 64 KiB, and whatever it returns becomes one piece, later written
        // with one send.
        std::vector<char> buffer(65536);
        for (;;) {
            const ssize_t n = ::recv(m_from, buffer.data(), buffer.size(), 0);
            std::lock_guard lock(m_mutex);
            if (n <= 0) {
                m_done = true;
                m_ready.notify_one();
                return;
            }
            // Each piece is stamped with its own arrival time plus the delay, so delays do not add
            // up: with 5 ms, pieces read at 0 ms and 1 ms leave at 5 ms and 6 ms, not 5 ms and 11
            // ms.
            m_pieces.push_back({Clock::now() + m_delay, QByteArray(buffer.data(), n)});
            m_ready.notify_one();
        }
    }
    void write()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_ready.wait(lock, [this] { return m_done || !m_pieces.empty(); });
            // The wait only comes back with an empty queue once m_done is set, so everything read
            // has already been sent; shutting down the write side then lets the far end see end of
            // stream.
            if (m_pieces.empty()) {
                ::shutdown(m_to, SHUT_WR);
                return;
            }
            // The front piece is copied out before the pop. The lock is dropped while sleeping so
            // the reader can keep queueing, and a piece already past its time goes out at once.
            auto [due, bytes] = m_pieces.front();
            m_pieces.pop_front();
            lock.unlock();
            std::this_thread::sleep_until(due);
            ::send(m_to, bytes.constData(), bytes.size(), MSG_NOSIGNAL);
            lock.lock();
        }
    }

    const int m_from;
    const int m_to;
    const std::chrono::milliseconds m_delay;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::pair<Clock::time_point, QByteArray>> m_pieces;
    bool m_done = false;
    // The threads are started in the constructor body, after every member above is set up, and the
    // destructor joins them before any member is destroyed.
    std::thread m_reader;
    std::thread m_writer;
};

// Listens on a free loopback port; each connection is carried to the sink through two delayed pipes.
class Relay
{
public:
    Relay(int sinkPort, int delayMs) : m_sinkPort(sinkPort), m_delay(delayMs)
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_socket, 4);
        socklen_t size = sizeof address;
        ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &size);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    // Shutting down and closing the listening socket makes the blocked accept in serve fail, which
    // ends serve so the join can return; connections already carried on keep running in their own
    // detached threads.
    ~Relay()
    {
        ::shutdown(m_socket, SHUT_RDWR);
        ::close(m_socket);
        m_thread.join();
    }
    int port() const { return m_port; }

private:
    void serve()
    {
        for (;;) {
            const int client = ::accept(m_socket, nullptr, nullptr);
            if (client < 0)
                return;
            const int sink = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(static_cast<uint16_t>(m_sinkPort));
            ::connect(sink, reinterpret_cast<sockaddr *>(&address), sizeof address);
            // TCP_NODELAY on both legs keeps short SMTP commands and replies from being held back,
            // so the added latency is the configured delay.
            const int one = 1;
            ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            ::setsockopt(sink, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            // Each connection gets a detached thread holding the two pipes; leaving the inner
            // block joins both before the sockets are closed.
            std::thread([client, sink, this] {
                {
                    DelayedPipe up(client, sink, m_delay);
                    DelayedPipe down(sink, client, m_delay);
                }
                ::close(client);
                ::close(sink);
            }).detach();
        }
    }

    int m_sinkPort;
    std::chrono::milliseconds m_delay;
    int m_socket = -1;
    int m_port = 0;
    std::thread m_thread;
};

// The body is 25 lines of 78 x's plus CRLF, exactly 2000 bytes, under three headers whose subject
// carries the number i.
QByteArray source(int i)
{
    QByteArray payload;
    while (payload.size() < 2000)
        payload += QByteArray(78, 'x') + "\r\n";
    return "From: <sender@bench.invalid>\r\nTo: <member@bench.invalid>\r\nSubject: latency " +
           QByteArray::number(i) + "\r\n\r\n" + payload;
}

// Hands out `count` messages built on demand and counts replies with the Accepted result; answered
// always returns true.
class CountingQueue final : public SmtpQueue
{
public:
    explicit CountingQueue(int count) : m_count(count) {}
    bool next(SmtpMessage *message) override
    {
        if (m_handedOut == m_count)
            return false;
        *message = {"sender@bench.invalid", {"member@bench.invalid"}, source(m_handedOut++)};
        return true;
    }
    bool answered(const SmtpOutcome &outcome) override
    {
        accepted += outcome.result == SmtpOutcome::Accepted;
        return true;
    }
    int accepted = 0;

private:
    int m_count;
    int m_handedOut = 0;
};

SmtpServer relayServer(int port)
{
    SmtpServer server;
    server.host = QStringLiteral("127.0.0.1");
    server.port = port;
    return server;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int delayMs = 5;
    int messages = 1000;
    const QStringList args = app.arguments();
    // Arguments are read in flag and value pairs; unknown flags are skipped and a value that is
    // not a number becomes 0.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == u"--delay-ms")
            delayMs = args.at(i + 1).toInt();
        else if (args.at(i) == u"--messages")
            messages = args.at(i + 1).toInt();
    }
    zelt::bench::SmtpSink sink;
    if (!sink.start()) {
        std::fprintf(stderr, "smtp-sink did not start\n");
        return 1;
    }
    Relay relay(sink.port(), delayMs);
    // Round trip is twice the one-way delay: with the default 5 ms it is 0.01 s, and the printed
    // goal 0.8 / RTT is 80 messages per second.
    const double roundTripSeconds = 2.0 * delayMs / 1000.0;

    std::atomic_bool stop = false;
    SmtpQueueSender sender(relayServer(relay.port()));
    sender.setStopFlag(&stop);
    CountingQueue queue(messages);
    QElapsedTimer timer;
    timer.start();
    const SmtpQueueEnd end = sender.send(queue);
    // The time is taken before close, so the closing exchange is not counted.
    const double pipelinedSeconds = timer.nsecsElapsed() / 1e9;
    sender.close();
    // The run counts only if the sender reports Finished and every message was accepted.
    if (end.result != SmtpQueueEnd::Finished || queue.accepted != messages) {
        std::fprintf(stderr, "pipelined run failed: %s\n", qPrintable(end.errorText));
        return 1;
    }

    const double pipelinedRate = messages / pipelinedSeconds;
    std::printf("delay %d ms each way (round trip %.0f ms), goal 0.8 / RTT = %.1f messages/s\n", delayMs,
                roundTripSeconds * 1000, 0.8 / roundTripSeconds);
    // Rate times RTT gives messages per round trip: 1000 messages in 2 s is 500 per second, times
    // 0.01 s, 5.00.
    std::printf("pipelined queue sender: %d messages in %.2f s = %.1f messages/s (%.2f x 1/RTT), pipelining %s\n",
                messages, pipelinedSeconds, pipelinedRate, pipelinedRate * roundTripSeconds,
                sender.pipelining() ? "on" : "off");
    return 0;
}
