// Device information: registered, not called by App.
#pragma once

namespace engine { class Registrar; }

namespace plugins {

class DeviceInfoPlugin {
public:
    static void registerWithRegistrar(engine::Registrar *registrar);
};

} // namespace plugins
