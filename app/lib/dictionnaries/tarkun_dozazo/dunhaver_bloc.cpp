/*
 * Binds the Dunhaver word list to the dictionary database client: each reader turns a query's
 * entries into a page of shared entries, and the two together form the default page source.
 */
#include "lib/dictionnaries/tarkun_dozazo/dunhaver_bloc.h"

#include "lib/core/repositories/supabase_queries.h"

namespace {

template<typename T>
paged_list::Page<T> toPage(const SupabaseQueries::Entries<T> &entries)
{
    return paged_list::Page<T>(entries.begin(), entries.end());
}

QCoro::Task<paged_list::Page<DunhaverWord>> readPage(int offset, int count)
{
    // Unlike the proverbs query, this one receives the requested count.
    co_return toPage(co_await SupabaseQueries::getDunhaverWords(offset, count));
}

QCoro::Task<paged_list::Page<DunhaverWord>> readLetterPage(QString letter, int offset)
{
    co_return toPage(co_await SupabaseQueries::getDunhaverWordsByLetter(std::move(letter), offset));
}

} // namespace

DunhaverWordBloc::DunhaverWordBloc(paged_list::PageSource<DunhaverWord> source, paged_list::Delay delay)
    : PagedListBloc(std::move(source), kPageSizes, std::move(delay))
{
}

paged_list::PageSource<DunhaverWord> DunhaverWordBloc::supabaseSource()
{
    return {readPage, readLetterPage};
}
