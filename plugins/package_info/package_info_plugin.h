// Application package information: name, identifier and the version of this build.
#pragma once

namespace engine { class Registrar; }

namespace plugins {

class PackageInfoPlugin {
public:
    static void registerWithRegistrar(engine::Registrar *registrar);
};

} // namespace plugins
