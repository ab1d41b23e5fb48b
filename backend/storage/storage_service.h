// The embedded file storage: objects are files under one folder of the data directory,
// addressed by slash-separated paths such as "poems/<name>".
#pragma once

#include "backend/service_error.h"

#include "backend/worker.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>
#include <stdexcept>

#include <qcoro/qcorotask.h>

namespace backend::storage {

// A failure with the storage service's code ("object-not-found", "invalid-argument", ...).
class StorageError : public ServiceError {
public:
    using ServiceError::ServiceError;
};

class StorageService {
public:
    explicit StorageService(QString root);

    // The process's storage, in the "storage" folder of engine::dataDirectory().
    static StorageService &shared();

    const QString &root() const { return m_root; }

    // The path cleaned of leading and trailing slashes; throws "invalid-argument" for a path
    // that is empty, has an empty, "." or ".." segment, or holds a backslash or control character.
    static QString validatePath(const QString &path);

    // Each answers the object's metadata: fullPath, name, size, updated (ms since the epoch).
    QCoro::Task<QVariantMap> putFile(QString path, QString localFile);
    QCoro::Task<QVariantMap> putData(QString path, QByteArray data);
    // A file:// address inside the storage folder; "object-not-found" when there is no object.
    QCoro::Task<QString> downloadUrl(QString path);

private:
    QString m_root;
    backend::Worker m_worker;
};

} // namespace backend::storage
