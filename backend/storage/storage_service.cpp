/*
 * Keeps uploaded objects as files under <data directory>/storage/objects, each under a random
 * name, with a JSON record beside it that holds the object path, download token, owner and
 * creation time. The Index is shared by pointer with every job handed to m_worker. It loads those
 * records lazily, adopts files laid out the older way (one file per path), and on each write takes
 * storage.lock and reads the records again, so objects written by other processes are seen.
 * putFile and putData validate the path, check who may write, and write through QSaveFile. putFile
 * also refuses source files of the system, of the data directory or of protected folders, and any
 * file SecretMatcher recognises. downloadUrl hands out an address carrying the path and token,
 * which downloadToFile parses back and checks before copying the bytes into an allowed folder.
 */
#include "backend/storage/storage_service.h"

#include "backend/accounts/signing_key.h"
#include "backend/accounts/tokens.h"
#include "backend/file_lock.h"
#include "engine/data_directory.h"
#include "engine/engine.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QUrl>
#include <QUrlQuery>

#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

namespace backend::storage {

using documents::Caller;

namespace {

// Sub-folder of the storage root that holds every object's bytes and record. Anything else under
// the root is treated as an older file by adoptLegacyFiles.
const QString kObjectsFolder = QStringLiteral("objects");
// Callers other than the server may only write paths starting with this prefix.
const QString kUserPrefix = QStringLiteral("poems/");
// 256 KiB, the least amount copied between two progress reports. If each read returns a full 64
// KiB, a 1 MiB file reports 0 first, then 256K, 512K, 768K and 1M, with no extra final call.
constexpr qint64 kProgressStep = 256 * 1024;

// Each failure carries a code string that the caller reads back through code(); the message is
// free text.
StorageError unauthorized(const QString &why)
{
    return StorageError(QStringLiteral("unauthorized"), QStringLiteral("User is not authorized to perform the desired action: %1.").arg(why));
}

StorageError invalidArgument(const QString &why)
{
    return StorageError(QStringLiteral("invalid-argument"), why);
}

StorageError unknown(const QString &why)
{
    return StorageError(QStringLiteral("unknown"), why);
}

// Case-insensitive, and an empty first address never matches. An object with no owner email
// therefore matches no caller, not even one whose own email is empty.
bool sameEmail(const QString &a, const QString &b)
{
    return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

// Whether `path` is `folder` or lies inside it; both canonical.
bool isInside(const QString &path, const QString &folder)
{
    // The separator is added so that "/data2" is not taken as inside "/data". An empty folder
    // contains nothing.
    return !folder.isEmpty() && (path == folder || path.startsWith(folder + QLatin1Char('/')));
}

QString canonicalFolder(const QString &folder)
{
    // canonicalFilePath is empty for a folder that does not exist, so the cleaned absolute path is
    // used instead and isInside comparisons still work.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : canonical;
}

// The path of an open descriptor as the system sees it (links resolved).
QString descriptorPath(int fd)
{
    char buffer[4096];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    // readlink adds no terminating zero, so only the n bytes it reports are taken. Where /proc is
    // missing the result is empty, and putFile then refuses every upload.
    const ssize_t n = ::readlink(link.constData(), buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    return QFile::decodeName(QByteArray(buffer, int(n)));
}

// Whether a file with several names has one of them in the folder (a hard link).
bool isLinkedInto(const struct stat &file, const QString &folder)
{
    // Walks every file under the folder and compares device and inode through lstat, so its cost
    // grows with the folder. Callers use it only for files that have more than one name.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        struct stat other {};
        if (::lstat(QFile::encodeName(it.next()).constData(), &other) == 0 && other.st_dev == file.st_dev && other.st_ino == file.st_ino)
            return true;
    }
    return false;
}

// Whether the open file lies on one of the system's own file systems (processes, devices,
// kernel objects), whatever name it was reached by.
bool isSystemFile(int fd, const QString &opened)
{
    // The name check catches files opened under these folders. On Linux, the file-system type
    // check below catches the same kinds of file under any other name.
    for (const char *folder : {"/proc", "/sys", "/dev"})
        if (isInside(opened, QLatin1String(folder)))
            return true;
#ifdef Q_OS_LINUX
    struct statfs fs {};
    // A failing fstatfs counts as a system file, so the upload is refused.
    if (::fstatfs(fd, &fs) != 0)
        return true;
    const auto type = static_cast<unsigned long>(fs.f_type);
    return type == PROC_SUPER_MAGIC || type == SYSFS_MAGIC || type == DEBUGFS_MAGIC || type == SECURITYFS_MAGIC || type == CGROUP_SUPER_MAGIC
        || type == CGROUP2_SUPER_MAGIC || type == DEVPTS_SUPER_MAGIC;
#else
    // On other systems only the name check above applies.
    Q_UNUSED(fd);
    return false;
#endif
}

// Closes its descriptor when it leaves scope, including when a check throws. Copying is deleted so
// the descriptor is closed exactly once, and a negative descriptor from a failed open is never
// closed.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

// What the storage knows of its objects, loaded from the objects folder at first use.
struct StorageService::Index {
    // One object's record as read from its JSON file. The object path is not a field here but the
    // key in byPath.
    struct Entry {
        QString id;         // the generated file name in the objects folder
        QString token;      // the download token
        QString ownerUid;   // empty: written first by the back end itself
        QString ownerEmail;
        qint64 created = 0; // ms since the epoch
    };

    // The folder that holds the lock file, and whose files putFile refuses to upload.
    QString dataDirectory;
    QString root;
    // Set once load has scanned the records; only reload clears it.
    bool loaded = false;
    // Keyed by the validated object path, e.g. "poems/a.wav".
    QHash<QString, Entry> byPath;

    QString objectsDirectory() const { return QDir(root).filePath(kObjectsFolder); }
    // For id "abc", the bytes are objects/abc and the record is objects/abc.json; load recovers
    // the id from the record's file name.
    QString dataFile(const Entry &entry) const { return QDir(objectsDirectory()).filePath(entry.id); }
    QString metaFile(const Entry &entry) const { return dataFile(entry) + QStringLiteral(".json"); }

    void ensureFolders() const
    {
        if (!engine::ensurePrivateDirectory(root) || !engine::ensurePrivateDirectory(objectsDirectory()))
            throw unknown(QStringLiteral("Cannot create the storage folder."));
    }

    void writeMeta(const QString &path, const Entry &entry) const
    {
        // The record is the only thing that ties the generated file name back to its object path.
        // QSaveFile replaces it whole, and only the owner can read it.
        const QJsonObject meta{{QStringLiteral("path"), path},
                               {QStringLiteral("token"), entry.token},
                               {QStringLiteral("ownerUid"), entry.ownerUid},
                               {QStringLiteral("ownerEmail"), entry.ownerEmail},
                               {QStringLiteral("created"), entry.created}};
        QSaveFile file(metaFile(entry));
        if (!file.open(QIODevice::WriteOnly))
            throw unknown(QStringLiteral("Cannot write the object's metadata."));
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.write(QJsonDocument(meta).toJson(QJsonDocument::Compact));
        if (!file.commit())
            throw unknown(QStringLiteral("Cannot write the object's metadata."));
    }

    // Around every write: other processes over the same folder write objects too.
    QString lockFile() const { return QDir(dataDirectory).filePath(QStringLiteral("storage.lock")); }

    // Reads the objects' records again (what another process stored since).
    void reload()
    {
        // Used before each write and after every lookup miss, since another process may have added
        // objects since the last scan.
        loaded = false;
        byPath.clear();
        load();
    }

    // The entry of a path, read again from the records when it is not known here.
    const Entry *find(const QString &path)
    {
        // A miss costs a full rescan. The returned pointer points into byPath and is only good
        // until the next reload or insert.
        load();
        auto it = byPath.constFind(path);
        if (it == byPath.cend()) {
            reload();
            it = byPath.constFind(path);
        }
        return it == byPath.cend() ? nullptr : &*it;
    }

    void load()
    {
        if (loaded)
            return;
        // Set before scanning, so a failure part-way through (e.g. in adoptLegacyFiles) is not
        // retried until reload.
        loaded = true;
        QDirIterator metas(objectsDirectory(), {QStringLiteral("*.json")}, QDir::Files | QDir::Hidden);
        while (metas.hasNext()) {
            const QString metaPath = metas.next();
            QFile file(metaPath);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            // An unreadable or non-JSON record gives an empty object, and so an empty token, and
            // is skipped below.
            const QJsonObject meta = QJsonDocument::fromJson(file.readAll()).object();
            Entry entry;
            entry.id = QFileInfo(metaPath).completeBaseName();
            entry.token = meta.value(QStringLiteral("token")).toString();
            entry.ownerUid = meta.value(QStringLiteral("ownerUid")).toString();
            entry.ownerEmail = meta.value(QStringLiteral("ownerEmail")).toString();
            entry.created = meta.value(QStringLiteral("created")).toInteger();
            const QString path = meta.value(QStringLiteral("path")).toString();
            // A record needs a token of at least 16 characters and an existing data file;
            // otherwise it is skipped, never deleted. When two records carry the same path,
            // whichever was read last is kept.
            if (entry.token.size() < 16 || !QFileInfo(dataFile(entry)).isFile()) {
                qWarning().noquote() << "storage: ignoring the unreadable object record" << metaPath;
                continue;
            }
            byPath.insert(path, entry);
        }
        adoptLegacyFiles();
    }

    // Older builds kept each object as a file at its own path under the storage folder.
    // Such files become objects of the back end at the same paths (with tokens of their
    // own); the poems' older file:// links are rewritten by the back end at start.
    void adoptLegacyFiles()
    {
        // With no storage root yet, there is nothing to adopt.
        if (!QFileInfo(root).isDir())
            return;
        const QString objects = QDir::cleanPath(objectsDirectory());
        QStringList found;
        QDirIterator files(root, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = QDir::cleanPath(files.next());
            if (!isInside(file, objects))
                found << file;
        }
        if (found.isEmpty())
            return;
        ensureFolders();
        for (const QString &file : std::as_const(found)) {
            QString path;
            try {
                // The file's place under the root becomes its object path. A file whose place is
                // not a valid path stays where it is.
                path = validatePath(QDir(root).relativeFilePath(file));
            } catch (const StorageError &) {
                continue;
            }
            // A path that already has an object keeps that object, and the older file is left in
            // place.
            if (byPath.contains(path))
                continue;
            Entry entry;
            // Adopted objects have no owner, so only the server or an admin may replace them or
            // ask for their address.
            entry.id = accounts::randomToken(18);
            entry.token = accounts::randomToken(24);
            entry.created = QFileInfo(file).lastModified().toMSecsSinceEpoch();
            if (!QFile::rename(file, dataFile(entry))) {
                qWarning().noquote() << "storage: cannot adopt the older object file" << file;
                continue;
            }
            writeMeta(path, entry);
            byPath.insert(path, entry);
            qInfo().noquote() << "storage: older object" << path << "moved under a generated name";
        }
        // The folders the older files left behind.
        QDirIterator folders(root, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDirIterator::Subdirectories);
        QStringList empty;
        while (folders.hasNext()) {
            const QString folder = QDir::cleanPath(folders.next());
            // Prepending reverses the walk's order, so folders found inside others are tried
            // before their parents. rmdir leaves any folder that still holds something.
            if (!isInside(folder, objects))
                empty.prepend(folder);
        }
        for (const QString &folder : std::as_const(empty))
            QDir().rmdir(folder);
    }

    // May the caller write the object at `path` again (or create it)?
    void checkWrite(const Caller &caller, const QString &path, qint64 size) const
    {
        // The server skips every check here, including the prefix and the size.
        if (caller.isServer())
            return;
        if (!caller.isSignedIn())
            throw unauthorized(QStringLiteral("sign in first"));
        if (!path.startsWith(kUserPrefix))
            throw unauthorized(QStringLiteral("objects are stored only under \"poems/\""));
        // size is what the caller announced (the file's size or the buffer's). putFile checks the
        // bytes actually copied again.
        if (size > kMaxPoemBytes)
            throw unauthorized(QStringLiteral("a recording holds at most %1 bytes").arg(kMaxPoemBytes));
        const auto existing = byPath.constFind(path);
        // Any signed-in caller may take a new path, and an admin may replace anything.
        if (existing == byPath.cend() || caller.isAdmin)
            return;
        // Objects with no owner email, written by the server or adopted, cannot be replaced by
        // other callers.
        if (existing->ownerEmail.isEmpty() || !sameEmail(existing->ownerEmail, caller.email))
            throw unauthorized(QStringLiteral("only who stored this object first may replace it"));
    }

    // The object's entry for a new write by `caller`: the existing one, or a new one.
    Entry entryFor(const Caller &caller, const QString &path) const
    {
        // Reusing the entry keeps the file name and the token, so an address already handed out
        // stays valid after a replacement.
        if (const auto existing = byPath.constFind(path); existing != byPath.cend())
            return *existing;
        Entry entry;
        entry.id = accounts::randomToken(18);
        entry.token = accounts::randomToken(24);
        entry.created = QDateTime::currentMSecsSinceEpoch();
        // Objects the server creates get no owner.
        if (!caller.isServer()) {
            entry.ownerUid = caller.uid;
            entry.ownerEmail = caller.email;
        }
        return entry;
    }

    // Writes an object through a temporary file, so that a reader never sees half of it.
    QVariantMap store(const Caller &caller, const QString &path, qint64 size, const std::function<bool(QSaveFile &)> &write)
    {
        ensureFolders();
        // The lock is taken before the records are read again, so the check below sees objects
        // that other processes stored under the same lock.
        const FileLock lock(lockFile());
        if (!lock.held())
            throw StorageError(QStringLiteral("unavailable"), lock.problem());
        reload();
        checkWrite(caller, path, size);
        const Entry entry = entryFor(caller, path);
        QSaveFile file(dataFile(entry));
        if (!file.open(QIODevice::WriteOnly))
            throw unknown(QStringLiteral("Cannot write the object."));
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // write may also throw (size cap, key found). The uncommitted QSaveFile is then discarded
        // when it is destroyed.
        if (!write(file)) {
            file.cancelWriting();
            throw unknown(QStringLiteral("Cannot write the object."));
        }
        if (!file.commit())
            throw unknown(QStringLiteral("Cannot write the object."));
        // The bytes are committed before the record, so a stop in between leaves a data file
        // without a record, which load never reads. A replacement keeps its first record, so owner
        // and creation time stay unchanged.
        if (!byPath.contains(path)) {
            writeMeta(path, entry);
            byPath.insert(path, entry);
        }
        return metadata(path, entry);
    }

    QVariantMap metadata(const QString &path, const Entry &entry) const
    {
        const QFileInfo info(dataFile(entry));
        // name is the last segment ("poems/a/b.wav" gives "b.wav"); size and updated come from the
        // data file.
        return {{QStringLiteral("fullPath"), path},
                {QStringLiteral("name"), path.section(QLatin1Char('/'), -1)},
                {QStringLiteral("size"), info.size()},
                {QStringLiteral("updated"), info.lastModified().toMSecsSinceEpoch()}};
    }
};

// The data directory is made absolute and cleaned, so that legacyObjectPath and the folder checks
// compare like with like.
StorageService::StorageService(QString dataDirectory, QString bucket)
    : m_dataDirectory(QDir::cleanPath(QFileInfo(dataDirectory).absoluteFilePath()))
    , m_root(QDir(m_dataDirectory).filePath(QStringLiteral("storage")))
    , m_bucket(std::move(bucket))
    , m_index(std::make_shared<Index>())
{
    m_index->dataDirectory = m_dataDirectory;
    m_index->root = m_root;
    // The program's own folder and its assets are protected by default, whenever an application or
    // engine exists.
    if (QCoreApplication::instance())
        m_protectedFolders << QCoreApplication::applicationDirPath();
    if (engine::Engine *engine = engine::Engine::instance())
        m_protectedFolders << engine->assetsDirectory();
}

void StorageService::setProtectedFolders(QStringList folders)
{
    // Replaces the default folders entirely.
    m_protectedFolders = std::move(folders);
}

StorageService::~StorageService() = default;

StorageService &StorageService::shared()
{
    // Created once on first use and never deleted. The bucket only shapes the addresses handed
    // out, with a fixed fallback when the options file gives none.
    static StorageService *service = [] {
        QString bucket = bucketOfOptions(engine::Engine::instance()->assetPath(QStringLiteral("firebase_options.json")));
        if (bucket.isEmpty())
            bucket = QStringLiteral("lumivar-local.invalid");
        return new StorageService(engine::dataDirectory(), bucket);
    }();
    return *service;
}

QString bucketOfOptions(const QString &optionsFile)
{
    QFile file(optionsFile);
    // A missing file, bad JSON or a missing storageBucket key all give an empty string.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("storageBucket")).toString();
}

QString StorageService::validatePath(const QString &path)
{
    QString cleaned = path;
    // Leading and trailing slashes are dropped, so "/poems/a.wav/" gives "poems/a.wav".
    while (cleaned.startsWith(QLatin1Char('/')))
        cleaned.remove(0, 1);
    while (cleaned.endsWith(QLatin1Char('/')))
        cleaned.chop(1);
    const auto invalid = [&](const QString &why) {
        // The message quotes at most 200 characters of the path as it was given.
        return invalidArgument(QStringLiteral("Invalid object path \"%1\": %2.").arg(path.left(200), why));
    };
    // The limit is 1024 bytes of UTF-8, not 1024 characters.
    if (cleaned.isEmpty() || cleaned.toUtf8().size() > 1024)
        throw invalid(QStringLiteral("empty or too long"));
    for (qsizetype i = 0; i < cleaned.size(); ++i) {
        const QChar c = cleaned.at(i);
        if (c.category() == QChar::Other_Control || c == QLatin1Char('\\'))
            throw invalid(QStringLiteral("control character or backslash"));
        // A high surrogate must be followed by a low one, and a low one preceded by a high one, so
        // a lone half of a pair is refused.
        if (c.isHighSurrogate() ? !(i + 1 < cleaned.size() && cleaned.at(i + 1).isLowSurrogate()) : c.isLowSurrogate() && !(i > 0 && cleaned.at(i - 1).isHighSurrogate()))
            throw invalid(QStringLiteral("a broken character"));
    }
    // Every segment is checked, so "poems//a" and "poems/../a" both fail.
    for (const QString &segment : cleaned.split(QLatin1Char('/')))
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            throw invalid(QStringLiteral("empty, \".\" or \"..\" segment"));
    return cleaned;
}

QCoro::Task<QVariantMap> StorageService::putFile(QString path, QString localFile, Caller caller, Progress progress)
{
    const QString cleaned = validatePath(path);
    // The job gets its own copies of the index pointer and the folder list, so it needs nothing of
    // this object while it runs.
    auto index = m_index;
    const QStringList protectedFolders = m_protectedFolders;
    auto job = [index, cleaned, localFile, caller, progress, protectedFolders] {
        const auto ownFiles = [] { return unauthorized(QStringLiteral("the program's own files cannot be uploaded")); };
        // The file as the system resolves it; a link is followed to what it names.
        const QString resolved = QFileInfo(localFile).canonicalFilePath();
        // A missing file or a broken link gives an empty path.
        if (resolved.isEmpty())
            throw invalidArgument(QStringLiteral("Cannot read the file to upload."));
        // Not blocking: a pipe or device must not hold the storage up.
        const Descriptor fd(::open(QFile::encodeName(resolved).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        if (fd.get() < 0)
            throw invalidArgument(QStringLiteral("Cannot read the file to upload."));
        struct stat st {};
        // Checked on the descriptor, so a fifo, device or folder is refused whatever its name
        // suggested.
        if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
            throw invalidArgument(QStringLiteral("Only a regular file can be uploaded."));
        // Checked on what was opened, so no link swapped in between can reach the data.
        const QString opened = descriptorPath(fd.get());
        // An empty path, as on a system without /proc, is refused too.
        if (opened.isEmpty() || isSystemFile(fd.get(), opened))
            throw invalidArgument(QStringLiteral("Files of the system (under /proc, /sys or /dev) cannot be uploaded."));
        const QString data = canonicalFolder(index->dataDirectory);
        // Files of the data directory are refused, including a hard link to one of them kept
        // elsewhere.
        if (isInside(opened, data) || (st.st_nlink > 1 && isLinkedInto(st, data)))
            throw ownFiles();
        // The back end itself stores the seed poems' recordings from the assets.
        for (const QString &folder : protectedFolders)
            if (!caller.isServer() && isInside(opened, canonicalFolder(folder)))
                throw ownFiles();
        // The key file under any other name, or any file that holds the key (a copy, a
        // backup of an older accounts file): checked again on the bytes as they are copied.
        const accounts::SecretMatcher secrets(index->dataDirectory);
        if (secrets.isKeyFile(st))
            throw ownFiles();
        const qint64 total = st.st_size;
        // The copy runs inside store, under its lock and after its write check. The callback
        // reaches fd, secrets and progress by reference, and all of them live until store returns.
        return index->store(caller, cleaned, total, [&](QSaveFile &target) {
            if (progress)
                progress(0, total);
            // The server has no cap. Other callers are cut off at kMaxPoemBytes even if the file
            // grew after fstat.
            const qint64 cap = caller.isServer() ? std::numeric_limits<qint64>::max() : kMaxPoemBytes;
            char buffer[64 * 1024];
            QByteArray window;
            qint64 sent = 0;
            qint64 reported = 0;
            for (;;) {
                const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
                if (n < 0)
                    return false;
                if (n == 0)
                    break;
                sent += n;
                if (sent > cap)
                    throw unauthorized(QStringLiteral("a recording holds at most %1 bytes").arg(kMaxPoemBytes));
                // window holds the tail of the previous chunk, overlap() bytes long, plus the new
                // chunk, so a key split across two reads is still found.
                window.append(buffer, n);
                if (secrets.holdsKey(window))
                    throw ownFiles();
                window = window.right(secrets.overlap());
                if (target.write(buffer, n) != n)
                    return false;
                if (progress && sent - reported >= kProgressStep) {
                    reported = sent;
                    // std::max keeps the reported total at least as large as the bytes sent when
                    // the file grew during the copy.
                    progress(sent, std::max(total, sent));
                }
            }
            // A final report is made only when the last bytes were not reported already.
            if (progress && reported != sent)
                progress(sent, std::max(total, sent));
            return true;
        });
    };
    QVariantMap result = co_await m_worker.run(std::move(job));
    co_return result;
}

QCoro::Task<QVariantMap> StorageService::putData(QString path, QByteArray data, Caller caller)
{
    const QString cleaned = validatePath(path);
    auto index = m_index;
    auto job = [index, cleaned, data, caller] {
        // Takes the same path through store. The announced size is the buffer's size and is
        // checked once in checkWrite.
        return index->store(caller, cleaned, data.size(), [&data](QSaveFile &target) { return target.write(data) == data.size(); });
    };
    QVariantMap result = co_await m_worker.run(std::move(job));
    co_return result;
}

QCoro::Task<QString> StorageService::downloadUrl(QString path, Caller caller)
{
    const QString cleaned = validatePath(path);
    // Checked before any lookup, so a signed-out caller learns nothing about any object.
    if (!caller.isSignedIn())
        throw unauthorized(QStringLiteral("sign in first"));
    auto index = m_index;
    const QString bucket = m_bucket;
    auto job = [index, cleaned, caller, bucket] {
        const auto *entry = index->find(cleaned);
        const bool seesAll = caller.isServer() || caller.isAdmin;
        // Only the server and admins are told that an object is missing.
        if (!entry && seesAll)
            throw StorageError(QStringLiteral("object-not-found"), QStringLiteral("No object exists at the desired reference."));
        // Others learn nothing of objects that are not theirs, not even whether they exist.
        if (!entry || (!seesAll && !sameEmail(entry->ownerEmail, caller.email)))
            throw unauthorized(QStringLiteral("only who stored this object may ask for its address"));
        // Percent encoding turns each slash into %2F, so the whole path is one segment of the
        // address: "poems/a b.wav" becomes "poems%2Fa%20b.wav".
        return QStringLiteral("%1://%2/o/%3?alt=media&token=%4")
            .arg(kAddressScheme, bucket, QString::fromLatin1(QUrl::toPercentEncoding(cleaned)), entry->token);
    };
    QString url = co_await m_worker.run(std::move(job));
    co_return url;
}

QCoro::Task<qint64> StorageService::downloadToFile(QString address, QString filePath)
{
    auto index = m_index;
    const QString bucket = m_bucket;
    // The allowed folders are taken when the call is made. With no provider both lists are empty,
    // and every download is refused.
    const DownloadFolders folders = m_downloadFolders ? m_downloadFolders() : DownloadFolders();
    auto job = [index, bucket, address, filePath, folders]() -> qint64 {
        const auto refused = [] { return unauthorized(QStringLiteral("not a download address of this storage")); };
        const QString prefix = QStringLiteral("%1://%2/o/").arg(kAddressScheme, bucket);
        // The address must name this bucket; scheme and bucket are matched without regard to case.
        if (!address.startsWith(prefix, Qt::CaseInsensitive))
            throw refused();
        const QString rest = address.mid(prefix.size());
        const qsizetype question = rest.indexOf(QLatin1Char('?'));
        // The path before "?" must not be empty, and an address with a fragment is refused.
        if (question <= 0 || rest.indexOf(QLatin1Char('#')) >= 0)
            throw refused();
        const QString path = QUrl::fromPercentEncoding(rest.left(question).toUtf8());
        const QUrlQuery query(rest.mid(question + 1));
        const QString token = query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
        // No caller is checked: holding an address with the right token is what grants the bytes.
        if (query.queryItemValue(QStringLiteral("alt")) != QLatin1String("media") || token.isEmpty())
            throw refused();
        const auto *entry = index->find(path);
        // An unknown path and a wrong token get the same refusal.
        if (!entry || entry->token.toUtf8() != token.toUtf8())
            throw refused();

        // The target: a plain file name in an existing download folder.
        const QFileInfo target(filePath);
        if (filePath.isEmpty() || !target.isAbsolute() || target.fileName().isEmpty())
            throw invalidArgument(QStringLiteral("The download needs an absolute file path."));
        const QString folder = QFileInfo(target.absolutePath()).canonicalFilePath();
        if (folder.isEmpty())
            throw invalidArgument(QStringLiteral("The download's folder does not exist."));
        const auto within = [&folder](const QStringList &roots) {
            for (const QString &root : roots)
                if (!root.isEmpty() && isInside(folder, canonicalFolder(root)))
                    return true;
            return false;
        };
        // In anyFile folders an existing file may be replaced; newFilesOnly folders only accept
        // names that do not exist yet.
        const bool anyFile = within(folders.anyFile);
        if (!anyFile && !within(folders.newFilesOnly))
            throw invalidArgument(QStringLiteral("Downloads are written only into the program's temporary, cache or documents folder."));
        const QString targetPath = QDir(folder).filePath(target.fileName());
        struct stat st {};
        // lstat does not follow links, so a link at the target is not a regular file and is
        // refused.
        if (::lstat(QFile::encodeName(targetPath).constData(), &st) == 0) {
            if (!S_ISREG(st.st_mode))
                throw invalidArgument(QStringLiteral("The download's target is not a regular file."));
            if (!anyFile)
                throw invalidArgument(QStringLiteral("A download does not replace a file of the program's documents folder."));
            // Nothing that is or holds the back end's secrets is written over.
            const accounts::SecretMatcher secrets(index->dataDirectory);
            // O_NOFOLLOW opens the name itself, and a failed open is also refused.
            const Descriptor existing(::open(QFile::encodeName(targetPath).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            const QString data = canonicalFolder(index->dataDirectory);
            if (existing.get() < 0 || secrets.isKeyFile(st) || (st.st_nlink > 1 && isLinkedInto(st, data)) || secrets.fileHoldsKey(existing.get()))
                throw invalidArgument(QStringLiteral("The download's target is a file the program keeps."));
        }

        QFile source(index->dataFile(*entry));
        if (!source.open(QIODevice::ReadOnly))
            throw StorageError(QStringLiteral("object-not-found"), QStringLiteral("No object exists at the desired reference."));
        // The target is replaced whole on commit, so a failed read or write leaves it untouched.
        QSaveFile out(targetPath);
        if (!out.open(QIODevice::WriteOnly))
            throw unknown(QStringLiteral("Cannot write the downloaded file."));
        char buffer[64 * 1024];
        qint64 size = 0;
        for (qint64 n; (n = source.read(buffer, sizeof buffer)) > 0;) {
            if (out.write(buffer, n) != n)
                throw unknown(QStringLiteral("Cannot write the downloaded file."));
            size += n;
        }
        // A read error ends the loop just as the end of the file does, so it is checked here
        // before committing.
        if (source.error() != QFileDevice::NoError || !out.commit())
            throw unknown(QStringLiteral("Cannot write the downloaded file."));
        // The number of bytes copied.
        return size;
    };
    const qint64 size = co_await m_worker.run(std::move(job));
    co_return size;
}

QCoro::Task<int> StorageService::removeObjectsOf(QString email)
{
    auto index = m_index;
    auto job = [index, email] {
        // Uses the records as last loaded, without taking the lock or reading them again.
        index->load();
        int removed = 0;
        // An already missing data file is not an error. A throw part-way leaves the objects
        // removed so far removed, and their count is lost.
        for (auto it = index->byPath.begin(); it != index->byPath.end();) {
            // An empty email never matches, so objects without an owner are never removed here.
            if (!sameEmail(it->ownerEmail, email)) {
                ++it;
                continue;
            }
            // The bytes first: a record left without them is ignored when the index is read.
            if (!QFile::remove(index->dataFile(*it)) && QFileInfo::exists(index->dataFile(*it)))
                throw unknown(QStringLiteral("Cannot remove the object."));
            // A failure to remove the record is ignored: its data file is gone, so load skips it.
            QFile::remove(index->metaFile(*it));
            // erase returns the next item, so the loop goes on without skipping one.
            it = index->byPath.erase(it);
            ++removed;
        }
        return removed;
    };
    const int removed = co_await m_worker.run(std::move(job));
    co_return removed;
}

std::optional<QString> StorageService::legacyObjectPath(const QString &link) const
{
    const QUrl url(link);
    // Only file: links count as older links; null, empty or address links give nothing.
    if (!url.isLocalFile())
        return std::nullopt;
    const QString local = QDir::cleanPath(url.toLocalFile());
    if (!local.startsWith(m_root + QLatin1Char('/')))
        return std::nullopt;
    try {
        // Only the link is parsed here; whether the object exists is found out later by
        // downloadUrl.
        return validatePath(local.mid(m_root.size() + 1));
    } catch (const StorageError &) {
        return std::nullopt;
    }
}

} // namespace backend::storage
