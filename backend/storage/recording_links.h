// Poems of older data folders link their recordings by file:// addresses into the
// storage folder; the storage now keeps objects under generated names and gives
// download addresses with tokens. This rewrites such links once their objects exist.
#pragma once

#include <qcoro/qcorotask.h>

namespace backend::documents { class DocumentStore; }

namespace backend::storage {

class StorageService;

// Rewrites every poem's file:// "mediaLink" into the storage to the object's download
// address; a link whose object is gone is left as it is (and logged). Gives how many
// poems changed.
QCoro::Task<int> migrateRecordingLinks(documents::DocumentStore *store, StorageService *storage);

} // namespace backend::storage
