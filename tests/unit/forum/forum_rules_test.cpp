// The forum's rules attacked through the channels, as a modified client would: two
// signed-in users, an administrator and nobody signed in. Forged creations, likes
// counted once per user, deletions by others, and documents over the size limit.
#include "lib/core/repositories/firestore_repository.h"
#include "packages/cloud_firestore/cloud_firestore.h"
#include "packages/cloud_functions/cloud_functions.h"
#include "tests/unit/forum/forum_back_end.h"

#include <gtest/gtest.h>

using namespace forum_test;
using cloud_firestore::FieldValue::increment;
using cloud_firestore::FieldValue::serverTimestamp;
using cloud_firestore::FirebaseException;
using cloud_firestore::FirebaseFirestore;

namespace {

// Collection that every post in these tests is written to. SetUp builds each test's post path
// under it, and postId strips it off again.
const QString kPosts = QStringLiteral("questions/chechen/hattarsh");

// Every helper and test goes through this one shared instance.
FirebaseFirestore &store()
{
    return FirebaseFirestore::instance();
}

// "ok" or the store's error code.
QString outcome(QCoro::Task<> &&task)
{
    // A refusal from the store arrives as a FirebaseException, and its code, such as
    // "permission-denied", becomes the result. Any other exception escapes and fails the test.
    try {
        run(std::move(task));
        return QStringLiteral("ok");
    } catch (const FirebaseException &e) {
        return e.code();
    }
}

// Calls the named function in europe-central2 and reduces the result to "ok" or the exception's
// code, so delete calls compare like store writes do.
QString callOutcome(const QString &name, const QVariantMap &payload)
{
    const auto callable = cloud_functions::FirebaseFunctions::instanceFor(QStringLiteral("europe-central2")).httpsCallable(name);
    try {
        run(callable.call(payload));
        return QStringLiteral("ok");
    } catch (const cloud_functions::FirebaseFunctionsException &e) {
        return e.code;
    }
}

// What the app writes for a post, a comment and a reply of the signed-in person.
QVariantMap postOf(const Person &p)
{
    // The fields the app writes on create: zero likes and nbComments, a null token, and a server
    // timestamp for createdAt. The creation cases vary this map to find which changes the rules
    // refuse.
    return {{QStringLiteral("author"), p.name},        {QStringLiteral("createdAt"), serverTimestamp()},
            {QStringLiteral("content"), QStringLiteral("Муха ду хьал?")}, {QStringLiteral("nbComments"), i64(0)},
            {QStringLiteral("language"), QStringLiteral("chechen")}, {QStringLiteral("authorEmail"), p.email},
            {QStringLiteral("token"), QVariant()},      {QStringLiteral("likes"), i64(0)}};
}

// A comment carries the author's name and address, a server timestamp and zero likes, with no
// nbReplies field at all.
QVariantMap commentOf(const Person &p)
{
    return {{QStringLiteral("author"), p.name}, {QStringLiteral("content"), QStringLiteral("Дика ду")}, {QStringLiteral("authorEmail"), p.email},
            {QStringLiteral("createdAt"), serverTimestamp()}, {QStringLiteral("authorDeviceToken"), QVariant()}, {QStringLiteral("likes"), i64(0)}};
}

// A reply is a comment plus responseToEmail. It always names Zarema, the author of the seeded
// comment it answers.
QVariantMap replyOf(const Person &p)
{
    QVariantMap reply = commentOf(p);
    reply.insert(QStringLiteral("responseToEmail"), kZarema.email);
    return reply;
}

// Takes the map by value and returns the changed copy. Inserting a key that is already present
// replaces its value, so one call overrides a single field of postOf's result.
QVariantMap with(QVariantMap data, const QString &key, const QVariant &value)
{
    data.insert(key, value);
    return data;
}

// Reads likes from the stored back-end copy. A missing field or document gives 0.
qint64 likesOf(const QString &path)
{
    return stored(path).data.value(QStringLiteral("likes")).toLongLong();
}

class ForumRules : public ::testing::Test {
protected:
    // installBackEnd runs once, before the first SetUp, so all tests share one back end. For that
    // reason each test gets fresh paths instead of an empty store.
    static void SetUpTestSuite() { installBackEnd(); }

    // A post of Zarema's with one comment and one reply, each at its own path.
    void SetUp() override
    {
        // The counter is static and never reset: the first test gets post1, the next post2, and so
        // on, so documents left by earlier tests never collide.
        static int n = 0;
        ++n;
        post = kPosts + QStringLiteral("/post%1").arg(n);
        comment = post + QStringLiteral("/answers/c1");
        reply = comment + QStringLiteral("/responses/r1");
        const QVariantMap entry{{QStringLiteral("authorEmail"), kZarema.email}, {QStringLiteral("author"), kZarema.name},
                                {QStringLiteral("content"), QStringLiteral("text")}, {QStringLiteral("likes"), i64(0)},
                                {QStringLiteral("nbComments"), i64(1)}};
        // The seeded counts match the tree: nbComments 1 for the one comment and nbReplies 1 for
        // the one reply. All three entries are Zarema's, so Movsar is never their author.
        seed({{post, entry}, {comment, with(entry, QStringLiteral("nbReplies"), i64(1))}, {reply, entry}});
    }
    // Signing out after each test stops a session from reaching the next test's first step.
    void TearDown() override { signOut(); }

    // kPosts is 26 characters long, so for ".../hattarsh/post3" the call mid(27) skips the slash
    // and gives "post3", the postId that the delete functions take.
    QString postId() const { return post.mid(kPosts.size() + 1); }

    QString post, comment, reply;
};

// One creation attempt: a trace label, which of the three collections to add to, a factory for the
// document, and the expected outcome.
struct CreateCase {
    const char *name;
    const char *collection; // "posts", "answers" or "responses"
    // A factory rather than a map, so postOf and the other builders run only when the loop reaches
    // the case.
    std::function<QVariantMap()> data;
    const char *expected;
};

TEST_F(ForumRules, CreationsCarryTheirAuthorsOwnAddressAndZeroCounts)
{
    // Three accepted cases and thirteen refusals. Each refusal differs from a valid document in
    // who it names, its address, a counter, a client-chosen createdAt or an extra field.
    const CreateCase cases[] = {
        {"own post", "posts", [] { return postOf(kMovsar); }, "ok"},
        {"own comment", "answers", [] { return commentOf(kMovsar); }, "ok"},
        {"own reply", "responses", [] { return replyOf(kMovsar); }, "ok"},
        {"post as someone else", "posts", [] { return postOf(kZarema); }, "permission-denied"},
        {"post as the administrator", "posts", [] { return with(postOf(kMovsar), QStringLiteral("authorEmail"), kAdmin.email); }, "permission-denied"},
        {"post without an address", "posts", [] { return with(postOf(kMovsar), QStringLiteral("authorEmail"), QVariant()); }, "permission-denied"},
        {"post with likes", "posts", [] { return with(postOf(kMovsar), QStringLiteral("likes"), i64(99)); }, "permission-denied"},
        {"post with comments", "posts", [] { return with(postOf(kMovsar), QStringLiteral("nbComments"), i64(5)); }, "permission-denied"},
        {"post with a negative count", "posts", [] { return with(postOf(kMovsar), QStringLiteral("likes"), i64(-1)); }, "permission-denied"},
        {"post dated by the client", "posts",
         [] { return with(postOf(kMovsar), QStringLiteral("createdAt"), QVariant::fromValue(cloud_firestore::Timestamp(1, 0))); }, "permission-denied"},
        {"post with a field of its own", "posts", [] { return with(postOf(kMovsar), QStringLiteral("pinned"), true); }, "permission-denied"},
        {"comment as someone else", "answers", [] { return commentOf(kZarema); }, "permission-denied"},
        {"comment with likes", "answers", [] { return with(commentOf(kMovsar), QStringLiteral("likes"), i64(1)); }, "permission-denied"},
        {"comment with replies", "answers", [] { return with(commentOf(kMovsar), QStringLiteral("nbReplies"), i64(3)); }, "permission-denied"},
        {"reply as someone else", "responses", [] { return replyOf(kAdmin); }, "permission-denied"},
        {"reply with likes", "responses", [] { return with(replyOf(kMovsar), QStringLiteral("likes"), i64(40)); }, "permission-denied"},
    };
    // Movsar stays signed in for all sixteen cases. Only the last check signs out.
    signIn(kMovsar);
    for (const CreateCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Any value other than "posts" or "answers" is treated as the replies under the seeded
        // comment.
        const QString collection = QLatin1String(c.collection) == QLatin1String("posts") ? kPosts
            : QLatin1String(c.collection) == QLatin1String("answers")                     ? post + QStringLiteral("/answers")
                                                                                           : comment + QStringLiteral("/responses");
        // Counting before and after shows that a refused add leaves nothing and an accepted add
        // leaves exactly one document.
        const qsizetype before = storedIn(collection).size();
        // The coroutine lambda gets the path and the freshly built document as by-value
        // parameters, which the coroutine keeps in its own frame while outcome runs it.
        const QString got = outcome([](QString collection, QVariantMap data) -> QCoro::Task<> {
            const auto target = store().collection(collection);
            co_await target.add(std::move(data));
        }(collection, c.data()));
        EXPECT_EQ(got, QLatin1String(c.expected));
        // For example, with 4 documents before, "ok" expects 5 and "permission-denied" expects 4.
        EXPECT_EQ(storedIn(collection).size(), before + (got == QLatin1String("ok") ? 1 : 0));
    }
    // Nobody signed in writes nothing.
    signOut();
    // The same valid post is refused once nobody is signed in.
    EXPECT_EQ(outcome([]() -> QCoro::Task<> {
                  const auto target = store().collection(kPosts);
                  co_await target.add(postOf(kMovsar));
              }()),
              QStringLiteral("permission-denied"));
}

TEST_F(ForumRules, AcceptedPostTakesTheSessionsNameAndTheServersTime)
{
    signIn(kMovsar);
    const auto posts = store().collection(kPosts);
    // The document claims another name, yet the add is accepted. The checks below show that the
    // stored author is the session's name, not the one the document claimed.
    const QString path = run(posts.add(with(postOf(kMovsar), QStringLiteral("author"), QStringLiteral("Somebody famous")))).path();
    const auto written = stored(path);
    EXPECT_EQ(written.data.value(QStringLiteral("author")).toString(), kMovsar.name);
    EXPECT_EQ(written.data.value(QStringLiteral("authorEmail")).toString(), kMovsar.email);
    // createdAt must equal the document's update time in microseconds, which holds when the server
    // filled the timestamp as it wrote the document.
    EXPECT_EQ(backend::documents::timestampMicros(written.data.value(QStringLiteral("createdAt"))), written.updateTime);
}

TEST_F(ForumRules, EachUserLikesAnEntryOnce)
{
    // The same like sequence runs on the post, the comment and the reply. Each starts seeded at 0
    // likes.
    for (const QString *entry : {&post, &comment, &reply}) {
        SCOPED_TRACE(entry->toStdString());
        // A like is a client update that increments likes by the given amount. The lambda reads
        // *entry when it is called, so it always targets the current loop entry.
        const auto like = [&](qint64 by) { return outcome(store().doc(*entry).update({{QStringLiteral("likes"), increment(by)}})); };
        signIn(kMovsar);
        // A user's step must match their own state: -1 is refused without a like of theirs, and +1
        // is refused once they have one.
        EXPECT_EQ(like(-1), QStringLiteral("permission-denied")) << "an unlike without a like";
        EXPECT_EQ(like(1), QStringLiteral("ok"));
        EXPECT_EQ(like(1), QStringLiteral("permission-denied")) << "a second like";
        EXPECT_EQ(likesOf(*entry), 1);
        // signIn switches users without a sign-out first. The author may also like her own entry,
        // once.
        signIn(kZarema); // the author likes too, once
        EXPECT_EQ(like(1), QStringLiteral("ok"));
        EXPECT_EQ(like(1), QStringLiteral("permission-denied"));
        EXPECT_EQ(likesOf(*entry), 2);
        signIn(kMovsar);
        EXPECT_EQ(like(-1), QStringLiteral("ok"));
        EXPECT_EQ(like(-1), QStringLiteral("permission-denied"));
        EXPECT_EQ(like(1), QStringLiteral("ok")) << "liked again after an unlike";
        // The count goes 2 after Zarema's like, 1 after Movsar's unlike, and back to 2 after his
        // new like.
        EXPECT_EQ(likesOf(*entry), 2);
        // A step of two is refused, and the count stays at 2.
        EXPECT_EQ(like(2), QStringLiteral("permission-denied"));
        signOut();
        // With nobody signed in, the like is refused and the count stays as it was.
        EXPECT_EQ(like(1), QStringLiteral("permission-denied"));
        EXPECT_EQ(likesOf(*entry), 2);
    }
}

TEST_F(ForumRules, LikesOfTwoUsersAtOnceBothCount)
{
    // Two likes in flight together, as two clients would send them.
    signIn(kMovsar);
    // Each Caller is copied while its user is signed in, so it keeps that identity after the
    // session moves on.
    const backend::documents::Caller movsar = *backend::documents::DocumentStore::currentCaller();
    signIn(kZarema);
    const backend::documents::Caller zarema = *backend::documents::DocumentStore::currentCaller();
    auto &documents = backend::documents::DocumentStore::shared();
    const QVariantMap plusOne{{QStringLiteral("likes"), backend::documents::FieldValue::increment(qint64(1))}};
    // Both updates go straight to the document store with explicit callers, and both tasks exist
    // before either is run. The expected count of 2 means neither increment was lost.
    QCoro::Task<> first = documents.update(post, plusOne, movsar);
    QCoro::Task<> second = documents.update(post, plusOne, zarema);
    run(std::move(first));
    run(std::move(second));
    EXPECT_EQ(likesOf(post), 2);
}

TEST_F(ForumRules, WhoLikesWhatIsReadByNobody)
{
    signIn(kMovsar);
    // Movsar's like leaves one record in the post's likes collection. That record is counted at
    // the end.
    run(store().doc(post).update({{QStringLiteral("likes"), increment(1)}}));
    // Movsar, Zarema and the administrator are each refused, both when reading the likes
    // collection and when setting a record at their own uid.
    for (const Person *reader : {&kMovsar, &kZarema, &kAdmin}) {
        SCOPED_TRACE(reader->email.toStdString());
        signIn(*reader);
        EXPECT_EQ(outcome([](QString path) -> QCoro::Task<> {
                      const auto likes = store().collection(path);
                      co_await likes.get();
                  }(post + QStringLiteral("/likes"))),
                  QStringLiteral("permission-denied"));
        // Nor can anyone write a mark of their own.
        EXPECT_EQ(outcome(store().doc(post + QStringLiteral("/likes/") + Globals::signedInUser->uid).set({{QStringLiteral("x"), 1}})),
                  QStringLiteral("permission-denied"));
    }
    // Only Movsar's like record is there, so none of the refused sets added one.
    EXPECT_EQ(storedIn(post + QStringLiteral("/likes")).size(), 1);
}

TEST_F(ForumRules, OnlyTheAuthorOrAnAdministratorDeletes)
{
    // The three delete functions all take this same map, which names the seeded reply, comment and
    // post.
    const QVariantMap ids{{QStringLiteral("postId"), postId()}, {QStringLiteral("commentId"), QStringLiteral("c1")},
                          {QStringLiteral("subCommentId"), QStringLiteral("r1")}};
    // Another user, whatever the payload claims, and nobody signed in.
    signIn(kMovsar);
    // Setting the client's admin flag and adding isAdmin and Zarema's address to the payload must
    // change nothing, since Movsar is still the one calling.
    Globals::isAdmin = true; // the client's flag counts for nothing
    QVariantMap claims = ids;
    claims.insert(QStringLiteral("isAdmin"), true);
    claims.insert(QStringLiteral("authorEmail"), kZarema.email);
    for (const char *function : {"deleteSubComment", "deleteComment", "deletePost"})
        EXPECT_EQ(callOutcome(QLatin1String(function), claims), QStringLiteral("permission-denied")) << function;
    // Deleting from the client, reply first, is refused as well, so the whole tree is still there.
    for (const QString *entry : {&reply, &comment, &post})
        EXPECT_EQ(outcome(store().doc(*entry).delete_()), QStringLiteral("permission-denied")) << entry->toStdString();
    signOut();
    // Without a session the call fails as unauthenticated, a different code from a signed-in
    // user's permission-denied.
    EXPECT_EQ(callOutcome(QStringLiteral("deletePost"), ids), QStringLiteral("unauthenticated"));
    EXPECT_TRUE(stored(reply).exists && stored(comment).exists && stored(post).exists);

    // The author deletes the reply and the comment; the administrator the post, with
    // what is under it (the marks of who liked it too).
    signIn(kZarema);
    // Zarema likes the post first, so a likes record exists for deletePost to remove along with
    // the post.
    run(store().doc(post).update({{QStringLiteral("likes"), increment(1)}}));
    // Deletion goes bottom-up: the reply, then the comment, then the post, which the administrator
    // deletes.
    EXPECT_EQ(callOutcome(QStringLiteral("deleteSubComment"), ids), QStringLiteral("ok"));
    EXPECT_FALSE(stored(reply).exists);
    EXPECT_EQ(callOutcome(QStringLiteral("deleteComment"), ids), QStringLiteral("ok"));
    EXPECT_FALSE(stored(comment).exists);
    signIn(kAdmin);
    EXPECT_EQ(callOutcome(QStringLiteral("deletePost"), ids), QStringLiteral("ok"));
    EXPECT_FALSE(stored(post).exists);
    // No likes record survives, so deletePost removes the post's likes collection and not only the
    // post document.
    EXPECT_TRUE(storedIn(post + QStringLiteral("/likes")).isEmpty());
}

TEST_F(ForumRules, APostOverOneMebibyteIsRefusedAndTheRepositoryAnswersFalse)
{
    signIn(kMovsar);
    // The repository writes through the same shared store that the rules check.
    FirestoreRepository repository(store());
    const qsizetype before = storedIn(kPosts).size();
    // 600 × 1024 copies of U+0416, two bytes each in UTF-8, make 1,228,800 bytes, which is more
    // than the 1,048,576 of one mebibyte. addQuestion must answer false, and nothing may be
    // stored.
    EXPECT_FALSE(run(repository.addQuestion(QString(600 * 1024, QChar(0x0416))))); // 1.2 MB of UTF-8
    EXPECT_EQ(storedIn(kPosts).size(), before);
    // 100 × 1024 such characters come to 204,800 bytes, which fits, so the add succeeds and the
    // count rises by one.
    EXPECT_TRUE(run(repository.addQuestion(QString(100 * 1024, QChar(0x0416)))));
    EXPECT_EQ(storedIn(kPosts).size(), before + 1);
}

} // namespace
