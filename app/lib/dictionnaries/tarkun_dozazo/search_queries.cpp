#include "lib/dictionnaries/tarkun_dozazo/search_queries.h"

#include "lib/core/repositories/supabase_queries.h"

namespace {

// Moves the entries over: no reference count goes up and down on the way.
template<typename T>
WordList toWords(SupabaseQueries::Entries<T> entries)
{
    WordList words;
    words.reserve(std::size_t(entries.size()));
    for (auto &entry : entries)
        words.push_back(std::move(entry));
    return words;
}

class SupabaseSearchQueries final : public SearchQueries {
public:
    QCoro::Task<WordList> searchTarkunWord(QString term) override
    {
        co_return toWords(co_await SupabaseQueries::searchTarkunWord(std::move(term)));
    }
    QCoro::Task<WordList> searchDunhaverWord(QString term) override
    {
        co_return toWords(co_await SupabaseQueries::searchDunhaverWord(std::move(term)));
    }
    QCoro::Task<WordList> searchCustomWord(QString term) override
    {
        co_return toWords(co_await SupabaseQueries::searchCustomWord(std::move(term)));
    }
    QCoro::Task<WordList> searchTarkunWordBetweenTranslations(QString term) override
    {
        co_return toWords(co_await SupabaseQueries::searchTarkunWordBetweenTranslations(std::move(term)));
    }
    QCoro::Task<WordList> searchDunhaverWordBetweenTranslations(QString term) override
    {
        co_return toWords(co_await SupabaseQueries::searchDunhaverWordBetweenTranslations(std::move(term)));
    }
    QCoro::Task<WordList> searchCustomWordBetweenTranslations(QString term) override
    {
        co_return toWords(co_await SupabaseQueries::searchCustomWordBetweenTranslations(std::move(term)));
    }
    QCoro::Task<WordList> searchTarkunSimilarWords(QString term) override
    {
        co_return toWords(co_await SupabaseQueries::searchTarkunSimilarWords(std::move(term)));
    }
    QCoro::Task<WordList> searchDunhaverSimilarWords(QString term) override
    {
        co_return toWords(co_await SupabaseQueries::searchDunhaverSimilarWords(std::move(term)));
    }
    QCoro::Task<WordList> searchCustomSimilarWords(QString term) override
    {
        co_return toWords(co_await SupabaseQueries::searchCustomSimilarWords(std::move(term)));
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
