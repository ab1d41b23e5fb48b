// Cloud Functions: channel of the embedded callable functions.
#pragma once

namespace engine { class Registrar; }

namespace plugins {

class CloudFunctionsPlugin {
public:
    static void registerWithRegistrar(engine::Registrar *registrar);
};

} // namespace plugins
