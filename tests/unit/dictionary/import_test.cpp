// The importer: CSV and JSON exports in one transaction, bad rows named and refused.
#include "backend/dictionary/dictionary_database.h"
#include "backend/dictionary/dictionary_import.h"

#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUuid>

#include <gtest/gtest.h>

using namespace backend::dictionary;

namespace {

// Each test gets its own directory, named by a fresh UUID under the test data directory, and opens
// its database inside it. No test can reopen a file that an earlier test or run left with rows in
// it.
class ImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = QDir(testing_support::dataDirectory()).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
        QDir().mkpath(dir);
        // The database is built after mkpath because its file sits inside the new directory.
        db = std::make_unique<DictionaryDatabase>(QDir(dir).filePath(QStringLiteral("dictionary.sqlite")));
    }
    // Writes the bytes exactly as given, so a test controls line endings and encoding. The name
    // matters: with no table given, importSources takes the table from the file name, so
    // custom_words.csv fills custom_words. A failed open is only recorded and the path is still
    // returned, so the test fails later at import. QFile closes when it goes out of scope, so the
    // content is on disk before any import reads it.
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

// Row 2 carries a quoted field that holds a comma, a line break and doubled quotes. "ты и
// я,\n""мы""" reads back as ты и я, a newline, then "мы" in quotes. Row 3 ends in an empty field,
// which must come back as NULL rather than an empty string.
TEST_F(ImportTest, LoadsCsvWithQuotedFieldsAndMakesThemSearchable)
{
    const QString csv = write(QStringLiteral("custom_words.csv"),
                              "id,word,translation\n"
                              "1,ваша,брат\n"
                              "2,\"хьо, со\",\"ты и я,\n\"\"мы\"\"\"\n"
                              "3,нана,\n");
    qint64 lastDone = 0;
    // The empty second member of the pair lets the file name choose the table. The progress
    // callback keeps only its latest done count, which must reach 3, one per row.
    EXPECT_EQ(importSources(*db, {{csv, {}}}, [&](const QString &, qint64 done, qint64) { lastDone = done; }).rows, 3);
    EXPECT_EQ(lastDone, 3);
    TableQuery q;
    q.table = QStringLiteral("custom_words");
    const QVariantList rows = db->select(q);
    ASSERT_EQ(rows.size(), 3);
    // Index 1 relies on select returning the rows in the order they were imported.
    EXPECT_EQ(rows[1].toMap().value(QStringLiteral("translation")).toString(), QStringLiteral("ты и я,\n\"мы\""));
    EXPECT_TRUE(rows[2].toMap().value(QStringLiteral("translation")).isNull());
    // The term ВАША in upper case still finds the lower case row, so the search folds case.
    EXPECT_EQ(db->call(QStringLiteral("search_custom_word"), {{QStringLiteral("search_term"), QStringLiteral("ВАША")}}).size(), 1);
}

// Here the table is named explicitly, because export.json names none. The id may be the number 7
// or the text "8", and the second row leaves out translation_ru without being refused.
TEST_F(ImportTest, LoadsJsonWithAGivenTable)
{
    const QString json = write(QStringLiteral("export.json"), R"([{"id": 7, "kic": "Дош", "translation_ru": "Слово"}, {"id": "8", "kic": "Мотт"}])");
    EXPECT_EQ(importSources(*db, {{json, QStringLiteral("kicanash")}}).rows, 2);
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
        // A file that holds no rows is no success.
        {"kicanash.csv", "id,kic,translation_ru\n", 1, ""},
        {"kicanash.csv", "id,kic,translation_ru\r\n\r\n", 1, ""},
        {"kicanash.json", "[]", 1, ""},
        // A column named twice, an id given twice.
        {"kicanash.csv", "id,kic,kic\n1,a,b\n", 1, "kic"},
        {"kicanash.csv", "id,kic\n1,a\n2,b\n1,c\n", 4, "id"},
        {"kicanash.csv", "id,kic\n7,a\n 7 ,c\n", 3, "id"},
        {"kicanash.json", "[{\"id\": 3, \"kic\": \"a\"},\n {\"id\": \"3\", \"kic\": \"b\"}]", 2, "id"},
        // A field longer than any text of a dictionary.
        {"kicanash.csv", "id,kic,translation_ru\n1,a,b\n2,c," + QByteArray(kMaxFieldLength + 1, 'x') + "\n", 3, "translation_ru"},
    };
    // One good file first: it must be rolled back with the bad one.
    const QString good = write(QStringLiteral("custom_words.csv"), "id,word,translation\n1,ваша,брат\n");
    for (const Case &c : cases) {
        // Cases that share a file name overwrite the previous case's file before it is read again.
        const QString bad = write(QString::fromLatin1(c.name), c.content);
        try {
            // The good file comes first, so its row is already written inside the transaction when
            // the bad file fails.
            importSources(*db, {{good, {}}, {bad, {}}});
            // Reached only when no ImportError was thrown.
            ADD_FAILURE() << "accepted " << c.content.constData();
        } catch (const ImportError &e) {
            EXPECT_EQ(e.line(), c.line) << e.what();
            EXPECT_EQ(e.column(), QString::fromLatin1(c.column)) << e.what();
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("line %1").arg(c.line))) << e.what();
        }
        // Checked after every case, so a case that leaks rows is caught at once. The next case
        // then still starts from empty tables.
        for (const QString &table : DictionaryDatabase::tables())
            EXPECT_EQ(db->rowCount(table), 0) << qPrintable(table);
    }
}

TEST_F(ImportTest, LinesMayEndWithACarriageReturnAlone)
{
    // Older exports end their lines with "\r" alone; a quoted field keeps its own breaks.
    const QString csv = write(QStringLiteral("custom_words.csv"), "id,word,translation\r1,ваша,брат\r2,нана,\"мать\rи\"\r3,да,отец");
    // The last line has no line end at all and still counts as the third row.
    EXPECT_EQ(importSources(*db, {{csv, {}}}).rows, 3);
    TableQuery q;
    q.table = QStringLiteral("custom_words");
    const QVariantList rows = db->select(q);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[1].toMap().value(QStringLiteral("translation")).toString(), QStringLiteral("мать\rи"));
    EXPECT_EQ(db->call(QStringLiteral("search_custom_word"), {{QStringLiteral("search_term"), QStringLiteral("да")}}).size(), 1);
    // A bad row after such lines is named by its line.
    const QString bad = write(QStringLiteral("kicanash.csv"), "id,kic\r1,a\r\"2\r\",b\rx,c\r");
    try {
        importSources(*db, {{bad, {}}});
        ADD_FAILURE() << "accepted";
    } catch (const ImportError &e) {
        EXPECT_EQ(e.line(), 5) << e.what();
    }
}

TEST_F(ImportTest, ALongFieldIsKeptWholeWhileItsIndexesStaySmall)
{
    // Just under the field limit: stored whole, indexed only as far as a search reaches.
    QByteArray translation = "начало ";
    // size() counts UTF-8 bytes, and each Cyrillic letter takes two of them.
    while (translation.size() < kMaxFieldLength - 16)
        translation += "слово ";
    translation += "конец";
    // 200000 plain 'a' bytes form one headword, which must be stored in full and still be found by
    // the four-letter term aaaa.
    const QByteArray headword(200000, 'a');
    const QString csv = write(QStringLiteral("custom_words.csv"), "id,word,translation\n1," + headword + "," + translation + "\n2,да,отец\n");
    EXPECT_EQ(importSources(*db, {{csv, {}}}).rows, 2);
    TableQuery q;
    q.table = QStringLiteral("custom_words");
    const QVariantList rows = db->select(q);
    ASSERT_EQ(rows.size(), 2);
    // The long row is picked by its id, so this part does not depend on the order select returns.
    const QVariantMap longRow = rows[0].toMap().value(QStringLiteral("id")).toLongLong() == 1 ? rows[0].toMap() : rows[1].toMap();
    EXPECT_EQ(longRow.value(QStringLiteral("translation")).toString(), QString::fromUtf8(translation));
    EXPECT_EQ(longRow.value(QStringLiteral("word")).toString().size(), headword.size());
    // The translation's first word is found, so the long field was indexed from its start.
    EXPECT_EQ(db->call(QStringLiteral("search_custom_translations"), {{QStringLiteral("search_term"), QStringLiteral("начало")}}).size(), 1);
    EXPECT_EQ(db->call(QStringLiteral("search_custom_word"), {{QStringLiteral("search_term"), QStringLiteral("aaaa")}}).size(), 1);
    // The file stays near the size of its rows: the indexes hold no more than their caps.
    db.reset();
    const qint64 bytes = QFileInfo(QDir(dir).filePath(QStringLiteral("dictionary.sqlite"))).size()
        + QFileInfo(QDir(dir).filePath(QStringLiteral("dictionary.sqlite-wal"))).size();
    // The bound is 8 * 1024 * 1024 = 8388608 bytes for the main file and its log together.
    EXPECT_LT(bytes, 8 * 1024 * 1024) << bytes;
}

// Each case runs the built import tool as a separate process. Standard output and error are
// merged, so the expected wording is found whichever stream carries it. Success must exit with 0
// and report the row count. Each failure must exit with 1, quote the line and column message, and
// say nothing was imported.
TEST_F(ImportTest, TheImportToolSaysWhatItDidAndFailsWhenItDidNothing)
{
    struct Case {
        const char *name;
        QByteArray content;
        int status;
        const char *says;
    };
    const Case cases[] = {
        {"custom_words.csv", "id,word,translation\r1,ваша,брат\r2,нана,мать\r", 0, "2 rows imported"},
        {"kicanash.csv", "id,kic,translation_ru\n", 1, "line 1: the file holds no rows"},
        {"kicanash.csv", "id,kic,kic\n1,a,b\n", 1, "line 1, column \"kic\": the header names this column twice"},
        {"kicanash.csv", "id,kic\n1,a\n1,b\n", 1, "line 3, column \"id\": the id 1 is on line 2 already"},
        {"kicanash.csv", "id,kic\n1," + QByteArray(kMaxFieldLength + 1, 'x') + "\n", 1, "line 2, column \"kic\": a field of"},
    };
    for (const Case &c : cases) {
        // Labels every failure with the case's expected text, since all cases share one set of
        // assertions.
        SCOPED_TRACE(c.says);
        const QString file = write(QString::fromLatin1(c.name), c.content);
        QProcess tool;
        tool.setProcessChannelMode(QProcess::MergedChannels);
        // Every case shares tool.sqlite. Only the first case writes rows, into custom_words, and
        // the later cases all use kicanash, so nothing left by one case decides another.
        tool.start(testing_support::outFile(QStringLiteral("lumivar-import")), {QStringLiteral("--database"), QDir(dir).filePath(QStringLiteral("tool.sqlite")), file});
        // ASSERT ends the test if the tool has not finished within 60 seconds, rather than reading
        // the output of a process still running.
        ASSERT_TRUE(tool.waitForFinished(60000));
        const QString output = QString::fromUtf8(tool.readAll());
        EXPECT_EQ(tool.exitCode(), c.status) << output.toStdString();
        EXPECT_TRUE(output.contains(QString::fromUtf8(c.says))) << output.toStdString();
        // Only failures must also say that nothing was imported.
        if (c.status != 0) {
            EXPECT_TRUE(output.contains(QStringLiteral("nothing was imported"))) << output.toStdString();
        }
    }
}

// An id the table holds already: the row is refused with its line and the id, and
// nothing of the import is written, unless the import is told to replace; the summary
// then counts the rows replaced, and the copy kept to make the database anew replaces
// them again.
TEST_F(ImportTest, ARowWhoseIdTheTableHoldsIsRefusedUnlessTheImportIsToldToReplace)
{
    // Every tool run and every in-process open use this one file, so each step sees exactly what
    // the previous step left.
    const QString database = QDir(dir).filePath(QStringLiteral("held.sqlite"));
    // Returns the exit code together with the merged output. If the tool times out, the EXPECT
    // fails but the lambda still returns whatever the process left.
    const auto importTool = [&](const QStringList &arguments) {
        QProcess tool;
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(testing_support::outFile(QStringLiteral("lumivar-import")), QStringList{QStringLiteral("--database"), database} + arguments);
        EXPECT_TRUE(tool.waitForFinished(60000));
        return std::make_pair(tool.exitCode(), QString::fromUtf8(tool.readAll()));
    };
    // Rows become "id=translation" strings and are sorted, which makes the comparison independent
    // of select's order.
    const auto translations = [](DictionaryDatabase &db) {
        TableQuery q;
        q.table = QStringLiteral("custom_words");
        QStringList found;
        for (const QVariant &row : db.select(q))
            found << QStringLiteral("%1=%2").arg(row.toMap().value(QStringLiteral("id")).toLongLong()).arg(row.toMap().value(QStringLiteral("translation")).toString());
        found.sort();
        return found;
    };
    // The first import must succeed and leave ids 1 and 2.
    const QString first = write(QStringLiteral("custom_words.csv"), "id,word,translation\n1,ваша,брат\n2,нана,мать\n");
    const auto [firstStatus, firstOutput] = importTool({first});
    ASSERT_EQ(firstStatus, 0) << firstOutput.toStdString();

    QDir(dir).mkpath(QStringLiteral("again"));
    const QString again = write(QStringLiteral("again/custom_words.csv"), "id,word,translation\n3,да,отец\n2,нана,мама\n");
    const auto [refusedStatus, refused] = importTool({again});
    EXPECT_EQ(refusedStatus, 1) << refused.toStdString();
    EXPECT_TRUE(refused.contains(QStringLiteral("line 3, column \"id\"")) && refused.contains(QStringLiteral("the id 2"))) << refused.toStdString();
    EXPECT_TRUE(refused.contains(QStringLiteral("nothing was imported"))) << refused.toStdString();
    {
        // Opened in its own scope, so it is closed before the next tool run opens the same file.
        DictionaryDatabase db(database);
        EXPECT_EQ(translations(db), (QStringList{QStringLiteral("1=брат"), QStringLiteral("2=мать")}));
    }

    const auto [replacedStatus, replaced] = importTool({QStringLiteral("--replace"), again});
    EXPECT_EQ(replacedStatus, 0) << replaced.toStdString();
    // Both rows count as imported, and id 2 is counted as the one replaced. Id 1 is left as the
    // first import wrote it.
    EXPECT_TRUE(replaced.contains(QStringLiteral("2 rows imported")) && replaced.contains(QStringLiteral("1 of them replacing"))) << replaced.toStdString();
    {
        DictionaryDatabase db(database);
        EXPECT_EQ(translations(db), (QStringList{QStringLiteral("1=брат"), QStringLiteral("2=мама"), QStringLiteral("3=отец")}));
    }
    // Made anew from the kept copies, the database is as the imports left it.
    DictionaryDatabase anew(QDir(dir).filePath(QStringLiteral("anew.sqlite")));
    // An empty database filled from the held one must report "import". It must then hold the
    // translations as replaced, not as first imported.
    EXPECT_EQ(fillDictionary(anew, database), QStringLiteral("import"));
    EXPECT_EQ(translations(anew), (QStringList{QStringLiteral("1=брат"), QStringLiteral("2=мама"), QStringLiteral("3=отец")}));
}

// The table taken from the file name must be a dictionary table, so users and quran_verses are
// refused. An .xml file is refused as a format. A missing file is refused even when a table is
// given.
TEST_F(ImportTest, RefusesUnknownTablesAndFormats)
{
    EXPECT_THROW(importSources(*db, {{write(QStringLiteral("users.csv"), "id\n1\n"), {}}}), ImportError);
    EXPECT_THROW(importSources(*db, {{write(QStringLiteral("quran_verses.csv"), "id\n1\n"), {}}}), ImportError);
    EXPECT_THROW(importSources(*db, {{write(QStringLiteral("kicanash.xml"), "<x/>"), {}}}), ImportError);
    EXPECT_THROW(importSources(*db, {{QDir(dir).filePath(QStringLiteral("missing.csv")), QStringLiteral("kicanash")}}), ImportError);
}

} // namespace
