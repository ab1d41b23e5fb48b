/*
 * Storage references are path strings paired with a messenger. Every operation sends the path to
 * the storage method channel through invoke, which turns channel errors into
 * FirebaseStorageException. putFile may also open a listener on the task event channel, tied to
 * this upload by a fresh handle, and closes it once the upload's answer arrives. Progress events
 * and the final answer are parsed by the same snapshotOf.
 */
#include "packages/firebase_storage/firebase_storage.h"

#include "engine/event_channel.h"
#include "engine/method_channel.h"
#include "plugins/channel_names.h"

#include <QUuid>
#include <QVariantMap>

namespace firebase_storage {
namespace {

QCoro::Task<QVariant> invoke(engine::BinaryMessenger *messenger, QString method, QVariantMap arguments)
{
    try {
        // The messenger is passed to the channel exactly as the reference holds it, null included.
        QCoro::Task<QVariant> task = engine::MethodChannel(channels::kStorage, messenger).invokeMethod(method, arguments);
        QVariant result = co_await std::move(task);
        co_return result;
    } catch (const engine::PlatformException &e) {
        throw FirebaseStorageException(e.code(), e.message());
    } catch (const engine::MissingPluginException &e) {
        throw FirebaseStorageException(QStringLiteral("unavailable"), QString::fromUtf8(e.what()));
    }
}

TaskSnapshot snapshotOf(const QVariantMap &map)
{
    TaskSnapshot snapshot;
    const QString state = map.value(QStringLiteral("state")).toString();
    // Only "success" and "running" are recognised. Any other state text, a missing one included,
    // reads as error.
    snapshot.state = state == QLatin1String("success") ? TaskState::success : state == QLatin1String("running") ? TaskState::running : TaskState::error;
    // Missing or non-numeric counts read as 0.
    snapshot.bytesTransferred = map.value(QStringLiteral("bytesTransferred")).toLongLong();
    snapshot.totalBytes = map.value(QStringLiteral("totalBytes")).toLongLong();
    return snapshot;
}

} // namespace

// Leading slashes are stripped so the join never doubles them. With m_fullPath "a" and path "/b"
// the result is "a/b"; on the root (empty path) the child is just "b". Inner and trailing slashes
// are kept as given.
Reference Reference::child(const QString &path) const
{
    QString cleaned = path;
    while (cleaned.startsWith(QLatin1Char('/')))
        cleaned.remove(0, 1);
    return Reference(m_fullPath.isEmpty() ? cleaned : m_fullPath + QLatin1Char('/') + cleaned, m_messenger);
}

QCoro::Task<TaskSnapshot> Reference::putFile(QString localFilePath, std::function<void(const TaskSnapshot &)> onProgress) const
{
    QVariantMap arguments{{QStringLiteral("path"), m_fullPath}, {QStringLiteral("filePath"), localFilePath}};
    // The upload's progress comes on the task stream, under a handle of this upload.
    std::unique_ptr<engine::EventSubscription> progress;
    if (onProgress) {
        // Each upload gets a new random handle, so the progress events of uploads running at the
        // same time do not mix.
        const QString handle = QUuid::createUuid().toString(QUuid::WithoutBraces);
        arguments.insert(QStringLiteral("handle"), handle);
        const QVariantMap listenArguments{{QStringLiteral("handle"), handle}};
        // Listening starts before putFile is sent, so no early progress event is missed. Only the
        // missing-plugin error is converted here.
        try {
            progress = engine::EventChannel(channels::kStorageTasks, m_messenger).listen(listenArguments, [onProgress](const QVariant &event) {
                onProgress(snapshotOf(event.toMap()));
            });
        } catch (const engine::MissingPluginException &e) {
            throw FirebaseStorageException(QStringLiteral("unavailable"), QString::fromUtf8(e.what()));
        }
    }
    QCoro::Task<QVariant> task = invoke(m_messenger, QStringLiteral("putFile"), std::move(arguments));
    const QVariant value = co_await std::move(task);
    // Progress stops once the answer is in. If invoke throws, the unique_ptr still releases the
    // subscription while the coroutine unwinds.
    progress.reset();
    co_return snapshotOf(value.toMap());
}

QCoro::Task<QString> Reference::getDownloadURL() const
{
    QVariantMap arguments{{QStringLiteral("path"), m_fullPath}};
    QCoro::Task<QVariant> task = invoke(m_messenger, QStringLiteral("getDownloadURL"), std::move(arguments));
    const QVariant value = co_await std::move(task);
    // An answer that is not text gives an empty address.
    QString url = value.toString();
    co_return url;
}

bool FirebaseStorage::isStorageAddress(const QString &url)
{
    // Only the scheme prefix is checked, ignoring case. The host and path are not inspected,
    // unlike http::isStorageAddress.
    return url.startsWith(QString(channels::kStorageAddressScheme) + QStringLiteral("://"), Qt::CaseInsensitive);
}

QCoro::Task<qint64> FirebaseStorage::downloadToFile(QString url, QString filePath) const
{
    QVariantMap arguments{{QStringLiteral("url"), url}, {QStringLiteral("filePath"), filePath}};
    QCoro::Task<QVariant> task = invoke(m_messenger, QStringLiteral("downloadToFile"), std::move(arguments));
    const QVariant value = co_await std::move(task);
    // A missing size reads as 0.
    co_return value.toMap().value(QStringLiteral("size")).toLongLong();
}

} // namespace firebase_storage
