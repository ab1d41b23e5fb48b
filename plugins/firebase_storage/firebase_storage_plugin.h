// Cloud Storage: channel of the embedded file storage.
#pragma once

namespace engine { class Registrar; }

namespace plugins {

class FirebaseStoragePlugin {
public:
    static void registerWithRegistrar(engine::Registrar *registrar);
};

} // namespace plugins
