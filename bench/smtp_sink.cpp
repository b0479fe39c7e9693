/*
 * Runs Postfix's smtp-sink as a child process on a loopback port, waits until it takes connections
 * and stops it when the SmtpSink is destroyed. smtpSourcePerSecond times smtp-source against a
 * port and turns the wall time into a rate.
 */
#include "smtp_sink.h"

#include <QElapsedTimer>
#include <QStringList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

namespace zelt::bench {
namespace {

// Binds to port 0 so the kernel picks a port, reads it back and closes the socket; 0 when either
// step fails, which start treats as failure.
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

} // namespace

bool SmtpSink::start(int port)
{
    m_port = port != 0 ? port : freePort();
    if (m_port == 0)
        return false;
    QStringList args;
    // When run as root, the sink is told to run as nobody.
    if (::geteuid() == 0)
        args << QStringLiteral("-u") << QStringLiteral("nobody");
    args << QStringLiteral("127.0.0.1:%1").arg(m_port) << QStringLiteral("1000");
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    m_process.start(QStringLiteral("/usr/sbin/smtp-sink"), args);
    if (!m_process.waitForStarted(5000))
        return false;
    QElapsedTimer waited;
    waited.start();
    // Polls about every 20 ms for up to 5 s; waitForFinished serves as the pause and returns early
    // when the sink exits, which the state check then catches.
    while (!accepts(m_port)) {
        if (waited.elapsed() > 5000 || m_process.state() != QProcess::Running)
            return false;
        m_process.waitForFinished(20); // lets the sink bind; returns early if it dies
    }
    return true;
}

SmtpSink::~SmtpSink()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

std::optional<double> smtpSourcePerSecond(int port, int messages, int size)
{
    QProcess source;
    source.setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer timer;
    // The timer starts before the process is launched, so start-up is part of the rate: 20000
    // messages in 4 s gives 5000 per second.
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

} // namespace zelt::bench
