// The paged list of the set expressions, whole or by letter.
#pragma once

#include "lib/dictionnaries/orlevant_dozazo/bloc/orlevant_event.h"
#include "lib/dictionnaries/orlevant_dozazo/bloc/orlevant_state.h"

class OrlevantBloc : public paged_list::PagedListBloc<orlevant::ExpressionListTag, Expression> {
public:
    static constexpr paged_list::PageSizes kPageSizes{80, 80, 80};

    explicit OrlevantBloc(paged_list::PageSource<Expression> source = supabaseSource(),
                         paged_list::Delay delay = paged_list::timerDelay());

    // Pages read through the dictionary database client.
    static paged_list::PageSource<Expression> supabaseSource();
};
