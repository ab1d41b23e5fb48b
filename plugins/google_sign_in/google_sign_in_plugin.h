// Google Sign-In: channel of the local account chooser.
#pragma once

namespace engine { class Registrar; }

namespace plugins {

class GoogleSignInPlugin {
public:
    static void registerWithRegistrar(engine::Registrar *registrar);
};

} // namespace plugins
