/*
 * The first dictionary's paged list fed from the database client. The two readers turn each batch
 * of entries into a page for the generic paged-list bloc, which uses kPageSizes.
 */
#include "lib/dictionnaries/tarkun_dozazo/tarkun_bloc.h"

#include "lib/core/repositories/supabase_queries.h"

namespace {

template<typename T>
paged_list::Page<T> toPage(const SupabaseQueries::Entries<T> &entries)
{
    return paged_list::Page<T>(entries.begin(), entries.end());
}

QCoro::Task<paged_list::Page<TarkunWord>> readPage(int offset, int count)
{
    co_return toPage(co_await SupabaseQueries::getTarkunWords(offset, count));
}

// The letter reader passes no count; the query layer decides how much one letter's page holds.
QCoro::Task<paged_list::Page<TarkunWord>> readLetterPage(QString letter, int offset)
{
    co_return toPage(co_await SupabaseQueries::getTarkunWordsByLetter(std::move(letter), offset));
}

} // namespace

TarkunWordBloc::TarkunWordBloc(paged_list::PageSource<TarkunWord> source, paged_list::Delay delay)
    : PagedListBloc(std::move(source), kPageSizes, std::move(delay))
{
}

paged_list::PageSource<TarkunWord> TarkunWordBloc::supabaseSource()
{
    return {readPage, readLetterPage};
}
