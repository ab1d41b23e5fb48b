// Sign in with Apple: channel of the local account chooser.
#pragma once

namespace engine { class Registrar; }

namespace plugins {

class SignInWithApplePlugin {
public:
    static void registerWithRegistrar(engine::Registrar *registrar);
};

} // namespace plugins
