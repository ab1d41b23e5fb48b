// main: the start-up sequence, and what the entry point starts.
#pragma once

#include <qcoro/qcorotask.h>

namespace app {

// Runs the eight start-up steps in order and builds the root; throws StartupError.
QCoro::Task<> main();

// Runs main; when a step fails the engine's view shows the start-up error instead.
QCoro::Task<> startApp();

} // namespace app
