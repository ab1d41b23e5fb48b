// Events of the poems list: the next page in one of the three orders, or a fresh start.
#pragma once

#include <variant>

namespace poems {

// The next page, newest first.
struct PoemFetch {
    bool operator==(const PoemFetch &) const = default;
};
// The next page, oldest first.
struct PoemFetchByAscendingDate {
    bool operator==(const PoemFetchByAscendingDate &) const = default;
};
// The next page, most liked first.
struct PoemFetchByLikes {
    bool operator==(const PoemFetchByLikes &) const = default;
};
// Empties the gathered list and shows the loading state; the sender then asks for the
// first page of its new order.
struct ReinitializeBloc {
    bool operator==(const ReinitializeBloc &) const = default;
};

using PoemEvent = std::variant<PoemFetch, PoemFetchByAscendingDate, PoemFetchByLikes, ReinitializeBloc>;

} // namespace poems
