/*
 * Toggles a poem's like from the user's side. The cloud calls that change the like count and the
 * saved favourites are started detached and not awaited, while the local favourites, the poem's
 * liked flag and its count change at once. The returned value is the new liked state.
 */
#include "lib/poems/poems_cards_screen/like_toggle.h"

#include "engine/task_helpers.h"
#include "lib/core/repositories/cloud_functions_repository.h"
#include "lib/core/utils/globals.h"
#include "lib/poems/model/poem.h"

namespace poems {

bool onLikeButtonTapped(Poem &poem, bool isLiked, CloudFunctionsRepository &functions)
{
    const QString id = poem.id();
    // With no signed-in user, the favourites calls get an empty email.
    const QString email = Globals::signedInUser ? Globals::signedInUser->email : QString();
    // The direction comes from the caller's isLiked, not from the poem's own flag: true unlikes
    // and lowers the count by one, and false likes and raises it by one.
    if (isLiked) {
        engine::startDetached(functions.decrementLikesOfPoem(id), QStringLiteral("Unliking a poem"));
        engine::startDetached(functions.unSaveUserFavouriteData(email, UserFavourites::Poems, id), QStringLiteral("Removing a poem from the favourites"));
        Globals::userFavourites().removeFavourite(UserFavourites::Poems, id);
        poem.setHaveILikedThisPoem(false);
        poem.setLikes(poem.likes() - 1);
    } else {
        engine::startDetached(functions.incrementLikesOfPoem(id), QStringLiteral("Liking a poem"));
        engine::startDetached(functions.saveUserFavouriteData(email, UserFavourites::Poems, id), QStringLiteral("Saving a poem to the favourites"));
        Globals::userFavourites().addFavourite(UserFavourites::Poems, id);
        poem.setHaveILikedThisPoem(true);
        poem.setLikes(poem.likes() + 1);
    }
    return !isLiked;
}

} // namespace poems
