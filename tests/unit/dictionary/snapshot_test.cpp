// The dictionary worker reads from one snapshot from call to call: it must be taken
// anew whenever anything was committed since, whoever committed it (this connection,
// another one in the process, the importer in another process), and never hold up a
// writer.
#include "backend/dictionary/dictionary_database.h"
#include "backend/dictionary/dictionary_service.h"

#include "tests/support/test_support.h"
#include "tests/unit/dictionary/search_rows.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUuid>

#include <gtest/gtest.h>

using namespace backend::dictionary;

namespace {

const QString kDunhaver = QStringLiteral("dunhaver_dozazo");

QVariantMap word(qint64 id, const QString &headword, const QString &translation)
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("word"), headword}, {QStringLiteral("translation"), translation}};
}

// Writes rows through a connection of its own, as another reader's neighbour would.
void writeRows(const QString &path, const QList<QVariantMap> &rows)
{
    DictionaryDatabase writer(path);
    writer.begin();
    for (const QVariantMap &r : rows)
        writer.insertRow(kDunhaver, r);
    writer.reindex();
    writer.commit();
}

TableQuery wholeTable()
{
    TableQuery query;
    query.table = kDunhaver;
    query.columns = QStringLiteral("id, word, translation");
    query.orders.push_back({QStringLiteral("word"), true, false});
    return query;
}

class DictionarySnapshotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = QDir(testing_support::dataDirectory()).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".sqlite"));
        writeRows(path, {word(1, QStringLiteral("говр"), QStringLiteral("лошадь")), word(2, QStringLiteral("говраш"), QStringLiteral("лошади"))});
        db = std::make_unique<DictionaryDatabase>(path);
    }

    QList<qint64> exact(const QString &text) { return ids(db->call(QStringLiteral("search_dunhaver_word"), term(text))); }

    QString path;
    std::unique_ptr<DictionaryDatabase> db;
};

TEST_F(DictionarySnapshotTest, ReadsShareOneSnapshotWhileNothingIsCommitted)
{
    EXPECT_EQ(exact(QStringLiteral("говр")), (QList<qint64>{1, 2}));
    EXPECT_TRUE(db->holdsSnapshot());
    const quint64 begun = db->readTransactionCount();
    EXPECT_EQ(exact(QStringLiteral("говраш")), (QList<qint64>{2}));
    EXPECT_EQ(db->call(QStringLiteral("search_dunhaver_translations"), term(QStringLiteral("лошад"))).size(), 2);
    EXPECT_EQ(db->select(wholeTable()).size(), 2);
    EXPECT_EQ(db->readTransactionCount(), begun);
    EXPECT_TRUE(db->holdsSnapshot());
}

TEST_F(DictionarySnapshotTest, ACommitOfAnotherConnectionIsSeenAtTheNextRead)
{
    EXPECT_EQ(exact(QStringLiteral("говр")), (QList<qint64>{1, 2}));
    EXPECT_EQ(db->select(wholeTable()).size(), 2);
    const quint64 begun = db->readTransactionCount();

    // A new word, and a changed translation of an old one.
    writeRows(path, {word(3, QStringLiteral("говрийла"), QStringLiteral("жеребёнок")), word(1, QStringLiteral("говр"), QStringLiteral("конь"))});

    EXPECT_EQ(exact(QStringLiteral("говр")), (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(db->readTransactionCount(), begun + 1);
    const QVariantList rows = db->select(wholeTable());
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].toMap().value(QStringLiteral("translation")).toString(), QStringLiteral("конь"));
    EXPECT_EQ(ids(db->call(QStringLiteral("search_dunhaver_translations"), term(QStringLiteral("жеребён")))), (QList<qint64>{3}));
    // Several commits in a row, each seen.
    for (qint64 id = 10; id < 14; ++id) {
        writeRows(path, {word(id, QStringLiteral("бáла%1").arg(id), QStringLiteral("беда"))});
        EXPECT_EQ(db->select(wholeTable()).size(), 3 + (id - 9)) << id;
    }
}

TEST_F(DictionarySnapshotTest, ThisConnectionsOwnWritesLetTheSnapshotGoAndAreSeen)
{
    EXPECT_EQ(exact(QStringLiteral("говр")), (QList<qint64>{1, 2}));
    ASSERT_TRUE(db->holdsSnapshot());
    db->begin();
    EXPECT_FALSE(db->holdsSnapshot());
    db->insertRow(kDunhaver, word(4, QStringLiteral("говран"), QStringLiteral("лошадиный")));
    // Read inside the write: the rows written so far.
    EXPECT_EQ(db->select(wholeTable()).size(), 3);
    db->reindex();
    db->commit();
    EXPECT_EQ(exact(QStringLiteral("говр")), (QList<qint64>{1, 4, 2}));

    // A write without a transaction of its own, made while a snapshot is held.
    ASSERT_TRUE(db->holdsSnapshot());
    db->insertRow(kDunhaver, word(5, QStringLiteral("гура"), QStringLiteral("ворчать")));
    EXPECT_EQ(db->select(wholeTable()).size(), 4);
    // A failed write leaves nothing half done and the reads going.
    db->begin();
    db->insertRow(kDunhaver, word(6, QStringLiteral("гуьйре"), QStringLiteral("осень")));
    db->rollback();
    EXPECT_EQ(db->select(wholeTable()).size(), 4);
    EXPECT_TRUE(db->holdsSnapshot());
}

// The similar words of a term whose exact words were just read: after a commit, of
// another connection or of this one, inside a write and after it, they are the rows as
// they are now.
TEST_F(DictionarySnapshotTest, SimilarWordsShowRowsAsTheyAreAfterEveryCommit)
{
    auto similar = [&] {
        QStringList translations;
        for (const QVariant &r : db->call(QStringLiteral("search_dunhaver_similar"), term(QStringLiteral("говр"))))
            translations << r.toMap().value(QStringLiteral("translation")).toString();
        return translations;
    };
    EXPECT_EQ(exact(QStringLiteral("говр")), (QList<qint64>{1, 2}));
    EXPECT_EQ(similar(), (QStringList{QStringLiteral("лошадь")}));

    EXPECT_EQ(exact(QStringLiteral("говр")), (QList<qint64>{1, 2}));
    writeRows(path, {word(1, QStringLiteral("говр"), QStringLiteral("конь")), word(2, QStringLiteral("говраш"), QStringLiteral("кони"))});
    EXPECT_EQ(similar(), (QStringList{QStringLiteral("конь")}));

    EXPECT_EQ(exact(QStringLiteral("говр")), (QList<qint64>{1, 2}));
    db->begin();
    db->insertRow(kDunhaver, word(1, QStringLiteral("говр"), QStringLiteral("скакун")));
    // Inside the write, and after it.
    EXPECT_EQ(similar(), (QStringList{QStringLiteral("скакун")}));
    db->insertRow(kDunhaver, word(1, QStringLiteral("говр"), QStringLiteral("жеребец")));
    db->reindex();
    db->commit();
    EXPECT_EQ(similar(), (QStringList{QStringLiteral("жеребец")}));
}

TEST_F(DictionarySnapshotTest, ReleasedSnapshotIsTakenAnewAtTheNextRead)
{
    EXPECT_EQ(exact(QStringLiteral("говр")), (QList<qint64>{1, 2}));
    db->releaseSnapshot();
    EXPECT_FALSE(db->holdsSnapshot());
    EXPECT_EQ(exact(QStringLiteral("говр")), (QList<qint64>{1, 2}));
    EXPECT_TRUE(db->holdsSnapshot());
}

TEST_F(DictionarySnapshotTest, TheImporterWritesWhileTheWorkerHoldsASnapshotAndTheNextSearchSeesIt)
{
    db.reset();
    auto service = DictionaryService::open(path);
    const QVariantList before = testing_support::run(service->call(QStringLiteral("search_dunhaver_word"), term(QStringLiteral("говр"))));
    EXPECT_EQ(ids(before), (QList<qint64>{1, 2}));
    auto holds = [](DictionaryDatabase &d) { return d.holdsSnapshot(); };
    EXPECT_TRUE(testing_support::run(service->withDatabase(holds)));
    // Table queries (the lists' pages) read through a connection of their own, which
    // holds its own snapshot: the importer writes past it too, and it sees the write.
    EXPECT_EQ(testing_support::run(service->select(wholeTable())).size(), 2);

    const QString csv = QDir(testing_support::dataDirectory()).filePath(QStringLiteral("dunhaver_dozazo.csv"));
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("id,word,translation\n7,\xd0\xb3\xd0\xbe\xd0\xb2\xd1\x80\xd0\xb0\xd0\xbc,\xd0\xba\xd0\xbe\xd0\xbd\xd0\xbd\xd1\x8b\xd0\xb9\n");
    file.close();
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(testing_support::outFile(QStringLiteral("lumivar-import")), {QStringLiteral("--database"), path, csv});
    ASSERT_TRUE(tool.waitForFinished(60000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAll().toStdString();

    const QVariantList after = testing_support::run(service->call(QStringLiteral("search_dunhaver_word"), term(QStringLiteral("говр"))));
    EXPECT_EQ(ids(after), (QList<qint64>{1, 7, 2}));
    const QVariantList found = testing_support::run(service->call(QStringLiteral("search_dunhaver_translations"), term(QStringLiteral("конный"))));
    EXPECT_EQ(ids(found), (QList<qint64>{7}));
    const QVariantList listed = testing_support::run(service->select(wholeTable()));
    EXPECT_EQ(ids(listed), (QList<qint64>{1, 7, 2}));
}

} // namespace
