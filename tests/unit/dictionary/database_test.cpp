// The embedded dictionary database on a small fixture: table reads and the search
// procedures' matching rules.
#include "backend/dictionary/dictionary_database.h"
#include "backend/dictionary/matching.h"

#include "tests/support/test_support.h"
#include "tests/unit/dictionary/search_rows.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>

#include <sqlite3.h>

#include <malloc.h>

#include <algorithm>
#include <limits>
#include <random>
#include <tuple>
#include <vector>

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

TEST_F(DictionaryDatabaseTest, ControlCharactersAndHalvesOfCharactersAreSearchedAsIfAbsent)
{
    const QChar nul(u'\0');
    const QChar high(0xD800);
    const QChar low(0xDC00);
    struct Case {
        const char *procedure;
        QString clean;
    };
    // Every kind of search, with terms long enough for the trigram index and short ones.
    const Case cases[] = {
        {"search_tarkun_word", QStringLiteral("кӀант")},
        {"search_tarkun_translations", QStringLiteral("сын")},
        {"search_tarkun_translations", QStringLiteral("со")},
        {"search_tarkun_similar", QStringLiteral("кӀанд")},
        {"search_dunhaver_translations", QStringLiteral("лошад")},
        {"search_dunhaver_word", QStringLiteral("гов")},
        {"search_quran", QStringLiteral("Аллаха")},
    };
    for (const Case &c : cases) {
        const QString procedure = QString::fromLatin1(c.procedure);
        const QList<qint64> expected = call(procedure, c.clean);
        ASSERT_FALSE(expected.isEmpty()) << c.procedure;
        const QString dirty[] = {
            c.clean.left(1) + nul + c.clean.mid(1),
            nul + c.clean,
            c.clean + high,
            low + c.clean,
            c.clean.left(2) + high + c.clean.mid(2),
            c.clean + QChar(0x7F) + QChar(0x1B),
        };
        for (const QString &text : dirty)
            EXPECT_EQ(call(procedure, text), expected) << c.procedure << " " << text.size();
    }
    // A lone half never matches the replacement a question mark stands for.
    EXPECT_TRUE(call(QStringLiteral("search_dunhaver_translations"), QString(high)).isEmpty());
    EXPECT_TRUE(call(QStringLiteral("search_dunhaver_translations"), QString(nul)).isEmpty());
    // White-space controls part words as a blank does.
    EXPECT_EQ(call(QStringLiteral("search_quran"), QStringLiteral("Во\tимя")), call(QStringLiteral("search_quran"), QStringLiteral("Во имя")));
    EXPECT_EQ(cleanTerm(QStringLiteral("a\nb") + nul + QString::fromUcs4(U"\U0001F600")), QStringLiteral("a b") + QString::fromUcs4(U"\U0001F600"));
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

TEST_F(DictionaryDatabaseTest, VerseSearchFindsVersesHoldingTheTermAsAWholeWord)
{
    db->begin();
    const std::pair<int, const char *> verses[] = {
        {2001, "Когда пришёл к ним посланник Господа"},
        {2002, "Да будет так!"},
        {2003, "Скажи: «Да». И они уверовали"},
        {2004, "Они говорили: дадим им"},
    };
    for (const auto &[id, text] : verses)
        db->insertRow(QStringLiteral("quran_verses"), row({{"id", id}, {"sura", 2}, {"verse", id - 2000}, {"reference", QStringLiteral("2:%1").arg(id - 2000)}, {"text", QString::fromUtf8(text)}}));
    db->reindex();
    db->commit();
    auto references = [&](const char *text) {
        QStringList out;
        for (const QVariant &r : db->call(QStringLiteral("search_quran"), term(QString::fromUtf8(text))))
            out << r.toMap().value(QStringLiteral("reference")).toString();
        return out;
    };
    struct Case {
        const char *term;
        QStringList expected;
    } cases[] = {
        {"да", {"2:2", "2:3"}},  // not "когда", "Господа" nor "дадим"
        {"ДА", {"2:2", "2:3"}},
        {" да ", {"2:2", "2:3"}},
        {"когда", {"2:1"}},
        {"господа", {"2:1"}},
        {"господ", {}},
        {"милостив", {}},
        {"милостивого", {"1:1"}},
        {"аллах", {}},
        {"аллаха", {"1:1"}},
        {"да будет", {"2:2"}},   // words in a row
        {"будет да", {}},
        {"так!", {"2:2"}},
        {"да.", {}},             // the term as written: "Да»." has no "да." in it
        {"!!!", {}},
        {"\"", {}},
        {"да\" OR \"так", {}},  // quotes stay text
    };
    for (const Case &c : cases)
        EXPECT_EQ(references(c.term), c.expected) << c.term;
    const QVariantList rows = db->call(QStringLiteral("search_quran"), term(QStringLiteral("аллаха")));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].toMap().keys(), (QStringList{"reference", "text"}));
    EXPECT_EQ(rows[0].toMap().value(QStringLiteral("text")).toString(), QStringLiteral("Во имя Аллаха, Милостивого, Милосердного"));
}

TEST_F(DictionaryDatabaseTest, RussianLabelPutsWholeWordsFirst)
{
    const QVariantList rows = db->call(QStringLiteral("search_by_russian_label"), {{QStringLiteral("label"), QStringLiteral("собака")}});
    EXPECT_EQ(ids(rows), (QList<qint64>{11, 10}));
    EXPECT_EQ(rows[0].toMap().value(QStringLiteral("word")).toString(), QString::fromUtf8("жӀаьла"));
    EXPECT_EQ(rows[0].toMap().value(QStringLiteral("translation")).toString(), QStringLiteral("<i>сущ.</i> <b>Собака</b>"));
}

// An image label is looked for as it stands: "%" and "_" are letters like any other.
TEST(RussianLabelSearch, WildcardCharactersMatchOnlyThemselves)
{
    const QString path = QDir(testing_support::dataDirectory()).filePath(QStringLiteral("labels.sqlite"));
    DictionaryDatabase db(path);
    db.begin();
    const QString t = QStringLiteral("tarkun_dozazo");
    db.insertRow(t, row({{"id", 1}, {"word", "процент"}, {"word1", "процент"}, {"translate", "<b>100%</b> скидка"}}));
    db.insertRow(t, row({{"id", 2}, {"word", "жӀаьла"}, {"word1", "жӀаьла"}, {"translate", "собака"}}));
    db.insertRow(t, row({{"id", 3}, {"word", "цӀа"}, {"word1", "цӀа"}, {"translate", "дом_2"}}));
    db.reindex();
    db.commit();
    const struct {
        const char *label;
        QList<qint64> found;
    } cases[] = {
        {"%", {1}}, {"100%", {1}}, {"%%", {}}, {"соб%", {}}, {"%ака", {}},
        {"_", {3}}, {"с_бака", {}}, {"дом_", {3}}, {"д_м", {}}, {"собака", {2}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ids(db.call(QStringLiteral("search_by_russian_label"), {{QStringLiteral("label"), QString::fromUtf8(c.label)}})), c.found) << c.label;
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
    // The collation puts "бала" before "Бала"; the null headword comes last.
    const QList<qint64> expected = {12, 14, 16, 18, 20, 11, 13, 15, 17, 19, 1};
    EXPECT_EQ(page(0, 3, false) + page(4, 7, false) + page(8, 11, false), expected);
    // The general path (filters, other orders) sorts alike but drops the null row.
    EXPECT_EQ(page(0, 4, true) + page(5, 9, true), expected.mid(0, 10));
    EXPECT_TRUE(page(5, 4, false).isEmpty());
}

// Lists are in the order of a language collation of their column: markup and stress
// carets left out, then the column as stored, then the id. The whole list and a
// letter's list read page by page give that order, each row once.
TEST(ListOrderTest, ListsFollowTheCollationWithoutCaretsAndMarkup)
{
    DictionaryDatabase db(QDir(testing_support::dataDirectory()).filePath(QStringLiteral("list-order.sqlite")));
    const struct {
        qint64 id;
        const char *word1;
    } words[] = {
        {1, "ке^хат"}, {2, "кемсаш"}, {3, "<b>ког</b>"}, {4, "ко^там"}, {5, "ког"},   {6, "ала2"},  {7, "а^ла1"},
        {8, "ала"},    {9, "алам"},   {10, "Кехат"},     {11, "кехат"}, {12, "кор"}, {13, "кор"}, {14, "ала10"},
    };
    db.begin();
    for (const auto &w : words)
        db.insertRow(QStringLiteral("tarkun_dozazo"), row({{"id", w.id}, {"word", QString::fromUtf8(w.word1).remove(u'^')}, {"word1", w.word1}, {"translate", "x"}}));
    db.reindex();
    db.commit();
    // Homonym numbers as the collation orders digits: before letters, digit by digit.
    const QList<qint64> underA = {8, 7, 14, 6, 9};
    // кемсаш, then кехат three times: the caret's one first by the text as stored, the
    // capital last, as the collation has it; ког with its markup before the plain one
    // (the letter's list, which reads the stored text's first letter, leaves it out).
    const QList<qint64> underK = {2, 1, 11, 10, 3, 5, 12, 13, 4};
    QList<qint64> letterK = underK;
    letterK.removeOne(3);
    auto pages = [&](const QString &letter, qint64 size) {
        QList<qint64> all;
        for (qint64 from = 0;; from += size) {
            TableQuery q;
            q.table = QStringLiteral("tarkun_dozazo");
            if (!letter.isEmpty())
                q.filters.push_back({TableFilter::Kind::ILike, QStringLiteral("word1"), letter + QLatin1Char('%'), {}});
            q.orders.push_back({QStringLiteral("word1"), true, false});
            q.range = std::make_pair(from, from + size - 1);
            const QList<qint64> page = ids(db.select(q));
            all += page;
            if (page.size() < size)
                return all;
        }
    };
    for (qint64 size : {1, 2, 3, 100}) {
        EXPECT_EQ(pages(QString(), size), underA + underK) << size;
        EXPECT_EQ(pages(QStringLiteral("к"), size), letterK) << size;
        EXPECT_EQ(pages(QStringLiteral("А"), size), underA) << size;
    }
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

// Id lists of every length (as the favourites read them) go through one statement:
// the kept statements and the memory held stay flat instead of growing by a
// prepared statement per length. (SQLite keeps no count of its own memory here: the
// heap in use is read instead.)
TEST_F(DictionaryDatabaseTest, IdListsOfEveryLengthKeepMemoryFlat)
{
    const auto read = [&](int length) {
        TableQuery q;
        q.table = QStringLiteral("tarkun_dozazo");
        q.columns = QStringLiteral("id, word");
        QVariantList values;
        for (int i = 0; i < length; ++i)
            values << qint64(length - i); // the ids length..1
        q.filters.push_back({TableFilter::Kind::In, QStringLiteral("id"), {}, values});
        return ids(db->select(q));
    };
    read(1);
    const int statements = db->cachedStatementCount();
    const auto heapInUse = [] { return qint64(mallinfo2().uordblks); };
    const qint64 memory = heapInUse();
    for (int length = 1; length <= 3000; ++length) {
        const QList<qint64> found = read(length);
        if (length == 3) {
            EXPECT_EQ(found, (QList<qint64>{1, 2, 3}));
        }
        if (length == 3000) {
            EXPECT_EQ(found, (QList<qint64>{1, 2, 3, 4, 5, 10, 11}));
        }
    }
    EXPECT_EQ(db->cachedStatementCount(), statements);
    EXPECT_LT(heapInUse() - memory, 4 * 1024 * 1024) << "bytes held grew";
    // Text ids and mixed values are matched as the column's values, as a list of them was.
    TableQuery q;
    q.table = QStringLiteral("tarkun_dozazo");
    q.columns = QStringLiteral("id");
    q.filters.push_back({TableFilter::Kind::In, QStringLiteral("id"), {}, {QStringLiteral("4"), qint64(2), QStringLiteral("x")}});
    EXPECT_EQ(ids(db->select(q)), (QList<qint64>{2, 4}));
}

// However many different statements are read, only a bounded number is kept.
TEST_F(DictionaryDatabaseTest, TheStatementCacheIsBounded)
{
    for (int from = 0; from < 400; ++from) {
        TableQuery q;
        q.table = QStringLiteral("kicanash");
        q.columns = from % 2 ? QStringLiteral("id") : QStringLiteral("id, kic");
        q.filters.push_back({TableFilter::Kind::ILike, QStringLiteral("translation_ru"), QStringLiteral("x%"), {}});
        for (int k = 0; k < from % 50; ++k)
            q.filters.push_back({TableFilter::Kind::ILike, QStringLiteral("kic"), QStringLiteral("%"), {}});
        EXPECT_EQ(db->select(q).size(), 10);
    }
    EXPECT_LE(db->cachedStatementCount(), 96);
    // The statements kept after eviction still work.
    EXPECT_EQ(call(QStringLiteral("search_tarkun_word"), QStringLiteral("кӀант")).first(), 1);
}

TEST_F(DictionaryDatabaseTest, AFileFromAnOlderBuildGetsItsSearchIndexesAnew)
{
    // Older files: their search indexes have other layouts than the searches read now.
    // Every older layout had a key index of the key and the rank alone.
    const QString narrowKeys = QStringLiteral(
        "DROP INDEX tarkun_dozazo_key_rows; DROP INDEX dunhaver_dozazo_key_rows; DROP INDEX custom_words_key_rows; "
        "CREATE INDEX tarkun_dozazo_key ON tarkun_dozazo(search_key, ord); CREATE INDEX dunhaver_dozazo_key ON dunhaver_dozazo(search_key, ord); "
        "CREATE INDEX custom_words_key ON custom_words(search_key, ord); ");
    const char *olderLayouts[] = {
        // The first deletion index: variants with entry ids.
        "CREATE TABLE custom_words_del (variant TEXT, entry_id INTEGER); DROP TABLE custom_words_sfx; PRAGMA user_version = 1;",
        // The deletion index of distinct keys, each with its first entry and number of entries.
        "CREATE TABLE custom_words_del (variant TEXT NOT NULL, key TEXT NOT NULL, first_ord INTEGER NOT NULL, "
        "first_id INTEGER NOT NULL, entries INTEGER NOT NULL, PRIMARY KEY (variant, key)) WITHOUT ROWID; PRAGMA user_version = 6;",
        // The near keys without what each row tells of its variant's deletions.
        "CREATE TABLE custom_words_near (variant_hash INTEGER PRIMARY KEY, keys BLOB NOT NULL); PRAGMA user_version = 7;",
        // The word tables without the inner entries of each key.
        "ALTER TABLE custom_words DROP COLUMN inner_ids; ALTER TABLE tarkun_dozazo DROP COLUMN inner_ids; PRAGMA user_version = 8;",
        // The inner entries read from the table, beside the narrow key index.
        "PRAGMA user_version = 9;",
        // The similar words found through a deletion index of the keys, lists in the order of
        // the stored text, translations found by the trigram index alone.
        "CREATE TABLE custom_words_near (variant_hash INTEGER PRIMARY KEY, deletions INTEGER NOT NULL, keys BLOB NOT NULL); "
        "DROP TABLE custom_words_text_sfx; UPDATE custom_words SET ord = -id; PRAGMA user_version = 10;",
    };
    for (const char *olderLayout : olderLayouts) {
        const QByteArray olderBytes = (narrowKeys + QString::fromUtf8(olderLayout)).toUtf8();
        const char *older = olderBytes.constData();
        db.reset();
        QFile::remove(path);
        {
            DictionaryDatabase old(path);
            old.begin();
            old.insertRow(QStringLiteral("custom_words"), row({{"id", 50}, {"word", "старый"}, {"translation", "старое слово"}}));
            old.insertRow(QStringLiteral("custom_words"), row({{"id", 51}, {"word", "ста"}}));
            old.insertRow(QStringLiteral("custom_words"), row({{"id", 52}, {"word", "наста"}}));
            old.reindex();
            old.commit();
        }
        sqlite3 *raw = nullptr;
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw, older, nullptr, nullptr, nullptr), SQLITE_OK) << older;
        sqlite3_close(raw);
        db = std::make_unique<DictionaryDatabase>(path);
        EXPECT_EQ(call(QStringLiteral("search_custom_similar"), QString::fromUtf8("старыи")), (QList<qint64>{50})) << older;
        EXPECT_EQ(call(QStringLiteral("search_custom_similar"), QString::fromUtf8("стрый")), (QList<qint64>{50})) << older;
        EXPECT_EQ(call(QStringLiteral("search_custom_word"), QString::fromUtf8("тары")), (QList<qint64>{50})) << older;
        // A key equal to the term, longer keys beginning with it, keys holding it further in.
        EXPECT_EQ(call(QStringLiteral("search_custom_word"), QString::fromUtf8("ста")), (QList<qint64>{51, 50, 52})) << older;
        EXPECT_EQ(call(QStringLiteral("search_custom_translations"), QString::fromUtf8("слов")), (QList<qint64>{50})) << older;
        TableQuery list;
        list.table = QStringLiteral("custom_words");
        list.orders.push_back({QStringLiteral("word"), true, false});
        list.range = std::make_pair(0, 9);
        EXPECT_EQ(ids(db->select(list)), (QList<qint64>{52, 51, 50})) << older;
        // The key index of the older layout is gone, not kept beside the new one.
        db.reset();
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &raw), SQLITE_OK);
        sqlite3_stmt *indexes = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(raw, "SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE '%\\_key%' ESCAPE '\\' ORDER BY name", -1, &indexes, nullptr), SQLITE_OK);
        QStringList names;
        while (sqlite3_step(indexes) == SQLITE_ROW)
            names << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(indexes, 0)));
        sqlite3_finalize(indexes);
        // Nor are the tables of older similar-word indexes.
        ASSERT_EQ(sqlite3_prepare_v2(raw, "SELECT name FROM sqlite_master WHERE name LIKE '%\\_near' ESCAPE '\\' OR name LIKE '%\\_del' ESCAPE '\\'", -1, &indexes, nullptr), SQLITE_OK);
        QStringList leftOver;
        while (sqlite3_step(indexes) == SQLITE_ROW)
            leftOver << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(indexes, 0)));
        sqlite3_finalize(indexes);
        sqlite3_close(raw);
        EXPECT_TRUE(leftOver.isEmpty()) << older << " " << leftOver.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(names, (QStringList{"custom_words_key_rows", "dunhaver_dozazo_key_rows", "tarkun_dozazo_key_rows"})) << older;
        db = std::make_unique<DictionaryDatabase>(path);
    }
}

// Texts come back as they were stored, whatever their characters; bytes that are no valid
// UTF-8 (a file written by another program) read as Qt reads them.
TEST_F(DictionaryDatabaseTest, TextsReadBackAsStored)
{
    const QString texts[] = {QString(), QStringLiteral("plain"), QStringLiteral("кӀант, хьаша"), QStringLiteral("Ӏ"),
                             QStringLiteral("à ñ ß ÿ"), QStringLiteral("€ 中文 ﬁ"), QString::fromUtf8("😀 и 𐍈"),
                             QStringLiteral("a") + QChar(0) + QStringLiteral("b"), QStringLiteral("\u07FF\u0800")};
    db->begin();
    qint64 id = 100;
    for (const QString &text : texts)
        db->insertRow(QStringLiteral("custom_words"), row({{"id", id++}, {"word", "w"}, {"translation", text}}));
    db->commit();
    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &raw), SQLITE_OK);
    const QByteArray invalid[] = {QByteArray("\xC0\xAF\xD0\xB0"), QByteArray("\xD0"), QByteArray("\xD0\xD0\xB0"), QByteArray("\xB0x"),
                                  QByteArray("\xE2\x82"), QByteArray("\xF8\x88\x80\x80\x80"), QByteArray("\xED\xA0\x80")};
    for (const QByteArray &bytes : invalid) {
        sqlite3_stmt *insert = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(raw, "INSERT INTO custom_words (id, word, translation) VALUES (?1, 'w', ?2)", -1, &insert, nullptr), SQLITE_OK);
        sqlite3_bind_int64(insert, 1, id++);
        sqlite3_bind_text(insert, 2, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_finalize(insert);
    }
    sqlite3_close(raw);
    TableQuery query;
    query.table = QStringLiteral("custom_words");
    query.filters.push_back({TableFilter::Kind::ILike, QStringLiteral("word"), QStringLiteral("w"), {}});
    QHash<qint64, QString> read;
    for (const QVariant &r : db->select(query))
        read.insert(r.toMap().value(QStringLiteral("id")).toLongLong(), r.toMap().value(QStringLiteral("translation")).toString());
    id = 100;
    for (const QString &text : texts) {
        EXPECT_EQ(read.value(id), text) << id;
        ++id;
    }
    for (const QByteArray &bytes : invalid) {
        EXPECT_EQ(read.value(id), QString::fromUtf8(bytes)) << bytes.toHex().toStdString();
        ++id;
    }
}

TEST_F(DictionaryDatabaseTest, RejectsRowsOfTheWrongShape)
{
    EXPECT_THROW(db->insertRow(QStringLiteral("tarkun_dozazo"), row({{"id", "x7"}, {"word", "a"}})), DictionaryError);
    EXPECT_THROW(db->insertRow(QStringLiteral("tarkun_dozazo"), row({{"word", "a"}})), DictionaryError);
    EXPECT_THROW(db->insertRow(QStringLiteral("tarkun_dozazo"), row({{"id", 99}, {"word", 5}})), DictionaryError);
    EXPECT_THROW(db->insertRow(QStringLiteral("tarkun_dozazo"), row({{"id", 99}, {"ord", 5}})), DictionaryError);
}

// Terms under three characters are served from the short-piece table; these cases pin
// its rows to those of a plain scan of the search texts, over more rows than a search
// returns. The verse search, by words, is pinned to a scan that keeps whole words.
class ShortTermSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = QDir(testing_support::dataDirectory()).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".sqlite"));
        db = std::make_unique<DictionaryDatabase>(path);
        const QStringList pieces = {QStringLiteral("ко"), QStringLiteral("ро"), QStringLiteral("<b>ва</b>"), QStringLiteral("КӀа"),
                                    QStringLiteral("щи"), QString::fromUcs4(U"\U0001F600"), QStringLiteral(" "), QStringLiteral("ни&nbsp;")};
        // Ids far apart and below zero, so the stored id lists hold every kind of step.
        QList<qint64> ids = {-7, 0, 3, 1000000000000LL};
        for (qint64 id = 10; id < 170; id += 1 + id % 3)
            ids << id;
        db->begin();
        for (qsizetype i = 0; i < ids.size(); ++i) {
            QString text;
            for (qsizetype k = 0; k < 1 + i % 5; ++k)
                text += pieces[(i * 7 + k * 3) % pieces.size()];
            if (i == 17)
                text += QStringLiteral("юэ"); // a piece only at the very end of one text
            const QVariantMap tarkun = row({{"id", ids[i]}, {"word", "w"}, {"word1", "w"}, {"translate", text}, {"translate1", i % 4 ? QVariant() : QVariant(QStringLiteral("жи"))}});
            db->insertRow(QStringLiteral("tarkun_dozazo"), tarkun);
            db->insertRow(QStringLiteral("dunhaver_dozazo"), row({{"id", ids[i]}, {"word", "w"}, {"translation", text}}));
            if (i % 2)
                db->insertRow(QStringLiteral("custom_words"), row({{"id", ids[i]}, {"word", "w"}, {"translation", text}}));
            const QVariantMap verse = row({{"id", i + 1}, {"sura", 1}, {"verse", i + 1}, {"reference", QStringLiteral("1:%1").arg(i + 1)}, {"text", text}});
            db->insertRow(QStringLiteral("quran_verses"), verse);
        }
        db->reindex();
        db->commit();
        ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    }
    void TearDown() override { sqlite3_close(raw); }

    // The first rows by id whose search text holds the folded term, read by a scan;
    // with `wholeWords`, only those holding it between characters that are neither
    // letters nor marks. The term is cleaned as every procedure's is: a half of a
    // character is dropped, and what is left of it may be nothing.
    QStringList scan(const QString &table, const QString &column, const QString &rawText, bool wholeWords = false)
    {
        const QString text = cleanTerm(rawText);
        if (searchTerm(text).isEmpty())
            return {};
        const QByteArray sql = QStringLiteral("SELECT %1, search_text FROM %2 WHERE instr(search_text, ?1) > 0 ORDER BY id").arg(column, table).toUtf8();
        sqlite3_stmt *statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(raw, sql.constData(), -1, &statement, nullptr), SQLITE_OK);
        const QByteArray folded = searchTerm(text).toUtf8();
        sqlite3_bind_text(statement, 1, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
        const QRegularExpression bounded(QStringLiteral("(?<![\\p{L}\\p{M}])%1(?![\\p{L}\\p{M}])").arg(QRegularExpression::escape(searchTerm(text))));
        QStringList out;
        while (out.size() < 50 && sqlite3_step(statement) == SQLITE_ROW) {
            const QString searchText = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 1)));
            if (!wholeWords || searchText.contains(bounded))
                out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        }
        sqlite3_finalize(statement);
        return out;
    }

    QString path;
    std::unique_ptr<DictionaryDatabase> db;
    sqlite3 *raw = nullptr;
};

TEST_F(ShortTermSearchTest, ShortTermsFindTheRowsOfAPlainScan)
{
    const QString pair = QString::fromUcs4(U"\U0001F600");
    const QString terms[] = {
        QStringLiteral("о"), QStringLiteral("ко"), QStringLiteral("КО"), QStringLiteral("оро"), // many rows: the cap applies
        QStringLiteral("к1"), QStringLiteral("1"), QStringLiteral("Ӏа"),                       // palochka spellings
        QStringLiteral("юэ"), QStringLiteral("э"),                                              // only at a text's end
        QStringLiteral("жи"),                                                                   // in the second translation
        QStringLiteral("а "), QStringLiteral(" щ"),                                             // blanks are trimmed
        QStringLiteral("ъ"), QStringLiteral("nb"), QStringLiteral("b"),                         // nowhere, markup included
        pair, pair.left(1), QStringLiteral("о") + pair.at(0),                                   // whole pair, halves (dropped)
    };
    struct Procedure {
        const char *name;
        const char *table;
    } procedures[] = {
        {"search_tarkun_translations", "tarkun_dozazo"},
        {"search_dunhaver_translations", "dunhaver_dozazo"},
        {"search_custom_translations", "custom_words"},
    };
    int capped = 0;
    qsizetype verseHits = 0;
    for (const QString &text : terms) {
        for (const Procedure &p : procedures) {
            QStringList found;
            for (const QVariant &r : db->call(QString::fromLatin1(p.name), term(text))) {
                found << r.toMap().value(QStringLiteral("id")).toString();
                EXPECT_EQ(r.toMap().keys(), [&] { QStringList c = DictionaryDatabase::columnsOf(QString::fromLatin1(p.table)); c.sort(); return c; }());
            }
            EXPECT_EQ(found, scan(QString::fromLatin1(p.table), QStringLiteral("id"), text)) << p.name << " " << text.toStdString();
            capped += found.size() == 50;
        }
        QStringList references;
        for (const QVariant &r : db->call(QStringLiteral("search_quran"), term(text)))
            references << r.toMap().value(QStringLiteral("reference")).toString();
        const bool hasLetter = std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetter(); });
        EXPECT_EQ(references, hasLetter ? scan(QStringLiteral("quran_verses"), QStringLiteral("reference"), text, true) : QStringList{})
            << "search_quran " << text.toStdString();
        verseHits += references.size();
    }
    EXPECT_GT(capped, 0); // some term finds more rows than a search returns
    EXPECT_GT(verseHits, 0); // and some verses hold a term as a word
    // Found at all: the end of a text, the ids far apart.
    EXPECT_EQ(ids(db->call(QStringLiteral("search_dunhaver_translations"), term(QStringLiteral("юэ")))).size(), 1);
    EXPECT_EQ(ids(db->call(QStringLiteral("search_dunhaver_translations"), term(QStringLiteral("ко")))).value(0), -7);
    EXPECT_TRUE(ids(db->call(QStringLiteral("search_dunhaver_translations"), term(pair))).contains(1000000000000LL));
}

struct Entry {
    qint64 id;
    QString word;
};

// The entries as custom words (every translation "x"), indexed.
void insertCustomWords(DictionaryDatabase &db, const std::vector<Entry> &entries)
{
    db.begin();
    for (const Entry &e : entries)
        db.insertRow(QStringLiteral("custom_words"), row({{"id", e.id}, {"word", e.word}, {"translation", "x"}}));
    db.reindex();
    db.commit();
}

// Each custom word's place in list order, as the whole list reads.
QHash<qint64, qint64> listPlaces(DictionaryDatabase &db)
{
    TableQuery query;
    query.table = QStringLiteral("custom_words");
    query.columns = QStringLiteral("id");
    query.orders.push_back({QStringLiteral("word"), true, false});
    query.range = std::make_pair(0, 999999);
    QHash<qint64, qint64> places;
    for (qint64 id : ids(db.select(query)))
        places.insert(id, places.size());
    return places;
}

// Similar words when many entries share a headword: the first rows by distance and then
// list order, as a check of every entry would give them.
TEST(SimilarSearchTest, ManyEntriesOfOneHeadwordGiveTheNearestFirstRows)
{
    DictionaryDatabase db(QDir(testing_support::dataDirectory()).filePath(QStringLiteral("similar.sqlite")));
    std::vector<Entry> entries;
    const std::pair<const char *, int> words[] = {{"говр", 40}, {"гов", 35}, {"ковр", 5}, {"говраш", 3}, {"хьоза", 2}};
    qint64 id = 1000;
    for (const auto &[word, count] : words) {
        for (int i = 0; i < count; ++i)
            entries.push_back({id -= 7, QString::fromUtf8(word)}); // ids falling, so rank and id disagree
    }
    insertCustomWords(db, entries);

    for (const char *text : {"говр", "ковр", "гов", "гавр", "говраш", "хьоза", "щщщ"}) {
        const QString t = searchTerm(QString::fromUtf8(text));
        const int limit = maxDistance(t);
        std::vector<std::tuple<int, QString, qint64>> all; // distance, list order (word, id)
        for (const Entry &e : entries) {
            const int distance = editDistance(t, headwordKey(e.word), limit);
            if (distance <= limit)
                all.emplace_back(distance, e.word, e.id);
        }
        std::sort(all.begin(), all.end());
        QList<qint64> expected;
        for (std::size_t i = 0; i < all.size() && i < 30; ++i)
            expected << std::get<2>(all[i]);
        EXPECT_EQ(ids(db.call(QStringLiteral("search_custom_similar"), term(QString::fromUtf8(text)))), expected) << text;
    }
}

// A crowded dictionary: short headwords of few letters, many entries per headword, keys
// at every distance; letters with the palochka written in several ways and both cases of
// Cyrillic, ids falling while the headwords do not.
std::vector<Entry> crowdedEntries()
{
    std::vector<Entry> entries;
    const QStringList letters = {QStringLiteral("а"), QStringLiteral("Б"), QStringLiteral("в"), QStringLiteral("ӏ"),
                                 QStringLiteral("Ӏ"), QStringLiteral("1"), QStringLiteral("О"), QStringLiteral("о")};
    std::mt19937 random(5);
    qint64 id = 100000;
    for (int i = 0; i < 2500; ++i) {
        QString word;
        for (int n = std::uniform_int_distribution<int>(1, 7)(random); n > 0; --n)
            word += letters[std::uniform_int_distribution<int>(0, int(letters.size()) - 1)(random)];
        if (i % 400 == 0)
            word = QString(45, QChar(u'а')) + word; // longer than the keys whose deletions are stored
        entries.push_back({id -= 3, word});
    }
    return entries;
}

// The rows a procedure gave are the table's own rows of those ids, whole.
void expectWholeRows(DictionaryDatabase &db, const QVariantList &rows)
{
    QVariantList wanted;
    for (const QVariant &r : rows)
        wanted << r.toMap().value(QStringLiteral("id"));
    TableQuery query;
    query.table = QStringLiteral("custom_words");
    query.filters.push_back({TableFilter::Kind::In, QStringLiteral("id"), {}, wanted});
    QHash<qint64, QVariantMap> stored;
    for (const QVariant &r : db.select(query))
        stored.insert(r.toMap().value(QStringLiteral("id")).toLongLong(), r.toMap());
    for (const QVariant &r : rows)
        EXPECT_EQ(r.toMap(), stored.value(r.toMap().value(QStringLiteral("id")).toLongLong()));
}

// What a similar search of `text` gives by a check of every entry: the entries whose key
// is within the term's distance, nearest first and then in list order (`places`), at
// most kSimilarCap of them. `more` tells whether more were near.
QList<qint64> similarByEveryEntry(const std::vector<Entry> &entries, const QHash<qint64, qint64> &places, const QString &text, bool *more = nullptr)
{
    const QString t = searchTerm(cleanTerm(text));
    if (t.isEmpty())
        return {};
    const int limit = maxDistance(t);
    std::vector<std::tuple<int, qint64, qint64>> all; // distance, place in list order, id
    for (const Entry &e : entries) {
        const QString key = headwordKey(e.word);
        if (key.isEmpty())
            continue;
        const int distance = editDistance(t, key, limit);
        if (distance <= limit)
            all.emplace_back(distance, places.value(e.id), e.id);
    }
    std::sort(all.begin(), all.end());
    QList<qint64> expected;
    for (std::size_t i = 0; i < all.size() && i < std::size_t(kSimilarCap); ++i)
        expected << std::get<2>(all[i]);
    if (more)
        *more = all.size() > std::size_t(kSimilarCap);
    return expected;
}

TEST(SimilarSearchTest, ACrowdedDictionaryGivesWhatEveryEntryCheckedGives)
{
    DictionaryDatabase db(QDir(testing_support::dataDirectory()).filePath(QStringLiteral("crowded.sqlite")));
    const std::vector<Entry> entries = crowdedEntries();
    insertCustomWords(db, entries);
    const QHash<qint64, qint64> places = listPlaces(db);

    QStringList texts = {QString(), QStringLiteral(" "), QStringLiteral("..."), QStringLiteral(",-."), QStringLiteral("-"),
                         QStringLiteral("а"), QStringLiteral("Б"), QStringLiteral("ӏо"), QStringLiteral("Iо"), QStringLiteral("lО"),
                         QStringLiteral("1о"), QStringLiteral("АБВ"), QStringLiteral("абвӏо"), QStringLiteral("ОООООО"),
                         QStringLiteral("вввввввв"), QString(45, QChar(u'а')) + QStringLiteral("бв"), QStringLiteral("щщщщщ")};
    for (int i = 0; i < 60; ++i)
        texts << entries[std::size_t(i * 41)].word;
    int full = 0, partial = 0;
    for (const QString &text : texts) {
        bool more = false;
        const QList<qint64> expected = similarByEveryEntry(entries, places, text, &more);
        if (!searchTerm(cleanTerm(text)).isEmpty())
            (more ? full : partial) += 1;
        const QVariantList rows = db.call(QStringLiteral("search_custom_similar"), term(text));
        EXPECT_EQ(ids(rows), expected) << text.toStdString();
        expectWholeRows(db, rows);
    }
    // Both kinds were tried: terms with more near entries than a search returns, and fewer.
    EXPECT_GT(full, 5);
    EXPECT_GT(partial, 5);
}

// As the word search asks: a term's exact words, then its similar words, many of which
// the exact search read too: the similar words are what every entry checked gives, whole.
TEST(SimilarSearchTest, SimilarWordsAfterTheExactWordsOfTheTermAreTheSame)
{
    DictionaryDatabase db(QDir(testing_support::dataDirectory()).filePath(QStringLiteral("exact-then-similar.sqlite")));
    const std::vector<Entry> entries = crowdedEntries();
    insertCustomWords(db, entries);
    const QHash<qint64, qint64> places = listPlaces(db);
    int shared = 0;
    for (int i = 0; i < 80; ++i) {
        const QString text = i % 2 ? entries[std::size_t(i * 29)].word : entries[std::size_t(i * 29)].word.left(3);
        const QList<qint64> exact = ids(db.call(QStringLiteral("search_custom_word"), term(text)));
        const QVariantList rows = db.call(QStringLiteral("search_custom_similar"), term(text));
        EXPECT_EQ(ids(rows), similarByEveryEntry(entries, places, text)) << text.toStdString();
        expectWholeRows(db, rows);
        const QList<qint64> similar = ids(rows);
        shared += int(std::count_if(similar.cbegin(), similar.cend(), [&](qint64 id) { return exact.contains(id); }));
    }
    EXPECT_GT(shared, 100);
}

// A similar word whose row is gone (an index out of step with its table, as in a damaged
// file) is left out; the rows around it stay those of their own ids.
TEST(SimilarSearchTest, ASimilarWordWithoutItsRowIsLeftOut)
{
    const QString path = QDir(testing_support::dataDirectory()).filePath(QStringLiteral("row-gone.sqlite"));
    DictionaryDatabase db(path);
    insertCustomWords(db, {{1, QStringLiteral("говр")}, {2, QStringLiteral("гов")}, {5, QStringLiteral("говра")}, {4, QStringLiteral("ковр")}});
    EXPECT_EQ(ids(db.call(QStringLiteral("search_custom_similar"), term(QStringLiteral("говр")))), (QList<qint64>{1, 2, 5, 4}));
    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "DELETE FROM custom_words WHERE id = 2;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
    EXPECT_EQ(ids(db.call(QStringLiteral("search_custom_word"), term(QStringLiteral("говр")))), (QList<qint64>{1, 5}));
    const QVariantList rows = db.call(QStringLiteral("search_custom_similar"), term(QStringLiteral("говр")));
    EXPECT_EQ(ids(rows), (QList<qint64>{1, 5, 4}));
    expectWholeRows(db, rows);
}

// The similar words follow the rows: after this connection's own import, and after
// another connection (the importer, another program) committed one, even while this one
// held a snapshot taken before.
TEST(SimilarSearchTest, SimilarWordsFollowEveryCommit)
{
    const QString path = QDir(testing_support::dataDirectory()).filePath(QStringLiteral("similar-commits.sqlite"));
    DictionaryDatabase db(path);
    insertCustomWords(db, {{1, QStringLiteral("говр")}, {2, QStringLiteral("гов")}});
    auto similar = [&](const char *text) { return ids(db.call(QStringLiteral("search_custom_similar"), term(QString::fromUtf8(text)))); };
    EXPECT_EQ(similar("говр"), (QList<qint64>{1, 2}));

    // Written here: a new word, one gone, one changed.
    db.begin();
    db.insertRow(QStringLiteral("custom_words"), row({{"id", 3}, {"word", "ковр"}, {"translation", "x"}}));
    db.insertRow(QStringLiteral("custom_words"), row({{"id", 2}, {"word", "хьоза"}, {"translation", "x"}}));
    db.reindex();
    db.commit();
    EXPECT_EQ(similar("говр"), (QList<qint64>{1, 3}));
    EXPECT_EQ(similar("хьозо"), (QList<qint64>{2}));
    EXPECT_TRUE(db.holdsSnapshot());

    // Written by another connection while this one holds its snapshot.
    {
        DictionaryDatabase other(path);
        other.begin();
        other.insertRow(QStringLiteral("custom_words"), row({{"id", 4}, {"word", "говраш"}, {"translation", "x"}}));
        other.insertRow(QStringLiteral("custom_words"), row({{"id", 5}, {"word", "гаврш"}, {"translation", "x"}}));
        other.reindex();
        other.commit();
    }
    EXPECT_EQ(similar("говра"), (QList<qint64>{1, 4, 5, 3}));
    // And rolled back here: what the file holds is found, not what was written.
    db.begin();
    db.insertRow(QStringLiteral("custom_words"), row({{"id", 6}, {"word", "говри"}, {"translation", "x"}}));
    db.reindex();
    db.rollback();
    EXPECT_EQ(similar("говр"), (QList<qint64>{1, 3}));
}

// Translations on a crowded dictionary: the first kTranslationCap ids (ascending) whose
// translation, stripped of markup and folded, holds the term, as a check of every entry
// finds them. The translations are made of few letters, so most terms of three or more
// are in some of them, and of others that no translation holds at all (a letter, or a
// pair of letters, that no translation has) and of letters written in several ways.
TEST(TranslationSearchTest, ACrowdedDictionaryGivesWhatEveryEntryCheckedGives)
{
    DictionaryDatabase db(QDir(testing_support::dataDirectory()).filePath(QStringLiteral("crowded-translations.sqlite")));
    const QStringList letters = {QStringLiteral("а"), QStringLiteral("Б"), QStringLiteral("в"), QStringLiteral("Ӏ"),
                                 QStringLiteral("1"), QStringLiteral(" "), QStringLiteral("<b>"), QStringLiteral("</b>")};
    std::mt19937 random(9);
    std::vector<std::pair<qint64, QString>> entries; // id, translation
    db.begin();
    for (qint64 id = 1; id <= 1500; ++id) {
        QString translation;
        for (int n = std::uniform_int_distribution<int>(1, 12)(random); n > 0; --n)
            translation += letters[std::uniform_int_distribution<int>(0, int(letters.size()) - 1)(random)];
        if (id % 97 == 0)
            translation += QStringLiteral("гдеж"); // letters few translations hold
        entries.emplace_back(id, translation);
        db.insertRow(QStringLiteral("custom_words"), row({{"id", id}, {"word", QStringLiteral("w")}, {"translation", translation}}));
    }
    db.reindex();
    db.commit();

    QStringList texts = {QStringLiteral("абв"), QStringLiteral("ааа"), QStringLiteral("АБВӀ"), QStringLiteral("бв1а"),
                         QStringLiteral("а б"), QStringLiteral("гдеж"), QStringLiteral("агде"), QStringLiteral("где"),
                         QStringLiteral("вжа"), QStringLiteral("ввгд"), QStringLiteral("абщ"), QStringLiteral("щщщ"),
                         QStringLiteral("бдг"), QStringLiteral("<b>а")};
    for (int i = 0; i < 40; ++i) {
        const QString text = translationText(entries[std::size_t(i * 37)].second);
        texts << text.mid(std::min<qsizetype>(2, text.size() / 2), 4);
    }
    int found = 0, none = 0;
    for (const QString &text : texts) {
        const QString t = searchTerm(cleanTerm(text));
        QList<qint64> expected;
        for (const auto &[id, translation] : entries) {
            if (t.size() >= 3 && translationText(translation).contains(t) && expected.size() < kTranslationCap)
                expected << id;
        }
        if (t.size() < 3)
            continue; // shorter terms are read from the table of pieces itself
        (expected.isEmpty() ? none : found) += 1;
        EXPECT_EQ(ids(db.call(QStringLiteral("search_custom_translations"), term(text))), expected) << text.toStdString();
    }
    // Both kinds were tried: terms some translations hold, and terms none holds.
    EXPECT_GT(found, 10);
    EXPECT_GT(none, 4);
}

// Translation searches over texts with many distinct words holding one piece (more than
// a search reads through before it asks the trigram index), words longer than a term can
// be, characters of two units, words repeated in a text and pieces held by more rows
// than a search returns: every term gets the rows a check of every text gives, and the
// Russian-label search its candidates in their order.
TEST(TranslationSearchTest, EveryWayOfLookingGivesTheRowsOfAScan)
{
    DictionaryDatabase db(QDir(testing_support::dataDirectory()).filePath(QStringLiteral("translation-ways.sqlite")));
    std::mt19937 random(21);
    auto uniform = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
    const QStringList syllables = {QStringLiteral("ко"), QStringLiteral("ро"), QStringLiteral("ва"), QStringLiteral("ни"),
                                   QStringLiteral("ст"), QStringLiteral("ла"), QStringLiteral("ми"), QStringLiteral("ту"),
                                   QStringLiteral("жи"), QStringLiteral("бра"), QStringLiteral("ова"), QStringLiteral("Ӏа")};
    const QString pair = QString::fromUcs4(U"\U0001F600");
    const QString longWord = QStringLiteral("абвгдежзиклмнопрстуфхцчшщэюя").repeated(4); // longer than any term
    std::vector<std::pair<qint64, QString>> entries; // id, translation
    QSet<QString> wordsHoldingOva;
    db.begin();
    for (qint64 id = 1; id <= 3000; ++id) {
        QStringList words;
        for (int n = uniform(1, 5); n > 0; --n) {
            QString word;
            for (int s = uniform(1, 4); s > 0; --s)
                word += syllables[uniform(0, int(syllables.size()) - 1)];
            words << word;
        }
        if (id % 7 == 0)
            words << words.front();
        if (id % 11 == 0)
            words.last() += pair + QStringLiteral("ни");
        if (id % 13 == 0)
            words << longWord;
        if (id % 500 == 0)
            words << QStringLiteral("редкость");
        const QString translation = QStringLiteral("<i>сущ.</i> ") + words.join(id % 3 ? QStringLiteral(", ") : QStringLiteral(" "));
        for (const QString &piece : translationText(translation).split(u' ')) {
            if (piece.contains(QStringLiteral("ова")))
                wordsHoldingOva.insert(piece);
        }
        entries.emplace_back(id, translation);
        db.insertRow(QStringLiteral("tarkun_dozazo"), row({{"id", id}, {"word", "w"}, {"word1", "w"}, {"translate", translation}}));
    }
    db.reindex();
    db.commit();
    EXPECT_GT(wordsHoldingOva.size(), 1000) << "a piece of very many words";

    QStringList texts = {QStringLiteral("ова"), QStringLiteral("ОВА"), QStringLiteral("кова"), QStringLiteral("ростова"),
                         QStringLiteral("бракобра"), QStringLiteral("ова,"), QStringLiteral("ко, ро"), QStringLiteral("ко ро"),
                         QStringLiteral("сущ. ко"), QStringLiteral("сущ."), QStringLiteral("редкость"), QStringLiteral("едкос"),
                         QStringLiteral("КӀа"), QStringLiteral("к1ако"), QStringLiteral("ни") + pair, pair + QStringLiteral("ни"),
                         QStringLiteral("ва") + pair, longWord.mid(10, 64), longWord.mid(50, 64), longWord.mid(3, 80),
                         QStringLiteral("щэюяабв"), QStringLiteral("xyz"), QStringLiteral("абв гд")};
    for (int i = 0; i < 60; ++i) {
        const QString text = translationText(entries[std::size_t(i * 47)].second);
        texts << text.mid(uniform(0, int(text.size()) - 3), uniform(3, 9));
    }
    int capped = 0, none = 0;
    for (const QString &text : texts) {
        const QString t = searchTerm(cleanTerm(text));
        if (t.size() < 3)
            continue; // shorter terms are read from the table of pieces, tested above
        QList<qint64> holding, whole, partial;
        for (const auto &[id, translation] : entries) {
            const QString searchText = translationText(translation);
            if (!searchText.contains(t))
                continue;
            if (holding.size() < kTranslationCap)
                holding << id;
            if (whole.size() + partial.size() < kLabelCap * 10)
                (holdsWholeWord(searchText, t) ? whole : partial) << id;
        }
        capped += holding.size() == kTranslationCap;
        none += holding.isEmpty();
        EXPECT_EQ(ids(db.call(QStringLiteral("search_tarkun_translations"), term(text))), holding) << text.toStdString();
        const QList<qint64> candidates = (whole + partial).mid(0, kLabelCap);
        EXPECT_EQ(ids(db.call(QStringLiteral("search_by_russian_label"), {{QStringLiteral("label"), text}})), candidates) << text.toStdString();
    }
    EXPECT_GT(capped, 10);
    EXPECT_GT(none, 1);
}

// Rows read by a list of ids come whole and in the list's order, whatever the ids: of
// every length of number, negative, the smallest and largest there are.
TEST(RowsByIdsTest, EveryIdOfAListIsRead)
{
    DictionaryDatabase db(QDir(testing_support::dataDirectory()).filePath(QStringLiteral("ids.sqlite")));
    const QList<qint64> all = {std::numeric_limits<qint64>::min(), -1000000000000LL, -10, -9, -1, 0, 1, 9, 10, 99, 100,
                               123456789, 1000000000000LL, std::numeric_limits<qint64>::max()};
    std::vector<Entry> entries;
    for (qint64 id : all)
        entries.push_back({id, QStringLiteral("слово")});
    insertCustomWords(db, entries);
    // The translations of one letter are read by their ids, in ascending order.
    const QVariantList rows = db.call(QStringLiteral("search_custom_translations"), term(QStringLiteral("x")));
    EXPECT_EQ(ids(rows), all);
    expectWholeRows(db, rows);
    // Similar words are read by their ids in the order of the results (here list order:
    // the headword, then the id).
    EXPECT_EQ(ids(db.call(QStringLiteral("search_custom_similar"), term(QStringLiteral("слово")))), all);
}

// The keys beginning with a term are those whose bytes begin with the term's: a term
// ending in the last character before the surrogate range takes no key that goes on
// past it with a higher character instead.
TEST(ExactSearchTest, KeysBeginningWithTheTermAreThoseThatBeginWithIt)
{
    DictionaryDatabase db(QDir(testing_support::dataDirectory()).filePath(QStringLiteral("exact-bounds.sqlite")));
    const QString stem = QStringLiteral("аб");
    insertCustomWords(db, {{1, stem + QChar(0xD7FF)},
                           {2, stem + QChar(0xE000)},
                           {3, stem + QChar(0xD7FF) + QStringLiteral("в")},
                           {4, stem + QChar(0xFFFD)},
                           {5, QStringLiteral("в") + stem + QChar(0xD7FF)},
                           {6, QStringLiteral("в") + stem + QChar(0xE000)},
                           {7, stem + QString::fromUtf8("\xF0\x9F\x98\x80")},
                           {8, stem + QString::fromUtf8("\xF0\x9F\x98\x81")}});
    EXPECT_EQ(ids(db.call(QStringLiteral("search_custom_word"), term(stem + QChar(0xD7FF)))), (QList<qint64>{1, 3, 5}));
    EXPECT_EQ(ids(db.call(QStringLiteral("search_custom_word"), term(stem + QChar(0xE000)))), (QList<qint64>{2, 6}));
    EXPECT_EQ(ids(db.call(QStringLiteral("search_custom_word"), term(stem + QString::fromUtf8("\xF0\x9F\x98\x80")))), (QList<qint64>{7}));
    EXPECT_EQ(ids(db.call(QStringLiteral("search_custom_word"), term(stem))), (QList<qint64>{1, 3, 2, 4, 7, 8, 5, 6}));
}

// What an exact search of `text` gives by a check of every entry: keys equal to the term
// in list order (`places`), then the keys beginning with it (by key, then list order),
// then the keys holding it further in (by what follows the term there, then id).
// `capped` tells whether more entries than a search returns hold the term.
QList<qint64> exactByEveryEntry(const std::vector<Entry> &entries, const QHash<qint64, qint64> &places, const QString &text, bool *capped = nullptr)
{
    const QString t = searchTerm(cleanTerm(text));
    if (t.isEmpty())
        return {};
    // (key in the database's order of texts (its UTF-8 bytes), place in list order, id).
    std::vector<std::tuple<QByteArray, qint64, qint64>> starting;
    std::vector<std::pair<QByteArray, qint64>> inner; // (what follows from the term on, id)
    for (const Entry &e : entries) {
        const QString key = headwordKey(e.word);
        if (key.startsWith(t)) {
            starting.emplace_back(key.toUtf8(), places.value(e.id), e.id);
            continue;
        }
        QByteArray first;
        for (qsizetype at = 1; at < key.size() && at <= 64; ++at) {
            const QByteArray rest = key.mid(at).toUtf8();
            if (key.mid(at).startsWith(t) && (first.isEmpty() || rest < first))
                first = rest;
        }
        if (!first.isEmpty())
            inner.emplace_back(first, e.id);
    }
    std::sort(starting.begin(), starting.end());
    std::sort(inner.begin(), inner.end());
    QList<qint64> expected;
    for (const auto &s : starting)
        expected << std::get<2>(s);
    for (const auto &i : inner)
        expected << i.second;
    if (capped)
        *capped = expected.size() > kExactCap;
    return expected.mid(0, kExactCap);
}

// The terms the exact search is tried with on the crowded dictionary: blanks, letters
// written in several ways, long keys, headwords of the entries and pieces of them.
QStringList crowdedExactTexts(const std::vector<Entry> &entries)
{
    QStringList texts = {QString(), QStringLiteral(" "), QStringLiteral("а"), QStringLiteral("Б"), QStringLiteral("ӏо"),
                         QStringLiteral("Iо"), QStringLiteral("АБВ"), QStringLiteral("абвӏо"), QStringLiteral("ОООООО"),
                         QString(44, QChar(u'а')), QString(45, QChar(u'а')) + QStringLiteral("б"), QStringLiteral("щщщщщ")};
    for (int i = 0; i < 80; ++i)
        texts << entries[std::size_t(i * 31)].word;
    for (int i = 0; i < 20; ++i)
        texts << entries[std::size_t(i * 97 + 5)].word.mid(1, 3);
    return texts;
}

// Every text's exact search gives the entries and the whole stored rows a check of every
// entry gives; both kinds of term were tried (found in more entries than a search
// returns, and in fewer).
void expectExactAsEveryEntryChecked(DictionaryDatabase &db, const std::vector<Entry> &entries, const QStringList &texts)
{
    const QHash<qint64, qint64> places = listPlaces(db);
    int capped = 0, few = 0;
    for (const QString &text : texts) {
        bool more = false;
        const QList<qint64> expected = exactByEveryEntry(entries, places, text, &more);
        if (!searchTerm(cleanTerm(text)).isEmpty())
            (more ? capped : few) += 1;
        const QVariantList rows = db.call(QStringLiteral("search_custom_word"), term(text));
        EXPECT_EQ(ids(rows), expected) << text.toStdString();
        expectWholeRows(db, rows);
    }
    EXPECT_GT(capped, 5);
    EXPECT_GT(few, 5);
}

TEST(ExactSearchTest, ACrowdedDictionaryGivesWhatEveryEntryCheckedGives)
{
    DictionaryDatabase db(QDir(testing_support::dataDirectory()).filePath(QStringLiteral("crowded-exact.sqlite")));
    const std::vector<Entry> entries = crowdedEntries();
    insertCustomWords(db, entries);
    expectExactAsEveryEntryChecked(db, entries, crowdedExactTexts(entries));
}

// After the editors' words are written again (headwords and translations changed, rows
// added), the exact search reads the rows as they are now: no entry is found by its old
// headword or comes with its old translation, and the keys holding a term further in are
// those of the new headwords.
TEST(ExactSearchTest, AfterWritesTheRowsAreFoundAsTheyAreNow)
{
    DictionaryDatabase db(QDir(testing_support::dataDirectory()).filePath(QStringLiteral("crowded-exact-writes.sqlite")));
    std::vector<Entry> entries = crowdedEntries();
    insertCustomWords(db, entries);
    const QStringList texts = crowdedExactTexts(entries);
    ASSERT_FALSE(db.call(QStringLiteral("search_custom_word"), term(texts[20])).isEmpty());

    // Every third entry gets another headword (an inner piece of its old one moved to its
    // start, or its letters reversed) and every entry written a new translation.
    std::mt19937 random(11);
    db.begin();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Entry &e = entries[i];
        if (i % 3 == 0) {
            QString word = e.word;
            std::reverse(word.begin(), word.end());
            e.word = i % 2 ? word : word.mid(1) + e.word.left(1);
        }
        const QString translation = QStringLiteral("перевод %1").arg(std::uniform_int_distribution<int>(0, 999)(random));
        if (i % 3 == 0 || i % 5 == 0)
            db.insertRow(QStringLiteral("custom_words"), row({{"id", e.id}, {"word", e.word}, {"translation", translation}}));
    }
    // Of some headwords, every entry holding it further in gets a headword of other
    // letters, so those keys are held inside no other key any more.
    const QStringList other = {QStringLiteral("г"), QStringLiteral("д"), QStringLiteral("е"), QStringLiteral("ж"), QStringLiteral("з")};
    for (int t = 12; t < 40; t += 3) {
        const QString key = headwordKey(texts[t]);
        for (Entry &e : entries) {
            const QString held = headwordKey(e.word);
            if (held.indexOf(key, 1) > 0 && !held.startsWith(key)) {
                e.word = QStringLiteral("ж");
                for (qint64 n = e.id; n > 0; n /= 5)
                    e.word += other[n % 5];
                db.insertRow(QStringLiteral("custom_words"), row({{"id", e.id}, {"word", e.word}, {"translation", "другое"}}));
            }
        }
    }
    for (qint64 id = 1; id <= 300; ++id) {
        entries.push_back({id, entries[std::size_t(id * 7)].word + QStringLiteral("в")});
        db.insertRow(QStringLiteral("custom_words"), row({{"id", id}, {"word", entries.back().word}, {"translation", "новое"}}));
    }
    db.reindex();
    db.commit();
    expectExactAsEveryEntryChecked(db, entries, texts + crowdedExactTexts(entries));
}

} // namespace
