// States of the poems list. Poems compare by identity: the records are shared and change
// in place.
#pragma once

#include "lib/poems/bloc/poem_list.h"
#include "lib/poems/model/poem.h"
#include "packages/cloud_firestore/cloud_firestore.h"

#include <memory>
#include <optional>
#include <variant>

namespace poems {

struct PoemInitial {
    bool operator==(const PoemInitial &) const = default;
};

struct PoemLoading {
    bool operator==(const PoemLoading &) const = default;
};

struct PoemSuccess {
    PoemList poems;                                        // gathered so far, in fetch order
    std::optional<cloud_firestore::DocumentSnapshot> lastDoc; // last document of the latest non-empty page
    bool hasMore = false;

    bool operator==(const PoemSuccess &other) const
    {
        const bool sameLast = lastDoc.has_value() == other.lastDoc.has_value()
            && (!lastDoc || (lastDoc->reference() == other.lastDoc->reference() && lastDoc->updateTime() == other.lastDoc->updateTime()));
        return poems == other.poems && sameLast && hasMore == other.hasMore;
    }
};

using PoemState = std::variant<PoemInitial, PoemLoading, PoemSuccess>;

} // namespace poems
