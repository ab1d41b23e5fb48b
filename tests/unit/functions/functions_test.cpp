#include "backend/accounts/account_service.h"
#include "backend/accounts/backend_settings.h"
#include "backend/documents/document_store.h"
#include "backend/documents/document_value.h"
#include "backend/functions/functions_service.h"
#include "backend/functions/triggers.h"
#include "backend/seed/community/community_seed.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using backend::accounts::AccountService;
using backend::documents::Caller;
using backend::documents::DocumentError;
using backend::documents::DocumentSnapshot;
using backend::documents::DocumentStore;
using backend::documents::Write;
using backend::functions::FunctionsError;
using backend::functions::FunctionsService;
using testing_support::run;

namespace {

// Functions are looked up by region. This is the default region for call and callError, where the
// forum, favourite, locale and poem functions answer.
const QString kRegion = QStringLiteral("europe-central2");
const QString kPosts = QStringLiteral("questions/chechen/hattarsh");

// An entry holds only its content and zero likes. writtenBy adds the author and the time, and
// SetUp below adds authorEmail alone.
QVariantMap entry(const QString &content)
{
    return {{QStringLiteral("content"), content}, {QStringLiteral("likes"), 0}};
}

// A forum entry as its author's client writes it: the author's own address and the
// server's time.
QVariantMap writtenBy(const Caller &author, QVariantMap data)
{
    // authorEmail is taken from the Caller that will make the write, so the address always matches
    // the writer.
    data.insert(QStringLiteral("authorEmail"), author.email);
    data.insert(QStringLiteral("createdAt"), backend::documents::FieldValue::serverTimestamp());
    return data;
}

// A poem as the submission form writes it.
QVariantMap poemDocument(const QString &title)
{
    // The poem is submitted with isApproved false and an empty authorEmail. sentBy, or the seeding
    // below, supplies the address, and only approval makes the poem count towards nbPoems.
    return {{QStringLiteral("mediaLink"), QVariant()},           {QStringLiteral("author"), QStringLiteral("Ахмад")},
            {QStringLiteral("title"), title},                    {QStringLiteral("socialLink"), QString()},
            {QStringLiteral("isApproved"), false},               {QStringLiteral("reader"), QVariant()},
            {QStringLiteral("publisherName"), QStringLiteral("Publisher")},
            {QStringLiteral("poemContent"), QStringLiteral("Дош\\nДош")},
            {QStringLiteral("authorEmail"), QString()},          {QStringLiteral("deviceToken"), QVariant()},
            {QStringLiteral("likes"), 0},                        {QStringLiteral("category"), QVariant()},
            {QStringLiteral("date"), backend::documents::timestampValue(QDateTime::currentDateTime())}};
}

// The document as its sender's form writes it: under the sender's own address.
QVariantMap sentBy(const Caller &sender, QVariantMap document)
{
    // Returns a changed copy, because the map is taken by value.
    document.insert(QStringLiteral("authorEmail"), sender.email);
    return document;
}

class Functions : public ::testing::Test {
protected:
    Functions()
        : m_store(m_dir.filePath(QStringLiteral("documents.sqlite")))
        , m_accounts(m_dir.filePath(QStringLiteral("accounts")), backend::backendSettingsPath(m_dir.path()))
        , m_functions(&m_store, &m_accounts)
    {
        // backendSettingsPath gives the same path the accounts service was constructed with, so
        // the file written here is the one it uses.
        QFile settings(backend::backendSettingsPath(m_dir.path()));
        settings.open(QIODevice::WriteOnly);
        settings.write(QJsonDocument(QJsonObject{{QStringLiteral("administrators"), QJsonArray{QStringLiteral("admin@example.org")}}}).toJson());
    }

    // Signs in through the accounts service and gives the caller the store would see.
    Caller signIn(const QString &name, const QString &email)
    {
        // Each call makes a new local account, asserts a Google identity for it and signs in with
        // the id token from that assertion. It is not meant to be called twice with the same
        // address; the approval test below re-signs an existing account by hand instead.
        const auto account = run(m_accounts.createLocalAccount(name, email));
        const auto assertion = run(m_accounts.assertIdentity(account.id, QString(backend::accounts::kGoogleProvider), QString()));
        backend::accounts::Credential credential{QString(backend::accounts::kGoogleProvider), assertion.idToken, {}, {}};
        run(m_accounts.signInWithCredential(credential));
        // This dereference assumes the sign-in just above left a session. callerOf turns that
        // session into the Caller that the store and the functions check.
        return backend::functions::callerOf(*m_accounts.caller());
    }

    // Runs the function to its end. A nullopt caller stands for a call with nobody signed in.
    QVariant call(const QString &name, const QVariantMap &data, const std::optional<Caller> &caller, const QString &region = kRegion)
    {
        return run(m_functions.call(region, name, data, caller));
    }

    // Returns the FunctionsError code, or "(no error)" when the call succeeds. Other exception
    // types escape and fail the test.
    QString callError(const QString &name, const QVariantMap &data, const std::optional<Caller> &caller, const QString &region = kRegion)
    {
        try {
            call(name, data, caller, region);
        } catch (const FunctionsError &e) {
            return e.code();
        }
        return QStringLiteral("(no error)");
    }

    // Reads as the server, so a check never depends on the read rules being tested.
    DocumentSnapshot get(const QString &path) { return run(m_store.get(path, Caller::server())); }
    // A missing document or field reads as 0.
    qint64 number(const QString &path, const QString &field) { return get(path).data.value(field).toLongLong(); }

    // Declared first, so it is built before, and destroyed after, the services that use files
    // inside it.
    QTemporaryDir m_dir;
    DocumentStore m_store;
    AccountService m_accounts;
    FunctionsService m_functions;
};

// Favourites change only the caller's own documents. The email named in the payload is ignored.
TEST_F(Functions, FavouritesChangeOnlyTheCallersOwnWhateverTheEmailInThePayload)
{
    const Caller aminat = signIn(QStringLiteral("Aminat"), QStringLiteral("aminat@example.org"));
    struct Case {
        qint64 type;
        const char *document;
    };
    // Favourite types 1 to 6, each with the document it is stored in under the caller's
    // favourites.
    const Case cases[] = {{1, "tarkun"}, {2, "dunhaver"}, {3, "expressions"}, {4, "proverbs"}, {5, "poems"}, {6, "custom_words"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.document);
        // userEmail names another person, yet every write below must land at Aminat's address.
        const QVariantMap payload{{QStringLiteral("userEmail"), QStringLiteral("victim@example.org")},
                                  {QStringLiteral("typeOfFavourite"), c.type},
                                  {QStringLiteral("id"), QStringLiteral("42")}};
        call(QStringLiteral("saveUserFavourite"), payload, aminat);
        // A second save of the same id adds nothing, so ids stays the single entry "42".
        call(QStringLiteral("saveUserFavourite"), payload, aminat); // saved once only
        const QString mine = QStringLiteral("users/aminat@example.org/favourites/") + QString::fromLatin1(c.document);
        EXPECT_EQ(get(mine).data.value(QStringLiteral("ids")).toList(), QVariantList{QStringLiteral("42")});
        EXPECT_FALSE(get(QStringLiteral("users/victim@example.org/favourites/") + QString::fromLatin1(c.document)).exists);
        // The unsave leaves ids empty for the next type's round.
        call(QStringLiteral("unSaveUserFavourite"), payload, aminat);
        EXPECT_TRUE(get(mine).data.value(QStringLiteral("ids")).toList().isEmpty());
    }

    struct Bad {
        const char *name;
        QVariantMap payload;
        std::optional<Caller> caller;
        const char *code;
    };
    // Types outside 1 to 6, a type sent as text or as 1.5, and a missing id are each
    // invalid-argument. A valid payload with no caller gives unauthenticated.
    const Bad bad[] = {
        {"type 0", {{QStringLiteral("typeOfFavourite"), 0}, {QStringLiteral("id"), QStringLiteral("1")}}, aminat, "invalid-argument"},
        {"type 7", {{QStringLiteral("typeOfFavourite"), 7}, {QStringLiteral("id"), QStringLiteral("1")}}, aminat, "invalid-argument"},
        {"type as text", {{QStringLiteral("typeOfFavourite"), QStringLiteral("5")}, {QStringLiteral("id"), QStringLiteral("1")}}, aminat, "invalid-argument"},
        {"type 1.5", {{QStringLiteral("typeOfFavourite"), 1.5}, {QStringLiteral("id"), QStringLiteral("1")}}, aminat, "invalid-argument"},
        {"no id", {{QStringLiteral("typeOfFavourite"), 5}}, aminat, "invalid-argument"},
        {"nobody signed in", {{QStringLiteral("typeOfFavourite"), 5}, {QStringLiteral("id"), QStringLiteral("1")}}, std::nullopt, "unauthenticated"},
    };
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.name);
        EXPECT_EQ(callError(QStringLiteral("saveUserFavourite"), b.payload, b.caller), QString::fromLatin1(b.code));
    }
}

TEST_F(Functions, FunctionsAnswerByNameAndRegion)
{
    const Caller caller = signIn(QStringLiteral("Iman"), QStringLiteral("iman@example.org"));
    // A real function asked for in another region is not found, just like an unknown name in the
    // right region.
    EXPECT_EQ(callError(QStringLiteral("saveUserFavourite"), {}, caller, QStringLiteral("us-central1")), QStringLiteral("not-found"));
    EXPECT_EQ(callError(QStringLiteral("noSuchFunction"), {}, caller), QStringLiteral("not-found"));
    // The image labelling lives in the other region only.
    EXPECT_EQ(callError(QStringLiteral("analyzeImageCallable"), {}, caller), QStringLiteral("not-found"));
    // In europe-west1 the function exists and refuses the empty payload with invalid-argument,
    // which shows that the not-found above came from the region.
    EXPECT_EQ(callError(QStringLiteral("analyzeImageCallable"), {}, caller, QStringLiteral("europe-west1")), QStringLiteral("invalid-argument"));

    // The language is the caller's own: a payload naming somebody else is refused.
    EXPECT_EQ(callError(QStringLiteral("updateUserLocale"), {{QStringLiteral("userEmail"), QStringLiteral("other@example.org")}, {QStringLiteral("locale"), QStringLiteral("fr")}}, caller),
              QStringLiteral("permission-denied"));
    // The refused call wrote nothing: no document appears for the other address, and Iman's locale
    // is still not fr.
    EXPECT_FALSE(get(QStringLiteral("users/other@example.org")).exists);
    EXPECT_NE(get(QStringLiteral("users/iman@example.org")).data.value(QStringLiteral("locale")).toString(), QStringLiteral("fr"));
    call(QStringLiteral("updateUserLocale"), {{QStringLiteral("userEmail"), QStringLiteral("iman@example.org")}, {QStringLiteral("locale"), QStringLiteral("fr")}}, caller);
    EXPECT_EQ(get(QStringLiteral("users/iman@example.org")).data.value(QStringLiteral("locale")).toString(), QStringLiteral("fr"));

    // Only the caller's own refresh token can be revoked.
    const QString token = run(m_accounts.currentRefreshToken());
    EXPECT_FALSE(call(QStringLiteral("revokeToken"), {{QStringLiteral("refresh_token"), QStringLiteral("guess")}}, caller).toBool());
    EXPECT_TRUE(call(QStringLiteral("revokeToken"), {{QStringLiteral("refresh_token"), token}}, caller).toBool());
    EXPECT_FALSE(run(m_accounts.currentUser()).has_value());
}

// A poem like counts once per user: a second increment is refused, so is one while the
// poem is among the caller's poem favourites, and a decrement takes back only the
// caller's own like; the count never goes below zero and pending poems are not liked.
TEST_F(Functions, PoemLikesCountOncePerUser)
{
    // Three users sign in one after another. Each Caller is a copy, so it keeps its identity after
    // the session moves on to the next user.
    const Caller iman = signIn(QStringLiteral("Iman"), QStringLiteral("iman@example.org"));
    const Caller zara = signIn(QStringLiteral("Zara"), QStringLiteral("zara@example.org"));
    const Caller musa = signIn(QStringLiteral("Musa"), QStringLiteral("musa@example.org"));
    // The approved poem starts at 0 likes. The pending poem has no likes field at all and is only
    // used below to show that it cannot be liked.
    const QVariantMap approved{{QStringLiteral("title"), QStringLiteral("Ловзар")}, {QStringLiteral("isApproved"), true}, {QStringLiteral("likes"), 0}};
    run(m_store.set(QStringLiteral("poems/p1"), approved, Caller::server()));
    run(m_store.set(QStringLiteral("poems/pending"), {{QStringLiteral("title"), QStringLiteral("Гуьйре")}, {QStringLiteral("isApproved"), false}}, Caller::server()));
    const QVariantMap p1{{QStringLiteral("poemId"), QStringLiteral("p1")}};
    const QString up = QStringLiteral("onIncrementPoemLikes");
    const QString down = QStringLiteral("onDecrementPoemLikes");
    // Re-reads the stored count on every call, so each step sees the result of the step before it.
    const auto likes = [&] { return number(QStringLiteral("poems/p1"), QStringLiteral("likes")); };

    // One call in the sequence: a label, who calls, whether the call is an increment or a
    // decrement, the expected outcome, and the count afterwards.
    struct Step {
        const char *what;
        const Caller *caller;
        bool increment;
        const char *error;
        qint64 likesAfter;
    };
    // The count goes 1, 1, 2, 2, 1, 1, 2. Each refused step leaves it as it was, and Iman's like
    // after her unlike is accepted again.
    const Step steps[] = {
        {"Iman likes", &iman, true, "(no error)", 1},
        {"Iman likes again", &iman, true, "failed-precondition", 1},
        {"Zara likes", &zara, true, "(no error)", 2},
        {"Musa takes back a like he never gave", &musa, false, "failed-precondition", 2},
        {"Iman takes hers back", &iman, false, "(no error)", 1},
        {"Iman takes it back again", &iman, false, "failed-precondition", 1},
        {"Iman likes once more", &iman, true, "(no error)", 2},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(callError(step.increment ? up : down, p1, *step.caller), QString::fromLatin1(step.error));
        EXPECT_EQ(likes(), step.likesAfter);
    }

    // A poem among the caller's poem favourites is liked already.
    call(QStringLiteral("saveUserFavourite"), {{QStringLiteral("typeOfFavourite"), 5}, {QStringLiteral("id"), QStringLiteral("p1")}}, musa);
    // Musa never liked p1. Because p1 is saved as his type-5 favourite, the increment is refused
    // anyway, and the count stays at 2.
    EXPECT_EQ(callError(up, p1, musa), QStringLiteral("failed-precondition"));
    EXPECT_EQ(likes(), 2);

    // A stored count of zero stays zero when a recorded like is taken back.
    run(m_store.update(QStringLiteral("poems/p1"), {{QStringLiteral("likes"), 0}}, Caller::server()));
    // Zara's recorded like is taken back although the stored count was set to 0. The count stays
    // at 0 instead of going to -1, and a second decrement finds no record to take back.
    EXPECT_EQ(callError(down, p1, zara), QStringLiteral("(no error)"));
    EXPECT_EQ(likes(), 0);
    EXPECT_EQ(callError(down, p1, zara), QStringLiteral("failed-precondition"));

    // Who likes what is the back end's own record: no client reads or writes it.
    const QString record = backend::functions::poemLikePath(QStringLiteral("p1"), iman.email);
    // Iman's like record exists after her last like, and only the server caller can see it.
    EXPECT_TRUE(get(record).exists);
    // Runs one store task as a given user and returns the DocumentError code, or an empty QString
    // when the task succeeds. Both branches return QString, so auto deduces a single type.
    const auto refused = [&](auto task) {
        try {
            run(std::move(task));
        } catch (const DocumentError &e) {
            return e.code();
        }
        return QString();
    };
    EXPECT_EQ(refused(m_store.get(record, iman)), QStringLiteral("permission-denied"));
    EXPECT_EQ(refused(m_store.remove(record, iman)), QStringLiteral("permission-denied"));
    // Musa cannot create a record of his own either, even one with empty data.
    EXPECT_EQ(refused(m_store.set(backend::functions::poemLikePath(QStringLiteral("p1"), musa.email), {}, musa)), QStringLiteral("permission-denied"));

    // A pending poem answers not-found just like a missing one. An id containing a path is
    // invalid-argument, and a call with no caller is unauthenticated.
    EXPECT_EQ(callError(up, {{QStringLiteral("poemId"), QStringLiteral("pending")}}, iman), QStringLiteral("not-found"));
    EXPECT_EQ(callError(up, {{QStringLiteral("poemId"), QStringLiteral("missing")}}, iman), QStringLiteral("not-found"));
    EXPECT_EQ(callError(up, {{QStringLiteral("poemId"), QStringLiteral("p1/../x")}}, iman), QStringLiteral("invalid-argument"));
    EXPECT_EQ(callError(up, p1, std::nullopt), QStringLiteral("unauthenticated"));
}

// A like, unlike and like started together with their favourites calls, as quick taps
// send them: one user's calls are taken in the order they arrived, so the poem ends liked
// once and among the favourites.
TEST_F(Functions, QuickLikeTogglesAreTakenInTheOrderTheyArrived)
{
    const Caller iman = signIn(QStringLiteral("Iman"), QStringLiteral("iman@example.org"));
    // The poem starts at 3 likes, so the expected end result of 4 means exactly one net like.
    run(m_store.set(QStringLiteral("poems/p1"), {{QStringLiteral("title"), QStringLiteral("Ловзар")}, {QStringLiteral("isApproved"), true}, {QStringLiteral("likes"), 3}}, Caller::server()));
    const QVariantMap p1{{QStringLiteral("poemId"), QStringLiteral("p1")}};
    const QVariantMap favourite{{QStringLiteral("typeOfFavourite"), 5}, {QStringLiteral("id"), QStringLiteral("p1")}};
    const std::pair<const char *, QVariantMap> order[] = {
        {"onIncrementPoemLikes", p1}, {"saveUserFavourite", favourite}, {"onDecrementPoemLikes", p1},
        {"unSaveUserFavourite", favourite}, {"onIncrementPoemLikes", p1}, {"saveUserFavourite", favourite}};
    // The six calls are started in list order before any of them is run to its end, so all six are
    // pending together.
    std::vector<QCoro::Task<QVariant>> started;
    for (const auto &[name, payload] : order)
        started.push_back(m_functions.call(kRegion, QString::fromLatin1(name), payload, iman));
    for (auto &task : started)
        run(std::move(task));
    // In arrival order the calls do this: +1 gives 4, the favourite is saved, -1 gives 3, the
    // favourite is removed, +1 gives 4 again, and the favourite is saved again. The end state is 4
    // likes, p1 listed once, and a like record present.
    EXPECT_EQ(number(QStringLiteral("poems/p1"), QStringLiteral("likes")), 4);
    EXPECT_EQ(get(QStringLiteral("users/iman@example.org/favourites/poems")).data.value(QStringLiteral("ids")).toList(), QVariantList{QStringLiteral("p1")});
    EXPECT_TRUE(get(backend::functions::poemLikePath(QStringLiteral("p1"), iman.email)).exists);
}

TEST_F(Functions, OnlyAnAdministratorsSessionApprovesAPoem)
{
    const Caller author = signIn(QStringLiteral("Author"), QStringLiteral("author@example.org"));
    // The author's own add stores the poem unapproved.
    const QString path = run(m_store.add(QStringLiteral("poems"), sentBy(author, poemDocument(QStringLiteral("Ловзар"))), author));
    EXPECT_FALSE(get(path).data.value(QStringLiteral("isApproved")).toBool());

    struct Case {
        const char *name;
        const char *email;
        bool allowed;
    };
    // Only the administrator may set isApproved. Being the poem's own author grants nothing.
    const Case cases[] = {{"the poem's author", "author@example.org", false}, {"another user", "user@example.org", false}, {"an administrator", "admin@example.org", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Caller caller;
        // The author already has an account from above, so that row signs the existing account in
        // again instead of making a second account with the same address. The other two rows make
        // new accounts.
        const auto existing = run(m_accounts.localAccounts());
        auto it = std::find_if(existing.begin(), existing.end(), [&](const auto &a) { return a.email == QString::fromLatin1(c.email); });
        if (it == existing.end()) {
            caller = signIn(QString::fromLatin1(c.name), QString::fromLatin1(c.email));
        } else {
            const auto assertion = run(m_accounts.assertIdentity(it->id, QString(backend::accounts::kGoogleProvider), QString()));
            backend::accounts::Credential credential{QString(backend::accounts::kGoogleProvider), assertion.idToken, {}, {}};
            run(m_accounts.signInWithCredential(credential));
            caller = backend::functions::callerOf(*m_accounts.caller());
        }
        QString code = QStringLiteral("(no error)");
        try {
            run(m_store.update(path, {{QStringLiteral("isApproved"), true}}, caller));
        } catch (const DocumentError &e) {
            code = e.code();
        }
        EXPECT_EQ(code, c.allowed ? QStringLiteral("(no error)") : QStringLiteral("permission-denied"));
        // A refused update leaves isApproved false. The last row reads true only after the
        // administrator's update.
        EXPECT_EQ(get(path).data.value(QStringLiteral("isApproved")).toBool(), c.allowed);
    }
}

class Triggers : public Functions {
protected:
    // The triggers start before the test body runs, so they see every write in these tests.
    Triggers() { backend::functions::startTriggers(&m_store, &m_accounts); }

    // Polls until the counter equals expected, because triggers here update counters after the
    // write has already answered.
    bool eventually(const QString &path, const QString &field, qint64 expected)
    {
        return testing_support::waitUntil([&] { return number(path, field) == expected; });
    }
};

TEST_F(Triggers, CountersFollowPostsCommentsRepliesAndPoems)
{
    const Caller zelim = signIn(QStringLiteral("Zelimkhan"), QStringLiteral("zelim@example.org"));
    const QString zelimDoc = QStringLiteral("users/zelim@example.org");
    // A trigger makes the user document after the sign-in, with counters at 0 and memberSince
    // stored as a timestamp.
    ASSERT_TRUE(testing_support::waitUntil([&] { return get(zelimDoc).exists; }));
    EXPECT_EQ(get(zelimDoc).data.value(QStringLiteral("nbQuestions")).toLongLong(), 0);
    EXPECT_TRUE(backend::documents::isTimestamp(get(zelimDoc).data.value(QStringLiteral("memberSince"))));

    const QString post = kPosts + QStringLiteral("/post1");
    const QVariantMap postData{{QStringLiteral("content"), QStringLiteral("Хьо мичахь ву?")}, {QStringLiteral("language"), QStringLiteral("chechen")},
                               {QStringLiteral("likes"), 0}, {QStringLiteral("createdAt"), backend::documents::FieldValue::serverTimestamp()}};
    run(m_store.set(post, writtenBy(zelim, postData), zelim));
    // The new post raises its author's nbQuestions and stamps lastlyAddedQuestions for the post's
    // language.
    EXPECT_TRUE(eventually(zelimDoc, QStringLiteral("nbQuestions"), 1));
    ASSERT_TRUE(testing_support::waitUntil([&] { return get(QStringLiteral("lastlyAddedQuestions/chechen")).exists; }));
    EXPECT_TRUE(backend::documents::isTimestamp(get(QStringLiteral("lastlyAddedQuestions/chechen")).data.value(QStringLiteral("timestamp"))));

    const Caller malika = signIn(QStringLiteral("Malika"), QStringLiteral("malika@example.org"));
    const QString malikaDoc = QStringLiteral("users/malika@example.org");
    ASSERT_TRUE(testing_support::waitUntil([&] { return get(malikaDoc).exists; }));
    const QVariantMap text = writtenBy(malika, entry(QStringLiteral("Цхьаъ")));
    // The comment collection's listener starts with the post: wait until the post is counted.
    const QString comment = run(m_store.add(post + QStringLiteral("/answers"), text, malika));
    EXPECT_TRUE(eventually(post, QStringLiteral("nbComments"), 1));
    // A comment counts twice: on the post's nbComments and on its author's nbComments.
    EXPECT_TRUE(eventually(malikaDoc, QStringLiteral("nbComments"), 1));

    QVariantMap replyData = text;
    replyData.insert(QStringLiteral("responseToEmail"), QStringLiteral("malika@example.org"));
    const QString reply = run(m_store.add(comment + QStringLiteral("/responses"), replyData, malika));
    EXPECT_TRUE(eventually(comment, QStringLiteral("nbReplies"), 1));
    // A reply counts on its comment's nbReplies and, like a comment, on its author's nbComments,
    // which now reaches 2.
    EXPECT_TRUE(eventually(malikaDoc, QStringLiteral("nbComments"), 2));

    // lastSegment gives the generated ids of the comment and the reply, which the delete functions
    // need together with the post id.
    const QVariantMap ids{{QStringLiteral("postId"), QStringLiteral("post1")},
                          {QStringLiteral("commentId"), backend::documents::lastSegment(comment)},
                          {QStringLiteral("subCommentId"), backend::documents::lastSegment(reply)}};
    // Somebody else's reply is not the caller's to delete.
    EXPECT_EQ(callError(QStringLiteral("deleteSubComment"), ids, zelim), QStringLiteral("permission-denied"));
    // Malika deletes her own reply, and both counters it raised drop back.
    call(QStringLiteral("deleteSubComment"), ids, malika);
    EXPECT_FALSE(get(reply).exists);
    EXPECT_TRUE(eventually(comment, QStringLiteral("nbReplies"), 0));
    EXPECT_TRUE(eventually(malikaDoc, QStringLiteral("nbComments"), 1));

    // The administrator deletes the whole post with its comments.
    const Caller admin = signIn(QStringLiteral("Admin"), QStringLiteral("admin@example.org"));
    ASSERT_TRUE(admin.isAdmin);
    EXPECT_EQ(callError(QStringLiteral("deletePost"), ids, malika), QStringLiteral("permission-denied"));
    call(QStringLiteral("deletePost"), ids, admin);
    EXPECT_FALSE(get(post).exists);
    EXPECT_FALSE(get(comment).exists);
    // Deleting the post also removes its comment, and both authors' counters return to 0.
    EXPECT_TRUE(eventually(zelimDoc, QStringLiteral("nbQuestions"), 0));
    EXPECT_TRUE(eventually(malikaDoc, QStringLiteral("nbComments"), 0));
    // A second delete of the same post finds nothing and answers not-found.
    EXPECT_EQ(callError(QStringLiteral("deletePost"), ids, admin), QStringLiteral("not-found"));

    // Poems count once approved, and stop counting when deleted.
    const QString poem = run(m_store.add(QStringLiteral("poems"), sentBy(malika, poemDocument(QStringLiteral("Ловзар"))), malika));
    // Only approval makes the poem count, and removing it takes the count back.
    run(m_store.update(poem, {{QStringLiteral("isApproved"), true}}, admin));
    EXPECT_TRUE(eventually(malikaDoc, QStringLiteral("nbPoems"), 1));
    run(m_store.remove(poem, admin));
    EXPECT_TRUE(eventually(malikaDoc, QStringLiteral("nbPoems"), 0));
}

TEST_F(Triggers, TheUserDocumentIsMadeOnceAndKeepsItsCounters)
{
    signIn(QStringLiteral("Khava"), QStringLiteral("khava@example.org"));
    const QString doc = QStringLiteral("users/khava@example.org");
    ASSERT_TRUE(testing_support::waitUntil([&] { return get(doc).exists; }));
    EXPECT_EQ(get(doc).data.value(QStringLiteral("username")).toString(), QStringLiteral("Khava"));
    // Raises nbQuestions on the server side, so the check below can tell a kept document from a
    // freshly made one.
    run(m_store.update(doc, {{QStringLiteral("nbQuestions"), 3}}, Caller::server()));
    // Deletes the account while the user document stays in the store.
    run(m_accounts.deleteCurrentUser());
    // The same address made again as a new account keeps the document as it was.
    const auto accounts = run(m_accounts.localAccounts());
    // Asserts an identity again for the first listed local account, which signs the same address
    // in again.
    const auto assertion = run(m_accounts.assertIdentity(accounts.first().id, QString(backend::accounts::kGoogleProvider), QString()));
    backend::accounts::Credential credential{QString(backend::accounts::kGoogleProvider), assertion.idToken, {}, {}};
    run(m_accounts.signInWithCredential(credential));
    // One event-loop turn lets the trigger react to the new sign-in before the store is read.
    QCoreApplication::processEvents();
    run(m_store.get(doc, Caller::server())); // queued behind the trigger's transaction
    // The trigger kept the existing document: nbQuestions is still the 3 set above and was not
    // reset to 0.
    EXPECT_EQ(number(doc, QStringLiteral("nbQuestions")), 3);
}

// Each case starts the triggers over a store that already holds a forum thread and two
// poems, then writes at once, with no event-loop turn in between: the counters are right
// as soon as the write has answered.
struct Counter {
    const char *path;
    const char *field;
    qint64 value;
};
// One case: a write made right after startTriggers, the counters expected once that write answers,
// and whether the lastlyAddedQuestions marker must move past kOldMarker.
struct StartCase {
    const char *name;
    // Builds the write's task from the store. It is called inside the test body so the write
    // starts before any event-loop turn.
    std::function<QCoro::Task<>(DocumentStore &)> write;
    std::vector<Counter> expected;
    bool marksForum = false;
};

const QString kPost = kPosts + QStringLiteral("/existing");
const QString kComment = kPost + QStringLiteral("/answers/comment");
const QString kReply = kComment + QStringLiteral("/responses/reply");
// Callers built directly, without any sign-in, so the parameterized cases need no accounts.
const Caller kZelim(QStringLiteral("u-zelim"), QStringLiteral("zelim@example.org"), QStringLiteral("Zelimkhan"));
const Caller kMalika(QStringLiteral("u-malika"), QStringLiteral("malika@example.org"), QStringLiteral("Malika"));
const Caller kAminat(QStringLiteral("u-aminat"), QStringLiteral("aminat@example.org"), QStringLiteral("Aminat"));
const Caller kAdmin(QStringLiteral("u-admin"), QStringLiteral("admin@example.org"), QStringLiteral("Admin"), true);
// The marker's starting value, compared through timestampMicros. A new post's server time must
// exceed it, and any write that adds no post must leave it unchanged.
constexpr qint64 kOldMarker = 1000000;


// Two comments on the existing post, committed in one batch. Both must count, taking nbComments
// from 1 to 3.
QList<Write> twoComments()
{
    QList<Write> writes;
    writes.append(Write::set(kPost + QStringLiteral("/answers/first"), writtenBy(kMalika, entry(QStringLiteral("Цхьаъ")))));
    writes.append(Write::set(kPost + QStringLiteral("/answers/second"), writtenBy(kMalika, entry(QStringLiteral("Шиъ")))));
    return writes;
}

// Builds a map with a single field.
QVariantMap fields(const QString &key, const QVariant &value)
{
    QVariantMap map;
    map.insert(key, value);
    return map;
}

class TriggersRightAfterStart : public Functions, public ::testing::WithParamInterface<StartCase> {
protected:
    // Seeds counters that already agree with the tree. Zelimkhan has 1 question for the post.
    // Malika has 1 comment for the comment. Aminat has 1 comment for the reply and 1 poem for the
    // approved poem. Malika's pending poem counts for nobody.
    void SetUp() override
    {
        const auto user = [](const Caller &c, int questions, int comments, int poems) {
            return QVariantMap{{QStringLiteral("email"), c.email}, {QStringLiteral("nbQuestions"), questions},
                               {QStringLiteral("nbComments"), comments}, {QStringLiteral("nbPoems"), poems}};
        };
        const auto authored = [](const Caller &c, QVariantMap data) {
            data.insert(QStringLiteral("authorEmail"), c.email);
            return data;
        };
        // The post has nbComments 1 for its one comment, and the comment has nbReplies 1 for its
        // one reply.
        QVariantMap post = authored(kZelim, entry(QStringLiteral("Хьо мичахь ву?")));
        post.insert(QStringLiteral("nbComments"), 1);
        QVariantMap comment = authored(kMalika, entry(QStringLiteral("Цигахь")));
        comment.insert(QStringLiteral("nbReplies"), 1);
        QVariantMap pending = authored(kMalika, poemDocument(QStringLiteral("Гуьйре")));
        QVariantMap approved = authored(kAminat, poemDocument(QStringLiteral("Ловзар")));
        approved.insert(QStringLiteral("isApproved"), true);
        QList<std::pair<QString, QVariantMap>> docs;
        docs.append({QStringLiteral("users/zelim@example.org"), user(kZelim, 1, 0, 0)});
        docs.append({QStringLiteral("users/malika@example.org"), user(kMalika, 0, 1, 0)});
        docs.append({QStringLiteral("users/aminat@example.org"), user(kAminat, 0, 1, 1)});
        docs.append({kPost, post});
        docs.append({kComment, comment});
        docs.append({kReply, authored(kAminat, entry(QStringLiteral("Баркалла")))});
        docs.append({QStringLiteral("poems/pending"), pending});
        docs.append({QStringLiteral("poems/approved"), approved});
        docs.append({QStringLiteral("lastlyAddedQuestions/chechen"), fields(QStringLiteral("timestamp"), backend::documents::timestampValue(kOldMarker))});
        // The seed is inserted before the test calls startTriggers, so the expected values assume
        // these documents are not counted a second time.
        run(m_store.bulkInsert(std::move(docs)));
    }
};

TEST_P(TriggersRightAfterStart, CountersAreRightWhenTheWriteAnswers)
{
    const StartCase &c = GetParam();
    // The triggers start over the seeded store.
    backend::functions::startTriggers(&m_store, &m_accounts);
    QCoro::Task<> write = c.write(m_store); // started before any event-loop turn
    run(std::move(write));
    for (const Counter &counter : c.expected) {
        SCOPED_TRACE(std::string(counter.path) + " " + counter.field);
        EXPECT_EQ(number(QString::fromUtf8(counter.path), QString::fromLatin1(counter.field)), counter.value);
    }
    // Only a new post moves the marker, so NewPost is the only case that sets marksForum.
    const qint64 marker = backend::documents::timestampMicros(get(QStringLiteral("lastlyAddedQuestions/chechen")).data.value(QStringLiteral("timestamp")));
    if (c.marksForum)
        EXPECT_GT(marker, kOldMarker);
    else
        EXPECT_EQ(marker, kOldMarker);
}

// Expected values build on the seeded counts. ReplyToAnExistingComment takes the comment's
// nbReplies from 1 to 2 and Zelimkhan's nbComments from 0 to 1, while the post stays at 1.
// PostTreeDeleted zeroes all three users' counts. PostDocumentDeletedByItsAuthor zeroes only
// Zelimkhan's question and leaves Malika's comment counted. PendingPoemDeleted leaves Aminat's
// approved poem at 1.
INSTANTIATE_TEST_SUITE_P(
    Writes, TriggersRightAfterStart,
    ::testing::Values(
        StartCase{"CommentOnAnExistingPost",
                  [](DocumentStore &s) { return s.set(kPost + QStringLiteral("/answers/new"), writtenBy(kMalika, entry(QStringLiteral("Цхьаъ"))), kMalika); },
                  {{"questions/chechen/hattarsh/existing", "nbComments", 2}, {"users/malika@example.org", "nbComments", 2}}},
        StartCase{"ReplyToAnExistingComment",
                  [](DocumentStore &s) {
                      // Zelimkhan's reply answers Malika's comment. Only its author's nbComments
                      // should rise.
                      QVariantMap reply = writtenBy(kZelim, entry(QStringLiteral("Дика ду")));
                      reply.insert(QStringLiteral("responseToEmail"), QStringLiteral("malika@example.org"));
                      return s.set(kComment + QStringLiteral("/responses/new"), std::move(reply), kZelim);
                  },
                  {{"questions/chechen/hattarsh/existing/answers/comment", "nbReplies", 2},
                   {"questions/chechen/hattarsh/existing", "nbComments", 1},
                   {"users/zelim@example.org", "nbComments", 1}}},
        StartCase{"NewPost",
                  [](DocumentStore &s) { return s.set(kPosts + QStringLiteral("/new"), writtenBy(kAminat, entry(QStringLiteral("Керла"))), kAminat); },
                  {{"users/aminat@example.org", "nbQuestions", 1}, {"users/zelim@example.org", "nbQuestions", 1}},
                  true},
        StartCase{"PostDocumentDeletedByItsAuthor",
                  [](DocumentStore &s) { return s.remove(kPost, kZelim); },
                  {{"users/zelim@example.org", "nbQuestions", 0}, {"users/malika@example.org", "nbComments", 1}}},
        StartCase{"PostTreeDeleted",
                  [](DocumentStore &s) -> QCoro::Task<> { co_await s.removeTree(kPost); },
                  {{"users/zelim@example.org", "nbQuestions", 0},
                   {"users/malika@example.org", "nbComments", 0},
                   {"users/aminat@example.org", "nbComments", 0}}},
        StartCase{"CommentDeletedWithItsReply",
                  [](DocumentStore &s) -> QCoro::Task<> { co_await s.removeTree(kComment); },
                  {{"questions/chechen/hattarsh/existing", "nbComments", 0},
                   {"users/malika@example.org", "nbComments", 0},
                   {"users/aminat@example.org", "nbComments", 0}}},
        StartCase{"ReplyDeletedByItsAuthor",
                  [](DocumentStore &s) { return s.remove(kReply, kAminat); },
                  {{"questions/chechen/hattarsh/existing/answers/comment", "nbReplies", 0}, {"users/aminat@example.org", "nbComments", 0}}},
        StartCase{"ALikeCountsNothing",
                  [](DocumentStore &s) {
                      // A like changes only likes. The post's nbComments and its author's
                      // nbQuestions stay at their seeded values.
                      return s.update(kPost, fields(QStringLiteral("likes"), backend::documents::FieldValue::increment(qint64(1))), kMalika);
                  },
                  {{"questions/chechen/hattarsh/existing", "likes", 1},
                   {"questions/chechen/hattarsh/existing", "nbComments", 1},
                   {"users/zelim@example.org", "nbQuestions", 1}}},
        StartCase{"TwoCommentsInOneBatch",
                  [](DocumentStore &s) { return s.commit(twoComments(), kMalika); },
                  {{"questions/chechen/hattarsh/existing", "nbComments", 3}, {"users/malika@example.org", "nbComments", 3}}},
        StartCase{"CommentInATransaction",
                  [](DocumentStore &s) {
                      // The transaction reads the post before writing a comment under it. The
                      // trigger must count a comment written this way like any other.
                      return s.runTransaction(kAminat, [](backend::documents::Transaction &t) {
                          if (t.get(kPost).exists)
                              t.set(kPost + QStringLiteral("/answers/fromTransaction"), writtenBy(kAminat, entry(QStringLiteral("Кхоъ"))));
                      });
                  },
                  {{"questions/chechen/hattarsh/existing", "nbComments", 2}, {"users/aminat@example.org", "nbComments", 2}}},
        StartCase{"PoemApproved",
                  [](DocumentStore &s) { return s.update(QStringLiteral("poems/pending"), fields(QStringLiteral("isApproved"), true), kAdmin); },
                  {{"users/malika@example.org", "nbPoems", 1}, {"users/aminat@example.org", "nbPoems", 1}}},
        StartCase{"ApprovedPoemDeleted",
                  [](DocumentStore &s) { return s.remove(QStringLiteral("poems/approved"), kAdmin); },
                  {{"users/aminat@example.org", "nbPoems", 0}}},
        StartCase{"PendingPoemDeleted",
                  [](DocumentStore &s) { return s.remove(QStringLiteral("poems/pending"), kAdmin); },
                  {{"users/malika@example.org", "nbPoems", 0}, {"users/aminat@example.org", "nbPoems", 1}}}),
    [](const ::testing::TestParamInfo<StartCase> &info) { return std::string(info.param.name); });

TEST_F(Functions, TheUserDocumentIsThereWhenTheFirstSignInAnswers)
{
    backend::functions::startTriggers(&m_store, &m_accounts);
    // No waitUntil follows: the user document must already exist when signIn returns.
    signIn(QStringLiteral("Khava"), QStringLiteral("khava@example.org"));
    // The user document's transaction was queued before the sign-in answered.
    const DocumentSnapshot user = get(QStringLiteral("users/khava@example.org"));
    ASSERT_TRUE(user.exists);
    // Each counter must be the qint64 value 0, so both the type and the value are compared.
    for (const char *counter : {"nbQuestions", "nbComments", "nbPoems"})
        EXPECT_EQ(user.data.value(QString::fromLatin1(counter)), QVariant::fromValue<qint64>(0)) << counter;
    EXPECT_EQ(user.data.value(QStringLiteral("username")).toString(), QStringLiteral("Khava"));
}

TEST_F(Functions, SeedDocumentsComeOnceWithCountersThatMatchThem)
{
    // The first seeding writes and answers true. A second one finds the data already there,
    // answers false and writes nothing new.
    ASSERT_TRUE(run(backend::seed::seedCommunity(&m_store)));
    EXPECT_FALSE(run(backend::seed::seedCommunity(&m_store)));

    using backend::documents::Query;
    // Lists every document of a collection: a query that sets only the collection, run as the
    // server.
    const auto all = [&](const QString &collection) {
        Query q;
        q.collection = collection;
        return run(m_store.query(q, Caller::server())).documents;
    };
    // Recounts from the documents themselves: questions per post author, comments per comment
    // author and reply author, and poems per author of an approved poem.
    QHash<QString, qint64> questions, comments, poems;
    for (const DocumentSnapshot &post : all(kPosts)) {
        ++questions[post.data.value(QStringLiteral("authorEmail")).toString()];
        const auto answers = all(post.path + QStringLiteral("/answers"));
        EXPECT_EQ(post.data.value(QStringLiteral("nbComments")).toLongLong(), answers.size()) << post.path.toStdString();
        for (const DocumentSnapshot &answer : answers) {
            ++comments[answer.data.value(QStringLiteral("authorEmail")).toString()];
            const auto replies = all(answer.path + QStringLiteral("/responses"));
            EXPECT_EQ(answer.data.value(QStringLiteral("nbReplies")).toLongLong(), replies.size()) << answer.path.toStdString();
            for (const DocumentSnapshot &reply : replies)
                ++comments[reply.data.value(QStringLiteral("authorEmail")).toString()];
        }
    }
    // At least one unapproved poem must exist, so the approval filter in the recount is really
    // exercised.
    int waiting = 0;
    for (const DocumentSnapshot &poem : all(QStringLiteral("poems"))) {
        if (poem.data.value(QStringLiteral("isApproved")).toBool())
            ++poems[poem.data.value(QStringLiteral("authorEmail")).toString()];
        else
            ++waiting;
    }
    EXPECT_GT(waiting, 0);
    EXPECT_FALSE(poems.isEmpty());
    // Each user's stored counters must equal the recount. QHash::value gives 0 for a user who has
    // none.
    for (const DocumentSnapshot &user : all(QStringLiteral("users"))) {
        SCOPED_TRACE(user.id.toStdString());
        EXPECT_EQ(user.data.value(QStringLiteral("nbQuestions")).toLongLong(), questions.value(user.id));
        EXPECT_EQ(user.data.value(QStringLiteral("nbComments")).toLongLong(), comments.value(user.id));
        EXPECT_EQ(user.data.value(QStringLiteral("nbPoems")).toLongLong(), poems.value(user.id));
    }
    // The daily documents come from the daily writer, not from the sample data.
    EXPECT_TRUE(all(QStringLiteral("dailyNotifications")).isEmpty());
    // The seed itself provides cleanings, unlike the daily notifications.
    EXPECT_FALSE(all(QStringLiteral("cleanings")).isEmpty());
    EXPECT_TRUE(backend::documents::isTimestamp(get(QStringLiteral("lastlyAddedQuestions/chechen")).data.value(QStringLiteral("timestamp"))));

    // Triggers started over the seeded store count only what comes after.
    backend::functions::startTriggers(&m_store, &m_accounts);
    // This later sign-in happens after the triggers start, so Iman's new post and comment are
    // counted.
    const Caller iman = signIn(QStringLiteral("Iman"), QStringLiteral("iman@example.org"));
    const QString post = kPosts + QStringLiteral("/fresh");
    run(m_store.set(post, writtenBy(iman, entry(QStringLiteral("Керла"))), iman));
    run(m_store.add(post + QStringLiteral("/answers"), writtenBy(iman, entry(QStringLiteral("Цхьаъ"))), iman));
    EXPECT_TRUE(testing_support::waitUntil([&] { return number(QStringLiteral("users/iman@example.org"), QStringLiteral("nbQuestions")) == 1; }));
    EXPECT_TRUE(testing_support::waitUntil([&] { return number(post, QStringLiteral("nbComments")) == 1; }));
    EXPECT_TRUE(testing_support::waitUntil([&] { return number(QStringLiteral("users/iman@example.org"), QStringLiteral("nbComments")) == 1; }));
    // Every user other than Iman keeps the seeded counts, so starting the triggers did not recount
    // the seed.
    for (const DocumentSnapshot &user : all(QStringLiteral("users"))) {
        if (user.id != QStringLiteral("iman@example.org")) {
            EXPECT_EQ(user.data.value(QStringLiteral("nbQuestions")).toLongLong(), questions.value(user.id)) << user.id.toStdString();
        }
    }
}

} // namespace
