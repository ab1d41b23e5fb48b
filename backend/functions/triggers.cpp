/*
 * Keeps the users', posts' and comments' counters in step with committed writes, and makes a
 * user's document when an account is created. `countWrites` is registered as a write observer. For
 * each written document it classifies the path with `kindOf`, then adds or subtracts through
 * `bump` inside the follow-up transaction it is handed. Poems count when their approval changes;
 * posts, comments and replies count only when created or deleted. Writes committed before
 * `startTriggers` are never counted, and user documents are made in a separate server transaction
 * started detached.
 */
#include "backend/functions/triggers.h"

#include "backend/accounts/account_service.h"
#include "backend/documents/document_store.h"
#include "backend/documents/document_value.h"
#include "engine/task_helpers.h"

#include <QStringList>

namespace backend::functions {
namespace {

using documents::Caller;
using documents::DocumentError;
using documents::DocumentSnapshot;
using documents::DocumentStore;
using documents::Transaction;
using documents::WrittenDocument;
namespace FieldValue = documents::FieldValue;

// questions/chechen/hattarsh/{post}/answers/{comment}/responses/{reply}
const QString kPosts = QStringLiteral("questions/chechen/hattarsh");
const QString kForumMarker = QStringLiteral("lastlyAddedQuestions/chechen");

enum class Kind { Other, Post, Comment, Reply, Poem };

// Classifies a path split on '/'. "poems/{id}" is a poem. Under questions/chechen/hattarsh, four
// segments are a post, six with "answers" a comment, and eight with "answers" and "responses" a
// reply; for example "questions/chechen/hattarsh/p1/answers/c1" is a Comment. Every other path,
// including the collections between those levels, is Other.
Kind kindOf(const QStringList &segments)
{
    if (segments.size() == 2 && segments[0] == QLatin1String("poems"))
        return Kind::Poem;
    if (segments.size() < 4 || segments[0] != QLatin1String("questions") || segments[1] != QLatin1String("chechen")
        || segments[2] != QLatin1String("hattarsh"))
        return Kind::Other;
    if (segments.size() == 4)
        return Kind::Post;
    if (segments.size() == 6 && segments[4] == QLatin1String("answers"))
        return Kind::Comment;
    if (segments.size() == 8 && segments[4] == QLatin1String("answers") && segments[6] == QLatin1String("responses"))
        return Kind::Reply;
    return Kind::Other;
}

QVariantMap single(const QString &key, const QVariant &value)
{
    QVariantMap map;
    map.insert(key, value);
    return map;
}

// Empty when the author's address is missing or `validateSegment` rejects it as a path segment, so
// `bump` then skips the user counter.
QString userPath(const DocumentSnapshot &document)
{
    const QString email = document.data.value(QStringLiteral("authorEmail")).toString();
    try {
        documents::validateSegment(email);
    } catch (const DocumentError &) {
        return {};
    }
    return QStringLiteral("users/") + email;
}

// Adds `by` to a counter of an existing document; a document that is gone (a post
// deleted with its comments) or never was (an author without a user document) has
// nothing to count.
void bump(Transaction &t, const QString &path, const QString &field, qint64 by)
{
    // The existence check reads through the same transaction that applies the increment.
    if (path.isEmpty() || !t.get(path).exists)
        return;
    t.update(path, single(field, FieldValue::increment(by)));
}

bool isApproved(const DocumentSnapshot &poem)
{
    return poem.exists && poem.data.value(QStringLiteral("isApproved")).toBool();
}

// Counters start at zero, and the username is null rather than an empty string when the account
// has no display name.
QVariantMap newUserDocument(const accounts::User &user)
{
    return {{QStringLiteral("email"), user.email},
            {QStringLiteral("username"), user.displayName.isEmpty() ? QVariant() : QVariant(user.displayName)},
            {QStringLiteral("nbPoems"), 0},
            {QStringLiteral("nbComments"), 0},
            {QStringLiteral("nbQuestions"), 0},
            {QStringLiteral("premium"), false},
            {QStringLiteral("lastChangeOfName"), QVariant()},
            {QStringLiteral("memberSince"), FieldValue::serverTimestamp()}};
}

// The user document with its counters, made once: an existing one (an account made
// again with the same address) keeps its counters.
QCoro::Task<> createUserDocument(DocumentStore *store, accounts::User user)
{
    const QString path = QStringLiteral("users/") + user.email;
    const QVariantMap fresh = newUserDocument(user);
    std::function<void(Transaction &)> body = [path, fresh](Transaction &t) {
        // Checking and setting inside one transaction means an existing document is never
        // overwritten.
        if (!t.get(path).exists)
            t.set(path, fresh);
    };
    QCoro::Task<> transaction = store->runTransaction(Caller::server(), std::move(body));
    co_await std::move(transaction);
}

} // namespace

void countWrites(const QList<WrittenDocument> &written, Transaction &t)
{
    for (const WrittenDocument &w : written) {
        const QStringList segments = w.path.split(QLatin1Char('/'));
        const Kind kind = kindOf(segments);
        if (kind == Kind::Other)
            continue;
        // A document that exists on both sides is an update. The snapshot read for the author is
        // the after one unless the document was deleted, so a deleted post still names its author
        // from its before data.
        const bool created = !w.before.exists && w.after.exists;
        const bool deleted = w.before.exists && !w.after.exists;
        const DocumentSnapshot &document = w.after.exists ? w.after : w.before;
        if (kind == Kind::Poem) {
            // "nbPoems" counts a user's approved poems.
            const bool before = isApproved(w.before);
            const bool after = isApproved(w.after);
            if (before != after)
                bump(t, userPath(document), QStringLiteral("nbPoems"), after ? 1 : -1);
            continue;
        }
        if (!created && !deleted)
            continue; // likes and counters change; nothing to count
        const qint64 by = created ? 1 : -1;
        switch (kind) {
        case Kind::Post:
            bump(t, userPath(document), QStringLiteral("nbQuestions"), by);
            if (created)
                t.set(kForumMarker, single(QStringLiteral("timestamp"), FieldValue::serverTimestamp()), true);
            break;
        case Kind::Comment:
            // The first four segments are the post's path, e.g. "questions/chechen/hattarsh/p1". A
            // comment counts on its post and on its author.
            bump(t, segments.mid(0, 4).join(QLatin1Char('/')), QStringLiteral("nbComments"), by);
            bump(t, userPath(document), QStringLiteral("nbComments"), by);
            break;
        case Kind::Reply:
            // The first six segments are the comment's path. A reply counts on that comment's
            // "nbReplies" and on its author's "nbComments", because users have no separate reply
            // counter.
            bump(t, segments.mid(0, 6).join(QLatin1Char('/')), QStringLiteral("nbReplies"), by);
            bump(t, userPath(document), QStringLiteral("nbComments"), by);
            break;
        // Both cases are handled before the switch; they are listed only so the switch names every
        // Kind.
        case Kind::Poem:
        case Kind::Other:
            break;
        }
    }
}

void startTriggers(DocumentStore *store, accounts::AccountService *accounts)
{
    store->addWriteObserver(countWrites);
    // An account without an address gets no document, since its path would end in "users/". The
    // creation is started detached because a signal handler cannot await it.
    QObject::connect(accounts, &accounts::AccountService::userCreated, store, [store](const accounts::User &user) {
        if (!user.email.isEmpty())
            engine::startDetached(createUserDocument(store, user), QStringLiteral("user document"));
    });
}

} // namespace backend::functions
