// File storage client: references by path, file upload and the download address.
#pragma once

#include <QString>
#include <stdexcept>

#include <qcoro/qcorotask.h>

namespace firebase_storage {

class FirebaseStorageException : public std::runtime_error {
public:
    FirebaseStorageException(QString code, QString message)
        : std::runtime_error((code + QStringLiteral(": ") + message).toStdString())
        , code(std::move(code))
        , message(std::move(message))
    {
    }
    QString code;
    QString message;
};

enum class TaskState { running, success, error };

struct TaskSnapshot {
    TaskState state = TaskState::running;
    qint64 bytesTransferred = 0;
    qint64 totalBytes = 0;
};

class Reference {
public:
    explicit Reference(QString fullPath = {})
        : m_fullPath(std::move(fullPath))
    {
    }
    const QString &fullPath() const { return m_fullPath; }
    QString name() const { return m_fullPath.section(QLatin1Char('/'), -1); }
    Reference child(const QString &path) const;

    // Each throws FirebaseStorageException.
    QCoro::Task<TaskSnapshot> putFile(QString localFilePath) const;
    QCoro::Task<QString> getDownloadURL() const;

private:
    QString m_fullPath;
};

class FirebaseStorage {
public:
    static FirebaseStorage instance() { return {}; }
    Reference ref() const { return Reference(); }
};

} // namespace firebase_storage
