// The embedded dictionary database on a small fixture: table reads and the search
// procedures' matching rules.
#include "backend/dictionary/dictionary_database.h"

#include "tests/support/test_support.h"

#include <QDir>
#include <QUuid>

#include <sqlite3.h>

#include <gtest/gtest.h>

using namespace backend::dictionary;

namespace {

QVariantMap row(std::initializer_list<std::pair<QString, QVariant>> values)
{
    QVariantMap out;
    for (const auto &[k, v] : values)
        out.insert(k, v);
    return out;
}

QList<qint64> ids(const QVariantList &rows)
{
    QList<qint64> out;
    for (const QVariant &r : rows)
        out << r.toMap().value(QStringLiteral("id")).toLongLong();
    return out;
}

QVariantMap term(const QString &text)
{
    return {{QStringLiteral("search_term"), text}};
}

class DictionaryDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = QDir(testing_support::dataDirectory()).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".sqlite"));
        db = std::make_unique<DictionaryDatabase>(path);
        db->begin();
        const QString t = QStringLiteral("tarkun_dozazo");
        db->insertRow(t, row({{"id", 1}, {"word", "кӀант"}, {"word1", "кӀа^нт"}, {"translate", "<b>сын</b>&nbsp;мой; парень"}}));
        db->insertRow(t, row({{"id", 2}, {"word", "кӀантана"}, {"word1", "кӀантана"}, {"translate", "сыну"}}));
        db->insertRow(t, row({{"id", 3}, {"word", "жимакӀант"}, {"word1", "жимакӀант"}, {"translate", "мальчик"}}));
        db->insertRow(t, row({{"id", 4}, {"word", "Кхокха"}, {"word1", "Кхокха"}, {"translate", "голубь"}}));
        db->insertRow(t, row({{"id", 5}, {"word", "ковр"}, {"word1", QVariant()}, {"translate", "ковёр"}}));
        db->insertRow(t, row({{"id", 10}, {"word", "собаковод"}, {"word1", "собаковод"}, {"translate", "<i>с</i> собаками"}}));
        db->insertRow(t, row({{"id", 11}, {"word", "жӀаьла"}, {"word1", "жӀаьла"}, {"translate", "<i>сущ.</i> <b>Собака</b>"}}));
        const QString d = QStringLiteral("dunhaver_dozazo");
        db->insertRow(d, row({{"id", 1}, {"word", "говр"}, {"translation", "лошадь"}}));
        db->insertRow(d, row({{"id", 2}, {"word", "гов"}, {"translation", "?"}}));
        db->insertRow(d, row({{"id", 3}, {"word", "говраш"}, {"translation", "лошади"}}));
        db->insertRow(d, row({{"id", 4}, {"word", "ковр"}, {"translation", "ковёр"}}));
        db->insertRow(d, row({{"id", 5}, {"word", "гуьйре"}, {"translation", "осень"}}));
        const QString c = QStringLiteral("custom_words");
        db->insertRow(c, row({{"id", 1}, {"word", "а_б"}, {"translation", "100% правда"}}));
        db->insertRow(c, row({{"id", 2}, {"word", "аxб"}, {"translation", "1000 правд"}}));
        // Equal headwords: only the id keeps the pages apart.
        for (int id = 20; id > 10; --id)
            db->insertRow(QStringLiteral("kicanash"), row({{"id", id}, {"kic", id % 2 ? "Бала" : "бала"}, {"translation_ru", "x"}}));
        db->insertRow(QStringLiteral("kicanash"), row({{"id", 1}, {"kic", QVariant()}}));
        db->insertRow(QStringLiteral("quran_verses"), row({{"id", 1001}, {"sura", 1}, {"verse", 1}, {"reference", "1:1"}, {"text", "Во имя Аллаха, Милостивого, Милосердного"}}));
        db->insertRow(QStringLiteral("quran_verses"), row({{"id", 1002}, {"sura", 1}, {"verse", 2}, {"reference", "1:2"}, {"text", "Хвала Аллаху, Господу миров"}}));
        db->reindex();
        db->commit();
    }

    QList<qint64> call(const QString &procedure, const QString &text) { return ids(db->call(procedure, term(text))); }

    QString path;
    std::unique_ptr<DictionaryDatabase> db;
};

TEST_F(DictionaryDatabaseTest, ExactSearchFoldsEveryPalochkaSpellingAndCyrillicCase)
{
    for (const char *spelling : {"кӀант", "кӏант", "кIант", "кlант", "к1ант", "кІант", "КӀАНТ", "  кӀант "})
        EXPECT_EQ(call(QStringLiteral("search_tarkun_word"), QString::fromUtf8(spelling)), (QList<qint64>{1, 2, 3})) << spelling;
}

TEST_F(DictionaryDatabaseTest, ExactSearchPutsEqualThenPrefixThenInnerMatches)
{
    EXPECT_EQ(call(QStringLiteral("search_tarkun_word"), QString::fromUtf8("кӀант")), (QList<qint64>{1, 2, 3}));
    // Short terms go by the same indexes.
    EXPECT_EQ(call(QStringLiteral("search_tarkun_word"), QString::fromUtf8("кӀ")), (QList<qint64>{1, 2, 3}));
    // Inner matches come in the order of what follows the term: "ант" ends two keys.
    EXPECT_EQ(call(QStringLiteral("search_tarkun_word"), QString::fromUtf8("ант")), (QList<qint64>{1, 3, 2}));
}

TEST_F(DictionaryDatabaseTest, EmptyBlankAndHostileTermsFindNothing)
{
    const QStringList procedures = {"search_tarkun_word", "search_tarkun_translations", "search_tarkun_similar", "search_dunhaver_word",
                                    "search_dunhaver_translations", "search_quran"};
    for (const QString &procedure : procedures) {
        for (const QString &text : {QString(), QStringLiteral("   "), QStringLiteral("%"), QStringLiteral("_"), QStringLiteral("'; DROP TABLE tarkun_dozazo; --"), QString(5000, QLatin1Char('x'))})
            EXPECT_TRUE(call(procedure, text).isEmpty()) << qPrintable(procedure) << " " << qPrintable(text.left(20));
    }
    EXPECT_EQ(db->rowCount(QStringLiteral("tarkun_dozazo")), 7);
    EXPECT_TRUE(db->call(QStringLiteral("search_by_russian_label"), {{QStringLiteral("label"), QStringLiteral(" ")}}).isEmpty());
}

TEST_F(DictionaryDatabaseTest, WildcardsInTermsMatchLiterally)
{
    EXPECT_EQ(call(QStringLiteral("search_custom_word"), QStringLiteral("а_б")), (QList<qint64>{1}));
    EXPECT_EQ(call(QStringLiteral("search_custom_translations"), QStringLiteral("100%")), (QList<qint64>{1}));
    EXPECT_EQ(call(QStringLiteral("search_custom_translations"), QStringLiteral("0%")), (QList<qint64>{1}));
}

TEST_F(DictionaryDatabaseTest, TranslationSearchLooksInsideTranslationsWithoutMarkup)
{
    struct Case {
        const char *term;
        QList<qint64> expected;
    } cases[] = {
        {"сын мой", {1}},  // the entity between the words is a blank
        {"СЫН", {1, 2}},
        {"сы", {1, 2}},    // under three characters: the scan
        {"nbsp", {}},
        {"b", {}},
        {"собак", {10, 11}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(call(QStringLiteral("search_tarkun_translations"), QString::fromUtf8(c.term)), c.expected) << c.term;
}

TEST_F(DictionaryDatabaseTest, SimilarSearchOrdersByEditDistance)
{
    // A short term allows one edit: говр itself, then гов and ковр in list order.
    EXPECT_EQ(call(QStringLiteral("search_dunhaver_similar"), QString::fromUtf8("говр")), (QList<qint64>{1, 2, 4}));
    EXPECT_EQ(call(QStringLiteral("search_dunhaver_similar"), QString::fromUtf8("ГОВР")), (QList<qint64>{1, 2, 4}));
    // A longer one allows two: говраш itself, then говр.
    EXPECT_EQ(call(QStringLiteral("search_dunhaver_similar"), QString::fromUtf8("говраш")), (QList<qint64>{3, 1}));
    EXPECT_EQ(call(QStringLiteral("search_dunhaver_similar"), QString::fromUtf8("гавраш")), (QList<qint64>{3}));
    // A misspelling finds the headword it is one edit from.
    EXPECT_EQ(call(QStringLiteral("search_tarkun_similar"), QString::fromUtf8("кIанд")), (QList<qint64>{1}));
    EXPECT_TRUE(call(QStringLiteral("search_dunhaver_similar"), QString::fromUtf8("хьаша")).isEmpty());
}

TEST_F(DictionaryDatabaseTest, VerseSearchFindsVersesHoldingTheWord)
{
    const QVariantList rows = db->call(QStringLiteral("search_quran"), term(QStringLiteral("милостив")));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].toMap().value(QStringLiteral("reference")).toString(), QStringLiteral("1:1"));
    EXPECT_EQ(rows[0].toMap().keys(), (QStringList{"reference", "text"}));
    EXPECT_EQ(db->call(QStringLiteral("search_quran"), term(QStringLiteral("аллах"))).size(), 2);
}

TEST_F(DictionaryDatabaseTest, RussianLabelPutsWholeWordsFirst)
{
    const QVariantList rows = db->call(QStringLiteral("search_by_russian_label"), {{QStringLiteral("label"), QStringLiteral("собака")}});
    EXPECT_EQ(ids(rows), (QList<qint64>{11, 10}));
    EXPECT_EQ(rows[0].toMap().value(QStringLiteral("word")).toString(), QString::fromUtf8("жӀаьла"));
    EXPECT_EQ(rows[0].toMap().value(QStringLiteral("translation")).toString(), QStringLiteral("<i>сущ.</i> <b>Собака</b>"));
}

TEST_F(DictionaryDatabaseTest, PagesNeverOverlapOrSkipAmongEqualHeadwords)
{
    auto page = [&](qint64 from, qint64 to, bool generic) {
        TableQuery q;
        q.table = QStringLiteral("kicanash");
        q.columns = QStringLiteral("id, kic");
        q.orders.push_back({QStringLiteral("kic"), true, false});
        if (generic) { // a filter that matches everything takes the general path
            TableFilter all;
            all.column = QStringLiteral("kic");
            all.pattern = QStringLiteral("%");
            q.filters.push_back(all);
        }
        q.range = std::make_pair(from, to);
        return ids(db->select(q));
    };
    // Binary order puts "Бала" before "бала"; the null headword comes last.
    const QList<qint64> expected = {11, 13, 15, 17, 19, 12, 14, 16, 18, 20, 1};
    EXPECT_EQ(page(0, 3, false) + page(4, 7, false) + page(8, 11, false), expected);
    // The general path (filters, other orders) sorts alike but drops the null row.
    EXPECT_EQ(page(0, 4, true) + page(5, 9, true), expected.mid(0, 10));
    EXPECT_TRUE(page(5, 4, false).isEmpty());
}

TEST_F(DictionaryDatabaseTest, LetterFiltersFoldCyrillicCase)
{
    auto letter = [&](const QString &table, const QString &column, const QString &pattern) {
        TableQuery q;
        q.table = table;
        q.filters.push_back({TableFilter::Kind::ILike, column, pattern, {}});
        q.orders.push_back({column, true, false});
        q.range = std::make_pair(0, 99);
        return ids(db->select(q));
    };
    EXPECT_EQ(letter(QStringLiteral("tarkun_dozazo"), QStringLiteral("word1"), QStringLiteral("к%")), (QList<qint64>{4, 1, 2}));
    EXPECT_EQ(letter(QStringLiteral("tarkun_dozazo"), QStringLiteral("word1"), QStringLiteral("К%")), (QList<qint64>{4, 1, 2}));
    EXPECT_EQ(letter(QStringLiteral("tarkun_dozazo"), QStringLiteral("word1"), QString::fromUtf8("кӏ%")), (QList<qint64>{1, 2}));
    EXPECT_EQ(letter(QStringLiteral("kicanash"), QStringLiteral("kic"), QStringLiteral("б%")).size(), 10);
    // A filter on a column that is not the list order goes through the folding function.
    EXPECT_EQ(letter(QStringLiteral("dunhaver_dozazo"), QStringLiteral("translation"), QStringLiteral("ЛОШАД%")), (QList<qint64>{3, 1}));
}

TEST_F(DictionaryDatabaseTest, InFiltersReadGivenIdsAndRejectUnknownNames)
{
    TableQuery q;
    q.table = QStringLiteral("tarkun_dozazo");
    q.columns = QStringLiteral("id, word");
    q.filters.push_back({TableFilter::Kind::In, QStringLiteral("id"), {}, {qint64(3), qint64(0), qint64(1)}});
    const QVariantList rows = db->select(q);
    EXPECT_EQ(ids(rows), (QList<qint64>{1, 3}));
    EXPECT_EQ(rows[0].toMap().keys(), (QStringList{"id", "word"}));

    TableQuery badColumn = q;
    badColumn.columns = QStringLiteral("id, search_key");
    EXPECT_THROW(db->select(badColumn), DictionaryError);
    TableQuery badTable;
    badTable.table = QStringLiteral("sqlite_master");
    EXPECT_THROW(db->select(badTable), DictionaryError);
    EXPECT_THROW(db->call(QStringLiteral("search_everything"), term(QStringLiteral("a"))), DictionaryError);
    EXPECT_THROW(db->call(QStringLiteral("search_tarkun_word"), {{QStringLiteral("search_term"), 5}}), DictionaryError);
}

TEST_F(DictionaryDatabaseTest, AFileFromAnOlderBuildGetsItsSearchIndexesAnew)
{
    db.reset();
    {
        // An older file: its deletion index lacks the columns searches read now.
        DictionaryDatabase old(path);
        old.begin();
        old.insertRow(QStringLiteral("custom_words"), row({{"id", 50}, {"word", "старый"}}));
        old.commit();
    }
    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "DROP TABLE custom_words_del; CREATE TABLE custom_words_del (variant TEXT, entry_id INTEGER); DROP TABLE custom_words_sfx; PRAGMA user_version = 1;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
    db = std::make_unique<DictionaryDatabase>(path);
    EXPECT_EQ(call(QStringLiteral("search_custom_similar"), QString::fromUtf8("старыи")), (QList<qint64>{50}));
    EXPECT_EQ(call(QStringLiteral("search_custom_word"), QString::fromUtf8("тары")), (QList<qint64>{50}));
}

TEST_F(DictionaryDatabaseTest, RejectsRowsOfTheWrongShape)
{
    EXPECT_THROW(db->insertRow(QStringLiteral("tarkun_dozazo"), row({{"id", "x7"}, {"word", "a"}})), DictionaryError);
    EXPECT_THROW(db->insertRow(QStringLiteral("tarkun_dozazo"), row({{"word", "a"}})), DictionaryError);
    EXPECT_THROW(db->insertRow(QStringLiteral("tarkun_dozazo"), row({{"id", 99}, {"word", 5}})), DictionaryError);
    EXPECT_THROW(db->insertRow(QStringLiteral("tarkun_dozazo"), row({{"id", 99}, {"ord", 5}})), DictionaryError);
}

} // namespace
