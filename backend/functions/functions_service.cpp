/*
 * Registers the callable functions under "<region>/<name>" keys, and call() dispatches a request
 * to one of them. Before dispatching, it checks that the function exists, that the caller is
 * signed in with an address and that the payload is a map; it also turns document errors into
 * function errors. The handlers check their own arguments, and each one writes through the
 * document store as the server, either with a single write or with one transaction. installBackEnd
 * wires the shared account service, document store, triggers, account-deletion hook and, outside
 * test mode, the community seed and daily notifications, once per process.
 */
#include "backend/functions/functions_service.h"

#include "backend/documents/document_value.h"
#include "backend/functions/account_deletion.h"
#include "backend/functions/image_analysis.h"
#include "backend/functions/triggers.h"
#include "backend/messaging/daily_notifications.h"
#include "backend/seed/community/community_seed.h"
#include "backend/storage/recording_links.h"
#include "backend/storage/storage_service.h"
#include "engine/engine.h"
#include "engine/task_helpers.h"

#include <QDebug>
#include <QStandardPaths>

namespace backend::functions {

using documents::Caller;
using documents::DocumentError;
using documents::DocumentSnapshot;
using documents::DocumentStore;
namespace FieldValue = documents::FieldValue;

// Codes outside 1 to 6 give empty text, which favouritesPath refuses. For example, 5 maps to
// "poems", the document that changePoemLikes reads.
QString favouritesDocumentId(qint64 typeCode)
{
    switch (typeCode) {
    case 1: return QStringLiteral("tarkun");
    case 2: return QStringLiteral("dunhaver");
    case 3: return QStringLiteral("expressions");
    case 4: return QStringLiteral("proverbs");
    case 5: return QStringLiteral("poems");
    case 6: return QStringLiteral("custom_words");
    default: return {};
    }
}

// The address is lowercased because account deletion looks up like marks by the lowercased
// address.
QString poemLikePath(const QString &poemId, const QString &email)
{
    return QStringLiteral("poems/%1/likes/%2").arg(poemId, email.toLower());
}

Caller callerOf(const accounts::SessionCaller &session)
{
    return Caller(session.uid, session.email, session.displayName, session.isAdmin);
}

namespace {

const QString kPosts = QStringLiteral("questions/chechen/hattarsh");

FunctionsError invalid(const QString &what)
{
    return FunctionsError(QStringLiteral("invalid-argument"), what);
}

// A required text argument; ids are checked as single path segments so that no
// payload can address another document.
QString idArgument(const QVariantMap &data, const QString &key)
{
    // Only text or an Int/LongLong number is taken, so 42 becomes "42". A double such as 42.0
    // leaves the text empty and is refused as missing.
    const QVariant value = data.value(key);
    QString text;
    if (value.typeId() == QMetaType::QString)
        text = value.toString();
    else if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int)
        text = QString::number(value.toLongLong());
    if (text.isEmpty())
        throw invalid(QStringLiteral("The argument \"%1\" is required.").arg(key));
    try {
        // Rejects "/", "." and "..", empty or reserved segments, so an id cannot reach another
        // document.
        documents::validateSegment(text);
    } catch (const DocumentError &) {
        throw invalid(QStringLiteral("The argument \"%1\" is not a valid id.").arg(key));
    }
    return text;
}

QVariantMap single(const QString &key, const QVariant &value)
{
    QVariantMap map;
    map.insert(key, value);
    return map;
}

QString favouritesPath(const Caller &caller, const QVariantMap &data)
{
    const QVariant type = data.value(QStringLiteral("typeOfFavourite"));
    // A double counts only when it has no fraction, so 3.0 gives "expressions" and 3.5 is refused.
    const bool whole = type.typeId() == QMetaType::LongLong || type.typeId() == QMetaType::Int
        || (type.typeId() == QMetaType::Double && type.toDouble() == static_cast<double>(type.toLongLong()));
    const QString document = whole ? favouritesDocumentId(type.toLongLong()) : QString();
    if (document.isEmpty())
        throw invalid(QStringLiteral("\"typeOfFavourite\" must be a whole number from 1 to 6."));
    // The caller's own favourites, whatever e-mail address the payload names.
    return QStringLiteral("users/%1/favourites/%2").arg(caller.email, document);
}

QCoro::Task<QVariant> saveFavourite(FunctionsService *, DocumentStore *store, QVariantMap data, Caller caller, bool save)
{
    const QString path = favouritesPath(caller, data);
    QVariantList ids;
    ids << idArgument(data, QStringLiteral("id"));
    // Union adds the id only if it is absent, and remove takes out every copy; either way, other
    // ids in the list stay.
    QVariantMap fields = single(QStringLiteral("ids"), save ? FieldValue::arrayUnion(ids) : FieldValue::arrayRemove(ids));
    // Tasks are made before they are awaited: GCC 12 mishandles temporaries in a co_await.
    QCoro::Task<> write = store->set(path, std::move(fields), Caller::server(), true);
    co_await std::move(write);
    co_return QVariant();
}

// A poem like counts once per user. An increment is taken while the poem is neither
// among the caller's poem favourites nor liked by them already, and records the like
// under the poem; a decrement takes back only the caller's own recorded like. Only
// approved poems are liked. The like count never goes below zero. Like this one, the
// favourites functions are each one job of the store's worker, which takes jobs in the
// order they come: one user's quick like, unlike and favourites calls are taken in the
// order they arrived.
QCoro::Task<QVariant> changePoemLikes(DocumentStore *store, QVariantMap data, Caller caller, int by)
{
    const QString poemId = idArgument(data, QStringLiteral("poemId"));
    const QString path = QStringLiteral("poems/") + poemId;
    const QString likePath = poemLikePath(poemId, caller.email);
    const QString favourites = QStringLiteral("users/%1/favourites/%2").arg(caller.email, favouritesDocumentId(5));
    // The reads and writes below commit together, and a throw inside the body leaves the poem and
    // its like mark untouched.
    std::function<void(documents::Transaction &)> body = [path, likePath, favourites, poemId, by](documents::Transaction &t) {
        const DocumentSnapshot poem = t.get(path);
        // The poem must have exactly the boolean true; text such as "true" does not count as
        // approved.
        if (!poem.exists || poem.data.value(QStringLiteral("isApproved")) != QVariant(true))
            throw FunctionsError(QStringLiteral("not-found"), QStringLiteral("No such poem."));
        const bool liked = t.get(likePath).exists;
        if (by > 0) {
            // A missing favourites document gives an empty list. A poem saved as a favourite
            // already counts as liked, so liking it again is refused.
            const QVariantList saved = t.get(favourites).data.value(QStringLiteral("ids")).toList();
            if (liked || saved.contains(QVariant(poemId)))
                throw FunctionsError(QStringLiteral("failed-precondition"), QStringLiteral("This poem is liked already."));
            t.set(likePath, single(QStringLiteral("likedAt"), FieldValue::serverTimestamp()));
        } else {
            if (!liked)
                throw FunctionsError(QStringLiteral("failed-precondition"), QStringLiteral("This poem is not liked."));
            t.remove(likePath);
            // An unlike still removes the mark, but a count that is already zero or below is left
            // as it is.
            if (poem.data.value(QStringLiteral("likes")).toLongLong() <= 0)
                return;
        }
        // For example, with likes at 3, by = -1 gives 2 and by = 1 gives 4.
        t.update(path, single(QStringLiteral("likes"), FieldValue::increment(static_cast<qint64>(by))));
    };
    QCoro::Task<> transaction = store->runTransaction(Caller::server(), std::move(body));
    co_await std::move(transaction);
    co_return QVariant();
}

QCoro::Task<QVariant> updateLocale(DocumentStore *store, QVariantMap data, Caller caller)
{
    // The language is the caller's own: a payload naming somebody else is refused.
    const QVariant named = data.value(QStringLiteral("userEmail"));
    // An absent or null "userEmail" is accepted. Otherwise it must be text matching the caller's
    // address without regard to case.
    if (named.isValid() && !named.isNull()
        && (named.typeId() != QMetaType::QString || named.toString().compare(caller.email, Qt::CaseInsensitive) != 0))
        throw FunctionsError(QStringLiteral("permission-denied"), QStringLiteral("Users change only their own language."));
    const QVariant locale = data.value(QStringLiteral("locale"));
    // The locale must be non-empty text of at most 16 characters, and the stored value is the text
    // as it was given.
    if (locale.typeId() != QMetaType::QString || locale.toString().isEmpty() || locale.toString().size() > 16)
        throw invalid(QStringLiteral("\"locale\" must be a language code."));
    QVariantMap fields = single(QStringLiteral("locale"), locale);
    QCoro::Task<> write = store->set(QStringLiteral("users/") + caller.email, std::move(fields), Caller::server(), true);
    co_await std::move(write);
    co_return QVariant();
}

QCoro::Task<QVariant> revokeToken(accounts::AccountService *accounts, QVariantMap data, Caller caller)
{
    const QVariant token = data.value(QStringLiteral("refresh_token"));
    if (token.typeId() != QMetaType::QString)
        throw invalid(QStringLiteral("\"refresh_token\" must be a text."));
    // The caller's uid goes with the token, and the boolean result becomes the function's reply.
    QCoro::Task<bool> revocation = accounts->revokeRefreshToken(token.toString(), caller.uid);
    const bool revoked = co_await std::move(revocation);
    co_return revoked;
}

// Deletes a post, comment or reply with everything under it, for its author or an administrator.
QCoro::Task<QVariant> deleteTree(DocumentStore *store, QString path, Caller caller)
{
    QCoro::Task<DocumentSnapshot> read = store->get(path, Caller::server());
    const DocumentSnapshot document = co_await std::move(read);
    // A missing document is reported before the permission check.
    if (!document.exists)
        throw FunctionsError(QStringLiteral("not-found"), QStringLiteral("Nothing to delete at this address."));
    const QString author = document.data.value(QStringLiteral("authorEmail")).toString();
    // An empty caller address never counts as the author. Administrators pass whoever wrote the
    // document.
    const bool isAuthor = !caller.email.isEmpty() && author.compare(caller.email, Qt::CaseInsensitive) == 0;
    if (!isAuthor && !caller.isAdmin)
        throw FunctionsError(QStringLiteral("permission-denied"), QStringLiteral("Only its author or an administrator may delete this."));
    // The removal is a separate step after the read, not part of one transaction with it.
    co_await store->removeTree(path);
    co_return QVariant();
}

QString postPath(const QVariantMap &data)
{
    // With postId "p1" and commentId "c2", commentPath gives
    // "questions/chechen/hattarsh/p1/answers/c2".
    return kPosts + QLatin1Char('/') + idArgument(data, QStringLiteral("postId"));
}

QString commentPath(const QVariantMap &data)
{
    return postPath(data) + QStringLiteral("/answers/") + idArgument(data, QStringLiteral("commentId"));
}

} // namespace

FunctionsService::FunctionsService(DocumentStore *store, accounts::AccountService *accounts, ImageAnalyzer *analyzer)
    : m_store(store)
    , m_accounts(accounts)
    , m_analyzer(analyzer ? analyzer : &ImageAnalyzer::shared())
{
    const QString region = QString(kRegion);
    // These keys use the same "<region>/<name>" form that call() builds from its arguments.
    const auto add = [this, region](const QString &name, Function f) { m_functions.insert(region + QLatin1Char('/') + name, std::move(f)); };
    add(QStringLiteral("saveUserFavourite"), [](FunctionsService *s, QVariantMap d, Caller c) { return saveFavourite(s, s->m_store, std::move(d), std::move(c), true); });
    add(QStringLiteral("unSaveUserFavourite"), [](FunctionsService *s, QVariantMap d, Caller c) { return saveFavourite(s, s->m_store, std::move(d), std::move(c), false); });
    add(QStringLiteral("onIncrementPoemLikes"), [](FunctionsService *s, QVariantMap d, Caller c) { return changePoemLikes(s->m_store, std::move(d), std::move(c), 1); });
    add(QStringLiteral("onDecrementPoemLikes"), [](FunctionsService *s, QVariantMap d, Caller c) { return changePoemLikes(s->m_store, std::move(d), std::move(c), -1); });
    add(QStringLiteral("updateUserLocale"), [](FunctionsService *s, QVariantMap d, Caller c) { return updateLocale(s->m_store, std::move(d), std::move(c)); });
    add(QStringLiteral("revokeToken"), [](FunctionsService *s, QVariantMap d, Caller c) { return revokeToken(s->m_accounts, std::move(d), std::move(c)); });
    add(QStringLiteral("deletePost"), [](FunctionsService *s, QVariantMap d, Caller c) { return deleteTree(s->m_store, postPath(d), std::move(c)); });
    add(QStringLiteral("deleteComment"), [](FunctionsService *s, QVariantMap d, Caller c) { return deleteTree(s->m_store, commentPath(d), std::move(c)); });
    add(QStringLiteral("deleteSubComment"), [](FunctionsService *s, QVariantMap d, Caller c) {
        return deleteTree(s->m_store, commentPath(d) + QStringLiteral("/responses/") + idArgument(d, QStringLiteral("subCommentId")), std::move(c));
    });
    // The image labelling lives in its own region, as the hosted one does.
    m_functions.insert(QString(kImageRegion) + QStringLiteral("/analyzeImageCallable"), [](FunctionsService *s, QVariantMap d, Caller) {
        return analyzeImageCallable(s->m_analyzer, std::move(d));
    });
}

QCoro::Task<QVariant> FunctionsService::call(QString region, QString name, QVariant data, std::optional<Caller> caller)
{
    const QString key = region + QLatin1Char('/') + name;
    const auto function = m_functions.constFind(key);
    // An unknown function is reported as "not-found" before the caller or the payload is looked
    // at.
    if (function == m_functions.cend())
        throw FunctionsError(QStringLiteral("not-found"), QStringLiteral("No function \"%1\" in region \"%2\".").arg(name, region));
    // Handlers build "users/<address>" paths from caller.email, so a caller without an address is
    // refused here.
    if (!caller || !caller->isSignedIn() || caller->email.isEmpty())
        throw FunctionsError(QStringLiteral("unauthenticated"), QStringLiteral("The function must be called while signed in."));
    // An absent payload becomes an empty map through toMap(), and each handler then reports its
    // missing arguments.
    if (data.isValid() && data.typeId() != QMetaType::QVariantMap)
        throw invalid(QStringLiteral("The payload must be a map."));
    try {
        QCoro::Task<QVariant> task = (*function)(this, data.toMap(), *caller);
        QVariant result = co_await std::move(task);
        co_return result;
    } catch (const DocumentError &error) {
        // Store errors keep their code and message as function errors. FunctionsError thrown by a
        // handler passes through unchanged.
        throw FunctionsError(error.code() == QLatin1String("internal") ? QStringLiteral("internal") : error.code(), error.message());
    }
}

namespace {

QCoro::Task<> prepareDataDirectory(DocumentStore *store)
{
    try {
        // Seeding returns false for a data folder that already has content, and that folder's
        // recording links are migrated instead.
        const QString recordings = engine::Engine::instance()->assetPath(QStringLiteral("seed/poems"));
        QCoro::Task<bool> seeding = backend::seed::seedCommunity(store, &storage::StorageService::shared(), recordings);
        const bool seeded = co_await std::move(seeding);
        if (!seeded) {
            // An older data folder: its poems' recording links follow the storage's addresses.
            QCoro::Task<int> migrating = storage::migrateRecordingLinks(store, &storage::StorageService::shared());
            co_await std::move(migrating);
        }
    } catch (const ServiceError &error) {
        // Failures are logged only, so the back end keeps running without the seed.
        qWarning().noquote() << "preparing the data folder failed:" << error.what();
    }
}

} // namespace

FunctionsService &installBackEnd()
{
    // A static local is initialised once, even if several threads call at the same time. The
    // service is never deleted and lives for the whole process.
    static FunctionsService *service = [] {
        accounts::AccountService *accountsService = &accounts::AccountService::shared();
        // The store asks this provider for the current caller, which is nothing when no one is
        // signed in.
        DocumentStore::setCallerProvider([accountsService]() -> std::optional<Caller> {
            const auto session = accountsService->caller();
            if (!session)
                return std::nullopt;
            return callerOf(*session);
        });
        // Listeners read as the session of each moment: a change of session checks them again.
        QObject::connect(accountsService, &accounts::AccountService::authStateChanged, &DocumentStore::shared(),
                         [] { DocumentStore::shared().sessionChanged(); });
        // Account deletion calls this hook with the user, which removes their documents in one
        // transaction and then their stored objects.
        accountsService->setDeletionHook([](accounts::User user) {
            return removeAccountData(&DocumentStore::shared(), &storage::StorageService::shared(), std::move(user));
        });
        auto *functions = new FunctionsService(&DocumentStore::shared(), accountsService);
        // The triggers count every write from here on. A new data directory of the program
        // gets the sample community documents, which carry their counters and are not
        // counted again; tests start empty.
        startTriggers(&DocumentStore::shared(), accountsService);
        // Test runs skip the seed and the daily notifications, so tests start from an empty store.
        if (!QStandardPaths::isTestModeEnabled()) {
            // The seed runs detached, so installBackEnd returns before the seed ends.
            engine::startDetached(prepareDataDirectory(&DocumentStore::shared()), QStringLiteral("community seed"));
            backend::messaging::startDailyNotifications();
        }
        return functions;
    }();
    return *service;
}

} // namespace backend::functions
