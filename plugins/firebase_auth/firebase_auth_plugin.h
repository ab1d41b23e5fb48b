// Firebase Authentication: channel of the embedded accounts service.
#pragma once

namespace engine { class Registrar; }

namespace plugins {

class FirebaseAuthPlugin {
public:
    static void registerWithRegistrar(engine::Registrar *registrar);
};

} // namespace plugins
