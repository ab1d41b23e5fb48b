/*
 * Maps a sort to its ordered query on the posts collection, and a sort-menu choice to the next
 * sort.
 */
#include "lib/forum/models/filter_type.h"

cloud_firestore::Query postsQueryFor(FilterType filter, cloud_firestore::FirebaseFirestore &firestore)
{
    const cloud_firestore::CollectionReference posts = firestore.collection(QStringLiteral("questions/chechen/hattarsh"));
    switch (filter) {
    case FilterType::AscendingDate: return posts.orderBy(QStringLiteral("createdAt"));
    case FilterType::Likes: return posts.orderBy(QStringLiteral("likes"), true);
    case FilterType::Comments: return posts.orderBy(QStringLiteral("nbComments"), true);
    // Newest first falls through to the shared return below, which also serves any value outside
    // the enum.
    case FilterType::DescendingDate: break;
    }
    return posts.orderBy(QStringLiteral("createdAt"), true);
}

FilterType filterAfterChoice(FilterType current, const QString &choice)
{
    if (choice == QLatin1String("Likes"))
        return FilterType::Likes;
    if (choice == QLatin1String("Comments"))
        return FilterType::Comments;
    if (choice == QLatin1String("Date"))
        return current == FilterType::DescendingDate ? FilterType::AscendingDate : FilterType::DescendingDate;
    return current;
}
