#include "packages/firebase_storage/firebase_storage.h"

#include "engine/method_channel.h"
#include "plugins/channel_names.h"

#include <QVariantMap>

namespace firebase_storage {
namespace {

QCoro::Task<QVariant> invoke(QString method, QVariantMap arguments)
{
    try {
        QCoro::Task<QVariant> task = engine::MethodChannel(channels::kStorage).invokeMethod(method, arguments);
        QVariant result = co_await std::move(task);
        co_return result;
    } catch (const engine::PlatformException &e) {
        throw FirebaseStorageException(e.code(), e.message());
    } catch (const engine::MissingPluginException &e) {
        throw FirebaseStorageException(QStringLiteral("unavailable"), QString::fromUtf8(e.what()));
    }
}

QVariantMap arguments(const QString &path, const QString &file = {})
{
    QVariantMap map{{QStringLiteral("path"), path}};
    if (!file.isEmpty())
        map.insert(QStringLiteral("filePath"), file);
    return map;
}

} // namespace

Reference Reference::child(const QString &path) const
{
    QString cleaned = path;
    while (cleaned.startsWith(QLatin1Char('/')))
        cleaned.remove(0, 1);
    return Reference(m_fullPath.isEmpty() ? cleaned : m_fullPath + QLatin1Char('/') + cleaned);
}

QCoro::Task<TaskSnapshot> Reference::putFile(QString localFilePath) const
{
    QCoro::Task<QVariant> task = invoke(QStringLiteral("putFile"), arguments(m_fullPath, localFilePath));
    const QVariant value = co_await std::move(task);
    const QVariantMap map = value.toMap();
    TaskSnapshot snapshot;
    snapshot.state = map.value(QStringLiteral("state")).toString() == QLatin1String("success") ? TaskState::success : TaskState::error;
    snapshot.bytesTransferred = map.value(QStringLiteral("bytesTransferred")).toLongLong();
    snapshot.totalBytes = map.value(QStringLiteral("totalBytes")).toLongLong();
    co_return snapshot;
}

QCoro::Task<QString> Reference::getDownloadURL() const
{
    QCoro::Task<QVariant> task = invoke(QStringLiteral("getDownloadURL"), arguments(m_fullPath));
    const QVariant value = co_await std::move(task);
    QString url = value.toString();
    co_return url;
}

} // namespace firebase_storage
