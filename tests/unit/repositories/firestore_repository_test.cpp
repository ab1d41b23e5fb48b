// The repository against the embedded store (the real plug-in on a test messenger), and
// against a fake channel where the exact call sent matters.
#include "backend/documents/document_store.h"
#include "backend/documents/document_value.h"
#include "engine/plugin_registry.h"
#include "lib/core/repositories/firestore_repository.h"
#include "plugins/cloud_firestore/cloud_firestore_plugin.h"
#include "tests/support/test_support.h"
#include "tests/unit/repositories/repository_test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using backend::documents::Caller;
using backend::documents::DocumentStore;
using backend::documents::timestampValue;
using cloud_firestore::FirebaseException;
using cloud_firestore::Timestamp;
using repositories_test::RecordedCall;
using repositories_test::RecordingChannel;
using repositories_test::RecordingSnackBarHost;
using testing_support::run;
using testing_support::waitUntil;

namespace {

// The caller the store's rules judge each request by. The provider lambda reads it when a request
// arrives, and nullopt means nobody is signed in. It is kept apart from Globals::signedInUser so a
// test can make the app and the store disagree about who is signed in.
std::optional<Caller> g_session;

// The default signed-in user, with a uid, a display name, an email and an empty fourth field.
const SignedInUser kAna{QStringLiteral("u1"), QStringLiteral("Ana"), QStringLiteral("ana@x.org"), QString()};

// Wraps a number as a 64-bit integer variant, so that seeded counters are not stored as plain int.
QVariant i64(qint64 v)
{
    return QVariant::fromValue(v);
}

// The signed-in user as the app and as the store see it.
void signIn(const SignedInUser &user, bool isAdmin = false)
{
    // Both sides are set together, so the repository's fields and the rules' caller describe the
    // same person.
    Globals::signedInUser = user;
    g_session = Caller(user.uid, user.email, user.displayName, isAdmin);
}

// Clears both the app's user and the store session.
void signOut()
{
    Globals::signedInUser.reset();
    g_session.reset();
}

// Runs the real Firestore plugin, registered on a test messenger, against a SQLite document store
// in a temporary directory. Members are built in declaration order: dir before store, which takes
// its file path from dir, and messenger before registry and firestore, which hold its address.
class StoreTest : public ::testing::Test {
protected:
    StoreTest()
    {
        // Registering the plugin makes method calls sent on the messenger reach this store.
        plugins::FirestorePlugin::registerWithStore(registry.registrarForPlugin(QStringLiteral("FirestorePlugin")), &store);
        // The provider is static and is asked on every request. Later signIn or signOut calls
        // inside a test therefore change whom the rules see.
        DocumentStore::setCallerProvider([] { return g_session; });
        signIn(kAna);
    }
    ~StoreTest() override
    {
        // Resetting the static provider keeps it from reading g_session for a fixture that is
        // already gone.
        DocumentStore::setCallerProvider({});
        signOut();
    }

    // seed writes straight into the store without a caller. stored and storedIn read as
    // Caller::server(), so the checks see the contents whoever is signed in.
    void seed(QList<std::pair<QString, QVariantMap>> docs) { run(store.bulkInsert(std::move(docs))); }
    backend::documents::DocumentSnapshot stored(const QString &path) { return run(store.get(path, Caller::server())); }
    QList<backend::documents::DocumentSnapshot> storedIn(const QString &collection)
    {
        // A query with only the collection set lists every document in that collection.
        backend::documents::Query query;
        query.collection = collection;
        return run(store.query(query, Caller::server())).documents;
    }

    QTemporaryDir dir;
    DocumentStore store{dir.filePath(QStringLiteral("documents.sqlite"))};
    engine::BinaryMessenger messenger;
    engine::BasicPluginRegistry registry{&messenger, nullptr};
    cloud_firestore::FirebaseFirestore firestore{&messenger};
    FirestoreRepository repository{firestore};
    RecordingSnackBarHost snackBars;
};

// ---- writes landing in the store ----

TEST_F(StoreTest, PostLandsWithItsFields)
{
    // addQuestion gives true once the post is written.
    EXPECT_TRUE(run(repository.addQuestion(QStringLiteral("Хьо мичахь ву?"))));

    // Posts land under the language and forum collection path. The language field repeats that
    // language.
    const auto posts = storedIn(QStringLiteral("questions/chechen/hattarsh"));
    ASSERT_EQ(posts.size(), 1);
    const QVariantMap &post = posts[0].data;
    EXPECT_EQ(post.value(QStringLiteral("author")).toString(), QStringLiteral("Ana"));
    EXPECT_EQ(post.value(QStringLiteral("content")).toString(), QStringLiteral("Хьо мичахь ву?"));
    EXPECT_EQ(post.value(QStringLiteral("language")).toString(), QStringLiteral("chechen"));
    EXPECT_EQ(post.value(QStringLiteral("authorEmail")).toString(), QStringLiteral("ana@x.org"));
    EXPECT_EQ(post.value(QStringLiteral("nbComments")).toLongLong(), 0);
    EXPECT_EQ(post.value(QStringLiteral("likes")).toLongLong(), 0);
    // The token is stored as null, and createdAt arrives as a real timestamp rather than a
    // placeholder.
    EXPECT_TRUE(post.value(QStringLiteral("token")).isNull());
    EXPECT_TRUE(backend::documents::isTimestamp(post.value(QStringLiteral("createdAt"))));
    EXPECT_TRUE(snackBars.errors.isEmpty());
}

TEST_F(StoreTest, RefusedPostGivesFalseAndShowsNothing)
{
    // Signed out, the rules refuse the post. addQuestion answers false and, unlike comments, shows
    // no message.
    signOut();
    EXPECT_FALSE(run(repository.addQuestion(QStringLiteral("x"))));
    EXPECT_TRUE(storedIn(QStringLiteral("questions/chechen/hattarsh")).isEmpty());
    EXPECT_TRUE(snackBars.errors.isEmpty());
}

TEST_F(StoreTest, CommentAndReplyLandAndComeBackAsRecords)
{
    seed({{QStringLiteral("questions/chechen/hattarsh/p1"), {{QStringLiteral("content"), QStringLiteral("post")}}}});
    // Taken before the write, so the store-set createdAt can be checked as not earlier.
    const Timestamp before = Timestamp::now();

    const std::optional<Comment> comment = run(repository.addCommentToQuestion(QStringLiteral("p1"), QStringLiteral("Ва Iалейкум")));
    ASSERT_TRUE(comment);
    EXPECT_EQ(comment->author, QStringLiteral("Ana"));
    EXPECT_EQ(comment->content, QStringLiteral("Ва Iалейкум"));
    EXPECT_EQ(comment->parentId, QStringLiteral("p1"));
    EXPECT_EQ(comment->nbReplies, 0);
    EXPECT_EQ(comment->authorEmail, QStringLiteral("ana@x.org"));
    EXPECT_FALSE(comment->replies);
    EXPECT_FALSE(comment->parentCommentId);
    ASSERT_TRUE(comment->createdAt);
    EXPECT_GE(*comment->createdAt, before);

    // The comment id comes from the store, so the document is found through the returned record.
    const auto storedComment = stored(QStringLiteral("questions/chechen/hattarsh/p1/answers/") + comment->id);
    ASSERT_TRUE(storedComment.exists);
    EXPECT_EQ(storedComment.data.value(QStringLiteral("content")).toString(), QStringLiteral("Ва Iалейкум"));
    EXPECT_EQ(storedComment.data.value(QStringLiteral("authorEmail")).toString(), QStringLiteral("ana@x.org"));
    EXPECT_TRUE(backend::documents::isTimestamp(storedComment.data.value(QStringLiteral("createdAt"))));

    // The fourth argument is the address being replied to and is stored as responseToEmail.
    const std::optional<Comment> reply = run(repository.addResponseToComment(QStringLiteral("p1"), comment->id, QStringLiteral("Баркалла"),
                                                                             QStringLiteral("zara@x.org")));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->parentId, QStringLiteral("p1"));
    // The reply record links back to the comment id returned above.
    EXPECT_EQ(reply->parentCommentId, comment->id);
    EXPECT_EQ(reply->content, QStringLiteral("Баркалла"));
    const auto storedReply = stored(QStringLiteral("questions/chechen/hattarsh/p1/answers/%1/responses/%2").arg(comment->id, reply->id));
    ASSERT_TRUE(storedReply.exists);
    EXPECT_EQ(storedReply.data.value(QStringLiteral("responseToEmail")).toString(), QStringLiteral("zara@x.org"));
    EXPECT_EQ(storedReply.data.value(QStringLiteral("likes")).toLongLong(), 0);
    EXPECT_TRUE(snackBars.errors.isEmpty());
}

TEST_F(StoreTest, RefusedCommentAndReplyShowTheErrorAndGiveNothing)
{
    // Each refused write yields nothing and shows the generic error once, giving two identical
    // messages in total.
    signOut();
    EXPECT_FALSE(run(repository.addCommentToQuestion(QStringLiteral("p1"), QStringLiteral("x"))));
    EXPECT_FALSE(run(repository.addResponseToComment(QStringLiteral("p1"), QStringLiteral("c1"), QStringLiteral("x"), QStringLiteral("z@x.org"))));
    EXPECT_EQ(snackBars.errors, QStringList({QStringLiteral("An error have occured"), QStringLiteral("An error have occured")}));
}

TEST_F(StoreTest, CommentOnABadPostIdGivesNothingAndWritesNothing)
{
    // A post id holding slashes, or a comment id of "..", would point the path at another level.
    // Neither call writes anything or shows a message.
    EXPECT_FALSE(run(repository.addCommentToQuestion(QStringLiteral("p1/answers/c1"), QStringLiteral("x"))));
    EXPECT_FALSE(run(repository.addResponseToComment(QStringLiteral("p1"), QStringLiteral(".."), QStringLiteral("x"), QString())));
    EXPECT_TRUE(storedIn(QStringLiteral("questions/chechen/hattarsh/p1/answers")).isEmpty());
    EXPECT_TRUE(snackBars.errors.isEmpty());
}

TEST_F(StoreTest, ReportsLand)
{
    // Reporting a post: commentId stays null and isReviewed starts false.
    run(repository.setReportCommentOrQuestion(QStringLiteral("bad words"), QStringLiteral("chechen"), QStringLiteral("p1")));
    run(repository.reportUser(QStringLiteral("troll@x.org")));

    const auto forum = storedIn(QStringLiteral("reports/forum/reports"));
    ASSERT_EQ(forum.size(), 1);
    EXPECT_EQ(forum[0].data.value(QStringLiteral("questionId")).toString(), QStringLiteral("p1"));
    EXPECT_EQ(forum[0].data.value(QStringLiteral("content")).toString(), QStringLiteral("bad words"));
    EXPECT_EQ(forum[0].data.value(QStringLiteral("language")).toString(), QStringLiteral("chechen"));
    EXPECT_EQ(forum[0].data.value(QStringLiteral("isReviewed")).toBool(), false);
    EXPECT_TRUE(forum[0].data.value(QStringLiteral("commentId")).isNull());
    EXPECT_TRUE(backend::documents::isTimestamp(forum[0].data.value(QStringLiteral("date"))));
    const auto users = storedIn(QStringLiteral("reports/users/reports"));
    ASSERT_EQ(users.size(), 1);
    EXPECT_EQ(users[0].data.value(QStringLiteral("userEmail")).toString(), QStringLiteral("troll@x.org"));
    EXPECT_TRUE(snackBars.errors.isEmpty());
}

TEST_F(StoreTest, RefusedReportsShowNotAllowed)
{
    // A refused report shows the not-allowed message instead of the generic error, and nothing
    // lands.
    signOut();
    run(repository.setReportCommentOrQuestion(QStringLiteral("bad words"), QStringLiteral("chechen"), QStringLiteral("p1")));
    run(repository.reportUser(QStringLiteral("troll@x.org")));
    EXPECT_EQ(snackBars.errors, QStringList({QStringLiteral("You're not allowed to do this action"), QStringLiteral("You're not allowed to do this action")}));
    EXPECT_TRUE(storedIn(QStringLiteral("reports/forum/reports")).isEmpty());
}

TEST_F(StoreTest, OverlappingLikeChangesOfOneUserCountOnce)
{
    // Trace from 3 likes: like gives 4; the second like by the same user is refused, leaving 4;
    // unlike gives 3; like again gives 4. The rules accept only one like per user at a time.
    seed({{QStringLiteral("questions/chechen/hattarsh/p1"), {{QStringLiteral("content"), QStringLiteral("post")}, {QStringLiteral("likes"), i64(3)}}}});
    // Sent together, reaching the store in this order: like, like again, unlike, like.
    std::vector<QCoro::Task<>> changes;
    changes.push_back(repository.incrementLikesOfQuestion(QStringLiteral("p1")));
    changes.push_back(repository.incrementLikesOfQuestion(QStringLiteral("p1")));
    changes.push_back(repository.decrementLikesOfQuestion(QStringLiteral("p1")));
    changes.push_back(repository.incrementLikesOfQuestion(QStringLiteral("p1")));
    QStringList outcomes;
    // Each task is awaited in turn. A refusal surfaces as a FirebaseException whose code is
    // recorded.
    for (auto &change : changes) {
        try {
            run(std::move(change));
            outcomes << QStringLiteral("ok");
        } catch (const FirebaseException &e) {
            outcomes << e.code();
        }
    }
    EXPECT_EQ(outcomes, (QStringList{QStringLiteral("ok"), QStringLiteral("permission-denied"), QStringLiteral("ok"), QStringLiteral("ok")}));
    EXPECT_EQ(stored(QStringLiteral("questions/chechen/hattarsh/p1")).data.value(QStringLiteral("likes")).toLongLong(), 4);
}

TEST_F(StoreTest, LikeOfAMissingPostFails)
{
    // Both update calls throw when the post document does not exist.
    EXPECT_THROW(run(repository.incrementLikesOfQuestion(QStringLiteral("gone"))), FirebaseException);
    EXPECT_THROW(run(repository.decrementLikesOfQuestion(QStringLiteral("gone"))), FirebaseException);
}

TEST_F(StoreTest, CleaningProposalCompletesAtOnceAndLandsLater)
{
    QCoro::Task<> task = repository.setNewClean(QStringLiteral("машина"), QStringLiteral("бошхап"));
    // The proposal task is already finished when returned, so the document is polled for until it
    // appears.
    EXPECT_TRUE(task.isReady());
    ASSERT_TRUE(waitUntil([&] { return !storedIn(QStringLiteral("cleanings")).isEmpty(); }));
    const QVariantMap cleaning = storedIn(QStringLiteral("cleanings"))[0].data;
    EXPECT_EQ(cleaning.value(QStringLiteral("russian")).toString(), QStringLiteral("машина"));
    EXPECT_EQ(cleaning.value(QStringLiteral("chechen")).toString(), QStringLiteral("бошхап"));
    EXPECT_EQ(cleaning.value(QStringLiteral("isReviewed")).toBool(), false);
    EXPECT_TRUE(backend::documents::isTimestamp(cleaning.value(QStringLiteral("date"))));
}

// The administrator's decisions: each completes at once and then changes the store.
struct Decision {
    // operation is a repository member taking the document id. An empty flag means the operation
    // deletes the document.
    const char *name;
    QCoro::Task<> (FirestoreRepository::*operation)(QString);
    const char *collection;
    // Empty: the document goes.
    const char *flag;
};

class DecisionTest : public StoreTest, public ::testing::WithParamInterface<Decision> {};

TEST_P(DecisionTest, LandsForAnAdministratorAndIsDroppedSilentlyOtherwise)
{
    const Decision &d = GetParam();
    // Each case acts on one seeded document, d1, in its own collection, with both flags false.
    const QString path = QString::fromLatin1(d.collection) + QStringLiteral("/d1");
    seed({{path, {{QStringLiteral("isReviewed"), false}, {QStringLiteral("isApproved"), false}}}});

    // An ordinary user is refused by the rules: nothing changes, nothing is shown.
    QCoro::Task<> refused = (repository.*d.operation)(QStringLiteral("d1"));
    // The task is finished even though the rules refuse the write, and the refusal is not shown.
    EXPECT_TRUE(refused.isReady());
    // A later call on the same channel: the refused write is behind it. Waiting work is not
    // readable by an ordinary user either, so the read's own refusal is expected.
    try {
        run(firestore.doc(path).get());
    } catch (const cloud_firestore::FirebaseException &) {
    }
    // Checked through the server read: the document and its flags are unchanged.
    EXPECT_TRUE(stored(path).exists);
    EXPECT_FALSE(stored(path).data.value(QStringLiteral("isReviewed")).toBool());
    EXPECT_FALSE(stored(path).data.value(QStringLiteral("isApproved")).toBool());

    // The same user again, now flagged as an administrator in the store session.
    signIn(kAna, true);
    QCoro::Task<> accepted = (repository.*d.operation)(QStringLiteral("d1"));
    EXPECT_TRUE(accepted.isReady());
    // Deleting cases wait for the document to go. Flagging cases wait for their flag to turn true.
    if (QByteArray(d.flag).isEmpty())
        EXPECT_TRUE(waitUntil([&] { return !stored(path).exists; }));
    else
        EXPECT_TRUE(waitUntil([&] { return stored(path).data.value(QString::fromLatin1(d.flag)).toBool(); }));
    EXPECT_TRUE(snackBars.errors.isEmpty());
}

// Two decisions each for cleanings and poems: one sets a flag, one deletes the document.
INSTANTIATE_TEST_SUITE_P(Decisions, DecisionTest,
                         ::testing::Values(Decision{"CleanReviewed", &FirestoreRepository::setCleanReviewed, "cleanings", "isReviewed"},
                                           Decision{"CleanDeleted", &FirestoreRepository::deleteClean, "cleanings", ""},
                                           Decision{"PoemAccepted", &FirestoreRepository::acceptPoemSubmission, "poems", "isApproved"},
                                           Decision{"PoemDeleted", &FirestoreRepository::deletePoemSubmission, "poems", ""}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- reads ----

TEST_F(StoreTest, FavouritesTakeTheKnownDocumentsOnly)
{
    // Only documents with known category names are read; "other" is ignored. Each known document
    // becomes a one-element list holding its ids.
    seed({{QStringLiteral("users/ana@x.org/favourites/tarkun"), {{QStringLiteral("ids"), QVariantList{QStringLiteral("7"), QStringLiteral("9")}}}},
          {QStringLiteral("users/ana@x.org/favourites/poems"), {{QStringLiteral("ids"), QVariantList{QStringLiteral("p3")}}}},
          {QStringLiteral("users/ana@x.org/favourites/other"), {{QStringLiteral("ids"), QVariantList{QStringLiteral("x")}}}}});

    const UserFavourites favourites = run(repository.getUserFavourites());
    EXPECT_TRUE(favourites.expressions.isEmpty());
    EXPECT_TRUE(favourites.dunhaverWords.isEmpty());
    EXPECT_TRUE(favourites.proverbs.isEmpty());
    EXPECT_TRUE(favourites.customWords.isEmpty());
    EXPECT_EQ(favourites.tarkunWords, QList<FavouritesCategory>{FavouritesCategory({QStringLiteral("7"), QStringLiteral("9")})});
    EXPECT_EQ(favourites.poems, QList<FavouritesCategory>{FavouritesCategory({QStringLiteral("p3")})});
}

TEST_F(StoreTest, FavouritesWithoutDocumentsOrAddressAreEmpty)
{
    // With no favourites documents, the result equals the empty value.
    EXPECT_EQ(run(repository.getUserFavourites()), UserFavourites::empty());
    seed({{QStringLiteral("users/ana@x.org/favourites/tarkun"), {{QStringLiteral("ids"), QVariantList{QStringLiteral("7")}}}}});
    // The same user without an email: favourites are empty even though a document now exists,
    // because the favourites path is built from the email.
    Globals::signedInUser = SignedInUser{QStringLiteral("u1"), QStringLiteral("Ana"), QString(), QString()};
    EXPECT_EQ(run(repository.getUserFavourites()), UserFavourites::empty());
}

TEST_F(StoreTest, MalformedFavouritesFail)
{
    // ids must be a list. A string there makes the whole read fail with FavouritesFormatException.
    seed({{QStringLiteral("users/ana@x.org/favourites/proverbs"), {{QStringLiteral("ids"), QStringLiteral("not a list")}}}});
    EXPECT_THROW(run(repository.getUserFavourites()), FavouritesFormatException);
}

TEST_F(StoreTest, FavouritesOfAnotherAddressAreRefused)
{
    // The session is Zara's while the app still holds Ana: the rules refuse the read.
    g_session = Caller(QStringLiteral("u2"), QStringLiteral("zara@x.org"), QStringLiteral("Zara"));
    try {
        run(repository.getUserFavourites());
        ADD_FAILURE() << "the read was not refused";
    } catch (const FirebaseException &e) {
        // The refusal reaches the caller as an exception with the permission-denied code instead
        // of an empty result.
        EXPECT_EQ(e.code(), QStringLiteral("permission-denied"));
    }
}

TEST_F(StoreTest, LastForumChange)
{
    // A missing document throws, and so does a text timestamp. A real timestamp comes back to the
    // microsecond.
    EXPECT_THROW(run(repository.getLastChangesInForum()), FirebaseException);
    seed({{QStringLiteral("lastlyAddedQuestions/chechen"), {{QStringLiteral("timestamp"), QStringLiteral("yesterday")}}}});
    EXPECT_THROW(run(repository.getLastChangesInForum()), FirebaseException);
    seed({{QStringLiteral("lastlyAddedQuestions/chechen"), {{QStringLiteral("timestamp"), timestampValue(1765800000123456LL)}}}});
    EXPECT_EQ(run(repository.getLastChangesInForum()), Timestamp::fromMicrosecondsSinceEpoch(1765800000123456LL));
}

// document is seeded only when exists is set. poems, comments and questions are the expected
// counters, and fails expects a format exception.
struct StatsCase {
    const char *name;
    QVariantMap document; // empty: no document
    bool exists;
    qint64 poems, comments, questions;
    bool fails;
};

class UserStatsTest : public StoreTest, public ::testing::WithParamInterface<StatsCase> {};

TEST_P(UserStatsTest, ReadsTheCounters)
{
    const StatsCase &c = GetParam();
    if (c.exists)
        seed({{QStringLiteral("users/zara@x.org"), c.document}});
    // A failing case expects the format exception and checks nothing further.
    if (c.fails) {
        EXPECT_THROW(run(repository.getUserStats(QStringLiteral("zara@x.org"))), UserStatsFormatException);
        return;
    }
    const std::optional<UserStats> stats = run(repository.getUserStats(QStringLiteral("zara@x.org")));
    // A result exists exactly when a document was seeded.
    ASSERT_EQ(stats.has_value(), c.exists);
    if (stats) {
        EXPECT_EQ(stats->nbPoems, c.poems);
        EXPECT_EQ(stats->nbComments, c.comments);
        EXPECT_EQ(stats->nbQuestions, c.questions);
    }
}

// Absent counters read as 0. memberSince, premium and lastChangeOfName are type-checked but not
// returned; a null lastChangeOfName passes. A fractional or textual counter fails.
INSTANTIATE_TEST_SUITE_P(
    Documents, UserStatsTest,
    ::testing::Values(
        StatsCase{"NoDocument", {}, false, 0, 0, 0, false},
        StatsCase{"NoCounters", {{QStringLiteral("username"), QStringLiteral("Zara")}}, true, 0, 0, 0, false},
        StatsCase{"AllCounters",
                  {{QStringLiteral("nbPoems"), i64(2)}, {QStringLiteral("nbComments"), i64(14)}, {QStringLiteral("nbQuestions"), i64(5)},
                   {QStringLiteral("memberSince"), timestampValue(1700000000000000LL)}, {QStringLiteral("premium"), false},
                   {QStringLiteral("lastChangeOfName"), QVariant()}},
                  true, 2, 14, 5, false},
        StatsCase{"CounterNotWhole", {{QStringLiteral("nbPoems"), 2.5}}, true, 0, 0, 0, true},
        StatsCase{"CounterAsText", {{QStringLiteral("nbComments"), QStringLiteral("3")}}, true, 0, 0, 0, true},
        StatsCase{"MemberSinceNotTime", {{QStringLiteral("memberSince"), QStringLiteral("2020")}}, true, 0, 0, 0, true},
        StatsCase{"PremiumNotBool", {{QStringLiteral("premium"), i64(1)}}, true, 0, 0, 0, true},
        StatsCase{"LastChangeNotTime", {{QStringLiteral("lastChangeOfName"), i64(5)}}, true, 0, 0, 0, true}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- the exact calls sent ----

class ChannelTest : public ::testing::Test {
protected:
    // No plugin is registered here. The recording channel answers the messenger instead, and no
    // store session exists.
    ChannelTest() { signIn(kAna); }
    ~ChannelTest() override { signOut(); }

    engine::BinaryMessenger messenger;
    RecordingChannel channel{&messenger};
    cloud_firestore::FirebaseFirestore firestore{&messenger};
    FirestoreRepository repository{firestore};
    RecordingSnackBarHost snackBars;
};

QVariant serverTime()
{
    // The server-time sentinel, expected as a field value the way the repository sends it.
    return cloud_firestore::FieldValue::serverTimestamp();
}

// user is set into Globals only. method is the channel method expected. deviceTimeFields are
// filled from the device clock, checked against a time window and then removed before data is
// compared.
struct SentCase {
    const char *name;
    std::optional<SignedInUser> user;
    std::function<QCoro::Task<>(FirestoreRepository &)> operation;
    const char *method;
    QString collection; // the path's parent
    QVariantMap data;   // device time fields are checked apart
    QStringList deviceTimeFields;
};

// A signed-in user with neither a display name nor an email.
const SignedInUser kNoNameNoEmail{QStringLiteral("u3"), QString(), QString(), QString()};

// Drops a task's result so that every operation fits the same std::function returning Task<>.
QCoro::Task<> ignore(QCoro::Task<bool> task)
{
    co_await std::move(task);
}

QCoro::Task<> ignore(QCoro::Task<std::optional<Comment>> task)
{
    co_await std::move(task);
}

QVariantMap postFields(const QString &author, const QString &email)
{
    // For posts, author and authorEmail are always text; a user without them gets "Unknown" and
    // the placeholder address.
    return {{QStringLiteral("author"), author},           {QStringLiteral("createdAt"), serverTime()},
            {QStringLiteral("content"), QStringLiteral("q")}, {QStringLiteral("nbComments"), i64(0)},
            {QStringLiteral("language"), QStringLiteral("chechen")}, {QStringLiteral("authorEmail"), email},
            {QStringLiteral("token"), QVariant()},        {QStringLiteral("likes"), i64(0)}};
}

// Taken as variants, so a user without a name or email can be expected as null rather than a
// substitute.
QVariantMap commentFields(const QVariant &author, const QVariant &email)
{
    return {{QStringLiteral("author"), author},           {QStringLiteral("content"), QStringLiteral("c")},
            {QStringLiteral("authorEmail"), email},       {QStringLiteral("createdAt"), serverTime()},
            {QStringLiteral("authorDeviceToken"), QVariant()}, {QStringLiteral("likes"), i64(0)}};
}

QVariantMap replyFields(const QVariant &author, const QVariant &email)
{
    // A reply sends the comment fields plus the address replied to.
    QVariantMap m = commentFields(author, email);
    m.insert(QStringLiteral("responseToEmail"), QStringLiteral("zara@x.org"));
    return m;
}

QVariantMap reportFields(const QString &email, const QString &content)
{
    // commentId, parentId and deviceToken are null. The report's date is filled from the device
    // and is therefore not in this map.
    return {{QStringLiteral("commentId"), QVariant()}, {QStringLiteral("parentId"), QVariant()}, {QStringLiteral("questionId"), QStringLiteral("p1")},
            {QStringLiteral("language"), QStringLiteral("chechen")}, {QStringLiteral("content"), content},
            {QStringLiteral("authorEmail"), email}, {QStringLiteral("isReviewed"), false}, {QStringLiteral("deviceToken"), QVariant()}};
}

QVariantMap cleaningFields(const QString &email)
{
    // Unlike reports, the cleaning's date is the server-time sentinel.
    return {{QStringLiteral("russian"), QStringLiteral("ru")}, {QStringLiteral("isReviewed"), false}, {QStringLiteral("chechen"), QStringLiteral("ce")},
            {QStringLiteral("authorEmail"), email}, {QStringLiteral("deviceToken"), QVariant()}, {QStringLiteral("date"), serverTime()}};
}

// The address sent in place of a missing email for posts, reports and cleanings, but not for
// comments or replies.
const QString kPlaceholder = FirestoreRepository::kPlaceholderEmail;

std::vector<SentCase> sentCases()
{
    const auto post = [](FirestoreRepository &r) { return ignore(r.addQuestion(QStringLiteral("q"))); };
    const auto comment = [](FirestoreRepository &r) { return ignore(r.addCommentToQuestion(QStringLiteral("p1"), QStringLiteral("c"))); };
    const auto reply = [](FirestoreRepository &r) {
        return ignore(r.addResponseToComment(QStringLiteral("p1"), QStringLiteral("c1"), QStringLiteral("c"), QStringLiteral("zara@x.org")));
    };
    const auto report = [](FirestoreRepository &r) { return r.setReportCommentOrQuestion(QStringLiteral("bad"), QStringLiteral("chechen"), QStringLiteral("p1")); };
    const auto reportNoText = [](FirestoreRepository &r) { return r.setReportCommentOrQuestion(QString(), QStringLiteral("chechen"), QStringLiteral("p1")); };
    const auto clean = [](FirestoreRepository &r) { return r.setNewClean(QStringLiteral("ru"), QStringLiteral("ce")); };
    const QString posts = QStringLiteral("questions/chechen/hattarsh");
    const QString answers = posts + QStringLiteral("/p1/answers");
    const QString responses = answers + QStringLiteral("/c1/responses");
    const QVariantMap like{{QStringLiteral("likes"), cloud_firestore::FieldValue::increment(1)}};
    const QVariantMap unlike{{QStringLiteral("likes"), cloud_firestore::FieldValue::increment(-1)}};
    // Posts are sent with set to a new id, so only the path's parent is known. Adds go to the
    // collection, while updates and deletes name the document. A report without text sends an
    // empty string, not null.
    return {
        {"Post", kAna, post, "DocumentReference#set", posts, postFields(QStringLiteral("Ana"), QStringLiteral("ana@x.org")), {}},
        {"PostWithoutNameOrAddress", kNoNameNoEmail, post, "DocumentReference#set", posts, postFields(QStringLiteral("Unknown"), kPlaceholder), {}},
        {"PostSignedOut", std::nullopt, post, "DocumentReference#set", posts, postFields(QStringLiteral("Unknown"), kPlaceholder), {}},
        {"Comment", kAna, comment, "CollectionReference#add", answers, commentFields(QStringLiteral("Ana"), QStringLiteral("ana@x.org")), {}},
        {"CommentWithoutNameOrAddress", kNoNameNoEmail, comment, "CollectionReference#add", answers, commentFields(QVariant(), QVariant()), {}},
        {"Reply", kAna, reply, "CollectionReference#add", responses, replyFields(QStringLiteral("Ana"), QStringLiteral("ana@x.org")), {}},
        {"ReplyWithoutNameOrAddress", kNoNameNoEmail, reply, "CollectionReference#add", responses, replyFields(QVariant(), QVariant()), {}},
        {"PostReport", kAna, report, "CollectionReference#add", QStringLiteral("reports/forum/reports"),
         reportFields(QStringLiteral("ana@x.org"), QStringLiteral("bad")), {QStringLiteral("date")}},
        {"PostReportWithoutAddressOrText", kNoNameNoEmail, reportNoText, "CollectionReference#add", QStringLiteral("reports/forum/reports"),
         reportFields(kPlaceholder, QString(QLatin1String(""))), {QStringLiteral("date")}},
        {"UserReport", kAna, [](FirestoreRepository &r) { return r.reportUser(QStringLiteral("troll@x.org")); }, "CollectionReference#add",
         QStringLiteral("reports/users/reports"), {{QStringLiteral("userEmail"), QStringLiteral("troll@x.org")}}, {}},
        {"Cleaning", kAna, clean, "CollectionReference#add", QStringLiteral("cleanings"), cleaningFields(QStringLiteral("ana@x.org")), {}},
        {"CleaningWithoutAddress", kNoNameNoEmail, clean, "CollectionReference#add", QStringLiteral("cleanings"), cleaningFields(kPlaceholder), {}},
        {"Like", kAna, [](FirestoreRepository &r) { return r.incrementLikesOfQuestion(QStringLiteral("p1")); }, "DocumentReference#update",
         posts + QStringLiteral("/p1"), like, {}},
        {"Unlike", kAna, [](FirestoreRepository &r) { return r.decrementLikesOfQuestion(QStringLiteral("p1")); }, "DocumentReference#update",
         posts + QStringLiteral("/p1"), unlike, {}},
        {"CleanReviewed", kAna, [](FirestoreRepository &r) { return r.setCleanReviewed(QStringLiteral("k1")); }, "DocumentReference#update",
         QStringLiteral("cleanings/k1"), {{QStringLiteral("isReviewed"), true}}, {}},
        {"CleanDeleted", kAna, [](FirestoreRepository &r) { return r.deleteClean(QStringLiteral("k1")); }, "DocumentReference#delete",
         QStringLiteral("cleanings/k1"), {}, {}},
        {"PoemAccepted", kAna, [](FirestoreRepository &r) { return r.acceptPoemSubmission(QStringLiteral("m1")); }, "DocumentReference#update",
         QStringLiteral("poems/m1"), {{QStringLiteral("isApproved"), true}}, {}},
        {"PoemDeleted", kAna, [](FirestoreRepository &r) { return r.deletePoemSubmission(QStringLiteral("m1")); }, "DocumentReference#delete",
         QStringLiteral("poems/m1"), {}, {}},
    };
}

class SentTest : public ChannelTest, public ::testing::WithParamInterface<SentCase> {};

TEST_P(SentTest, SendsThePathAndFields)
{
    const SentCase &c = GetParam();
    // Only the app's user changes here. No store judges the call, so no session is needed.
    Globals::signedInUser = c.user;
    const Timestamp before = Timestamp::now();
    run(c.operation(repository));
    // Some operations finish before they send, so the test waits for the channel to record a call.
    ASSERT_TRUE(waitUntil([&] { return !channel.calls.isEmpty(); }));
    const Timestamp after = Timestamp::now();

    ASSERT_EQ(channel.calls.size(), 1);
    const RecordedCall &call = channel.calls[0];
    EXPECT_EQ(call.method, QString::fromLatin1(c.method));
    const QString path = call.arguments.value(QStringLiteral("path")).toString();
    // A set path ends in the generated id; section(0, -2) drops that last segment.
    if (call.method == QLatin1String("DocumentReference#set"))
        EXPECT_EQ(path.section(QLatin1Char('/'), 0, -2), c.collection) << path.toStdString();
    else
        EXPECT_EQ(path, c.collection);

    // The arguments are decoded from the channel encoding, so they compare as plain values.
    QVariantMap data = cloud_firestore::decodeValue(call.arguments.value(QStringLiteral("data"))).toMap();
    for (const QString &field : c.deviceTimeFields) {
        const QVariant time = data.take(field);
        ASSERT_EQ(time.metaType(), QMetaType::fromType<Timestamp>()) << field.toStdString();
        EXPECT_GE(time.value<Timestamp>(), before);
        EXPECT_LE(time.value<Timestamp>(), after);
    }
    // The expected map goes through the same encode and decode round trip, so sentinels and
    // integers take the form the sent data has.
    const QVariantMap expected = cloud_firestore::decodeValue(cloud_firestore::encodeValue(c.data)).toMap();
    EXPECT_EQ(data.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        EXPECT_EQ(data.value(it.key()), it.value()) << it.key().toStdString();
        // Nullness is checked on its own next to equality, so a field expected null and one
        // expected as an empty string are told apart.
        EXPECT_EQ(data.value(it.key()).isNull(), it.value().isNull()) << it.key().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Writes, SentTest, ::testing::ValuesIn(sentCases()), [](const auto &info) { return std::string(info.param.name); });

TEST_F(ChannelTest, CommentRecordOfAUserWithoutNameOrAddress)
{
    Globals::signedInUser = kNoNameNoEmail;
    const std::optional<Comment> comment = run(repository.addCommentToQuestion(QStringLiteral("p1"), QStringLiteral("c")));
    ASSERT_TRUE(comment);
    // The record takes its id from the recording channel's answer to the add call. Author and
    // email stay absent instead of using substitutes.
    EXPECT_EQ(comment->id, QStringLiteral("new1"));
    EXPECT_FALSE(comment->author);
    EXPECT_FALSE(comment->authorEmail);
}

// Store errors other than a refusal: reports drop them, comments give nothing silently.
TEST_F(ChannelTest, OtherStoreErrorsShowNothing)
{
    // Every call is answered with this error code. All four calls are sent, yet none shows a
    // message: the comment and the post just yield nothing.
    channel.failWith = QStringLiteral("unavailable");
    run(repository.setReportCommentOrQuestion(QStringLiteral("bad"), QStringLiteral("chechen"), QStringLiteral("p1")));
    run(repository.reportUser(QStringLiteral("troll@x.org")));
    EXPECT_FALSE(run(repository.addCommentToQuestion(QStringLiteral("p1"), QStringLiteral("c"))));
    EXPECT_FALSE(run(repository.addQuestion(QStringLiteral("q"))));
    EXPECT_EQ(channel.calls.size(), 4);
    EXPECT_TRUE(snackBars.errors.isEmpty());
}

TEST_F(ChannelTest, FavouritesAreNotReadWithoutAnAddress)
{
    signOut();
    // Signed out, there is no email to build the path from, so the empty result comes back without
    // any call.
    EXPECT_EQ(run(repository.getUserFavourites()), UserFavourites::empty());
    EXPECT_TRUE(channel.calls.isEmpty());
}

TEST_F(ChannelTest, ReadsGoToTheirPaths)
{
    // Queries answer with no documents, and document reads answer with a snapshot that does not
    // exist. Favourites come back empty, stats come back as nothing, and the forum's last change
    // throws.
    channel.reader = [](const engine::MethodCall &call) -> QVariant {
        if (call.method == QLatin1String("Query#get"))
            return QVariantMap{{QStringLiteral("documents"), QVariantList()}};
        QVariantMap doc{{QStringLiteral("path"), call.argument(QStringLiteral("path"))}, {QStringLiteral("exists"), false}};
        return doc;
    };
    run(repository.getUserFavourites());
    EXPECT_FALSE(run(repository.getUserStats(QStringLiteral("zara@x.org"))));
    EXPECT_THROW(run(repository.getLastChangesInForum()), FirebaseException);
    ASSERT_EQ(channel.calls.size(), 3);
    EXPECT_EQ(channel.calls[0].method, QStringLiteral("Query#get"));
    // Favourites are read as a query on the user's favourites collection, named by the email.
    EXPECT_EQ(channel.calls[0].arguments.value(QStringLiteral("query")).toMap().value(QStringLiteral("path")).toString(),
              QStringLiteral("users/ana@x.org/favourites"));
    EXPECT_EQ(channel.calls[1].arguments.value(QStringLiteral("path")).toString(), QStringLiteral("users/zara@x.org"));
    EXPECT_EQ(channel.calls[2].arguments.value(QStringLiteral("path")).toString(), QStringLiteral("lastlyAddedQuestions/chechen"));
}

} // namespace
