// A writer killed in the middle of its writes leaves a readable store in which every
// batch is whole or absent.
#include "backend/documents/document_store.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

using namespace backend::documents;
using testing_support::run;

TEST(Crash, AKilledWriterLeavesEachBatchWholeOrAbsent)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("documents.sqlite"));
    for (int attempt = 0; attempt < 3; ++attempt) {
        QProcess writer;
        writer.start(testing_support::testFile(QStringLiteral("documents_crash_writer")), {path});
        ASSERT_TRUE(writer.waitForStarted());
        // Kill it at once after some rounds were reported: it is then busy with the next.
        qint64 reported = 0;
        while (reported < 15 + attempt * 10 && writer.waitForReadyRead(10000)) {
            while (writer.canReadLine())
                reported = writer.readLine().trimmed().toLongLong();
        }
        ASSERT_GE(reported, 15);
        writer.kill();
        writer.waitForFinished();

        DocumentStore store(path);
        const qint64 counter = run(store.get(QStringLiteral("counter/c"), Caller::server())).data.value(QStringLiteral("round")).toLongLong();
        EXPECT_GE(counter, reported);
        // Rounds of earlier attempts restart at 1 and overwrite; every round up to the
        // counter is whole, the ones after it absent or whole from an earlier attempt.
        for (qint64 round = 1; round <= counter + 1; ++round) {
            Query items;
            items.collection = QStringLiteral("rounds/%1/items").arg(round);
            const qint64 n = run(store.count(items, Caller::server()));
            if (round <= counter)
                EXPECT_EQ(n, 20) << "round " << round;
            else
                EXPECT_TRUE(n == 0 || n == 20) << "round " << round << " has " << n;
        }
    }
}
