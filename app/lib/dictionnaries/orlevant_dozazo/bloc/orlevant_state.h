// States of the set expressions list: no list yet, the whole list, one letter's list, a failure.
#pragma once

#include "lib/dictionnaries/orlevant_dozazo/bloc/orlevant_event.h"
#include "lib/models/expression.h"

#include <variant>

namespace orlevant {

using PhraseInitial = paged_list::Initial<ExpressionListTag>;
using PhraseSuccess = paged_list::Success<ExpressionListTag, Expression>;
using PhraseByLetterSuccess = paged_list::ByLetterSuccess<ExpressionListTag, Expression>;
using PhraseFailure = paged_list::Failure<ExpressionListTag>;
using OrlevantState = std::variant<PhraseInitial, PhraseSuccess, PhraseByLetterSuccess, PhraseFailure>;

} // namespace orlevant
