// SupabaseQueries on a recording transport: what each operation asks for and how it
// turns the answers into entries.
#include "lib/core/repositories/supabase_queries.h"
#include "packages/supabase/supabase_client.h"
#include "lib/models/favourites_lookup.h"
#include "lib/models/row_values.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using backend::dictionary::TableFilter;
using supabase::TableQuery;

namespace {

// A fake transport that records every select query and rpc call. It answers selects with rows, and
// rpc calls with the answers entry keyed by the call's argument, or with rows when there is none.
class RecordingTransport : public supabase::Transport {
public:
    QCoro::Task<QVariantList> select(TableQuery query) override
    {
        selects.push_back(query);
        co_return rows;
    }
    QCoro::Task<QVariant> rpc(QString name, QVariantMap params) override
    {
        calls.append(qMakePair(name, params));
        // The label argument is checked first, then search_term; a call with neither gets an empty
        // key.
        const QString key = params.value(QStringLiteral("label"), params.value(QStringLiteral("search_term"))).toString();
        co_return answers.contains(key) ? QVariant(answers.value(key)) : QVariant(rows);
    }
    std::vector<TableQuery> selects;
    QList<QPair<QString, QVariantMap>> calls;
    QVariantList rows;
    QMap<QString, QVariantList> answers; // by argument
};

class SupabaseQueriesTest : public ::testing::Test {
protected:
    // A client built over the shared transport is installed so SupabaseQueries talks to the
    // recorder; the fixture keeps its own pointer to inspect the calls.
    void SetUp() override
    {
        transport = std::make_shared<RecordingTransport>();
        supabase::SupabaseClient::install(std::make_unique<supabase::SupabaseClient>(transport));
    }
    void TearDown() override
    {
        supabase::SupabaseClient::install(nullptr);
        // The favourites lookup is also reset, since some tests set one that would otherwise mark
        // entries saved in later tests.
        models::setFavouritesLookup({});
    }
    // Returns the search_term argument of call i.
    QString sentTerm(int i = 0) const { return transport->calls.at(i).second.value(QStringLiteral("search_term")).toString(); }
    std::shared_ptr<RecordingTransport> transport;
};

TEST_F(SupabaseQueriesTest, EachSearchSendsItsPreparedTerm)
{
    using Search = std::function<void(QString)>;
    // The term mixes case, a small palochka, a hyphen and a final period, which each procedure
    // prepares in its own way: the tarkun exact search lower-cases and turns the small palochka
    // into the capital one; the dunhaver exact search turns only the palochka to capital; the
    // similar searches drop the hyphen; Quran search only trims white space.
    const QString hyphenated = QString::fromUtf8("Кӏа-ду.");
    struct Case {
        const char *procedure;
        Search search;
        QString term;
        QString expected;
    } cases[] = {
        {"search_tarkun_word", [](QString t) { testing_support::run(SupabaseQueries::searchTarkunWord(t)); }, hyphenated, QString::fromUtf8("кӀа-ду")},
        {"search_dunhaver_word", [](QString t) { testing_support::run(SupabaseQueries::searchDunhaverWord(t)); }, hyphenated, QString::fromUtf8("КӀа-ду")},
        {"search_custom_word", [](QString t) { testing_support::run(SupabaseQueries::searchCustomWord(t)); }, hyphenated, QString::fromUtf8("Кӏа-ду")},
        {"search_tarkun_translations", [](QString t) { testing_support::run(SupabaseQueries::searchTarkunWordBetweenTranslations(t)); }, hyphenated, hyphenated},
        {"search_dunhaver_translations", [](QString t) { testing_support::run(SupabaseQueries::searchDunhaverWordBetweenTranslations(t)); }, hyphenated, QString::fromUtf8("Кӏа-ду")},
        {"search_custom_translations", [](QString t) { testing_support::run(SupabaseQueries::searchCustomWordBetweenTranslations(t)); }, hyphenated, QString::fromUtf8("Кӏа-ду")},
        {"search_tarkun_similar", [](QString t) { testing_support::run(SupabaseQueries::searchTarkunSimilarWords(t)); }, hyphenated, QString::fromUtf8("Кӏаду.")},
        {"search_dunhaver_similar", [](QString t) { testing_support::run(SupabaseQueries::searchDunhaverSimilarWords(t)); }, hyphenated, QString::fromUtf8("Кӏаду")},
        {"search_custom_similar", [](QString t) { testing_support::run(SupabaseQueries::searchCustomSimilarWords(t)); }, hyphenated, QString::fromUtf8("Кӏаду")},
        {"search_quran", [](QString t) { testing_support::run(SupabaseQueries::searchQuranicVerses(t)); }, QString::fromUtf8("  Кӏа-ду. \n"), hyphenated},
        // Without a hyphen the exact searches keep the case and the small palochka.
        {"search_tarkun_word", [](QString t) { testing_support::run(SupabaseQueries::searchTarkunWord(t)); }, QString::fromUtf8("Кӏа, ду."), QString::fromUtf8("Кӏа ду")},
        {"search_dunhaver_word", [](QString t) { testing_support::run(SupabaseQueries::searchDunhaverWord(t)); }, QString::fromUtf8("кӏа"), QString::fromUtf8("кӏа")},
        {"search_dunhaver_word", [](QString t) { testing_support::run(SupabaseQueries::searchDunhaverWord(t)); }, QString::fromUtf8("-кӏа"), QString::fromUtf8("-кӀа")},
    };
    // Calls are cleared for each case so exactly one call is checked.
    for (const Case &c : cases) {
        transport->calls.clear();
        c.search(c.term);
        ASSERT_EQ(transport->calls.size(), 1);
        EXPECT_EQ(transport->calls[0].first, QLatin1String(c.procedure));
        // Every search sends search_term as its only argument.
        EXPECT_EQ(transport->calls[0].second.keys(), QStringList{QStringLiteral("search_term")});
        EXPECT_EQ(sentTerm(), c.expected) << c.procedure << " " << qPrintable(c.term);
    }
}

TEST_F(SupabaseQueriesTest, PageAndLetterReadsAskForTheirColumnsOrderAndRows)
{
    const QString tarkun = QStringLiteral("id, word, word1, translate, translate1");
    const QString dunhaver = QStringLiteral("id, word, translation, example, plural, pronunciation");
    const QString proverbs = QStringLiteral("id, kic, translation_ru, translation_fr, translation_en");
    // An empty filterColumn means no filter is expected; ranges are inclusive pairs. For example,
    // getTarkunWords(60, 100) must ask for rows 60 to 159, and getProverbs(40) for rows 40 to 79.
    struct Case {
        std::function<void()> read;
        QString table, columns, filterColumn, pattern, orderColumn;
        std::optional<std::pair<qint64, qint64>> range;
    } cases[] = {
        {[] { testing_support::run(SupabaseQueries::getTarkunWords(60, 100)); }, "tarkun_dozazo", tarkun, {}, {}, "word1", std::make_pair(60, 159)},
        {[] { testing_support::run(SupabaseQueries::getProverbs(40)); }, "kicanash", proverbs, {}, {}, "kic", std::make_pair(40, 79)},
        {[] { testing_support::run(SupabaseQueries::getProverbsByLetter("Б", 80)); }, "kicanash", "*", "kic", "Б%", "kic", std::make_pair(80, 159)},
        {[] { testing_support::run(SupabaseQueries::getExpressions(0)); }, "orlevant_alarsh", "*", {}, {}, "word", std::make_pair(0, 79)},
        {[] { testing_support::run(SupabaseQueries::getExpressionsByLetter("д", 80)); }, "orlevant_alarsh", "*", "word", "д%", "word", std::make_pair(80, 159)},
        {[] { testing_support::run(SupabaseQueries::getCustomWords()); }, "custom_words", "id, word, translation", {}, {}, "word", std::nullopt},
        {[] { testing_support::run(SupabaseQueries::getTarkunWordsByLetter(QString::fromUtf8("ӏ"), 100)); }, "tarkun_dozazo", tarkun, "word1", QString::fromUtf8("ӏ%"), "word1", std::make_pair(100, 199)},
        {[] { testing_support::run(SupabaseQueries::getDunhaverWords(0, 30)); }, "dunhaver_dozazo", dunhaver, {}, {}, "word", std::make_pair(0, 29)},
        {[] { testing_support::run(SupabaseQueries::getDunhaverWordsByLetter("А", 0)); }, "dunhaver_dozazo", dunhaver, "word", "А%", "word", std::make_pair(0, 99)},
    };
    for (const Case &c : cases) {
        transport->selects.clear();
        c.read();
        ASSERT_EQ(transport->selects.size(), 1u);
        const TableQuery &q = transport->selects[0];
        SCOPED_TRACE(qPrintable(c.table));
        EXPECT_EQ(q.table, c.table);
        EXPECT_EQ(q.columns, c.columns);
        if (c.filterColumn.isEmpty()) {
            EXPECT_TRUE(q.filters.empty());
        } else {
            ASSERT_EQ(q.filters.size(), 1u);
            // Letter reads use an ILike filter whose pattern is the letter followed by "%", so
            // they match words that start with it.
            EXPECT_EQ(q.filters[0].kind, TableFilter::Kind::ILike);
            EXPECT_EQ(q.filters[0].column, c.filterColumn);
            EXPECT_EQ(q.filters[0].pattern, c.pattern);
        }
        ASSERT_EQ(q.orders.size(), 1u);
        EXPECT_EQ(q.orders[0].column, c.orderColumn);
        // Every page read orders ascending with nulls last.
        EXPECT_TRUE(q.orders[0].ascending);
        EXPECT_FALSE(q.orders[0].nullsFirst);
        EXPECT_EQ(q.range, c.range);
    }
}

TEST_F(SupabaseQueriesTest, SavedReadsParseIdsAndMarkEntriesSaved)
{
    transport->rows = {QVariantMap{{"id", 12}, {"word", "да"}}};
    const auto words = testing_support::run(SupabaseQueries::getTarkunSavedWords({"12", "x7"}));
    ASSERT_EQ(transport->selects.size(), 1u);
    const TableQuery &q = transport->selects[0];
    EXPECT_EQ(q.table, QStringLiteral("tarkun_dozazo"));
    ASSERT_EQ(q.filters.size(), 1u);
    EXPECT_EQ(q.filters[0].kind, TableFilter::Kind::In);
    EXPECT_EQ(q.filters[0].column, QStringLiteral("id"));
    // "12" is parsed to 12 and "x7" becomes 0; the unreadable id is neither dropped nor an error
    // here.
    EXPECT_EQ(q.filters[0].values, (QVariantList{qint64(12), qint64(0)}));
    EXPECT_TRUE(q.orders.empty());
    // Saved reads set no order and no range.
    EXPECT_FALSE(q.range.has_value());
    ASSERT_EQ(words.size(), 1);
    EXPECT_TRUE(words[0]->isSaved());

    transport->selects.clear();
    // Empty id lists return empty results without sending any query.
    EXPECT_TRUE(testing_support::run(SupabaseQueries::getTarkunSavedWords({})).isEmpty());
    EXPECT_TRUE(testing_support::run(SupabaseQueries::getDunhaverSavedWords({})).isEmpty());
    EXPECT_TRUE(testing_support::run(SupabaseQueries::getCustomSavedWords({})).isEmpty());
    EXPECT_TRUE(testing_support::run(SupabaseQueries::getSavedExpressions({})).isEmpty());
    EXPECT_TRUE(testing_support::run(SupabaseQueries::getSavedProverbs({})).isEmpty());
    EXPECT_TRUE(transport->selects.empty());

    // A string id such as "3" is accepted for proverbs as well.
    transport->rows = {QVariantMap{{"id", "3"}, {"kic", "Дош"}}};
    const auto proverbs = testing_support::run(SupabaseQueries::getSavedProverbs({"3"}));
    EXPECT_EQ(transport->selects.back().table, QStringLiteral("kicanash"));
    EXPECT_EQ(transport->selects.back().columns, QStringLiteral("id, kic, translation_ru, translation_fr, translation_en"));
    ASSERT_EQ(proverbs.size(), 1);
    EXPECT_TRUE(proverbs[0]->isSaved());
}

TEST_F(SupabaseQueriesTest, SimilarRowsAreBuiltFieldByFieldAndNeverShowSaved)
{
    // The lookup says every entry is saved, so a false saved flag below must come from the similar
    // searches not asking it.
    models::setFavouritesLookup([](int, const QString &) { return true; });
    // Null word and translate values become empty strings. tagIndex is the first character of
    // word1, markup included, so "<b>к</b>…" gives "<".
    transport->rows = {QVariantMap{{"id", "4"}, {"word", QVariant()}, {"word1", "<b>к</b>ӀантӀ"}, {"translate", QVariant()}, {"translate1", "x"}}};
    const auto tarkun = testing_support::run(SupabaseQueries::searchTarkunSimilarWords(QStringLiteral("к")));
    ASSERT_EQ(tarkun.size(), 1);
    // The string id "4" is parsed to 4.
    EXPECT_EQ(tarkun[0]->id(), 4);
    EXPECT_EQ(tarkun[0]->word(), QString());
    EXPECT_EQ(tarkun[0]->translation(), QString());
    EXPECT_EQ(tarkun[0]->translation1(), QStringLiteral("x"));
    EXPECT_EQ(tarkun[0]->tagIndex(), QStringLiteral("<"));
    EXPECT_FALSE(tarkun[0]->isSaved());

    transport->rows = {QVariantMap{{"id", 5}, {"word", "говр"}, {"translation", QVariant()}, {"pronunciation", "p"}}};
    const auto dunhaver = testing_support::run(SupabaseQueries::searchDunhaverSimilarWords(QStringLiteral("г")));
    ASSERT_EQ(dunhaver.size(), 1);
    // For dunhaver rows tagIndex comes from the word, so "говр" gives "г".
    EXPECT_EQ(dunhaver[0]->tagIndex(), QStringLiteral("г"));
    EXPECT_FALSE(dunhaver[0]->isSaved());
    const auto custom = testing_support::run(SupabaseQueries::searchCustomSimilarWords(QStringLiteral("г")));
    EXPECT_FALSE(custom[0]->isSaved());
    // The exact search does ask the favourites.
    EXPECT_TRUE(testing_support::run(SupabaseQueries::searchDunhaverWord(QStringLiteral("г")))[0]->isSaved());
}

TEST_F(SupabaseQueriesTest, TheCombinedSearchsListsAreTheEntriesOfTheNineSearches)
{
    // The word search's own form of each look-up sends what the typed one sends and
    // answers the same entries (kind, fields, letter, saved flag).
    models::setFavouritesLookup([](int, const QString &id) { return id == QStringLiteral("4"); });
    // One row has a string id and full fields, the other an integer id and null values; every
    // search gets both rows because no answers are set.
    transport->rows = {QVariantMap{{"id", "4"}, {"word", "ахча"}, {"word1", "<b>б</b>ага"}, {"translate", "t"}, {"translation", "tr"}, {"example", "e"}},
                       QVariantMap{{"id", 5}, {"word", QVariant()}, {"word1", QVariant()}, {"translate1", "x"}, {"plural", "p"}}};
    using W = SupabaseQueries::WordSearch;
    const QString term = QString::fromUtf8("Кӏа-ду.");
    // Each entry is flattened into one string of its type-specific fields, with "-" for absent
    // optionals, so whole lists can be compared with EXPECT_EQ.
    const auto describe = [](const std::shared_ptr<Word> &w) {
        QStringList out{QString::number(w->id()), w->word(), w->getPureWord()};
        if (auto t = std::dynamic_pointer_cast<TarkunWord>(w))
            out << QStringLiteral("T") << t->tagIndex().value_or(QStringLiteral("-")) << (t->isSaved() ? "s" : "n") << t->translation() << t->translation1().value_or(QStringLiteral("-"));
        if (auto d = std::dynamic_pointer_cast<DunhaverWord>(w))
            out << QStringLiteral("D") << d->tagIndex().value_or(QStringLiteral("-")) << (d->isSaved() ? "s" : "n") << d->translation() << d->example().value_or(QStringLiteral("-")) << d->plural().value_or(QStringLiteral("-"));
        if (auto c = std::dynamic_pointer_cast<CustomWord>(w))
            out << QStringLiteral("C") << c->tagIndex().value_or(QStringLiteral("-")) << (c->isSaved() ? "s" : "n") << c->translation();
        return out.join(QLatin1Char('|'));
    };
    const auto describeAll = [&](const auto &entries) {
        QStringList out;
        for (const auto &e : entries)
            out << describe(e);
        return out;
    };
    const std::pair<W, std::function<QStringList()>> typed[] = {
        {W::TarkunExact, [&] { return describeAll(testing_support::run(SupabaseQueries::searchTarkunWord(term))); }},
        {W::DunhaverExact, [&] { return describeAll(testing_support::run(SupabaseQueries::searchDunhaverWord(term))); }},
        {W::CustomExact, [&] { return describeAll(testing_support::run(SupabaseQueries::searchCustomWord(term))); }},
        {W::TarkunTranslations, [&] { return describeAll(testing_support::run(SupabaseQueries::searchTarkunWordBetweenTranslations(term))); }},
        {W::DunhaverTranslations, [&] { return describeAll(testing_support::run(SupabaseQueries::searchDunhaverWordBetweenTranslations(term))); }},
        {W::CustomTranslations, [&] { return describeAll(testing_support::run(SupabaseQueries::searchCustomWordBetweenTranslations(term))); }},
        {W::TarkunSimilar, [&] { return describeAll(testing_support::run(SupabaseQueries::searchTarkunSimilarWords(term))); }},
        {W::DunhaverSimilar, [&] { return describeAll(testing_support::run(SupabaseQueries::searchDunhaverSimilarWords(term))); }},
        {W::CustomSimilar, [&] { return describeAll(testing_support::run(SupabaseQueries::searchCustomSimilarWords(term))); }},
    };
    // For each kind, the typed search runs first and its call is kept; then searchWords runs for
    // the same kind and must send the same procedure and arguments and describe the same entries.
    for (const auto &[which, search] : typed) {
        transport->calls.clear();
        const QStringList expected = search();
        const auto expectedCall = transport->calls.at(0);
        transport->calls.clear();
        const QStringList got = describeAll(testing_support::run(SupabaseQueries::searchWords(which, term)));
        ASSERT_EQ(transport->calls.size(), 1) << int(which);
        EXPECT_EQ(transport->calls.at(0), expectedCall) << int(which);
        EXPECT_EQ(got, expected) << int(which);
        // Both rows must become entries, so no row is dropped on the way.
        EXPECT_EQ(got.size(), 2) << int(which);
    }
}

TEST_F(SupabaseQueriesTest, RowsThatCannotBeEntriesFailTheOperation)
{
    // An id that cannot be read as a number makes the whole operation throw, unlike the saved-id
    // list above where "x7" became 0.
    transport->rows = {QVariantMap{{"id", "x7"}, {"word", "да"}}};
    EXPECT_THROW(testing_support::run(SupabaseQueries::searchTarkunWord(QStringLiteral("да"))), models::EntryFormatException);
    EXPECT_THROW(testing_support::run(SupabaseQueries::searchCustomSimilarWords(QStringLiteral("да"))), models::EntryFormatException);
    EXPECT_THROW(testing_support::run(SupabaseQueries::getTarkunWords(0, 10)), models::EntryFormatException);
    // A verse row without text fails, and so does a list item that is not a map at all.
    transport->rows = {QVariantMap{{"reference", "1:1"}}};
    EXPECT_THROW(testing_support::run(SupabaseQueries::searchQuranicVerses(QStringLiteral("да"))), models::EntryFormatException);
    transport->rows = {QStringLiteral("not a row")};
    EXPECT_THROW(testing_support::run(SupabaseQueries::getProverbs(0)), models::EntryFormatException);

    // A verse with text and a null reference becomes a Verse with no reference.
    transport->rows = {QVariantMap{{"text", "Во имя"}, {"reference", QVariant()}}};
    const auto verses = testing_support::run(SupabaseQueries::searchQuranicVerses(QStringLiteral("имя")));
    ASSERT_EQ(verses.size(), 1);
    EXPECT_EQ(verses[0], (Verse{QStringLiteral("Во имя"), std::nullopt}));
}

TEST_F(SupabaseQueriesTest, RussianLabelRowsBecomeUnscoredCandidates)
{
    // The answer is keyed by the label; its string id becomes 11 and its null translation an empty
    // string.
    transport->answers[QStringLiteral("собака")] = {QVariantMap{{"id", "11"}, {"translation", QVariant()}, {"word", "жӀаьла"}}};
    const auto entries = testing_support::run(SupabaseQueries::searchByRussianLabel(QStringLiteral("собака")));
    EXPECT_EQ(transport->calls[0].first, QStringLiteral("search_by_russian_label"));
    // The look-up sends the label as its only argument.
    EXPECT_EQ(transport->calls[0].second, (QVariantMap{{"label", "собака"}}));
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].id, 11);
    EXPECT_EQ(entries[0].ru, QString());
    EXPECT_EQ(entries[0].che, QString::fromUtf8("жӀаьла"));
    // A single-label search gives no score, 0.0, and keeps the label as the one matched.
    EXPECT_EQ(entries[0].relevanceScore, 0.0);
    EXPECT_EQ(entries[0].matchedLabel, QStringLiteral("собака"));
}

QVariantMap labelRow(qint64 id, const QString &ru)
{
    // A row with the given id and translation and the word "w" followed by the id.
    return {{"id", id}, {"translation", ru}, {"word", QStringLiteral("w%1").arg(id)}};
}

TEST_F(SupabaseQueriesTest, CandidatesKeepTheirBestScoreAndTheLabelThatGaveIt)
{
    // Entry 5 comes back for both labels; it keeps the 0.9 from the first, since the second
    // label's score is at most 0.8, and keeps "Собака" as its label.
    transport->answers[QStringLiteral("Собака")] = {labelRow(5, QStringLiteral("<b>собака</b>"))};
    transport->answers[QStringLiteral("Пёс")] = {labelRow(5, QStringLiteral("<b>собака</b>")), labelRow(6, QStringLiteral("пёс"))};
    const QList<VisionLabel> labels = {{QStringLiteral("Собака"), 0.9, std::nullopt}, {QStringLiteral("Пёс"), 0.8, std::nullopt}};
    const auto candidates = testing_support::run(SupabaseQueries::searchCandidates(labels));
    ASSERT_EQ(candidates.size(), 2);
    EXPECT_EQ(candidates[0].id, 5);
    EXPECT_DOUBLE_EQ(candidates[0].relevanceScore, 0.9);
    EXPECT_EQ(candidates[0].matchedLabel, QStringLiteral("Собака"));
    EXPECT_EQ(candidates[1].id, 6);
    EXPECT_DOUBLE_EQ(candidates[1].relevanceScore, 0.8);
    // One look-up per label, in order.
    ASSERT_EQ(transport->calls.size(), 2);
    EXPECT_EQ(transport->calls[0].second.value("label"), QStringLiteral("Собака"));
    EXPECT_EQ(transport->calls[1].second.value("label"), QStringLiteral("Пёс"));
}

TEST_F(SupabaseQueriesTest, AStrictlyBetterLaterScoreReplacesTheCandidateInPlace)
{
    // "кот" returns entry 1 first and entry 2 second, yet entry 2 leads the result, so candidates
    // are listed by score, highest first.
    transport->answers[QStringLiteral("кот")] = {labelRow(1, QStringLiteral("кошка")), labelRow(2, QStringLiteral("кот"))};
    transport->answers[QStringLiteral("кошка")] = {labelRow(1, QStringLiteral("кошка"))};
    const QList<VisionLabel> labels = {{QStringLiteral("кот"), 0.6, std::nullopt}, {QStringLiteral("кошка"), 0.5, std::nullopt}};
    // Entry 1 scores 0.3 from "кот" (not in its translation), then 0.5 from "кошка".
    const auto candidates = testing_support::run(SupabaseQueries::searchCandidates(labels));
    ASSERT_EQ(candidates.size(), 2);
    EXPECT_EQ(candidates[0].id, 2);
    EXPECT_DOUBLE_EQ(candidates[0].relevanceScore, 0.6);
    EXPECT_EQ(candidates[1].id, 1);
    EXPECT_DOUBLE_EQ(candidates[1].relevanceScore, 0.5);
    EXPECT_EQ(candidates[1].matchedLabel, QStringLiteral("кошка"));
}

TEST_F(SupabaseQueriesTest, AtMostTwentyCandidatesEachListedOnce)
{
    QVariantList many;
    for (qint64 id = 1; id <= 25; ++id)
        many << labelRow(id, QStringLiteral("предмет %1").arg(id));
    // The 25 rows from "предмет" all have translations containing the label, so each scores 0.5,
    // more than the 20 places allow.
    transport->answers[QStringLiteral("предмет")] = many;
    transport->answers[QStringLiteral("вещь")] = {labelRow(7, QStringLiteral("вещь"))};
    // The highest-scoring label, 0.9, gives entry 7 a row whose translation lacks the label; the
    // test expects this not to beat the 0.7 entry 7 already has from "вещь".
    transport->answers[QStringLiteral("штука")] = {labelRow(7, QStringLiteral("x"))};
    const QList<VisionLabel> labels = {{QStringLiteral("предмет"), 0.5, std::nullopt}, {QStringLiteral("вещь"), 0.7, std::nullopt}, {QStringLiteral("штука"), 0.9, std::nullopt}};
    const auto candidates = testing_support::run(SupabaseQueries::searchCandidates(labels));
    ASSERT_EQ(candidates.size(), 20);
    EXPECT_EQ(candidates[0].id, 7);
    EXPECT_DOUBLE_EQ(candidates[0].relevanceScore, 0.7);
    // The count relies on DictEntry equality matching entry 7 even though its other fields differ
    // from this value; entry 7 returned by three labels must appear once.
    EXPECT_EQ(std::count(candidates.begin(), candidates.end(), DictEntry{7, {}, {}, 0, {}}), 1);
}

TEST_F(SupabaseQueriesTest, WithoutAClientEveryOperationFails)
{
    // With no installed client, page reads and searches both fail with SupabaseException.
    supabase::SupabaseClient::install(nullptr);
    EXPECT_THROW(testing_support::run(SupabaseQueries::getTarkunWords(0, 10)), supabase::SupabaseException);
    EXPECT_THROW(testing_support::run(SupabaseQueries::searchTarkunWord(QStringLiteral("да"))), supabase::SupabaseException);
}

} // namespace
