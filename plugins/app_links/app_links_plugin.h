// Application links: registered; App's link observer finds no links on this host.
#pragma once

namespace engine { class Registrar; }

namespace plugins {

class AppLinksPlugin {
public:
    static void registerWithRegistrar(engine::Registrar *registrar);
};

} // namespace plugins
