// The storage service itself: object paths, where objects lie on disk, the size rule,
// and the older data folders whose objects lay at their own paths.
#include "backend/documents/document_store.h"
#include "backend/storage/recording_links.h"
#include "backend/storage/storage_service.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <optional>

using backend::documents::Caller;
using backend::documents::DocumentStore;
using backend::storage::StorageError;
using backend::storage::StorageService;
using testing_support::run;

namespace {

// Bucket name given to every StorageService in this file; the migration test expects it as the
// host part of the generated download address.
const QString kBucket = QStringLiteral("lumivar-test.invalid");

// Returns the code of the StorageError that f throws, or the text "(no error)" when f returns
// normally, so a missing failure shows up as an EXPECT_EQ mismatch. Other exception types pass
// through and fail the test.
QString errorCode(const std::function<void()> &f)
{
    try {
        f();
    } catch (const StorageError &e) {
        return e.code();
    }
    return QStringLiteral("(no error)");
}

Caller user(const char *email)
{
    return Caller(QString::fromUtf8(email).section(QLatin1Char('@'), 0, 0), QString::fromUtf8(email), QStringLiteral("Name"));
}

QString writeFile(const QString &path, const QByteArray &bytes)
{
    // Parent folders are created first so nested targets, such as the older storage/poems folder,
    // can be written; only the open is checked, not the write.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

QByteArray download(StorageService &storage, const QString &address, const QString &target)
{
    // The target's folder stands for the program's temporary folder.
    storage.setDownloadFolders([folder = QFileInfo(target).absolutePath()] { return StorageService::DownloadFolders{{folder}, {}}; });
    // The download folders are set just before this call so downloadToFile may write into the
    // target's folder; the bytes returned are whatever the target holds afterwards.
    run(storage.downloadToFile(address, target));
    QFile file(target);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// Every file under the storage folder, relative to it.
QStringList filesUnder(const QString &root)
{
    QStringList files;
    // QDir::Hidden also counts dot-files; only files are listed, never the folders themselves.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    // Sorted so the result does not depend on the order of the directory walk.
    files.sort();
    return files;
}

TEST(Storage, ObjectPathsCannotLeaveTheStorageFolder)
{
    struct Case {
        QString path;
        // A cleaned value is the exact string validatePath must return; nullopt means it must
        // throw invalid-argument.
        std::optional<QString> cleaned; // nothing: refused
    };
    // The case after this one adds a single character, making 1025, which must be refused.
    const QString longest = QStringLiteral("poems/") + QString(1018, QLatin1Char('x')); // 1024 bytes
    // Only leading and trailing slashes are trimmed ("/poems/a/" becomes "poems/a"). Dot segments,
    // empty segments, backslashes, a newline, a lone surrogate, the empty path and the root are
    // refused rather than cleaned.
    const Case cases[] = {
        {QStringLiteral("poems/Ловзар 1.mp3"), QStringLiteral("poems/Ловзар 1.mp3")},
        {QStringLiteral("/poems/a/"), QStringLiteral("poems/a")},
        {longest, longest},
        {longest + QLatin1Char('x'), std::nullopt},
        {QStringLiteral("poems/../../etc/passwd"), std::nullopt},
        {QStringLiteral(".."), std::nullopt},
        {QStringLiteral("poems/./a"), std::nullopt},
        {QStringLiteral("poems//a"), std::nullopt},
        {QStringLiteral("poems\\..\\a"), std::nullopt},
        {QString(), std::nullopt},
        {QStringLiteral("/"), std::nullopt},
        {QStringLiteral("poems/a\nb"), std::nullopt},
        {QStringLiteral("poems/a") + QChar(0xD800), std::nullopt}, // half of a character
    };
    for (const Case &c : cases) {
        // The trace is cut to 40 characters so the long cases keep failure output readable.
        SCOPED_TRACE(c.path.left(40).toStdString());
        if (c.cleaned)
            EXPECT_EQ(StorageService::validatePath(c.path), *c.cleaned);
        else
            EXPECT_EQ(errorCode([&] { StorageService::validatePath(c.path); }), QStringLiteral("invalid-argument"));
    }
}

TEST(Storage, ObjectsLieUnderGeneratedNamesWhateverTheirTitle)
{
    QTemporaryDir data;
    QTemporaryDir outside;
    StorageService storage(data.path(), kBucket);
    const QString source = writeFile(outside.filePath(QStringLiteral("reading.mp3")), QByteArrayLiteral("recording"));
    const Caller ana = user("ana@x.org");
    // Names made of titles as the submission form makes them: title, then a unique suffix.
    const QStringList titles{QStringLiteral("a/b"), QStringLiteral(".."), QStringLiteral("../x"), QString(300, QChar(0x0436))};
    QStringList paths;
    for (const QString &title : titles) {
        QString name = title;
        name.replace(QLatin1Char('/'), QLatin1Char('_'));
        // Slashes become underscores and the loop index is appended, for example "poems/a_b_0" or
        // "poems/.._x_2", so each path is distinct and ".." appears only inside a segment, which
        // must be accepted.
        paths << QStringLiteral("poems/%1_%2").arg(name).arg(paths.size());
        const QVariantMap metadata = run(storage.putFile(paths.last(), source, ana));
        // The metadata reports the logical path and its last segment, never the generated name
        // used on disk.
        EXPECT_EQ(metadata.value(QStringLiteral("name")).toString(), paths.last().section(QLatin1Char('/'), -1));
        EXPECT_EQ(metadata.value(QStringLiteral("fullPath")).toString(), paths.last());
    }
    // On disk: the objects folder only, a generated name and its record per object.
    const QStringList files = filesUnder(storage.root());
    // Two files per stored object, the generated-name object and its record, so four titles give
    // eight files.
    ASSERT_EQ(files.size(), 2 * titles.size());
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        // Every file sits directly in objects/ and its name keeps nothing from the title: no
        // Cyrillic character from the 300-character title and no "..".
        EXPECT_TRUE(file.startsWith(QLatin1String("objects/")));
        EXPECT_EQ(file.count(QLatin1Char('/')), 1);
        EXPECT_FALSE(file.contains(QChar(0x0436)));
        EXPECT_FALSE(file.contains(QLatin1String("..")));
    }
    for (const QString &path : paths) {
        // Each path must still resolve through its download address, which shows the generated
        // names map back to the logical paths.
        const QString address = run(storage.downloadUrl(path, ana));
        EXPECT_EQ(download(storage, address, outside.filePath(QStringLiteral("copy"))), QByteArrayLiteral("recording"));
    }
}

TEST(Storage, ARecordingOfElevenMebibytesIsTheLargestAUserStores)
{
    QTemporaryDir data;
    QTemporaryDir outside;
    StorageService storage(data.path(), kBucket);
    struct Row {
        qint64 size;
        bool stored;
    };
    // 11534336 is 11 × 1024 × 1024 and is the largest size accepted; one byte more is refused;
    // size 1 checks that small uploads still succeed after a refusal.
    const Row rows[] = {{11534336, true}, {11534337, false}, {1, true}};
    int n = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.size);
        const QString path = QStringLiteral("poems/size_%1").arg(n++);
        // The same source file is rewritten for every row; only its size changes.
        const QString source = writeFile(outside.filePath(QStringLiteral("r.mp3")), QByteArray(row.size, 'a'));
        if (row.stored) {
            EXPECT_EQ(run(storage.putFile(path, source, user("ana@x.org"))).value(QStringLiteral("size")).toLongLong(), row.size);
            continue;
        }
        // Both upload forms, from a file and from bytes, must refuse the oversized recording with
        // the same code.
        EXPECT_EQ(errorCode([&] { run(storage.putFile(path, source, user("ana@x.org"))); }), QStringLiteral("unauthorized"));
        EXPECT_EQ(errorCode([&] { run(storage.putData(path, QByteArray(row.size, 'a'), user("ana@x.org"))); }), QStringLiteral("unauthorized"));
        // Nothing stored: no object at the path, no file left behind.
        EXPECT_EQ(errorCode([&] { run(storage.downloadUrl(path, Caller::server())); }), QStringLiteral("object-not-found"));
    }
    // Two accepted rows, each an object plus its record, give four files; anything left by the
    // refused uploads would raise the count.
    EXPECT_EQ(filesUnder(storage.root()).size(), 4);
}

TEST(Storage, OlderFoldersKeepTheirRecordingsUnderTheNewAddresses)
{
    QTemporaryDir data;
    QTemporaryDir outside;
    // An older build kept the object at its own path and linked it by file address.
    const QString legacy = writeFile(QDir(data.path()).filePath(QStringLiteral("storage/poems/Ловзар_seedPoemLovzar.wav")), QByteArrayLiteral("RIFF old"));
    const QString oldLink = QUrl::fromLocalFile(legacy).toString();
    DocumentStore store(QDir(data.path()).filePath(QStringLiteral("documents.sqlite")));
    // Only the first document holds a local file link; the null link and the outside web address
    // must both come through unchanged.
    run(store.bulkInsert({{QStringLiteral("poems/seedPoemLovzar"), {{QStringLiteral("mediaLink"), oldLink}, {QStringLiteral("title"), QStringLiteral("Ловзар")}}},
                          {QStringLiteral("poems/noRecording"), {{QStringLiteral("mediaLink"), QVariant()}}},
                          {QStringLiteral("poems/elsewhere"), {{QStringLiteral("mediaLink"), QStringLiteral("https://example.org/a.mp3")}}}}));

    StorageService storage(data.path(), kBucket);
    // The file address is mapped back to the object path relative to the older storage folder.
    EXPECT_EQ(storage.legacyObjectPath(oldLink), QStringLiteral("poems/Ловзар_seedPoemLovzar.wav"));
    // The count is the number of documents rewritten; a second run finds no file-address links
    // left, so it returns 0.
    EXPECT_EQ(run(backend::storage::migrateRecordingLinks(&store, &storage)), 1);
    EXPECT_EQ(run(backend::storage::migrateRecordingLinks(&store, &storage)), 0); // once is enough

    const QString address = run(store.get(QStringLiteral("poems/seedPoemLovzar"), Caller::server())).data.value(QStringLiteral("mediaLink")).toString();
    // The new address uses the storage scheme, the bucket as host and the object path with its
    // slash encoded as %2F.
    EXPECT_TRUE(address.startsWith(QStringLiteral("lumivar-storage://lumivar-test.invalid/o/poems%2F"))) << address.toStdString();
    // The rewritten link equals what downloadUrl gives now, so it carries the object's current
    // token.
    EXPECT_EQ(address, run(storage.downloadUrl(QStringLiteral("poems/Ловзар_seedPoemLovzar.wav"), Caller::server())));
    EXPECT_EQ(download(storage, address, outside.filePath(QStringLiteral("copy.wav"))), QByteArrayLiteral("RIFF old"));
    // The older file is moved into the service's storage, not copied.
    EXPECT_FALSE(QFile::exists(legacy));
    EXPECT_TRUE(run(store.get(QStringLiteral("poems/noRecording"), Caller::server())).data.value(QStringLiteral("mediaLink")).isNull());
    EXPECT_EQ(run(store.get(QStringLiteral("poems/elsewhere"), Caller::server())).data.value(QStringLiteral("mediaLink")).toString(),
              QStringLiteral("https://example.org/a.mp3"));
    // The adopted object is the back end's: a user cannot replace it.
    const QString other = writeFile(outside.filePath(QStringLiteral("other.wav")), QByteArrayLiteral("other"));
    // The adopted object belongs to the back end, so a user's upload to the same path is refused.
    EXPECT_EQ(errorCode([&] { run(storage.putFile(QStringLiteral("poems/Ловзар_seedPoemLovzar.wav"), other, user("ana@x.org"))); }),
              QStringLiteral("unauthorized"));

    // A second service over the same folder (the next start) knows the object and its token.
    StorageService again(data.path(), kBucket);
    // A fresh service over the same data folder must read the persisted object and token, so the
    // address made by the first instance still downloads.
    EXPECT_EQ(download(again, address, outside.filePath(QStringLiteral("again.wav"))), QByteArrayLiteral("RIFF old"));
}

} // namespace
