// The paged list of the second word dictionary, whole or by letter.
#pragma once

#include "lib/dictionnaries/tarkun_dozazo/dunhaver_event.h"
#include "lib/dictionnaries/tarkun_dozazo/dunhaver_state.h"

class DunhaverWordBloc : public paged_list::PagedListBloc<dunhaver::DunhaverWordListTag, DunhaverWord> {
public:
    static constexpr paged_list::PageSizes kPageSizes{60, 100, 100};

    explicit DunhaverWordBloc(paged_list::PageSource<DunhaverWord> source = supabaseSource(),
                         paged_list::Delay delay = paged_list::timerDelay());

    // Pages read through the dictionary database client.
    static paged_list::PageSource<DunhaverWord> supabaseSource();
};
