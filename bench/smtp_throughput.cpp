// Throughput of SmtpClient against Postfix's smtp-source, both sending over one
// connection to the same smtp-sink in the same run.
//
//   smtp_throughput [--messages N] [--size BYTES] [--rounds R] [--port PORT]
//
// Without --port it starts its own smtp-sink on a free port of 127.0.0.1 and stops it
// at the end. Prints messages per second for both and the ratio ours / smtp-source.

#include "platform/mail/smtp_client.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QProcess>
#include <QStringList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

using namespace zelt::platform::mail;

namespace {

struct Options
{
    int messages = 20000;
    int size = 2000;
    int rounds = 1;
    int port = 0;
};

int freePort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr *>(&address), length) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(s);
    return port;
}

bool accepts(int port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(s, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(s);
    return ok;
}

// Our own smtp-sink, stopped when this goes out of scope.
class Sink
{
public:
    bool start(int port)
    {
        QStringList args;
        if (::geteuid() == 0)
            args << QStringLiteral("-u") << QStringLiteral("nobody");
        args << QStringLiteral("127.0.0.1:%1").arg(port) << QStringLiteral("1000");
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(QStringLiteral("/usr/sbin/smtp-sink"), args);
        if (!m_process.waitForStarted(5000))
            return false;
        QElapsedTimer waited;
        waited.start();
        while (!accepts(port)) {
            if (waited.elapsed() > 5000 || m_process.state() != QProcess::Running)
                return false;
            m_process.waitForFinished(20); // lets the sink bind; returns early if it dies
        }
        return true;
    }

    ~Sink()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

private:
    QProcess m_process;
};

// Prebuilt messages of about `size` payload bytes each, CRLF line ends, headers in the
// style of smtp-source's.
QList<QByteArray> buildMessages(int count, int size)
{
    QByteArray payload;
    while (payload.size() < size) {
        const qsizetype room = size - payload.size();
        payload += QByteArray(std::max<qsizetype>(0, std::min<qsizetype>(78, room - 2)), 'x') + "\r\n";
    }
    QList<QByteArray> messages;
    messages.reserve(count);
    for (int i = 0; i < count; ++i) {
        messages.append("From: <sender@bench.invalid>\r\nTo: <member@bench.invalid>\r\n"
                        "Date: Mon, 7 Dec 2026 10:00:00 +0100\r\nMessage-Id: <" +
                        QByteArray::number(i) + ".bench@bench.invalid>\r\nSubject: bench " +
                        QByteArray::number(i) + "\r\n\r\n" + payload);
    }
    return messages;
}

std::optional<double> oursPerSecond(int port, const QList<QByteArray> &sources)
{
    SmtpServer server;
    server.host = QStringLiteral("127.0.0.1");
    server.port = port;
    std::atomic_bool stop = false; // an engine always has one; keep its cost in the figure
    SmtpClient client(server);
    client.setStopFlag(&stop);

    SmtpMessage message;
    message.envelopeFrom = "sender@bench.invalid";
    message.envelopeRecipients = {"member@bench.invalid"};
    QElapsedTimer timer;
    timer.start();
    for (const QByteArray &source : sources) {
        message.source = source;
        const SmtpOutcome outcome = client.send(message);
        if (outcome.result != SmtpOutcome::Accepted) {
            std::fprintf(stderr, "message refused or failed: %s %s\n", qPrintable(outcome.serverText),
                         qPrintable(outcome.errorText));
            return std::nullopt;
        }
    }
    client.close();
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    if (client.connectionsOpened() != 1)
        std::fprintf(stderr, "warning: %d connections were opened\n", client.connectionsOpened());
    return sources.size() / seconds;
}

std::optional<double> smtpSourcePerSecond(int port, int messages, int size)
{
    QProcess source;
    source.setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer timer;
    timer.start();
    source.start(QStringLiteral("/usr/sbin/smtp-source"),
                 {QStringLiteral("-d"), QStringLiteral("-s"), QStringLiteral("1"), QStringLiteral("-m"),
                  QString::number(messages), QStringLiteral("-l"), QString::number(size),
                  QStringLiteral("127.0.0.1:%1").arg(port)});
    if (!source.waitForFinished(-1) || source.exitStatus() != QProcess::NormalExit ||
        source.exitCode() != 0) {
        std::fprintf(stderr, "smtp-source failed: %s\n", qPrintable(source.errorString()));
        return std::nullopt;
    }
    return messages / (static_cast<double>(timer.nsecsElapsed()) / 1e9);
}

std::optional<Options> parse(const QStringList &args)
{
    Options options;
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

    Sink sink;
    int port = options->port;
    if (port == 0) {
        port = freePort();
        if (port == 0 || !sink.start(port)) {
            std::fprintf(stderr, "could not start smtp-sink\n");
            return 1;
        }
    }

    const QList<QByteArray> sources = buildMessages(options->messages, options->size);
    std::printf("%d messages of %d payload bytes (%lld bytes with headers) per run, one connection, "
                "smtp-sink on 127.0.0.1:%d\n",
                options->messages, options->size, static_cast<long long>(sources.value(0).size()), port);
    int status = 0;
    for (int round = 1; round <= options->rounds; ++round) {
        const std::optional<double> ours = oursPerSecond(port, sources);
        const std::optional<double> theirs = smtpSourcePerSecond(port, options->messages, options->size);
        if (!ours || !theirs) {
            status = 1;
            continue;
        }
        std::printf("round %d: SmtpClient %.0f msg/s, smtp-source %.0f msg/s, ratio %.2f%s\n", round, *ours,
                    *theirs, *ours / *theirs, *ours / *theirs >= 0.7 ? "" : " (below 0.7)");
    }
    return status;
}
