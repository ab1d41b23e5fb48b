// File storage client: references by path, file upload with its progress, the download
// address, and the download of an address into a local file.
#pragma once

#include <QString>
#include <functional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

namespace engine { class BinaryMessenger; }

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
    explicit Reference(QString fullPath = {}, engine::BinaryMessenger *messenger = nullptr)
        : m_fullPath(std::move(fullPath))
        , m_messenger(messenger)
    {
    }
    const QString &fullPath() const { return m_fullPath; }
    QString name() const { return m_fullPath.section(QLatin1Char('/'), -1); }
    Reference child(const QString &path) const;

    // Each throws FirebaseStorageException. `onProgress` hears the running upload's
    // bytes sent and total, on the calling thread, before the upload's answer.
    QCoro::Task<TaskSnapshot> putFile(QString localFilePath, std::function<void(const TaskSnapshot &)> onProgress = {}) const;
    QCoro::Task<QString> getDownloadURL() const;

private:
    QString m_fullPath;
    engine::BinaryMessenger *m_messenger;
};

class FirebaseStorage {
public:
    explicit FirebaseStorage(engine::BinaryMessenger *messenger = nullptr)
        : m_messenger(messenger)
    {
    }
    static FirebaseStorage instance() { return FirebaseStorage(); }
    Reference ref() const { return Reference(QString(), m_messenger); }

    // Whether the address is one of the storage's own download addresses (which are
    // fetched through downloadToFile, not over the network).
    static bool isStorageAddress(const QString &url);

    // Writes the object of a download address to `filePath`, through a temporary file
    // renamed when complete; gives its size. Throws FirebaseStorageException
    // ("unauthorized" for an address without its right token).
    QCoro::Task<qint64> downloadToFile(QString url, QString filePath) const;

private:
    engine::BinaryMessenger *m_messenger;
};

} // namespace firebase_storage
