/*
 * Binds the proverbs list to the dictionary database client: the two readers turn each query's
 * entries into a page of shared entries and form the default page source, and the constructor
 * fixes the proverb page sizes.
 */
#include "lib/dictionnaries/proverbs_dozazo/bloc/proverb_bloc.h"

#include "lib/core/repositories/supabase_queries.h"

namespace {

template<typename T>
paged_list::Page<T> toPage(const SupabaseQueries::Entries<T> &entries)
{
    return paged_list::Page<T>(entries.begin(), entries.end());
}

QCoro::Task<paged_list::Page<Proverb>> readPage(int offset, int count)
{
    // The proverb query takes only the offset, so the length of each page is decided by the query
    // itself.
    Q_UNUSED(count);
    co_return toPage(co_await SupabaseQueries::getProverbs(offset));
}

QCoro::Task<paged_list::Page<Proverb>> readLetterPage(QString letter, int offset)
{
    co_return toPage(co_await SupabaseQueries::getProverbsByLetter(std::move(letter), offset));
}

} // namespace

ProverbBloc::ProverbBloc(paged_list::PageSource<Proverb> source, paged_list::Delay delay)
    : PagedListBloc(std::move(source), kPageSizes, std::move(delay))
{
}

paged_list::PageSource<Proverb> ProverbBloc::supabaseSource()
{
    return {readPage, readLetterPage};
}
