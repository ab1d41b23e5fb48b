// Events of the set expressions list: the whole list's next page, a letter's page, a reset.
#pragma once

#include "lib/dictionnaries/paged_list_bloc.h"

#include <variant>

namespace orlevant {

struct ExpressionListTag;

using PhraseFetch = paged_list::FullFetch<ExpressionListTag>;
using PhraseFetchByLetter = paged_list::LetterFetch<ExpressionListTag>;
using ReinitializeBloc = paged_list::Reinitialize<ExpressionListTag>;
using PhraseEvent = std::variant<PhraseFetch, PhraseFetchByLetter, ReinitializeBloc>;

} // namespace orlevant
