// The same queries on the embedded database through the "local:" address.
#include "lib/core/repositories/supabase_queries.h"
#include "packages/supabase/supabase_client.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace {

// Each test gets a client on the embedded database through a "local:" address; TearDown installs
// nullptr so no client outlives the test.
class LocalTransportTest : public ::testing::Test {
protected:
    void SetUp() override { client = supabase::SupabaseClient::initialize(QStringLiteral("local:local-test.sqlite"), QStringLiteral("anon")); }
    void TearDown() override { supabase::SupabaseClient::install(nullptr); }
    supabase::SupabaseClient *client = nullptr;
};

TEST_F(LocalTransportTest, PagesOfTheSeededDictionaryFollowEachOther)
{
    // Confirms that the "local:" prefix selected the embedded transport.
    EXPECT_TRUE(client->isLocal());
    // The arguments are an offset and a count, so the two reads cover rows 0–29 and 30–59.
    const auto first = testing_support::run(SupabaseQueries::getTarkunWords(0, 30));
    const auto second = testing_support::run(SupabaseQueries::getTarkunWords(30, 30));
    ASSERT_EQ(first.size(), 30);
    ASSERT_EQ(second.size(), 30);
    // The two pages are the one page of both, in the list's order (a collation's, tested
    // with the database).
    const auto both = testing_support::run(SupabaseQueries::getTarkunWords(0, 60));
    QList<qint64> paged, whole;
    for (const auto &w : first + second)
        paged << w->id();
    for (const auto &w : both)
        whole << w->id();
    // The paged ids must equal one 60-row read, so paging neither skips nor repeats rows.
    EXPECT_EQ(paged, whole);
    // Checks the page boundary directly: the last entry of the first page is not repeated as the
    // first of the second.
    EXPECT_NE(first.back()->id(), second.front()->id());
}

TEST_F(LocalTransportTest, SearchesAndLetterReadsRunOnTheEmbeddedDatabase)
{
    // An upper-case term finds the lower-case word, so the exact search ignores case on this
    // database.
    const auto exact = testing_support::run(SupabaseQueries::searchTarkunWord(QStringLiteral("ВАША")));
    ASSERT_FALSE(exact.isEmpty());
    EXPECT_EQ(exact[0]->word(), QStringLiteral("ваша"));

    // A misspelled term must return the closer spelling as the first result.
    const auto similar = testing_support::run(SupabaseQueries::searchDunhaverSimilarWords(QStringLiteral("баркала")));
    ASSERT_FALSE(similar.isEmpty());
    EXPECT_EQ(similar[0]->word(), QStringLiteral("баркалла"));

    // The letter read uses the small palochka; every result's word1, lower-cased, must start with
    // it.
    const auto byLetter = testing_support::run(SupabaseQueries::getTarkunWordsByLetter(QString::fromUtf8("ӏ"), 0));
    ASSERT_FALSE(byLetter.isEmpty());
    for (const auto &w : byLetter)
        EXPECT_TRUE(w->word1().toLower().startsWith(QString::fromUtf8("ӏ"))) << qPrintable(w->word1());

    // Saved ids are passed as strings; the id of the exact hit must come back as one entry marked
    // saved.
    const auto saved = testing_support::run(SupabaseQueries::getTarkunSavedWords({QString::number(exact[0]->id())}));
    ASSERT_EQ(saved.size(), 1);
    EXPECT_TRUE(saved[0]->isSaved());

    const auto candidates = testing_support::run(SupabaseQueries::searchCandidates({{QStringLiteral("собака"), 0.9, std::nullopt}}));
    ASSERT_FALSE(candidates.isEmpty());
    EXPECT_EQ(candidates[0].che, QString::fromUtf8("жӀаьла"));
}

// For each procedure, rpc answers a list of maps and rpcRows a table; the table converted with
// toMaps must equal the maps, in the same order.
TEST_F(LocalTransportTest, RowsHandedOverAsOneTableAreTheRowsOfTheMapsInTheirOrder)
{
    struct Case {
        const char *procedure;
        const char *argument;
        const char *value;
    } cases[] = {
        {"search_tarkun_word", "search_term", "ваша"}, {"search_dunhaver_word", "search_term", "да"},
        {"search_custom_word", "search_term", "а"}, {"search_tarkun_translations", "search_term", "брат"},
        {"search_dunhaver_translations", "search_term", "со"}, {"search_tarkun_similar", "search_term", "баркала"},
        {"search_dunhaver_similar", "search_term", "баркала"}, {"search_quran", "search_term", "хвала"},
        {"search_by_russian_label", "label", "собака"}, {"search_custom_similar", "search_term", ""},
    };
    int nonEmpty = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.procedure);
        const QVariantMap params{{QString::fromLatin1(c.argument), QString::fromUtf8(c.value)}};
        const QVariant maps = testing_support::run(client->rpc(QString::fromLatin1(c.procedure), params));
        const supabase::Rows rows = testing_support::run(client->rpcRows(QString::fromLatin1(c.procedure), params));
        EXPECT_EQ(QVariant(rows.toMaps()), maps);
        EXPECT_EQ(rows.size(), maps.toList().size());
        nonEmpty += rows.isEmpty() ? 0 : 1;
    }
    // At least eight of the ten procedures must return rows, so the comparison is not just between
    // empty lists; the empty search_custom_similar term may return none.
    EXPECT_GE(nonEmpty, 8);

    auto page = client->from(QStringLiteral("dunhaver_dozazo"));
    // range(5, 24) includes both ends, so 20 rows are expected below.
    page.select(QStringLiteral("id, word, translation, example, plural, pronunciation")).order(QStringLiteral("word")).range(5, 24);
    const QVariantList pageMaps = testing_support::run(page.execute());
    const supabase::Rows pageRows = testing_support::run(page.executeRows());
    ASSERT_EQ(pageRows.size(), 20);
    // The columns come back in the order they were selected.
    EXPECT_EQ(pageRows.columns(), (QStringList{"id", "word", "translation", "example", "plural", "pronunciation"}));
    EXPECT_EQ(pageRows.toMaps(), pageMaps);
}

TEST_F(LocalTransportTest, DatabaseRefusalsArriveAsClientFailures)
{
    QVariantMap params{{QStringLiteral("search_term"), QStringLiteral("x")}};
    // An unknown procedure or table fails with SupabaseException in both the map form and the
    // table form.
    EXPECT_THROW(testing_support::run(client->rpc(QStringLiteral("search_nothing"), params)), supabase::SupabaseException);
    EXPECT_THROW(testing_support::run(client->rpcRows(QStringLiteral("search_nothing"), params)), supabase::SupabaseException);
    auto query = client->from(QStringLiteral("no_such_table"));
    EXPECT_THROW(testing_support::run(query.execute()), supabase::SupabaseException);
    EXPECT_THROW(testing_support::run(query.executeRows()), supabase::SupabaseException);
}

} // namespace
