/*
 * Reads a post document leniently: every field falls back to a default when it is missing or of
 * the wrong type, so unlike comments nothing throws. The age phrase is fixed at read time against
 * the given now. toMap flattens the post back out under its own member names.
 */
#include "lib/forum/models/post.h"

#include "lib/core/repositories/firestore_repository.h"
#include "lib/forum/utils/relative_time.h"

using cloud_firestore::Timestamp;

namespace {

QString textOr(const QVariantMap &map, const QString &key, const QString &fallback)
{
    const QVariant v = map.value(key);
    return v.typeId() == QMetaType::QString ? v.toString() : fallback;
}

// Integers pass unchanged, while a double is truncated toward zero, so 3.9 likes reads as 3 and
// -1.5 as -1; anything else reads as 0.
qint64 numberOr0(const QVariantMap &map, const QString &key)
{
    const QVariant v = map.value(key);
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v.toLongLong();
    case QMetaType::Double:
        return qint64(v.toDouble());
    default:
        return 0;
    }
}

} // namespace

Post Post::fromMap(const QVariantMap &map, const cloud_firestore::DocumentReference &reference, const QDateTime &now)
{
    Post p;
    p.language = textOr(map, QStringLiteral("language"), QStringLiteral("tchetchene"));
    p.category = textOr(map, QStringLiteral("category"), QString(QLatin1String("")));
    p.nbComments = numberOr0(map, QStringLiteral("nbComments"));
    p.authorEmail = textOr(map, QStringLiteral("authorEmail"), FirestoreRepository::kPlaceholderEmail);
    const QVariant created = map.value(QStringLiteral("createdAt"));
    // Without a server time stamp the post's time is now itself, so RelativeTime formats a zero
    // age.
    const QDateTime time = created.metaType() == QMetaType::fromType<Timestamp>() ? created.value<Timestamp>().toDate() : now;
    p.date = RelativeTime::format(time, now);
    // Content stays absent unless it is a string; an empty string is kept as present.
    if (map.value(QStringLiteral("content")).typeId() == QMetaType::QString)
        p.content = map.value(QStringLiteral("content")).toString();
    p.likes = numberOr0(map, QStringLiteral("likes"));
    p.documentReference = reference;
    p.authorName = textOr(map, QStringLiteral("author"), QStringLiteral("Unknown"));
    return p;
}

Post Post::fromSnapshot(const cloud_firestore::DocumentSnapshot &snapshot, const QDateTime &now)
{
    return fromMap(snapshot.data(), snapshot.reference(), now);
}

QVariantMap Post::toMap() const
{
    // Keys follow the member names rather than the document's, for example authorName rather than
    // author, and the reference goes out as its path text, so fromMap would not read this map back
    // the same.
    return {{QStringLiteral("language"), language},
            {QStringLiteral("category"), category},
            {QStringLiteral("nbComments"), nbComments},
            {QStringLiteral("authorEmail"), authorEmail},
            {QStringLiteral("date"), date},
            {QStringLiteral("content"), content ? QVariant(*content) : QVariant()},
            {QStringLiteral("likes"), likes},
            {QStringLiteral("documentReference"), documentReference.path()},
            {QStringLiteral("authorName"), authorName},
            {QStringLiteral("haveILikedThisComment"), haveILikedThisComment}};
}
