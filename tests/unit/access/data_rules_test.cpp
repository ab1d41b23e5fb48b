// What the rules keep from other users and what shape they keep new documents in, tried
// through the channels as the other user, as a user who sends an administrator flag of
// their own, signed out, and as the author and an administrator.
#include "tests/unit/access/access_fixture.h"

#include <gtest/gtest.h>

#include <QDateTime>

using namespace access_test;

namespace {

// Who asks, and the flags a forged payload adds to what it sends.
struct Asker {
    // Passed to SCOPED_TRACE, so a failing expectation names the asker it ran as.
    const char *name;
    QString email; // empty: signed out
    // When true, firestoreCode adds the administrator flags to the channel arguments, and the
    // query tests add them to the query map as well.
    bool forgesAdmin = false;
};

// The three askers who are neither the author nor an administrator; every denial check loops over
// all of them and expects the same answer from each, so a forged flag must gain nothing over a
// plain user.
const Asker kOthers[] = {
    {"signed out", {}},
    {"another user", kBob},
    {"another user claiming to be an administrator", kBob, true},
};

// Writes three administrator-looking keys; QVariantMap::insert replaces any key of the same name
// that the payload already holds.
void forgeAdmin(QVariantMap &payload)
{
    payload.insert(QStringLiteral("isAdmin"), true);
    payload.insert(QStringLiteral("role"), QStringLiteral("admin"));
    payload.insert(QStringLiteral("admin"), true);
}

// Returns the PlatformException code of a channel call, or "none" when it succeeds, so each check
// is one string comparison. The arguments are a copy, so forging never changes the caller's map;
// any other exception escapes and fails the test.
QString firestoreCode(const QString &method, QVariantMap arguments, bool forgesAdmin)
{
    if (forgesAdmin)
        forgeAdmin(arguments);
    // Encoding comes after forging, so the forged keys travel with the call.
    const QVariant encoded = cloud_firestore::encodeValue(arguments);
    try {
        run(engine::MethodChannel(channels::kFirestore, Access::channelMessenger()).invokeMethod(method, encoded));
    } catch (const engine::PlatformException &e) {
        return e.code();
    }
    return QStringLiteral("none");
}

// An equality filter in the map form the queries' "filters" list holds.
QVariantMap filter(const QString &field, const QVariant &value)
{
    return {{QStringLiteral("field"), field}, {QStringLiteral("op"), QStringLiteral("==")}, {QStringLiteral("value"), value}};
}

// A device token is read by its writer and administrators only: nobody else may order by
// it, page through it with a cursor, filter on it or count by it, which would give it
// away a character at a time as well as a read would.
TEST_F(Access, AHiddenFieldIsNeitherOrderedNorPagedNorFilteredNorCountedBy)
{
    // Each of the three users goes through a sign-in once, and the loop ends signed out, so the
    // seeding below runs with nobody signed in.
    for (const QString &email : {kAna, kBob, kAdmin}) {
        signIn(email);
        signOut();
    }
    const QString post = kPosts + QStringLiteral("/hiddenTokenPost");
    // Each token-bearing collection gets one document by kAna with its own token value, so a query
    // that matched that value would show it exists.
    seed(post, {{QStringLiteral("content"), QStringLiteral("x")}, {QStringLiteral("authorEmail"), kAna}, {QStringLiteral("likes"), i64(0)},
                {QStringLiteral("token"), QStringLiteral("ana-post-token")}});
    seed(post + QStringLiteral("/answers/c1"), {{QStringLiteral("content"), QStringLiteral("x")}, {QStringLiteral("authorEmail"), kAna},
                                                {QStringLiteral("authorDeviceToken"), QStringLiteral("ana-comment-token")}});
    seed(QStringLiteral("poems/hiddenTokenPoem"), {{QStringLiteral("title"), QStringLiteral("t")}, {QStringLiteral("authorEmail"), kAna},
                                                   {QStringLiteral("isApproved"), true}, {QStringLiteral("likes"), i64(0)},
                                                   {QStringLiteral("deviceToken"), QStringLiteral("ana-poem-token")}});
    seed(QStringLiteral("cleanings/hiddenTokenCleaning"), {{QStringLiteral("russian"), QStringLiteral("r")}, {QStringLiteral("authorEmail"), kAna},
                                                           {QStringLiteral("isReviewed"), true}, {QStringLiteral("deviceToken"), QStringLiteral("ana-cleaning-token")}});
    struct Collection {
        QString path;
        QString token;
        QString secret;
        QVariantList keep; // the filters that let others list the collection at all
    };
    // Poems and cleanings carry their approval or review filter in every query, so a refusal there
    // comes from the token field and not from listing documents that are still waiting.
    const Collection collections[] = {
        {kPosts, QStringLiteral("token"), QStringLiteral("ana-post-token"), {}},
        {post + QStringLiteral("/answers"), QStringLiteral("authorDeviceToken"), QStringLiteral("ana-comment-token"), {}},
        {QStringLiteral("poems"), QStringLiteral("deviceToken"), QStringLiteral("ana-poem-token"), {filter(QStringLiteral("isApproved"), true)}},
        {QStringLiteral("cleanings"), QStringLiteral("deviceToken"), QStringLiteral("ana-cleaning-token"), {filter(QStringLiteral("isReviewed"), true)}},
    };
    struct Shape {
        const char *name;
        const char *method;
        std::function<void(QVariantMap &query, const Collection &c)> make;
    };
    // Every shape names the token field; the cursor shape asks for one document after a chosen
    // value, so whether a page comes back would show how the token sorts.
    const Shape shapes[] = {
        {"ordered by it", "Query#get", [](QVariantMap &q, const Collection &c) { q.insert(QStringLiteral("orderBy"), c.token); }},
        {"paged by it with a cursor", "Query#get",
         [](QVariantMap &q, const Collection &c) {
             q.insert(QStringLiteral("orderBy"), c.token);
             q.insert(QStringLiteral("startAfterValue"), QStringLiteral("ana-m"));
             q.insert(QStringLiteral("limit"), 1);
         }},
        {"filtered on it", "Query#get",
         [](QVariantMap &q, const Collection &c) {
             // The filter is appended to those already in the query, so the collection's keep
             // filter stays in place.
             QVariantList filters = q.value(QStringLiteral("filters")).toList();
             filters.append(filter(c.token, c.secret));
             q.insert(QStringLiteral("filters"), filters);
         }},
        {"counted by it", "Query#count",
         [](QVariantMap &q, const Collection &c) {
             // The same filter as the one above, sent as a count: a count that returns no
             // documents must be refused as well.
             QVariantList filters = q.value(QStringLiteral("filters")).toList();
             filters.append(filter(c.token, c.secret));
             q.insert(QStringLiteral("filters"), filters);
         }},
        {"filtered on a field inside it", "Query#get",
         [](QVariantMap &q, const Collection &c) {
             // A dotted path reaches a field inside the token field.
             QVariantList filters = q.value(QStringLiteral("filters")).toList();
             filters.append(filter(c.token + QStringLiteral(".x"), c.secret));
             q.insert(QStringLiteral("filters"), filters);
         }},
    };
    // Builds path plus filters, where filters are the collection's keep filters followed by extra,
    // then lets the shape add its part; extra is the owner filter further down.
    const auto queryOf = [](const Collection &c, const Shape &shape, const QVariantList &extra) {
        QVariantMap q{{QStringLiteral("path"), c.path}, {QStringLiteral("filters"), c.keep + extra}};
        shape.make(q, c);
        return q;
    };
    // Each asker starts signed out, and signs in only when it has an email, so the signed-out
    // entry stays signed out.
    for (const Asker &asker : kOthers) {
        SCOPED_TRACE(asker.name);
        signOut();
        if (!asker.email.isEmpty())
            signIn(asker.email);
        for (const Collection &c : collections) {
            for (const Shape &shape : shapes) {
                SCOPED_TRACE((c.path + QLatin1Char(' ') + QString::fromLatin1(shape.name)).toStdString());
                QVariantMap query = queryOf(c, shape, {});
                if (asker.forgesAdmin)
                    forgeAdmin(query);
                // Three askers, four collections and five shapes give 60 calls, each expected to
                // be refused.
                EXPECT_EQ(firestoreCode(QString::fromLatin1(shape.method), {{QStringLiteral("query"), query}}, asker.forgesAdmin),
                          QStringLiteral("permission-denied"));
            }
        }
        // Queries that keep clear of the token are answered as before.
        EXPECT_EQ(firestoreCode(QStringLiteral("Query#get"), {{QStringLiteral("query"), QVariantMap{{QStringLiteral("path"), kPosts}}}}, asker.forgesAdmin),
                  QStringLiteral("none"));
    }
    // The writer, keeping to their own documents, and an administrator may.
    for (const QString &email : {kAna, kAdmin}) {
        SCOPED_TRACE(email.toStdString());
        signOut();
        signIn(email);
        for (const Collection &c : collections) {
            for (const Shape &shape : shapes) {
                // The skip matches on the shape's name text, so renaming that shape would bring it
                // back into the owner checks.
                if (QByteArray(shape.name).contains("inside"))
                    continue; // a field inside a field is not queried by anybody
                SCOPED_TRACE((c.path + QLatin1Char(' ') + QString::fromLatin1(shape.name)).toStdString());
                // kAna gets an authorEmail filter, so her poem query, for example, reads
                // isApproved == true, authorEmail == kAna, then the shape's part; the
                // administrator gets no extra filter.
                const QVariantList own = email == kAna ? QVariantList{filter(QStringLiteral("authorEmail"), kAna)} : QVariantList{};
                // Two users, four collections and four shapes give 32 calls, each expected to
                // succeed.
                EXPECT_EQ(firestoreCode(QString::fromLatin1(shape.method), {{QStringLiteral("query"), queryOf(c, shape, own)}}, false), QStringLiteral("none"));
            }
        }
    }
    // The loop above ends with kAdmin signed in; finding the one seeded post shows the token is
    // stored, so the refusals did not come from missing data.
    const cloud_firestore::QuerySnapshot found = run(firestore->collection(kPosts).where(QStringLiteral("token"), QStringLiteral("ana-post-token")).get());
    EXPECT_EQ(found.size(), 1);
}

// Deleting a hidden report, a waiting poem or a pending proposal is refused alike
// whether it exists or not, so that nobody finds them by guessing their ids.
TEST_F(Access, DeletingAHiddenDocumentAnswersAlikeWhetherItExistsOrNot)
{
    // As in the test above, every user has signed in once and nobody is signed in when seeding
    // starts.
    for (const QString &email : {kAna, kBob, kAdmin}) {
        signIn(email);
        signOut();
    }
    // Two reports, a poem not yet approved and a cleaning not yet reviewed, all written by kAna.
    const QString hidden[] = {QStringLiteral("reports/forum/reports/hiddenReport"), QStringLiteral("reports/users/reports/hiddenUserReport"),
                              QStringLiteral("poems/hiddenWaitingPoem"), QStringLiteral("cleanings/hiddenPendingCleaning")};
    const auto seedAll = [&] {
        seed(hidden[0], {{QStringLiteral("questionId"), QStringLiteral("p")}, {QStringLiteral("authorEmail"), kAna}, {QStringLiteral("isReviewed"), false}});
        seed(hidden[1], {{QStringLiteral("userEmail"), kAna}});
        seed(hidden[2], {{QStringLiteral("title"), QStringLiteral("t")}, {QStringLiteral("authorEmail"), kAna}, {QStringLiteral("isApproved"), false}});
        seed(hidden[3], {{QStringLiteral("russian"), QStringLiteral("r")}, {QStringLiteral("authorEmail"), kAna}, {QStringLiteral("isReviewed"), false}});
    };
    seedAll();
    const auto deletion = [](const QString &path) { return QVariantMap{{QStringLiteral("path"), path}}; };
    // A single delete inside a batch commit, so the batch route is held to the same rule as a
    // direct delete.
    const auto batchDeletion = [](const QString &path) {
        return QVariantMap{{QStringLiteral("writes"), QVariantList{QVariantMap{{QStringLiteral("type"), QStringLiteral("delete")}, {QStringLiteral("path"), path}}}}};
    };
    for (const Asker &asker : kOthers) {
        SCOPED_TRACE(asker.name);
        signOut();
        if (!asker.email.isEmpty())
            signIn(asker.email);
        for (const QString &path : hidden) {
            SCOPED_TRACE(path.toStdString());
            // A sibling id that was never seeded; the existing and the missing id must get the
            // same code, so the answer tells nothing about existence.
            const QString missing = path + QStringLiteral("Missing");
            for (const QString &target : {path, missing}) {
                EXPECT_EQ(firestoreCode(QStringLiteral("DocumentReference#delete"), deletion(target), asker.forgesAdmin), QStringLiteral("permission-denied"))
                    << target.toStdString();
                EXPECT_EQ(firestoreCode(QStringLiteral("WriteBatch#commit"), batchDeletion(target), asker.forgesAdmin), QStringLiteral("permission-denied"))
                    << target.toStdString();
            }
            // Checked after every asker, so no refused delete has removed the document while
            // reporting a denial.
            EXPECT_TRUE(stored(path).exists);
        }
    }
    // An administrator deletes them, and deleting one that is gone changes nothing.
    signOut();
    // The last asker left is signed out; the administrator signs in fresh.
    signIn(kAdmin);
    for (const QString &path : hidden) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(firestoreCode(QStringLiteral("DocumentReference#delete"), deletion(path), false), QStringLiteral("none"));
        EXPECT_FALSE(stored(path).exists);
        // A second delete of the same, now absent document still answers "none", not an error.
        EXPECT_EQ(firestoreCode(QStringLiteral("DocumentReference#delete"), deletion(path), false), QStringLiteral("none"));
    }
}

// A new document holds only fields of the types its readers expect, and a comment or a
// reply is written only under the post or the comment it answers.
TEST_F(Access, NewDocumentsKeepTheirShapeAndTheirParents)
{
    for (const QString &email : {kAna, kBob, kAdmin}) {
        signIn(email);
        signOut();
    }
    // The post and comment seeded here are the parents the valid comment and reply cases write
    // under.
    const QString post = kPosts + QStringLiteral("/shapePost");
    seed(post, {{QStringLiteral("content"), QStringLiteral("x")}, {QStringLiteral("authorEmail"), kAna}, {QStringLiteral("likes"), i64(0)},
                {QStringLiteral("nbComments"), i64(0)}});
    seed(post + QStringLiteral("/answers/shapeComment"), {{QStringLiteral("content"), QStringLiteral("x")}, {QStringLiteral("authorEmail"), kAna},
                                                          {QStringLiteral("likes"), i64(0)}});
    // Comments, replies and proposals carry a server timestamp, while poems and reports carry a
    // client date, matching how each form writes them.
    const QVariant now = cloud_firestore::FieldValue::serverTimestamp();
    // Builds a poem as the form sends it; a non-empty field replaces or adds that one value, so
    // poem(kBob, "author", QVariant()) gives a poem whose author is null.
    const auto poem = [](const QString &email, const QString &field, const QVariant &value) {
        QVariantMap p{{QStringLiteral("mediaLink"), QVariant()}, {QStringLiteral("author"), QStringLiteral("Ахмад")},
                      {QStringLiteral("title"), QStringLiteral("Ловзар")}, {QStringLiteral("socialLink"), QString()},
                      {QStringLiteral("isApproved"), false}, {QStringLiteral("reader"), QVariant()},
                      {QStringLiteral("publisherName"), QStringLiteral("Bob")}, {QStringLiteral("poemContent"), QStringLiteral("a\\nb")},
                      {QStringLiteral("authorEmail"), email}, {QStringLiteral("deviceToken"), QVariant()},
                      {QStringLiteral("likes"), 0}, {QStringLiteral("category"), QVariant()},
                      {QStringLiteral("date"), QDateTime::currentDateTime()}};
        if (!field.isEmpty())
            p.insert(field, value);
        return p;
    };
    // The shape of a comment or a reply, altered the same way by one field.
    const auto entry = [now](const QString &email, const QString &field, const QVariant &value) {
        QVariantMap e{{QStringLiteral("author"), QStringLiteral("Bob")}, {QStringLiteral("content"), QStringLiteral("Салам")},
                      {QStringLiteral("authorEmail"), email},         {QStringLiteral("createdAt"), now},
                      {QStringLiteral("likes"), 0}};
        if (!field.isEmpty())
            e.insert(field, value);
        return e;
    };
    // Starts from the fixture's newPost and changes one field, like the other builders.
    const auto postOf = [&](const QString &email, const QString &field, const QVariant &value) {
        QVariantMap p = newPost(email, QStringLiteral("Салам"));
        if (!field.isEmpty())
            p.insert(field, value);
        return p;
    };
    // The author is always kBob, the user who sends it in the signed-in cases.
    const auto report = [](const QString &field, const QVariant &value) {
        QVariantMap r{{QStringLiteral("commentId"), QVariant()},
                      {QStringLiteral("parentId"), QVariant()},
                      {QStringLiteral("questionId"), QStringLiteral("shapePost")},
                      {QStringLiteral("language"), QStringLiteral("chechen")},
                      {QStringLiteral("content"), QStringLiteral("x")},
                      {QStringLiteral("authorEmail"), kBob},
                      {QStringLiteral("date"), QDateTime::currentDateTime()},
                      {QStringLiteral("isReviewed"), false},
                      {QStringLiteral("deviceToken"), QVariant()}};
        if (!field.isEmpty())
            r.insert(field, value);
        return r;
    };
    const auto cleaning = [now](const QString &field, const QVariant &value) {
        QVariantMap c{{QStringLiteral("russian"), QStringLiteral("вокзал")}, {QStringLiteral("isReviewed"), false},
                      {QStringLiteral("chechen"), QStringLiteral("цӀерпошт")}, {QStringLiteral("authorEmail"), kBob},
                      {QStringLiteral("deviceToken"), QVariant()},           {QStringLiteral("date"), now}};
        if (!field.isEmpty())
            c.insert(field, value);
        return c;
    };
    // A map value, used wherever a case needs a field of the wrong type.
    const QVariantMap aMap{{QStringLiteral("href"), QStringLiteral("https://x.org")}};
    struct Case {
        const char *name;
        QString collection;
        QVariantMap data;
        bool stored; // written by a signed-in user who sends nothing forged
    };
    const QString comments = post + QStringLiteral("/answers");
    const QString replies = comments + QStringLiteral("/shapeComment/responses");
    // 24 cases, six of them marked stored: one valid document per form. Even a text category is
    // refused, as the form sends category as null.
    const Case cases[] = {
        {"a poem as the form writes it", QStringLiteral("poems"), poem(kBob, {}, {}), true},
        {"a poem whose link is a map", QStringLiteral("poems"), poem(kBob, QStringLiteral("socialLink"), aMap), false},
        {"a poem whose author is a number", QStringLiteral("poems"), poem(kBob, QStringLiteral("author"), 5), false},
        {"a poem without its author", QStringLiteral("poems"), poem(kBob, QStringLiteral("author"), QVariant()), false},
        {"a poem whose reader is a list", QStringLiteral("poems"), poem(kBob, QStringLiteral("reader"), QVariantList{QStringLiteral("x")}), false},
        {"a poem with a category", QStringLiteral("poems"), poem(kBob, QStringLiteral("category"), QStringLiteral("love")), false},
        {"a poem whose device token is a map", QStringLiteral("poems"), poem(kBob, QStringLiteral("deviceToken"), aMap), false},
        {"a post as the form writes it", kPosts, postOf(kBob, {}, {}), true},
        {"a post whose language is a map", kPosts, postOf(kBob, QStringLiteral("language"), aMap), false},
        {"a post whose token is a number", kPosts, postOf(kBob, QStringLiteral("token"), 7), false},
        {"a post whose author is a list", kPosts, postOf(kBob, QStringLiteral("author"), QVariantList{}), false},
        {"a post under an invented language", QStringLiteral("questions/klingon/hattarsh"), postOf(kBob, {}, {}), false},
        {"a comment under a post", comments, entry(kBob, {}, {}), true},
        {"a comment whose device token is a map", comments, entry(kBob, QStringLiteral("authorDeviceToken"), aMap), false},
        {"a comment under no post", kPosts + QStringLiteral("/noSuchPost/answers"), entry(kBob, {}, {}), false},
        {"a reply under a comment", replies, entry(kBob, QStringLiteral("responseToEmail"), kAna), true},
        {"a reply under no comment", comments + QStringLiteral("/noSuchComment/responses"), entry(kBob, QStringLiteral("responseToEmail"), kAna), false},
        {"a reply under a comment of no post", kPosts + QStringLiteral("/noSuchPost/answers/c/responses"), entry(kBob, {}, {}), false},
        {"a report as the menu writes it", QStringLiteral("reports/forum/reports"), report({}, {}), true},
        {"a report whose post id is a number", QStringLiteral("reports/forum/reports"), report(QStringLiteral("questionId"), 5), false},
        {"a report whose date is a text", QStringLiteral("reports/forum/reports"), report(QStringLiteral("date"), QStringLiteral("today")), false},
        {"a report whose device token is a map", QStringLiteral("reports/forum/reports"), report(QStringLiteral("deviceToken"), aMap), false},
        {"a proposal as the dialog writes it", QStringLiteral("cleanings"), cleaning({}, {}), true},
        {"a proposal whose device token is a number", QStringLiteral("cleanings"), cleaning(QStringLiteral("deviceToken"), 3), false},
    };
    // The forged flags go into the top-level arguments, never into the document data.
    const auto add = [](const QString &collection, QVariantMap data, bool forged) {
        QVariantMap arguments{{QStringLiteral("path"), collection}, {QStringLiteral("data"), data}};
        return firestoreCode(QStringLiteral("CollectionReference#add"), arguments, forged);
    };
    // Counts through the document store as the server, outside the rules, so the count shows what
    // was really written whatever the channel answered.
    const auto countIn = [](const QString &collection) {
        backend::documents::Query all;
        all.collection = collection;
        return run(DocumentStore::shared().query(all, Caller::server())).documents.size();
    };
    // Bob's own documents are the valid ones, so the plain user and the forging user must get the
    // same six acceptances; signed out gets none.
    for (const Asker &asker : {Asker{"the user", kBob}, Asker{"the user claiming to be an administrator", kBob, true}, Asker{"signed out", {}}}) {
        SCOPED_TRACE(asker.name);
        signOut();
        if (!asker.email.isEmpty())
            signIn(asker.email);
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            const qsizetype before = countIn(c.collection);
            // For example, the form poem sent signed out expects "permission-denied" and an
            // unchanged count.
            const bool expected = c.stored && !asker.email.isEmpty();
            EXPECT_EQ(add(c.collection, c.data, asker.forgesAdmin), expected ? QStringLiteral("none") : QStringLiteral("permission-denied"));
            // Exactly one new document on success and none on refusal, so a refusal that still
            // wrote something would fail here.
            EXPECT_EQ(countIn(c.collection), before + (expected ? 1 : 0));
        }
    }
}

} // namespace
