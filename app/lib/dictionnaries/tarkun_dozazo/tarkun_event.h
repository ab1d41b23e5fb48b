// Events of the first word dictionary list: the whole list's next page, a letter's page, a reset.
#pragma once

#include "lib/dictionnaries/paged_list_bloc.h"

#include <variant>

namespace tarkun {

struct TarkunWordListTag;

using WordFetch = paged_list::FullFetch<TarkunWordListTag>;
using WordFetchByLetter = paged_list::LetterFetch<TarkunWordListTag>;
using ReinitializeBloc = paged_list::Reinitialize<TarkunWordListTag>;
using WordEvent = std::variant<WordFetch, WordFetchByLetter, ReinitializeBloc>;

} // namespace tarkun
