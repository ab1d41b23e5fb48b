// States of the first word dictionary list: no list yet, the whole list, one letter's list, a failure.
#pragma once

#include "lib/dictionnaries/tarkun_dozazo/tarkun_event.h"
#include "lib/models/tarkun_word.h"

#include <variant>

namespace tarkun {

using WordInitial = paged_list::Initial<TarkunWordListTag>;
using WordSuccess = paged_list::Success<TarkunWordListTag, TarkunWord>;
using WordByLetterSuccess = paged_list::ByLetterSuccess<TarkunWordListTag, TarkunWord>;
using WordFailure = paged_list::Failure<TarkunWordListTag>;
using WordState = std::variant<WordInitial, WordSuccess, WordByLetterSuccess, WordFailure>;

} // namespace tarkun
