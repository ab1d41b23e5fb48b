// The sorts of the post list and the query of each.
#pragma once

#include "packages/cloud_firestore/cloud_firestore.h"

enum class FilterType { AscendingDate, Likes, Comments, DescendingDate };

// questions/chechen/hattarsh in the order of the sort; ties stay in the store's order.
cloud_firestore::Query postsQueryFor(FilterType filter,
                                     cloud_firestore::FirebaseFirestore &firestore = cloud_firestore::FirebaseFirestore::instance());

// The sort after choosing an entry of the sort menu ("Likes", "Comments", "Date"): "Date"
// turns newest first into oldest first and anything else into newest first.
FilterType filterAfterChoice(FilterType current, const QString &choice);
