/*
 * Builds the expressions list holder over a page source of two coroutines: one reads the whole
 * list's page at an offset, the other a letter's page at an offset. Each turns the query's entries
 * into a page. The fixed page sizes go to the shared paged-list holder.
 */
#include "lib/dictionnaries/orlevant_dozazo/bloc/orlevant_bloc.h"

#include "lib/core/repositories/supabase_queries.h"

namespace {

template<typename T>
paged_list::Page<T> toPage(const SupabaseQueries::Entries<T> &entries)
{
    return paged_list::Page<T>(entries.begin(), entries.end());
}

QCoro::Task<paged_list::Page<Expression>> readPage(int offset, int count)
{
    Q_UNUSED(count);
    co_return toPage(co_await SupabaseQueries::getExpressions(offset));
}

QCoro::Task<paged_list::Page<Expression>> readLetterPage(QString letter, int offset)
{
    co_return toPage(co_await SupabaseQueries::getExpressionsByLetter(std::move(letter), offset));
}

} // namespace

OrlevantBloc::OrlevantBloc(paged_list::PageSource<Expression> source, paged_list::Delay delay)
    : PagedListBloc(std::move(source), kPageSizes, std::move(delay))
{
}

paged_list::PageSource<Expression> OrlevantBloc::supabaseSource()
{
    return {readPage, readLetterPage};
}
