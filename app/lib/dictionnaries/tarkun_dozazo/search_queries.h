// The ten dictionary look-ups of the word search, behind an interface so that the
// search can run over another source (a recording fake in tests).
#pragma once

#include "lib/core/repositories/supabase_queries.h"
#include "lib/dictionnaries/tarkun_dozazo/search_state.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

// The answer of one word look-up, made into entries only when it is taken: the search
// sends its next look-up first and makes the entries while that one is on its way.
class WordAnswer {
public:
    WordAnswer() = default;
    // Entries made already.
    explicit WordAnswer(WordList entries);
    // The rows of a search of the dictionary database.
    WordAnswer(SupabaseQueries::WordSearch which, supabase::Rows rows);

    // The entries; throws when a row cannot become one.
    WordList take();

private:
    WordList m_entries;
    std::optional<SupabaseQueries::WordSearch> m_search;
    supabase::Rows m_rows;
};

class SearchQueries {
public:
    using Lookup = SupabaseQueries::WordSearch;

    virtual ~SearchQueries() = default;

    virtual QCoro::Task<WordList> searchTarkunWord(QString term) = 0;
    virtual QCoro::Task<WordList> searchDunhaverWord(QString term) = 0;
    virtual QCoro::Task<WordList> searchCustomWord(QString term) = 0;
    virtual QCoro::Task<WordList> searchTarkunWordBetweenTranslations(QString term) = 0;
    virtual QCoro::Task<WordList> searchDunhaverWordBetweenTranslations(QString term) = 0;
    virtual QCoro::Task<WordList> searchCustomWordBetweenTranslations(QString term) = 0;
    virtual QCoro::Task<WordList> searchTarkunSimilarWords(QString term) = 0;
    virtual QCoro::Task<WordList> searchDunhaverSimilarWords(QString term) = 0;
    virtual QCoro::Task<WordList> searchCustomSimilarWords(QString term) = 0;
    virtual QCoro::Task<std::vector<Verse>> searchQuranicVerses(QString term) = 0;

    // One of the nine word look-ups above, sent at once. By default through its method,
    // with the entries made there; the database's look-ups leave them to the answer.
    virtual QCoro::Task<WordAnswer> ask(Lookup which, QString term);
};

// The look-ups of the dictionary database client of the process.
std::shared_ptr<SearchQueries> makeSupabaseSearchQueries();
