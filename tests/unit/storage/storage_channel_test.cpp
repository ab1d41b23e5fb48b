// The storage as a client reaches it: through the storage plug-in's channels, as a
// signed-in user, another user, an administrator and nobody.
#include "backend/accounts/account_service.h"
#include "backend/documents/document_store.h"
#include "backend/storage/storage_service.h"
#include "engine/messenger.h"
#include "engine/plugin_registry.h"
#include "packages/firebase_storage/firebase_storage.h"
#include "plugins/firebase_storage/firebase_storage_plugin.h"
#include "plugins/path_provider/path_provider_plugin.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QUuid>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include <sys/stat.h>
#include <unistd.h>

using backend::documents::Caller;
using backend::documents::DocumentStore;
using backend::storage::StorageService;
using firebase_storage::FirebaseStorage;
using firebase_storage::FirebaseStorageException;
using firebase_storage::TaskSnapshot;
using firebase_storage::TaskState;
using testing_support::run;

namespace {

// The bucket name becomes the host of each download address, as
// ADownloadAddressWorksOnlyWithItsOwnToken checks.
const QString kBucket = QStringLiteral("lumivar-test.invalid");
// The document store reads the caller from here on each request. Tests switch users by assigning
// it, and reset() stands for a signed-out client.
std::optional<Caller> g_session;

const Caller kAna(QStringLiteral("ana-uid"), QStringLiteral("ana@x.org"), QStringLiteral("Ana"));
const Caller kBob(QStringLiteral("bob-uid"), QStringLiteral("bob@x.org"), QStringLiteral("Bob"));
// The trailing true sets kAdmin apart: among these callers, the tests expect only kAdmin to
// replace objects it did not first write.
const Caller kAdmin(QStringLiteral("admin-uid"), QStringLiteral("admin@x.org"), QStringLiteral("Admin"), true);

// Wires a storage service to the client through a plugin registry and an in-process messenger. The
// data folder holds the service's own files, and the outside folder holds the files users pick and
// the downloads they make.
class StorageChannel : public ::testing::Test {
protected:
    // The plugin is registered before any client call and downloads are limited to the outside
    // folder. kAna is then signed in, and because the provider reads g_session on each call, later
    // assignments take effect on the next request.
    StorageChannel()
    {
        plugins::FirebaseStoragePlugin::registerWithStorage(registry.registrarForPlugin(QStringLiteral("FirebaseStoragePlugin")), &storage);
        // The folder outside stands for the program's temporary folder here.
        storage.setDownloadFolders([this] { return StorageService::DownloadFolders{{outside.path()}, {}}; });
        g_session = kAna;
        DocumentStore::setCallerProvider([] { return g_session; });
    }
    // Clears the provider so that nothing after this fixture reads its g_session.
    ~StorageChannel() override { DocumentStore::setCallerProvider({}); }

    // A failed open is recorded as a test failure, but the path is still returned.
    QString outsideFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = outside.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // The code of the failure, or "none".
    static QString codeOf(const std::function<void()> &f)
    {
        // Only this exception type is caught, so any other error escapes codeOf and fails the
        // test.
        try {
            f();
        } catch (const FirebaseStorageException &e) {
            return e.code;
        }
        return QStringLiteral("none");
    }

    // Uploads under the current g_session and returns the failure code, so cases can state the
    // code they expect as a string.
    QString upload(const QString &path, const QString &file) { return codeOf([&] { run(client.ref().child(path).putFile(file)); }); }

    QByteArray fetch(const QString &address)
    {
        // The previous result is removed first, so stale bytes from an earlier fetch cannot pass
        // for this one's.
        const QString target = outside.filePath(QStringLiteral("fetched.bin"));
        QFile::remove(target);
        run(client.downloadToFile(address, target));
        QFile file(target);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    // Declaration order matters: data and outside exist before storage uses data.path() and before
    // the constructor's lambda reads outside. The messenger also precedes the registry and the
    // client, which both take its address.
    QTemporaryDir data;
    QTemporaryDir outside;
    StorageService storage{data.path(), kBucket};
    engine::BinaryMessenger messenger;
    engine::BasicPluginRegistry registry{&messenger, nullptr};
    FirebaseStorage client{&messenger};
};

TEST_F(StorageChannel, TheProgramsOwnFilesAreNeverUploaded)
{
    // The real accounts file, with its signing key, as the accounts service writes it.
    backend::accounts::AccountService accounts(QDir(data.path()).filePath(QStringLiteral("accounts")), QDir(data.path()).filePath(QStringLiteral("settings.json")));
    // Creating a local account makes the service write accounts/accounts.json under data, and
    // every refused case below reaches that file by some route.
    run(accounts.createLocalAccount(QStringLiteral("Ana"), QStringLiteral("ana@x.org")));
    const QString accountsFile = QDir(data.path()).filePath(QStringLiteral("accounts/accounts.json"));
    ASSERT_TRUE(QFile::exists(accountsFile));
    // Three aliases of that file are made from outside: a symbolic link with a harmless name, a
    // link to the whole data folder, and a hard link. The hard link has no link target to inspect,
    // because it shares the file's inode.
    QFile::link(accountsFile, outside.filePath(QStringLiteral("innocent.mp3")));
    QFile::link(data.path(), outside.filePath(QStringLiteral("data-folder")));
    ASSERT_EQ(::link(QFile::encodeName(accountsFile).constData(), QFile::encodeName(outside.filePath(QStringLiteral("hard.mp3"))).constData()), 0);
    QDir(outside.path()).mkdir(QStringLiteral("folder"));
    // Opening a FIFO for reading blocks until a writer appears, and the case below expects it to
    // be refused at once.
    ASSERT_EQ(::mkfifo(QFile::encodeName(outside.filePath(QStringLiteral("pipe.mp3"))).constData(), 0600), 0);
    const QString fine = outsideFile(QStringLiteral("reading.mp3"), QByteArrayLiteral("a reading"));

    struct Case {
        QString file;
        const char *code;
    };
    const Case cases[] = {
        {accountsFile, "unauthorized"},
        {outside.filePath(QStringLiteral("innocent.mp3")), "unauthorized"},            // a link to it
        {outside.filePath(QStringLiteral("data-folder/accounts/accounts.json")), "unauthorized"}, // through a linked folder
        {outside.filePath(QStringLiteral("hard.mp3")), "unauthorized"},                // another name of the same file
        {outside.filePath(QStringLiteral("folder")), "invalid-argument"},
        {outside.filePath(QStringLiteral("pipe.mp3")), "invalid-argument"},             // answered at once, never read
        {QStringLiteral("/dev/zero"), "invalid-argument"},
        {outside.filePath(QStringLiteral("missing.mp3")), "invalid-argument"},
        {fine, "none"},
    };
    // Each case gets its own object path, so an earlier success cannot turn a later upload into a
    // replacement.
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        EXPECT_EQ(upload(QStringLiteral("poems/try_%1").arg(n++), c.file), QString::fromUtf8(c.code));
    }
    // Only the one good file became an object.
    EXPECT_EQ(QDir(storage.root() + QStringLiteral("/objects")).entryList(QDir::Files).size(), 2);
}

TEST_F(StorageChannel, UsersStoreOnlyUnderThePoemsFolderAndOnlyWhileSignedIn)
{
    const QString file = outsideFile(QStringLiteral("r.mp3"), QByteArrayLiteral("x"));
    struct Case {
        std::optional<Caller> session;
        const char *path;
        const char *code;
    };
    const Case cases[] = {
        {std::nullopt, "poems/a", "unauthorized"},
        {kAna, "profiles/ana.jpg", "unauthorized"},
        {kAna, "poemsX/a", "unauthorized"},
        {kAna, "poems", "unauthorized"},
        {kAdmin, "backups/all", "unauthorized"},
        {kAna, "poems/a", "none"},
    };
    // Read off the cases: an upload needs a session and a path inside poems/, so "poems" itself
    // and "poemsX/a" fail. Even kAdmin is refused outside poems/.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        g_session = c.session;
        EXPECT_EQ(upload(QString::fromUtf8(c.path), file), QString::fromUtf8(c.code));
    }
    // Once signed out, the caller cannot even ask for the address of the object just stored.
    g_session.reset();
    EXPECT_EQ(codeOf([&] { run(client.ref().child(QStringLiteral("poems/a")).getDownloadURL()); }), QStringLiteral("unauthorized"));
}

TEST_F(StorageChannel, AnObjectIsReplacedOnlyByItsFirstWriterOrAnAdministrator)
{
    const QString first = outsideFile(QStringLiteral("first.mp3"), QByteArrayLiteral("Ana's reading"));
    const QString second = outsideFile(QStringLiteral("second.mp3"), QByteArrayLiteral("Bob's reading"));
    const QString third = outsideFile(QStringLiteral("third.mp3"), QByteArrayLiteral("Ana again"));
    const QString path = QStringLiteral("poems/Ловзар_1");
    ASSERT_EQ(upload(path, first), QStringLiteral("none"));
    // This address is kept from kAna's first write, and later steps check that it serves whatever
    // bytes are current.
    const QString address = run(client.ref().child(path).getDownloadURL());

    g_session = kBob;
    // A refused replacement leaves the stored bytes untouched, as the fetch through the old
    // address shows.
    EXPECT_EQ(upload(path, second), QStringLiteral("unauthorized"));
    EXPECT_EQ(fetch(address), QByteArrayLiteral("Ana's reading"));
    // Bob learns nothing of Ana's object, nor of one that does not exist.
    EXPECT_EQ(codeOf([&] { run(client.ref().child(path).getDownloadURL()); }), QStringLiteral("unauthorized"));
    // For kAdmin, the same missing path reports object-not-found instead, as the end of this test
    // shows.
    EXPECT_EQ(codeOf([&] { run(client.ref().child(QStringLiteral("poems/none")).getDownloadURL()); }), QStringLiteral("unauthorized"));

    g_session = kAna;
    EXPECT_EQ(upload(path, third), QStringLiteral("none"));
    EXPECT_EQ(run(client.ref().child(path).getDownloadURL()), address); // the token stays
    EXPECT_EQ(fetch(address), QByteArrayLiteral("Ana again"));

    g_session = kAdmin;
    // The administrator replaces kAna's object, and the address first issued to kAna now serves
    // the new bytes.
    EXPECT_EQ(upload(path, second), QStringLiteral("none"));
    EXPECT_EQ(fetch(address), QByteArrayLiteral("Bob's reading"));
    EXPECT_EQ(codeOf([&] { run(client.ref().child(QStringLiteral("poems/none")).getDownloadURL()); }), QStringLiteral("object-not-found"));

    // The back end's own objects (the seed's recordings) are replaced by administrators only.
    run(storage.putFile(QStringLiteral("poems/seed.wav"), first, Caller::server()));
    // The seed object was stored as Caller::server() straight through the service, and neither
    // ordinary user may replace it.
    for (const Caller &user : {kAna, kBob}) {
        g_session = user;
        EXPECT_EQ(upload(QStringLiteral("poems/seed.wav"), second), QStringLiteral("unauthorized"));
    }
    g_session = kAdmin;
    EXPECT_EQ(upload(QStringLiteral("poems/seed.wav"), third), QStringLiteral("none"));
}

TEST_F(StorageChannel, ADownloadAddressWorksOnlyWithItsOwnToken)
{
    const QString path = QStringLiteral("poems/Лаьмнашка_2");
    ASSERT_EQ(upload(path, outsideFile(QStringLiteral("a.mp3"), QByteArrayLiteral("Ana's reading"))), QStringLiteral("none"));
    const QString address = run(client.ref().child(path).getDownloadURL());
    g_session = kBob;
    ASSERT_EQ(upload(QStringLiteral("poems/bob"), outsideFile(QStringLiteral("b.mp3"), QByteArrayLiteral("Bob's"))), QStringLiteral("none"));
    const QString bobs = run(client.ref().child(QStringLiteral("poems/bob")).getDownloadURL());

    // toPercentEncoding also encodes the slash, so the whole object path forms one segment after
    // /o/ in the address.
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(path));
    EXPECT_EQ(address.section(QLatin1Char('?'), 0, 0), QStringLiteral("lumivar-storage://lumivar-test.invalid/o/") + encoded);
    const QString token = QUrlQuery(QUrl(address)).queryItemValue(QStringLiteral("token"));
    // Tokens are at least 32 characters long and differ between objects.
    EXPECT_GE(token.size(), 32);
    EXPECT_NE(token, QUrlQuery(QUrl(bobs)).queryItemValue(QStringLiteral("token")));
    QString altered = token;
    // Changes one character so that altered always differs: an A becomes B, and anything else
    // becomes A.
    altered[5] = altered[5] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');

    const QString base = QStringLiteral("lumivar-storage://lumivar-test.invalid/o/") + encoded;
    const QString refused[] = {
        base + QStringLiteral("?alt=media"),
        base + QStringLiteral("?alt=media&token="),
        base + QStringLiteral("?alt=media&token=") + altered,
        base + QStringLiteral("?alt=media&token=") + QUrlQuery(QUrl(bobs)).queryItemValue(QStringLiteral("token")),
        base + QStringLiteral("?token=") + token,
        QStringLiteral("lumivar-storage://other.invalid/o/") + encoded + QStringLiteral("?alt=media&token=") + token,
        QUrl::fromLocalFile(storage.root() + QStringLiteral("/objects")).toString(),
        QUrl::fromLocalFile(QDir(data.path()).filePath(QStringLiteral("accounts/accounts.json"))).toString(),
        QStringLiteral("https://lumivar-test.invalid/o/") + encoded + QStringLiteral("?alt=media&token=") + token,
    };
    // Each refused address differs from the good one in one respect: no token, an empty token, the
    // altered token, another object's token, no alt=media, another bucket, or the https scheme.
    // Two file addresses point into the storage and accounts files. Every one must answer
    // unauthorized.
    for (const QString &url : refused) {
        SCOPED_TRACE(url.toStdString());
        EXPECT_EQ(codeOf([&] { fetch(url); }), QStringLiteral("unauthorized"));
    }
    // The right address needs no session, as a hosted download address does not.
    g_session.reset();
    EXPECT_EQ(fetch(address), QByteArrayLiteral("Ana's reading"));
    // Only the client's own address form counts as a storage address, and an ordinary https
    // address does not.
    EXPECT_TRUE(FirebaseStorage::isStorageAddress(address));
    EXPECT_FALSE(FirebaseStorage::isStorageAddress(QStringLiteral("https://example.org/a.mp3")));
}

TEST_F(StorageChannel, DownloadsAreNeverWrittenIntoTheDataFolder)
{
    const QString path = QStringLiteral("poems/x");
    ASSERT_EQ(upload(path, outsideFile(QStringLiteral("a.mp3"), QByteArrayLiteral("payload"))), QStringLiteral("none"));
    const QString address = run(client.ref().child(path).getDownloadURL());
    // A settings file inside data stands for one of the service's own files, which no download may
    // overwrite.
    const QString settings = QDir(data.path()).filePath(QStringLiteral("backend-settings.json"));
    QFile file(settings);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\"administrators\":[]}");
    file.close();
    QFile::link(settings, outside.filePath(QStringLiteral("link.json")));
    QFile::link(data.path(), outside.filePath(QStringLiteral("data-folder")));

    const QString targets[] = {
        settings,
        QDir(data.path()).filePath(QStringLiteral("new.bin")),
        outside.filePath(QStringLiteral("link.json")),
        outside.filePath(QStringLiteral("data-folder/backend-settings.json")),
        outside.filePath(QStringLiteral("no-folder/file.bin")),
        QStringLiteral("relative.bin"),
    };
    // Every target gives invalid-argument: a file in data, a new file there, a link into data, a
    // path through a linked data folder, a missing parent folder and a relative path.
    for (const QString &target : targets) {
        SCOPED_TRACE(target.toStdString());
        EXPECT_EQ(codeOf([&] { run(client.downloadToFile(address, target)); }), QStringLiteral("invalid-argument"));
    }
    // The settings bytes are unchanged and no new file appeared, so each refusal happens before
    // anything is written.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArrayLiteral("{\"administrators\":[]}"));
    EXPECT_FALSE(QFile::exists(QDir(data.path()).filePath(QStringLiteral("new.bin"))));
    // A plain target in the outside folder succeeds, and the client reports 7 bytes, the length of
    // "payload".
    EXPECT_EQ(run(client.downloadToFile(address, outside.filePath(QStringLiteral("copy.bin")))), 7);
}

// Over the program's own download folders and with an assets folder of its own: the
// storage writes into nothing but the temporary, cache and documents folders, and reads
// nothing of the program's own nor of the system's.
TEST_F(StorageChannel, StorageReachesNoneOfTheProgramsOwnFilesNorTheSystems)
{
    QTemporaryDir assets;
    const QString env = QDir(assets.path()).filePath(QStringLiteral(".env"));
    {
        QFile file(env);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("SUPABASE_URL=local:dictionary.sqlite\n");
    }
    // The assets variable is set only around the constructor and restored right after it, so own
    // must keep the assets folder it saw while being built.
    const QByteArray assetsBefore = qgetenv("LUMIVAR_ASSETS_DIR");
    qputenv("LUMIVAR_ASSETS_DIR", QFile::encodeName(assets.path()));
    QTemporaryDir programData;
    StorageService own(programData.path(), kBucket); // its own folder and these assets are the program's
    qputenv("LUMIVAR_ASSETS_DIR", assetsBefore);
    // Unlike the fixture's outside-only lambda, own uses the plugin's programDownloadFolders.
    own.setDownloadFolders(&plugins::FirebaseStoragePlugin::programDownloadFolders);
    engine::BinaryMessenger ownMessenger;
    engine::BasicPluginRegistry ownRegistry{&ownMessenger, nullptr};
    plugins::FirebaseStoragePlugin::registerWithStorage(ownRegistry.registrarForPlugin(QStringLiteral("FirebaseStoragePlugin")), &own);
    FirebaseStorage ownClient{&ownMessenger};
    // Same as upload, but through own's client, so its failure codes come from own's rules.
    const auto uploadTo = [&](const QString &path, const QString &file) { return codeOf([&] { run(ownClient.ref().child(path).putFile(file)); }); };

    const QString picked = outsideFile(QStringLiteral("picked.mp3"), QByteArrayLiteral("a reading"));
    ASSERT_EQ(uploadTo(QStringLiteral("poems/picked"), picked), QStringLiteral("none"));
    const QString address = run(ownClient.ref().child(QStringLiteral("poems/picked")).getDownloadURL());

    // Downloads: only into the temporary, cache and documents folders.
    const QString temporary = plugins::PathProviderPlugin::temporaryDirectory();
    const QString documents = plugins::PathProviderPlugin::documentsDirectory();
    // A fresh UUID keeps these names from colliding with files already in the real temporary and
    // documents folders.
    const QString unique = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString inTemporary = QDir(temporary).filePath(unique + QStringLiteral(".mp3"));
    const QString inDocuments = QDir(documents).filePath(unique + QStringLiteral(".mp3"));
    // A file already present in the documents folder must not be overwritten, even though new
    // files there are accepted.
    const QString keptState = QDir(documents).filePath(unique + QStringLiteral("-state.json"));
    {
        QFile file(keptState);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{}");
    }
    struct Download {
        QString target;
        const char *code;
    };
    const Download downloads[] = {
        {env, "invalid-argument"},                                                   // the program's assets
        {outside.filePath(QStringLiteral("anywhere.mp3")), "invalid-argument"},       // a folder of no use to the program
        {QDir(programData.path()).filePath(QStringLiteral("x.mp3")), "invalid-argument"},
        {keptState, "invalid-argument"},                                              // a file the documents folder keeps
        {inTemporary, "none"},
        {inDocuments, "none"},
    };
    for (const Download &d : downloads) {
        SCOPED_TRACE(d.target.toStdString());
        EXPECT_EQ(codeOf([&] { run(ownClient.downloadToFile(address, d.target)); }), QString::fromUtf8(d.code));
    }
    // Both protected files keep their original bytes after the refusals.
    QFile envFile(env);
    ASSERT_TRUE(envFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(envFile.readAll(), QByteArrayLiteral("SUPABASE_URL=local:dictionary.sqlite\n"));
    QFile kept(keptState);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArrayLiteral("{}"));
    // The accepted downloads sit in real folders that no QTemporaryDir removes, so each is checked
    // and then deleted.
    for (const QString &fetched : {inTemporary, inDocuments}) {
        QFile file(fetched);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArrayLiteral("a reading"));
        file.remove();
    }
    QFile::remove(keptState);

    // Uploads: only regular files that are not the program's nor the system's.
    QFile::link(QDir(programData.path()).filePath(QStringLiteral("storage")), outside.filePath(QStringLiteral("into-data")));
    ASSERT_TRUE(QDir().mkpath(QDir(programData.path()).filePath(QStringLiteral("documents"))));
    // A state file inside programData, reached from outside through the state-link.mp3 link below.
    const QString inData = QDir(programData.path()).filePath(QStringLiteral("documents/hydrated_box.json"));
    {
        QFile file(inData);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{}");
    }
    QFile::link(inData, outside.filePath(QStringLiteral("state-link.mp3")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(outside.filePath(QStringLiteral("fifo.mp3"))).constData(), 0600), 0);
    QDir(outside.path()).mkdir(QStringLiteral("a-folder.mp3"));
    struct Upload {
        QString file;
        const char *code;
    };
    const Upload uploads[] = {
        {QStringLiteral("/proc/self/environ"), "invalid-argument"},
        {QStringLiteral("/proc/self/cmdline"), "invalid-argument"},
        {QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"), "invalid-argument"},
        {QStringLiteral("/dev/null"), "invalid-argument"},
        {env, "unauthorized"},
        {QCoreApplication::applicationFilePath(), "unauthorized"},
        {outside.filePath(QStringLiteral("state-link.mp3")), "unauthorized"},
        {outside.filePath(QStringLiteral("fifo.mp3")), "invalid-argument"},
        {outside.filePath(QStringLiteral("a-folder.mp3")), "invalid-argument"},
        {picked, "none"},
    };
    // Read off the cases: kernel and device pseudo-files, the FIFO and the folder give
    // invalid-argument. The assets .env file, the running executable and the link into program
    // data give unauthorized. Only the picked file succeeds.
    int n = 0;
    for (const Upload &u : uploads) {
        SCOPED_TRACE(u.file.toStdString());
        if (!QFileInfo::exists(u.file))
            continue; // a system without that file
        EXPECT_EQ(uploadTo(QStringLiteral("poems/own_%1").arg(n++), u.file), QString::fromUtf8(u.code));
    }
    // The refusals say why.
    try {
        // If putFile returns instead of throwing, ADD_FAILURE records it. Otherwise the refusal
        // message must name the /proc location.
        run(ownClient.ref().child(QStringLiteral("poems/environ")).putFile(QStringLiteral("/proc/self/environ")));
        ADD_FAILURE() << "the environment was uploaded";
    } catch (const FirebaseStorageException &e) {
        EXPECT_TRUE(e.message.contains(QStringLiteral("/proc"))) << e.message.toStdString();
    }
}

// Two storages over one data folder stand for two processes: each write looks at the
// objects as they are stored now, so an object stored by one is not taken by a user of the
// other, and each finds the other's objects.
TEST_F(StorageChannel, TwoStoragesOverOneFolderSeeEachOthersObjects)
{
    // other shares the fixture's data folder, like a second process working over the same files.
    StorageService other(data.path(), kBucket);
    const QString reading = outsideFile(QStringLiteral("mine.mp3"), QByteArrayLiteral("Ana's"));
    ASSERT_EQ(upload(QStringLiteral("poems/first"), reading), QStringLiteral("none"));
    // The other has read the objects before Ana stores hers.
    EXPECT_FALSE(run(other.downloadUrl(QStringLiteral("poems/first"), Caller::server())).isEmpty());
    ASSERT_EQ(upload(QStringLiteral("poems/anas"), reading), QStringLiteral("none"));

    // The call goes straight to the service, so the code comes from StorageError rather than
    // through the channel.
    QString code = QStringLiteral("none");
    try {
        run(other.putData(QStringLiteral("poems/anas"), QByteArrayLiteral("Bob's"), kBob));
    } catch (const backend::storage::StorageError &e) {
        code = e.code();
    }
    EXPECT_EQ(code, QStringLiteral("unauthorized")) << "Bob took Ana's object over through a storage that had not seen it";
    // Both services give kAna the same address for the object, and that address serves kAna's
    // bytes.
    const QString address = run(other.downloadUrl(QStringLiteral("poems/anas"), kAna));
    EXPECT_EQ(address, run(client.ref().child(QStringLiteral("poems/anas")).getDownloadURL()));
    EXPECT_EQ(fetch(address), QByteArrayLiteral("Ana's"));
}

TEST_F(StorageChannel, AnUploadReportsItsProgressBeforeItsAnswer)
{
    // 3 * 1024 * 1024 + 5 = 3145733 bytes, for which the test expects at least four progress
    // events.
    const QByteArray bytes(3 * 1024 * 1024 + 5, 'r');
    const QString file = outsideFile(QStringLiteral("long.mp3"), bytes);
    QList<TaskSnapshot> events;
    // The callback collects every progress snapshot, while the returned snapshot is the final
    // answer and has state success.
    const TaskSnapshot done = run(client.ref().child(QStringLiteral("poems/long")).putFile(file, [&](const TaskSnapshot &s) { events.append(s); }));
    EXPECT_EQ(done.state, TaskState::success);
    EXPECT_EQ(done.bytesTransferred, bytes.size());
    EXPECT_EQ(done.totalBytes, bytes.size());
    ASSERT_GE(events.size(), 4);
    EXPECT_EQ(events.first().bytesTransferred, 0);
    // Each event is running and carries the full total, and its byte count grows strictly from 0
    // up to the full size.
    for (qsizetype i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].state, TaskState::running);
        EXPECT_EQ(events[i].totalBytes, bytes.size());
        if (i > 0) {
            EXPECT_GT(events[i].bytesTransferred, events[i - 1].bytesTransferred);
        }
    }
    EXPECT_EQ(events.last().bytesTransferred, bytes.size());
    // A refused upload reports nothing and answers its refusal.
    events.clear();
    // kAna wrote poems/long, so kBob is refused, and the callback must not be called even once
    // before the refusal.
    g_session = kBob;
    EXPECT_EQ(codeOf([&] { run(client.ref().child(QStringLiteral("poems/long")).putFile(file, [&](const TaskSnapshot &s) { events.append(s); })); }),
              QStringLiteral("unauthorized"));
    EXPECT_TRUE(events.isEmpty());
}

} // namespace
