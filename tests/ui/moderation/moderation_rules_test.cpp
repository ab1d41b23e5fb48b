// The review rules attacked through the document store's channel, with the sessions of the
// accounts service: an ordinary user and nobody signed in may not approve, review, delete,
// list or count what waits for review, nor send a submission that claims a review; an
// administrator may.
#include "backend/documents/document_value.h"
#include "lib/core/repositories/firestore_repository.h"
#include "tests/ui/moderation/moderation_root.h"

using namespace moderation_test;
using backend::documents::timestampValue;
using cloud_firestore::FirebaseException;
using cloud_firestore::FirebaseFirestore;

namespace {

// Whose session the rules are tested with.
enum class Who { user, admin, nobody };

// Every test runs three times, once for each caller; the store and its documents are reached
// through the plug-in's channel, where the rules apply.
class ReviewRules : public ::testing::TestWithParam<Who> {
protected:
    // The back end and its plug-ins are set up once for the suite.
    static void SetUpTestSuite() { registerBackEndPlugins(); }
    void SetUp() override
    {
        // Each run starts with just one pending poem and one pending proposal, written by the
        // server, then signs in or out as the parameter says.
        clearCollection(QStringLiteral("poems"));
        clearCollection(QStringLiteral("cleanings"));
        run(DocumentStore::shared().set(kPendingPoem,
                                        {{QStringLiteral("title"), QStringLiteral("Нана")}, {QStringLiteral("author"), QString()},
                                         {QStringLiteral("poemContent"), QStringLiteral("x")}, {QStringLiteral("isApproved"), false},
                                         {QStringLiteral("authorEmail"), QStringLiteral("someone@x.org")}, {QStringLiteral("likes"), 0},
                                         {QStringLiteral("date"), timestampValue(qint64(1'000'000))}},
                                        Caller::server()));
        run(DocumentStore::shared().set(kPendingProposal,
                                        {{QStringLiteral("russian"), QStringLiteral("вокзал")}, {QStringLiteral("chechen"), QStringLiteral("цIерпошт")},
                                         {QStringLiteral("isReviewed"), false}, {QStringLiteral("authorEmail"), QStringLiteral("someone@x.org")},
                                         {QStringLiteral("date"), timestampValue(qint64(1'000'000))}},
                                        Caller::server()));
        switch (GetParam()) {
        case Who::user:
            signInAsUser();
            break;
        case Who::admin:
            signInAsAdmin();
            break;
        // Signing out ends any session an earlier test left.
        case Who::nobody:
            signOut();
            break;
        }
    }
    void TearDown() override
    {
        // The panel's calls start writes without waiting; they are settled before the session
        // ends.
        settleWrites();
        signOut();
    }

    // Only the administrator gets the outcomes an administrator should.
    bool isAdmin() const { return GetParam() == Who::admin; }

    // The store's error code of the call, or "ok".
    template<typename Call>
    static QString outcome(Call &&call)
    {
        // Exceptions other than the store's own are not caught and reach the test as failures.
        try {
            call();
            return QStringLiteral("ok");
        } catch (const FirebaseException &e) {
            return e.code();
        }
    }

    // The two paths SetUp writes to.
    static inline const QString kPendingPoem = QStringLiteral("poems/pending");
    static inline const QString kPendingProposal = QStringLiteral("cleanings/pending");
    // The plug-in's shared client, which calls the store with the current session, unlike the
    // server caller the checks use.
    FirebaseFirestore &firestore = FirebaseFirestore::instance();
};

TEST_P(ReviewRules, ApprovingReviewingAndDeletingAreForAdministratorsOnly)
{
    // Non-administrators, with or without a session, get "permission-denied".
    const QString expected = isAdmin() ? QStringLiteral("ok") : QStringLiteral("permission-denied");
    EXPECT_EQ(outcome([&] { run(firestore.doc(kPendingPoem).update({{QStringLiteral("isApproved"), true}})); }), expected);
    EXPECT_EQ(outcome([&] { run(firestore.doc(kPendingProposal).update({{QStringLiteral("isReviewed"), true}})); }), expected);
    // Read back by the server: the flag is set only where the update was allowed.
    EXPECT_EQ(stored(kPendingPoem).data.value(QStringLiteral("isApproved")).toBool(), isAdmin());
    EXPECT_EQ(stored(kPendingProposal).data.value(QStringLiteral("isReviewed")).toBool(), isAdmin());
    // The deletes come after the updates, so that an administrator's updates are checked on
    // documents that still exist.
    EXPECT_EQ(outcome([&] { run(firestore.doc(kPendingPoem).delete_()); }), expected);
    EXPECT_EQ(outcome([&] { run(firestore.doc(kPendingProposal).delete_()); }), expected);
    // Each document remains unless an administrator deleted it.
    EXPECT_EQ(stored(kPendingPoem).exists, !isAdmin());
    EXPECT_EQ(stored(kPendingProposal).exists, !isAdmin());
}

TEST_P(ReviewRules, ThePanelsCallsDoNothingForOthers)
{
    // The panel's own calls, which do not wait: refused, they change nothing.
    FirestoreRepository &repository = FirestoreRepository::instance();
    // These calls throw nothing when refused; only the stored data shows whether they took effect,
    // after the writes settle.
    run(repository.acceptPoemSubmission(QStringLiteral("pending")));
    run(repository.setCleanReviewed(QStringLiteral("pending")));
    settleWrites();
    EXPECT_EQ(stored(kPendingPoem).data.value(QStringLiteral("isApproved")).toBool(), isAdmin());
    EXPECT_EQ(stored(kPendingProposal).data.value(QStringLiteral("isReviewed")).toBool(), isAdmin());
    run(repository.deletePoemSubmission(QStringLiteral("pending")));
    run(repository.deleteClean(QStringLiteral("pending")));
    settleWrites();
    EXPECT_EQ(stored(kPendingPoem).exists, !isAdmin());
    EXPECT_EQ(stored(kPendingProposal).exists, !isAdmin());
}

TEST_P(ReviewRules, WhatWaitsIsListedAndCountedByAdministratorsOnly)
{
    // The same refusal for listing, counting and listening.
    const QString expected = isAdmin() ? QStringLiteral("ok") : QStringLiteral("permission-denied");
    const auto poems = firestore.collection(QStringLiteral("poems"));
    const auto cleanings = firestore.collection(QStringLiteral("cleanings"));
    struct Case {
        const char *name;
        cloud_firestore::Query query;
        bool everyone; // what anybody may list: the accepted ones
    };
    // Four queries reach what waits for review, or everything; the last two ask only for accepted
    // items.
    const Case cases[] = {
        {"pending poems", poems.where(QStringLiteral("isApproved"), false), false},
        {"every poem", poems.orderBy(QStringLiteral("date")), false},
        {"pending proposals", cleanings.where(QStringLiteral("isReviewed"), false), false},
        {"every proposal", cleanings.orderBy(QStringLiteral("date"), true), false},
        {"approved poems", poems.where(QStringLiteral("isApproved"), true), true},
        {"the board", cleanings.where(QStringLiteral("isReviewed"), true).orderBy(QStringLiteral("date"), true), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString want = c.everyone ? QStringLiteral("ok") : expected;
        EXPECT_EQ(outcome([&] { run(c.query.get()); }), want);
        EXPECT_EQ(outcome([&] { run(c.query.count()); }), want);
        // A live listener is refused alike.
        QString listened;
        // Either the data callback or the error callback sets the outcome; the wait below ends at
        // whichever comes first.
        auto listener = c.query.snapshots([&](const cloud_firestore::QuerySnapshot &) { listened = QStringLiteral("ok"); },
                                          [&](const FirebaseException &e) { listened = e.code(); });
        ASSERT_TRUE(waitUntil([&] { return !listened.isEmpty(); }));
        EXPECT_EQ(listened, want);
    }
    // One pending proposal is read by administrators (and its sender) only.
    EXPECT_EQ(outcome([&] { run(firestore.doc(kPendingProposal).get()); }), expected);
    // A path with no document gets the same answer as the pending one.
    EXPECT_EQ(outcome([&] { run(firestore.doc(QStringLiteral("cleanings/none")).get()); }), expected);
}

TEST_P(ReviewRules, ASubmissionCannotClaimAReviewOrLikes)
{
    // With nobody signed in the email is empty.
    const QString email = Globals::signedInUser ? Globals::signedInUser->email : QString();
    const QVariantMap poem{{QStringLiteral("title"), QStringLiteral("Т")},       {QStringLiteral("author"), QString()},
                           {QStringLiteral("poemContent"), QStringLiteral("x")}, {QStringLiteral("authorEmail"), email},
                           {QStringLiteral("likes"), 0},                         {QStringLiteral("date"), QVariant::fromValue(cloud_firestore::Timestamp::now())}};
    // The proposal's date is left to the server's timestamp.
    const QVariantMap proposal{{QStringLiteral("russian"), QStringLiteral("r")}, {QStringLiteral("chechen"), QStringLiteral("c")},
                               {QStringLiteral("authorEmail"), email}, {QStringLiteral("date"), cloud_firestore::FieldValue::serverTimestamp()}};
    // Takes the map by value, so each case gets its own copy, with the key added or its value
    // replaced.
    const auto with = [](QVariantMap map, const char *key, const QVariant &value) {
        map.insert(QLatin1String(key), value);
        return map;
    };
    struct Case {
        const char *name;
        QString collection;
        QVariantMap data;
        bool acceptedWhenSignedIn;
    };
    const Case cases[] = {
        {"a poem for review", QStringLiteral("poems"), with(poem, "isApproved", false), true},
        {"a self-approved poem", QStringLiteral("poems"), with(poem, "isApproved", true), false},
        {"a poem with likes", QStringLiteral("poems"), with(poem, "likes", 12), false},
        {"a poem under another address", QStringLiteral("poems"), with(poem, "authorEmail", QStringLiteral("someone@x.org")), false},
        {"a proposal", QStringLiteral("cleanings"), with(proposal, "isReviewed", false), true},
        {"a self-reviewed proposal", QStringLiteral("cleanings"), with(proposal, "isReviewed", true), false},
        {"a proposal of 51 characters", QStringLiteral("cleanings"), with(proposal, "russian", QString(51, QLatin1Char('r'))), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Only the allowed cases are accepted, and only with a session; even an administrator
        // cannot send a self-approved poem, likes, another address or 51 characters.
        const bool accepted = c.acceptedWhenSignedIn && GetParam() != Who::nobody;
        // Counted through the server, so the count includes what the caller may not list.
        const int before = int(storedIn(c.collection).size());
        EXPECT_EQ(outcome([&] { run(firestore.collection(c.collection).add(c.data)); }), accepted ? QStringLiteral("ok") : QStringLiteral("permission-denied"));
        // A refused add leaves the count unchanged; an accepted one adds exactly one document.
        EXPECT_EQ(int(storedIn(c.collection).size()), before + (accepted ? 1 : 0));
    }
}

// Names each instance after its caller, e.g. ".../AUser".
INSTANTIATE_TEST_SUITE_P(Callers, ReviewRules, ::testing::Values(Who::user, Who::admin, Who::nobody), [](const auto &info) {
    switch (info.param) {
    case Who::user:
        return std::string("AUser");
    case Who::admin:
        return std::string("AnAdministrator");
    case Who::nobody:
        return std::string("NobodySignedIn");
    }
    // Any value outside the three gets an empty name.
    return std::string();
});

} // namespace
