// The document store's hot paths: a page of a large ordered collection, and the time
// from a write to the live listener that sees it.
#include "backend/documents/document_database.h"
#include "backend/documents/document_store.h"
#include "backend/functions/triggers.h"
#include "engine/task_helpers.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>

using namespace backend::documents;

namespace {

constexpr int kDocuments = 100000;
const QString kPosts = QStringLiteral("questions/chechen/hattarsh");

// One store of 100k posts for the whole program: likes fall into 50 values, so pages
// of the likes order cut through runs of equal values.
struct Fixture {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("documents.sqlite"));
    std::unique_ptr<DocumentStore> store;

    Fixture()
    {
        store = std::make_unique<DocumentStore>(path);
        QRandomGenerator random(42);
        QList<std::pair<QString, QVariantMap>> docs;
        docs.reserve(kDocuments);
        for (int i = 0; i < kDocuments; ++i) {
            QVariantMap post;
            post.insert(QStringLiteral("content"), QStringLiteral("Post number %1 with a little text in it").arg(i));
            post.insert(QStringLiteral("likes"), QVariant::fromValue<qint64>(random.bounded(50)));
            post.insert(QStringLiteral("nbComments"), QVariant::fromValue<qint64>(random.bounded(20)));
            post.insert(QStringLiteral("createdAt"), timestampValue(qint64(1700000000000000LL + i * 1000000LL)));
            post.insert(QStringLiteral("language"), QStringLiteral("chechen"));
            docs.append({kPosts + QStringLiteral("/") + DocumentStore::newId(), post});
        }
        engine::waitFor(store->bulkInsert(std::move(docs)));
    }
    static Fixture &get()
    {
        static Fixture fixture;
        return fixture;
    }
};

Query page(const QString &order, bool descending)
{
    Query q;
    q.collection = kPosts;
    q.orderBy = order;
    q.descending = descending;
    q.limit = 20;
    return q;
}

// A page deep in the list, after a cursor, straight on the database (the query's cost).
void BM_PageOf20From100k_Database(benchmark::State &state)
{
    Fixture &f = Fixture::get();
    DocumentDatabase db(f.path);
    Query q = page(QStringLiteral("likes"), true);
    const QList<DocumentSnapshot> first = db.query(q);
    q.startAfterValue = first.last().data.value(QStringLiteral("likes"));
    q.startAfterId = first.last().id;
    for (auto _ : state) {
        QList<DocumentSnapshot> docs = db.query(q);
        benchmark::DoNotOptimize(docs);
        if (docs.size() != 20)
            state.SkipWithError("short page");
    }
}
BENCHMARK(BM_PageOf20From100k_Database)->Unit(benchmark::kMicrosecond);

// The same through the store: the worker thread and the hand-back to the caller's thread.
void BM_PageOf20From100k_Store(benchmark::State &state)
{
    Fixture &f = Fixture::get();
    Query q = page(QStringLiteral("createdAt"), true);
    const QuerySnapshot first = engine::waitFor(f.store->query(q, Caller::server()));
    q.startAfterValue = first.documents.last().data.value(QStringLiteral("createdAt"));
    q.startAfterId = first.documents.last().id;
    for (auto _ : state) {
        QuerySnapshot s = engine::waitFor(f.store->query(q, Caller::server()));
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_PageOf20From100k_Store)->Unit(benchmark::kMicrosecond);

// From the start of a write until the listener of the first page (21 documents, as a
// live paged list listens) has its snapshot, on the caller's thread.
void writeReachesLiveListener(benchmark::State &state)
{
    Fixture &f = Fixture::get();
    Query q = page(QStringLiteral("createdAt"), true);
    q.limit = 21;
    int snapshots = 0;
    const quint64 id = f.store->listenQuery(q, Caller::server(), [&](const QuerySnapshot &) { ++snapshots; });
    while (snapshots == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const QuerySnapshot top = engine::waitFor(f.store->query(q, Caller::server()));
    const QString target = top.documents.first().path;
    qint64 likes = 0;
    for (auto _ : state) {
        const int before = snapshots;
        QVariantMap change;
        change.insert(QStringLiteral("likes"), QVariant::fromValue(++likes));
        engine::startDetached(f.store->update(target, change, Caller::server()), QStringLiteral("bench write"));
        while (snapshots == before)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    f.store->removeListener(id);
}

void BM_WriteReachesLiveListener(benchmark::State &state)
{
    writeReachesLiveListener(state);
}
BENCHMARK(BM_WriteReachesLiveListener)->Unit(benchmark::kMicrosecond);

// The same with the back end's counting triggers observing every write, as in the
// program (a like changes no counter, so this times the observer's own cost).
void BM_WriteReachesLiveListener_WithTriggers(benchmark::State &state)
{
    DocumentStore &store = *Fixture::get().store;
    const quint64 observer = store.addWriteObserver(backend::functions::countWrites);
    writeReachesLiveListener(state);
    store.removeWriteObserver(observer);
}
BENCHMARK(BM_WriteReachesLiveListener_WithTriggers)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
