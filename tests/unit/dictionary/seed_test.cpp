// A new database is filled with the shipped sample dictionaries; the verse loader reads
// the verse file's shape.
#include "backend/dictionary/dictionary_database.h"
#include "backend/dictionary/dictionary_service.h"
#include "backend/dictionary/dictionary_import.h"

#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <gtest/gtest.h>

using namespace backend::dictionary;

namespace {

// Each call names a new file, by a random UUID in the data directory, so every test starts from a
// database no other test has opened.
QString freshPath()
{
    return QDir(testing_support::dataDirectory()).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".sqlite"));
}

TEST(DictionarySeed, ANewDatabaseHoldsTheSampleDictionaries)
{
    // Only the file name is passed; the next line checks that the service resolved it inside the
    // data directory.
    auto service = DictionaryService::open(QFileInfo(freshPath()).fileName()); // relative: in the data directory
    EXPECT_TRUE(service->path().startsWith(testing_support::dataDirectory()));
    // Counts the rows of every table DictionaryDatabase::tables() lists, keyed by table name, so
    // the checks below can read any table.
    auto countRows = [](DictionaryDatabase &db) {
        QMap<QString, qint64> out;
        for (const QString &table : DictionaryDatabase::tables())
            out.insert(table, db.rowCount(table));
        return out;
    };
    const auto counts = testing_support::run(service->withDatabase(std::move(countRows)));
    // The sum is checked rather than each table, so the test holds however the sample words are
    // split among the three word tables.
    EXPECT_GE(counts.value(QStringLiteral("tarkun_dozazo")) + counts.value(QStringLiteral("dunhaver_dozazo")) + counts.value(QStringLiteral("custom_words")), 250);
    EXPECT_GE(counts.value(QStringLiteral("orlevant_alarsh")), 15);
    EXPECT_GE(counts.value(QStringLiteral("kicanash")), 10);

    // The exact search must put the headword itself first, and the seeded translation keeps its
    // <b> markup.
    QVariantMap brother{{QStringLiteral("search_term"), QStringLiteral("ваша")}};
    const QVariantList found = testing_support::run(service->call(QStringLiteral("search_tarkun_word"), brother));
    ASSERT_FALSE(found.isEmpty());
    EXPECT_EQ(found[0].toMap().value(QStringLiteral("word")).toString(), QStringLiteral("ваша"));
    EXPECT_TRUE(found[0].toMap().value(QStringLiteral("translate")).toString().contains(QStringLiteral("<b>")));

    TableQuery proverbs;
    proverbs.table = QStringLiteral("kicanash");
    for (const QVariant &row : testing_support::run(service->select(proverbs))) {
        // Every proverb row needs all four columns filled; the column name is streamed into the
        // failure message.
        for (const char *column : {"kic", "translation_ru", "translation_fr", "translation_en"})
            EXPECT_FALSE(row.toMap().value(QLatin1String(column)).toString().isEmpty()) << column;
    }
}

TEST(DictionarySeed, TheSameFileIsOneService)
{
    const QString path = freshPath();
    auto a = DictionaryService::open(path);
    auto b = DictionaryService::open(path);
    // Opening the same path twice must return the very same service object.
    EXPECT_EQ(a.get(), b.get());
}

TEST(DictionarySeed, VersesAreReadFromTheListOfSuras)
{
    DictionaryDatabase db(freshPath());
    const QString file = QDir(testing_support::dataDirectory()).filePath(QStringLiteral("verses.json"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // Two suras holding three verses in all; the verse "Хвала Аллаху" is the second of sura 1,
    // hence the reference "1:2".
    out.write(R"([{"id": 1, "verses": [{"id": 1, "translation": "Во имя Аллаха"}, {"id": 2, "translation": "Хвала Аллаху"}]},
                  {"id": 2, "verses": [{"id": 1, "translation": "Алиф. Лам. Мим."}]}])");
    out.close();
    db.begin();
    EXPECT_EQ(loadVerses(db, file), 3);
    // The reindex comes before the commit so that search_quran finds the loaded verses.
    db.reindex();
    db.commit();
    const QVariantList rows = db.call(QStringLiteral("search_quran"), {{QStringLiteral("search_term"), QStringLiteral("хвала")}});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].toMap().value(QStringLiteral("reference")).toString(), QStringLiteral("1:2"));
    // A file that does not exist yields zero verses rather than an exception.
    EXPECT_EQ(loadVerses(db, file + QStringLiteral(".missing")), 0);

    QFile broken(file);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A verse without a translation makes loadVerses throw DictionaryError.
    broken.write(R"([{"id": 1, "verses": [{"id": 1}]}])");
    broken.close();
    EXPECT_THROW(loadVerses(db, file), DictionaryError);
}

TEST(DictionarySeed, TheInstalledVerseFileHoldsEveryVerse)
{
    if (!QFile::exists(versesFilePath()))
        GTEST_SKIP() << "verse file not installed: " << qPrintable(versesFilePath());
    DictionaryDatabase db(freshPath());
    db.begin();
    EXPECT_EQ(loadVerses(db, versesFilePath()), 6236);
    // Rolling back leaves nothing of the full load behind in the scratch database.
    db.rollback();
}

} // namespace
