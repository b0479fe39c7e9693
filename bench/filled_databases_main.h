#pragma once

// The main of a benchmark over the six database files of a temporary base folder, on the offscreen
// platform: the files created and connected, filled, then the benchmarks run.

#include "platform/app_state.h"
#include "storage/databases.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>

namespace zelt::bench {

// Runs the registered benchmarks after fill (false ends with 1); prints "filled <what> in <s> s".
inline int runOverFilledDatabases(int argc, char **argv, const std::function<bool()> &fill, const char *what)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("ZELT_HOME", home.path().toUtf8());
    QApplication application(argc, argv);
    App::ConfigDetails().reset();
    if (!Databases::Create() || !Databases::Connect())
        return 1;
    QElapsedTimer filling;
    filling.start();
    if (!fill())
        return 1;
    std::printf("filled %s in %.1f s\n", what, double(filling.elapsed()) / 1000.0);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Databases::Disconnect();
    return 0;
}

} // namespace zelt::bench
