#pragma once

// The main of a benchmark over the six database files of a temporary base folder, on the offscreen
// platform: the files created and connected, filled, then the benchmarks run.

#include "temporary_databases.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>

namespace zelt::bench {

// Runs fill; prints "filled <what> in <s> s" when it succeeded.
inline bool timedFill(const std::function<bool()> &fill, const char *what)
{
    QElapsedTimer filling;
    filling.start();
    if (!fill())
        return false;
    std::printf("filled %s in %.1f s\n", what, double(filling.elapsed()) / 1000.0);
    return true;
}

// The registered benchmarks with the command line's flags.
inline void runBenchmarks(int &argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

// The offscreen application over the six files of a temporary base folder, created and connected;
// disconnected at the end.
class OffscreenDatabases
{
public:
    OffscreenDatabases(int &argc, char **argv) : m_application(argc, argv) { m_open = openDatabases(); }
    ~OffscreenDatabases() { Databases::Disconnect(); }
    OffscreenDatabases(const OffscreenDatabases &) = delete;
    OffscreenDatabases &operator=(const OffscreenDatabases &) = delete;

    bool isOpen() const { return m_open; }

private:
    struct Platform
    {
        Platform() { useOffscreenPlatform(); }
    } m_platform;
    TemporaryHome m_home;
    QApplication m_application;
    bool m_open = false;
};

// Runs the registered benchmarks after fill (false ends with 1); prints "filled <what> in <s> s".
inline int runOverFilledDatabases(int argc, char **argv, const std::function<bool()> &fill, const char *what)
{
    const OffscreenDatabases databases(argc, argv);
    if (!databases.isOpen() || !timedFill(fill, what))
        return 1;
    runBenchmarks(argc, argv);
    return 0;
}

} // namespace zelt::bench
