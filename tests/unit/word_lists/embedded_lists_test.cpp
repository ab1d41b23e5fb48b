// The list holders over the embedded database: real queries on a small dictionary.
#include "tests/support/embedded_dictionary_fixture.h"
#include "lib/dictionnaries/proverbs_dozazo/bloc/proverb_bloc.h"
#include "lib/dictionnaries/tarkun_dozazo/custom_word_bloc.h"
#include "lib/dictionnaries/tarkun_dozazo/tarkun_bloc.h"

#include <gtest/gtest.h>

namespace {

using Row = std::pair<QString, QVariantMap>;

// A delay that finishes at once, so the blocs' waits between fetches take no time.
QCoro::Task<> noDelay(std::chrono::milliseconds) { co_return; }

class EmbeddedLists : public ::testing::Test {
protected:
    // One database serves every test in the suite. The two word groups use ids 1–70 and 100–159,
    // so no id repeats.
    static void SetUpTestSuite()
    {
        std::vector<Row> rows;
        // 130 first-dictionary words, ordered by "word1": 70 under "Ӏ", 60 under "Д".
        for (int i = 0; i < 70; ++i) {
            // The number is zero-padded to three digits, e.g. 7 gives "Ӏа007", so text order
            // matches numeric order.
            const QString w = QStringLiteral("Ӏа%1").arg(i, 3, 10, QLatin1Char('0'));
            rows.push_back({"tarkun_dozazo", {{"id", i + 1}, {"word", w}, {"word1", w}, {"translate", "т"}}});
        }
        for (int i = 0; i < 60; ++i) {
            const QString w = QStringLiteral("Да%1").arg(i, 3, 10, QLatin1Char('0'));
            rows.push_back({"tarkun_dozazo", {{"id", 100 + i}, {"word", w}, {"word1", w}, {"translate", "т"}}});
        }
        rows.push_back({"kicanash", {{"id", 1}, {"kic", "Ӏилма дуккха"}, {"translation_ru", "р"}}});
        rows.push_back({"kicanash", {{"id", 2}, {"kic", "Дика ду"}, {"translation_ru", "р"}}});
        rows.push_back({"kicanash", {{"id", 3}, {"kic", "дош"}, {"translation_ru", "р"}}});
        rows.push_back({"custom_words", {{"id", 1}, {"word", "кор"}, {"translation", "окно"}}});
        useEmbeddedDictionary("lists.sqlite", rows);
    }
    // Removes the client the embedded dictionary installed, so later suites start without it.
    static void TearDownTestSuite() { supabase::SupabaseClient::install(nullptr); }

    // Waits until the bloc has no handler running, so its state is final before it is read.
    template<typename Bloc>
    static void settle(Bloc &bloc)
    {
        ASSERT_TRUE(testing_support::waitUntil([&] { return bloc.runningHandlers() == 0; }));
    }
};

// The first fetch gives 60 rows, and the second adds the other 70 with hasReachedMax still false.
// Only a third fetch, which adds nothing, sets hasReachedMax.
TEST_F(EmbeddedLists, WholeListPagesInOrderUntilTheEnd)
{
    TarkunWordBloc bloc(TarkunWordBloc::supabaseSource(), noDelay);
    bloc.add(tarkun::WordFetch{});
    settle(bloc);
    const auto *first = std::get_if<tarkun::WordSuccess>(&bloc.state());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->items.size(), 60u);
    bloc.add(tarkun::WordFetch{});
    settle(bloc);
    const auto *second = std::get_if<tarkun::WordSuccess>(&bloc.state());
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->items.size(), 130u);
    EXPECT_FALSE(second->hasReachedMax);
    // 130 distinct ids across 130 rows shows the two pages did not overlap.
    QSet<qint64> ids;
    for (const auto &w : second->items)
        ids.insert(w->id());
    EXPECT_EQ(ids.size(), 130) << "no row twice across pages";
    bloc.add(tarkun::WordFetch{});
    settle(bloc);
    const auto *last = std::get_if<tarkun::WordSuccess>(&bloc.state());
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->hasReachedMax);
    EXPECT_EQ(last->items.size(), 130u);
}

TEST_F(EmbeddedLists, LowerCaseLetterMatchesCapitalHeadwords)
{
    // Each letter must find its whole group in a single load, and hasReachedMax must already be
    // set.
    const struct {
        QString letter;
        std::size_t count;
    } cases[] = {
        {QStringLiteral("ӏ"), 70}, // small palochka against "Ӏ"
        {QStringLiteral("Ӏ"), 70},
        {QStringLiteral("д"), 60},
    };
    for (const auto &c : cases) {
        TarkunWordBloc bloc(TarkunWordBloc::supabaseSource(), noDelay);
        bloc.add(tarkun::WordFetchByLetter{c.letter});
        settle(bloc);
        const auto *shown = std::get_if<tarkun::WordByLetterSuccess>(&bloc.state());
        ASSERT_NE(shown, nullptr) << c.letter.toStdString();
        EXPECT_EQ(shown->items.size(), c.count) << c.letter.toStdString();
        EXPECT_TRUE(shown->hasReachedMax) << c.letter.toStdString();
        EXPECT_EQ(shown->letter, c.letter);
    }

    // Proverbs match by first letter regardless of case: "ӏ" finds the one starting with "Ӏ", and
    // "Д" finds both "Дика ду" and "дош".
    ProverbBloc proverbs(ProverbBloc::supabaseSource(), noDelay);
    proverbs.add(proverbs::ProverbFetchByLetter{QStringLiteral("ӏ")});
    settle(proverbs);
    const auto *shown = std::get_if<proverbs::ProverbsByLetterSuccess>(&proverbs.state());
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->items.size(), 1u);
    EXPECT_EQ(shown->items[0]->kic(), "Ӏилма дуккха");
    proverbs.add(proverbs::ProverbFetchByLetter{QStringLiteral("Д")});
    settle(proverbs);
    shown = std::get_if<proverbs::ProverbsByLetterSuccess>(&proverbs.state());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->items.size(), 2u);
}

// Loading ends in the CustomWordLoaded state, and customWords() holds the one stored row.
TEST_F(EmbeddedLists, CustomWordsLoad)
{
    CustomWordBloc bloc;
    bloc.add(LoadCustomWords{});
    settle(bloc);
    EXPECT_NE(dynamic_cast<const CustomWordLoaded *>(bloc.state().get()), nullptr);
    ASSERT_EQ(bloc.customWords().size(), 1u);
    EXPECT_EQ(bloc.customWords()[0]->word(), "кор");
}

} // namespace
