// The favourite test of the entries: whether the signed-in user's favourites held in
// memory list an id under a favourite type code. The shared state installs the lookup;
// until then (and when the lookup fails) nothing is saved.
#pragma once

#include <QString>

#include <functional>

namespace models {

enum FavouriteType : int {
    TarkunFavourite = 1,
    DunhaverFavourite = 2,
    ExpressionFavourite = 3,
    ProverbFavourite = 4,
    PoemFavourite = 5,
    CustomFavourite = 6,
};

using FavouritesLookup = std::function<bool(int typeCode, const QString &id)>;

void setFavouritesLookup(FavouritesLookup lookup);
// Never throws: any failure of the lookup answers false.
bool isInFavourites(int typeCode, const QString &id);

} // namespace models
