// The paged list of the first word dictionary, whole or by letter.
#pragma once

#include "lib/dictionnaries/tarkun_dozazo/tarkun_event.h"
#include "lib/dictionnaries/tarkun_dozazo/tarkun_state.h"

class TarkunWordBloc : public paged_list::PagedListBloc<tarkun::TarkunWordListTag, TarkunWord> {
public:
    static constexpr paged_list::PageSizes kPageSizes{60, 100, 100};

    explicit TarkunWordBloc(paged_list::PageSource<TarkunWord> source = supabaseSource(),
                         paged_list::Delay delay = paged_list::timerDelay());

    // Pages read through the dictionary database client.
    static paged_list::PageSource<TarkunWord> supabaseSource();
};
