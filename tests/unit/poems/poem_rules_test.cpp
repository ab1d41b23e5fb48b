// Who reads poems waiting for approval, tried through the document store's channel as
// their author, another user, an administrator and nobody signed in: single reads,
// listeners (which end when the session or the poem's approval changes), queries and
// counts. Approved poems are read by everybody.
#include "backend/documents/document_store.h"
#include "backend/documents/document_value.h"
#include "engine/plugin_registry.h"
#include "packages/cloud_firestore/cloud_firestore.h"
#include "plugins/cloud_firestore/cloud_firestore_plugin.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using backend::documents::Caller;
using backend::documents::DocumentStore;
using namespace cloud_firestore;
using testing_support::run;
using testing_support::waitUntil;

namespace {

// The session the store's caller provider returns. Each test sets it before reading, and the
// fixture's destructor clears it, so no session carries over to the next test.
std::optional<Caller> g_session;

const Caller kAuthor(QStringLiteral("u1"), QStringLiteral("ana@x.org"), QStringLiteral("Ana"));
const Caller kOther(QStringLiteral("u2"), QStringLiteral("bob@x.org"), QStringLiteral("Bob"));
// Only this caller passes true as the fourth argument, which is the administrator flag the rules
// check.
const Caller kAdmin(QStringLiteral("u9"), QStringLiteral("admin@x.org"), QStringLiteral("Admin"), true);

// Builds a poem document. isApproved and authorEmail decide who may read it, and the other fields
// fill out the record. The author's address is the default, so only the second argument changes
// whose poem it is.
QVariantMap poem(bool approved, const QString &authorEmail = QStringLiteral("ana@x.org"))
{
    return {{"title", QStringLiteral("Малх")},
            {"author", QStringLiteral("Ахмад")},
            {"poemContent", QStringLiteral("x")},
            {"isApproved", approved},
            {"likes", QVariant::fromValue(qint64(0))},
            {"authorEmail", authorEmail},
            {"date", backend::documents::timestampValue(1700000000000000LL)}};
}

class PoemRules : public ::testing::Test {
protected:
    // The order of these steps matters. The plugin is registered before any channel traffic. The
    // provider is installed so that every store call asks g_session who is calling. Then three
    // poems are inserted: one pending by the author, one approved by a third writer and one
    // pending by the other user.
    PoemRules()
    {
        plugins::FirestorePlugin::registerWithStore(registry.registrarForPlugin(QStringLiteral("FirestorePlugin")), &store);
        DocumentStore::setCallerProvider([] { return g_session; });
        // run waits for the insert to finish, so each test starts with all three documents
        // present.
        run(store.bulkInsert({{QStringLiteral("poems/pending"), poem(false)},
                              {QStringLiteral("poems/approved"), poem(true, QStringLiteral("carl@x.org"))},
                              {QStringLiteral("poems/bobs"), poem(false, QStringLiteral("bob@x.org"))}}));
    }
    ~PoemRules() override
    {
        // The provider is static on DocumentStore, so it is emptied here along with the session.
        // Later tests in the same process then see no caller left from this one.
        DocumentStore::setCallerProvider({});
        g_session.reset();
    }

    // Runs f and returns the code of the FirebaseException it throws, or "none" if it returns
    // normally. Any other exception passes through to the test.
    QString codeOf(const std::function<void()> &f)
    {
        try {
            f();
        } catch (const FirebaseException &e) {
            return e.code();
        }
        return QStringLiteral("none");
    }
    // Reports only the outcome of one read through the channel. For example, another user reading
    // poems/pending gives "permission-denied".
    QString readCode(const QString &path) { return codeOf([&] { run(firestore.doc(path).get()); }); }
    // Returns the query's document ids sorted, so comparisons do not depend on the order the store
    // sends them in. A refused query throws out of run, and codeOf catches it.
    QStringList ids(const Query &query)
    {
        QStringList list;
        // Named: the loop would otherwise walk the list of a snapshot already gone.
        const QuerySnapshot snapshot = run(query.get());
        for (const DocumentSnapshot &d : snapshot.docs())
            list << d.id();
        list.sort();
        return list;
    }
    CollectionReference poems() { return firestore.collection(QStringLiteral("poems")); }

    // Members are built in the order declared. dir comes before store, which uses its path, and
    // messenger comes before registry and firestore, which take its address.
    QTemporaryDir dir;
    DocumentStore store{dir.filePath(QStringLiteral("documents.sqlite"))};
    engine::BinaryMessenger messenger;
    engine::BasicPluginRegistry registry{&messenger, nullptr};
    FirebaseFirestore firestore{&messenger};
};

// Each row sets the session and expects two codes. The author reads her pending poem but is
// refused the missing id. The administrator gets "none" for both, so a missing poem reads normally
// for an administrator.
TEST_F(PoemRules, APendingPoemIsReadByItsAuthorAndAdministratorsOnly)
{
    const struct {
        const char *who;
        std::optional<Caller> caller;
        const char *pending;  // poems/pending, Ana's
        const char *missing;  // poems/none, which does not exist
    } cases[] = {
        {"author", kAuthor, "none", "permission-denied"},
        {"administrator", kAdmin, "none", "none"},
        {"another user", kOther, "permission-denied", "permission-denied"},
        {"signed out", std::nullopt, "permission-denied", "permission-denied"},
    };
    for (const auto &c : cases) {
        g_session = c.caller;
        EXPECT_EQ(readCode(QStringLiteral("poems/pending")), QLatin1String(c.pending)) << c.who;
        // Guessing ids tells nothing: a missing poem is refused like a pending one.
        EXPECT_EQ(readCode(QStringLiteral("poems/none")), QLatin1String(c.missing)) << c.who;
        // An approved poem is everybody's.
        EXPECT_EQ(readCode(QStringLiteral("poems/approved")), QStringLiteral("none")) << c.who;
    }
    // The author's own text comes back whole; the address is matched without case.
    g_session = Caller(QStringLiteral("u1"), QStringLiteral("ANA@x.org"), QStringLiteral("Ana"));
    // Any refusal here would throw out of run and fail the test, so reaching the comparison
    // already shows the read was allowed.
    EXPECT_EQ(run(firestore.doc(QStringLiteral("poems/pending")).get()).get(QStringLiteral("title")).toString(), QStringLiteral("Малх"));
}

// The queries are built once and run again under each session. The store judges every run by the
// caller at that moment.
TEST_F(PoemRules, PendingPoemsAreListedAndCountedByAdministratorsAndTheirAuthorsOnly)
{
    const Query all = poems();
    const Query pending = poems().where(QStringLiteral("isApproved"), false);
    const Query approved = poems().where(QStringLiteral("isApproved"), true);
    // Filtering on an author's address is how an author lists her own poems, pending ones
    // included.
    const Query anas = poems().where(QStringLiteral("authorEmail"), QStringLiteral("ana@x.org"));

    g_session = kOther;
    // The unfiltered query would include the approved poem, yet a non-administrator is refused the
    // whole query. The result is not trimmed to what the caller may see.
    EXPECT_EQ(codeOf([&] { ids(all); }), QStringLiteral("permission-denied"));
    EXPECT_EQ(codeOf([&] { ids(pending); }), QStringLiteral("permission-denied"));
    EXPECT_EQ(codeOf([&] { run(pending.count()); }), QStringLiteral("permission-denied"));
    // A filter on someone else's address can match pending poems this caller may not read, so the
    // query is refused as a whole.
    EXPECT_EQ(codeOf([&] { ids(anas); }), QStringLiteral("permission-denied")) << "another author's list";
    // Filtering on isApproved true is allowed for every session, signed in or not.
    EXPECT_EQ(ids(approved), QStringList{QStringLiteral("approved")});
    // Their own list, pending ones included.
    EXPECT_EQ(ids(poems().where(QStringLiteral("authorEmail"), QStringLiteral("bob@x.org"))), QStringList{QStringLiteral("bobs")});

    g_session.reset();
    EXPECT_EQ(codeOf([&] { ids(all); }), QStringLiteral("permission-denied"));
    // Signed out, a filter on an empty address is refused like the unfiltered query.
    EXPECT_EQ(codeOf([&] { ids(poems().where(QStringLiteral("authorEmail"), QString())); }), QStringLiteral("permission-denied"));
    EXPECT_EQ(ids(approved), QStringList{QStringLiteral("approved")});

    g_session = kAuthor;
    EXPECT_EQ(ids(anas), QStringList{QStringLiteral("pending")});
    // The author may list her own pending poems by address. Counting every pending poem would take
    // in other authors' poems too, so it is refused.
    EXPECT_EQ(codeOf([&] { run(pending.count()); }), QStringLiteral("permission-denied"));

    g_session = kAdmin;
    EXPECT_EQ(ids(all), (QStringList{QStringLiteral("approved"), QStringLiteral("bobs"), QStringLiteral("pending")}));
    // Two of the three poems are pending: poems/pending and poems/bobs.
    EXPECT_EQ(run(pending.count()), 2);
}

// Two ways a listener is cut off: the poem stops being readable to the listener's caller, or the
// session ends.
TEST_F(PoemRules, AListenerEndsWhenItsReaderMayNoLongerReadThePoem)
{
    // Ana listens to Carl's approved poem; an administrator takes the approval back.
    g_session = kAuthor;
    QList<bool> seen;
    QString error;
    auto listener = firestore.doc(QStringLiteral("poems/approved"))
                        .snapshots([&](const DocumentSnapshot &d) { seen << d.get(QStringLiteral("isApproved")).toBool(); },
                                   [&](const FirebaseException &e) { error = e.code(); });
    // The test waits for the first snapshot before the update, so the change meets a listener that
    // is already open.
    ASSERT_TRUE(waitUntil([&] { return !seen.isEmpty(); }));
    EXPECT_EQ(seen, QList<bool>{true});
    // The update goes straight to the store as the administrator, not through the channel, so the
    // listener's session stays the author's.
    run(store.update(QStringLiteral("poems/approved"), {{"isApproved", false}}, kAdmin));
    ASSERT_TRUE(waitUntil([&] { return !error.isEmpty(); }));
    EXPECT_EQ(error, QStringLiteral("permission-denied"));
    // The snapshot with isApproved false is never delivered; the error arrives instead.
    EXPECT_EQ(seen, QList<bool>{true}) << "the unapproved poem never reached her";

    // The author listens to her pending poem, then signs out: the listener ends.
    QList<QString> titles;
    QString ended;
    auto own = firestore.doc(QStringLiteral("poems/pending"))
                   .snapshots([&](const DocumentSnapshot &d) { titles << d.get(QStringLiteral("title")).toString(); },
                              [&](const FirebaseException &e) { ended = e.code(); });
    ASSERT_TRUE(waitUntil([&] { return !titles.isEmpty(); }));
    // g_session is cleared first, so that when sessionChanged() makes the store look again, the
    // provider reports nobody signed in.
    g_session.reset();
    store.sessionChanged();
    ASSERT_TRUE(waitUntil([&] { return !ended.isEmpty(); })) << "no refusal after the sign-out";
    EXPECT_EQ(ended, QStringLiteral("permission-denied"));
}

} // namespace
