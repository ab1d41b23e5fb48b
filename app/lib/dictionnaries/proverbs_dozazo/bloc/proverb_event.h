// Events of the proverbs list: the whole list's next page, a letter's page, a reset.
#pragma once

#include "lib/dictionnaries/paged_list_bloc.h"

#include <variant>

namespace proverbs {

struct ProverbListTag;

using ProverbFetch = paged_list::FullFetch<ProverbListTag>;
using ProverbFetchByLetter = paged_list::LetterFetch<ProverbListTag>;
using ReinitializeBloc = paged_list::Reinitialize<ProverbListTag>;
using ProverbEvent = std::variant<ProverbFetch, ProverbFetchByLetter, ReinitializeBloc>;

} // namespace proverbs
