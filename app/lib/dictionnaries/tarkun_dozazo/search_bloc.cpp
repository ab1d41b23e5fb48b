#include "lib/dictionnaries/tarkun_dozazo/search_bloc.h"

#include "lib/dictionnaries/tarkun_dozazo/search_rules.h"

#include <QDebug>

namespace {

QString pureWord(const std::shared_ptr<Word> &word) { return word->getPureWord(); }
qint64 idOf(const std::shared_ptr<Word> &word) { return word->id(); }
QString wordOf(const std::shared_ptr<Word> &word) { return word->word(); }

void append(WordList &to, WordList from)
{
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

// Each source is asked after the previous one answered: first dictionary, second
// dictionary, custom words.
QCoro::Task<WordList> exactSearch(std::shared_ptr<SearchQueries> queries, QString term)
{
    WordList words = co_await queries->searchTarkunWord(term);
    append(words, co_await queries->searchDunhaverWord(term));
    append(words, co_await queries->searchCustomWord(term));
    co_return words;
}

QCoro::Task<WordList> translationSearch(std::shared_ptr<SearchQueries> queries, QString term)
{
    WordList words = co_await queries->searchTarkunWordBetweenTranslations(term);
    append(words, co_await queries->searchDunhaverWordBetweenTranslations(term));
    append(words, co_await queries->searchCustomWordBetweenTranslations(term));
    co_return words;
}

QCoro::Task<WordList> similarSearch(std::shared_ptr<SearchQueries> queries, QString term)
{
    WordList words = co_await queries->searchTarkunSimilarWords(term);
    append(words, co_await queries->searchDunhaverSimilarWords(term));
    append(words, co_await queries->searchCustomSimilarWords(term));
    co_return words;
}

// Exact words in closeness order, then verses on a headword match, then the
// translations freed of the words; the similar words already found are freed of each
// new list as soon as it is there. Each list is stored once its step is complete.
QCoro::Task<> searchCyrillicTerm(std::shared_ptr<SearchQueries> queries, QString term, SearchWordBloc::Lists *lists)
{
    WordList words = co_await exactSearch(queries, term);
    search_rules::sortByCloseness(words, term, pureWord);
    lists->words = std::move(words);
    search_rules::removeDuplicates(lists->similar, lists->words, idOf, wordOf);
    if (search_rules::hasHeadword(lists->words, term, pureWord))
        lists->verses = co_await queries->searchQuranicVerses(term);
    WordList translations = co_await translationSearch(queries, term);
    search_rules::removeDuplicates(translations, lists->words, idOf, wordOf);
    lists->translations = std::move(translations);
    search_rules::removeDuplicates(lists->similar, lists->translations, idOf, wordOf);
}

QCoro::Task<> gather(std::shared_ptr<SearchQueries> queries, std::shared_ptr<translation::WebTranslationClient> translator,
                     QString query, SearchWordBloc::Lists *lists)
{
    if (!search_rules::containsCyrillic(query)) {
        const QString translated = co_await translator->translate(query);
        // An empty translation has nothing to look for.
        if (!translated.trimmed().isEmpty())
            lists->translations = co_await translationSearch(queries, translated);
        co_return;
    }

    co_await searchCyrillicTerm(queries, query, lists);
    WordList similar = co_await similarSearch(queries, query);
    search_rules::removeDuplicates(similar, lists->words, idOf, wordOf);
    search_rules::removeDuplicates(similar, lists->translations, idOf, wordOf);
    lists->similar = std::move(similar);

    if (!lists->words.empty() || !lists->translations.empty())
        co_return;
    const std::optional<QString> fallback = search_rules::fallbackQuery(query);
    if (!fallback)
        co_return;
    // The similar words of the first spelling stay; they are not searched again.
    co_await searchCyrillicTerm(queries, *fallback, lists);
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
