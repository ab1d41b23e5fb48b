// The entry point the engine resolves and calls with no arguments.
#include "engine/task_helpers.h"
#include "lib/main/app_main.h"

extern "C" __attribute__((visibility("default"))) void lumivar_app_main()
{
    engine::startDetached(app::startApp(), QStringLiteral("start-up"));
}
