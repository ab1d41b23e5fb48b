// The daily writer: on a fresh data folder it writes the expression and the proverb of
// the day from the dictionary's sample tables, the same for the whole day and other ones
// the next days; the documents read back as the app's kind rule expects.
#include "backend/dictionary/dictionary_database.h"
#include "backend/dictionary/dictionary_service.h"
#include "backend/documents/document_store.h"
#include "backend/messaging/daily_notifications.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSet>
#include <QTemporaryDir>

using backend::documents::Caller;
using backend::documents::DocumentStore;
using backend::messaging::dailyRowIndex;
using backend::messaging::writeDailyNotifications;
using testing_support::run;

namespace {

// For each table size, 40 days in a row from one date are checked. The index stays within [0,
// count), is the same when asked twice for one day, and differs from the previous day's when count
// > 1. The 40 days must give min(count, 40) distinct rows: a table of 80 shows 40 different rows,
// and one of 3 shows all 3.
TEST(DailyRowIndex, ConsecutiveDaysPickOtherRowsAndStayInRange)
{
    const QDate start(2026, 12, 16);
    for (const qint64 count : {1LL, 2LL, 3LL, 80LL, 7919LL, 15838LL, 100003LL}) {
        SCOPED_TRACE(count);
        QSet<qint64> seen;
        qint64 previous = -1;
        for (int d = 0; d < 40; ++d) {
            const qint64 index = dailyRowIndex(start.addDays(d), count);
            EXPECT_GE(index, 0);
            EXPECT_LT(index, count);
            // With a single row, 0 is the only index, so a repeat from day to day is allowed.
            if (count > 1) {
                EXPECT_NE(index, previous) << "day " << d;
            }
            EXPECT_EQ(index, dailyRowIndex(start.addDays(d), count)) << "the same all day";
            previous = index;
            seen.insert(index);
        }
        EXPECT_EQ(seen.size(), qMin<qint64>(count, 40)) << "no row comes back within the table's length";
    }
}

// A new temporary folder for each test. folder is declared before store and dictionary, so it is
// made first and removed last, outliving the databases opened in it.
class DailyWriter : public ::testing::Test {
protected:
    // A fresh data folder: its dictionary is filled with the sample tables at first use.
    void SetUp() override
    {
        // Both databases go in the same new folder, so each test starts with an empty documents
        // store.
        store = std::make_unique<DocumentStore>(QDir(folder.path()).filePath(QStringLiteral("documents.sqlite")));
        dictionary = backend::dictionary::DictionaryService::open(QDir(folder.path()).filePath(QStringLiteral("dictionary.sqlite")));
    }
    QVariantMap document(const QString &id)
    {
        return run(store->get(QStringLiteral("dailyNotifications/") + id, Caller::server())).data;
    }
    qint64 rows(const QString &table)
    {
        // rowCount runs inside withDatabase, and run waits for its result.
        return run(dictionary->withDatabase([table](backend::dictionary::DictionaryDatabase &db) { return db.rowCount(table); }));
    }

    QTemporaryDir folder;
    std::unique_ptr<DocumentStore> store;
    std::shared_ptr<backend::dictionary::DictionaryService> dictionary;
};

TEST_F(DailyWriter, WritesTheDaysTwoDocumentsOnAFreshFolderOncePerDay)
{
    const QDate today = QDate::currentDate();
    // Each table needs more than one row, or the next day's checks could not expect a different
    // entry.
    ASSERT_GT(rows(QStringLiteral("orlevant_alarsh")), 1);
    ASSERT_GT(rows(QStringLiteral("kicanash")), 1);
    // true means the day's documents were written. The second call for the same day below returns
    // false.
    EXPECT_TRUE(run(writeDailyNotifications(store.get(), dictionary, today)));

    const QVariantMap expression = document(QStringLiteral("expression"));
    const QVariantMap proverb = document(QStringLiteral("proverb"));
    EXPECT_EQ(expression.value(QStringLiteral("date")).toString(), today.toString(Qt::ISODate));
    EXPECT_EQ(proverb.value(QStringLiteral("date")).toString(), today.toString(Qt::ISODate));
    EXPECT_TRUE(expression.contains(QStringLiteral("translation"))) << "read as an expression";
    EXPECT_FALSE(proverb.contains(QStringLiteral("translation"))) << "read as a proverb";
    EXPECT_FALSE(expression.value(QStringLiteral("word")).toString().isEmpty());
    EXPECT_FALSE(proverb.value(QStringLiteral("title")).toString().isEmpty());
    // The expression's id keeps an integer type (LongLong) rather than becoming text.
    EXPECT_EQ(expression.value(QStringLiteral("id")).typeId(), QMetaType::LongLong);

    // The same row as the dictionary holds at the day's place.
    backend::dictionary::TableQuery query;
    query.table = QStringLiteral("kicanash");
    // The order on id fixes which row sits at each place. The range from index to index then picks
    // that one row, read as the first item.
    query.orders.push_back({QStringLiteral("id"), true, false});
    const qint64 index = dailyRowIndex(today, rows(QStringLiteral("kicanash")));
    query.range = std::make_pair(index, index);
    const QVariantMap row = run(dictionary->select(query)).value(0).toMap();
    EXPECT_EQ(proverb.value(QStringLiteral("title")), row.value(QStringLiteral("kic")));
    EXPECT_EQ(proverb.value(QStringLiteral("content")), row.value(QStringLiteral("translation_ru")));

    // Written once a day; the next day brings other entries.
    EXPECT_FALSE(run(writeDailyNotifications(store.get(), dictionary, today)));
    // The refused second write leaves the stored document as it was.
    EXPECT_EQ(document(QStringLiteral("expression")), expression);
    EXPECT_TRUE(run(writeDailyNotifications(store.get(), dictionary, today.addDays(1))));
    // The next day's index differs whenever a table has more than one row, as DailyRowIndex
    // checks, so the id and title change.
    EXPECT_NE(document(QStringLiteral("expression")).value(QStringLiteral("id")), expression.value(QStringLiteral("id")));
    EXPECT_NE(document(QStringLiteral("proverb")).value(QStringLiteral("title")), proverb.value(QStringLiteral("title")));
    EXPECT_EQ(document(QStringLiteral("proverb")).value(QStringLiteral("date")).toString(), today.addDays(1).toString(Qt::ISODate));
}

TEST_F(DailyWriter, TheWriterWritesTodayWhenItStarts)
{
    // The writer works for the current date: isWriting is true right after start. waitUntilWritten
    // blocks up to 20 seconds, and written must have fired by then.
    backend::messaging::DailyNotificationsWriter writer(store.get(), dictionary);
    bool written = false;
    QObject::connect(&writer, &backend::messaging::DailyNotificationsWriter::written, [&](const QDate &day) {
        // written is left false if the signal reports a day other than today.
        written = day == QDate::currentDate();
    });
    writer.start();
    EXPECT_TRUE(writer.isWriting());
    // What the program does as it ends: it waits for the writing under way.
    writer.waitUntilWritten(std::chrono::seconds(20));
    EXPECT_FALSE(writer.isWriting());
    EXPECT_TRUE(written);
    EXPECT_EQ(document(QStringLiteral("expression")).value(QStringLiteral("date")).toString(), QDate::currentDate().toString(Qt::ISODate));
}

} // namespace
