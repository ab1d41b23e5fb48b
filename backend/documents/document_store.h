// The embedded document store: documents at nested paths, ordered and paged queries,
// batched writes and transactions (each one SQLite transaction on the store's worker),
// live listeners that fire on the UI thread after every change they can see, and write
// observers (the back end's triggers) that see every committed write on the worker.
//
// Every call names its caller. Client calls come with the signed-in session's caller and
// go through the access rules; the back end's own code passes Caller::server().
#pragma once

#include "backend/documents/document_rules.h"
#include "backend/documents/document_types.h"
#include "backend/documents/document_value.h"
#include "backend/worker.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

namespace backend::documents {

class DocumentDatabase;

// One document changed by a committed write: as it was and as it is now. `exists` is
// false on the side where there was or is no document (a creation or a deletion).
struct WrittenDocument {
    QString path;
    DocumentSnapshot before;
    DocumentSnapshot after;
};

// Reads and writes inside one transaction, on the worker thread. Writes are checked by
// the rules as they are made and seen by later reads; a throw undoes them all.
class Transaction {
public:
    DocumentSnapshot get(const QString &path);
    QList<DocumentSnapshot> query(const Query &query);
    void set(const QString &path, const QVariantMap &data, bool merge = false);
    void update(const QString &path, const QVariantMap &fields);
    void remove(const QString &path);
    void apply(const Write &write);
    const Caller &caller() const { return m_caller; }

    // The back end's own sweeps (Caller::server() only; others are refused): a document
    // with everything under it, and the paths of every document, in any collection, whose
    // top-level `field` holds `text` (letter case aside) or whose id is `id`.
    QList<DocumentSnapshot> tree(const QString &documentPath);
    QStringList pathsWithText(const QString &field, const QString &text);
    QStringList pathsWithId(const QString &id);

private:
    friend class DocumentStore;
    Transaction(DocumentDatabase &db, Caller caller, qint64 serverTime);
    void recordLike(const rules::LikeMark &mark);
    void requireServer() const;
    // The database inside the SQLite transaction, begun at first use: a body that reads
    // and writes nothing (an observer with nothing to do) costs no transaction.
    DocumentDatabase &db();
    DocumentDatabase &m_database;
    bool m_begun = false;
    Caller m_caller;
    qint64 m_serverTime;
    QList<WrittenDocument> m_changes;
};

class DocumentStore : public QObject {
    Q_OBJECT
public:
    // The database is opened on the worker at first use.
    explicit DocumentStore(QString databasePath, QObject *parent = nullptr);
    ~DocumentStore() override;

    // The process's store, at engine::dataDirectory() + "/documents.sqlite".
    static DocumentStore &shared();

    // Who the channel's calls come from; set by the accounts service. Default: nobody.
    using CallerProvider = std::function<std::optional<Caller>()>;
    static void setCallerProvider(CallerProvider provider);
    // The provider's caller; never a server caller, whatever the provider returns.
    static std::optional<Caller> currentCaller();

    // A fresh document id (20 letters and digits).
    static QString newId();

    QCoro::Task<DocumentSnapshot> get(QString path, Caller caller);
    QCoro::Task<QuerySnapshot> query(Query query, Caller caller);
    QCoro::Task<qint64> count(Query query, Caller caller);

    QCoro::Task<> set(QString path, QVariantMap data, Caller caller, bool merge = false);
    // Adds a document with a new id; gives its path.
    QCoro::Task<QString> add(QString collectionPath, QVariantMap data, Caller caller);
    QCoro::Task<> update(QString path, QVariantMap fields, Caller caller);
    QCoro::Task<> remove(QString path, Caller caller);
    // All or nothing. A write with expectedUpdateTime fails the batch with "aborted"
    // when the document changed since it was read.
    QCoro::Task<> commit(QList<Write> writes, Caller caller);
    // Runs `body` on the worker inside one transaction; a throw undoes every write.
    QCoro::Task<> runTransaction(Caller caller, std::function<void(Transaction &)> body);

    // Back end only: deletes a document and everything under it; gives how many went.
    QCoro::Task<int> removeTree(QString documentPath);
    // Back end only (seeding): writes many documents in one transaction, as they are:
    // write observers are not told (seed documents carry their counters already).
    QCoro::Task<> bulkInsert(QList<std::pair<QString, QVariantMap>> documents);

    // Write observers: called on the store's worker thread right after each committed
    // write (set, update, delete, batch, transaction, tree removal), one call per commit
    // with every document it changed in the order written, commits in the order they were
    // made. An observer added before a write is started sees it, with no event-loop turn
    // in between. `followUp` is a transaction of the back end's own rights in which the
    // observer may read and write; it commits right after the call (a throw undoes it and
    // is logged; the observed write stays). Listeners see follow-up writes, observers do
    // not, so an observer never triggers itself. Observers must not touch the UI thread's
    // objects. Both calls are thread-safe; an observer being called while it is removed
    // finishes that call.
    using WriteObserver = std::function<void(const QList<WrittenDocument> &written, Transaction &followUp)>;
    quint64 addWriteObserver(WriteObserver observer);
    void removeWriteObserver(quint64 observer);

    // Live listeners. The first call brings the current state; then one call after every
    // change. An error (a refused read, a bad query) ends the listener.
    using DocumentCallback = std::function<void(const DocumentSnapshot &)>;
    using QueryCallback = std::function<void(const QuerySnapshot &)>;
    using ErrorCallback = std::function<void(const DocumentError &)>;
    quint64 listenDocument(QString path, Caller caller, DocumentCallback onSnapshot, ErrorCallback onError = {});
    quint64 listenQuery(Query query, Caller caller, QueryCallback onSnapshot, ErrorCallback onError = {});
    // Listeners of the signed-in session (the channel's): they read as currentCaller() at
    // every refresh, never with the rights they started with. After sessionChanged() each
    // is checked again for the new caller, and one whose documents that caller may not
    // read ends with "permission-denied".
    quint64 listenDocumentAsSession(QString path, DocumentCallback onSnapshot, ErrorCallback onError = {});
    quint64 listenQueryAsSession(Query query, QueryCallback onSnapshot, ErrorCallback onError = {});
    // Told after every sign-in, sign-out or change of account.
    void sessionChanged();
    // Widens (or narrows) a query listener's limit; the next snapshot says what came in.
    void setListenerLimit(quint64 listener, int limit);
    void removeListener(quint64 listener);

private:
    struct Listener;
    struct Shared;
    static QCoro::Task<QString> addedPath(QCoro::Task<> task, QString path);
    static QCoro::Task<int> removedCount(QCoro::Task<> task, std::shared_ptr<int> removed);
    quint64 addListener(std::shared_ptr<Listener> listener);
    QCoro::Task<> transact(Caller caller, std::function<void(Transaction &)> body, bool observed = true);
    void changed(const QList<WrittenDocument> &changes);
    void scheduleRefresh();
    QCoro::Task<> refreshListeners();

    std::shared_ptr<Shared> m_shared;
    backend::Worker m_worker;
    QHash<quint64, std::shared_ptr<Listener>> m_listeners;
    quint64 m_nextListener = 1;
    bool m_refreshing = false;
    std::shared_ptr<bool> m_alive;
};

} // namespace backend::documents
