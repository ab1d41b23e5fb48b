// Cloud Firestore: the native half of the document store's channel and its snapshot
// stream, served by the embedded store. Calls run as the signed-in session's caller.
#pragma once

namespace engine { class Registrar; }
namespace backend::documents { class DocumentStore; }

namespace plugins {

class FirestorePlugin {
public:
    // Serves the process's shared store.
    static void registerWithRegistrar(engine::Registrar *registrar);
    // Serves the given store (tests and tools); it must outlive the registrar.
    static void registerWithStore(engine::Registrar *registrar, backend::documents::DocumentStore *store);
};

} // namespace plugins
