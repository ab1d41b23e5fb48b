/*
 * Tests SearchWordBloc with fake SearchQueries that record each look-up as "method:term", and with
 * a LoopbackHttpServer standing in for the web translator. A Cyrillic query runs three exact
 * look-ups, the verse look-up only when a headword equals the query ignoring case, three
 * translation and three similar look-ups, then may repeat the exact, verse and translation steps
 * with a second spelling; a Latin query is translated first and looked up only among translations.
 * RecordingQueries answers from tables, can throw at one method and can hold the first look-up of
 * a term behind a gate. SteppedQueries holds every look-up until the test releases it, so tests
 * can check that look-ups go out one at a time.
 */
#include "lib/dictionnaries/tarkun_dozazo/search_bloc.h"
#include "loopback_http_server.h"
#include "tests/support/test_gate.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <optional>

#include <qcoro/qcorosignal.h>

namespace {

// The search matches by the pure word: in VersesOnlyOnAHeadwordMatch a word shown as "до<b>м</b>"
// with pure word "дом" counts as the headword.
class FakeWord : public Word {
public:
    FakeWord(qint64 id, QString word, QString pure)
        : m_id(id), m_word(std::move(word)), m_pure(std::move(pure))
    {
    }
    qint64 id() const override { return m_id; }
    QString word() const override { return m_word; }
    QString getPureWord() const override { return m_pure; }

private:
    qint64 m_id;
    QString m_word;
    QString m_pure;
};

// A null pure argument makes the pure word equal the shown word; an empty but non-null string
// would be kept as the pure word.
std::shared_ptr<Word> w(qint64 id, const QString &word, const QString &pure = QString())
{
    return std::make_shared<FakeWord>(id, word, pure.isNull() ? word : pure);
}

// The method names in the order the bloc sends them: the Tarkun source, then the Dunhaver source,
// then the custom words.
const QStringList kExact = {"searchTarkunWord", "searchDunhaverWord", "searchCustomWord"};
const QStringList kTranslations = {"searchTarkunWordBetweenTranslations", "searchDunhaverWordBetweenTranslations",
                                   "searchCustomWordBetweenTranslations"};
const QStringList kSimilar = {"searchTarkunSimilarWords", "searchDunhaverSimilarWords", "searchCustomSimilarWords"};
// Also the prefix of every recorded verse call.
const QString kVerses = "searchQuranicVerses";

// Joins each method with the term: callsOf(kExact, "дом") gives "searchTarkunWord:дом",
// "searchDunhaverWord:дом", "searchCustomWord:дом".
QStringList callsOf(const QStringList &methods, const QString &term)
{
    QStringList out;
    for (const QString &m : methods)
        out << m + ":" + term;
    return out;
}

// Answers each look-up from its table, records every call, and can fail at one method
// or hold the first call of one term until its gate opens.
class RecordingQueries : public SearchQueries {
public:
    // Each look-up is appended on entry, before any gate or failure, so a failing or held look-up
    // is counted.
    QStringList calls;
    // A key with no answer yields an empty list through value().
    QHash<QString, WordList> answers; // "method:term"
    QHash<QString, std::vector<Verse>> verses;
    // The named method throws after it was recorded; the tests expect its message in the bloc's
    // error log line.
    QString failAt;
    // Taken out on first use, so only the first look-up of a term waits and later look-ups of that
    // term pass.
    QHash<QString, TestGate *> gates; // by term

    void answer(const QString &method, const QString &term, WordList words) { answers[method + ":" + term] = std::move(words); }

    QCoro::Task<WordList> searchTarkunWord(QString t) override { return reply("searchTarkunWord", std::move(t)); }
    QCoro::Task<WordList> searchDunhaverWord(QString t) override { return reply("searchDunhaverWord", std::move(t)); }
    QCoro::Task<WordList> searchCustomWord(QString t) override { return reply("searchCustomWord", std::move(t)); }
    QCoro::Task<WordList> searchTarkunWordBetweenTranslations(QString t) override
    {
        return reply("searchTarkunWordBetweenTranslations", std::move(t));
    }
    QCoro::Task<WordList> searchDunhaverWordBetweenTranslations(QString t) override
    {
        return reply("searchDunhaverWordBetweenTranslations", std::move(t));
    }
    QCoro::Task<WordList> searchCustomWordBetweenTranslations(QString t) override
    {
        return reply("searchCustomWordBetweenTranslations", std::move(t));
    }
    QCoro::Task<WordList> searchTarkunSimilarWords(QString t) override { return reply("searchTarkunSimilarWords", std::move(t)); }
    QCoro::Task<WordList> searchDunhaverSimilarWords(QString t) override { return reply("searchDunhaverSimilarWords", std::move(t)); }
    QCoro::Task<WordList> searchCustomSimilarWords(QString t) override { return reply("searchCustomSimilarWords", std::move(t)); }
    QCoro::Task<std::vector<Verse>> searchQuranicVerses(QString t) override { return replyVerses(std::move(t)); }

private:
    QCoro::Task<> pass(QString method, QString term)
    {
        calls << method + ":" + term;
        if (TestGate *gate = gates.take(term); gate && !gate->isOpen())
            co_await qCoro(gate, &TestGate::opened);
        if (method == failAt)
            throw std::runtime_error(("failure in " + method).toStdString());
    }
    QCoro::Task<WordList> reply(QString method, QString term)
    {
        co_await pass(method, term);
        co_return answers.value(method + ":" + term);
    }
    QCoro::Task<std::vector<Verse>> replyVerses(QString term)
    {
        co_await pass(kVerses, term);
        co_return verses.value(term);
    }
};

// Every debug line written while it lives.
class LogCapture {
public:
    LogCapture()
    {
        // Clearing on construction means two captures alive at once share and reset the same list.
        s_lines.clear();
        // The handler is a lambda without captures so that it converts to a QtMessageHandler
        // pointer, which is why the lines live in a static list; every message type is kept.
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &message) {
            s_lines << message;
        });
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    QStringList lines() const { return s_lines; }

private:
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};

struct Fixture {
    // Each Fixture has its own queries, server and bloc, so every loop case below starts with no
    // calls and no states.
    std::shared_ptr<RecordingQueries> queries = std::make_shared<RecordingQueries>();
    LoopbackHttpServer server;
    std::unique_ptr<SearchWordBloc> bloc;
    std::vector<SearchWordState> states;

    Fixture()
    {
        translation::WebTranslationSettings settings;
        settings.baseUrl = QUrl(server.baseUrl());
        settings.timeout = std::chrono::milliseconds(3000);
        bloc = std::make_unique<SearchWordBloc>(queries, std::make_shared<translation::WebTranslationClient>(settings));
        // Every emitted state is kept, so tests can count them: a search gives a loading and then
        // a success state.
        bloc->listen(bloc.get(), [this](const SearchWordState &s) { states.push_back(s); });
    }

    // The reference points into the bloc's current state and holds only until the next event
    // changes it; a search that does not end in success adds a failure and returns a shared empty
    // result.
    const SearchWordSuccess &search(const QString &query)
    {
        SearchWord event{query};
        bloc->add(event);
        EXPECT_TRUE(testing_support::waitUntil([&] { return bloc->runningHandlers() == 0; }));
        const auto *success = std::get_if<SearchWordSuccess>(&bloc->state());
        if (!success) {
            ADD_FAILURE() << "the search did not end in its success state";
            static const SearchWordSuccess none;
            return none;
        }
        return *success;
    }
};

// Writes each entry as "id:word", for example "3:Дом", so both identity and order are compared.
QStringList wordsOf(const WordList &list)
{
    QStringList out;
    for (const auto &e : list)
        out << QString::number(e->id()) + ":" + e->word();
    return out;
}

} // namespace

// Only the Dunhaver source answers, with "Дом", which equals the query ignoring case, so the verse
// look-up comes right after the three exact ones: ten calls in all.
TEST(SearchWordBloc, CyrillicQueryCallsTheTenLookUpsInOrder)
{
    Fixture f;
    f.queries->answer("searchDunhaverWord", "дом", {w(3, "Дом")});
    f.queries->verses["дом"] = {Verse{"verse text", "2:255"}};

    const SearchWordSuccess &result = f.search("дом");
    QStringList expected = callsOf(kExact, "дом");
    expected << kVerses + ":дом";
    expected << callsOf(kTranslations, "дом") << callsOf(kSimilar, "дом");
    EXPECT_EQ(f.queries->calls, expected);
    EXPECT_EQ(result.query, "дом");
    EXPECT_EQ(wordsOf(result.words), QStringList{"3:Дом"});
    EXPECT_EQ(result.verses, (std::vector<Verse>{Verse{"verse text", "2:255"}}));
    ASSERT_EQ(f.states.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<SearchWordLoading>(f.states[0]));
    EXPECT_TRUE(std::holds_alternative<SearchWordSuccess>(f.states[1]));
}

// The verse look-up is sent only when an exact entry's pure word equals the query ignoring case; a
// longer headword or a hit among translations alone leaves it out, giving nine calls instead of
// ten.
TEST(SearchWordBloc, VersesOnlyOnAHeadwordMatch)
{
    const struct {
        const char *name;
        QString query;
        WordList exact;
        WordList translations;
        bool asksVerses;
    } cases[] = {
        {"headword equal to the query", "дом", {w(1, "до<b>м</b>", "дом")}, {}, true},
        {"headword equal ignoring case", "Дом", {w(1, "дом")}, {}, true},
        {"only a longer headword", "дом", {w(1, "домик")}, {}, false},
        {"found only inside translations", "дом", {}, {w(4, "цӀа")}, false},
        {"nothing found", "дом", {}, {}, false},
    };
    for (const auto &c : cases) {
        Fixture f;
        f.queries->answer("searchTarkunWord", c.query, c.exact);
        f.queries->answer("searchCustomWordBetweenTranslations", c.query, c.translations);
        f.queries->verses[c.query] = {Verse{"v", std::nullopt}};
        const SearchWordSuccess &result = f.search(c.query);
        EXPECT_EQ(f.queries->calls.contains(kVerses + ":" + c.query), c.asksVerses) << c.name;
        EXPECT_EQ(result.verses.size(), c.asksVerses ? 1u : 0u) << c.name;
        EXPECT_EQ(f.queries->calls.size(), c.asksVerses ? 10 : 9) << c.name;
    }
}

// Equal distances keep source order: "ков" from the second source comes before "корт" from the
// custom words.
TEST(SearchWordBloc, ExactFirstThenByDistanceAcrossSources)
{
    Fixture f;
    f.queries->answer("searchTarkunWord", "кор", {w(1, "корта"), w(2, "кор")});
    f.queries->answer("searchDunhaverWord", "кор", {w(3, "ков"), w(4, "Кор")});
    f.queries->answer("searchCustomWord", "кор", {w(5, "корт")});
    const SearchWordSuccess &result = f.search("кор");
    // exact "кор" and "Кор" first in source order, then distance 1 ("ков", "корт"), then 2.
    EXPECT_EQ(wordsOf(result.words), (QStringList{"2:кор", "4:Кор", "3:ков", "5:корт", "1:корта"}));
}

TEST(SearchWordBloc, UpperCaseQueryIsOrderedByDistanceAlone)
{
    Fixture f;
    // The query holds an upper-case palochka, so no lower-cased pure word equals it.
    f.queries->answer("searchTarkunWord", "Ӏа", {w(1, "ӏаж"), w(2, "Ӏа")});
    // A verse is offered so the count below can show that the verse look-up was sent.
    f.queries->verses["Ӏа"] = {Verse{"v", std::nullopt}};
    const SearchWordSuccess &result = f.search("Ӏа");
    // distances to "Ӏа": "ӏаж" 2, "ӏа" 1
    EXPECT_EQ(wordsOf(result.words), (QStringList{"2:Ӏа", "1:ӏаж"}));
    EXPECT_EQ(result.verses.size(), 1u) << "the headword test ignores case";
}

// An entry counts as a duplicate only when both id and word match: 5:цӀенош stays beside 5:дом,
// and 6:дом stays among the similar words beside 6:дома.
TEST(SearchWordBloc, DuplicatesAreKeptOnlyInTheEarlierList)
{
    Fixture f;
    f.queries->answer("searchTarkunWord", "дом", {w(5, "дом"), w(6, "дома")});
    f.queries->answer("searchCustomWord", "дом", {w(7, "домик")});
    // In the exact and the translation search: only in words. Same id, other word: stays.
    f.queries->answer("searchTarkunWordBetweenTranslations", "дом", {w(5, "дом"), w(9, "цӀа")});
    f.queries->answer("searchCustomWordBetweenTranslations", "дом", {w(5, "цӀенош")});
    // In the translation and the similar search: only in translations; in exact and
    // similar: only in words.
    f.queries->answer("searchTarkunSimilarWords", "дом", {w(9, "цӀа"), w(6, "дома"), w(11, "дым")});
    f.queries->answer("searchCustomSimilarWords", "дом", {w(7, "домик"), w(6, "дом")});

    const SearchWordSuccess &result = f.search("дом");
    EXPECT_EQ(wordsOf(result.words), (QStringList{"5:дом", "6:дома", "7:домик"}));
    EXPECT_EQ(wordsOf(result.wordsInTranslations), (QStringList{"9:цӀа", "5:цӀенош"}));
    EXPECT_EQ(wordsOf(result.similarWords), (QStringList{"11:дым", "6:дом"}));
}

// A second round, with the й-pair replaced by я or ю, runs only when the exact look-ups of a query
// with a lower-case pair find nothing; it repeats the exact, verse and translation look-ups but
// not the similar ones.
TEST(SearchWordBloc, LetterPairFallback)
{
    const struct {
        const char *name;
        QString query;
        WordList firstWords;           // exact words of the query as typed
        QString fallback;              // empty: no second round
    } cases[] = {
        {"йа found nothing", "йаккха", {}, "яккха"},
        {"йу found nothing", "йурт", {}, "юрт"},
        {"йуь goes through йу first", "йуьрт", {}, "юьрт"},
        {"found as typed", "йаккха", {w(1, "йаккха")}, ""},
        {"upper-case Йа does not count", "Йаккха", {}, ""},
        {"no pair", "дом", {}, ""},
    };
    for (const auto &c : cases) {
        Fixture f;
        f.queries->answer("searchTarkunWord", c.query, c.firstWords);
        // Given in every case, so the fallback checks can see 21:яккха removed from the similar
        // words once the second round finds it.
        f.queries->answer("searchTarkunSimilarWords", c.query, {w(20, "яккхий"), w(21, "яккха")});
        if (!c.fallback.isEmpty()) {
            // Its pure word equals the second spelling, which is why the fallback's verse look-up
            // is expected.
            f.queries->answer("searchDunhaverWord", c.fallback, {w(21, "яккха", c.fallback)});
            f.queries->answer("searchTarkunWordBetweenTranslations", c.fallback, {w(22, "боккха")});
        }
        const SearchWordSuccess &result = f.search(c.query);
        QStringList expected = callsOf(kExact, c.query);
        // Only the "found as typed" case has an exact headword in the first round, so only it asks
        // for verses there.
        if (!c.firstWords.empty())
            expected << kVerses + ":" + c.query;
        expected << callsOf(kTranslations, c.query) << callsOf(kSimilar, c.query);
        if (!c.fallback.isEmpty()) {
            expected << callsOf(kExact, c.fallback) << kVerses + ":" + c.fallback << callsOf(kTranslations, c.fallback);
        }
        EXPECT_EQ(f.queries->calls, expected) << c.name;
        EXPECT_EQ(result.query, c.query) << c.name << ": the query as typed";
        if (!c.fallback.isEmpty()) {
            EXPECT_EQ(wordsOf(result.words), QStringList{"21:яккха"}) << c.name;
            EXPECT_EQ(wordsOf(result.wordsInTranslations), QStringList{"22:боккха"}) << c.name;
            // kept from the first round, freed of the new words
            EXPECT_EQ(wordsOf(result.similarWords), QStringList{"20:яккхий"}) << c.name;
        }
    }
}

class SearchFailureAtEachStep : public ::testing::TestWithParam<int> {};

TEST_P(SearchFailureAtEachStep, EndsInSuccessWithWhatWasGathered)
{
    // The ten look-ups in the order sent: 0 to 2 exact, 3 verses, 4 to 6 translations, 7 to 9
    // similar.
    const QStringList order = QStringList(kExact) << kVerses << kTranslations << kSimilar;
    const int failing = GetParam();
    const QString method = order[failing];

    Fixture f;
    f.queries->answer("searchTarkunWord", "дом", {w(2, "домик"), w(1, "дом")});
    f.queries->verses["дом"] = {Verse{"v", std::nullopt}};
    f.queries->answer("searchDunhaverWordBetweenTranslations", "дом", {w(3, "цӀа")});
    f.queries->answer("searchCustomSimilarWords", "дом", {w(4, "дым")});
    f.queries->failAt = method;

    LogCapture log;
    const SearchWordSuccess &result = f.search("дом");
    // The throwing look-up is recorded before it throws and nothing follows it, so for index 3 the
    // calls are the three exact ones and the verse one.
    EXPECT_EQ(f.queries->calls.size(), failing + 1) << "the search stops at the failure";
    EXPECT_TRUE(log.lines().contains("SearchWordBloc error: failure in " + method)) << log.lines().join('\n').toStdString();

    // A list counts only once all its look-ups passed: failing at 3 keeps "1:дом", "2:домик" but
    // no verse; the similar list is empty whatever fails, since the only similar answer comes from
    // the last look-up.
    const bool wordsDone = failing > 2;
    const bool versesDone = failing > 3;
    const bool translationsDone = failing > 6;
    EXPECT_EQ(wordsOf(result.words), wordsDone ? QStringList({"1:дом", "2:домик"}) : QStringList()) << method.toStdString();
    EXPECT_EQ(result.verses.size(), versesDone ? 1u : 0u) << method.toStdString();
    EXPECT_EQ(wordsOf(result.wordsInTranslations), translationsDone ? QStringList{"3:цӀа"} : QStringList()) << method.toStdString();
    EXPECT_TRUE(result.similarWords.empty()) << method.toStdString();
    EXPECT_EQ(result.query, "дом");
}

INSTANTIATE_TEST_SUITE_P(TenLookUps, SearchFailureAtEachStep, ::testing::Range(0, 10));

TEST(SearchWordBloc, LatinQueryIsTranslatedAndLookedUpAmongTranslations)
{
    Fixture f;
    // The reply's first element holds ["дом","house"], and the search goes on with "дом".
    f.server.setReply(200, R"([[["дом","house"]],null,"en"])");
    f.queries->answer("searchTarkunWordBetweenTranslations", "дом", {w(1, "цӀа")});
    f.queries->answer("searchCustomWordBetweenTranslations", "дом", {w(2, "цӀенош")});
    // Set so that an exact look-up of "house" would show in the calls and in the words.
    f.queries->answer("searchTarkunWord", "house", {w(9, "house")});

    const SearchWordSuccess &result = f.search("house");
    ASSERT_EQ(f.server.targets().size(), 1);
    // The recorded target is path and query, read here as a relative URL.
    const QUrlQuery sent(QUrl(QString::fromLatin1(f.server.targets().first())));
    EXPECT_EQ(sent.queryItemValue("q"), "house");
    EXPECT_EQ(sent.queryItemValue("tl"), "ru");
    // Only the three translation look-ups run, with the translated term; no exact, verse or
    // similar look-up is sent.
    EXPECT_EQ(f.queries->calls, callsOf(kTranslations, "дом"));
    EXPECT_EQ(wordsOf(result.wordsInTranslations), (QStringList{"1:цӀа", "2:цӀенош"}));
    EXPECT_TRUE(result.words.empty());
    EXPECT_TRUE(result.similarWords.empty());
    EXPECT_TRUE(result.verses.empty());
    EXPECT_EQ(result.query, "house");
}

// An error status with or without a body, truncated JSON, and a JSON object instead of an array
// each log one error line, send no look-up and still end in success with the typed query.
TEST(SearchWordBloc, FailedTranslationIsLoggedAndEndsWithEmptyLists)
{
    const struct {
        const char *name;
        int status;
        QByteArray body;
    } cases[] = {
        {"status 500", 500, R"([[["дом"]]])"},
        {"status 403", 403, ""},
        {"malformed JSON", 200, "[[[\"дом\""},
        {"not an array", 200, R"({"text":"дом"})"},
    };
    for (const auto &c : cases) {
        Fixture f;
        f.server.setReply(c.status, c.body);
        LogCapture log;
        const SearchWordSuccess &result = f.search("house");
        EXPECT_TRUE(f.queries->calls.isEmpty()) << c.name;
        EXPECT_TRUE(result.wordsInTranslations.empty()) << c.name;
        EXPECT_EQ(result.query, "house") << c.name;
        EXPECT_EQ(log.lines().filter("SearchWordBloc error: ").size(), 1) << c.name;
    }
}

// Blank means empty or only whitespace, a no-break space included; such a query sends no look-up
// and no translation request and puts the bloc back in its initial state.
TEST(SearchWordBloc, BlankQueryAsksNothingAndEndsTheShownSearch)
{
    Fixture f;
    f.server.setReply(200, R"([[["дом"]]])");
    f.search("дом");
    ASSERT_FALSE(f.queries->calls.isEmpty());
    const std::size_t shown = f.states.size();
    for (const QString &blank : {QString(), QStringLiteral(" "), QStringLiteral("  "), QStringLiteral("\t \n"), QStringLiteral("\u00A0")}) {
        SCOPED_TRACE(blank.toStdString());
        f.queries->calls.clear();
        const SearchWord event{blank};
        f.bloc->add(event);
        ASSERT_TRUE(testing_support::waitUntil([&] { return f.bloc->runningHandlers() == 0; }));
        EXPECT_TRUE(std::holds_alternative<SearchWordInitial>(f.bloc->state()));
        EXPECT_TRUE(f.queries->calls.isEmpty());
    }
    QTest::qWait(100); // a request would have reached the server by now
    EXPECT_TRUE(f.server.targets().isEmpty()) << "no translation request";
    // One state after the result: the initial one, never a loading one.
    ASSERT_EQ(f.states.size(), shown + 1);
    EXPECT_TRUE(std::holds_alternative<SearchWordInitial>(f.states.back()));
}

// A query with a palochka and Latin letters is looked up as typed, starting with the three exact
// look-ups, and no request reaches the translator.
TEST(SearchWordBloc, QueryWithPalochkaIsNeverTranslated)
{
    Fixture f;
    f.server.setReply(200, R"([[["x"]]])");
    f.search("Ӏab");
    EXPECT_TRUE(f.server.targets().isEmpty());
    EXPECT_EQ(f.queries->calls.mid(0, 3), callsOf(kExact, "Ӏab"));
}

// The gate holds only the first look-up of "дом"; when that search ends after the newer one, its
// result is not emitted and the shown state stays the "дым" result.
TEST(SearchWordBloc, OnlyTheNewestSearchIsShown)
{
    Fixture f;
    TestGate gate;
    f.queries->gates["дом"] = &gate;
    f.queries->answer("searchTarkunWord", "дом", {w(1, "дом")});
    f.queries->answer("searchTarkunWord", "дым", {w(2, "дым")});

    f.bloc->add(SearchWord{"дом"}); // held at its first look-up
    f.bloc->add(SearchWord{"дым"}); // runs to its end
    // One handler left running means the "дым" search has ended while "дом" is still held.
    ASSERT_TRUE(testing_support::waitUntil([&] { return f.bloc->runningHandlers() == 1; }));
    const auto *shown = std::get_if<SearchWordSuccess>(&f.bloc->state());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->query, "дым");

    gate.open(); // the older search ends last
    ASSERT_TRUE(testing_support::waitUntil([&] { return f.bloc->runningHandlers() == 0; }));
    EXPECT_TRUE(f.queries->calls.contains("searchCustomSimilarWords:дом")) << "the older search still ran to its end";
    shown = std::get_if<SearchWordSuccess>(&f.bloc->state());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->query, "дым");
    EXPECT_EQ(wordsOf(shown->words), QStringList{"2:дым"});
    // Loading, the newer result; nothing after it.
    ASSERT_EQ(f.states.size(), 2u);
}

// With no answers set, no headword is found, so the held search sends nine look-ups, none for
// verses, and still runs to its end after the cancel.
TEST(SearchWordBloc, CancelShowsInitialAtOnceAndTheRunningSearchStaysHidden)
{
    Fixture f;
    TestGate gate;
    f.queries->gates["дом"] = &gate;
    f.bloc->add(SearchWord{"дом"});
    ASSERT_TRUE(std::holds_alternative<SearchWordLoading>(f.bloc->state()));
    f.bloc->add(CancelSearch{});
    EXPECT_TRUE(std::holds_alternative<SearchWordInitial>(f.bloc->state()));
    gate.open();
    ASSERT_TRUE(testing_support::waitUntil([&] { return f.bloc->runningHandlers() == 0; }));
    EXPECT_EQ(f.queries->calls.size(), 9) << "the cancelled search is not stopped";
    EXPECT_TRUE(std::holds_alternative<SearchWordInitial>(f.bloc->state()));

    // A second cancel is an equal state and is not emitted again.
    const std::size_t before = f.states.size();
    f.bloc->add(CancelSearch{});
    EXPECT_EQ(f.states.size(), before);

    // A later search is shown again.
    EXPECT_EQ(f.search("дым").query, "дым");
}

namespace {

using Lookup = SearchQueries::Lookup;

// Indexes the names by int(which): the enumerators of Lookup are taken to run from zero in the
// order of kExact, kTranslations and kSimilar.
const char *nameOf(Lookup which)
{
    static const char *const names[] = {"searchTarkunWord", "searchDunhaverWord", "searchCustomWord",
                                        "searchTarkunWordBetweenTranslations", "searchDunhaverWordBetweenTranslations",
                                        "searchCustomWordBetweenTranslations", "searchTarkunSimilarWords",
                                        "searchDunhaverSimilarWords", "searchCustomSimilarWords"};
    return names[int(which)];
}

// Rows as the dictionary database answers a look-up of that source: (id, headword) pairs;
// an id given as a text that is no number cannot become an entry.
supabase::Rows rowsFor(Lookup which, const std::vector<std::pair<QVariant, QString>> &entries)
{
    // Tarkun sources have the columns id, word, word1 and translate, the others id, word and
    // translation; the headword fills word, and word1 too for Tarkun, and every translation is
    // "перевод".
    const QString name = QString::fromLatin1(nameOf(which));
    const bool tarkun = name.contains("Tarkun");
    supabase::Rows rows(tarkun ? QStringList{"id", "word", "word1", "translate"} : QStringList{"id", "word", "translation"});
    for (const auto &[id, word] : entries) {
        rows.appendValue(id);
        rows.appendValue(word);
        if (tarkun)
            rows.appendValue(word);
        rows.appendValue(QStringLiteral("перевод"));
    }
    return rows;
}

// Holds every look-up until the test lets it answer, and answers the word look-ups with
// rows that become entries only when the search takes them: the test sees what the
// search sends while one look-up is on its way.
class SteppedQueries : public SearchQueries {
public:
    QStringList calls;   // "method:term", in the order sent
    // Raised by release() before its gate opens, so a resumed look-up sees the new count.
    int released = 0;    // look-ups let answer so far
    int finished = 0;    // look-ups that have answered
    QHash<QString, supabase::Rows> rows; // "method:term"
    QHash<QString, std::vector<Verse>> verses;
    TestGate *step = nullptr; // opened anew for each release

    void answer(Lookup which, const QString &term, const std::vector<std::pair<QVariant, QString>> &entries)
    {
        rows[QString::fromLatin1(nameOf(which)) + ":" + term] = rowsFor(which, entries);
    }
    // The new gate is in place before the old one opens, so a look-up that wakes and must wait
    // again waits on the new gate; the old gate is removed with deleteLater rather than at once.
    void release()
    {
        ++released;
        TestGate *current = step;
        step = new TestGate;
        current->open();
        current->deleteLater();
    }

    QCoro::Task<WordAnswer> ask(Lookup which, QString term) override
    {
        const QString key = QString::fromLatin1(nameOf(which)) + ":" + term;
        co_await hold(key);
        co_return WordAnswer(which, rows.value(key));
    }
    QCoro::Task<std::vector<Verse>> searchQuranicVerses(QString term) override
    {
        co_await hold(kVerses + ":" + term);
        co_return verses.value(term);
    }

    // Every word look-up goes through ask().
    QCoro::Task<WordList> searchTarkunWord(QString) override { return unused(); }
    QCoro::Task<WordList> searchDunhaverWord(QString) override { return unused(); }
    QCoro::Task<WordList> searchCustomWord(QString) override { return unused(); }
    QCoro::Task<WordList> searchTarkunWordBetweenTranslations(QString) override { return unused(); }
    QCoro::Task<WordList> searchDunhaverWordBetweenTranslations(QString) override { return unused(); }
    QCoro::Task<WordList> searchCustomWordBetweenTranslations(QString) override { return unused(); }
    QCoro::Task<WordList> searchTarkunSimilarWords(QString) override { return unused(); }
    QCoro::Task<WordList> searchDunhaverSimilarWords(QString) override { return unused(); }
    QCoro::Task<WordList> searchCustomSimilarWords(QString) override { return unused(); }

private:
    // A look-up's index is its place in calls, and it waits until released exceeds that index: the
    // third look-up (index 2) resumes at the third release. The gate is read again on each pass
    // because release() replaces it.
    QCoro::Task<> hold(QString key)
    {
        const int index = int(calls.size());
        calls << key;
        while (released <= index) {
            TestGate *gate = step;
            co_await qCoro(gate, &TestGate::opened);
        }
        // Counted only after the wait, so run() can tell that a released look-up has answered.
        ++finished;
    }
    // Any per-source word method that is reached adds a failure and answers with an empty list.
    QCoro::Task<WordList> unused()
    {
        ADD_FAILURE() << "a word look-up went past ask()";
        co_return WordList();
    }
};

struct SteppedSearch {
    std::shared_ptr<SteppedQueries> queries = std::make_shared<SteppedQueries>();
    std::unique_ptr<SearchWordBloc> bloc;

    SteppedSearch()
    {
        // The first gate exists before the bloc can send a look-up; the destructor deletes the
        // latest gate, which has not been opened.
        queries->step = new TestGate;
        // Default translator settings; every query in these stepped tests is Cyrillic.
        bloc = std::make_unique<SearchWordBloc>(queries, std::make_shared<translation::WebTranslationClient>());
    }
    ~SteppedSearch() { delete queries->step; }

    // Lets the look-ups answer one by one. Before each, the loop runs a while, so that a
    // look-up sent too early would show.
    SearchWordSuccess run(const QString &query)
    {
        bloc->add(SearchWord{query});
        while (bloc->runningHandlers() > 0) {
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            // Before the first release one look-up is sent; after n releases exactly n+1 must be
            // sent, which fails if the bloc sends a look-up before the previous one answered.
            EXPECT_EQ(queries->calls.size(), queries->released + 1) << "one look-up on its way at a time";
            EXPECT_EQ(queries->finished, queries->released) << "every look-up let answer has answered";
            queries->release();
            // Waits for the released look-up to answer, or for the search to end after the last
            // one.
            EXPECT_TRUE(testing_support::waitUntil([&] {
                return queries->finished == queries->released || bloc->runningHandlers() == 0;
            }));
            // The searches here need at most sixteen look-ups, nine for the typed query and seven
            // for a second spelling, so forty releases mean the loop would not end.
            if (queries->released > 40) {
                ADD_FAILURE() << "the search does not end";
                break;
            }
        }
        const auto *success = std::get_if<SearchWordSuccess>(&bloc->state());
        return success ? *success : SearchWordSuccess{};
    }
};

// Same "id:word" form as wordsOf.
QStringList headwordsOf(const WordList &list)
{
    QStringList out;
    for (const auto &e : list)
        out << QString::number(e->id()) + ":" + e->word();
    return out;
}

} // namespace

// Runs four searches under SteppedSearch, which checks after every release that only one look-up
// is on its way; the verse look-up is expected only where a headword equals the query.
TEST(SearchWordBloc, EachLookUpIsSentOnlyAfterThePreviousOneAnswered)
{
    const struct {
        const char *name;
        QString query;
        std::optional<Lookup> headwordIn; // the source whose exact answer holds the query itself
        QString fallback;                 // the second spelling, empty when none is searched
    } cases[] = {
        {"headword in the first dictionary", "дом", Lookup::TarkunExact, ""},
        {"headword only among the custom words", "дом", Lookup::CustomExact, ""},
        {"no headword: no verses", "дом", std::nullopt, ""},
        {"nothing found: the second spelling", "йаккха", std::nullopt, "яккха"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SteppedSearch s;
        SteppedQueries &q = *s.queries;
        const QString term = c.query;
        // The exact and translation answers are set only for the cases without a second spelling,
        // so "йаккха" finds nothing as typed.
        if (c.fallback.isEmpty()) {
            std::vector<std::pair<QVariant, QString>> tarkun = {{2, "домаш"}};
            if (c.headwordIn == Lookup::TarkunExact)
                tarkun.insert(tarkun.begin(), {1, "дом"});
            q.answer(Lookup::TarkunExact, term, tarkun);
            q.answer(Lookup::DunhaverExact, term, {{3, "доми"}});
            q.answer(Lookup::CustomExact, term, {{c.headwordIn == Lookup::CustomExact ? 5 : 6, c.headwordIn == Lookup::CustomExact ? "дом" : "домб"}});
            q.answer(Lookup::TarkunTranslations, term, {{2, "домаш"}, {7, "цӀа"}});
            q.answer(Lookup::DunhaverTranslations, term, {{8, "хӀусам"}});
        }
        q.answer(Lookup::TarkunSimilar, term, {{4, "дым"}, {7, "цӀа"}, {20, "яккхий"}});
        q.answer(Lookup::DunhaverSimilar, term, {{3, "доми"}, {21, "яккха"}});
        q.answer(Lookup::CustomSimilar, term, {{9, "ков"}});
        q.verses[term] = {Verse{"verse of " + term, "1:1"}};
        if (!c.fallback.isEmpty()) {
            q.answer(Lookup::DunhaverExact, c.fallback, {{21, "яккха"}});
            q.answer(Lookup::TarkunTranslations, c.fallback, {{22, "боккха"}});
            q.verses[c.fallback] = {Verse{"verse of " + c.fallback, "2:2"}};
        }

        const SearchWordSuccess result = s.run(term);

        QStringList expected = callsOf(kExact, term);
        if (c.headwordIn)
            expected << kVerses + ":" + term;
        expected << callsOf(kTranslations, term) << callsOf(kSimilar, term);
        if (!c.fallback.isEmpty())
            expected << callsOf(kExact, c.fallback) << kVerses + ":" + c.fallback << callsOf(kTranslations, c.fallback);
        EXPECT_EQ(q.calls, expected);
        EXPECT_EQ(result.query, term);

        if (c.fallback.isEmpty()) {
            // Exact first, then by distance in source order; the translations and similar
            // words freed of what an earlier list holds.
            QStringList words = {"3:доми", c.headwordIn == Lookup::CustomExact ? "5:дом" : "6:домб", "2:домаш"};
            if (c.headwordIn == Lookup::TarkunExact)
                words.prepend("1:дом");
            if (c.headwordIn == Lookup::CustomExact)
                words = QStringList{"5:дом", "3:доми", "2:домаш"};
            EXPECT_EQ(headwordsOf(result.words), words);
            // 2:домаш drops out of the translations because it is already among the words.
            EXPECT_EQ(headwordsOf(result.wordsInTranslations), (QStringList{"7:цӀа", "8:хӀусам"}));
            // 7:цӀа and 3:доми drop out of the similar words because earlier lists already hold
            // them.
            EXPECT_EQ(headwordsOf(result.similarWords), (QStringList{"4:дым", "20:яккхий", "21:яккха", "9:ков"}));
            const std::vector<Verse> verses = c.headwordIn ? std::vector<Verse>{Verse{"verse of дом", "1:1"}} : std::vector<Verse>();
            EXPECT_EQ(result.verses, verses);
        } else {
            EXPECT_EQ(headwordsOf(result.words), QStringList{"21:яккха"});
            EXPECT_EQ(headwordsOf(result.wordsInTranslations), QStringList{"22:боккха"});
            // kept from the first spelling, freed of the second one's words
            EXPECT_EQ(headwordsOf(result.similarWords), (QStringList{"4:дым", "7:цӀа", "20:яккхий", "3:доми", "9:ков"}));
            // The verse comes from the second spelling, since 21:яккха equals it.
            EXPECT_EQ(result.verses, (std::vector<Verse>{Verse{"verse of яккха", "2:2"}}));
        }
    }
}

// A row that cannot become an entry ends the search where its answer is taken, as a
// failing look-up does: the lists finished before it are shown, nothing after it.
class UnreadableAnswerAtEachStep : public ::testing::TestWithParam<int> {};

// The parameter walks the nine word look-ups; the verse look-up is not part of this order, so in
// the full call list each translation and similar look-up sits one place later, TarkunTranslations
// at index 4.
TEST_P(UnreadableAnswerAtEachStep, EndsTheSearchWithWhatWasGathered)
{
    const Lookup order[] = {Lookup::TarkunExact, Lookup::DunhaverExact, Lookup::CustomExact,
                            Lookup::TarkunTranslations, Lookup::DunhaverTranslations, Lookup::CustomTranslations,
                            Lookup::TarkunSimilar, Lookup::DunhaverSimilar, Lookup::CustomSimilar};
    const Lookup unreadable = order[GetParam()];
    SteppedSearch s;
    SteppedQueries &q = *s.queries;
    q.answer(Lookup::TarkunExact, "дом", {{2, "домик"}, {1, "дом"}});
    q.verses["дом"] = {Verse{"v", std::nullopt}};
    q.answer(Lookup::DunhaverTranslations, "дом", {{3, "цӀа"}});
    q.answer(Lookup::CustomSimilar, "дом", {{4, "дым"}});
    // Its answer: a readable row, then one whose id is no number.
    q.answer(unreadable, "дом", {{10, "дома"}, {QStringLiteral("x7"), "домов"}});

    LogCapture log;
    const SearchWordSuccess result = s.run("дом");
    // Only the presence of an error line is checked, not how many there are.
    EXPECT_TRUE(std::any_of(log.lines().cbegin(), log.lines().cend(), [](const QString &line) {
        return line.startsWith("SearchWordBloc error: ");
    })) << log.lines().join('\n').toStdString();

    QStringList all = callsOf(kExact, "дом");
    all << kVerses + ":дом" << callsOf(kTranslations, "дом") << callsOf(kSimilar, "дом");
    const QString failing = QString::fromLatin1(nameOf(unreadable)) + ":дом";
    const qsizetype at = all.indexOf(failing);
    // The next look-up may be on its way already when the rows are read; nothing after it.
    ASSERT_GE(q.calls.size(), at + 1);
    EXPECT_LE(q.calls.size(), at + 2);
    EXPECT_EQ(q.calls, all.mid(0, q.calls.size()));

    const int step = GetParam();
    // Failing at a translation look-up (step 3 on) keeps the words and their verse, which is asked
    // after all exact look-ups because 1:дом is a headword; failing at a similar look-up (step 6
    // on) also keeps the translations.
    const bool wordsDone = step > 2;
    const bool translationsDone = step > 5;
    EXPECT_EQ(headwordsOf(result.words), wordsDone ? QStringList({"1:дом", "2:домик"}) : QStringList());
    EXPECT_EQ(result.verses.size(), wordsDone ? 1u : 0u);
    EXPECT_EQ(headwordsOf(result.wordsInTranslations), translationsDone ? QStringList{"3:цӀа"} : QStringList());
    // The only similar answer sits in the last look-up, so the similar list stays empty at every
    // step.
    EXPECT_TRUE(result.similarWords.empty());

    // A look-up left on its way answers later and changes nothing.
    const int sent = int(q.calls.size());
    // A look-up already sent but not yet released is let through and awaited, so its late answer
    // can be checked against the shown state.
    if (q.released < sent) {
        q.release();
        ASSERT_TRUE(testing_support::waitUntil([&] { return q.finished == sent; }));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(q.calls.size(), sent);
    const auto *shown = std::get_if<SearchWordSuccess>(&s.bloc->state());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(headwordsOf(shown->words), headwordsOf(result.words));
    EXPECT_EQ(headwordsOf(shown->wordsInTranslations), headwordsOf(result.wordsInTranslations));
    EXPECT_TRUE(shown->similarWords.empty());
}

INSTANTIATE_TEST_SUITE_P(NineWordLookUps, UnreadableAnswerAtEachStep, ::testing::Range(0, 9));
