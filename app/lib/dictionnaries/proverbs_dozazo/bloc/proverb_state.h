// States of the proverbs list: no list yet, the whole list, one letter's list, a failure.
#pragma once

#include "lib/dictionnaries/proverbs_dozazo/bloc/proverb_event.h"
#include "lib/models/proverb.h"

#include <variant>

namespace proverbs {

using ProverbInitial = paged_list::Initial<ProverbListTag>;
using ProverbSuccess = paged_list::Success<ProverbListTag, Proverb>;
using ProverbsByLetterSuccess = paged_list::ByLetterSuccess<ProverbListTag, Proverb>;
using ProverbFailure = paged_list::Failure<ProverbListTag>;
using ProverbState = std::variant<ProverbInitial, ProverbSuccess, ProverbsByLetterSuccess, ProverbFailure>;

} // namespace proverbs
