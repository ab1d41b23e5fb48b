// Firebase App Check: registered, not called by App.
#pragma once

namespace engine { class Registrar; }

namespace plugins {

class FirebaseAppCheckPlugin {
public:
    static void registerWithRegistrar(engine::Registrar *registrar);
};

} // namespace plugins
