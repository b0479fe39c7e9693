#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// The process's own memory figures for the benchmarks (Linux /proc/self).
namespace zelt::bench {

// A field of /proc/self/status in KiB ("VmRSS:" resident, "VmHWM:" peak resident); 0 when unknown.
inline qint64 statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Lowers the peak resident memory to the present one; false when the kernel does not allow it.
inline bool resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

} // namespace zelt::bench
