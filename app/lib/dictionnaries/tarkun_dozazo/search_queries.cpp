#include "lib/dictionnaries/tarkun_dozazo/search_queries.h"

#include "lib/core/repositories/supabase_queries.h"

namespace {

// Each look-up hands over the task of the query layer itself: no task of its own per
// request.
class SupabaseSearchQueries final : public SearchQueries {
public:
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
    QCoro::Task<std::vector<Verse>> searchQuranicVerses(QString term) override
    {
        const QList<Verse> verses = co_await SupabaseQueries::searchQuranicVerses(std::move(term));
        co_return std::vector<Verse>(verses.begin(), verses.end());
    }
};

} // namespace

std::shared_ptr<SearchQueries> makeSupabaseSearchQueries()
{
    return std::make_shared<SupabaseSearchQueries>();
}
