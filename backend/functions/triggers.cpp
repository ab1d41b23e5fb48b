#include "backend/functions/triggers.h"

#include "backend/accounts/account_service.h"
#include "backend/documents/document_store.h"
#include "backend/documents/document_value.h"
#include "engine/task_helpers.h"

#include <QHash>
#include <QSet>
#include <QTimer>

namespace backend::functions {
namespace {

using documents::Caller;
using documents::DocumentChange;
using documents::DocumentError;
using documents::DocumentSnapshot;
using documents::DocumentStore;
using documents::Query;
using documents::QuerySnapshot;
namespace FieldValue = documents::FieldValue;

const QString kPosts = QStringLiteral("questions/chechen/hattarsh");

QVariantMap single(const QString &key, const QVariant &value)
{
    QVariantMap map;
    map.insert(key, value);
    return map;
}

// Adds `by` to a counter of an existing document; a document that is gone (a post
// deleted with its comments) has nothing left to count.
QCoro::Task<> bump(DocumentStore *store, QString path, QString field, qint64 by)
{
    try {
        QCoro::Task<> write = store->update(path, single(field, FieldValue::increment(by)), Caller::server());
        co_await std::move(write);
    } catch (const DocumentError &error) {
        if (error.code() != QLatin1String("not-found"))
            throw;
    }
}

void bumpLater(DocumentStore *store, const QString &path, const QString &field, qint64 by)
{
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        return;
    engine::startDetached(bump(store, path, field, by), QStringLiteral("counter ") + field);
}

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
    std::function<void(documents::Transaction &)> body = [path, fresh](documents::Transaction &t) {
        if (!t.get(path).exists)
            t.set(path, fresh);
    };
    QCoro::Task<> transaction = store->runTransaction(Caller::server(), std::move(body));
    co_await std::move(transaction);
}

class Triggers : public QObject {
public:
    explicit Triggers(DocumentStore *store)
        : QObject(store)
        , m_store(store)
    {
        listen(kPosts, Level::Post);
        listen(QStringLiteral("poems"), Level::Poem);
    }

private:
    enum class Level { Post, Comment, Reply, Poem };
    struct Listened {
        quint64 id = 0;
        Level level = Level::Post;
        bool primed = false; // the first snapshot is what exists already: nothing to count
        bool parentGone = false;
        int size = 0;
    };

    // `countFirst`: the collection belongs to a document that is itself new, so whatever the
    // first snapshot holds was added after it and counts.
    void listen(const QString &collection, Level level, bool countFirst = false)
    {
        if (m_listened.contains(collection))
            return;
        Query query;
        query.collection = collection;
        Listened entry;
        entry.level = level;
        entry.primed = countFirst;
        m_listened.insert(collection, entry);
        const quint64 id = m_store->listenQuery(
            query, Caller::server(), [this, collection](const QuerySnapshot &snapshot) { onSnapshot(collection, snapshot); },
            [collection](const DocumentError &error) { qWarning().noquote() << "trigger on" << collection << "ended:" << error.what(); });
        m_listened[collection].id = id;
    }

    void forget(const QString &collection)
    {
        const auto it = m_listened.find(collection);
        if (it == m_listened.end())
            return;
        const quint64 id = it->id;
        m_listened.erase(it);
        // Not from inside the listener's own callback.
        QTimer::singleShot(0, m_store, [store = m_store, id] { store->removeListener(id); });
    }

    // A removed post or comment: its children's listener goes once it has seen them go.
    void parentRemoved(const QString &childCollection)
    {
        const auto it = m_listened.find(childCollection);
        if (it == m_listened.end())
            return;
        it->parentGone = true;
        if (it->size == 0)
            forget(childCollection);
    }

    void onSnapshot(const QString &collection, const QuerySnapshot &snapshot)
    {
        auto it = m_listened.find(collection);
        if (it == m_listened.end())
            return;
        const Level level = it->level;
        const bool counting = it->primed;
        it->primed = true;
        it->size = snapshot.documents.size();
        const bool drop = it->parentGone && it->size == 0;
        for (const DocumentChange &change : snapshot.changes)
            handle(level, change, counting);
        if (drop)
            forget(collection);
    }

    void handle(Level level, const DocumentChange &change, bool counting)
    {
        const DocumentSnapshot &doc = change.document;
        const bool added = change.type == DocumentChange::Type::Added;
        const bool removed = change.type == DocumentChange::Type::Removed;
        const qint64 by = added ? 1 : -1;
        switch (level) {
        case Level::Post:
            if (added)
                listen(doc.path + QStringLiteral("/answers"), Level::Comment, counting);
            if (removed)
                parentRemoved(doc.path + QStringLiteral("/answers"));
            if (counting && (added || removed)) {
                bumpLater(m_store, userPath(doc), QStringLiteral("nbQuestions"), by);
                if (added)
                    markForumChanged();
            }
            break;
        case Level::Comment:
            if (added)
                listen(doc.path + QStringLiteral("/responses"), Level::Reply, counting);
            if (removed)
                parentRemoved(doc.path + QStringLiteral("/responses"));
            if (counting && (added || removed)) {
                bumpLater(m_store, documents::parentCollection(doc.path).section(QLatin1Char('/'), 0, -2), QStringLiteral("nbComments"), by);
                bumpLater(m_store, userPath(doc), QStringLiteral("nbComments"), by);
            }
            break;
        case Level::Reply:
            if (counting && (added || removed)) {
                bumpLater(m_store, documents::parentCollection(doc.path).section(QLatin1Char('/'), 0, -2), QStringLiteral("nbReplies"), by);
                bumpLater(m_store, userPath(doc), QStringLiteral("nbComments"), by);
            }
            break;
        case Level::Poem: {
            // "nbPoems" counts a user's approved poems.
            const bool approvedNow = !removed && doc.data.value(QStringLiteral("isApproved")).toBool();
            const bool approvedBefore = m_approvedPoems.contains(doc.path);
            if (approvedNow)
                m_approvedPoems.insert(doc.path);
            else
                m_approvedPoems.remove(doc.path);
            if (counting && approvedNow != approvedBefore) {
                const QString user = removed ? m_poemAuthors.value(doc.path) : userPath(doc);
                bumpLater(m_store, user, QStringLiteral("nbPoems"), approvedNow ? 1 : -1);
            }
            if (removed)
                m_poemAuthors.remove(doc.path);
            else
                m_poemAuthors.insert(doc.path, userPath(doc));
            break;
        }
        }
    }

    void markForumChanged()
    {
        QVariantMap marker = single(QStringLiteral("timestamp"), FieldValue::serverTimestamp());
        engine::startDetached(m_store->set(QStringLiteral("lastlyAddedQuestions/chechen"), std::move(marker), Caller::server(), true),
                              QStringLiteral("forum change marker"));
    }

    DocumentStore *m_store;
    QHash<QString, Listened> m_listened;
    QSet<QString> m_approvedPoems;
    QHash<QString, QString> m_poemAuthors;
};

} // namespace

void startTriggers(DocumentStore *store, accounts::AccountService *accounts)
{
    new Triggers(store);
    QObject::connect(accounts, &accounts::AccountService::userCreated, store, [store](const accounts::User &user) {
        if (!user.email.isEmpty())
            engine::startDetached(createUserDocument(store, user), QStringLiteral("user document"));
    });
}

} // namespace backend::functions
