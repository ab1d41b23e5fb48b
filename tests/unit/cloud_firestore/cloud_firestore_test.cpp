// The client over the real channels and plug-in, on a store in a temporary file.
#include "backend/documents/document_store.h"
#include "engine/messenger.h"
#include "engine/plugin_registry.h"
#include "packages/cloud_firestore/cloud_firestore.h"
#include "plugins/cloud_firestore/cloud_firestore_plugin.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace cloud_firestore;
using backend::documents::Caller;
using backend::documents::DocumentStore;
using testing_support::run;
using testing_support::waitUntil;

namespace {

// The caller the store's provider reports for every client call; tests reassign it to switch who
// is signed in, and reset() makes the provider return no caller, which the store treats as nobody
// signed in (see the refused like further down). It is global because the provider lambda captures
// nothing.
std::optional<Caller> g_session;

// Members are built in declaration order and destroyed in reverse: the directory exists before the
// store opens its file inside it, and the store closes before the directory is removed. The
// messenger outlives both the registry and the client that hold it.
class ClientTest : public ::testing::Test {
protected:
    // The body runs after every member is built, so the plug-in is registered on a finished store
    // and messenger before any test talks to it. The default caller, Ana, has no administrator
    // flag.
    ClientTest()
    {
        plugins::FirestorePlugin::registerWithStore(registry.registrarForPlugin(QStringLiteral("FirestorePlugin")), &store);
        g_session = Caller(QStringLiteral("u1"), QStringLiteral("ana@x.org"), QStringLiteral("Ana"));
        DocumentStore::setCallerProvider([] { return g_session; });
    }
    // An empty function clears the provider so it does not outlive the fixture that set it.
    ~ClientTest() override { DocumentStore::setCallerProvider({}); }

    // Blocks until the bulk insert finishes, so later reads see the documents. One seed of several
    // documents reaches a listener as a single snapshot, as the two old cleanings below show.
    void seed(QList<std::pair<QString, QVariantMap>> docs) { run(store.bulkInsert(std::move(docs))); }

    // Gives the code of a FirebaseException thrown by f, or "none" when f returns normally, so a
    // check expecting a refusal fails with a readable value. Any other exception type passes
    // through and fails the test.
    QString codeOf(const std::function<void()> &f)
    {
        try {
            f();
        } catch (const FirebaseException &e) {
            return e.code();
        }
        return QStringLiteral("none");
    }

    // A QTemporaryDir removes itself and its contents when destroyed, so each test starts from an
    // empty database file.
    QTemporaryDir dir;
    DocumentStore store{dir.filePath(QStringLiteral("documents.sqlite"))};
    engine::BinaryMessenger messenger;
    engine::BasicPluginRegistry registry{&messenger, nullptr};
    // The client sends its calls over the same messenger the plug-in registered on, so each call
    // crosses the channel and the plug-in rather than reaching the store directly.
    FirebaseFirestore firestore{&messenger};
};

// Wraps the value as qint64 rather than int, so seeded numbers carry the 64-bit type the tests
// read back with toLongLong.
QVariant i64(qint64 v) { return QVariant::fromValue(v); }

} // namespace

TEST_F(ClientTest, WritesAndReadsWithTimestamps)
{
    const DocumentReference user = firestore.collection(QStringLiteral("users")).doc(QStringLiteral("ana@x.org"));
    seed({{user.path(), {{QStringLiteral("nbPoems"), i64(2)}, {QStringLiteral("username"), QStringLiteral("Ana")}}}});
    // The value has a non-zero sub-second part (123456 microseconds), so a round trip that dropped
    // microseconds would fail the equality check below.
    const Timestamp changed = Timestamp::fromMicrosecondsSinceEpoch(1765800000123456LL);
    run(user.update({{QStringLiteral("username"), QStringLiteral("Ana B")}, {QStringLiteral("lastChangeOfName"), QVariant::fromValue(changed)}}));

    const DocumentSnapshot read = run(user.get());
    EXPECT_TRUE(read.exists());
    EXPECT_EQ(read.id(), QStringLiteral("ana@x.org"));
    EXPECT_EQ(read.get(QStringLiteral("username")).toString(), QStringLiteral("Ana B"));
    // The type is asserted first because value<Timestamp>() on a variant of another type would
    // quietly give a default Timestamp rather than fail.
    ASSERT_EQ(read.get(QStringLiteral("lastChangeOfName")).metaType(), QMetaType::fromType<Timestamp>());
    EXPECT_EQ(read.get(QStringLiteral("lastChangeOfName")).value<Timestamp>(), changed);
    // nbPoems was not in the update, so still reading 2 shows update merges into the document
    // instead of replacing it.
    EXPECT_EQ(read.get(QStringLiteral("nbPoems")).toLongLong(), 2);
    // Reading a document that is not there gives a snapshot with exists() false, not an error.
    EXPECT_FALSE(run(firestore.doc(QStringLiteral("users/nobody@x.org")).get()).exists());
}

// Time stamps come back as Timestamp wherever they sit: in a list, a map in a list, a map
// in a map; what holds none comes back as it went.
TEST(ClientValues, TimeStampsAreDecodedAtAnyDepth)
{
    // The last microsecond digit is 1, so any rounding in the encoding would show.
    const QVariant t = QVariant::fromValue(Timestamp::fromMicrosecondsSinceEpoch(1765800000000001LL));
    const QVariantMap plain{{QStringLiteral("n"), i64(1)}, {QStringLiteral("s"), QStringLiteral("x")}, {QStringLiteral("l"), QVariantList{1, QStringLiteral("y")}}};
    const QVariantMap value{{QStringLiteral("at"), t},
                            {QStringLiteral("list"), QVariantList{i64(2), t, QVariantMap{{QStringLiteral("deep"), t}}}},
                            {QStringLiteral("map"), QVariantMap{{QStringLiteral("inner"), QVariantMap{{QStringLiteral("at"), t}}}, {QStringLiteral("k"), true}}},
                            {QStringLiteral("plain"), plain}};
    // Encodes and decodes directly, without the store or channel, so only the value codec is
    // tested.
    const QVariant back = decodeValue(encodeValue(value));
    EXPECT_EQ(back.toMap().value(QStringLiteral("at")).value<Timestamp>(), t.value<Timestamp>());
    const QVariantList list = back.toMap().value(QStringLiteral("list")).toList();
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].toLongLong(), 2);
    EXPECT_EQ(list[1].value<Timestamp>(), t.value<Timestamp>());
    EXPECT_EQ(list[2].toMap().value(QStringLiteral("deep")).value<Timestamp>(), t.value<Timestamp>());
    const QVariantMap map = back.toMap().value(QStringLiteral("map")).toMap();
    EXPECT_EQ(map.value(QStringLiteral("inner")).toMap().value(QStringLiteral("at")).value<Timestamp>(), t.value<Timestamp>());
    EXPECT_TRUE(map.value(QStringLiteral("k")).toBool());
    EXPECT_EQ(back.toMap().value(QStringLiteral("plain")).toMap(), plain);
    // A value that never went through encodeValue is returned as it was by decodeValue.
    EXPECT_EQ(decodeValue(plain).toMap(), plain);
}

TEST_F(ClientTest, AddedDocumentsCarryTheSessionAndServerTime)
{
    // A comment is written under an existing post.
    seed({{QStringLiteral("questions/chechen/hattarsh/p1"), {{QStringLiteral("content"), QStringLiteral("x")}, {QStringLiteral("likes"), i64(0)}}}});
    // A subcollection under a document under a three-segment collection path; the client joins the
    // segments into one path.
    const CollectionReference answers = firestore.collection(QStringLiteral("questions/chechen/hattarsh")).doc(QStringLiteral("p1")).collection(QStringLiteral("answers"));
    // The server-timestamp sentinel is replaced at write time, the null device token is stored as
    // a null, and likes is given as a plain int.
    const DocumentReference added = run(answers.add({{QStringLiteral("author"), QStringLiteral("Ana")}, {QStringLiteral("content"), QStringLiteral("Салам")},
                                                     {QStringLiteral("authorEmail"), QStringLiteral("ana@x.org")}, {QStringLiteral("createdAt"), FieldValue::serverTimestamp()},
                                                     {QStringLiteral("authorDeviceToken"), QVariant()}, {QStringLiteral("likes"), 0}}));
    EXPECT_EQ(added.parent().path(), answers.path());
    const DocumentSnapshot read = run(added.get());
    EXPECT_EQ(read.get(QStringLiteral("content")).toString(), QStringLiteral("Салам"));
    EXPECT_EQ(read.get(QStringLiteral("createdAt")).metaType(), QMetaType::fromType<Timestamp>());
    // The server-filled createdAt equals the document's update time in microseconds, so both come
    // from the same write.
    EXPECT_EQ(read.get(QStringLiteral("createdAt")).value<Timestamp>().microsecondsSinceEpoch(), read.updateTime());
}

TEST_F(ClientTest, BadIdsAreRefusedBeforeAnyCall)
{
    const CollectionReference users = firestore.collection(QStringLiteral("users"));
    // A slash, an empty id, "." and ".." are each refused.
    const char *bad[] = {"a/b", "", ".", ".."};
    for (const char *id : bad)
        EXPECT_EQ(codeOf([&] { users.doc(QString::fromUtf8(id)); }), QStringLiteral("invalid-argument")) << id;
    // "users/a" has an even number of segments, so it names a document, not a collection.
    EXPECT_EQ(codeOf([&] { firestore.collection(QStringLiteral("users/a")); }), QStringLiteral("invalid-argument"));
    // A ".." segment in the middle of an otherwise well-formed path is refused as well.
    EXPECT_EQ(codeOf([&] { firestore.doc(QStringLiteral("users/../poems/x")); }), QStringLiteral("invalid-argument"));
    // The native half checks again: a path sent by hand is refused there too.
    QVariantMap args{{QStringLiteral("path"), QStringLiteral("users/a/../b")}, {QStringLiteral("data"), QVariantMap{}}};
    // invoke sends the raw method name and arguments, bypassing the client's own checks; the
    // plug-in's refusal comes back as a FirebaseException with the same code.
    EXPECT_EQ(codeOf([&] { run(firestore.invoke(QStringLiteral("DocumentReference#set"), args)); }), QStringLiteral("invalid-argument"));
}

TEST_F(ClientTest, RefusedWritesAnswerPermissionDenied)
{
    const QString post = QStringLiteral("questions/chechen/hattarsh/p1");
    // Seeded as Bob's post while Ana is the caller, so her delete is refused.
    seed({{post, {{QStringLiteral("authorEmail"), QStringLiteral("bob@x.org")}, {QStringLiteral("likes"), i64(0)}, {QStringLiteral("content"), QStringLiteral("x")}}}});
    EXPECT_EQ(codeOf([&] { run(firestore.doc(post).delete_()); }), QStringLiteral("permission-denied"));
    // A like goes through; nobody signed in gets nothing.
    run(firestore.doc(post).update({{QStringLiteral("likes"), FieldValue::increment(1)}}));
    g_session.reset();
    EXPECT_EQ(codeOf([&] { run(firestore.doc(post).update({{QStringLiteral("likes"), FieldValue::increment(1)}})); }), QStringLiteral("permission-denied"));
    g_session = Caller(QStringLiteral("u2"), QStringLiteral("bob@x.org"), QStringLiteral("Bob"));
    // As Bob, the count is 1: the first increment applied and the signed-out one did not.
    EXPECT_EQ(run(firestore.doc(post).get()).get(QStringLiteral("likes")).toLongLong(), 1);
    run(firestore.doc(post).delete_());
    EXPECT_FALSE(run(firestore.doc(post).get()).exists());
}

TEST_F(ClientTest, PagesFollowTheLastDocumentOfTheEarlierPage)
{
    QList<std::pair<QString, QVariantMap>> docs;
    for (int i = 0; i < 25; ++i) {
        // Ids are padded to two digits (p00 to p24) so text order matches number order. Only p03
        // is unapproved, likes alternate 0 and 1 by parity, and date i/5 puts p00 to p04 on date 0
        // up to p20 to p24 on date 4.
        docs.append({QStringLiteral("poems/p%1").arg(i, 2, 10, QLatin1Char('0')),
                     {{QStringLiteral("isApproved"), i != 3}, {QStringLiteral("likes"), i64(i % 2)}, {QStringLiteral("date"), backend::documents::timestampValue(qint64(i / 5))}}});
    }
    seed(docs);
    // With true the order is descending: the first id expected is p24, so among the five sharing
    // date 4 the tie goes to the highest id.
    const Query base = firestore.collection(QStringLiteral("poems")).where(QStringLiteral("isApproved"), true).orderBy(QStringLiteral("date"), true).limit(7);
    QStringList ids;
    std::optional<DocumentSnapshot> last;
    for (int page = 0; page < 10; ++page) {
        // The cursor is the whole last snapshot, not just its date, so documents sharing that date
        // on both sides of a page boundary are neither skipped nor repeated; the set-size check
        // below catches any repeat.
        const QuerySnapshot snapshot = run((last ? base.startAfterDocument(*last) : base).get());
        for (const DocumentSnapshot &d : snapshot.docs())
            ids.append(d.id());
        // A read's changes: every document added, at its own place.
        ASSERT_EQ(snapshot.docChanges().size(), snapshot.size());
        for (int i = 0; i < snapshot.docChanges().size(); ++i) {
            const DocumentChange &c = snapshot.docChanges()[i];
            EXPECT_EQ(c.type(), DocumentChange::Type::added);
            EXPECT_EQ(c.newIndex(), i);
            EXPECT_EQ(c.oldIndex(), -1);
            EXPECT_EQ(c.doc().id(), snapshot.docs()[i].id());
            EXPECT_EQ(c.doc().data(), snapshot.docs()[i].data());
        }
        // 24 approved poems in pages of 7 give 7, 7, 7 and 3; the short page ends the loop. Had
        // the total divided evenly, an empty page would end it instead.
        if (snapshot.size() < 7)
            break;
        last = snapshot.docs().last();
    }
    EXPECT_EQ(ids.size(), 24);
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 24);
    EXPECT_EQ(ids.first(), QStringLiteral("p24"));
    EXPECT_FALSE(ids.contains(QStringLiteral("p03")));
    // Poems waiting for approval are counted by administrators only.
    EXPECT_EQ(codeOf([&] { run(firestore.collection(QStringLiteral("poems")).where(QStringLiteral("isApproved"), false).count()); }),
              QStringLiteral("permission-denied"));
    // The fourth argument grants the administrator flag.
    g_session = Caller(QStringLiteral("u9"), QStringLiteral("admin@x.org"), QStringLiteral("Admin"), true);
    // The one unapproved poem is p03.
    EXPECT_EQ(run(firestore.collection(QStringLiteral("poems")).where(QStringLiteral("isApproved"), false).count()), 1);
    // A cursor on values alone passes every document with that value.
    const QuerySnapshot afterLikes = run(firestore.collection(QStringLiteral("poems")).orderBy(QStringLiteral("likes")).startAfter({0}).get());
    EXPECT_EQ(afterLikes.size(), 12);
}

TEST_F(ClientTest, ABatchFailsWholeAndATransactionRetries)
{
    const DocumentReference user = firestore.doc(QStringLiteral("users/ana@x.org"));
    seed({{user.path(), {{QStringLiteral("username"), QStringLiteral("Ana")}}}});
    // Writes are only queued on the batch; the post seeded after the batch was made is deleted at
    // commit.
    WriteBatch batch = firestore.batch();
    batch.update(user, {{QStringLiteral("username"), QStringLiteral("New")}});
    batch.set(firestore.doc(QStringLiteral("cleanings/c1")), {{QStringLiteral("russian"), QStringLiteral("r")}, {QStringLiteral("chechen"), QStringLiteral("c")},
                                                          {QStringLiteral("authorEmail"), QStringLiteral("ana@x.org")}});
    // Her own post, which she may delete (deleting what is not there is refused).
    const DocumentReference post = firestore.doc(QStringLiteral("questions/chechen/hattarsh/anasOwn"));
    seed({{post.path(), {{QStringLiteral("authorEmail"), QStringLiteral("ana@x.org")}, {QStringLiteral("content"), QStringLiteral("x")}, {QStringLiteral("likes"), i64(0)}}}});
    batch.delete_(post);
    // Bob's user document was never seeded, so this last write fails with not-found and the whole
    // commit is refused.
    batch.update(firestore.doc(QStringLiteral("users/bob@x.org")), {{QStringLiteral("username"), QStringLiteral("x")}});
    EXPECT_EQ(codeOf([&] { run(batch.commit()); }), QStringLiteral("not-found"));
    // Each earlier write is checked to be undone, reading as the server caller so no rule hides
    // the result.
    EXPECT_EQ(run(user.get()).get(QStringLiteral("username")).toString(), QStringLiteral("Ana"));
    EXPECT_FALSE(run(store.get(QStringLiteral("cleanings/c1"), Caller::server())).exists);
    EXPECT_TRUE(run(store.get(post.path(), Caller::server())).exists);

    // The document changes between the transaction's read and its commit the first time.
    int attempts = 0;
    // runTransaction calls this function on each attempt. The inner coroutine lambda takes its
    // inputs as parameters, which are copied into its frame, because captures would live in a
    // temporary closure destroyed before the coroutine finishes.
    const QVariant result = run(firestore.runTransaction([&](Transaction &t) -> QCoro::Task<QVariant> {
        return [](Transaction &t, DocumentReference user, int *attempts, DocumentStore *store) -> QCoro::Task<QVariant> {
            const DocumentSnapshot read = co_await t.get(user);
            // On the first attempt only, a server write lands between this transaction's read and
            // its commit, so that commit must fail and the function run again.
            if (++*attempts == 1) {
                QVariantMap change;
                change.insert(QStringLiteral("username"), QStringLiteral("Meanwhile"));
                QString path = user.path();
                Caller server = Caller::server();
                co_await store->update(std::move(path), std::move(change), std::move(server));
            }
            QVariantMap name;
            // The new name is built from what this attempt read: the second attempt reads
            // "Meanwhile" and writes "Meanwhile!".
            name.insert(QStringLiteral("username"), read.get(QStringLiteral("username")).toString() + QStringLiteral("!"));
            t.update(user, name);
            co_return QVariant(*attempts);
        }(t, user, &attempts, &store);
    }));
    // Two attempts means exactly one retry, and the result is what the last attempt returned.
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(result.toInt(), 2);
    EXPECT_EQ(run(user.get()).get(QStringLiteral("username")).toString(), QStringLiteral("Meanwhile!"));
}

TEST_F(ClientTest, ListenersSeeEveryChangeOnceAndCanBeWidened)
{
    // Proposals waiting for review are listed by administrators.
    g_session = Caller(QStringLiteral("u1"), QStringLiteral("ana@x.org"), QStringLiteral("Ana"), true);
    QList<QuerySnapshot> seen;
    // Newest first by date, at most two documents per snapshot.
    std::unique_ptr<ListenerRegistration> listener = firestore.collection(QStringLiteral("cleanings"))
                                                          .orderBy(QStringLiteral("date"), true)
                                                          .limit(2)
                                                          .snapshots([&](const QuerySnapshot &s) { seen.append(s); });
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 1; }));
    // The first snapshot arrives even with no matching documents, as an empty one.
    EXPECT_TRUE(seen[0].isEmpty());

    const DocumentReference a = run(firestore.collection(QStringLiteral("cleanings"))
                                        .add({{QStringLiteral("russian"), QStringLiteral("r1")}, {QStringLiteral("chechen"), QStringLiteral("c1")},
                                              {QStringLiteral("authorEmail"), QStringLiteral("ana@x.org")}}));
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 2; }));
    // A server-side change to a listened document comes as a modification, not a removal and
    // addition.
    run(store.update(a.path(), {{QStringLiteral("isReviewed"), true}}, Caller::server()));
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 3; }));
    // Both old cleanings arrive in one snapshot, but only old2 fits the two-document page next to
    // a.
    seed({{QStringLiteral("cleanings/old1"), {{QStringLiteral("date"), backend::documents::timestampValue(qint64(1))}}},
          {QStringLiteral("cleanings/old2"), {{QStringLiteral("date"), backend::documents::timestampValue(qint64(2))}}}});
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 4; }));
    // Raising the limit alone, with no write, yields a snapshot that adds old1.
    run(listener->setLimit(3));
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 5; }));
    // After a is removed the page holds old2 and old1 only, hence size 2 below.
    run(store.remove(a.path(), Caller::server()));
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 6; }));

    // Renders each snapshot's changes as text; a's id is generated, so it is printed as "a".
    auto changes = [&](int i) {
        QStringList out;
        for (const DocumentChange &c : seen[i].docChanges()) {
            const char *type = c.type() == DocumentChange::Type::added ? "added" : c.type() == DocumentChange::Type::modified ? "modified" : "removed";
            out.append(QString::fromLatin1(type) + QLatin1Char(' ') + (c.doc().id() == a.id() ? QStringLiteral("a") : c.doc().id()));
        }
        return out.join(QLatin1Char(','));
    };
    EXPECT_EQ(changes(1), QStringLiteral("added a"));
    EXPECT_EQ(changes(2), QStringLiteral("modified a"));
    EXPECT_EQ(changes(3), QStringLiteral("added old2"));          // the page holds two
    EXPECT_EQ(changes(4), QStringLiteral("added old1"));          // widened to three
    EXPECT_EQ(changes(5), QStringLiteral("removed a"));
    EXPECT_EQ(seen[5].size(), 2);

    // Once the registration is destroyed, no more snapshots reach the callback.
    listener.reset();
    seed({{QStringLiteral("cleanings/old3"), {{QStringLiteral("date"), backend::documents::timestampValue(qint64(3))}}}});
    // The condition is never true, so this just runs the event loop for 100 ms to let any late
    // snapshot arrive; none may.
    waitUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(seen.size(), 6);
}

TEST_F(ClientTest, ARefusedListenerReportsItsError)
{
    QString code;
    // Ana listening to Bob's favourites gets no snapshot, only the error callback.
    auto listener = firestore.collection(QStringLiteral("users/bob@x.org/favourites"))
                        .snapshots([](const QuerySnapshot &) {}, [&](const FirebaseException &e) { code = e.code(); });
    ASSERT_TRUE(waitUntil([&] { return !code.isEmpty(); }));
    EXPECT_EQ(code, QStringLiteral("permission-denied"));

    QList<DocumentSnapshot> mine;
    // Listening to her own document that does not exist yet gives one snapshot with exists()
    // false, not an error.
    auto own = firestore.doc(QStringLiteral("users/ana@x.org/favourites/poems")).snapshots([&](const DocumentSnapshot &d) { mine.append(d); });
    ASSERT_TRUE(waitUntil([&] { return mine.size() == 1; }));
    EXPECT_FALSE(mine[0].exists());
}

// A listener's snapshots come as changes the client applies to the snapshot it holds;
// after every kind of change each must be what a fresh read of the same query gives.
TEST_F(ClientTest, ListenedSnapshotsStayEqualToAFreshRead)
{
    const QString posts = QStringLiteral("questions/chechen/hattarsh");
    auto post = [](qint64 likes, const QString &content) {
        return QVariantMap{{QStringLiteral("likes"), i64(likes)}, {QStringLiteral("content"), content},
                           {QStringLiteral("authorEmail"), QStringLiteral("bob@x.org")}, {QStringLiteral("token"), QStringLiteral("bob-device")}};
    };
    QList<std::pair<QString, QVariantMap>> seeded;
    // p1 to p6 have likes 1 to 6, so the first window of four is p6, p5, p4, p3.
    for (int i = 1; i <= 6; ++i)
        seeded.append({posts + QStringLiteral("/p%1").arg(i), post(i, QStringLiteral("post %1").arg(i))});
    seed(seeded);

    const Query byLikes = firestore.collection(posts).orderBy(QStringLiteral("likes"), true);
    int limit = 4;
    QList<QuerySnapshot> seen;
    std::unique_ptr<ListenerRegistration> listener = byLikes.limit(limit).snapshots([&](const QuerySnapshot &s) { seen.append(s); });
    // Compares whole documents, path, update time and every field, so a stale field or time in the
    // listened copy shows up.
    auto describe = [](const QList<DocumentSnapshot> &docs) {
        QStringList out;
        for (const DocumentSnapshot &d : docs) {
            QStringList fields;
            for (auto it = d.data().cbegin(); it != d.data().cend(); ++it)
                fields.append(it.key() + QLatin1Char('=') + it.value().toString());
            out.append(d.reference().path() + QLatin1Char('@') + QString::number(d.updateTime()) + QLatin1Char('{') + fields.join(QLatin1Char(',')) + QLatin1Char('}'));
        }
        return out.join(QLatin1Char('\n'));
    };
    auto changes = [&](const QuerySnapshot &s) {
        QStringList out;
        for (const DocumentChange &c : s.docChanges()) {
            const char *type = c.type() == DocumentChange::Type::added ? "+" : c.type() == DocumentChange::Type::modified ? "~" : "-";
            out.append(QString::fromLatin1(type) + c.doc().id());
        }
        return out.join(QLatin1Char(' '));
    };
    // Waits for the next snapshot and compares it with a fresh read; gives its changes.
    auto next = [&](const char *step) {
        const qsizetype before = seen.size();
        EXPECT_TRUE(waitUntil([&] { return seen.size() > before; })) << step;
        if (seen.size() == before)
            return QString();
        const QuerySnapshot fresh = run(byLikes.limit(limit).get());
        EXPECT_EQ(describe(seen.last().docs()).toStdString(), describe(fresh.docs()).toStdString()) << step;
        return changes(seen.last());
    };
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 1; }));
    EXPECT_EQ(describe(seen[0].docs()), describe(run(byLikes.limit(limit).get()).docs()));
    EXPECT_EQ(changes(seen[0]), QStringLiteral("+p6 +p5 +p4 +p3"));
    // p6 is Bob's post and Ana is no administrator, so its token field is left out of what she
    // sees.
    EXPECT_FALSE(seen[0].docs()[0].data().contains(QStringLiteral("token"))); // not the reader's post

    run(store.set(posts + QStringLiteral("/p7"), post(10, QStringLiteral("new")), Caller::server()));
    // p7 with 10 likes goes on top and p3 falls off: the window becomes p7, p6, p5, p4.
    EXPECT_EQ(next("an insert at the top pushes the last one out"), QStringLiteral("-p3 +p7"));
    run(store.update(posts + QStringLiteral("/p5"), {{QStringLiteral("likes"), i64(0)}}, Caller::server()));
    // p5 at 0 likes leaves the window and p3 comes back: p7, p6, p4, p3.
    EXPECT_EQ(next("an update takes a post out of the window"), QStringLiteral("-p5 +p3"));
    run(store.update(posts + QStringLiteral("/p3"), {{QStringLiteral("likes"), i64(8)}}, Caller::server()));
    // p3 at 8 moves up to second inside the window, reported as a modification only.
    EXPECT_EQ(next("a reorder inside the window"), QStringLiteral("~p3"));
    run(store.update(posts + QStringLiteral("/p4"), {{QStringLiteral("content"), QStringLiteral("edited")}}, Caller::server()));
    EXPECT_EQ(next("an edit in place"), QStringLiteral("~p4"));
    run(store.remove(posts + QStringLiteral("/p6"), Caller::server()));
    // With p6 gone, p2 with 2 likes fills the fourth place.
    EXPECT_EQ(next("a delete brings the next one in"), QStringLiteral("-p6 +p2"));
    limit = 6;
    run(listener->setLimit(limit));
    // Six places now hold p7, p3, p4, p2, p1 and p5, so p1 and p5 are added.
    EXPECT_EQ(next("widened"), QStringLiteral("+p1 +p5"));
    run(store.update(posts + QStringLiteral("/p1"), {{QStringLiteral("likes"), i64(100)}}, Caller::server()));
    EXPECT_EQ(next("the last one to the top"), QStringLiteral("~p1"));
    seed({{posts + QStringLiteral("/p8"), post(9, QStringLiteral("a"))}, {posts + QStringLiteral("/p9"), post(-1, QStringLiteral("b"))}});
    // p8 with 9 likes enters at third and pushes out p5, the last; p9 with -1 ranks below the
    // window and never appears.
    EXPECT_EQ(next("two at once, one past the window"), QStringLiteral("-p5 +p8"));

    // The same documents, unchanged, look otherwise to an administrator (the tokens).
    g_session = Caller(QStringLiteral("u9"), QStringLiteral("root@x.org"), QStringLiteral("Root"), true);
    // Tells the store the caller changed, so open listeners are evaluated again for the new
    // caller.
    store.sessionChanged();
    next("another caller");
    EXPECT_TRUE(seen.last().docs()[0].data().contains(QStringLiteral("token")));
    // Every one of the six documents is reported, because what the administrator sees of each now
    // includes the token.
    EXPECT_EQ(seen.last().docChanges().size(), 6);

    // Signed out mid-listen: a listener of what only its owner reads ends.
    g_session = Caller(QStringLiteral("u1"), QStringLiteral("ana@x.org"), QStringLiteral("Ana"));
    store.sessionChanged();
    // Written as the server so the favourites document exists before Ana listens.
    run(store.set(QStringLiteral("users/ana@x.org/favourites/poems"), {{QStringLiteral("ids"), QVariantList{}}}, Caller::server()));
    QList<QuerySnapshot> mine;
    QString code;
    auto own = firestore.collection(QStringLiteral("users/ana@x.org/favourites"))
                   .snapshots([&](const QuerySnapshot &s) { mine.append(s); }, [&](const FirebaseException &e) { code = e.code(); });
    ASSERT_TRUE(waitUntil([&] { return mine.size() == 1; }));
    EXPECT_EQ(mine[0].size(), 1);
    g_session.reset();
    // With nobody signed in, the listener on her private favourites ends with an error instead of
    // a new snapshot.
    store.sessionChanged();
    ASSERT_TRUE(waitUntil([&] { return !code.isEmpty(); }));
    EXPECT_EQ(code, QStringLiteral("permission-denied"));
    // A one-off read of the same collection is refused the same way.
    EXPECT_EQ(codeOf([&] { run(firestore.collection(QStringLiteral("users/ana@x.org/favourites")).get()); }), QStringLiteral("permission-denied"));
}
