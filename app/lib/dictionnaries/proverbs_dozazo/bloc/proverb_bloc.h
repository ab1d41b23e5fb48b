// The paged list of the proverbs, whole or by letter.
#pragma once

#include "lib/dictionnaries/proverbs_dozazo/bloc/proverb_event.h"
#include "lib/dictionnaries/proverbs_dozazo/bloc/proverb_state.h"

class ProverbBloc : public paged_list::PagedListBloc<proverbs::ProverbListTag, Proverb> {
public:
    static constexpr paged_list::PageSizes kPageSizes{40, 40, 80};

    explicit ProverbBloc(paged_list::PageSource<Proverb> source = supabaseSource(),
                         paged_list::Delay delay = paged_list::timerDelay());

    // Pages read through the dictionary database client.
    static paged_list::PageSource<Proverb> supabaseSource();
};
