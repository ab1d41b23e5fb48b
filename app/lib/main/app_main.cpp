/*
 * startApp awaits main, which runs the eight start-up steps with _launchApp as the last one. A
 * StartupError is logged, and when the engine has a view controller, its root view becomes a
 * StartupErrorView.
 */
#include "lib/main/app_main.h"

#include "engine/engine.h"
#include "engine/view_controller.h"
#include "lib/main/main.h"
#include "lib/main/my_app.h"
#include "lib/main/startup_error_view.h"

#include <QDebug>

namespace app {

QCoro::Task<> main()
{
    co_await runStartupSequence(startupSteps([] { _launchApp(); }));
}

QCoro::Task<> startApp()
{
    std::optional<StartupError> failure;
    try {
        co_await main();
    } catch (const StartupError &e) {
        failure = e;
    }
    if (!failure)
        co_return;
    qCritical().noquote() << failure->what();
    // Without a view controller, the failure is only logged.
    if (engine::ViewController *controller = engine::Engine::instance()->viewController())
        controller->setRootView(new StartupErrorView(*failure));
}

} // namespace app
