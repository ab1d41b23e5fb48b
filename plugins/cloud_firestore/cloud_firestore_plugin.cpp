/*
 * Serves the document store to the App over two channels. Method calls are dispatched by name to
 * store reads, writes, queries, counts, batches and transactions, each on behalf of the caller
 * signed in at that moment. Listens on the event channel become store listeners that push document
 * or query snapshots to their sink. A DocumentError becomes a PlatformException with the same code
 * and message for a method call, or an error event for a listen. Listener ids are kept per sink,
 * and also per client-chosen handle, so that Query#widen can change a live listener's limit.
 * Cancelling a sink removes its listener and every handle pointing at it.
 */
#include "plugins/cloud_firestore/cloud_firestore_plugin.h"

#include "backend/documents/document_store.h"
#include "engine/event_channel.h"
#include "engine/method_channel.h"
#include "engine/plugin_registry.h"
#include "plugins/channel_names.h"

#include <QHash>
#include <QPointer>

namespace plugins {

namespace {

using backend::documents::Caller;
using backend::documents::DocumentError;
using backend::documents::DocumentSnapshot;
using backend::documents::DocumentStore;
using backend::documents::Query;
using backend::documents::QuerySnapshot;
using backend::documents::Write;

// The "invalid-argument" code reaches the App through handle's conversion to PlatformException.
[[noreturn]] void invalid(const QString &message)
{
    throw DocumentError(QStringLiteral("invalid-argument"), message);
}

// Nobody signed in is a caller without rights, never the server.
Caller sessionCaller()
{
    return DocumentStore::currentCaller().value_or(Caller());
}

QString stringArgument(const QVariantMap &args, const QString &key)
{
    const QVariant v = args.value(key);
    // The type must be exactly a string. A missing key or a number is rejected, not converted.
    if (v.typeId() != QMetaType::QString)
        invalid(QStringLiteral("the argument \"%1\" is required").arg(key));
    return v.toString();
}

QVariantMap mapArgument(const QVariantMap &args, const QString &key)
{
    const QVariant v = args.value(key);
    if (v.typeId() != QMetaType::QVariantMap)
        invalid(QStringLiteral("the argument \"%1\" must be a map").arg(key));
    return v.toMap();
}

// A missing or non-list "writes" gives an empty list. A non-map entry reaches Write::fromMap as an
// empty map.
QList<Write> writesArgument(const QVariantMap &args)
{
    QList<Write> writes;
    for (const QVariant &w : args.value(QStringLiteral("writes")).toList())
        writes.append(Write::fromMap(w.toMap()));
    return writes;
}

// A listener's snapshot for the channel: its changes against the listener's previous
// snapshot and how many documents it holds. Every document of the snapshot that is not
// among the changes is in the previous one as it is, in the same order among the others,
// so the client turns the snapshot it holds into this one with the changes alone: a
// change of one document of a wide listener sends (and decodes) that document only.
QVariantMap listenedSnapshot(const QuerySnapshot &snapshot)
{
    // Only the changes are copied, so the documents are not encoded. The "documents" key is
    // removed, and the size is added. For 500 documents with one changed, the map holds one change
    // and a size of 500.
    QuerySnapshot changesOnly;
    changesOnly.changes = snapshot.changes;
    QVariantMap map = changesOnly.toMap();
    map.remove(QStringLiteral("documents"));
    map.insert(QStringLiteral("size"), int(snapshot.documents.size()));
    return map;
}

// A one-shot read's snapshot for the channel: its documents only. Every document of a read
// is an addition at its own place, which the client knows without being told (sending
// the changes as well would send every document twice).
QVariantMap readSnapshot(const QuerySnapshot &snapshot)
{
    QVariantList documents;
    documents.reserve(snapshot.documents.size());
    for (const DocumentSnapshot &d : snapshot.documents)
        documents.append(d.toMap());
    QVariantMap map;
    map.insert(QStringLiteral("documents"), documents);
    return map;
}

class FirestoreHandler : public engine::StreamHandler, public std::enable_shared_from_this<FirestoreHandler> {
public:
    explicit FirestoreHandler(DocumentStore *store)
        : m_store(store)
    {
    }

    // Only DocumentError is converted. NotImplemented and other exceptions pass through as they
    // are.
    QCoro::Task<QVariant> handle(engine::MethodCall call)
    {
        try {
            co_return co_await dispatch(std::move(call));
        } catch (const DocumentError &e) {
            throw engine::PlatformException(e.code(), e.message());
        }
    }

    void onListen(const QVariant &arguments, const std::shared_ptr<engine::EventSink> &sink) override
    {
        const QVariantMap args = arguments.toMap();
        // The handle is optional, and an empty one records nothing in m_handles.
        const QString handle = args.value(QStringLiteral("handle")).toString();
        // The callbacks hold the sink weakly, so a listener that outlives its sink sends nothing.
        std::weak_ptr<engine::EventSink> weak = sink;
        auto onError = [weak](const DocumentError &e) {
            if (auto s = weak.lock())
                s->error(e.code(), e.message());
        };
        quint64 id = 0;
        try {
            // Any other kind, a missing one included, is treated as a query.
            if (args.value(QStringLiteral("kind")).toString() == QLatin1String("document")) {
                const QString path = stringArgument(args, QStringLiteral("path"));
                id = m_store->listenDocumentAsSession(path, [weak](const DocumentSnapshot &d) {
                    if (auto s = weak.lock())
                        s->success(d.toMap());
                }, onError);
            } else {
                Query query = Query::fromMap(mapArgument(args, QStringLiteral("query")));
                id = m_store->listenQueryAsSession(std::move(query), [weak](const QuerySnapshot &q) {
                    if (auto s = weak.lock())
                        s->success(listenedSnapshot(q));
                }, onError);
            }
        } catch (const DocumentError &e) {
            // The error goes straight to the sink and nothing is recorded, so a later onCancel for
            // this sink finds no id.
            sink->error(e.code(), e.message());
            return;
        }
        m_listeners.insert(sink.get(), id);
        // Reusing a handle replaces the id it pointed at.
        if (!handle.isEmpty())
            m_handles.insert(handle, id);
    }

    void onCancel(const std::shared_ptr<engine::EventSink> &sink) override
    {
        const quint64 id = m_listeners.take(sink.get());
        // take gives 0 for a sink that was never recorded, and then nothing is removed.
        if (!id)
            return;
        // Every handle that maps to this listener is dropped, so Query#widen cannot reach a
        // removed listener.
        for (auto it = m_handles.begin(); it != m_handles.end();) {
            if (it.value() == id)
                it = m_handles.erase(it);
            else
                ++it;
        }
        m_store->removeListener(id);
    }

private:
    // Every argument is a named local before it meets co_await (GCC 12 may destroy the
    // temporaries of a co_await expression twice).
    QCoro::Task<QVariant> dispatch(engine::MethodCall call)
    {
        const QVariantMap args = call.argumentsMap();
        const QString &m = call.method;
        // The caller is read once, before any suspension, so later sign-in changes do not affect
        // this call.
        Caller caller = sessionCaller();
        if (m == QLatin1String("DocumentReference#get") || m == QLatin1String("Transaction#get")) {
            QString path = stringArgument(args, QStringLiteral("path"));
            DocumentSnapshot d = co_await m_store->get(std::move(path), std::move(caller));
            co_return d.toMap();
        }
        if (m == QLatin1String("DocumentReference#set")) {
            QString path = stringArgument(args, QStringLiteral("path"));
            QVariantMap data = mapArgument(args, QStringLiteral("data"));
            const bool merge = args.value(QStringLiteral("merge")).toBool();
            co_await m_store->set(std::move(path), std::move(data), std::move(caller), merge);
            co_return QVariant();
        }
        if (m == QLatin1String("DocumentReference#update")) {
            QString path = stringArgument(args, QStringLiteral("path"));
            QVariantMap data = mapArgument(args, QStringLiteral("data"));
            co_await m_store->update(std::move(path), std::move(data), std::move(caller));
            co_return QVariant();
        }
        if (m == QLatin1String("DocumentReference#delete")) {
            QString path = stringArgument(args, QStringLiteral("path"));
            co_await m_store->remove(std::move(path), std::move(caller));
            co_return QVariant();
        }
        if (m == QLatin1String("CollectionReference#add")) {
            QString collection = stringArgument(args, QStringLiteral("path"));
            QVariantMap data = mapArgument(args, QStringLiteral("data"));
            const QString path = co_await m_store->add(std::move(collection), std::move(data), std::move(caller));
            QVariantMap result;
            result.insert(QStringLiteral("path"), path);
            // The new document's id is the last segment of the path the store chose.
            result.insert(QStringLiteral("id"), backend::documents::lastSegment(path));
            co_return result;
        }
        if (m == QLatin1String("Query#get")) {
            Query query = Query::fromMap(mapArgument(args, QStringLiteral("query")));
            QuerySnapshot q = co_await m_store->query(std::move(query), std::move(caller));
            co_return readSnapshot(q);
        }
        if (m == QLatin1String("Query#count")) {
            Query query = Query::fromMap(mapArgument(args, QStringLiteral("query")));
            const qint64 n = co_await m_store->count(std::move(query), std::move(caller));
            co_return QVariant::fromValue(n);
        }
        if (m == QLatin1String("Query#widen")) {
            const QString handle = stringArgument(args, QStringLiteral("handle"));
            // A missing limit becomes 0. An unknown handle changes nothing and still succeeds.
            const int limit = args.value(QStringLiteral("limit")).toInt();
            if (const quint64 id = m_handles.value(handle))
                m_store->setListenerLimit(id, limit);
            co_return QVariant();
        }
        if (m == QLatin1String("WriteBatch#commit")) {
            QList<Write> writes = writesArgument(args);
            co_await m_store->commit(std::move(writes), std::move(caller));
            co_return QVariant();
        }
        if (m == QLatin1String("Transaction#commit")) {
            // Documents read by the transaction must be as they were read; writes follow.
            QList<Write> writes = writesArgument(args);
            QList<std::pair<QString, qint64>> reads;
            for (const QVariant &r : args.value(QStringLiteral("reads")).toList()) {
                const QVariantMap rm = r.toMap();
                QString path = rm.value(QStringLiteral("path")).toString();
                backend::documents::splitDocumentPath(path);
                // A missing updateTime becomes 0.
                reads.append({path, rm.value(QStringLiteral("updateTime")).toLongLong()});
            }
            // Reads and writes are copied into the body, so it owns them whenever the store runs
            // it.
            std::function<void(backend::documents::Transaction &)> body = [reads, writes](backend::documents::Transaction &t) {
                for (const auto &[path, version] : reads) {
                    // Every read is checked before any write is applied. A document read at
                    // updateTime 1700 that is now at 1800 aborts the body with no write applied.
                    if (t.get(path).updateTime != version)
                        throw DocumentError(QStringLiteral("aborted"), QStringLiteral("\"%1\" changed during the transaction").arg(path));
                }
                for (const Write &w : writes)
                    t.apply(w);
            };
            co_await m_store->runTransaction(std::move(caller), std::move(body));
            co_return QVariant();
        }
        // Any method name not matched above ends here.
        throw engine::NotImplemented();
    }

    DocumentStore *m_store;
    // Maps a sink's address to its store listener id, which onCancel takes back out.
    QHash<const engine::EventSink *, quint64> m_listeners;
    // Maps a client-chosen handle to a listener id, for Query#widen.
    QHash<QString, quint64> m_handles;
};

} // namespace

void FirestorePlugin::registerWithRegistrar(engine::Registrar *registrar)
{
    registerWithStore(registrar, &DocumentStore::shared());
}

void FirestorePlugin::registerWithStore(engine::Registrar *registrar, DocumentStore *store)
{
    auto handler = std::make_shared<FirestoreHandler>(store);
    // The registrar owns the handler. The method handler holds it weakly and answers
    // NotImplemented once it is gone.
    registrar->keepAlive(handler);
    std::weak_ptr<FirestoreHandler> weak = handler;
    engine::MethodChannel(channels::kFirestore, registrar->messenger()).setMethodCallHandler([weak](engine::MethodCall call) -> QCoro::Task<QVariant> {
        auto self = weak.lock();
        if (!self)
            throw engine::NotImplemented();
        return self->handle(std::move(call));
    });
    // The event channel gets the shared handler, which receives onListen and onCancel for snapshot
    // streams.
    engine::EventChannel(channels::kFirestoreSnapshots, registrar->messenger()).setStreamHandler(handler);
}

} // namespace plugins
