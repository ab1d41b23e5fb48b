// Events of the second word dictionary list: the whole list's next page, a letter's page, a reset.
#pragma once

#include "lib/dictionnaries/paged_list_bloc.h"

#include <variant>

namespace dunhaver {

struct DunhaverWordListTag;

using WordFetch = paged_list::FullFetch<DunhaverWordListTag>;
using WordFetchByLetterDunhaver = paged_list::LetterFetch<DunhaverWordListTag>;
using ReinitializeBloc = paged_list::Reinitialize<DunhaverWordListTag>;
using WordEventDunhaver = std::variant<WordFetch, WordFetchByLetterDunhaver, ReinitializeBloc>;

} // namespace dunhaver
