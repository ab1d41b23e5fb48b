// States of the second word dictionary list: no list yet, the whole list, one letter's list, a failure.
#pragma once

#include "lib/dictionnaries/tarkun_dozazo/dunhaver_event.h"
#include "lib/models/dunhaver_word.h"

#include <variant>

namespace dunhaver {

using DunhaverWordInitial = paged_list::Initial<DunhaverWordListTag>;
using WordSuccess = paged_list::Success<DunhaverWordListTag, DunhaverWord>;
using WordByLetterSuccess = paged_list::ByLetterSuccess<DunhaverWordListTag, DunhaverWord>;
using WordFailure = paged_list::Failure<DunhaverWordListTag>;
using WordState = std::variant<DunhaverWordInitial, WordSuccess, WordByLetterSuccess, WordFailure>;

} // namespace dunhaver
