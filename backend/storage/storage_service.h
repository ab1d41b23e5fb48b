// The embedded file storage. An object has a slash-separated path such as
// "poems/<name>" (the name is metadata only: on disk every object lies under a generated
// name in the "objects" folder of the storage, beside a small file with its path, its
// download token and who wrote it first). Objects are fetched by download addresses
//   lumivar-storage://<bucket>/o/<percent-encoded path>?alt=media&token=<token>
// whose token is made at the first upload; anything else is refused.
//
// Who may do what, checked on every call from the caller given:
//  - users upload only under "poems/", at most kMaxPoemBytes per object, and only files
//    that are regular files outside the program's data folder, its own folder and its
//    assets, nowhere under /proc, /sys or /dev (after resolving links), and that neither
//    are the back end's key file under another name nor hold its key;
//  - downloads are written only into the download folders the process names (its
//    temporary, cache and documents folders), never over a file that holds the key;
//  - several processes over one data folder see each other's objects: each write
//    re-reads the objects' records under the storage's lock;
//  - an object is written again only by the user who wrote it first or by an
//    administrator; objects written by the back end itself (Caller::server(), the seed)
//    are rewritten only by an administrator;
//  - a download address is given to its object's first writer, an administrator or the
//    back end; downloading needs only the address.
#pragma once

#include "backend/documents/document_types.h"
#include "backend/service_error.h"
#include "backend/worker.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace backend::storage {

// A failure with the storage service's code ("object-not-found", "unauthorized",
// "invalid-argument", "unknown").
class StorageError : public ServiceError {
public:
    using ServiceError::ServiceError;
};

inline constexpr QLatin1StringView kAddressScheme{"lumivar-storage"};

class StorageService {
public:
    // The largest object a user may store under "poems/": 11 MiB.
    static constexpr qint64 kMaxPoemBytes = 11 * 1024 * 1024;

    // The storage of a data folder: its objects lie in `dataDirectory`/storage. No file of
    // `dataDirectory` may be uploaded, and no download may be written into it.
    StorageService(QString dataDirectory, QString bucket);
    ~StorageService();

    // The process's storage, over engine::dataDirectory(), with the bucket of the
    // assets' Firebase options.
    static StorageService &shared();

    const QString &root() const { return m_root; }
    const QString &bucket() const { return m_bucket; }

    // The path cleaned of leading and trailing slashes; throws "invalid-argument" for a path
    // that is empty, over 1024 bytes, has an empty, "." or ".." segment, or holds a
    // backslash or a control character.
    static QString validatePath(const QString &path);

    // Bytes copied so far and the size of the whole upload; called on the storage's worker.
    using Progress = std::function<void(qint64 sent, qint64 total)>;

    // Each answers the object's metadata: fullPath, name, bucket, size, updated (ms since
    // the epoch).
    QCoro::Task<QVariantMap> putFile(QString path, QString localFile, documents::Caller caller, Progress progress = {});
    QCoro::Task<QVariantMap> putData(QString path, QByteArray data, documents::Caller caller);
    // The object's download address; "object-not-found" when there is none (for callers
    // who may see every object), "unauthorized" for others.
    QCoro::Task<QString> downloadUrl(QString path, documents::Caller caller);
    // Writes the object of a download address to `filePath` (through a temporary file
    // renamed when complete); gives its size. "unauthorized" for an address that is not
    // one this storage gave, "invalid-argument" for a target outside the download
    // folders, one that is not a regular file, or one that the program keeps.
    QCoro::Task<qint64> downloadToFile(QString address, QString filePath);

    // Where downloads may go: into `anyFile` folders (and their sub-folders) over any
    // regular file, into `newFilesOnly` folders only as files that are not there yet (the
    // documents folder, which holds the program's own saved state). Asked on each
    // download; with none given, no download is written anywhere.
    struct DownloadFolders {
        QStringList anyFile;
        QStringList newFilesOnly;
    };
    void setDownloadFolders(std::function<DownloadFolders()> folders) { m_downloadFolders = std::move(folders); }

    // Folders none of whose files is ever uploaded, beside the data folder: by default the
    // program's own folder and its assets.
    void setProtectedFolders(QStringList folders);

    // Back end only (an account's deletion): removes every object that `email` wrote
    // first; gives how many went.
    QCoro::Task<int> removeObjectsOf(QString email);

    // The object path behind a file:// address into the storage folder as older builds
    // gave them ("poems/x.wav"); nothing for any other text.
    std::optional<QString> legacyObjectPath(const QString &link) const;

private:
    struct Index;
    QString m_dataDirectory;
    QString m_root;
    QString m_bucket;
    std::shared_ptr<Index> m_index; // touched on the worker only
    std::function<DownloadFolders()> m_downloadFolders;
    QStringList m_protectedFolders;
    backend::Worker m_worker;
};

// The storageBucket of the Firebase options file; "" when it cannot be read.
QString bucketOfOptions(const QString &optionsFile);

} // namespace backend::storage
