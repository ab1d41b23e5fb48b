// The start of a screen benchmark program: the offscreen platform unless another one is
// set, the timing application, the English texts (a warning when they cannot be read),
// then the benchmarks the command line selects. `App` is the program's application class
// (the shared timing one unless the program keeps its own counters).
#pragma once

#include "bench/event_timing.h"
#include "engine/task_helpers.h"
#include "packages/localization/localization.h"

#include <QDebug>

#include <benchmark/benchmark.h>

#include <exception>

namespace bench_support {

template <class App = TimingApplication>
int runScreenBenchmarks(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    App app(argc, argv);
    try {
        engine::waitFor(localization::Localization::instance()->setLocale(QStringLiteral("en")));
    } catch (const std::exception &e) {
        qWarning() << "texts not loaded (set LUMIVAR_ASSETS_DIR):" << e.what();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench_support
