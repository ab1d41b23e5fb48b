// Reading comments and replies from their documents, and comparing them.
#include "lib/forum/models/comment.h"

#include <gtest/gtest.h>

using cloud_firestore::FirebaseFirestore;
using cloud_firestore::Timestamp;

namespace {

// One instance, created on first use with a null messenger and shared by every test in this file.
// The tests here only call doc() on it, to turn a path into a reference that fromMap can read ids
// from.
FirebaseFirestore &store()
{
    static FirebaseFirestore firestore(nullptr);
    return firestore;
}

// A fixed creation time, so that createdAt can be compared for exact equality after a round trip
// through fromMap.
const Timestamp kCreated = Timestamp::fromMicrosecondsSinceEpoch(1765800000000000LL);

// A complete comment document with every field of the right type: integers as qint64 and a null
// device token. WrongTypeFails starts from this map and spoils one key, so every other field must
// stay valid for that test to single out the bad one.
QVariantMap commentDocument()
{
    return {{QStringLiteral("author"), QStringLiteral("Ana")},
            {QStringLiteral("content"), QStringLiteral("Салам")},
            {QStringLiteral("authorEmail"), QStringLiteral("ana@x.org")},
            {QStringLiteral("createdAt"), QVariant::fromValue(kCreated)},
            {QStringLiteral("authorDeviceToken"), QVariant()},
            {QStringLiteral("likes"), QVariant::fromValue<qint64>(4)},
            {QStringLiteral("nbReplies"), QVariant::fromValue<qint64>(2)}};
}

// For a path ending in answers/c1, id is the last segment and parentId is the segment two above
// it, p1. A top-level comment leaves replies and parentCommentId unset.
TEST(CommentTest, ReadsACommentWithThePostAsParent)
{
    const auto reference = store().doc(QStringLiteral("questions/chechen/hattarsh/p1/answers/c1"));
    const Comment c = Comment::fromMap(commentDocument(), reference);
    EXPECT_EQ(c.author, QStringLiteral("Ana"));
    EXPECT_EQ(c.content, QStringLiteral("Салам"));
    EXPECT_EQ(c.parentId, QStringLiteral("p1"));
    EXPECT_EQ(c.id, QStringLiteral("c1"));
    EXPECT_EQ(c.nbReplies, 2);
    EXPECT_EQ(c.authorEmail, QStringLiteral("ana@x.org"));
    EXPECT_EQ(c.createdAt, kCreated);
    EXPECT_FALSE(c.replies);
    EXPECT_FALSE(c.parentCommentId);
}

TEST(CommentTest, MissingFieldsReadAsAbsentAndNoReplies)
{
    // With an empty map, each optional field reads as absent and nbReplies falls back to 0. The id
    // still comes from the reference.
    const Comment c = Comment::fromMap({}, store().doc(QStringLiteral("questions/chechen/hattarsh/p1/answers/c2")));
    EXPECT_FALSE(c.author);
    EXPECT_FALSE(c.content);
    EXPECT_FALSE(c.authorEmail);
    EXPECT_FALSE(c.createdAt);
    EXPECT_EQ(c.nbReplies, 0);
    EXPECT_FALSE(c.replies);
    EXPECT_EQ(c.id, QStringLiteral("c2"));
}

TEST(CommentTest, ReplyHasTheParentCommentAsParentAndKeepsTheGivenId)
{
    // In a reply's path, the segment named as the parent is still the post (p1), not the comment
    // (c1). parentCommentId is the third argument as given, even though the path holds a different
    // comment id.
    const auto reference = store().doc(QStringLiteral("questions/chechen/hattarsh/p1/answers/c1/responses/r1"));
    const Comment r = Comment::fromMapSubComments(commentDocument(), reference, QStringLiteral("c1-given"));
    EXPECT_EQ(r.parentId, QStringLiteral("c1"));
    EXPECT_EQ(r.parentCommentId, QStringLiteral("c1-given"));
    EXPECT_EQ(r.id, QStringLiteral("r1"));
}

// name becomes the generated test's suffix; key is the field that gets overwritten; value has a
// type that field does not accept.
struct BadField {
    const char *name;
    const char *key;
    QVariant value;
};

class CommentFormatTest : public ::testing::TestWithParam<BadField> {};

TEST_P(CommentFormatTest, WrongTypeFails)
{
    QVariantMap doc = commentDocument();
    // insert replaces the valid value already under key, so the document differs from a good one
    // in exactly this field.
    doc.insert(QString::fromLatin1(GetParam().key), GetParam().value);
    EXPECT_THROW(Comment::fromMap(doc, store().doc(QStringLiteral("questions/chechen/hattarsh/p1/answers/c1"))), CommentFormatException);
}

// The text "2" for nbReplies is refused rather than converted. likes is type-checked even though
// the Comment tests never compare it.
INSTANTIATE_TEST_SUITE_P(Fields, CommentFormatTest,
                         ::testing::Values(BadField{"AuthorNumber", "author", QVariant::fromValue<qint64>(1)},
                                           BadField{"ContentList", "content", QVariantList{QStringLiteral("a")}},
                                           BadField{"RepliesText", "nbReplies", QStringLiteral("2")},
                                           BadField{"CreatedAtText", "createdAt", QStringLiteral("today")},
                                           BadField{"LikesText", "likes", QStringLiteral("many")}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(CommentTest, EqualityLooksAtAuthorContentTimeAndReplies)
{
    // a and b differ in id, parentId and nbReplies, yet compare equal. Equality therefore ignores
    // all three.
    const Comment a = Comment::fromMap(commentDocument(), store().doc(QStringLiteral("questions/chechen/hattarsh/p1/answers/c1")));
    Comment b = Comment::fromMap(commentDocument(), store().doc(QStringLiteral("questions/chechen/hattarsh/p9/answers/c7")));
    b.nbReplies = 9;
    EXPECT_EQ(a, b);

    // replies set to a one-element list versus absent replies: unequal.
    Comment withReplies = b;
    withReplies.replies = QList<Comment>{a};
    EXPECT_NE(a, withReplies);
    // An empty replies list still counts as different from no replies at all.
    Comment emptyReplies = b;
    emptyReplies.replies = QList<Comment>{};
    EXPECT_NE(a, emptyReplies);
    Comment otherText = b;
    otherText.content = QStringLiteral("Марша");
    EXPECT_NE(a, otherText);
    Comment otherTime = b;
    otherTime.createdAt = Timestamp::fromMicrosecondsSinceEpoch(1);
    EXPECT_NE(a, otherTime);
    Comment otherAuthor = b;
    // An absent author differs from a present one.
    otherAuthor.author.reset();
    EXPECT_NE(a, otherAuthor);
}

TEST(CommentTest, TextForm)
{
    const Comment c = Comment::fromMap(commentDocument(), store().doc(QStringLiteral("questions/chechen/hattarsh/p1/answers/c1")));
    // The text form shows only the author and the content.
    EXPECT_EQ(c.toString(), QStringLiteral("Comment{author: Ana, content: Салам}"));
}

} // namespace
