/*
 * Reads and writes the app's documents: user favourites and stats, the forum's posts, comments,
 * responses and reports, cleaning proposals and poem submissions. The helpers in the anonymous
 * namespace fill author fields from the signed-in user and device token in Globals, using null or
 * a placeholder address when these are absent. Reads await their query and let the store's
 * exceptions through. Adding a question or comment catches failures and answers false or nothing,
 * and shows a message only for a permission refusal. Cleaning and poem edits are started detached
 * and complete at once.
 */
#include "lib/core/repositories/firestore_repository.h"

#include "engine/task_helpers.h"
#include "lib/core/utils/globals.h"
#include "lib/core/utils/utils.h"

using cloud_firestore::CollectionReference;
using cloud_firestore::DocumentReference;
using cloud_firestore::DocumentSnapshot;
using cloud_firestore::FieldValue::increment;
using cloud_firestore::FieldValue::serverTimestamp;
using cloud_firestore::FirebaseException;
using cloud_firestore::QuerySnapshot;
using cloud_firestore::Timestamp;

namespace {

// The forum posts' collection. A post's comments live in its "answers" subcollection, and
// responses live under each answer's "responses".
const QString kPosts = QStringLiteral("questions/chechen/hattarsh");
const QString kPermissionDenied = QStringLiteral("permission-denied");

QVariant textOrNull(const QString &text)
{
    // An empty text is stored as null rather than as "".
    return text.isEmpty() ? QVariant() : QVariant(text);
}

QVariant deviceToken()
{
    // Null when no device token has been set.
    return Globals::userDeviceToken ? QVariant(*Globals::userDeviceToken) : QVariant();
}

QString displayName()
{
    return Globals::signedInUser ? Globals::signedInUser->displayName : QString();
}

QString email()
{
    return Globals::signedInUser ? Globals::signedInUser->email : QString();
}

QString emailOrPlaceholder()
{
    const QString e = email();
    // Documents that need an author address get kPlaceholderEmail when nobody is signed in.
    return e.isEmpty() ? FirestoreRepository::kPlaceholderEmail : e;
}

std::optional<QString> optionalText(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

FirestoreRepository &FirestoreRepository::instance()
{
    // Built once, on the first call, around the default store instance.
    static FirestoreRepository _instance(cloud_firestore::FirebaseFirestore::instance());
    return _instance;
}

FirestoreRepository::FirestoreRepository(cloud_firestore::FirebaseFirestore &firestore)
    : m_firestore(&firestore)
{
}

QCoro::Task<UserFavourites> FirestoreRepository::getUserFavourites()
{
    const QString address = email();
    // Without a signed-in address there is no user document to read, so the empty favourites are
    // returned without a query.
    if (address.isEmpty())
        co_return UserFavourites::empty();
    const CollectionReference favourites = m_firestore->collection(QStringLiteral("users")).doc(address).collection(QStringLiteral("favourites"));
    const QuerySnapshot snapshot = co_await favourites.get();
    if (snapshot.isEmpty())
        co_return UserFavourites::empty();

    // Gathers, in snapshot order, every document whose id matches. Documents with other ids are
    // ignored, and fromMap throws on a malformed one, which ends the whole read.
    auto listOf = [&snapshot](const QString &id) {
        QList<FavouritesCategory> list;
        for (const DocumentSnapshot &doc : snapshot.docs()) {
            if (doc.id() == id)
                list.append(FavouritesCategory::fromMap(doc.data()));
        }
        return list;
    };
    // Document ids are given in the constructor's order: expressions, tarkun, dunhaver, proverbs,
    // poems, then custom_words.
    co_return UserFavourites(listOf(QStringLiteral("expressions")), listOf(QStringLiteral("tarkun")), listOf(QStringLiteral("dunhaver")),
                             listOf(QStringLiteral("proverbs")), listOf(QStringLiteral("poems")), listOf(QStringLiteral("custom_words")));
}

QCoro::Task<Timestamp> FirestoreRepository::getLastChangesInForum()
{
    const DocumentReference marker = m_firestore->doc(QStringLiteral("lastlyAddedQuestions/chechen"));
    const DocumentSnapshot snapshot = co_await marker.get();
    const QVariant value = snapshot.get(QStringLiteral("timestamp"));
    // A missing document and a "timestamp" of another type both become a FirebaseException with
    // the code "not-found".
    if (!snapshot.exists() || value.metaType() != QMetaType::fromType<Timestamp>())
        throw FirebaseException(QStringLiteral("not-found"), QStringLiteral("lastlyAddedQuestions/chechen has no time stamp"));
    co_return value.value<Timestamp>();
}

QCoro::Task<bool> FirestoreRepository::addQuestion(QString content)
{
    try {
        // doc() with no argument gives a reference to a new document with a generated id.
        const DocumentReference post = m_firestore->collection(kPosts).doc();
        const QString name = displayName();
        QVariantMap data;
        // A missing or empty display name is stored as "Unknown".
        data.insert(QStringLiteral("author"), name.isEmpty() ? QStringLiteral("Unknown") : name);
        // The creation time is filled in by the server on write, not taken from the device clock.
        data.insert(QStringLiteral("createdAt"), serverTimestamp());
        data.insert(QStringLiteral("content"), content);
        // The counters start at zero as 64-bit integers.
        data.insert(QStringLiteral("nbComments"), QVariant::fromValue<qint64>(0));
        data.insert(QStringLiteral("language"), QStringLiteral("chechen"));
        data.insert(QStringLiteral("authorEmail"), emailOrPlaceholder());
        data.insert(QStringLiteral("token"), deviceToken());
        data.insert(QStringLiteral("likes"), QVariant::fromValue<qint64>(0));
        co_await post.set(std::move(data));
        co_return true;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<std::optional<Comment>> FirestoreRepository::addEntry(CollectionReference collection, QVariantMap data, QString postId,
                                                                  std::optional<QString> parentCommentId)
{
    // The content is read before data is moved into add, so the returned Comment can still carry
    // it.
    const QString content = data.value(QStringLiteral("content")).toString();
    bool refused = false;
    try {
        const DocumentReference added = co_await collection.add(std::move(data));
        // The Comment is built here rather than read back. The server time stamp is not known yet,
        // so createdAt uses the device's current time, and an empty name or address becomes an
        // absent value.
        Comment comment;
        comment.author = optionalText(displayName());
        comment.content = content;
        comment.parentId = postId;
        comment.id = added.id();
        comment.nbReplies = 0;
        comment.authorEmail = optionalText(email());
        comment.createdAt = Timestamp::now();
        comment.parentCommentId = parentCommentId;
        co_return comment;
    } catch (const FirebaseException &e) {
        refused = e.code() == kPermissionDenied;
    } catch (...) {
    }
    if (refused)
        Utils::showError(kCommentRefusedText);
    co_return std::nullopt;
}

QCoro::Task<std::optional<Comment>> FirestoreRepository::addCommentToQuestion(QString postId, QString content)
{
    std::optional<CollectionReference> answers;
    // If building the reference throws, nothing is written and the answer is empty.
    try {
        answers = m_firestore->collection(kPosts).doc(postId).collection(QStringLiteral("answers"));
    } catch (...) {
        co_return std::nullopt;
    }
    QVariantMap data;
    data.insert(QStringLiteral("author"), textOrNull(displayName()));
    data.insert(QStringLiteral("content"), content);
    data.insert(QStringLiteral("authorEmail"), textOrNull(email()));
    data.insert(QStringLiteral("createdAt"), serverTimestamp());
    data.insert(QStringLiteral("authorDeviceToken"), deviceToken());
    data.insert(QStringLiteral("likes"), QVariant::fromValue<qint64>(0));
    // The post id becomes the comment's parentId, and a comment on a question has no parent
    // comment.
    co_return co_await addEntry(std::move(*answers), std::move(data), std::move(postId), std::nullopt);
}

QCoro::Task<std::optional<Comment>> FirestoreRepository::addResponseToComment(QString postId, QString commentId, QString content,
                                                                              QString responseToEmail)
{
    std::optional<CollectionReference> responses;
    try {
        responses = m_firestore->collection(kPosts).doc(postId).collection(QStringLiteral("answers")).doc(commentId).collection(QStringLiteral("responses"));
    } catch (...) {
        co_return std::nullopt;
    }
    QVariantMap data;
    data.insert(QStringLiteral("author"), textOrNull(displayName()));
    data.insert(QStringLiteral("content"), content);
    data.insert(QStringLiteral("authorEmail"), textOrNull(email()));
    data.insert(QStringLiteral("createdAt"), serverTimestamp());
    data.insert(QStringLiteral("responseToEmail"), textOrNull(responseToEmail));
    data.insert(QStringLiteral("authorDeviceToken"), deviceToken());
    data.insert(QStringLiteral("likes"), QVariant::fromValue<qint64>(0));
    // The comment being answered becomes the parentCommentId of the returned response.
    std::optional<QString> parent = commentId;
    co_return co_await addEntry(std::move(*responses), std::move(data), std::move(postId), std::move(parent));
}

QCoro::Task<> FirestoreRepository::changeLikes(QString postId, qint64 by)
{
    const DocumentReference post = m_firestore->collection(kPosts).doc(postId);
    QVariantMap fields;
    // The increment is applied by the server, so likes made at the same time add up; the callers
    // below pass +1 or -1.
    fields.insert(QStringLiteral("likes"), increment(by));
    co_await post.update(std::move(fields));
}

QCoro::Task<> FirestoreRepository::incrementLikesOfQuestion(QString postId)
{
    co_await changeLikes(std::move(postId), 1);
}

QCoro::Task<> FirestoreRepository::decrementLikesOfQuestion(QString postId)
{
    co_await changeLikes(std::move(postId), -1);
}

QCoro::Task<> FirestoreRepository::addReport(QString collectionPath, QVariantMap data)
{
    bool refused = false;
    try {
        // Building the reference is inside the try, so a store failure there is treated like a
        // failure of the write.
        const CollectionReference reports = m_firestore->collection(collectionPath);
        co_await reports.add(std::move(data));
    } catch (const FirebaseException &e) {
        // Other FirebaseException codes end quietly with no message; exceptions of other types are
        // not caught here.
        refused = e.code() == kPermissionDenied;
    }
    if (refused)
        Utils::showError(kReportRefusedText);
}

QCoro::Task<> FirestoreRepository::setReportCommentOrQuestion(QString content, QString language, QString postId,
                                                              std::optional<QString> commentId, std::optional<QString> parentId)
{
    QVariantMap data;
    // Absent ids are stored as null, so every forum report has both keys.
    data.insert(QStringLiteral("commentId"), commentId ? QVariant(*commentId) : QVariant());
    data.insert(QStringLiteral("parentId"), parentId ? QVariant(*parentId) : QVariant());
    data.insert(QStringLiteral("questionId"), postId);
    // A null language is stored as null, while an empty but non-null one stays a text; a null
    // content is stored as an empty text.
    data.insert(QStringLiteral("language"), language.isNull() ? QVariant() : QVariant(language));
    data.insert(QStringLiteral("content"), content.isNull() ? QString(QLatin1String("")) : content);
    data.insert(QStringLiteral("authorEmail"), emailOrPlaceholder());
    // Unlike the other entries, the report date comes from the device clock, not from the server.
    data.insert(QStringLiteral("date"), QVariant::fromValue(Timestamp::now()));
    data.insert(QStringLiteral("isReviewed"), false);
    data.insert(QStringLiteral("deviceToken"), deviceToken());
    co_await addReport(QStringLiteral("reports/forum/reports"), std::move(data));
}

QCoro::Task<> FirestoreRepository::reportUser(QString email)
{
    QVariantMap data;
    data.insert(QStringLiteral("userEmail"), email);
    co_await addReport(QStringLiteral("reports/users/reports"), std::move(data));
}

QCoro::Task<> FirestoreRepository::addDocument(cloud_firestore::FirebaseFirestore *firestore, QString collection, QVariantMap data)
{
    const CollectionReference target = firestore->collection(collection);
    co_await target.add(std::move(data));
}

QCoro::Task<> FirestoreRepository::updateDocument(cloud_firestore::FirebaseFirestore *firestore, QString collection, QString id,
                                                  QVariantMap fields)
{
    const DocumentReference target = firestore->collection(collection).doc(id);
    co_await target.update(std::move(fields));
}

QCoro::Task<> FirestoreRepository::deleteDocument(cloud_firestore::FirebaseFirestore *firestore, QString collection, QString id)
{
    const DocumentReference target = firestore->collection(collection).doc(id);
    co_await target.delete_();
}

QCoro::Task<> FirestoreRepository::setNewClean(QString russian, QString chechen)
{
    QVariantMap data;
    data.insert(QStringLiteral("russian"), russian);
    data.insert(QStringLiteral("isReviewed"), false);
    data.insert(QStringLiteral("chechen"), chechen);
    data.insert(QStringLiteral("authorEmail"), emailOrPlaceholder());
    data.insert(QStringLiteral("deviceToken"), deviceToken());
    // The proposal's date is set by the server when the document is written.
    data.insert(QStringLiteral("date"), serverTimestamp());
    // The write is started detached, so this call completes before the write and its failure does
    // not reach the caller.
    engine::startDetached(addDocument(m_firestore, QStringLiteral("cleanings"), std::move(data)), QStringLiteral("Adding a cleaning proposal"));
    co_return;
}

QCoro::Task<> FirestoreRepository::setCleanReviewed(QString id)
{
    QVariantMap fields;
    // Only the flag is written; the rest of the proposal stays as it was.
    fields.insert(QStringLiteral("isReviewed"), true);
    engine::startDetached(updateDocument(m_firestore, QStringLiteral("cleanings"), std::move(id), std::move(fields)),
                          QStringLiteral("Marking a cleaning proposal reviewed"));
    co_return;
}

QCoro::Task<> FirestoreRepository::deleteClean(QString id)
{
    engine::startDetached(deleteDocument(m_firestore, QStringLiteral("cleanings"), std::move(id)), QStringLiteral("Deleting a cleaning proposal"));
    co_return;
}

QCoro::Task<> FirestoreRepository::acceptPoemSubmission(QString id)
{
    QVariantMap fields;
    // The approval only sets "isApproved" on the existing poem document.
    fields.insert(QStringLiteral("isApproved"), true);
    engine::startDetached(updateDocument(m_firestore, QStringLiteral("poems"), std::move(id), std::move(fields)),
                          QStringLiteral("Approving a poem"));
    co_return;
}

QCoro::Task<> FirestoreRepository::deletePoemSubmission(QString id)
{
    engine::startDetached(deleteDocument(m_firestore, QStringLiteral("poems"), std::move(id)), QStringLiteral("Deleting a poem"));
    co_return;
}

QCoro::Task<std::optional<UserStats>> FirestoreRepository::getUserStats(QString email)
{
    const DocumentReference user = m_firestore->collection(QStringLiteral("users")).doc(email);
    const DocumentSnapshot snapshot = co_await user.get();
    // A user with no document gives no stats rather than zero counters; a field of a wrong type
    // makes fromMap throw.
    if (!snapshot.exists())
        co_return std::nullopt;
    co_return UserStats::fromMap(snapshot.data());
}
