/*
 * Keeps the one installed favourites lookup in a function-local static and answers the favourite
 * test through it.
 */
#include "lib/models/favourites_lookup.h"

namespace models {

namespace {
FavouritesLookup &installed()
{
    static FavouritesLookup lookup;
    return lookup;
}
} // namespace

void setFavouritesLookup(FavouritesLookup lookup)
{
    installed() = std::move(lookup);
}

bool isInFavourites(int typeCode, const QString &id)
{
    try {
        const FavouritesLookup &lookup = installed();
        // An empty lookup, as before any is installed, answers false.
        return lookup && lookup(typeCode, id);
    } catch (...) {
        return false;
    }
}

} // namespace models
