/*
 * Makes StorageService available on a method channel and reports upload progress on an event
 * channel. registerWithRegistrar sets the shared service's download folders and passes it to
 * registerWithStorage. registerWithStorage creates one TaskEvents that both channels share. For
 * putFile with a client-chosen handle, TaskEvents supplies a callback that finds the sink
 * listening under that handle and sends it "running" snapshots. The call's answer is a final
 * "success" snapshot that includes the metadata. Every storage call runs as the signed-in
 * session's caller, and a StorageError becomes a PlatformException.
 */
#include "plugins/firebase_storage/firebase_storage_plugin.h"

#include "backend/documents/document_store.h"
#include "backend/storage/storage_service.h"
#include "engine/event_channel.h"
#include "engine/method_channel.h"
#include "engine/plugin_registry.h"
#include "plugins/channel_names.h"
#include "plugins/common/plugin_support.h"
#include "plugins/path_provider/path_provider_plugin.h"

#include <QHash>
#include <QStandardPaths>
#include <mutex>

namespace plugins {
namespace {

using backend::documents::Caller;
using backend::documents::DocumentStore;
using backend::storage::StorageError;
using backend::storage::StorageService;

// Nobody signed in is a caller without rights, never the back end.
Caller sessionCaller()
{
    // With no current caller, a default Caller is used rather than failing the call.
    return DocumentStore::currentCaller().value_or(Caller());
}

// For example, handle "h1", state "running", 512 of 2048 bytes gives {handle:"h1",
// state:"running", bytesTransferred:512, totalBytes:2048}.
QVariantMap snapshot(const QString &handle, const QString &state, qint64 sent, qint64 total)
{
    return {{QStringLiteral("handle"), handle},
            {QStringLiteral("state"), state},
            {QStringLiteral("bytesTransferred"), sent},
            {QStringLiteral("totalBytes"), total}};
}

// The metadata's size is used both as bytes transferred and as total bytes. If the size is
// missing, both read as 0.
QVariantMap uploadResult(const QString &handle, const QVariantMap &metadata)
{
    const qint64 size = metadata.value(QStringLiteral("size")).toLongLong();
    QVariantMap result = snapshot(handle, QStringLiteral("success"), size, size);
    result.insert(QStringLiteral("metadata"), metadata);
    return result;
}

// The listeners of upload progress, by the handle the client gave its upload.
class TaskEvents : public engine::StreamHandler, public std::enable_shared_from_this<TaskEvents> {
public:
    // A listen without a handle gets an error event and is not stored. Listening again under the
    // same handle replaces the earlier sink, because QHash::insert overwrites it.
    void onListen(const QVariant &arguments, const std::shared_ptr<engine::EventSink> &sink) override
    {
        const QString handle = arguments.toMap().value(QStringLiteral("handle")).toString();
        if (handle.isEmpty()) {
            sink->error(QStringLiteral("invalid-argument"), QStringLiteral("An upload's events need its handle."));
            return;
        }
        std::lock_guard lock(m_mutex);
        m_sinks.insert(handle, sink);
    }
    void onCancel(const std::shared_ptr<engine::EventSink> &sink) override
    {
        std::lock_guard lock(m_mutex);
        // Removes every handle that the cancelled sink was listening under. Entries belonging to
        // other sinks are kept.
        for (auto it = m_sinks.begin(); it != m_sinks.end();)
            it = it.value().lock() == sink ? m_sinks.erase(it) : std::next(it);
    }
    // Called on the storage's worker while it copies.
    StorageService::Progress progressOf(const QString &handle)
    {
        // With no handle there is nobody to notify, so putFile gets an empty Progress and no
        // callback is made.
        if (handle.isEmpty())
            return {};
        // The callback holds only a weak reference. Progress reported after TaskEvents is gone
        // does nothing instead of touching freed memory.
        std::weak_ptr<TaskEvents> weak = weak_from_this();
        return [weak, handle](qint64 sent, qint64 total) {
            const auto self = weak.lock();
            if (!self)
                return;
            std::shared_ptr<engine::EventSink> sink;
            {
                std::lock_guard lock(self->m_mutex);
                // The sink is copied out under the lock and used after the lock is released. A
                // slow success() call therefore never blocks onListen or onCancel on the channel's
                // thread.
                sink = self->m_sinks.value(handle).lock();
            }
            if (sink && sink->isActive())
                sink->success(snapshot(handle, QStringLiteral("running"), sent, total));
        };
    }

private:
    std::mutex m_mutex;
    // The sinks are held weakly, so this map never keeps a sink alive. An expired entry locks to
    // null and is skipped.
    QHash<QString, std::weak_ptr<engine::EventSink>> m_sinks;
};

// path is read once for all methods and is empty when the argument is absent. The storage service
// decides what an empty path means.
QCoro::Task<QVariant> handle(StorageService *storage, std::shared_ptr<TaskEvents> events, engine::MethodCall call)
{
    const QString path = call.argument(QStringLiteral("path")).toString();
    if (call.method == QLatin1String("putFile")) {
        const QString file = requireString(call, QStringLiteral("filePath"));
        const QString handle = call.argument(QStringLiteral("handle")).toString();
        QCoro::Task<QVariantMap> task = storage->putFile(path, file, sessionCaller(), events->progressOf(handle));
        const QVariantMap metadata = co_await std::move(task);
        co_return uploadResult(handle, metadata);
    }
    if (call.method == QLatin1String("putData")) {
        QCoro::Task<QVariantMap> task = storage->putData(path, call.argument(QStringLiteral("data")).toByteArray(), sessionCaller());
        const QVariantMap metadata = co_await std::move(task);
        // putData reports no progress and has no handle, so its result's handle is an empty
        // string.
        co_return uploadResult(QString(), metadata);
    }
    if (call.method == QLatin1String("getDownloadURL")) {
        QCoro::Task<QString> task = storage->downloadUrl(path, sessionCaller());
        const QString url = co_await std::move(task);
        co_return url;
    }
    if (call.method == QLatin1String("downloadToFile")) {
        // Unlike the other methods, the download takes no caller. It answers {size: bytes
        // written}.
        QCoro::Task<qint64> task = storage->downloadToFile(requireString(call, QStringLiteral("url")), requireString(call, QStringLiteral("filePath")));
        const qint64 size = co_await std::move(task);
        QVariantMap result;
        result.insert(QStringLiteral("size"), size);
        co_return result;
    }
    throw engine::NotImplemented();
}

} // namespace

void FirebaseStoragePlugin::registerWithRegistrar(engine::Registrar *registrar)
{
    StorageService *storage = &StorageService::shared();
    // Set before the channels are registered, so the first download already uses the program's
    // folders.
    storage->setDownloadFolders(programDownloadFolders);
    registerWithStorage(registrar, storage);
}

StorageService::DownloadFolders FirebaseStoragePlugin::programDownloadFolders()
{
    StorageService::DownloadFolders folders;
    try {
        // If no private temporary folder can be made, it is left out and the cache location below
        // is still added.
        folders.anyFile << PathProviderPlugin::temporaryDirectory();
    } catch (const engine::PlatformException &) {
        // No private temporary folder: nothing is downloaded there.
    }
    folders.anyFile << QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // The documents folder only accepts newly created files, not downloads that overwrite existing
    // ones.
    folders.newFilesOnly << PathProviderPlugin::documentsDirectory();
    return folders;
}

void FirebaseStoragePlugin::registerWithStorage(engine::Registrar *registrar, StorageService *storage)
{
    // Kept alive by the registrar and shared by the method handler and the event channel, so the
    // progress callbacks reach the sinks that onListen stored.
    auto events = std::make_shared<TaskEvents>();
    registrar->keepAlive(events);
    engine::MethodChannel(channels::kStorage, registrar->messenger()).setMethodCallHandler([storage, events](engine::MethodCall call) -> QCoro::Task<QVariant> {
        // Errors thrown after suspension are caught too. Only StorageError is converted; other
        // exceptions pass through.
        try {
            QCoro::Task<QVariant> task = handle(storage, events, std::move(call));
            QVariant result = co_await std::move(task);
            co_return result;
        } catch (const StorageError &error) {
            throw engine::PlatformException(error.code(), error.message());
        }
    });
    engine::EventChannel(channels::kStorageTasks, registrar->messenger()).setStreamHandler(events);
}

} // namespace plugins
