// The importer: CSV and JSON exports in one transaction, bad rows named and refused.
#include "backend/dictionary/dictionary_database.h"
#include "backend/dictionary/dictionary_import.h"

#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <gtest/gtest.h>

using namespace backend::dictionary;

namespace {

class ImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = QDir(testing_support::dataDirectory()).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
        QDir().mkpath(dir);
        db = std::make_unique<DictionaryDatabase>(QDir(dir).filePath(QStringLiteral("dictionary.sqlite")));
    }
    QString write(const QString &name, const QByteArray &content)
    {
        const QString path = QDir(dir).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
    QString dir;
    std::unique_ptr<DictionaryDatabase> db;
};

TEST_F(ImportTest, LoadsCsvWithQuotedFieldsAndMakesThemSearchable)
{
    const QString csv = write(QStringLiteral("custom_words.csv"),
                              "id,word,translation\n"
                              "1,ваша,брат\n"
                              "2,\"хьо, со\",\"ты и я,\n\"\"мы\"\"\"\n"
                              "3,нана,\n");
    qint64 lastDone = 0;
    EXPECT_EQ(importSources(*db, {{csv, {}}}, [&](const QString &, qint64 done, qint64) { lastDone = done; }), 3);
    EXPECT_EQ(lastDone, 3);
    TableQuery q;
    q.table = QStringLiteral("custom_words");
    const QVariantList rows = db->select(q);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[1].toMap().value(QStringLiteral("translation")).toString(), QStringLiteral("ты и я,\n\"мы\""));
    EXPECT_TRUE(rows[2].toMap().value(QStringLiteral("translation")).isNull());
    EXPECT_EQ(db->call(QStringLiteral("search_custom_word"), {{QStringLiteral("search_term"), QStringLiteral("ВАША")}}).size(), 1);
}

TEST_F(ImportTest, LoadsJsonWithAGivenTable)
{
    const QString json = write(QStringLiteral("export.json"), R"([{"id": 7, "kic": "Дош", "translation_ru": "Слово"}, {"id": "8", "kic": "Мотт"}])");
    EXPECT_EQ(importSources(*db, {{json, QStringLiteral("kicanash")}}), 2);
    EXPECT_EQ(db->rowCount(QStringLiteral("kicanash")), 2);
}

TEST_F(ImportTest, ABadRowStopsTheImportNamingLineAndColumnAndWritesNothing)
{
    struct Case {
        const char *name;
        QByteArray content;
        qint64 line;
        const char *column;
    } cases[] = {
        {"tarkun_dozazo.csv", "id,word,word1,translate,translate1\n1,да,да,отец,\n2,нана,нана,мать,\nx7,ваша,ваша,брат,\n", 4, "id"},
        {"tarkun_dozazo.csv", "id,word,colour\n1,да,red\n", 2, "colour"},
        {"tarkun_dozazo.csv", "id,word\n1,да\n2\n", 3, ""},
        {"kicanash.json", "[\n  {\"id\": 1, \"kic\": \"Дош\"},\n  {\"id\": 2,\n   \"kic\": 5}\n]", 3, "kic"},
        {"kicanash.json", "[{\"id\": 1, \"kic\": \"a\"},\n{\"id\": 2.5}]", 2, "id"},
    };
    // One good file first: it must be rolled back with the bad one.
    const QString good = write(QStringLiteral("custom_words.csv"), "id,word,translation\n1,ваша,брат\n");
    for (const Case &c : cases) {
        const QString bad = write(QString::fromLatin1(c.name), c.content);
        try {
            importSources(*db, {{good, {}}, {bad, {}}});
            ADD_FAILURE() << "accepted " << c.content.constData();
        } catch (const ImportError &e) {
            EXPECT_EQ(e.line(), c.line) << e.what();
            EXPECT_EQ(e.column(), QString::fromLatin1(c.column)) << e.what();
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("line %1").arg(c.line))) << e.what();
        }
        for (const QString &table : DictionaryDatabase::tables())
            EXPECT_EQ(db->rowCount(table), 0) << qPrintable(table);
    }
}

TEST_F(ImportTest, RefusesUnknownTablesAndFormats)
{
    EXPECT_THROW(importSources(*db, {{write(QStringLiteral("users.csv"), "id\n1\n"), {}}}), ImportError);
    EXPECT_THROW(importSources(*db, {{write(QStringLiteral("quran_verses.csv"), "id\n1\n"), {}}}), ImportError);
    EXPECT_THROW(importSources(*db, {{write(QStringLiteral("kicanash.xml"), "<x/>"), {}}}), ImportError);
    EXPECT_THROW(importSources(*db, {{QDir(dir).filePath(QStringLiteral("missing.csv")), QStringLiteral("kicanash")}}), ImportError);
}

} // namespace
