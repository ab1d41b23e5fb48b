// The entry point the engine resolves and calls. For now it shows the first root view.
#include "engine/engine.h"
#include "engine/view_controller.h"

#include <QLabel>

extern "C" __attribute__((visibility("default"))) void lumivar_app_main()
{
    auto *controller = engine::Engine::instance()->viewController();
    if (!controller)
        return;
    auto *label = new QLabel(QStringLiteral("Lumivar"));
    label->setObjectName(QStringLiteral("appRoot"));
    label->setAlignment(Qt::AlignCenter);
    label->setTextFormat(Qt::PlainText);
    controller->setRootView(label);
}
