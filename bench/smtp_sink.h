#pragma once

// Shared by the SMTP benchmarks: Postfix's smtp-sink on a free loopback port, and smtp-source's rate
// against it, so each benchmark prints our figure beside the reference in the same run.

#include <QProcess>

#include <optional>

namespace zelt::bench {

// smtp-sink on a free port of 127.0.0.1 (or the one given), stopped when this goes out of scope.
class SmtpSink
{
public:
    // Starts the sink and waits until it accepts connections; false when it does not within 5 s.
    bool start(int port = 0);
    ~SmtpSink();
    int port() const { return m_port; }

private:
    QProcess m_process;
    int m_port = 0;
};

// Messages per second of `smtp-source -d -s 1 -m messages -l size` against 127.0.0.1:port, or
// nothing when it fails.
std::optional<double> smtpSourcePerSecond(int port, int messages, int size);

} // namespace zelt::bench
