// Cloud Messaging: channel of the embedded push topics.
#pragma once

namespace engine { class Registrar; }

namespace plugins {

class FirebaseMessagingPlugin {
public:
    static void registerWithRegistrar(engine::Registrar *registrar);
};

} // namespace plugins
