/*
 * A SQLite-backed document store whose reads and writes run as jobs on a worker (m_worker), while
 * listeners and their callbacks live on the side that owns the DocumentStore. Each write runs as
 * one transaction: the access rules check it, the data is applied and stored, and every change is
 * recorded as a WrittenDocument. Once a transaction commits, write observers run their own
 * follow-up transactions on the worker. Then changed() marks the matching listeners dirty, and a
 * single refresh loop reads each one again as its caller and delivers only what differs. Shared
 * holds the connection, clock and observers, and each job captures it by shared_ptr; m_alive tells
 * a pending coroutine that the store is gone.
 */
#include "backend/documents/document_store.h"

#include "backend/damaged_files.h"
#include "backend/documents/document_database.h"
#include "backend/documents/document_rules.h"
#include "engine/data_directory.h"
#include "engine/task_helpers.h"

#include <QCborValue>
#include <QDateTime>
#include <QDir>
#include <QDebug>
#include <QRandomGenerator>
#include <map>
#include <mutex>
#include <vector>

namespace backend::documents {

// What the worker thread owns: the connection and the store's clock; and the write
// observers, which any thread may add or remove.
struct DocumentStore::Shared {
    QString path;
    // Opened lazily by database(). guarded() resets it when the file proves damaged, and the next
    // database() call then opens the same path anew.
    std::unique_ptr<DocumentDatabase> db;
    // The last commit time handed out, in microseconds. When a file is opened it is raised to that
    // file's lastUpdateTime, so times never go back after a reopen.
    qint64 clock = 0;
    std::mutex observersMutex;
    // Keys come from nextObserver, which only grows, so std::map's ascending order is the order in
    // which observers were added.
    std::map<quint64, std::shared_ptr<const WriteObserver>> observers; // in the order added
    quint64 nextObserver = 1;

    // Every worker job reaches the connection through here, so a store is opened only when
    // something first touches it.
    DocumentDatabase &database()
    {
        if (!db) {
            db = std::make_unique<DocumentDatabase>(path);
            clock = std::max(clock, db->lastUpdateTime());
        }
        return *db;
    }

    // Runs one piece of the worker's work. When the file turns out damaged it is set aside
    // (the user is told), a new empty store takes its place and the work runs once more.
    template<typename F>
    auto guarded(F &&work) -> decltype(work())
    {
        try {
            return work();
        } catch (const DocumentError &error) {
            // Any other error passes through unchanged; only "data-loss" leads to recovery.
            if (error.code() != QLatin1String("data-loss"))
                throw;
            db.reset(); // closes the damaged file
            const QString keptAs = setAside(path);
            reportSetAside(kDocumentStore, path, keptAs);
        }
        // The retry runs outside the try, so a second failure, data-loss or not, reaches the
        // caller. Recovery happens at most once per call.
        return work();
    }
    // Commit times: microseconds, strictly increasing, so that they also serve as versions.
    qint64 nextTime()
    {
        // Example: with clock 5000 and a current time of 4000 or 5000 (two commits in the same
        // millisecond), the result is 5001; with a current time of 9000 it is 9000.
        clock = std::max(clock + 1, QDateTime::currentMSecsSinceEpoch() * 1000);
        return clock;
    }

    // Runs `body` as one SQLite transaction; gives what it changed.
    QList<WrittenDocument> transact(const Caller &caller, const std::function<void(Transaction &)> &body)
    {
        // The time is taken once, before the body runs, so every write in the transaction shares
        // one serverTime. SQLite's own transaction begins only when the body first calls
        // Transaction::db().
        Transaction transaction(database(), caller, nextTime());
        try {
            body(transaction);
            // A body that never touched the database began nothing, so there is nothing to commit
            // or roll back.
            if (transaction.m_begun)
                transaction.m_database.commit();
        } catch (...) {
            if (transaction.m_begun)
                transaction.m_database.rollback();
            throw;
        }
        return std::move(transaction.m_changes);
    }

    // Hands a committed write to every observer, each with a follow-up transaction of its
    // own (one failing observer undoes only its own writes); gives what they changed.
    QList<WrittenDocument> observe(const QList<WrittenDocument> &written)
    {
        // Observers are copied out under the lock and run without it. An observer can then add or
        // remove observers, and the shared_ptr keeps each one alive while it runs.
        std::vector<std::shared_ptr<const WriteObserver>> current;
        {
            std::lock_guard lock(observersMutex);
            if (observers.empty())
                return {};
            current.reserve(observers.size());
            for (const auto &entry : observers)
                current.push_back(entry.second);
        }
        QList<WrittenDocument> followUps;
        for (const auto &observer : current) {
            try {
                // The follow-up runs as the server, so the rules do not apply to it. Its own
                // changes are returned but not passed to observers again.
                followUps += transact(Caller::server(), [&](Transaction &t) { (*observer)(written, t); });
            } catch (const std::exception &e) {
                // A failing observer is only logged. The original commit and the other observers'
                // writes stand.
                qWarning().noquote() << "write observer failed:" << e.what();
            } catch (...) {
                qWarning().noquote() << "write observer failed";
            }
        }
        return followUps;
    }
};

// One subscription to a document or a query. refreshListeners uses dirty, delivered and the last*
// fields to decide whether a fresh read must reach the callback.
struct DocumentStore::Listener {
    bool isQuery = false;
    QString path;
    Query query;
    Caller caller;
    // When true, caller is ignored and each refresh reads as currentCaller().
    bool followsSession = false; // reads as the session's caller of each refresh
    bool rechecked = false;      // the caller changed: compare what it sees, not only versions
    DocumentCallback onDocument;
    QueryCallback onQuery;
    ErrorCallback onError;
    // Starts true, so a new listener gets its first read on the next refresh.
    bool dirty = true;
    // Set once a snapshot has reached the callback. Until then a snapshot is sent even when it
    // shows no change.
    bool delivered = false;
    Caller lastCaller; // who the last refresh read as
    // The query listener's last delivered documents, which the next diff compares against.
    QList<DocumentSnapshot> lastDocuments;
    DocumentSnapshot lastDocument;
};

namespace {

// Like the hosted store: one document holds at most 1 MiB.
constexpr qsizetype kMaxDocumentBytes = 1024 * 1024;

// Size of the data encoded as CBOR, which is the measure checked against kMaxDocumentBytes.
qsizetype encodedSize(const QVariantMap &data)
{
    return QCborValue::fromVariant(data).toCbor().size();
}

std::mutex g_providerMutex;
// Shared by every store and guarded by g_providerMutex. currentCaller copies it out before calling
// it.
DocumentStore::CallerProvider g_provider;

// Exists false, with no data or times. The rules see it exactly as they would see a hidden
// document.
DocumentSnapshot missing(const QString &path)
{
    DocumentSnapshot d;
    d.path = path;
    d.id = lastSegment(path);
    return d;
}

// A query's documents as the caller sees them; one it may not read refuses the query.
QList<DocumentSnapshot> readable(const Caller &caller, QList<DocumentSnapshot> documents)
{
    // The server sees every document unchanged.
    if (caller.isServer())
        return documents;
    for (DocumentSnapshot &d : documents)
        d = rules::readDocument(caller, std::move(d));
    return documents;
}

// A document read by `caller`: as the rules let it see the document, or refused.
DocumentSnapshot readOne(DocumentDatabase &db, const Caller &caller, const QString &path)
{
    // Checks the path's shape before any database access; its result is not needed here.
    splitDocumentPath(path);
    std::optional<DocumentSnapshot> found = db.get(path);
    // An absent document still goes through the rules, as missing(path).
    return rules::readDocument(caller, found ? std::move(*found) : missing(path));
}

// `listened`: read for a listener, which reads the same window again after each change.
QList<DocumentSnapshot> readQuery(DocumentDatabase &db, const Caller &caller, const Query &query, bool listened = true)
{
    splitCollectionPath(query.collection);
    // The rules run before the query does, so a refused query never touches the database.
    rules::checkQuery(caller, query);
    return readable(caller, db.query(query, listened));
}

// A failed precondition tells whether the document exists: it reaches only callers who
// may read the document (as it is, or as a missing one); others are refused.
[[noreturn]] void failPrecondition(const Caller &caller, const QString &path, const std::optional<DocumentSnapshot> &current,
                                   const DocumentError &error)
{
    try {
        // Used only as a probe: the caller may learn the real outcome only if it may read the
        // document as it now stands.
        rules::readDocument(caller, current ? *current : missing(path));
    } catch (const DocumentError &) {
        // Replaces the precondition error, so a caller who may not read the document cannot tell
        // whether it exists.
        throw DocumentError(QStringLiteral("permission-denied"), QStringLiteral("\"%1\" may not be written by this caller").arg(path));
    }
    throw error;
}

bool sameCaller(const Caller &a, const Caller &b)
{
    // displayName is not compared; the other fields are the ones compared.
    return a.isServer() == b.isServer() && a.uid == b.uid && a.email == b.email && a.isAdmin == b.isAdmin;
}

// Every document of `after` that is not among the changes is in `before` as it is now
// (same version, and the same data when `compareData`), so a holder of `before` turns it
// into `after` with the changes alone.
QList<DocumentChange> diff(const QList<DocumentSnapshot> &before, const QList<DocumentSnapshot> &after, bool compareData = false)
{
    // Example: before [A, B], after [B, C] gives Removed A (old index 0, new -1) and Added C (old
    // -1, new 1). B counts as Modified only if its updateTime differs, or its data differs when
    // compareData is set. Removals come first.
    QHash<QString, int> oldIndex;
    QHash<QString, int> newIndex;
    for (int i = 0; i < before.size(); ++i)
        oldIndex.insert(before[i].path, i);
    for (int i = 0; i < after.size(); ++i)
        newIndex.insert(after[i].path, i);
    QList<DocumentChange> changes;
    for (int i = 0; i < before.size(); ++i) {
        if (!newIndex.contains(before[i].path))
            changes.append(DocumentChange{DocumentChange::Type::Removed, before[i], i, -1});
    }
    for (int j = 0; j < after.size(); ++j) {
        auto it = oldIndex.constFind(after[j].path);
        if (it == oldIndex.cend())
            changes.append(DocumentChange{DocumentChange::Type::Added, after[j], -1, j});
        else if (before[it.value()].updateTime != after[j].updateTime || (compareData && before[it.value()].data != after[j].data))
            changes.append(DocumentChange{DocumentChange::Type::Modified, after[j], it.value(), j});
    }
    return changes;
}

} // namespace

// ---- Transaction ----------------------------------------------------------------------

Transaction::Transaction(DocumentDatabase &db, Caller caller, qint64 serverTime)
    : m_database(db)
    , m_caller(std::move(caller))
    , m_serverTime(serverTime)
{
}

DocumentDatabase &Transaction::db()
{
    // The SQLite transaction begins lazily. Path and data checks that fail before the first db()
    // call leave nothing begun.
    if (!m_begun) {
        m_database.begin();
        m_begun = true;
    }
    return m_database;
}

DocumentSnapshot Transaction::get(const QString &path)
{
    return readOne(db(), m_caller, path);
}

QList<DocumentSnapshot> Transaction::query(const Query &query)
{
    return readQuery(db(), m_caller, query);
}

void Transaction::requireServer() const
{
    // tree, pathsWithText and pathsWithId cross the rules' path boundaries, so only the server may
    // use them.
    if (!m_caller.isServer())
        throw DocumentError(QStringLiteral("permission-denied"), QStringLiteral("only the back end sweeps the whole store"));
}

QList<DocumentSnapshot> Transaction::tree(const QString &documentPath)
{
    requireServer();
    splitDocumentPath(documentPath);
    return db().tree(documentPath);
}

QStringList Transaction::pathsWithText(const QString &field, const QString &text)
{
    requireServer();
    return db().pathsWithText(field, text);
}

QStringList Transaction::pathsWithId(const QString &id)
{
    requireServer();
    return db().pathsWithId(id);
}

void Transaction::set(const QString &path, const QVariantMap &data, bool merge)
{
    apply(Write::set(path, data, merge));
}

void Transaction::update(const QString &path, const QVariantMap &fields)
{
    apply(Write::update(path, fields));
}

void Transaction::remove(const QString &path)
{
    apply(Write::remove(path));
}

void Transaction::apply(const Write &write)
{
    splitDocumentPath(write.path);
    const bool deletes = write.kind == Write::Kind::Update || write.kind == Write::Kind::Merge;
    validateData(write.data, true, deletes);
    // Update keys are field paths, and each one is checked by splitFieldPath before the database
    // is read.
    if (write.kind == Write::Kind::Update) {
        for (auto it = write.data.cbegin(); it != write.data.cend(); ++it)
            splitFieldPath(it.key());
    }
    // Read inside the transaction, so the precondition, the rules and the write all see the same
    // state.
    const std::optional<DocumentSnapshot> before = db().get(write.path);
    // An absent document counts as time 0. Example: add() expects 0; if the document exists with
    // time 1234, the write fails with "already-exists". If 1234 was expected but the document now
    // has 1300, it fails with "aborted". Either way the error goes through failPrecondition.
    if (write.expectedUpdateTime) {
        const qint64 current = before ? before->updateTime : 0;
        if (current != *write.expectedUpdateTime) {
            failPrecondition(m_caller, write.path, before, DocumentError(*write.expectedUpdateTime == 0 ? QStringLiteral("already-exists") : QStringLiteral("aborted"),
                                               QStringLiteral("\"%1\" changed since it was read").arg(write.path)));
        }
    }
    std::optional<QVariantMap> after;
    try {
        after = applyWrite(write, before ? std::optional<QVariantMap>(before->data) : std::nullopt, m_serverTime);
    } catch (const DocumentError &error) {
        // "not-found" from applyWrite reveals that the document is absent, so it too goes through
        // failPrecondition. Other errors are thrown as they are.
        if (error.code() != QLatin1String("not-found"))
            throw;
        failPrecondition(m_caller, write.path, before, error);
    }
    // checkWrite may add author and review fields to after, so the checks below all see the final
    // data.
    rules::checkWrite(m_caller, write.path, before, after, m_serverTime);
    // Runs only after the rules have passed the write: the parent must exist when the write is
    // made, or the write is refused.
    if (const std::optional<QString> parent = rules::requiredParent(m_caller, write.path, before, after); parent && !db().get(*parent))
        throw DocumentError(QStringLiteral("permission-denied"), QStringLiteral("\"%1\" is written under an existing \"%2\" only").arg(write.path, *parent));
    // Measured after checkWrite, so any fields the rules added count toward the 1 MiB limit.
    if (after && encodedSize(*after) > kMaxDocumentBytes)
        throw DocumentError(QStringLiteral("invalid-argument"), QStringLiteral("\"%1\" would exceed %2 bytes").arg(write.path).arg(kMaxDocumentBytes));
    // The mark is recorded before the document is stored. If recordLike refuses, the throw rolls
    // back the whole transaction, including earlier writes.
    if (const std::optional<rules::LikeMark> mark = rules::likeMark(m_caller, write.path, before, after))
        recordLike(*mark);
    // An existing document keeps its createTime; a new one takes the transaction's time.
    if (after)
        db().put(write.path, *after, before ? before->createTime : m_serverTime, m_serverTime, before);
    else if (before)
        db().remove(*before);
    else
        return;
    WrittenDocument written;
    written.path = write.path;
    // The change mirrors exactly what was stored: before as read, and after with the times passed
    // to put.
    written.before = before ? *before : missing(write.path);
    written.after = missing(write.path);
    if (after) {
        written.after.exists = true;
        written.after.data = std::move(*after);
        written.after.createTime = before ? before->createTime : m_serverTime;
        written.after.updateTime = m_serverTime;
    }
    m_changes.append(std::move(written));
}

// One like per user: the like makes the user's mark under the entry, the unlike takes
// it away; a second like, or an unlike without a like, is refused and undoes the write.
void Transaction::recordLike(const rules::LikeMark &mark)
{
    const std::optional<DocumentSnapshot> previous = db().get(mark.path);
    // A like with a mark already present, or an unlike with none, matches this test. For example,
    // liked true with a previous mark is refused as "liked already".
    if (mark.liked == previous.has_value())
        throw DocumentError(QStringLiteral("permission-denied"), mark.liked ? QStringLiteral("liked already") : QStringLiteral("not liked"));
    WrittenDocument written;
    written.path = mark.path;
    written.before = previous ? *previous : missing(mark.path);
    written.after = missing(mark.path);
    if (mark.liked) {
        written.after.exists = true;
        written.after.data.insert(QStringLiteral("likedAt"), timestampValue(m_serverTime));
        written.after.createTime = m_serverTime;
        written.after.updateTime = m_serverTime;
        // A new mark has no earlier version, so std::nullopt is passed as before.
        db().put(mark.path, written.after.data, m_serverTime, m_serverTime, std::nullopt);
    } else {
        db().remove(*previous);
    }
    m_changes.append(std::move(written));
}

// ---- DocumentStore --------------------------------------------------------------------

DocumentStore::DocumentStore(QString databasePath, QObject *parent)
    : QObject(parent)
    , m_shared(std::make_shared<Shared>())
    , m_alive(std::make_shared<bool>(true))
{
    m_shared->path = std::move(databasePath);
}

DocumentStore::~DocumentStore()
{
    *m_alive = false;
}

DocumentStore &DocumentStore::shared()
{
    // Made once and kept for the whole run: listeners and pending writes never outlive it.
    static DocumentStore *store = [] {
        const QString dir = engine::dataDirectory();
        QDir().mkpath(dir);
        return new DocumentStore(dir + QStringLiteral("/documents.sqlite"));
    }();
    return *store;
}

void DocumentStore::setCallerProvider(CallerProvider provider)
{
    std::lock_guard lock(g_providerMutex);
    g_provider = std::move(provider);
}

std::optional<Caller> DocumentStore::currentCaller()
{
    CallerProvider provider;
    {
        std::lock_guard lock(g_providerMutex);
        provider = g_provider;
    }
    if (!provider)
        return std::nullopt;
    // Called outside the lock, so a provider that itself takes g_providerMutex cannot deadlock.
    const std::optional<Caller> given = provider();
    // A caller with an empty uid counts as signed out.
    if (!given || given->uid.isEmpty())
        return std::nullopt;
    // Copied field by field: a session caller never carries the server's rights.
    return Caller(given->uid, given->email, given->displayName, given->isAdmin);
}

QString DocumentStore::newId()
{
    // 20 draws from 62 symbols give about 119 random bits per id.
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString id;
    id.reserve(20);
    auto *random = QRandomGenerator::system();
    for (int i = 0; i < 20; ++i)
        id.append(QLatin1Char(alphabet[random->bounded(62)]));
    return id;
}

QCoro::Task<DocumentSnapshot> DocumentStore::get(QString path, Caller caller)
{
    // The job holds its own shared_ptr, so Shared outlives the store for as long as the job runs.
    auto shared = m_shared;
    auto job = [shared, path, caller]() -> DocumentSnapshot {
        return shared->guarded([&] { return readOne(shared->database(), caller, path); });
    };
    co_return co_await m_worker.run(std::move(job));
}

QCoro::Task<QuerySnapshot> DocumentStore::query(Query query, Caller caller)
{
    auto shared = m_shared;
    // listened is false: a one-shot read, not a window that will be read again.
    auto job = [shared, query, caller] { return shared->guarded([&] { return readQuery(shared->database(), caller, query, false); }); };
    QList<DocumentSnapshot> docs = co_await m_worker.run(std::move(job));
    QuerySnapshot snapshot;
    // Diffing against nothing reports every document as Added, with its index in docs.
    snapshot.changes = diff({}, docs);
    snapshot.documents = std::move(docs);
    co_return snapshot;
}

QCoro::Task<qint64> DocumentStore::count(Query query, Caller caller)
{
    auto shared = m_shared;
    auto job = [shared, query, caller] {
        splitCollectionPath(query.collection);
        // Checked outside guarded, so a refusal never triggers damage recovery. The count itself
        // returns no documents for readDocument to check.
        rules::checkQuery(caller, query);
        return shared->guarded([&] { return shared->database().count(query); });
    };
    co_return co_await m_worker.run(std::move(job));
}

// These forward the transaction's task itself rather than awaiting it in a coroutine
// of their own: fewer frames, and no temporaries in a co_await expression.
namespace {
// Wraps a list of writes as a transaction body that applies them in order. Any throw abandons the
// whole list.
std::function<void(Transaction &)> applyAll(QList<Write> writes)
{
    return [writes = std::move(writes)](Transaction &t) {
        for (const Write &w : writes)
            t.apply(w);
    };
}
} // namespace

QCoro::Task<> DocumentStore::set(QString path, QVariantMap data, Caller caller, bool merge)
{
    QList<Write> writes;
    writes.append(Write::set(std::move(path), std::move(data), merge));
    return transact(std::move(caller), applyAll(std::move(writes)));
}

QCoro::Task<QString> DocumentStore::add(QString collectionPath, QVariantMap data, Caller caller)
{
    // The path is chosen before the task is made, so addedPath can hand it back once the write
    // commits.
    QString path = documentPath(collectionPath, newId());
    Write w = Write::set(path, std::move(data));
    // Expecting time 0 makes the write fail with "already-exists" if the new id is already taken.
    w.expectedUpdateTime = 0;
    QList<Write> writes;
    writes.append(std::move(w));
    QCoro::Task<> task = transact(std::move(caller), applyAll(std::move(writes)));
    return addedPath(std::move(task), std::move(path));
}

QCoro::Task<QString> DocumentStore::addedPath(QCoro::Task<> task, QString path)
{
    co_await std::move(task);
    co_return path;
}

QCoro::Task<> DocumentStore::update(QString path, QVariantMap fields, Caller caller)
{
    QList<Write> writes;
    writes.append(Write::update(std::move(path), std::move(fields)));
    return transact(std::move(caller), applyAll(std::move(writes)));
}

QCoro::Task<> DocumentStore::remove(QString path, Caller caller)
{
    QList<Write> writes;
    writes.append(Write::remove(std::move(path)));
    return transact(std::move(caller), applyAll(std::move(writes)));
}

QCoro::Task<> DocumentStore::commit(QList<Write> writes, Caller caller)
{
    return transact(std::move(caller), applyAll(std::move(writes)));
}

QCoro::Task<> DocumentStore::runTransaction(Caller caller, std::function<void(Transaction &)> body)
{
    return transact(std::move(caller), std::move(body));
}

QCoro::Task<> DocumentStore::transact(Caller caller, std::function<void(Transaction &)> body, bool observed)
{
    auto shared = m_shared;
    auto alive = m_alive;
    // Everything the job needs is captured by value; it runs on the worker, away from the
    // listeners.
    auto job = [shared, caller, body, observed]() {
        QList<WrittenDocument> changes = shared->guarded([&] { return shared->transact(caller, body); });
        // Still on the worker, before the next job: observers see commits in order.
        if (observed && !changes.isEmpty())
            changes += shared->observe(changes);
        return changes;
    };
    QList<WrittenDocument> changes = co_await m_worker.run(std::move(job));
    // The store may be destroyed while the job runs, so alive is checked before listeners are
    // touched. changed() runs on the side that awaited the job.
    if (*alive && !changes.isEmpty())
        changed(changes);
}

QCoro::Task<int> DocumentStore::removeTree(QString documentPath)
{
    // The body is copied into a std::function and runs on the worker; the count is read only after
    // the task finishes.
    std::shared_ptr<int> removed = std::make_shared<int>(0);
    std::function<void(Transaction &)> body = [documentPath, removed](Transaction &t) {
        for (const DocumentSnapshot &d : t.tree(documentPath)) {
            t.remove(d.path);
            ++*removed;
        }
    };
    // Runs as the server, which tree() requires; the rules do not check these removals.
    QCoro::Task<> task = transact(Caller::server(), std::move(body));
    return removedCount(std::move(task), std::move(removed));
}

QCoro::Task<int> DocumentStore::removedCount(QCoro::Task<> task, std::shared_ptr<int> removed)
{
    co_await std::move(task);
    co_return *removed;
}

QCoro::Task<> DocumentStore::bulkInsert(QList<std::pair<QString, QVariantMap>> documents)
{
    std::function<void(Transaction &)> body = [documents = std::move(documents)](Transaction &t) {
        for (const auto &[path, data] : documents)
            t.set(path, data);
    };
    // Passes false for observed, so observers never see this batch; listeners are still notified.
    return transact(Caller::server(), std::move(body), false);
}

// ---- Write observers ------------------------------------------------------------------

quint64 DocumentStore::addWriteObserver(WriteObserver observer)
{
    std::lock_guard lock(m_shared->observersMutex);
    // Ids are never reused, so removing a stale id cannot remove a newer observer.
    const quint64 id = m_shared->nextObserver++;
    m_shared->observers.emplace(id, std::make_shared<const WriteObserver>(std::move(observer)));
    return id;
}

void DocumentStore::removeWriteObserver(quint64 id)
{
    std::lock_guard lock(m_shared->observersMutex);
    m_shared->observers.erase(id);
}

// ---- Listeners ------------------------------------------------------------------------

quint64 DocumentStore::addListener(std::shared_ptr<Listener> listener)
{
    const quint64 id = m_nextListener++;
    // The new listener starts dirty, so the refresh that follows delivers its first snapshot.
    m_listeners.insert(id, std::move(listener));
    scheduleRefresh();
    return id;
}

quint64 DocumentStore::listenDocument(QString path, Caller caller, DocumentCallback onSnapshot, ErrorCallback onError)
{
    auto listener = std::make_shared<Listener>();
    listener->path = std::move(path);
    listener->caller = std::move(caller);
    listener->onDocument = std::move(onSnapshot);
    listener->onError = std::move(onError);
    return addListener(std::move(listener));
}

quint64 DocumentStore::listenQuery(Query query, Caller caller, QueryCallback onSnapshot, ErrorCallback onError)
{
    auto listener = std::make_shared<Listener>();
    listener->isQuery = true;
    listener->path = query.collection;
    listener->query = std::move(query);
    listener->caller = std::move(caller);
    listener->onQuery = std::move(onSnapshot);
    listener->onError = std::move(onError);
    return addListener(std::move(listener));
}

quint64 DocumentStore::listenDocumentAsSession(QString path, DocumentCallback onSnapshot, ErrorCallback onError)
{
    auto listener = std::make_shared<Listener>();
    listener->path = std::move(path);
    listener->followsSession = true;
    listener->onDocument = std::move(onSnapshot);
    listener->onError = std::move(onError);
    return addListener(std::move(listener));
}

quint64 DocumentStore::listenQueryAsSession(Query query, QueryCallback onSnapshot, ErrorCallback onError)
{
    auto listener = std::make_shared<Listener>();
    listener->isQuery = true;
    listener->path = query.collection;
    listener->query = std::move(query);
    listener->followsSession = true;
    listener->onQuery = std::move(onSnapshot);
    listener->onError = std::move(onError);
    return addListener(std::move(listener));
}

void DocumentStore::sessionChanged()
{
    bool any = false;
    for (const std::shared_ptr<Listener> &l : std::as_const(m_listeners)) {
        if (!l->followsSession)
            continue;
        // Marks the listener rechecked as well, so the next diff compares data and not only
        // versions.
        l->dirty = true;
        l->rechecked = true;
        any = true;
    }
    if (any)
        scheduleRefresh();
}

void DocumentStore::setListenerLimit(quint64 id, int limit)
{
    auto it = m_listeners.find(id);
    if (it == m_listeners.end() || !it.value()->isQuery)
        return;
    // A negative limit is clamped to 0.
    it.value()->query.limit = std::max(0, limit);
    it.value()->dirty = true;
    // A new limit always gets its snapshot, even when it brings nothing new (the
    // collection ended inside the old window): the asker learns that the widening is done.
    it.value()->delivered = false;
    scheduleRefresh();
}

void DocumentStore::removeListener(quint64 id)
{
    // A result that arrives for a removed id is skipped by refreshListeners.
    m_listeners.remove(id);
}

void DocumentStore::changed(const QList<WrittenDocument> &changes)
{
    bool any = false;
    for (const std::shared_ptr<Listener> &l : std::as_const(m_listeners)) {
        for (const WrittenDocument &c : changes) {
            // A query listener wakes on any write directly in its collection, and a document
            // listener only on its exact path. A like mark "<entry>/likes/<uid>" therefore wakes a
            // query on "<entry>/likes".
            if (l->isQuery ? parentCollection(c.path) == l->path : c.path == l->path) {
                l->dirty = true;
                any = true;
                break;
            }
        }
    }
    if (any)
        scheduleRefresh();
}

void DocumentStore::scheduleRefresh()
{
    // One refresh loop at a time: it picks up listeners marked while it runs.
    if (!m_refreshing)
        engine::startDetached(refreshListeners(), QStringLiteral("document listeners"));
}

QCoro::Task<> DocumentStore::refreshListeners()
{
    // Set at the start of the coroutine, before it first suspends, so scheduleRefresh sees it from
    // then on.
    m_refreshing = true;
    auto alive = m_alive;
    auto shared = m_shared;
    // A copy of each dirty listener's inputs, so the worker never touches m_listeners.
    struct Job {
        quint64 id;
        bool isQuery;
        QString path;
        Query query;
        Caller caller;
        bool rechecked;
    };
    struct Result {
        quint64 id;
        bool rechecked;
        std::optional<DocumentError> error;
        QList<DocumentSnapshot> documents;
        DocumentSnapshot document;
    };
    // Repeats until a pass finds no dirty listener. Writes made during an await mark listeners
    // dirty, and the next pass picks them up.
    for (;;) {
        QList<Job> jobs;
        for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it) {
            Listener &l = *it.value();
            if (!l.dirty)
                continue;
            // Cleared before the read, so a change that lands during the read marks the listener
            // again.
            l.dirty = false;
            // A session listener reads as whoever is signed in now (nobody: no rights).
            const Caller caller = l.followsSession ? currentCaller().value_or(Caller()) : l.caller;
            // Documents of the same version look the same to the same caller; another one
            // (even without a sessionChanged()) may see them otherwise.
            const bool rechecked = l.rechecked || (l.delivered && !sameCaller(caller, l.lastCaller));
            // Example: a listener last delivered as uid "a" that now reads as uid "b" is
            // rechecked, even without sessionChanged().
            jobs.append(Job{it.key(), l.isQuery, l.path, l.query, caller, rechecked});
            l.lastCaller = caller;
            l.rechecked = false;
        }
        if (jobs.isEmpty())
            break;
        QList<Result> results;
        try {
            auto job = [shared, jobs] {
                QList<Result> out;
                for (const Job &job : jobs) {
                    Result r{job.id, job.rechecked, std::nullopt, {}, {}};
                    try {
                        if (job.isQuery)
                            r.documents = readQuery(shared->database(), job.caller, job.query);
                        else
                            r.document = readOne(shared->database(), job.caller, job.path);
                    } catch (const DocumentError &e) {
                        if (e.code() == QLatin1String("data-loss"))
                            throw; // the whole refresh runs again on the new store
                        // Any other rule or read error belongs to this listener alone; the rest of
                        // the batch goes on.
                        r.error = e;
                    }
                    out.append(std::move(r));
                }
                return out;
            };
            // guarded reruns the whole batch on the new store after a data-loss.
            auto guardedJob = [shared, job] { return shared->guarded(job); };
            results = co_await m_worker.run(std::move(guardedJob));
        } catch (const std::exception &e) {
            for (const Job &job : jobs)
                results.append(Result{job.id, job.rechecked, DocumentError(QStringLiteral("internal"), QString::fromUtf8(e.what())), {}, {}});
        }
        // A callback or the await may have outlived the store; nothing of it may be touched then.
        if (!*alive)
            co_return;
        for (Result &r : results) {
            auto it = m_listeners.find(r.id);
            if (it == m_listeners.end())
                continue;
            std::shared_ptr<Listener> l = it.value(); // callbacks may remove listeners
            if (r.error) {
                // Removed before its callback runs, so an errored listener is never refreshed
                // again.
                m_listeners.remove(r.id);
                if (l->onError)
                    l->onError(*r.error);
            } else if (l->isQuery) {
                QuerySnapshot snapshot;
                snapshot.changes = diff(l->lastDocuments, r.documents, r.rechecked);
                // A snapshot with no changes is skipped once something was delivered.
                // setListenerLimit resets delivered to force one anyway.
                if (l->delivered && snapshot.changes.isEmpty())
                    continue;
                snapshot.documents = std::move(r.documents);
                l->lastDocuments = snapshot.documents;
                l->delivered = true;
                if (l->onQuery)
                    l->onQuery(snapshot);
            } else {
                // A document listener compares whole snapshots instead of diffing.
                if (l->delivered && l->lastDocument == r.document)
                    continue;
                l->lastDocument = r.document;
                l->delivered = true;
                if (l->onDocument)
                    l->onDocument(r.document);
            }
            // A callback may have destroyed the store.
            if (!*alive)
                co_return;
        }
    }
    // Reached only when a pass finds nothing dirty, so the next scheduleRefresh starts a new loop.
    m_refreshing = false;
}

} // namespace backend::documents
