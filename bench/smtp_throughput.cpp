// Throughput of SmtpQueueSender against Postfix's smtp-source, both sending over one connection to the
// same smtp-sink in the same run.
//
//   smtp_throughput [--messages N] [--size BYTES] [--rounds R] [--port PORT]
//
// Without --port it starts its own smtp-sink on a free port of 127.0.0.1 and stops it
// at the end. Prints messages per second for both and the ratio ours / smtp-source.

#include "smtp_sink.h"

#include "platform/mail/smtp_queue_sender.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QProcess>
#include <QStringList>


#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

using namespace zelt::platform::mail;
using zelt::bench::SmtpSink;
using zelt::bench::smtpSourcePerSecond;

namespace {

// Defaults when a flag is not given: 20000 messages of 2000 payload bytes, one round, and port 0,
// meaning start a private sink.
struct Options
{
    int messages = 20000;
    int size = 2000;
    int rounds = 1;
    int port = 0;
};

// Prebuilt messages of about `size` payload bytes each, CRLF line ends, headers in the
// style of smtp-source's.
QList<QByteArray> buildMessages(int count, int size)
{
    // Lines of at most 78 x's plus CRLF until the payload reaches `size`; for 2000 that is 25
    // lines of 80 bytes. With one byte of room left the last line is a bare CRLF, so the payload
    // can end one byte over: 81 gives 82.
    QByteArray payload;
    while (payload.size() < size) {
        const qsizetype room = size - payload.size();
        payload += QByteArray(std::max<qsizetype>(0, std::min<qsizetype>(78, room - 2)), 'x') + "\r\n";
    }
    QList<QByteArray> messages;
    messages.reserve(count);
    // Message-Id and Subject carry the index, so each message is distinct while the payload is
    // shared.
    for (int i = 0; i < count; ++i) {
        messages.append("From: <sender@bench.invalid>\r\nTo: <member@bench.invalid>\r\n"
                        "Date: Mon, 7 Dec 2026 10:00:00 +0100\r\nMessage-Id: <" +
                        QByteArray::number(i) + ".bench@bench.invalid>\r\nSubject: bench " +
                        QByteArray::number(i) + "\r\n\r\n" + payload);
    }
    return messages;
}

// The messages through the pipelined queue sender.
std::optional<double> queuePerSecond(int port, const QList<QByteArray> &sources)
{
    // Hands out the prebuilt messages in order and counts Accepted replies; it keeps a reference
    // to the list, which must outlive it.
    class Queue final : public SmtpQueue
    {
    public:
        explicit Queue(const QList<QByteArray> &sources) : m_sources(sources) {}
        bool next(SmtpMessage *message) override
        {
            if (m_next == m_sources.size())
                return false;
            *message = {"sender@bench.invalid", {"member@bench.invalid"}, m_sources.at(m_next++)};
            return true;
        }
        bool answered(const SmtpOutcome &outcome) override
        {
            accepted += outcome.result == SmtpOutcome::Accepted;
            return true;
        }
        qsizetype accepted = 0;

    private:
        const QList<QByteArray> &m_sources;
        qsizetype m_next = 0;
    };
    SmtpServer server;
    server.host = QStringLiteral("127.0.0.1");
    server.port = port;
    std::atomic_bool stop = false;
    SmtpQueueSender sender(server);
    sender.setStopFlag(&stop);
    Queue queue(sources);
    QElapsedTimer timer;
    timer.start();
    const SmtpQueueEnd end = sender.send(queue);
    sender.close();
    // The time is taken after close, so the closing exchange counts toward the rate.
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    // A run counts only when the sender reports Finished and every message was accepted; otherwise
    // no rate is returned.
    if (end.result != SmtpQueueEnd::Finished || queue.accepted != sources.size()) {
        std::fprintf(stderr, "queue sender failed: %s\n", qPrintable(end.errorText));
        return std::nullopt;
    }
    return sources.size() / seconds;
}

std::optional<Options> parse(const QStringList &args)
{
    Options options;
    // Reads flag and value pairs, checking the value before the flag name, so a missing,
    // non-numeric, zero or negative value, or any unknown flag, makes the whole parse fail and
    // main prints the usage.
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &arg = args[i];
        bool ok = i + 1 < args.size();
        const int value = ok ? args[i + 1].toInt(&ok) : 0;
        if (!ok || value <= 0)
            return std::nullopt;
        if (arg == QLatin1String("--messages"))
            options.messages = value;
        else if (arg == QLatin1String("--size"))
            options.size = value;
        else if (arg == QLatin1String("--rounds"))
            options.rounds = value;
        else if (arg == QLatin1String("--port"))
            options.port = value;
        else
            return std::nullopt;
        // Skips the value just used.
        ++i;
    }
    return options;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::optional<Options> options = parse(app.arguments());
    if (!options) {
        std::fprintf(stderr,
                     "usage: smtp_throughput [--messages N] [--size BYTES] [--rounds R] [--port PORT]\n");
        return 2;
    }

    SmtpSink sink;
    int port = options->port;
    // With --port given no sink is started, and the SmtpSink destructor then finds its process not
    // running and does nothing.
    if (port == 0) {
        if (!sink.start()) {
            std::fprintf(stderr, "could not start smtp-sink\n");
            return 1;
        }
        port = sink.port();
    }

    const QList<QByteArray> sources = buildMessages(options->messages, options->size);
    // The size shown is the first message's; later ones can be a few bytes longer as their numbers
    // have more digits.
    std::printf("%d messages of %d payload bytes (%lld bytes with headers) per run, one connection, "
                "smtp-sink on 127.0.0.1:%d\n",
                options->messages, options->size, static_cast<long long>(sources.value(0).size()), port);
    int status = 0;
    // Each round sends our messages first, then smtp-source's, to the same sink; a failed round
    // sets the exit status but the remaining rounds still run.
    for (int round = 1; round <= options->rounds; ++round) {
        const std::optional<double> pipelined = queuePerSecond(port, sources);
        const std::optional<double> theirs = smtpSourcePerSecond(port, options->messages, options->size);
        if (!pipelined || !theirs) {
            status = 1;
            continue;
        }
        // A ratio above 1 means the queue sender was faster than smtp-source.
        std::printf("round %d: SmtpQueueSender %.0f msg/s, smtp-source %.0f msg/s, ratio %.2f\n", round,
                    *pipelined, *theirs, *pipelined / *theirs);
    }
    return status;
}
