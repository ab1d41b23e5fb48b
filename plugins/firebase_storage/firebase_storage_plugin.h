// Cloud Storage: the channel of the embedded file storage and the event stream of its
// uploads' progress. Calls run as the signed-in session's caller; the storage checks
// what that caller may do.
#pragma once

#include "backend/storage/storage_service.h"

namespace engine { class Registrar; }

namespace plugins {

class FirebaseStoragePlugin {
public:
    // Serves the process's shared storage, whose downloads go into programDownloadFolders().
    static void registerWithRegistrar(engine::Registrar *registrar);
    // The program's own temporary and cache folders, and its documents folder for new files.
    static backend::storage::StorageService::DownloadFolders programDownloadFolders();
    // Serves the given storage (tests); it must outlive the registrar.
    static void registerWithStorage(engine::Registrar *registrar, backend::storage::StorageService *storage);
};

} // namespace plugins
