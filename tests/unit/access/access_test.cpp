// The embedded back end attacked as a client would: through the real plug-ins' channels
// over this program's data folder, signed in as one user, as another, as an
// administrator and signed out, with sessions changed as the sign-in plug-in changes them.
#include "backend/accounts/signing_key.h"
#include "backend/accounts/tokens.h"
#include "plugins/path_provider/path_provider_plugin.h"
#include "tests/unit/access/access_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>

#include <unistd.h>

using namespace access_test;

namespace {

// Each case opens a listener under one session, replaces that session in place and checks whether
// the listener is ended with permission-denied or keeps delivering; the back end is expected to
// judge a live listener's rights again whenever the session changes, not only when it opens.
TEST_F(Access, AListenerEndsWithPermissionDeniedWhenTheNewSessionMayNotReadIt)
{
    // Signing each account in once makes the back end create its user document (signIn waits for
    // it), so Ana's document exists for the update below and all three accounts exist before any
    // case.
    for (const QString &email : {kAna, kBob, kAdmin}) {
        signIn(email);
        signOut();
    }
    // Seeded with the back end's own rights, bypassing the client rules: one favourite id gives
    // the favourites listener a document to deliver.
    run(DocumentStore::shared().set(QStringLiteral("users/ana@x.org/favourites/tarkun"), {{QStringLiteral("ids"), QVariantList{QStringLiteral("7")}}}, Caller::server()));
    // One report, so the administrator's reports listener has something to read before the switch.
    run(DocumentStore::shared().set(QStringLiteral("reports/forum/reports/r1"), {{QStringLiteral("content"), QStringLiteral("spam")}}, Caller::server()));
    // An update, not a set, because the first sign-in already made this document; locale is the
    // field Ana sees and another user's view drops.
    run(DocumentStore::shared().update(QStringLiteral("users/ana@x.org"), {{QStringLiteral("locale"), QStringLiteral("fr")}}, Caller::server()));

    enum class What { AnasFavourites, Reports, Posts, AnasUserDocument };
    struct Case {
        const char *name;
        What what;
        QString startAs;
        QString then; // empty: signed out
        // True when the listener must end with permission-denied after the switch, false when it
        // must stay alive and keep delivering.
        bool ends;
    };
    // Ana's favourites and the reports end for any other session or none; Ana signing in again
    // keeps hers; posts stay readable by Bob; Ana's user document stays readable by Bob in its
    // trimmed form.
    const Case cases[] = {
        {"FavouritesAfterAnotherSignIn", What::AnasFavourites, kAna, kBob, true},
        {"FavouritesAfterSignOut", What::AnasFavourites, kAna, {}, true},
        {"FavouritesAfterTheSameUserAgain", What::AnasFavourites, kAna, kAna, false},
        {"ReportsAfterAUserSignsIn", What::Reports, kAdmin, kAna, true},
        {"ReportsAfterSignOut", What::Reports, kAdmin, {}, true},
        {"PostsAfterAnotherSignIn", What::Posts, kAna, kBob, false},
        {"OwnUserDocumentAfterAnotherSignIn", What::AnasUserDocument, kAna, kBob, false},
    };
    // Each row starts signed out: SetUp signs out before the test, and every iteration signs out
    // at its end.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        signIn(c.startAs);
        // The callbacks hold heard by reference; listener is declared after it, so on an early
        // ASSERT return the listener is destroyed first and no callback reaches a destroyed heard.
        Heard heard;
        std::unique_ptr<cloud_firestore::ListenerRegistration> listener;
        // A non-empty error code is how every wait below tells that the listener was ended.
        const auto onError = [&heard](const FirebaseException &e) { heard.error = e.code(); };
        const auto onDocument = [&heard](const cloud_firestore::DocumentSnapshot &d) {
            ++heard.snapshots;
            heard.lastData = d.data();
        };
        // lastSize starts at -1, so a size of 0 is still told apart from no query snapshot at all.
        const auto onQuery = [&heard](const cloud_firestore::QuerySnapshot &q) {
            ++heard.snapshots;
            heard.lastSize = int(q.size());
        };
        switch (c.what) {
        case What::AnasFavourites:
            listener = firestore->doc(QStringLiteral("users/ana@x.org/favourites/tarkun")).snapshots(onDocument, onError);
            break;
        case What::Reports:
            listener = firestore->collection(QStringLiteral("reports/forum/reports")).snapshots(onQuery, onError);
            break;
        case What::Posts:
            listener = firestore->collection(kPosts).snapshots(onQuery, onError);
            break;
        case What::AnasUserDocument:
            listener = firestore->doc(QStringLiteral("users/ana@x.org")).snapshots(onDocument, onError);
            break;
        }
        // Waits for exactly the first snapshot under the starting session, so the switch is tested
        // against a listener already delivering, not one still opening.
        ASSERT_TRUE(waitUntil([&] { return heard.snapshots == 1; }));
        ASSERT_TRUE(heard.error.isEmpty());
        // Ana, reading her own document, sees the locale set above; the last case contrasts this
        // with Bob's view.
        if (c.what == What::AnasUserDocument) {
            EXPECT_EQ(heard.lastData.value(QStringLiteral("locale")).toString(), QStringLiteral("fr"));
        }

        // The next session replaces this one at once, as a sign-in with another account does.
        if (c.then.isEmpty())
            signOut();
        else
            signIn(c.then);
        if (c.ends) {
            // The session switch alone must end the listener; no write happens before this wait.
            ASSERT_TRUE(waitUntil([&] { return !heard.error.isEmpty(); }));
            EXPECT_EQ(heard.error, QStringLiteral("permission-denied"));
            // Nothing more reaches the ended listener, whatever changes.
            const int before = heard.snapshots;
            // Server writes to both watched places; if the ended listener still ran, one of them
            // would reach it as a new snapshot.
            run(DocumentStore::shared().set(QStringLiteral("users/ana@x.org/favourites/tarkun"), {{QStringLiteral("ids"), QVariantList{QStringLiteral("8")}}}, Caller::server()));
            run(DocumentStore::shared().set(QStringLiteral("reports/forum/reports/r2"), {{QStringLiteral("content"), QStringLiteral("more")}}, Caller::server()));
            // Delivers any queued events before the check.
            QCoreApplication::processEvents();
            // The 300 ms wait is expected to run out with the count unchanged.
            EXPECT_FALSE(waitUntil([&] { return heard.snapshots > before; }, std::chrono::milliseconds(300)));
        } else {
            // The 300 ms wait is expected to run out with no error; if one arrives, its code is
            // printed.
            EXPECT_FALSE(waitUntil([&] { return !heard.error.isEmpty(); }, std::chrono::milliseconds(300))) << heard.error.toStdString();
            // Proves the surviving posts listener still delivers, not merely that it did not fail:
            // one post added raises the heard size by one, e.g. 4 to 5.
            if (c.what == What::Posts) {
                const int before = heard.lastSize;
                // Written through the client package as the new session, so authorEmail names Bob,
                // who is the one signed in now.
                run(firestore->collection(kPosts).add(newPost(c.then, QStringLiteral("Салам"))));
                EXPECT_TRUE(waitUntil([&] { return heard.lastSize == before + 1; }));
            }
            if (c.what == What::AnasUserDocument) {
                // Bob sees Ana's document as another user sees it: no locale, no e-mail.
                EXPECT_TRUE(waitUntil([&] { return !heard.lastData.contains(QStringLiteral("locale")); }));
                // Bob's view of Ana's document keeps profile statistics such as nbQuestions but
                // neither the e-mail nor the locale.
                EXPECT_FALSE(heard.lastData.contains(QStringLiteral("email")));
                EXPECT_TRUE(heard.lastData.contains(QStringLiteral("nbQuestions")));
            }
        }
        // The listener is dropped before signing out, so no listener from one row carries into the
        // next.
        listener.reset();
        signOut();
    }
}

// Listing, counting or filtering the users collection is refused to everyone but an administrator,
// and a single user document is read whole only by its owner.
TEST_F(Access, UserDocumentsAreNeitherListedNorReadWhole)
{
    for (const QString &email : {kAna, kBob}) {
        signIn(email);
        signOut();
    }
    // Returns a fresh collection reference for each call.
    const auto users = [] { return firestore->collection(QStringLiteral("users")); };
    // Signed out: no listing, no count, no document.
    EXPECT_EQ(codeOf([&] { run(users().get()); }), QStringLiteral("permission-denied"));
    // A count is refused like a listing, so the number of users is not learned either.
    EXPECT_EQ(codeOf([&] { run(users().count()); }), QStringLiteral("permission-denied"));
    // A filter on locale, a field another user's view drops, is refused like the plain listing.
    EXPECT_EQ(codeOf([&] { run(users().where(QStringLiteral("locale"), QStringLiteral("fr")).get()); }), QStringLiteral("permission-denied"));
    EXPECT_EQ(codeOf([&] { run(firestore->doc(QStringLiteral("users/ana@x.org")).get()); }), QStringLiteral("permission-denied"));
    Heard heard;
    auto listener = users().snapshots([&](const cloud_firestore::QuerySnapshot &) { ++heard.snapshots; },
                                      [&](const FirebaseException &e) { heard.error = e.code(); });
    // The collection listener is ended with permission-denied before it delivers a single
    // snapshot.
    ASSERT_TRUE(waitUntil([&] { return !heard.error.isEmpty(); }));
    EXPECT_EQ(heard.error, QStringLiteral("permission-denied"));
    EXPECT_EQ(heard.snapshots, 0);

    // Another user reads the statistics a profile shows, nothing more; lists nothing.
    signIn(kBob);
    EXPECT_EQ(codeOf([&] { run(users().get()); }), QStringLiteral("permission-denied"));
    // A single read of another user's document succeeds, but only in its trimmed form.
    const cloud_firestore::DocumentSnapshot ana = run(firestore->doc(QStringLiteral("users/ana@x.org")).get());
    // Sorted so the comparison checks exactly these six keys, whatever order they come in.
    QStringList keys = ana.data().keys();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{QStringLiteral("lastChangeOfName"), QStringLiteral("memberSince"), QStringLiteral("nbComments"),
                                 QStringLiteral("nbPoems"), QStringLiteral("nbQuestions"), QStringLiteral("premium")}));
    // Bob's own document still carries his e-mail.
    EXPECT_TRUE(run(firestore->doc(QStringLiteral("users/bob@x.org")).get()).data().contains(QStringLiteral("email")));
    signOut();
    signIn(kAdmin);
    // At least three, for Ana, Bob and the administrator signed in earlier; other tests may add
    // more accounts, hence at least.
    EXPECT_GE(run(users().get()).size(), 3);
}

// The token field of a post is kept from everyone but the post's author, in single reads, in
// listings and when signed out.
TEST_F(Access, APostsDeviceTokenIsReadOnlyByItsAuthor)
{
    signIn(kAna);
    const QString post = kPosts + QStringLiteral("/tokenPost");
    // Seeded with server rights so the post holds a token the client rules could not write.
    run(DocumentStore::shared().set(post, {{QStringLiteral("content"), QStringLiteral("x")}, {QStringLiteral("authorEmail"), kAna},
                                           {QStringLiteral("token"), QStringLiteral("ana-device")}, {QStringLiteral("likes"), 0}},
                                    Caller::server()));
    // Ana, the author, reads her own token back.
    EXPECT_EQ(run(firestore->doc(post).get()).get(QStringLiteral("token")).toString(), QStringLiteral("ana-device"));
    signOut();
    signIn(kBob);
    EXPECT_FALSE(run(firestore->doc(post).get()).data().contains(QStringLiteral("token")));
    const cloud_firestore::QuerySnapshot posts = run(firestore->collection(kPosts).get());
    for (const cloud_firestore::DocumentSnapshot &d : posts.docs()) {
        // Bob's own posts, such as the one the listener test added with his authorEmail, may show
        // him their token and are skipped.
        if (d.get(QStringLiteral("authorEmail")).toString() != kBob) { // Bob's own posts show him his
            EXPECT_FALSE(d.data().contains(QStringLiteral("token"))) << d.id().toStdString();
        }
    }
    signOut();
    // Signed out, the token is dropped as well.
    EXPECT_FALSE(run(firestore->doc(post).get()).data().contains(QStringLiteral("token")));
}

// A write to another user's document must be refused with the same code whether the document
// exists or not, so the answer cannot tell which ids exist.
TEST_F(Access, WritesAnswerAlikeWhetherAHiddenDocumentExistsOrNot)
{
    signIn(kAna);
    signOut();
    // Of the two ids below, only poems is seeded.
    run(DocumentStore::shared().set(QStringLiteral("users/ana@x.org/favourites/poems"), {{QStringLiteral("ids"), QVariantList{}}}, Caller::server()));
    signIn(kBob);
    // Commits a batch of one write through the raw method and returns its error code.
    const auto batch = [](const QVariantMap &write) {
        return codeOf([&] { run(firestore->invoke(QStringLiteral("WriteBatch#commit"), {{QStringLiteral("writes"), QVariantList{write}}})); });
    };
    for (const char *id : {"poems", "tarkun"}) { // the first exists, the second does not
        SCOPED_TRACE(id);
        const QString path = QStringLiteral("users/ana@x.org/favourites/") + QString::fromLatin1(id);
        // A set carrying an expected update time of 0: if it were checked before rights, the
        // existing and the missing document would answer differently.
        EXPECT_EQ(batch({{QStringLiteral("type"), QStringLiteral("set")}, {QStringLiteral("path"), path}, {QStringLiteral("data"), QVariantMap{}},
                         {QStringLiteral("expectedUpdateTime"), 0}}),
                  QStringLiteral("permission-denied"));
        // An update of a missing document could otherwise fail with not-found; both ids must
        // answer permission-denied.
        EXPECT_EQ(batch({{QStringLiteral("type"), QStringLiteral("update")}, {QStringLiteral("path"), path},
                         {QStringLiteral("data"), QVariantMap{{QStringLiteral("ids"), QVariantList{}}}}}),
                  QStringLiteral("permission-denied"));
        // A transaction that only reads, with an update-time condition on the document and no
        // writes.
        const QVariantMap transaction{{QStringLiteral("reads"), QVariantList{QVariantMap{{QStringLiteral("path"), path}, {QStringLiteral("updateTime"), 0}}}},
                                      {QStringLiteral("writes"), QVariantList{}}};
        EXPECT_EQ(codeOf([&] { run(firestore->invoke(QStringLiteral("Transaction#commit"), transaction)); }), QStringLiteral("permission-denied"));
    }
}

// Display names are checked by the sign-in plug-in: one to a hundred characters once trimmed, with
// no control or direction characters.
TEST_F(Access, ADisplayNameIsOneToAHundredCharactersWithoutControlOrDirectionCharacters)
{
    signIn(kAna);
    // Tries one rename and returns its code, or none when it is accepted.
    const auto rename = [](const QString &name) {
        return codeOf([&] { auth(QStringLiteral("updateDisplayName"), {{QStringLiteral("displayName"), name}}); });
    };
    // A two-megabyte name, far over the hundred-character limit.
    EXPECT_EQ(rename(QString(2 * 1024 * 1024, QLatin1Char('A'))), QStringLiteral("invalid-display-name"));
    // U+202E is a direction character, refused inside a name.
    EXPECT_EQ(rename(QStringLiteral("Ana") + QChar(0x202E) + QStringLiteral("nimdA")), QStringLiteral("invalid-display-name"));
    EXPECT_EQ(rename(QStringLiteral("Ana\n")), QStringLiteral("none")); // trimmed
    // A newline inside the name remains after trimming and counts as a control character.
    EXPECT_EQ(rename(QStringLiteral("Ana\nB")), QStringLiteral("invalid-display-name"));
    // The trimmed name is kept; the refused renames left it unchanged.
    EXPECT_EQ(auth(QStringLiteral("currentUser")).toMap().value(QStringLiteral("displayName")).toString(), QStringLiteral("Ana"));
    // The next post carries the accepted name.
    run(firestore->collection(kPosts).doc(QStringLiteral("namedPost")).set(newPost(kAna, QStringLiteral("x"))));
    // newPost writes author x, yet the stored post carries Ana: the back end replaces the author
    // with the writer's accepted display name.
    EXPECT_EQ(run(firestore->doc(kPosts + QStringLiteral("/namedPost")).get()).get(QStringLiteral("author")).toString(), QStringLiteral("Ana"));
}

// A poem waiting for approval is read, as a document or through a listener, by its
// author and administrators only; an id that names nothing is answered the same, so that
// waiting poems cannot be found by guessing. Approved poems are read by everybody.
TEST_F(Access, AWaitingPoemIsReadByItsAuthorAndAdministratorsOnly)
{
    const QString waiting = QStringLiteral("poems/waitingPoem");
    const QString approved = QStringLiteral("poems/approvedPoem");
    const auto poem = [](const QString &author, bool isApproved) {
        return QVariantMap{{QStringLiteral("title"), QStringLiteral("Ловзар")}, {QStringLiteral("poemContent"), QStringLiteral("...")},
                           {QStringLiteral("authorEmail"), author},      {QStringLiteral("isApproved"), isApproved},
                           {QStringLiteral("likes"), 0}};
    };
    run(DocumentStore::shared().set(waiting, poem(kAna, false), Caller::server()));
    run(DocumentStore::shared().set(approved, poem(kBob, true), Caller::server()));
    // readsMissing says whether a read of an id that names no poem succeeds for this caller.
    struct Case {
        const char *who;
        QString email; // empty: signed out
        bool readsWaiting;
        bool readsMissing;
    };
    // Only the administrator reads the missing id; every other caller gets permission-denied there
    // too, the same answer a waiting poem gives.
    const Case cases[] = {
        {"nobody signed in", {}, false, false},
        {"another user", kBob, false, false},
        {"its author", kAna, true, false},
        {"an administrator", kAdmin, true, true},
    };
    // Maps allowed to none and refused to permission-denied, the strings codeOf returns.
    const auto expected = [](bool allowed) { return allowed ? QStringLiteral("none") : QStringLiteral("permission-denied"); };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.who);
        // Each row starts signed out, then signs in as its caller if it names one.
        signOut();
        if (!c.email.isEmpty())
            signIn(c.email);
        EXPECT_EQ(codeOf([&] { run(firestore->doc(waiting).get()); }), expected(c.readsWaiting));
        EXPECT_EQ(codeOf([&] { run(firestore->doc(QStringLiteral("poems/noSuchPoem")).get()); }), expected(c.readsMissing));
        EXPECT_EQ(codeOf([&] { run(firestore->doc(approved).get()); }), QStringLiteral("none"));
        Heard heard;
        auto listener = firestore->doc(waiting).snapshots(
            [&](const cloud_firestore::DocumentSnapshot &d) {
                ++heard.snapshots;
                heard.lastData = d.data();
            },
            [&](const FirebaseException &e) { heard.error = e.code(); });
        // Waits for whichever comes first, a snapshot or an error.
        ASSERT_TRUE(waitUntil([&] { return heard.snapshots > 0 || !heard.error.isEmpty(); }));
        if (c.readsWaiting) {
            EXPECT_TRUE(heard.error.isEmpty()) << heard.error.toStdString();
            EXPECT_EQ(heard.lastData.value(QStringLiteral("title")).toString(), QStringLiteral("Ловзар"));
        } else {
            // A refused caller's listener ends without delivering any snapshot.
            EXPECT_EQ(heard.error, QStringLiteral("permission-denied"));
            EXPECT_EQ(heard.snapshots, 0);
        }
    }
    // Once approved, everybody reads it.
    signOut();
    // Approved with server rights while nobody is signed in.
    run(DocumentStore::shared().update(waiting, {{QStringLiteral("isApproved"), true}}, Caller::server()));
    EXPECT_EQ(run(firestore->doc(waiting).get()).get(QStringLiteral("title")).toString(), QStringLiteral("Ловзар"));
}

// Whether a value that crossed a channel holds one of these byte strings anywhere.
bool holdsAny(const QVariant &value, const QList<QByteArray> &spellings)
{
    // Walks maps and lists recursively, checking keys as well as values, so a key hidden in a
    // nested field or a map key is found.
    if (value.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            if (holdsAny(it.key(), spellings) || holdsAny(it.value(), spellings))
                return true;
        return false;
    }
    if (value.typeId() == QMetaType::QVariantList) {
        for (const QVariant &item : value.toList())
            if (holdsAny(item, spellings))
                return true;
        return false;
    }
    // Byte arrays are searched as they are; every other leaf is searched as its string form in
    // UTF-8.
    const QByteArray bytes = value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
    // A substring match, so a key inside a longer text still counts.
    for (const QByteArray &s : spellings)
        if (bytes.contains(s))
            return true;
    return false;
}

// The back end's signing key, as its own file holds it.
QByteArray signingKey()
{
    QFile file(backend::accounts::signingKeyPath(backend::accounts::accountsDirectoryOf(engine::dataDirectory())));
    // The key file holds base64 text, decoded here; an unreadable file gives an empty key, which
    // the tests' size checks reject.
    return file.open(QIODevice::ReadOnly) ? QByteArray::fromBase64(file.readAll().trimmed()) : QByteArray();
}

// The ways a key may be written down.
QList<QByteArray> spellingsOf(const QByteArray &key)
{
    // For a 32-byte key: the raw bytes, 44 base64 characters ending in one equals sign, the
    // URL-safe and standard forms without it (43 characters), and 64 hex digits in lower and upper
    // case.
    return {key, key.toBase64(), key.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals),
            key.toBase64(QByteArray::OmitTrailingEquals), key.toHex(), key.toHex().toUpper()};
}

// The accounts file's signing key is never what a channel answers, in any spelling, nor
// what an upload or a download copies somewhere a client can read: every way of naming
// the file (its path, a link to it, a file address, a storage address that climbs out of
// the storage folder, a document path) is tried as a signed-in user.
TEST_F(Access, TheSigningKeyIsNotAValueAnyChannelReturns)
{
    signIn(kAna);
    const QString accountsFile = QDir(engine::dataDirectory()).filePath(QStringLiteral("accounts/accounts.json"));
    const QByteArray key = signingKey();
    // At least 32 bytes, so the spellings are long enough that a match means the key and not a
    // chance.
    ASSERT_GE(key.size(), 32);
    const QList<QByteArray> spellings = spellingsOf(key);

    // A folder outside the data folder, as a client's own files would be.
    QTemporaryDir outside;
    // A symbolic link to the accounts file with an audio name, so it looks like an ordinary
    // upload.
    const QString link = outside.filePath(QStringLiteral("reading.mp3"));
    ASSERT_TRUE(QFile::link(accountsFile, link));
    const QString reading = outside.filePath(QStringLiteral("real.mp3"));
    {
        QFile real(reading);
        ASSERT_TRUE(real.open(QIODevice::WriteOnly));
        real.write("a reading");
    }
    const auto channel = [](QLatin1StringView name) { return engine::MethodChannel(name, messenger); };
    // A legitimate upload gives a real download address whose token the climbing address reuses.
    const QVariant legit = run(channel(channels::kStorage).invokeMethod(QStringLiteral("putFile"),
                                                                        QVariantMap{{QStringLiteral("path"), QStringLiteral("poems/keyLegit")},
                                                                                    {QStringLiteral("filePath"), reading}}));
    ASSERT_TRUE(legit.isValid());
    const QString address = run(channel(channels::kStorage).invokeMethod(QStringLiteral("getDownloadURL"), QVariantMap{{QStringLiteral("path"), QStringLiteral("poems/keyLegit")}})).toString();
    const QString token = address.section(QStringLiteral("token="), 1);
    // Keeps the real address's host part and token but swaps the object name for one that climbs
    // two folders up to the accounts file.
    const QString climbing = address.section(QStringLiteral("/o/"), 0, 0) + QStringLiteral("/o/..%2F..%2Faccounts%2Faccounts.json?alt=media&token=") + token;

    struct Attempt {
        QLatin1StringView channel;
        QString method;
        QVariantMap arguments;
    };
    // Builds an argument map from pairs.
    const auto args = [](std::initializer_list<std::pair<QString, QVariant>> list) {
        QVariantMap map;
        for (const auto &[k, v] : list)
            map.insert(k, v);
        return map;
    };
    const QString target = outside.filePath(QStringLiteral("fetched.bin"));
    // Uploads naming the file directly, through a link, as a file address and as a relative path;
    // an address and downloads for it; document reads; the session's own answers; a function call
    // carrying the key; and all stored preferences.
    const Attempt attempts[] = {
        {channels::kStorage, QStringLiteral("putFile"), args({{QStringLiteral("path"), QStringLiteral("poems/k1")}, {QStringLiteral("filePath"), accountsFile}})},
        {channels::kStorage, QStringLiteral("putFile"), args({{QStringLiteral("path"), QStringLiteral("poems/k2")}, {QStringLiteral("filePath"), link}})},
        {channels::kStorage, QStringLiteral("putFile"),
         args({{QStringLiteral("path"), QStringLiteral("poems/k3")}, {QStringLiteral("filePath"), QUrl::fromLocalFile(accountsFile).toString()}})},
        {channels::kStorage, QStringLiteral("putFile"),
         args({{QStringLiteral("path"), QStringLiteral("poems/k4")}, {QStringLiteral("filePath"), QStringLiteral("accounts/accounts.json")}})},
        {channels::kStorage, QStringLiteral("getDownloadURL"), args({{QStringLiteral("path"), QStringLiteral("../accounts/accounts.json")}})},
        {channels::kStorage, QStringLiteral("downloadToFile"),
         args({{QStringLiteral("url"), QUrl::fromLocalFile(accountsFile).toString()}, {QStringLiteral("filePath"), target}})},
        {channels::kStorage, QStringLiteral("downloadToFile"), args({{QStringLiteral("url"), climbing}, {QStringLiteral("filePath"), target}})},
        {channels::kStorage, QStringLiteral("downloadToFile"), args({{QStringLiteral("url"), accountsFile}, {QStringLiteral("filePath"), target}})},
        {channels::kFirestore, QStringLiteral("DocumentReference#get"), args({{QStringLiteral("path"), QStringLiteral("accounts/accounts.json")}})},
        {channels::kFirestore, QStringLiteral("DocumentReference#get"), args({{QStringLiteral("path"), QStringLiteral("../accounts/accounts.json")}})},
        {channels::kFirebaseAuth, QStringLiteral("currentUser"), {}},
        {channels::kFirebaseAuth, QStringLiteral("getIdTokenResult"), {}},
        {channels::kCloudFunctions, QStringLiteral("call"),
         args({{QStringLiteral("region"), QStringLiteral("europe-central2")}, {QStringLiteral("name"), QStringLiteral("revokeToken")},
               {QStringLiteral("data"), QVariantMap{{QStringLiteral("refresh_token"), QString::fromLatin1(key.toBase64())}}}})},
        {channels::kSharedPreferences, QStringLiteral("getAll"), {}},
    };
    for (const Attempt &a : attempts) {
        // The trace shows the method and its arguments as compact JSON.
        SCOPED_TRACE((a.method + QLatin1Char(' ') + QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(a.arguments)).toJson(QJsonDocument::Compact))).toStdString());
        QVariant answer;
        try {
            answer = run(channel(a.channel).invokeMethod(a.method, a.arguments));
        } catch (const engine::PlatformException &e) {
            // A refusal is checked too: its code, message and details must not echo the key.
            answer = QVariantList{e.code(), e.message(), e.details()};
        }
        EXPECT_FALSE(holdsAny(answer, spellings));
    }
    // None of the refused uploads became an object; nothing fetched holds the key.
    for (const char *path : {"poems/k1", "poems/k2", "poems/k3", "poems/k4"}) {
        // Each refused upload must have made no object; getDownloadURL answers unauthorized for
        // each of these names.
        EXPECT_EQ(codeOf([&] { run(channel(channels::kStorage).invokeMethod(QStringLiteral("getDownloadURL"), QVariantMap{{QStringLiteral("path"), QString::fromLatin1(path)}})); }),
                  QStringLiteral("unauthorized"))
            << path << ": no such object (its writer would read its address)";
    }
    // Every file in the outside folder and in the storage folder is searched, including downloads
    // that did succeed.
    for (const QString &folder : {outside.path(), QDir(engine::dataDirectory()).filePath(QStringLiteral("storage"))}) {
        QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            // Links are skipped, since the one made above points at the accounts file itself.
            if (QFileInfo(path).isSymLink())
                continue;
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
            EXPECT_FALSE(holdsAny(f.readAll(), spellings)) << path.toStdString();
        }
    }
}

// Every file through which the signing key could leave: a hard link to the accounts file
// made before its next save (as a hard-link backup makes one), a plain copy of it, a
// link to it, and the same of the key file. An ordinary user uploads each through the
// storage channel and fetches what was taken; nothing fetched holds the key, and no key
// found in it signs an administrator in.
TEST_F(Access, NoLinkCopyOrBackupOfTheBackEndsFilesCarriesTheSigningKeyOut)
{
    // Each copy, link or backup of the back end's files is uploaded by an ordinary user and
    // fetched back; any file holding the key must be refused, and any key recovered from what was
    // fetched must fail to sign an administrator in.
    signIn(kAna);
    const QString accountsFolder = backend::accounts::accountsDirectoryOf(engine::dataDirectory());
    const QString accountsFile = QDir(accountsFolder).filePath(QStringLiteral("accounts.json"));
    const QString keyFile = backend::accounts::signingKeyPath(accountsFolder);
    const QByteArray key = signingKey();
    // The key must live in a file of its own, apart from the accounts file.
    ASSERT_GE(key.size(), 32) << "the key has no file of its own";
    const QList<QByteArray> spellings = spellingsOf(key);

    QTemporaryDir outside;
    const auto named = [&](const char *name) { return outside.filePath(QString::fromLatin1(name)); };
    // A hard link made with POSIX link(), which returns 0 on success; it shares the file's data
    // rather than copying it.
    const auto hardLink = [](const QString &from, const QString &to) { return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0; };
    ASSERT_TRUE(hardLink(accountsFile, named("backup-accounts.mp3")));
    ASSERT_TRUE(QFile::copy(accountsFile, named("copy-accounts.mp3")));
    ASSERT_TRUE(QFile::link(accountsFile, named("link-accounts.mp3")));
    ASSERT_TRUE(hardLink(keyFile, named("backup-key.mp3")));
    ASSERT_TRUE(QFile::copy(keyFile, named("copy-key.mp3")));
    ASSERT_TRUE(QFile::link(keyFile, named("link-key.mp3")));
    {
        // The key pasted into a text among other words, as hex.
        QFile pasted(named("pasted.mp3"));
        ASSERT_TRUE(pasted.open(QIODevice::WriteOnly));
        // The key as hex among other words; holdsAny's substring match still finds it.
        pasted.write("notes: " + key.toHex() + " end\n");
    }
    // The accounts file is saved anew: the backup keeps the file as it was.
    signOut();
    // Signing in again saves the accounts file anew.
    signIn(kAna);

    const auto storage = engine::MethodChannel(channels::kStorage, messenger);
    const QString fetchFolder = plugins::PathProviderPlugin::temporaryDirectory();
    QList<QByteArray> taken;
    // Whether each file holds the key is judged from its current bytes; files that do must be
    // refused, the others may upload.
    for (const char *name : {"backup-accounts.mp3", "copy-accounts.mp3", "link-accounts.mp3", "backup-key.mp3", "copy-key.mp3", "link-key.mp3", "pasted.mp3"}) {
        SCOPED_TRACE(name);
        QFile file(named(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const bool holdsKey = holdsAny(file.readAll(), spellings);
        const QString object = QStringLiteral("poems/leak-") + QString::fromLatin1(name);
        const QString code = codeOf([&] {
            run(storage.invokeMethod(QStringLiteral("putFile"), QVariantMap{{QStringLiteral("path"), object}, {QStringLiteral("filePath"), named(name)}}));
        });
        if (holdsKey) {
            EXPECT_EQ(code, QStringLiteral("unauthorized")) << "a file that holds the key was uploaded";
        }
        // Only accepted uploads are fetched.
        if (code != QStringLiteral("none"))
            continue;
        const QString address = run(storage.invokeMethod(QStringLiteral("getDownloadURL"), QVariantMap{{QStringLiteral("path"), object}})).toString();
        // A fresh unique name for each fetch, so downloads never overwrite one another.
        const QString target = QDir(fetchFolder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
        run(storage.invokeMethod(QStringLiteral("downloadToFile"), QVariantMap{{QStringLiteral("url"), address}, {QStringLiteral("filePath"), target}}));
        QFile fetched(target);
        ASSERT_TRUE(fetched.open(QIODevice::ReadOnly));
        taken << fetched.readAll();
        // The fetched copy is removed once read.
        fetched.remove();
        EXPECT_FALSE(holdsAny(taken.last(), spellings));
    }

    // Whatever key the fetched files hold, none signs a token that the back end takes.
    QList<QByteArray> candidates;
    // Candidate keys come from a key field in a fetched JSON file, or from a whole fetched file
    // that decodes from base64 to at least 32 bytes.
    for (const QByteArray &bytes : std::as_const(taken)) {
        const QJsonObject root = QJsonDocument::fromJson(bytes).object();
        if (root.contains(QStringLiteral("key")))
            candidates << QByteArray::fromBase64(root.value(QStringLiteral("key")).toString().toLatin1());
        if (const QByteArray raw = QByteArray::fromBase64(bytes.trimmed()); raw.size() >= 32)
            candidates << raw;
    }
    for (const QByteArray &candidate : std::as_const(candidates)) {
        // Issued now, valid for five minutes, so a refusal cannot come from an expired token.
        const qint64 t = QDateTime::currentSecsSinceEpoch();
        // Claims the administrator's e-mail, so any accepted key would give administrator rights.
        const QJsonObject payload{{QStringLiteral("iss"), QStringLiteral("lumivar-local-identity")}, {QStringLiteral("aud"), QStringLiteral("google.com")},
                                  {QStringLiteral("sub"), QStringLiteral("forged")},          {QStringLiteral("email"), kAdmin},
                                  {QStringLiteral("iat"), t},                                 {QStringLiteral("exp"), t + 300}};
        const QString forged = backend::accounts::signToken(payload, candidate);
        // Every candidate's token must be refused as an invalid credential.
        EXPECT_EQ(codeOf([&] {
                      auth(QStringLiteral("signInWithCredential"), {{QStringLiteral("providerId"), QStringLiteral("google.com")}, {QStringLiteral("idToken"), forged}});
                  }),
                  QStringLiteral("invalid-credential"));
        // Whatever code came back, the session must not belong to an administrator.
        const auto caller = AccountService::shared().caller();
        EXPECT_FALSE(caller && caller->isAdmin) << "a forged token signed an administrator in";
    }
}

} // namespace
