/*
 * Walks every poem once and replaces any mediaLink that legacyObjectPath maps into the storage
 * with the download address from downloadUrl, counting the poems changed. The lookup inside
 * downloadUrl loads the storage index, which moves older files under generated names at the same
 * paths, so the address can be produced. A StorageError keeps the poem's old link and is logged;
 * other failures end the walk. Links that are null or already addresses are skipped, so running
 * again changes nothing.
 */
#include "backend/storage/recording_links.h"

#include "backend/documents/document_store.h"
#include "backend/storage/storage_service.h"

#include <QDebug>

namespace backend::storage {

using documents::Caller;

QCoro::Task<int> migrateRecordingLinks(documents::DocumentStore *store, StorageService *storage)
{
    documents::Query poems;
    poems.collection = QStringLiteral("poems");
    QCoro::Task<documents::QuerySnapshot> reading = store->query(poems, Caller::server());
    const documents::QuerySnapshot all = co_await std::move(reading);
    const QString mediaLink = QStringLiteral("mediaLink");
    int changed = 0;
    for (const documents::DocumentSnapshot &poem : all.documents) {
        const QString link = poem.data.value(mediaLink).toString();
        const std::optional<QString> object = storage->legacyObjectPath(link);
        if (!object)
            continue;
        try {
            QCoro::Task<QString> addressing = storage->downloadUrl(*object, Caller::server());
            const QString address = co_await std::move(addressing);
            QVariantMap fields;
            fields.insert(mediaLink, address);
            QCoro::Task<> update = store->update(poem.path, std::move(fields), Caller::server());
            co_await std::move(update);
            ++changed;
        } catch (const StorageError &error) {
            qWarning().noquote() << "poem" << poem.id << "keeps its older recording link:" << error.message();
        }
    }
    if (changed > 0)
        qInfo().noquote() << "storage:" << changed << "poems link their recordings by download address now";
    co_return changed;
}

} // namespace backend::storage
