#include "lib/dictionnaries/tarkun_dozazo/search_bloc.h"

#include "lib/dictionnaries/tarkun_dozazo/search_rules.h"

#include <QDebug>

#include <array>
#include <optional>

namespace {

QString pureWord(const std::shared_ptr<Word> &word) { return word->getPureWord(); }
qint64 idOf(const std::shared_ptr<Word> &word) { return word->id(); }
QString wordOf(const std::shared_ptr<Word> &word) { return word->word(); }

void append(WordList &to, WordList from)
{
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

using Lookup = SearchQueries::Lookup;
using Sources = std::array<Lookup, 3>;
// Each kind of look-up asks the sources in this order.
constexpr Sources kExact = {Lookup::TarkunExact, Lookup::DunhaverExact, Lookup::CustomExact};
constexpr Sources kTranslations = {Lookup::TarkunTranslations, Lookup::DunhaverTranslations, Lookup::CustomTranslations};
constexpr Sources kSimilar = {Lookup::TarkunSimilar, Lookup::DunhaverSimilar, Lookup::CustomSimilar};

struct NextLookup {
    Lookup which;
    QString term;
};

// The look-ups of one search go out one at a time: each is sent once the one before has
// answered. What the search does with an answer (its rows made into entries, sorting,
// duplicates) comes after the next look-up was sent, wherever that look-up does not
// depend on it, so that the worker answers it meanwhile; the lists are complete before
// the next answer is awaited, so a failing look-up leaves them as far as they came.
class Lookups {
public:
    explicit Lookups(std::shared_ptr<SearchQueries> queries)
        : m_queries(std::move(queries))
    {
    }
    SearchQueries &queries() const { return *m_queries; }
    void send(Lookup which, const QString &term) { m_onItsWay.emplace(m_queries->ask(which, term)); }
    void send(const NextLookup &next) { send(next.which, next.term); }
    // The look-up on its way, to be awaited.
    QCoro::Task<WordAnswer> answer()
    {
        QCoro::Task<WordAnswer> task = std::move(*m_onItsWay);
        m_onItsWay.reset();
        return task;
    }

private:
    std::shared_ptr<SearchQueries> m_queries;
    std::optional<QCoro::Task<WordAnswer>> m_onItsWay;
};

// The three sources of one kind in turn, first dictionary, second dictionary, custom
// words, the first already on its way; each answer becomes entries while the next source
// is asked, and `next`, when given, is sent as soon as the third has answered.
QCoro::Task<WordList> fromSources(Lookups &lookups, Sources sources, QString term, std::optional<NextLookup> next)
{
    QCoro::Task<WordAnswer> first = lookups.answer();
    WordAnswer answer = co_await std::move(first);
    lookups.send(sources[1], term);
    WordList words = answer.take();

    QCoro::Task<WordAnswer> second = lookups.answer();
    answer = co_await std::move(second);
    lookups.send(sources[2], term);
    append(words, answer.take());

    QCoro::Task<WordAnswer> third = lookups.answer();
    answer = co_await std::move(third);
    if (next)
        lookups.send(*next);
    append(words, answer.take());
    co_return words;
}

// Exact words in closeness order, then verses on a headword match, then the
// translations freed of the words; the similar words already found are freed of each
// new list as soon as it is there. Each list is stored once its step is complete. The
// first exact look-up of the term is on its way already; `afterTranslations` is sent once
// the last translation look-up has answered.
QCoro::Task<> searchCyrillicTerm(Lookups &lookups, QString term, SearchWordBloc::Lists *lists,
                                 std::optional<NextLookup> afterTranslations)
{
    // The verses depend on the exact words' entries: the third exact answer is made into
    // entries before anything more is sent.
    QCoro::Task<WordList> exact = fromSources(lookups, kExact, term, std::nullopt);
    WordList words = co_await std::move(exact);
    const bool headword = search_rules::hasHeadword(words, term, pureWord);
    std::optional<QCoro::Task<std::vector<Verse>>> verses;
    if (headword)
        verses.emplace(lookups.queries().searchQuranicVerses(term));
    else
        lookups.send(kTranslations[0], term);

    search_rules::sortByCloseness(words, term, pureWord);
    lists->words = std::move(words);
    search_rules::removeDuplicates(lists->similar, lists->words, idOf, wordOf);
    if (verses) {
        QCoro::Task<std::vector<Verse>> versesFound = std::move(*verses);
        verses.reset();
        lists->verses = co_await std::move(versesFound);
        lookups.send(kTranslations[0], term);
    }

    QCoro::Task<WordList> inTranslations = fromSources(lookups, kTranslations, term, std::move(afterTranslations));
    WordList translations = co_await std::move(inTranslations);
    search_rules::removeDuplicates(translations, lists->words, idOf, wordOf);
    lists->translations = std::move(translations);
    search_rules::removeDuplicates(lists->similar, lists->translations, idOf, wordOf);
}

QCoro::Task<> gather(std::shared_ptr<SearchQueries> queries, std::shared_ptr<translation::WebTranslationClient> translator,
                     QString query, SearchWordBloc::Lists *lists)
{
    Lookups lookups(std::move(queries));
    if (!search_rules::containsCyrillic(query)) {
        const QString translated = co_await translator->translate(query);
        // An empty translation has nothing to look for.
        if (translated.trimmed().isEmpty())
            co_return;
        lookups.send(kTranslations[0], translated);
        QCoro::Task<WordList> inTranslations = fromSources(lookups, kTranslations, translated, std::nullopt);
        lists->translations = co_await std::move(inTranslations);
        co_return;
    }

    lookups.send(kExact[0], query);
    QCoro::Task<> first = searchCyrillicTerm(lookups, query, lists, NextLookup{kSimilar[0], query});
    co_await std::move(first);

    // The second spelling is searched only when the first found neither exact words nor
    // translations; the similar words do not change that, so its first look-up goes out
    // as soon as the last similar look-up has answered.
    std::optional<QString> fallback;
    if (lists->words.empty() && lists->translations.empty())
        fallback = search_rules::fallbackQuery(query);
    std::optional<NextLookup> afterSimilar;
    if (fallback)
        afterSimilar = NextLookup{kExact[0], *fallback};
    QCoro::Task<WordList> similarFound = fromSources(lookups, kSimilar, query, std::move(afterSimilar));
    WordList similar = co_await std::move(similarFound);
    search_rules::removeDuplicates(similar, lists->words, idOf, wordOf);
    search_rules::removeDuplicates(similar, lists->translations, idOf, wordOf);
    lists->similar = std::move(similar);

    if (!fallback)
        co_return;
    // The similar words of the first spelling stay; they are not searched again.
    QCoro::Task<> second = searchCyrillicTerm(lookups, *fallback, lists, std::nullopt);
    co_await std::move(second);
}

} // namespace

SearchWordBloc::SearchWordBloc(std::shared_ptr<SearchQueries> queries,
                               std::shared_ptr<translation::WebTranslationClient> translator)
    : Bloc(SearchWordInitial{})
    , m_queries(std::move(queries))
    , m_translator(std::move(translator))
    , m_alive(std::make_shared<bool>(true))
{
    on<SearchWord>([this](SearchWord event) { return onSearchWord(std::move(event)); });
    on<CancelSearch>([this](CancelSearch event) { return onCancelSearch(event); });
}

SearchWordBloc::~SearchWordBloc()
{
    *m_alive = false;
}

QCoro::Task<> SearchWordBloc::onSearchWord(SearchWord event)
{
    // A query of blanks has nothing to look for: it asks nothing (no translation either)
    // and ends a shown search, as an emptied field does.
    if (event.query.trimmed().isEmpty()) {
        co_await onCancelSearch(CancelSearch{});
        co_return;
    }
    const quint64 number = ++m_latest;
    const std::shared_ptr<bool> alive = m_alive;
    emitState(SearchWordLoading{});

    Lists lists;
    try {
        co_await gather(m_queries, m_translator, event.query, &lists);
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("SearchWordBloc error: ") + QString::fromUtf8(e.what());
    } catch (...) {
        qDebug().noquote() << QStringLiteral("SearchWordBloc error: unknown failure");
    }
    if (!*alive || number != m_latest)
        co_return;
    SearchWordSuccess success;
    success.words = std::move(lists.words);
    success.wordsInTranslations = std::move(lists.translations);
    success.similarWords = std::move(lists.similar);
    success.verses = std::move(lists.verses);
    success.query = event.query;
    emitState(std::move(success));
}

QCoro::Task<> SearchWordBloc::onCancelSearch(CancelSearch)
{
    ++m_latest;
    emitState(SearchWordInitial{});
    co_return;
}
