// Share sheet: "share" opens the share dialog and answers how it was closed.
#pragma once

namespace engine { class Registrar; }

namespace plugins {

class SharePlugin {
public:
    static void registerWithRegistrar(engine::Registrar *registrar);
};

} // namespace plugins
