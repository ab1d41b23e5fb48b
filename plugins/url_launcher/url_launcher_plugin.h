// URL launcher: opens http, https and mailto addresses only; anything else is refused.
#pragma once

#include <QUrl>
#include <functional>

namespace engine { class Registrar; }

namespace plugins {

class UrlLauncherPlugin {
public:
    using Opener = std::function<bool(const QUrl &)>;

    // The opener defaults to the desktop's; tests give their own.
    static void registerWithRegistrar(engine::Registrar *registrar, Opener opener = {});
    static bool isAllowed(const QUrl &url);
};

} // namespace plugins
