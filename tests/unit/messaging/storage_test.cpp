/*
 * Checks how the storage service validates object paths and how it uploads and downloads objects.
 * validatePath either returns a cleaned relative path or throws StorageError with code
 * invalid-argument. The second test writes a real file into a temporary folder, uploads it, and
 * reads it back through the local file URL that downloadUrl returns.
 */
#include "backend/storage/storage_service.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

using backend::storage::StorageError;
using backend::storage::StorageService;
using testing_support::run;

namespace {

// Runs f and returns the code of the StorageError it throws, or "(no error)" if it returns
// normally, so a missing throw shows up as a mismatched string; exceptions of other types are not
// caught here.
QString errorCode(const std::function<void()> &f)
{
    try {
        f();
    } catch (const StorageError &e) {
        return e.code();
    }
    return QStringLiteral("(no error)");
}

TEST(Storage, ObjectPathsCannotLeaveTheStorageFolder)
{
    struct Case {
        const char *path;
        const char *cleaned; // nullptr: refused
    };
    // Only leading and trailing slashes are stripped; dot segments, empty segments, backslashes, a
    // newline and paths that are empty or only a slash are refused rather than normalised.
    const Case cases[] = {
        {"poems/Ловзар 1.mp3", "poems/Ловзар 1.mp3"},
        {"/poems/a/", "poems/a"},
        {"poems/../../etc/passwd", nullptr},
        {"..", nullptr},
        {"poems/./a", nullptr},
        {"poems//a", nullptr},
        {"poems\\..\\a", nullptr},
        {"", nullptr},
        {"/", nullptr},
        {"poems/a\nb", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        if (c.cleaned)
            EXPECT_EQ(StorageService::validatePath(QString::fromUtf8(c.path)), QString::fromUtf8(c.cleaned));
        else
            EXPECT_EQ(errorCode([&] { StorageService::validatePath(QString::fromUtf8(c.path)); }), QStringLiteral("invalid-argument"));
    }
}

TEST(Storage, AnUploadedFileIsReadableAtItsDownloadAddress)
{
    QTemporaryDir data;
    StorageService storage(data.filePath(QStringLiteral("storage")));
    const QString source = data.filePath(QStringLiteral("reading.mp3"));
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray bytes(200 * 1024, 'x');
    file.write(bytes);
    file.close();

    // Before any upload the key is unknown, so asking for its address fails instead of yielding a
    // URL.
    EXPECT_EQ(errorCode([&] { run(storage.downloadUrl(QStringLiteral("poems/first"))); }), QStringLiteral("object-not-found"));
    const QVariantMap metadata = run(storage.putFile(QStringLiteral("poems/first"), source));
    EXPECT_EQ(metadata.value(QStringLiteral("size")).toLongLong(), bytes.size());
    EXPECT_EQ(metadata.value(QStringLiteral("name")).toString(), QStringLiteral("first"));
    run(storage.putData(QStringLiteral("poems/second"), QByteArrayLiteral("other")));

    const QUrl url(run(storage.downloadUrl(QStringLiteral("poems/first"))));
    ASSERT_TRUE(url.isLocalFile());
    // The trailing slash keeps a sibling folder whose name merely begins with the root's name from
    // passing the prefix check.
    EXPECT_TRUE(url.toLocalFile().startsWith(storage.root() + QLatin1Char('/')));
    QFile stored(url.toLocalFile());
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), bytes);
    EXPECT_NE(run(storage.downloadUrl(QStringLiteral("poems/second"))), url.toString());

    // A source file that does not exist counts as a bad argument, not as a missing object.
    EXPECT_EQ(errorCode([&] { run(storage.putFile(QStringLiteral("poems/x"), data.filePath(QStringLiteral("missing.mp3")))); }),
              QStringLiteral("invalid-argument"));
    // "poems" is only a prefix of stored keys, not an object, so it has no address.
    EXPECT_EQ(errorCode([&] { run(storage.downloadUrl(QStringLiteral("poems"))); }), QStringLiteral("object-not-found"));
}

} // namespace
