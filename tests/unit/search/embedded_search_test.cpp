// The whole search over the embedded database: the real queries, a small dictionary.
#include "tests/support/embedded_dictionary_fixture.h"
#include "lib/dictionnaries/tarkun_dozazo/search_bloc.h"

#include <gtest/gtest.h>

namespace {

using Row = std::pair<QString, QVariantMap>;

// Each test runs a whole SearchWordBloc search over one dictionary that is filled once for the
// suite from the rows below.
class EmbeddedSearch : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Each row is a table name with its columns; id 5 is used in both dunhaver_dozazo and
        // custom_words, and only row 1 carries markup in word1 and translate.
        const std::vector<Row> rows = {
            {"tarkun_dozazo", {{"id", 1}, {"word", "Дом"}, {"word1", "<b>дом</b>^"}, {"translate", "<i>жилище</i>"}}},
            {"tarkun_dozazo", {{"id", 2}, {"word", "домаш"}, {"word1", "домаш"}, {"translate", "маленький дом"}}},
            {"tarkun_dozazo", {{"id", 3}, {"word", "цӀа"}, {"word1", "цӀа"}, {"translate", "дом, жилище"}}},
            {"tarkun_dozazo", {{"id", 4}, {"word", "дым"}, {"word1", "дым"}, {"translate", "копоть"}}},
            {"dunhaver_dozazo", {{"id", 5}, {"word", "яккха"}, {"translation", "большой"}}},
            {"dunhaver_dozazo", {{"id", 6}, {"word", "ков"}, {"translation", "ворота"}}},
            {"custom_words", {{"id", 5}, {"word", "кор"}, {"translation", "окно"}}},
            {"quran_verses", {{"id", 1}, {"sura", 1}, {"verse", 1}, {"reference", "1:1"}, {"text", "цӀа дом"}}},
        };
        useEmbeddedDictionary("search.sqlite", rows);
    }
    static void TearDownTestSuite() { supabase::SupabaseClient::install(nullptr); }

    // Returns the success state once no handler runs; any other end state gives an empty default
    // result, so the checks fail on empty lists instead of dereferencing null.
    SearchWordSuccess search(const QString &query)
    {
        translation::WebTranslationSettings settings;
        // The translator only gets a loopback base URL, so any request it sent would stay on this
        // machine.
        settings.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:9"));
        SearchWordBloc bloc(makeSupabaseSearchQueries(), std::make_shared<translation::WebTranslationClient>(settings));
        bloc.add(SearchWord{query});
        EXPECT_TRUE(testing_support::waitUntil([&] { return bloc.runningHandlers() == 0; }));
        const auto *success = std::get_if<SearchWordSuccess>(&bloc.state());
        return success ? *success : SearchWordSuccess{};
    }

    static QStringList words(const WordList &list)
    {
        QStringList out;
        for (const auto &w : list)
            out << w->word();
        return out;
    }
};

// "Дом" equals the query ignoring case, so it leads and the verse is asked; "цӀа" is found through
// its translation, "домаш" is left out of the translation hits because it is an exact word, and
// "дым" is one letter away.
TEST_F(EmbeddedSearch, ExactHitIsFirstWithItsVerses)
{
    const SearchWordSuccess result = search("дом");
    ASSERT_FALSE(result.words.empty());
    EXPECT_EQ(result.words.front()->word(), "Дом");
    EXPECT_TRUE(words(result.words).contains("домаш"));
    EXPECT_EQ(result.verses, (std::vector<Verse>{Verse{"цӀа дом", "1:1"}}));
    EXPECT_TRUE(words(result.wordsInTranslations).contains("цӀа"));
    EXPECT_FALSE(words(result.wordsInTranslations).contains("домаш")) << "already among the exact words";
    EXPECT_TRUE(words(result.similarWords).contains("дым"));
    EXPECT_FALSE(words(result.similarWords).contains("Дом"));
    EXPECT_EQ(result.query, "дом");
}

// "жилище" appears only in the translations of rows 1 and 3, so no headword matches and the verse
// look-up is skipped.
TEST_F(EmbeddedSearch, TranslationOnlyHitHasNoWordsNorVerses)
{
    const SearchWordSuccess result = search("жилище");
    EXPECT_TRUE(result.words.empty());
    EXPECT_TRUE(result.verses.empty());
    EXPECT_EQ(words(result.wordsInTranslations), (QStringList{"Дом", "цӀа"}));
}

TEST_F(EmbeddedSearch, SharedIdOfTwoSourcesKeepsBoth)
{
    // The second dictionary's 5 is "яккха", the custom word 5 is "кор".
    const SearchWordSuccess result = search("кор");
    EXPECT_EQ(words(result.words), QStringList{"кор"});
    EXPECT_TRUE(words(result.similarWords).contains("ков"));
}

// "йаккха" finds no headword as typed, so the second spelling "яккха" is searched, while the
// result keeps the typed query.
TEST_F(EmbeddedSearch, LetterPairFallbackFindsTheOtherSpelling)
{
    const SearchWordSuccess result = search("йаккха");
    EXPECT_EQ(words(result.words), QStringList{"яккха"});
    EXPECT_EQ(result.query, "йаккха");
}

} // namespace
