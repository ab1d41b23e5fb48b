/*
 * Maps each sort order to the bloc event that fetches the next page, and a sort-menu choice to the
 * next order.
 */
#include "lib/poems/poems_cards_screen/poem_filter.h"

poems::PoemEvent fetchEventFor(PoemFilter filter)
{
    switch (filter) {
    case PoemFilter::DateAscending:
        return poems::PoemFetchByAscendingDate{};
    case PoemFilter::Likes:
        return poems::PoemFetchByLikes{};
    case PoemFilter::DateDescending:
        // DateDescending leaves the switch and gets the plain PoemFetch below.
        break;
    }
    return poems::PoemFetch{};
}

PoemFilter filterAfterChoice(PoemFilter current, const QString &choice)
{
    if (choice == QLatin1String("likes"))
        return PoemFilter::Likes;
    // For example, "date" from DateDescending gives DateAscending, and "date" from Likes gives
    // DateDescending; any choice other than "likes" is treated as "date".
    return current == PoemFilter::DateDescending ? PoemFilter::DateAscending : PoemFilter::DateDescending;
}
