// Cloud Firestore: channel of the embedded document store.
#pragma once

namespace engine { class Registrar; }

namespace plugins {

class FirestorePlugin {
public:
    static void registerWithRegistrar(engine::Registrar *registrar);
};

} // namespace plugins
