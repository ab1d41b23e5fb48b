#include "backend/storage/storage_service.h"

#include "engine/data_directory.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

namespace backend::storage {
namespace {

QVariantMap metadata(const QString &path, const QFileInfo &info)
{
    return {{QStringLiteral("fullPath"), path},
            {QStringLiteral("name"), path.section(QLatin1Char('/'), -1)},
            {QStringLiteral("size"), info.size()},
            {QStringLiteral("updated"), info.lastModified().toMSecsSinceEpoch()}};
}

// Writes through a temporary file so that a reader never sees half an object.
QVariantMap store(const QString &root, const QString &path, const std::function<bool(QSaveFile &)> &write)
{
    const QString target = QDir(root).filePath(path);
    if (!engine::ensurePrivateDirectory(root) || !QDir().mkpath(QFileInfo(target).absolutePath()))
        throw StorageError(QStringLiteral("unknown"), QStringLiteral("Cannot create the storage folder."));
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || !write(file) || !file.commit())
        throw StorageError(QStringLiteral("unknown"), QStringLiteral("Cannot write the object."));
    return metadata(path, QFileInfo(target));
}

} // namespace

StorageService::StorageService(QString root)
    : m_root(QDir::cleanPath(std::move(root)))
{
}

StorageService &StorageService::shared()
{
    static StorageService *service = new StorageService(QDir(engine::dataDirectory()).filePath(QStringLiteral("storage")));
    return *service;
}

QString StorageService::validatePath(const QString &path)
{
    QString cleaned = path;
    while (cleaned.startsWith(QLatin1Char('/')))
        cleaned.remove(0, 1);
    while (cleaned.endsWith(QLatin1Char('/')))
        cleaned.chop(1);
    const auto invalid = [&](const QString &why) {
        return StorageError(QStringLiteral("invalid-argument"), QStringLiteral("Invalid object path \"%1\": %2.").arg(path, why));
    };
    if (cleaned.isEmpty() || cleaned.size() > 1024)
        throw invalid(QStringLiteral("empty or too long"));
    for (const QChar c : cleaned)
        if (c.category() == QChar::Other_Control || c == QLatin1Char('\\'))
            throw invalid(QStringLiteral("control character or backslash"));
    for (const QString &segment : cleaned.split(QLatin1Char('/')))
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            throw invalid(QStringLiteral("empty, \".\" or \"..\" segment"));
    return cleaned;
}

QCoro::Task<QVariantMap> StorageService::putFile(QString path, QString localFile)
{
    const QString cleaned = validatePath(path);
    const QString root = m_root;
    auto job = [root, cleaned, localFile] {
        QFile source(localFile);
        if (!source.open(QIODevice::ReadOnly))
            throw StorageError(QStringLiteral("invalid-argument"), QStringLiteral("Cannot read the file to upload."));
        return store(root, cleaned, [&source](QSaveFile &target) {
            char buffer[64 * 1024];
            for (qint64 n; (n = source.read(buffer, sizeof buffer)) > 0;)
                if (target.write(buffer, n) != n)
                    return false;
            return source.error() == QFileDevice::NoError;
        });
    };
    QVariantMap result = co_await m_worker.run(std::move(job));
    co_return result;
}

QCoro::Task<QVariantMap> StorageService::putData(QString path, QByteArray data)
{
    const QString cleaned = validatePath(path);
    const QString root = m_root;
    auto job = [root, cleaned, data] {
        return store(root, cleaned, [&data](QSaveFile &target) { return target.write(data) == data.size(); });
    };
    QVariantMap result = co_await m_worker.run(std::move(job));
    co_return result;
}

QCoro::Task<QString> StorageService::downloadUrl(QString path)
{
    const QString cleaned = validatePath(path);
    const QString file = QDir(m_root).filePath(cleaned);
    auto job = [file] { return QFileInfo(file).isFile(); };
    const bool exists = co_await m_worker.run(std::move(job));
    if (!exists)
        throw StorageError(QStringLiteral("object-not-found"), QStringLiteral("No object exists at the desired reference."));
    QString url = QUrl::fromLocalFile(file).toString();
    co_return url;
}

} // namespace backend::storage
