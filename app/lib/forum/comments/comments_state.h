// What the comments sheet shows: the post's comments in display order (each with the
// replies loaded so far) and whether a page is loading. Every change is a new state,
// and says what changed so that the list rebuilds only that.
#pragma once

#include "lib/forum/models/comment.h"

#include <QList>

struct CommentsState {
    enum class Change {
        Reset,      // the whole list
        Appended,   // `count` comments at the end
        Inserted,   // one comment at `row`
        Removed,    // one comment at `row`
        RowChanged, // the comment at `row` (its replies)
        Loading,    // only isLoading
    };

    QList<Comment> comments;
    bool isLoading = true;
    Change change = Change::Reset;
    int row = -1;
    int count = 0;
    // Counts every state, so that no two states are ever equal.
    quint64 revision = 0;

    bool operator==(const CommentsState &other) const { return revision == other.revision; }
};
