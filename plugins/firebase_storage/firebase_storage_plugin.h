// Cloud Storage: the channel of the embedded file storage and the event stream of its
// uploads' progress. Calls run as the signed-in session's caller; the storage checks
// what that caller may do.
#pragma once

namespace engine { class Registrar; }
namespace backend::storage { class StorageService; }

namespace plugins {

class FirebaseStoragePlugin {
public:
    // Serves the process's shared storage.
    static void registerWithRegistrar(engine::Registrar *registrar);
    // Serves the given storage (tests); it must outlive the registrar.
    static void registerWithStorage(engine::Registrar *registrar, backend::storage::StorageService *storage);
};

} // namespace plugins
