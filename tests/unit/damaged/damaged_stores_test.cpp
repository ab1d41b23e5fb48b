// Damaged store files: the dictionary, the document store and the accounts file are set
// aside (never used, never overwritten), made anew, the user is told through the back
// end's notices, and the program goes on working.
#include "backend/accounts/account_service.h"
#include "backend/damaged_files.h"
#include "backend/dictionary/dictionary_database.h"
#include "backend/dictionary/dictionary_import.h"
#include "backend/dictionary/dictionary_service.h"
#include "backend/documents/document_store.h"
#include "engine/backend_notices.h"
#include "engine/event_channel.h"
#include "engine/messenger.h"
#include "engine/plugin_registry.h"
#include "plugins/channel_names.h"
#include "plugins/firebase_core/firebase_core_plugin.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <thread>

using backend::documents::Caller;
using backend::documents::DocumentStore;
using testing_support::run;
using testing_support::waitUntil;

namespace {

// The tests build damaged dictionary, document-store and accounts files in a temporary folder and
// then open the matching service on them. Some files are bytes that were never a database, and
// others are real databases whose later pages are overwritten. Each test checks that the damaged
// bytes now sit beside the original under a ".damaged-*" name, unchanged, and that exactly one
// notice names the store. It also checks that the service then answers reads and writes. Notices
// collect in the process-wide BackendNotices queue, and the last test reads them over the event
// channel instead, including one posted from another thread.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncate matters when the path already holds a longer file: without it, old trailing bytes would
// stay after the new ones.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Overwrites every page after the first with noise: the file still opens as a database,
// and its tables fail as soon as they are read.
void damagePages(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const qint64 size = file.size();
    // At least two 4096-byte blocks are required so something lies past the first one; a file of
    // 12288 bytes, for example, gets 8192 bytes of noise starting at offset 4096.
    ASSERT_GT(size, 8192);
    file.seek(4096);
    QByteArray noise(int(size - 4096), '\0');
    // Each byte depends only on its offset, so every run damages the file the same way, and
    // because the noise reaches the end the file keeps its size.
    for (qsizetype i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 131 + 17) & 0xff);
    file.write(noise);
}

// The files beside `path` that were set aside from it (without their log files, moved along).
QStringList setAsideFiles(const QString &path)
{
    const QFileInfo info(path);
    QStringList files = QDir(info.absolutePath()).entryList({info.fileName() + QStringLiteral(".damaged-*")}, QDir::Files);
    // A set-aside database may carry its -wal, -shm or -journal companions under the same prefix;
    // counting them would break every check that exactly one file was kept.
    files.removeIf([](const QString &f) { return f.endsWith(QLatin1String("-wal")) || f.endsWith(QLatin1String("-shm")) || f.endsWith(QLatin1String("-journal")); });
    return files;
}

// The one notice posted since the last call, for the store.
QVariantMap takeNotice(const QString &store)
{
    // take empties the queue, so each call sees only what was posted since the previous one.
    const QList<QVariantMap> notices = engine::BackendNotices::instance()->take();
    // Zero or several notices fail here, yet a matching notice is still returned so the caller's
    // field checks can run.
    EXPECT_EQ(notices.size(), 1);
    for (const QVariantMap &n : notices) {
        if (n.value(QStringLiteral("store")).toString() == store)
            return n;
    }
    ADD_FAILURE() << "no notice for " << store.toStdString();
    return {};
}

qint64 rowsOf(backend::dictionary::DictionaryService &service, const QString &table)
{
    // Only the table is set, so the whole table is selected and counted; a count above zero shows
    // the table could be read and holds rows.
    backend::dictionary::TableQuery query;
    query.table = table;
    return run(service.select(query)).size();
}

class DamagedStores : public ::testing::Test {
protected:
    // The queue is shared by the whole process, so notices left over from an earlier test are
    // dropped before each test.
    void SetUp() override { engine::BackendNotices::instance()->take(); }
    QTemporaryDir dir;
};

TEST_F(DamagedStores, ADamagedDictionaryIsSetAsideAndMadeAnewFromTheSampleData)
{
    struct Case {
        const char *name;
        bool garbage; // a file that is no database at all, or one with damaged pages
    };
    for (const Case c : {Case{"NotADatabase", true}, Case{"DamagedPages", false}}) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".sqlite"));
        if (c.garbage) {
            // 37 bytes repeated 500 times gives an 18500-byte file that is plain text.
            writeAll(path, QByteArray("These bytes were never a dictionary. ").repeated(500));
        } else {
            auto first = std::make_shared<backend::dictionary::DictionaryService>(path);
            // The first service must leave a filled database, so there are real pages for
            // damagePages to spoil.
            ASSERT_GT(rowsOf(*first, QStringLiteral("tarkun_dozazo")), 0);
            first.reset(); // closed, its log written back
            damagePages(path);
        }
        // The damaged bytes are read before the service opens, to compare them with the set-aside
        // copy afterwards.
        const QByteArray damaged = readAll(path);
        // Anything posted while building the file is dropped, so the notice checked below can only
        // come from opening the damaged file.
        engine::BackendNotices::instance()->take();

        backend::dictionary::DictionaryService service(path);
        EXPECT_GT(rowsOf(service, QStringLiteral("tarkun_dozazo")), 0);
        // Both a table read and a stored search must answer from the rebuilt file, not just the
        // open.
        EXPECT_FALSE(run(service.call(QStringLiteral("search_tarkun_word"), {{QStringLiteral("search_term"), QStringLiteral("да")}})).isEmpty());

        const QStringList kept = setAsideFiles(path);
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(readAll(QFileInfo(path).dir().filePath(kept.first())), damaged); // kept as it was
        const QVariantMap notice = takeNotice(QStringLiteral("dictionary"));
        EXPECT_EQ(notice.value(QStringLiteral("file")).toString(), path);
        EXPECT_EQ(notice.value(QStringLiteral("keptAs")).toString(), QFileInfo(path).dir().filePath(kept.first()));
        EXPECT_EQ(notice.value(QStringLiteral("rebuiltFrom")).toString(), QStringLiteral("sample"));
        // The original path now holds a sound database, not the damaged bytes.
        EXPECT_FALSE(backend::isDamagedDatabase(path));
    }
}

TEST_F(DamagedStores, ADamagedDictionaryIsMadeAnewFromTheLastImport)
{
    const QString path = dir.filePath(QStringLiteral("dictionary.sqlite"));
    const QString csv = dir.filePath(QStringLiteral("kicanash.csv"));
    writeAll(csv, "id,kic,translation_ru\n1,Дош,Слово\n2,Мотт,Язык\n");
    {
        backend::dictionary::DictionaryDatabase db(path);
        // wasEmpty is read before importing, so keepImport records that the import landed on an
        // empty database; the rebuild below repeats that and leaves tarkun_dozazo empty.
        const bool wasEmpty = db.isEmpty();
        // Two data rows follow the header line, so importSources must report 2.
        ASSERT_EQ(backend::dictionary::importSources(db, {{csv, {}}}).rows, 2);
        backend::dictionary::keepImport(path, {{csv, {}}}, wasEmpty);
    }
    QFile::remove(csv); // the kept copy is what counts
    writeAll(path, "garbage");
    // With the log files gone, the garbage file is the only trace of the old database at that
    // path.
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));

    backend::dictionary::DictionaryService service(path);
    EXPECT_EQ(rowsOf(service, QStringLiteral("kicanash")), 2);
    EXPECT_EQ(rowsOf(service, QStringLiteral("tarkun_dozazo")), 0); // imported onto nothing, as it was
    EXPECT_EQ(takeNotice(QStringLiteral("dictionary")).value(QStringLiteral("rebuiltFrom")).toString(), QStringLiteral("import"));
}

TEST_F(DamagedStores, ADamagedDocumentStoreIsSetAsideAndANewOneTakesItsPlace)
{
    struct Case {
        const char *name;
        bool garbage;
    };
    for (const Case c : {Case{"NotADatabase", true}, Case{"DamagedPages", false}}) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral("-documents.sqlite"));
        if (c.garbage) {
            // 14 bytes repeated 700 times gives a 9800-byte file.
            writeAll(path, QByteArray("not documents ").repeated(700));
        } else {
            auto first = std::make_unique<DocumentStore>(path);
            QList<std::pair<QString, QVariantMap>> docs;
            // 200 documents, each holding a 200-character string, make the file large enough for
            // damagePages, which requires more than 8192 bytes.
            for (int i = 0; i < 200; ++i)
                docs.append({QStringLiteral("users/u%1@x.org/favourites/tarkun").arg(i), {{QStringLiteral("ids"), QVariantList{QString(200, QLatin1Char('x'))}}}});
            run(first->bulkInsert(docs));
            first.reset();
            damagePages(path);
        }
        const QByteArray damaged = readAll(path);
        engine::BackendNotices::instance()->take();

        DocumentStore store(path);
        const Caller ana(QStringLiteral("u0"), QStringLiteral("u0@x.org"), QStringLiteral("Ana"));
        // The first read finds the damage: it answers from the new, empty store.
        EXPECT_FALSE(run(store.get(QStringLiteral("users/u0@x.org/favourites/tarkun"), ana)).exists);
        const QStringList kept = setAsideFiles(path);
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(readAll(QFileInfo(path).dir().filePath(kept.first())), damaged);
        EXPECT_EQ(takeNotice(QStringLiteral("documents")).value(QStringLiteral("file")).toString(), path);
        // And the store works on: writes, reads and listeners.
        run(store.set(QStringLiteral("users/u0@x.org/favourites/poems"), {{QStringLiteral("ids"), QVariantList{QStringLiteral("p1")}}}, Caller::server()));
        EXPECT_EQ(run(store.get(QStringLiteral("users/u0@x.org/favourites/poems"), ana)).data.value(QStringLiteral("ids")).toList().size(), 1);
        int heard = 0;
        // The listener must fire once with the current document, which shows listeners attach to
        // the new store.
        const quint64 listener = store.listenDocument(QStringLiteral("users/u0@x.org/favourites/poems"), ana, [&](const auto &) { ++heard; });
        EXPECT_TRUE(waitUntil([&] { return heard == 1; }));
        store.removeListener(listener);
        EXPECT_TRUE(engine::BackendNotices::instance()->take().isEmpty()); // told once
    }
}

TEST_F(DamagedStores, ADamagedAccountsFileIsKeptAsideNotThrownAway)
{
    const QString folder = dir.filePath(QStringLiteral("accounts"));
    QDir().mkpath(folder);
    const QString file = QDir(folder).filePath(QStringLiteral("accounts.json"));
    // The JSON stops in the middle of an array, so it cannot be parsed.
    writeAll(file, "{\"key\": \"c2VjcmV0\", \"localAccounts\": [{\"id\": ");
    backend::accounts::AccountService accounts(folder, dir.filePath(QStringLiteral("settings.json")));

    // An unreadable accounts file gives no accounts and no signed-in user rather than an error.
    EXPECT_TRUE(run(accounts.localAccounts()).isEmpty());
    EXPECT_FALSE(run(accounts.currentUser()).has_value());
    const QStringList kept = setAsideFiles(file);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(readAll(QDir(folder).filePath(kept.first())), QByteArray("{\"key\": \"c2VjcmV0\", \"localAccounts\": [{\"id\": "));
    EXPECT_EQ(takeNotice(QStringLiteral("accounts")).value(QStringLiteral("keptAs")).toString(), QDir(folder).filePath(kept.first()));

    // A new account signs in, and the new file does not replace the kept one.
    const auto account = run(accounts.createLocalAccount(QStringLiteral("Ana"), QStringLiteral("ana@x.org")));
    const auto assertion = run(accounts.assertIdentity(account.id, QStringLiteral("google.com"), QString()));
    // The identity token from assertIdentity is passed as the credential, so the account created
    // just before becomes the current user.
    run(accounts.signInWithCredential({QStringLiteral("google.com"), assertion.idToken, {}, {}}));
    EXPECT_EQ(run(accounts.currentUser())->email, QStringLiteral("ana@x.org"));
    // The accounts file is written anew as valid JSON, while the damaged copy stays the only
    // set-aside file.
    EXPECT_TRUE(QJsonDocument::fromJson(readAll(file)).isObject());
    EXPECT_EQ(setAsideFiles(file).size(), 1);
}

TEST_F(DamagedStores, NoticesReachTheAppOverTheirChannelOnceEach)
{
    engine::BinaryMessenger messenger;
    engine::BasicPluginRegistry registry(&messenger, nullptr);
    // The test listens on the notices channel through the messenger this plugin is registered on.
    plugins::FirebaseCorePlugin::registerWithRegistrar(registry.registrarForPlugin(QStringLiteral("FirebaseCorePlugin")));
    // Posted before anybody listens: kept until the first listener comes.
    backend::reportSetAside(backend::kDocumentStore, QStringLiteral("/data/documents.sqlite"), QStringLiteral("/data/documents.sqlite.damaged-1"));
    QList<QVariantMap> heard;
    auto subscription = engine::EventChannel(channels::kBackendNotices, &messenger).listen(QVariant(), [&](const QVariant &v) { heard.append(v.toMap()); });
    ASSERT_TRUE(waitUntil([&] { return heard.size() == 1; }));
    EXPECT_EQ(heard.first().value(QStringLiteral("store")).toString(), QStringLiteral("documents"));
    EXPECT_EQ(heard.first().value(QStringLiteral("keptAs")).toString(), QStringLiteral("/data/documents.sqlite.damaged-1"));
    // Then each as it comes, from any thread.
    std::thread poster([] { backend::reportSetAside(backend::kAccountsStore, QStringLiteral("/data/accounts/accounts.json"), QString()); });
    // join ensures the post has finished before the wait, so the wait measures delivery from the
    // other thread, not the posting.
    poster.join();
    ASSERT_TRUE(waitUntil([&] { return heard.size() == 2; }));
    EXPECT_EQ(heard.last().value(QStringLiteral("store")).toString(), QStringLiteral("accounts"));
    // One more turn of the event loop checks that neither notice is delivered a second time.
    QCoreApplication::processEvents();
    EXPECT_EQ(heard.size(), 2);
}

} // namespace
