/*
 * Answers to word look-ups, and the interface that sends them. A WordAnswer holds either entries
 * already made or a database search's raw rows with the search they came from, and take() turns
 * the rows into entries only when called. The default ask picks one of nine virtual look-ups,
 * awaits it and wraps the entries it made. The database implementation hands each look-up straight
 * to SupabaseQueries::searchWords. It also overrides ask to keep the rows unconverted, so the
 * caller can make entries while its next request travels.
 */
#include "lib/dictionnaries/tarkun_dozazo/search_queries.h"

WordAnswer::WordAnswer(WordList entries)
    : m_entries(std::move(entries))
{
}

WordAnswer::WordAnswer(SupabaseQueries::WordSearch which, supabase::Rows rows)
    : m_search(which)
    , m_rows(std::move(rows))
{
}

// Rows are moved into a local and m_search is reset before wordsOf runs. So if the conversion
// throws, the answer keeps no rows and no search, and a later take goes to the entries branch.
WordList WordAnswer::take()
{
    if (m_search) {
        const supabase::Rows rows = std::move(m_rows);
        const SupabaseQueries::WordSearch which = *m_search;
        m_search.reset();
        return SupabaseQueries::wordsOf(which, rows);
    }
    return std::move(m_entries);
}

QCoro::Task<WordAnswer> SearchQueries::ask(Lookup which, QString term)
{
    // The lambda runs at once, so capturing which and term by reference only lasts for this
    // switch. Each case moves term into the task of the matching method.
    QCoro::Task<WordList> lookingUp = [&] {
        switch (which) {
        case Lookup::TarkunExact:
            return searchTarkunWord(std::move(term));
        case Lookup::DunhaverExact:
            return searchDunhaverWord(std::move(term));
        case Lookup::CustomExact:
            return searchCustomWord(std::move(term));
        case Lookup::TarkunTranslations:
            return searchTarkunWordBetweenTranslations(std::move(term));
        case Lookup::DunhaverTranslations:
            return searchDunhaverWordBetweenTranslations(std::move(term));
        case Lookup::CustomTranslations:
            return searchCustomWordBetweenTranslations(std::move(term));
        case Lookup::TarkunSimilar:
            return searchTarkunSimilarWords(std::move(term));
        case Lookup::DunhaverSimilar:
            return searchDunhaverSimilarWords(std::move(term));
        case Lookup::CustomSimilar:
            // CustomSimilar leaves the switch, and so does any value outside the enumeration. Both
            // end in searchCustomSimilarWords below, so every path returns a task.
            break;
        }
        return searchCustomSimilarWords(std::move(term));
    }();
    // The method awaited here has made the entries already; take() on this answer simply hands
    // them back.
    WordList entries = co_await std::move(lookingUp);
    co_return WordAnswer(std::move(entries));
}

namespace {

// Each look-up hands over the task of the query layer itself: no task of its own per
// request.
class SupabaseSearchQueries final : public SearchQueries {
public:
    // None of these overrides contains a co_await, so none is a coroutine. Each returns the query
    // layer's own task without another frame around it.
    QCoro::Task<WordList> searchTarkunWord(QString term) override
    {
        return SupabaseQueries::searchWords(SupabaseQueries::WordSearch::TarkunExact, std::move(term));
    }
    QCoro::Task<WordList> searchDunhaverWord(QString term) override
    {
        return SupabaseQueries::searchWords(SupabaseQueries::WordSearch::DunhaverExact, std::move(term));
    }
    QCoro::Task<WordList> searchCustomWord(QString term) override
    {
        return SupabaseQueries::searchWords(SupabaseQueries::WordSearch::CustomExact, std::move(term));
    }
    QCoro::Task<WordList> searchTarkunWordBetweenTranslations(QString term) override
    {
        return SupabaseQueries::searchWords(SupabaseQueries::WordSearch::TarkunTranslations, std::move(term));
    }
    QCoro::Task<WordList> searchDunhaverWordBetweenTranslations(QString term) override
    {
        return SupabaseQueries::searchWords(SupabaseQueries::WordSearch::DunhaverTranslations, std::move(term));
    }
    QCoro::Task<WordList> searchCustomWordBetweenTranslations(QString term) override
    {
        return SupabaseQueries::searchWords(SupabaseQueries::WordSearch::CustomTranslations, std::move(term));
    }
    QCoro::Task<WordList> searchTarkunSimilarWords(QString term) override
    {
        return SupabaseQueries::searchWords(SupabaseQueries::WordSearch::TarkunSimilar, std::move(term));
    }
    QCoro::Task<WordList> searchDunhaverSimilarWords(QString term) override
    {
        return SupabaseQueries::searchWords(SupabaseQueries::WordSearch::DunhaverSimilar, std::move(term));
    }
    QCoro::Task<WordList> searchCustomSimilarWords(QString term) override
    {
        return SupabaseQueries::searchWords(SupabaseQueries::WordSearch::CustomSimilar, std::move(term));
    }
    // The rows only: their entries are made when the answer is taken.
    QCoro::Task<WordAnswer> ask(Lookup which, QString term) override
    {
        // Lookup is an alias of SupabaseQueries::WordSearch, so which goes to searchRows unchanged
        // and is kept in the answer for wordsOf.
        supabase::Rows rows = co_await SupabaseQueries::searchRows(which, std::move(term));
        co_return WordAnswer(which, std::move(rows));
    }
    QCoro::Task<std::vector<Verse>> searchQuranicVerses(QString term) override
    {
        // The query layer yields a QList, and the interface promises a std::vector, so the verses
        // are copied across in order.
        const QList<Verse> verses = co_await SupabaseQueries::searchQuranicVerses(std::move(term));
        co_return std::vector<Verse>(verses.begin(), verses.end());
    }
};

} // namespace

// Each call makes a separate instance; the instance itself holds no state.
std::shared_ptr<SearchQueries> makeSupabaseSearchQueries()
{
    return std::make_shared<SupabaseSearchQueries>();
}
