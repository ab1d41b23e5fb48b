#include "plugins/firebase_storage/firebase_storage_plugin.h"

#include "backend/accounts/account_service.h"
#include "backend/storage/storage_service.h"
#include "engine/method_channel.h"
#include "engine/plugin_registry.h"
#include "plugins/channel_names.h"
#include "plugins/common/plugin_support.h"

namespace plugins {
namespace {

using backend::storage::StorageError;
using backend::storage::StorageService;

void requireSignedIn()
{
    if (!backend::accounts::AccountService::shared().caller())
        throw StorageError(QStringLiteral("unauthorized"), QStringLiteral("User is not authorized to perform the desired action."));
}

QVariantMap uploadResult(const QVariantMap &metadata)
{
    const QVariant size = metadata.value(QStringLiteral("size"));
    return {{QStringLiteral("state"), QStringLiteral("success")},
            {QStringLiteral("bytesTransferred"), size},
            {QStringLiteral("totalBytes"), size},
            {QStringLiteral("metadata"), metadata}};
}

QCoro::Task<QVariant> handle(StorageService *storage, engine::MethodCall call)
{
    const QString path = call.argument(QStringLiteral("path")).toString();
    if (call.method == QLatin1String("putFile")) {
        requireSignedIn();
        const QString file = requireString(call, QStringLiteral("filePath"));
        const QVariantMap metadata = co_await storage->putFile(path, file);
        co_return uploadResult(metadata);
    }
    if (call.method == QLatin1String("putData")) {
        requireSignedIn();
        QCoro::Task<QVariantMap> task = storage->putData(path, call.argument(QStringLiteral("data")).toByteArray());
        const QVariantMap metadata = co_await std::move(task);
        co_return uploadResult(metadata);
    }
    if (call.method == QLatin1String("getDownloadURL")) {
        const QString url = co_await storage->downloadUrl(path);
        co_return url;
    }
    throw engine::NotImplemented();
}

} // namespace

void FirebaseStoragePlugin::registerWithRegistrar(engine::Registrar *registrar)
{
    StorageService *storage = &StorageService::shared();
    engine::MethodChannel(channels::kStorage, registrar->messenger()).setMethodCallHandler([storage](engine::MethodCall call) -> QCoro::Task<QVariant> {
        try {
            QCoro::Task<QVariant> task = handle(storage, std::move(call));
            QVariant result = co_await std::move(task);
            co_return result;
        } catch (const StorageError &error) {
            throw engine::PlatformException(error.code(), error.message());
        }
    });
}

} // namespace plugins
