// What a tap on a poem's like button does, on the card and on the poem's page alike:
// the like call, the favourites call and the favourites held in memory, started in that
// order without waiting, and the shared record changed in place at once.
#pragma once

class CloudFunctionsRepository;
class Poem;

namespace poems {

// Given the button's liked flag; answers the new one (its opposite).
bool onLikeButtonTapped(Poem &poem, bool isLiked, CloudFunctionsRepository &functions);

} // namespace poems
