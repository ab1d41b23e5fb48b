/*
 * Turns a comment or reply document's field map into a Comment, checking the type of each field it
 * reads and throwing CommentFormatException on the first mismatch. fromMap and fromMapSubComments
 * share one reader, and the reply variant only adds the id of the answered comment. Absent and
 * null fields become empty optionals or zero rather than errors.
 */
#include "lib/forum/models/comment.h"

using cloud_firestore::Timestamp;

namespace {

// A key missing from the map gives an invalid QVariant, and a stored null gives a null one; both
// count as absent.
bool isAbsent(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

std::optional<QString> optionalText(const QVariantMap &map, const QString &key)
{
    const QVariant v = map.value(key);
    if (isAbsent(v))
        return std::nullopt;
    if (v.typeId() != QMetaType::QString)
        throw CommentFormatException(QStringLiteral("\"%1\" is not a text").arg(key).toStdString());
    return v.toString();
}

// Only integer types pass, so a double, even 3.0, makes wholeNumberOrZero throw.
bool isWholeNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

qint64 wholeNumberOrZero(const QVariantMap &map, const QString &key)
{
    const QVariant v = map.value(key);
    if (isAbsent(v))
        return 0;
    if (!isWholeNumber(v))
        throw CommentFormatException(QStringLiteral("\"%1\" is not a whole number").arg(key).toStdString());
    return v.toLongLong();
}

Comment read(const QVariantMap &map, const cloud_firestore::DocumentReference &reference)
{
    Comment c;
    c.author = optionalText(map, QStringLiteral("author"));
    c.content = optionalText(map, QStringLiteral("content"));
    // The reference's parent is its collection, and that collection's parent is the document
    // holding it. For a/A/b/B the holder is a/A, so parentId is A. A top-level collection has no
    // holder and leaves parentId empty.
    const std::optional<cloud_firestore::DocumentReference> holder = reference.parent().parent();
    c.parentId = holder ? holder->id() : QString();
    c.id = reference.id();
    c.nbReplies = wholeNumberOrZero(map, QStringLiteral("nbReplies"));
    c.authorEmail = optionalText(map, QStringLiteral("authorEmail"));
    const QVariant created = map.value(QStringLiteral("createdAt"));
    if (!isAbsent(created)) {
        if (created.metaType() != QMetaType::fromType<Timestamp>())
            throw CommentFormatException("\"createdAt\" is not a time stamp");
        c.createdAt = created.value<Timestamp>();
    }
    // Read for their types only; the sheet does not keep them.
    wholeNumberOrZero(map, QStringLiteral("likes"));
    optionalText(map, QStringLiteral("authorDeviceToken"));
    return c;
}

} // namespace

Comment Comment::fromMap(const QVariantMap &map, const cloud_firestore::DocumentReference &reference)
{
    return read(map, reference);
}

Comment Comment::fromMapSubComments(const QVariantMap &map, const cloud_firestore::DocumentReference &reference,
                                    const QString &parentCommentId)
{
    Comment c = read(map, reference);
    c.parentCommentId = parentCommentId;
    return c;
}

bool Comment::operator==(const Comment &other) const
{
    // QList comparison recurses through the replies, so two comments are equal only if their whole
    // reply trees match; an absent reply list differs from an empty one.
    return author == other.author && content == other.content && createdAt == other.createdAt && replies == other.replies;
}

QString Comment::toString() const
{
    return QStringLiteral("Comment{author: ") + author.value_or(QStringLiteral("null")) + QStringLiteral(", content: ")
        + content.value_or(QStringLiteral("null")) + QStringLiteral("}");
}
