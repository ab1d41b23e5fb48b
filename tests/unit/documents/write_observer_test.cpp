// The store's write observers: every committed write once, in commit order, with the
// documents before and after; follow-up writes, their failures, removal.
#include "backend/documents/document_store.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <mutex>

using namespace backend::documents;
using testing_support::run;
using testing_support::waitUntil;

namespace {

// Reduces a snapshot to its "v" field as text, or "-" when the document does not exist. A create
// therefore logs as "->1" and a delete as "3>-".
QString side(const DocumentSnapshot &d)
{
    return d.exists ? d.data.value(QStringLiteral("v")).toString() : QStringLiteral("-");
}

// One line per observed commit: "path before>after" for each document, in order.
struct Log {
    // Guards lines and calls, since record may run on another thread while the test reads the
    // results.
    std::mutex mutex;
    QStringList lines;
    QList<QList<WrittenDocument>> calls;
    // Starts true and is cleared if any call runs on the application object's thread; the test
    // expects it to stay true.
    std::atomic<bool> offTheUiThread{true};

    void record(const QList<WrittenDocument> &written)
    {
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            offTheUiThread = false;
        QStringList parts;
        for (const WrittenDocument &w : written)
            parts.append(w.path + QLatin1Char(' ') + side(w.before) + QLatin1Char('>') + side(w.after));
        // The lock is taken only to append; building the parts uses only the caller's data.
        std::lock_guard lock(mutex);
        lines.append(parts.join(QLatin1Char(',')));
        calls.append(written);
    }
    // Returns a copy made under the lock, so the test compares a list that no longer changes.
    QStringList taken()
    {
        std::lock_guard lock(mutex);
        return lines;
    }
};

class WriteObserverTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Declared after dir, so the database file sits in a fresh temporary directory and the store
    // is destroyed before that directory is.
    std::unique_ptr<DocumentStore> store = std::make_unique<DocumentStore>(dir.filePath(QStringLiteral("documents.sqlite")));
    const Caller server = Caller::server();
    Log log;

    // Registers the log as an observer and returns its id for removeWriteObserver. The Transaction
    // is ignored, so this observer writes no follow-ups.
    quint64 observe()
    {
        return store->addWriteObserver([this](const QList<WrittenDocument> &written, Transaction &) { log.record(written); });
    }
    // Stores v as a qint64, the type the increment below works on.
    QVariantMap value(qint64 v)
    {
        QVariantMap map;
        map.insert(QStringLiteral("v"), QVariant::fromValue(v));
        return map;
    }
};

TEST_F(WriteObserverTest, EveryCommittedWriteOnceInCommitOrderWithBeforeAndAfter)
{
    observe();
    // Started back to back with no event-loop turn: the worker commits them in this order.
    std::vector<QCoro::Task<>> pending;
    pending.push_back(store->set(QStringLiteral("c/a"), value(1), server));
    QVariantMap increment;
    increment.insert(QStringLiteral("v"), FieldValue::increment(qint64(2)));
    // Incrementing by 2 on a value of 1 is logged as "c/a 1>3".
    pending.push_back(store->update(QStringLiteral("c/a"), increment, server));
    QList<Write> batch;
    // Both writes of one batch reach the observer in a single call, in batch order: "c/b ->5,c/a
    // 3>-".
    batch.append(Write::set(QStringLiteral("c/b"), value(5)));
    batch.append(Write::remove(QStringLiteral("c/a")));
    pending.push_back(store->commit(batch, server));
    // The transaction's update and create also arrive together in one call.
    pending.push_back(store->runTransaction(server, [this](Transaction &t) {
        t.update(QStringLiteral("c/b"), value(6));
        t.set(QStringLiteral("c/c"), value(7));
    }));
    pending.push_back(store->remove(QStringLiteral("c/missing"), server)); // deletes nothing: not a change
    QList<Write> failing;
    failing.append(Write::set(QStringLiteral("c/d"), value(9)));
    // Updating a missing document fails the whole batch, so the set of c/d before it is never
    // observed either.
    failing.append(Write::update(QStringLiteral("c/missing"), value(1)));
    pending.push_back(store->commit(failing, server)); // fails whole: nothing committed
    // A document below c/b, so that removeTree later removes two documents.
    pending.push_back(store->set(QStringLiteral("c/b/sub/x"), value(8), server));
    QList<std::pair<QString, QVariantMap>> seeded;
    seeded.append({QStringLiteral("c/seeded"), value(4)});
    pending.push_back(store->bulkInsert(seeded)); // seeding is not observed
    // Each task is awaited in order. The DocumentError from the failing batch is swallowed, so the
    // tasks after it still run.
    for (auto &task : pending) {
        try {
            run(std::move(task));
        } catch (const DocumentError &) {
        }
    }
    // removeTree("c/b") removes c/b and c/b/sub/x, giving 2, and both are reported in one call.
    const int removed = run(store->removeTree(QStringLiteral("c/b")));
    ASSERT_EQ(removed, 2);

    // Six calls are expected: none for the missing remove, the failed batch or the bulk insert.
    const QStringList expected{
        QStringLiteral("c/a ->1"),
        QStringLiteral("c/a 1>3"),
        QStringLiteral("c/b ->5,c/a 3>-"),
        QStringLiteral("c/b 5>6,c/c ->7"),
        QStringLiteral("c/b/sub/x ->8"),
        QStringLiteral("c/b 6>-,c/b/sub/x 8>-"),
    };
    EXPECT_EQ(log.taken(), expected);
    EXPECT_TRUE(log.offTheUiThread);

    // The snapshots carry the versions the store gives to readers.
    const QList<WrittenDocument> created = log.calls.at(0);
    const QList<WrittenDocument> updated = log.calls.at(1);
    EXPECT_GT(created.first().after.createTime, 0);
    // The increment's before snapshot is the set's after snapshot, so both carry the same
    // updateTime.
    EXPECT_EQ(updated.first().before.updateTime, created.first().after.updateTime);
    EXPECT_EQ(updated.first().after.createTime, created.first().after.createTime);
    EXPECT_GT(updated.first().after.updateTime, updated.first().before.updateTime);
    const DocumentSnapshot stored = run(store->get(QStringLiteral("c/c"), server));
    // Call 3 is the transaction, and its last entry, c/c, must equal a fresh read of c/c.
    EXPECT_EQ(log.calls.at(3).last().after, stored);
}

TEST_F(WriteObserverTest, FollowUpWritesAreCommittedBeforeTheWriteAnswersAndReachListenersNotObservers)
{
    observe();
    // Counts every write it sees, its own follow-ups included: fed back to it, it would never stop.
    store->addWriteObserver([](const QList<WrittenDocument> &written, Transaction &t) {
        QVariantMap bump;
        bump.insert(QStringLiteral("n"), FieldValue::increment(qint64(written.size())));
        // Each call adds written.size() to n. After two single-document sets n is 2, so the
        // follow-ups were not fed back to this observer.
        t.set(QStringLiteral("counters/writes"), bump, true);
    });
    int seen = 0;
    const quint64 listener = store->listenDocument(QStringLiteral("counters/writes"), server,
                                                   [&](const DocumentSnapshot &d) { seen = d.data.value(QStringLiteral("n")).toInt(); });
    run(store->set(QStringLiteral("c/a"), value(1), server));
    // Read right after the set answers, n is already 1, so the follow-up was committed before the
    // set returned.
    EXPECT_EQ(run(store->get(QStringLiteral("counters/writes"), server)).data.value(QStringLiteral("n")).toInt(), 1);
    run(store->set(QStringLiteral("c/b"), value(2), server));
    EXPECT_EQ(run(store->get(QStringLiteral("counters/writes"), server)).data.value(QStringLiteral("n")).toInt(), 2);
    // The document listener does see the follow-up value, even though observers do not.
    EXPECT_TRUE(waitUntil([&] { return seen == 2; }));
    // The logging observer never sees counters/writes; only the two sets appear.
    EXPECT_EQ(log.taken(), (QStringList{QStringLiteral("c/a ->1"), QStringLiteral("c/b ->2")}));
    store->removeListener(listener);
}

TEST_F(WriteObserverTest, AFailingObserverUndoesOnlyItsOwnFollowUp)
{
    // This observer writes and then throws. Its own set must be undone, while the original write
    // and the next observer's follow-up stay.
    store->addWriteObserver([](const QList<WrittenDocument> &, Transaction &t) {
        t.set(QStringLiteral("follow/failing"), {});
        throw DocumentError(QStringLiteral("internal"), QStringLiteral("observer failed"));
    });
    store->addWriteObserver([](const QList<WrittenDocument> &, Transaction &t) { t.set(QStringLiteral("follow/working"), {}); });
    // The observer's error is not passed on to the writer.
    EXPECT_NO_THROW(run(store->set(QStringLiteral("c/a"), value(1), server)));
    EXPECT_TRUE(run(store->get(QStringLiteral("c/a"), server)).exists);
    EXPECT_FALSE(run(store->get(QStringLiteral("follow/failing"), server)).exists);
    EXPECT_TRUE(run(store->get(QStringLiteral("follow/working"), server)).exists);
}

TEST_F(WriteObserverTest, ARemovedObserverIsCalledNoMore)
{
    const quint64 id = observe();
    run(store->set(QStringLiteral("c/a"), value(1), server));
    store->removeWriteObserver(id);
    run(store->set(QStringLiteral("c/a"), value(2), server));
    // The second set, made after removal, leaves no line, so only the first write is logged.
    EXPECT_EQ(log.taken(), QStringList{QStringLiteral("c/a ->1")});
}

} // namespace
