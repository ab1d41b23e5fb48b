// A stand-in App for looking at pages under the real host that no control of the
// application opens: the application's own start-up, then, once the tab shell is shown
// (after signing in as usual), the page "/scan", or the path LUMIVAR_ENTRY_PATH names
// (for example "/adminpanel").
#include "engine/task_helpers.h"
#include "lib/core/utils/globals.h"
#include "lib/main/app_main.h"
#include "packages/router/root_navigator.h"

#include <QTimer>

extern "C" __attribute__((visibility("default"))) void lumivar_app_main()
{
    engine::startDetached(app::startApp(), QStringLiteral("start-up"));
    const QString path = qEnvironmentVariable("LUMIVAR_ENTRY_PATH", QStringLiteral("/scan"));
    auto *watch = new QTimer;
    watch->setInterval(200);
    QObject::connect(watch, &QTimer::timeout, watch, [watch, path] {
        router::RootNavigator *navigator = Globals::navKey().currentState();
        if (!navigator || navigator->location() != QLatin1String("/tab"))
            return;
        navigator->push(path);
        watch->deleteLater();
    });
    watch->start();
}
