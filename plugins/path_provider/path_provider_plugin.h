// Standard directories. The temporary folder is a private (0700) folder of the
// program's own inside the system temporary folder, never the shared folder itself.
#pragma once

#include <QString>

namespace engine { class Registrar; }

namespace plugins {

class PathProviderPlugin {
public:
    static void registerWithRegistrar(engine::Registrar *registrar);

    // Throws engine::PlatformException when no private folder can be made.
    static QString temporaryDirectory();
    static QString documentsDirectory();
    static QString supportDirectory();
};

} // namespace plugins
