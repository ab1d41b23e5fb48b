// An account's deletion through the channels, as the about page asks for it: what the
// back end keeps of the account afterwards, and what the same local account finds when it
// signs in again, through either provider.
#include "tests/unit/access/access_fixture.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>

using namespace access_test;

namespace {

// The documents of a collection, read with the back end's own rights.
QList<backend::documents::DocumentSnapshot> storedIn(const QString &collection)
{
    backend::documents::Query all;
    all.collection = collection;
    return run(DocumentStore::shared().query(all, Caller::server())).documents;
}

// The paths of the documents, in the collections users write into (those under the
// given posts and comments too), whose `field` holds the address.
QStringList documentsNaming(const QString &field, const QString &email, const QStringList &posts, const QStringList &comments)
{
    QStringList collections{kPosts, QStringLiteral("poems"), QStringLiteral("cleanings"), QStringLiteral("reports/forum/reports"),
                            QStringLiteral("reports/users/reports"), QStringLiteral("users")};
    for (const QString &post : posts)
        collections << post + QStringLiteral("/answers");
    for (const QString &comment : comments)
        collections << comment + QStringLiteral("/responses");
    QStringList found;
    for (const QString &collection : std::as_const(collections)) {
        for (const auto &d : storedIn(collection)) {
            if (d.data.value(field).toString().compare(email, Qt::CaseInsensitive) == 0)
                found << d.path;
        }
    }
    return found;
}

QVariant callFunction(const QString &name, const QVariantMap &data)
{
    const QVariantMap arguments{{QStringLiteral("region"), QStringLiteral("europe-central2")}, {QStringLiteral("name"), name}, {QStringLiteral("data"), data}};
    return run(engine::MethodChannel(channels::kCloudFunctions, Access::channelMessenger()).invokeMethod(QStringLiteral("call"), arguments));
}

QVariant storage(const QString &method, const QVariantMap &arguments)
{
    return run(engine::MethodChannel(channels::kStorage, Access::channelMessenger()).invokeMethod(method, arguments));
}

// After "Your account and all your data will be deleted", nothing of the account is
// left: what the user wrote, liked and saved is gone with the counts it fed, and the
// same local account signing in again starts afresh and likes a post once.
TEST_F(Access, AnAccountsDeletionTakesAllItsDataAndTheCountsItFed)
{
    const QString anaFile = QStringLiteral("ana-deleted@x.org");
    const QString bobFile = QStringLiteral("bob-stays@x.org");
    signIn(bobFile);
    // Bob's post, his comment and his approved poem, which Ana answers and likes.
    run(firestore->collection(kPosts).doc(QStringLiteral("bobsPost")).set(newPost(bobFile, QStringLiteral("Бобан"))));
    const QString bobsPost = kPosts + QStringLiteral("/bobsPost");
    const QString bobsComment = run(firestore->collection(bobsPost + QStringLiteral("/answers"))
                                        .add({{QStringLiteral("author"), QStringLiteral("Bob")}, {QStringLiteral("content"), QStringLiteral("c")},
                                              {QStringLiteral("authorEmail"), bobFile}, {QStringLiteral("createdAt"), cloud_firestore::FieldValue::serverTimestamp()},
                                              {QStringLiteral("likes"), 0}}))
                                    .path();
    seed(QStringLiteral("poems/bobsPoem"), {{QStringLiteral("title"), QStringLiteral("t")}, {QStringLiteral("author"), QStringLiteral("a")},
                                            {QStringLiteral("poemContent"), QStringLiteral("c")}, {QStringLiteral("authorEmail"), bobFile},
                                            {QStringLiteral("isApproved"), true}, {QStringLiteral("likes"), i64(0)},
                                            {QStringLiteral("date"), backend::documents::timestampValue(QDateTime::currentDateTime())}});
    signOut();

    signIn(anaFile);
    const QString anasUid = auth(QStringLiteral("currentUser")).toMap().value(QStringLiteral("uid")).toString();
    const auto comment = [](const QString &email, const QString &responseTo = {}) {
        QVariantMap c{{QStringLiteral("author"), QStringLiteral("x")}, {QStringLiteral("content"), QStringLiteral("c")}, {QStringLiteral("authorEmail"), email},
                      {QStringLiteral("createdAt"), cloud_firestore::FieldValue::serverTimestamp()}, {QStringLiteral("likes"), 0}};
        if (!responseTo.isEmpty())
            c.insert(QStringLiteral("responseToEmail"), responseTo);
        return c;
    };
    run(firestore->collection(kPosts).doc(QStringLiteral("anasPost")).set(newPost(anaFile, QStringLiteral("Анин"))));
    const QString anasPost = kPosts + QStringLiteral("/anasPost");
    const QString anasComment = run(firestore->collection(bobsPost + QStringLiteral("/answers")).add(comment(anaFile))).path();
    run(firestore->collection(bobsComment + QStringLiteral("/responses")).add(comment(anaFile, bobFile)));
    run(firestore->doc(bobsPost).update({{QStringLiteral("likes"), cloud_firestore::FieldValue::increment(qint64(1))}}));
    run(firestore->doc(bobsComment).update({{QStringLiteral("likes"), cloud_firestore::FieldValue::increment(qint64(1))}}));
    callFunction(QStringLiteral("onIncrementPoemLikes"), {{QStringLiteral("poemId"), QStringLiteral("bobsPoem")}});
    callFunction(QStringLiteral("saveUserFavourite"), {{QStringLiteral("userEmail"), anaFile}, {QStringLiteral("typeOfFavourite"), 5}, {QStringLiteral("id"), QStringLiteral("bobsPoem")}});
    callFunction(QStringLiteral("saveUserFavourite"), {{QStringLiteral("userEmail"), anaFile}, {QStringLiteral("typeOfFavourite"), 1}, {QStringLiteral("id"), QStringLiteral("12")}});
    run(firestore->collection(QStringLiteral("reports/forum/reports"))
            .add({{QStringLiteral("commentId"), QVariant()}, {QStringLiteral("parentId"), QVariant()}, {QStringLiteral("questionId"), QStringLiteral("bobsPost")},
                  {QStringLiteral("language"), QStringLiteral("chechen")}, {QStringLiteral("content"), QStringLiteral("Бобан")},
                  {QStringLiteral("authorEmail"), anaFile}, {QStringLiteral("date"), QDateTime::currentDateTime()},
                  {QStringLiteral("isReviewed"), false}, {QStringLiteral("deviceToken"), QVariant()}}));
    run(firestore->collection(QStringLiteral("reports/users/reports")).add({{QStringLiteral("userEmail"), bobFile}}));
    run(firestore->collection(QStringLiteral("cleanings"))
            .add({{QStringLiteral("russian"), QStringLiteral("вокзал")}, {QStringLiteral("isReviewed"), false}, {QStringLiteral("chechen"), QStringLiteral("цӀерпошт")},
                  {QStringLiteral("authorEmail"), anaFile}, {QStringLiteral("deviceToken"), QVariant()}, {QStringLiteral("date"), cloud_firestore::FieldValue::serverTimestamp()}}));
    QTemporaryDir outside;
    const QString recording = outside.filePath(QStringLiteral("reading.mp3"));
    {
        QFile file(recording);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("a reading of Ana's");
    }
    storage(QStringLiteral("putFile"), {{QStringLiteral("path"), QStringLiteral("poems/anasReading")}, {QStringLiteral("filePath"), recording}});
    const QString address = storage(QStringLiteral("getDownloadURL"), {{QStringLiteral("path"), QStringLiteral("poems/anasReading")}}).toString();
    const auto anasPoem = [&](const QString &title) {
        return QVariantMap{{QStringLiteral("mediaLink"), address}, {QStringLiteral("author"), QStringLiteral("Ахмад")}, {QStringLiteral("title"), title},
                           {QStringLiteral("socialLink"), QString()}, {QStringLiteral("isApproved"), false}, {QStringLiteral("reader"), QVariant()},
                           {QStringLiteral("publisherName"), QStringLiteral("Ana")}, {QStringLiteral("poemContent"), QStringLiteral("a")},
                           {QStringLiteral("authorEmail"), anaFile}, {QStringLiteral("deviceToken"), QVariant()}, {QStringLiteral("likes"), 0},
                           {QStringLiteral("category"), QVariant()}, {QStringLiteral("date"), QDateTime::currentDateTime()}};
    };
    run(firestore->collection(QStringLiteral("poems")).add(anasPoem(QStringLiteral("waiting"))));
    const QString approved = run(firestore->collection(QStringLiteral("poems")).add(anasPoem(QStringLiteral("approved")))).path();
    signOut();

    // Bob answers Ana: under her post, and under his own comment, addressed to her.
    signIn(bobFile);
    run(firestore->collection(anasPost + QStringLiteral("/answers")).add(comment(bobFile)));
    run(firestore->collection(bobsComment + QStringLiteral("/responses")).add(comment(bobFile, anaFile)));
    run(firestore->doc(anasPost).update({{QStringLiteral("likes"), cloud_firestore::FieldValue::increment(qint64(1))}}));
    signOut();
    signIn(kAdmin);
    run(firestore->doc(approved).update({{QStringLiteral("isApproved"), true}}));
    signOut();
    ASSERT_TRUE(waitUntil([&] { return stored(QStringLiteral("users/") + anaFile).data.value(QStringLiteral("nbPoems")).toLongLong() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return stored(QStringLiteral("users/") + bobFile).data.value(QStringLiteral("nbComments")).toLongLong() == 3; }));
    ASSERT_EQ(stored(bobsPost).data.value(QStringLiteral("likes")).toLongLong(), 1);
    ASSERT_EQ(stored(bobsPost).data.value(QStringLiteral("nbComments")).toLongLong(), 2);
    ASSERT_EQ(stored(bobsComment).data.value(QStringLiteral("nbReplies")).toLongLong(), 2);
    ASSERT_EQ(stored(QStringLiteral("poems/bobsPoem")).data.value(QStringLiteral("likes")).toLongLong(), 1);
    const QStringList posts{bobsPost, anasPost};
    const QStringList comments{bobsComment, anasComment};
    ASSERT_GE(documentsNaming(QStringLiteral("authorEmail"), anaFile, posts, comments).size(), 7);
    ASSERT_EQ(documentsNaming(QStringLiteral("responseToEmail"), anaFile, posts, comments).size(), 1);
    // Where her likes are kept: by her account under the forum's entries, by her address
    // under the poem.
    const QStringList likes{bobsPost + QStringLiteral("/likes/") + anasUid, bobsComment + QStringLiteral("/likes/") + anasUid,
                            QStringLiteral("poems/bobsPoem/likes/") + anaFile};
    for (const QString &path : likes)
        ASSERT_TRUE(stored(path).exists) << path.toStdString();

    // Ana deletes her account, as the about page does.
    signIn(anaFile);
    auth(QStringLiteral("deleteUser"));
    EXPECT_TRUE(auth(QStringLiteral("currentUser")).toMap().isEmpty());

    for (const char *field : {"authorEmail", "responseToEmail", "userEmail", "email"})
        EXPECT_EQ(documentsNaming(QString::fromLatin1(field), anaFile, posts, comments), QStringList()) << field;
    for (const QString &path : likes)
        EXPECT_FALSE(stored(path).exists) << path.toStdString();
    EXPECT_FALSE(stored(anasPost).exists);
    EXPECT_FALSE(stored(anasComment).exists);
    EXPECT_FALSE(stored(approved).exists);
    EXPECT_FALSE(stored(QStringLiteral("users/") + anaFile).exists);
    EXPECT_FALSE(stored(QStringLiteral("users/") + anaFile + QStringLiteral("/favourites/tarkun")).exists);
    // Bob's report of Ana... his own report of her post's text went with the post; his
    // entries stay, with what Ana's likes and answers had added taken off.
    EXPECT_EQ(stored(bobsPost).data.value(QStringLiteral("likes")).toLongLong(), 0);
    EXPECT_EQ(stored(bobsComment).data.value(QStringLiteral("likes")).toLongLong(), 0);
    EXPECT_EQ(stored(bobsPost).data.value(QStringLiteral("nbComments")).toLongLong(), 1);
    EXPECT_EQ(stored(bobsComment).data.value(QStringLiteral("nbReplies")).toLongLong(), 1);
    EXPECT_EQ(stored(QStringLiteral("poems/bobsPoem")).data.value(QStringLiteral("likes")).toLongLong(), 0);
    EXPECT_TRUE(waitUntil([&] { return stored(QStringLiteral("users/") + bobFile).data.value(QStringLiteral("nbComments")).toLongLong() == 2; }));
    // The recording is gone: an administrator is told there is no such object, and its
    // old address fetches nothing.
    signIn(kAdmin);
    QString code;
    try {
        storage(QStringLiteral("getDownloadURL"), {{QStringLiteral("path"), QStringLiteral("poems/anasReading")}});
    } catch (const engine::PlatformException &e) {
        code = e.code();
    }
    EXPECT_EQ(code, QStringLiteral("object-not-found"));
    code.clear();
    try {
        storage(QStringLiteral("downloadToFile"), {{QStringLiteral("url"), address}, {QStringLiteral("filePath"), outside.filePath(QStringLiteral("fetched.mp3"))}});
    } catch (const engine::PlatformException &e) {
        code = e.code();
    }
    EXPECT_FALSE(code.isEmpty());
    signOut();

    // The same local account signs in again: a new user with nothing of the old, whose
    // like counts once, through either provider.
    signIn(anaFile);
    const QVariantMap fresh = stored(QStringLiteral("users/") + anaFile).data;
    EXPECT_EQ(fresh.value(QStringLiteral("nbPoems")).toLongLong(), 0);
    EXPECT_EQ(fresh.value(QStringLiteral("nbComments")).toLongLong(), 0);
    EXPECT_EQ(fresh.value(QStringLiteral("nbQuestions")).toLongLong(), 0);
    const auto like = [&] {
        try {
            run(firestore->doc(bobsPost).update({{QStringLiteral("likes"), cloud_firestore::FieldValue::increment(qint64(1))}}));
        } catch (const FirebaseException &e) {
            return e.code();
        }
        return QStringLiteral("none");
    };
    EXPECT_EQ(like(), QStringLiteral("none"));
    EXPECT_EQ(like(), QStringLiteral("permission-denied"));
    signOut();
    signIn(anaFile, QStringLiteral("apple.com"));
    EXPECT_EQ(like(), QStringLiteral("permission-denied"));
    EXPECT_EQ(stored(bobsPost).data.value(QStringLiteral("likes")).toLongLong(), 1);
    signOut();
}

// One local account through both choosers is one user: the same id, the same likes, the
// same entries.
TEST_F(Access, TheSameAddressThroughTheOtherProviderIsTheSameUser)
{
    const QString email = QStringLiteral("both-providers@x.org");
    signIn(email);
    const QString googleUid = auth(QStringLiteral("currentUser")).toMap().value(QStringLiteral("uid")).toString();
    run(firestore->collection(kPosts).doc(QStringLiteral("twoProviderPost")).set(newPost(email, QStringLiteral("x"))));
    const QString path = kPosts + QStringLiteral("/twoProviderPost");
    run(firestore->doc(path).update({{QStringLiteral("likes"), cloud_firestore::FieldValue::increment(qint64(1))}}));
    signOut();
    signIn(email, QStringLiteral("apple.com"));
    const QVariantMap user = auth(QStringLiteral("currentUser")).toMap();
    EXPECT_EQ(user.value(QStringLiteral("uid")).toString(), googleUid);
    EXPECT_EQ(user.value(QStringLiteral("displayName")).toString(), QStringLiteral("both-providers"));
    EXPECT_EQ(codeOf([&] { run(firestore->doc(path).update({{QStringLiteral("likes"), cloud_firestore::FieldValue::increment(qint64(1))}})); }),
              QStringLiteral("permission-denied"));
    EXPECT_EQ(stored(path).data.value(QStringLiteral("likes")).toLongLong(), 1);
    // An unlike through this provider takes back the like made through the other.
    run(firestore->doc(path).update({{QStringLiteral("likes"), cloud_firestore::FieldValue::increment(qint64(-1))}}));
    EXPECT_EQ(stored(path).data.value(QStringLiteral("likes")).toLongLong(), 0);
    signOut();
}

} // namespace
