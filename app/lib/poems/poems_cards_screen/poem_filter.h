// The poems screen's sort order and view mode, and the holder event that asks for the
// next page in each order.
#pragma once

#include "lib/poems/bloc/poem_event.h"

#include <QString>

enum class PoemFilter { DateAscending, DateDescending, Likes };
enum class PoemViewMode { cards, list };

// DateAscending: oldest first; DateDescending: newest first; Likes: most liked first.
poems::PoemEvent fetchEventFor(PoemFilter filter);

// The order after choosing an entry of the sort menu ("date" or "likes"): "date" turns
// newest first into oldest first and anything else into newest first.
PoemFilter filterAfterChoice(PoemFilter current, const QString &choice);
