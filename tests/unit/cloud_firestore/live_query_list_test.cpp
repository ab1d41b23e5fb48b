// The live paged list over the real channel and plug-in, on a store in a temporary
// file: pages and the one document beyond them, widening when the last shown item is
// built, and every change told as the steps that turn the shown list into the new one.
#include "backend/documents/document_store.h"
#include "backend/documents/document_value.h"
#include "engine/event_channel.h"
#include "engine/messenger.h"
#include "engine/plugin_registry.h"
#include "packages/cloud_firestore/live_query_list.h"
#include "plugins/channel_names.h"
#include "plugins/cloud_firestore/cloud_firestore_plugin.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QTemporaryDir>

using namespace cloud_firestore;
using backend::documents::Caller;
using backend::documents::DocumentStore;
using backend::documents::timestampValue;
using testing_support::run;
using testing_support::waitUntil;

namespace {

std::optional<Caller> g_session;

const QString kPosts = QStringLiteral("questions/chechen/hattarsh");

QVariant i64(qint64 v) { return QVariant::fromValue(v); }

QString idOf(int n) { return QStringLiteral("p%1").arg(n, 3, 10, QLatin1Char('0')); }

// What a view knows from the signals alone: the ids in order, and each step told.
struct Mirror {
    explicit Mirror(LiveQueryList &list)
    {
        QObject::connect(&list, &LiveQueryList::statusChanged, [this, &list](LiveQueryList::Status s) {
            if (s == LiveQueryList::Status::Loaded)
                for (const DocumentSnapshot &d : list.documents())
                    ids << d.id();
        });
        QObject::connect(&list, &LiveQueryList::rowsInserted, [this, &list](int first, int count) {
            steps << QStringLiteral("insert %1+%2").arg(first).arg(count);
            for (int i = 0; i < count; ++i)
                ids.insert(first + i, list.at(first + i).id());
        });
        QObject::connect(&list, &LiveQueryList::rowsRemoved, [this](int first, int count) {
            steps << QStringLiteral("remove %1+%2").arg(first).arg(count);
            ids.remove(first, count);
        });
        QObject::connect(&list, &LiveQueryList::rowMoved, [this](int from, int to) {
            steps << QStringLiteral("move %1>%2").arg(from).arg(to);
            ids.move(from, to);
        });
        QObject::connect(&list, &LiveQueryList::rowChanged, [this, &list](int row) {
            steps << QStringLiteral("change %1").arg(row);
            EXPECT_EQ(ids.value(row), list.at(row).id()) << "a change told at the wrong row";
        });
        QObject::connect(&list, &LiveQueryList::snapshotApplied, [this] { ++snapshots; });
    }
    QStringList ids;
    QStringList steps;
    int snapshots = 0;
};

QStringList idsOf(const LiveQueryList &list)
{
    QStringList out;
    for (const DocumentSnapshot &d : list.documents())
        out << d.id();
    return out;
}

class LiveList : public ::testing::Test {
protected:
    LiveList()
    {
        plugins::FirestorePlugin::registerWithStore(registry.registrarForPlugin(QStringLiteral("FirestorePlugin")), &store);
        g_session = Caller(QStringLiteral("u1"), QStringLiteral("ana@x.org"), QStringLiteral("Ana"));
        DocumentStore::setCallerProvider([] { return g_session; });
    }
    ~LiveList() override
    {
        // A widening still on its way must not outlive the channel it travels on.
        run(engine::detachedTasksSettled(std::chrono::seconds(2)));
        DocumentStore::setCallerProvider({});
    }

    // Posts p000... with creation times 1000, 2000, ... and the given likes.
    void seedPosts(int count, int from = 0)
    {
        QList<std::pair<QString, QVariantMap>> docs;
        for (int n = from; n < from + count; ++n)
            docs.append({kPosts + QLatin1Char('/') + idOf(n),
                         {{QStringLiteral("createdAt"), timestampValue(qint64(n + 1) * 1000)}, {QStringLiteral("likes"), i64(0)},
                          {QStringLiteral("content"), QStringLiteral("post %1").arg(n)}}});
        run(store.bulkInsert(std::move(docs)));
    }
    void write(const QString &id, QVariantMap fields) { run(store.set(kPosts + QLatin1Char('/') + id, std::move(fields), Caller::server(), true)); }
    void remove(const QString &id) { run(store.remove(kPosts + QLatin1Char('/') + id, Caller::server())); }

    Query newestFirst() { return firestore.collection(kPosts).orderBy(QStringLiteral("createdAt"), true); }

    // Starts the list and waits for its first page.
    void start(LiveQueryList &list)
    {
        list.start();
        ASSERT_TRUE(waitUntil([&] { return list.status() != LiveQueryList::Status::Loading; }));
    }
    // Waits until the list has taken one more snapshot than before.
    void settle(Mirror &mirror, int before)
    {
        ASSERT_TRUE(waitUntil([&] { return mirror.snapshots > before; })) << "no snapshot came";
    }

    QTemporaryDir dir;
    DocumentStore store{dir.filePath(QStringLiteral("documents.sqlite"))};
    engine::BinaryMessenger messenger;
    engine::BasicPluginRegistry registry{&messenger, nullptr};
    FirebaseFirestore firestore{&messenger};
};

// How many are shown, whether more exist, and whether building the last one widens.
TEST_F(LiveList, PagesAndTheOneDocumentBeyondThem)
{
    const struct {
        int documents;
        int pageSize;
        int shown;
        bool more;
    } cases[] = {
        {0, 15, 0, false}, {12, 12, 12, false}, {13, 12, 12, true}, {14, 15, 14, false}, {15, 15, 15, false}, {16, 15, 15, true}, {40, 15, 15, true},
    };
    int seeded = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.documents << " documents, pages of " << c.pageSize);
        if (c.documents > seeded) {
            seedPosts(c.documents - seeded, seeded);
            seeded = c.documents;
        }
        LiveQueryList list(newestFirst(), c.pageSize);
        EXPECT_EQ(list.status(), LiveQueryList::Status::Loading);
        start(list);
        EXPECT_EQ(list.status(), LiveQueryList::Status::Loaded);
        EXPECT_EQ(list.count(), c.shown);
        EXPECT_EQ(list.hasMore(), c.more);
        EXPECT_EQ(list.listenedLimit(), c.pageSize + 1);
        if (c.shown > 0) {
            EXPECT_EQ(list.at(0).id(), idOf(c.documents - 1)); // newest first
            list.itemBuilt(c.shown - 2);
            EXPECT_FALSE(list.isWidening()) << "only the last item widens";
            list.itemBuilt(c.shown - 1);
            EXPECT_EQ(list.isWidening(), c.more);
            EXPECT_EQ(list.pages(), c.more ? 2 : 1);
        }
    }
}

TEST_F(LiveList, WidensAPageAtATimeAndAppendsItAsOneBlock)
{
    seedPosts(40);
    LiveQueryList list(newestFirst(), 15);
    Mirror mirror(list);
    start(list);
    ASSERT_EQ(list.count(), 15);

    list.itemBuilt(14);
    EXPECT_EQ(list.count(), 15) << "the next page shows when it came";
    list.itemBuilt(14); // built again while widening: nothing more is asked
    EXPECT_EQ(list.pages(), 2);
    settle(mirror, mirror.snapshots);
    EXPECT_EQ(list.count(), 30);
    EXPECT_EQ(list.listenedLimit(), 31);
    EXPECT_TRUE(list.hasMore());
    EXPECT_EQ(mirror.steps, QStringList{QStringLiteral("insert 15+15")});

    list.itemBuilt(29);
    settle(mirror, mirror.snapshots);
    EXPECT_EQ(list.count(), 40);
    EXPECT_FALSE(list.hasMore());
    list.itemBuilt(39);
    EXPECT_FALSE(list.isWidening());
    EXPECT_EQ(list.pages(), 3);
    EXPECT_EQ(mirror.ids, idsOf(list));
    EXPECT_EQ(list.at(39).id(), idOf(0));
}

TEST_F(LiveList, ChangesAreToldAsSteps)
{
    seedPosts(20);
    LiveQueryList list(newestFirst(), 15);
    Mirror mirror(list);
    start(list);
    // Shown: p019 ... p005; p004 lies beyond.
    struct Step {
        const char *name;
        std::function<void()> change;
        QStringList steps;
    };
    const Step steps[] = {
        // A new post at the top pushes the last shown one out of the page.
        {"new post", [&] { write(QStringLiteral("p100"), {{QStringLiteral("createdAt"), timestampValue(qint64(99000))}}); },
         {QStringLiteral("remove 14+1"), QStringLiteral("insert 0+1")}},
        // A like changes one item in place.
        {"like", [&] { write(QStringLiteral("p010"), {{QStringLiteral("likes"), i64(1)}}); }, {QStringLiteral("change 10")}},
        // A deletion in the middle; the next one beyond comes in at the end.
        {"deletion", [&] { remove(QStringLiteral("p012")); }, {QStringLiteral("remove 8+1"), QStringLiteral("insert 14+1")}},
        // An older time moves a post down.
        {"moved down", [&] { write(QStringLiteral("p018"), {{QStringLiteral("createdAt"), timestampValue(qint64(12500))}}); },
         {QStringLiteral("move 2>7"), QStringLiteral("change 7")}},
        // A newer time moves a post up.
        {"moved up", [&] { write(QStringLiteral("p007"), {{QStringLiteral("createdAt"), timestampValue(qint64(98000))}}); },
         {QStringLiteral("move 12>1"), QStringLiteral("change 1")}},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        mirror.steps.clear();
        const int before = mirror.snapshots;
        s.change();
        settle(mirror, before);
        EXPECT_EQ(mirror.steps, s.steps);
        EXPECT_EQ(mirror.ids, idsOf(list));
        EXPECT_EQ(list.count(), 15);
    }
    EXPECT_EQ(list.at(0).id(), QStringLiteral("p100"));
    EXPECT_EQ(list.at(1).id(), QStringLiteral("p007"));
}

TEST_F(LiveList, EveryMixOfChangesKeepsAViewInStepWithTheStore)
{
    seedPosts(30);
    LiveQueryList list(firestore.collection(kPosts).orderBy(QStringLiteral("likes"), true), 10);
    Mirror mirror(list);
    start(list);
    list.itemBuilt(9);
    settle(mirror, mirror.snapshots);
    QRandomGenerator random(20240611);
    int next = 100;
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        // A batch of changes the listener sees together: new posts, deletions and
        // likes that reorder the list.
        QList<backend::documents::Write> writes;
        const int changes = 1 + int(random.bounded(4));
        QSet<QString> touched;
        for (int c = 0; c < changes; ++c) {
            const int what = int(random.bounded(3));
            const QString id = what == 0 ? idOf(next++) : idOf(int(random.bounded(30)));
            if (touched.contains(id))
                continue;
            touched.insert(id);
            const QString path = kPosts + QLatin1Char('/') + id;
            if (what == 1)
                writes.append(backend::documents::Write::remove(path));
            else
                writes.append(backend::documents::Write::set(path, {{QStringLiteral("likes"), i64(random.bounded(12))}}, true));
        }
        const int before = mirror.snapshots;
        run(store.commit(writes, Caller::server()));
        waitUntil([&] { return mirror.snapshots > before; }, std::chrono::milliseconds(300));
        ASSERT_EQ(mirror.ids, idsOf(list)) << mirror.steps.join(QStringLiteral(", ")).toStdString();
        // What is shown is the query's first page(s), as the store answers it.
        const QuerySnapshot fresh = run(firestore.collection(kPosts).orderBy(QStringLiteral("likes"), true).limit(list.pages() * 10).get());
        QStringList expected;
        for (const DocumentSnapshot &d : fresh.docs())
            expected << d.id();
        ASSERT_EQ(idsOf(list), expected);
        // And each as it is now: a document the listener had sent before is taken
        // from what the list holds, never left stale or empty.
        for (int i = 0; i < list.count(); ++i) {
            ASSERT_EQ(list.at(i).data(), fresh.docs().at(i).data()) << list.at(i).id().toStdString();
            ASSERT_EQ(list.at(i).updateTime(), fresh.docs().at(i).updateTime()) << list.at(i).id().toStdString();
        }
        mirror.steps.clear();
    }
}

// A change of one document of a wide listener sends that document alone across the
// channel, as its change, with the snapshot's size; the client keeps the others.
TEST_F(LiveList, AChangeSendsOnlyTheChangedDocument)
{
    seedPosts(40);
    QList<QVariantMap> events;
    engine::EventChannel channel(channels::kFirestoreSnapshots, &messenger);
    const QVariantMap args{{QStringLiteral("handle"), QStringLiteral("wire")}, {QStringLiteral("kind"), QStringLiteral("query")},
                           {QStringLiteral("query"), newestFirst().limit(31).toMap()}};
    auto subscription = channel.listen(args, [&](const QVariant &event) { events << event.toMap(); }, {});
    ASSERT_TRUE(waitUntil([&] { return events.size() == 1; }));
    const auto sent = [](const QVariantMap &event) {
        QStringList ids;
        for (const QVariant &c : event.value(QStringLiteral("changes")).toList())
            ids << c.toMap().value(QStringLiteral("type")).toString() + QLatin1Char(' ')
                    + c.toMap().value(QStringLiteral("document")).toMap().value(QStringLiteral("path")).toString().section(QLatin1Char('/'), -1);
        return ids;
    };
    EXPECT_EQ(sent(events[0]).size(), 31) << "the first snapshot sends everything";
    EXPECT_EQ(events[0].value(QStringLiteral("size")).toInt(), 31);
    EXPECT_FALSE(events[0].contains(QStringLiteral("documents"))) << "the documents go once, as their changes";
    write(idOf(30), {{QStringLiteral("likes"), i64(3)}});
    ASSERT_TRUE(waitUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(sent(events[1]), QStringList{QStringLiteral("modified ") + idOf(30)});
    EXPECT_EQ(events[1].value(QStringLiteral("size")).toInt(), 31);
}

TEST_F(LiveList, ARefusedQueryFailsWithItsReason)
{
    // Reports are read by administrators only.
    LiveQueryList list(firestore.collection(QStringLiteral("reports/forum/reports")).orderBy(QStringLiteral("date")), 20);
    start(list);
    EXPECT_EQ(list.status(), LiveQueryList::Status::Failed);
    ASSERT_TRUE(list.error().has_value());
    EXPECT_EQ(list.error()->code(), QStringLiteral("permission-denied"));
    EXPECT_EQ(list.count(), 0);
    list.fetchMore();
    EXPECT_FALSE(list.isWidening());
}

} // namespace
