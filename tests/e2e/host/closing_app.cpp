// A stand-in App for the host test: shows a view, then closes the window it was put in.
#include "engine/engine.h"
#include "engine/view_controller.h"

#include <QLabel>
#include <QTimer>

extern "C" __attribute__((visibility("default"))) void lumivar_app_main()
{
    auto *controller = engine::Engine::instance()->viewController();
    controller->setRootView(new QLabel(QStringLiteral("closing")));
    QTimer::singleShot(300, controller, [controller] { controller->window()->close(); });
}
