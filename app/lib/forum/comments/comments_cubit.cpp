/*
 * Holds one post's comments as cubit state and pages them from Firestore. Comments come from the
 * post's "answers" collection and replies from each comment's "responses" subcollection; both are
 * ordered by createdAt and resume after the last document read. Every change goes through publish,
 * which makes a new state carrying a change kind, a row range and a rising revision, so views can
 * patch rows instead of rebuilding. Comment paging lives in m_hasMore and m_lastDocument, and
 * reply paging lives per comment in m_replies. The add and delete methods edit the list locally
 * once the caller's server call is done.
 */
#include "lib/forum/comments/comments_cubit.h"

#include <QDebug>
#include <QPointer>
#include <QSet>

using cloud_firestore::DocumentSnapshot;
using cloud_firestore::QuerySnapshot;

namespace {

const QString kPosts = QStringLiteral("questions/chechen/hattarsh");

// Both fetches use these ids to skip documents already listed.
QSet<QString> idsOf(const QList<Comment> &comments)
{
    QSet<QString> ids;
    for (const Comment &c : comments)
        ids.insert(c.id);
    return ids;
}

// A comment (no parent comment id) or a reply read from its document; nothing, and a
// line in the log, for a document with a field of the wrong type.
std::optional<Comment> readEntry(const DocumentSnapshot &document, const std::optional<QString> &parentCommentId)
{
    try {
        // Which parser runs depends on whether a parent comment id was given.
        if (parentCommentId)
            return Comment::fromMapSubComments(document.data(), document.reference(), *parentCommentId);
        return Comment::fromMap(document.data(), document.reference());
    } catch (const CommentFormatException &error) {
        qWarning().noquote() << "forum entry" << document.reference().path() << "left out:" << error.what();
        return std::nullopt;
    }
}

} // namespace

// The firestore instance is kept by pointer, so it must outlive the cubit.
CommentsCubit::CommentsCubit(QString postId, cloud_firestore::FirebaseFirestore &firestore, QObject *parent)
    : bloc::Cubit<CommentsState>(CommentsState{}, parent)
    , m_postId(std::move(postId))
    , m_firestore(&firestore)
{
}

void CommentsCubit::publish(QList<Comment> comments, bool isLoading, CommentsState::Change change, int row, int count)
{
    CommentsState next;
    next.comments = std::move(comments);
    next.isLoading = isLoading;
    next.change = change;
    next.row = row;
    next.count = count;
    // The revision rises on every publish, so two states holding the same list still differ.
    next.revision = ++m_revision;
    emitState(std::move(next));
}

// A linear scan over the current state; returns -1 when the id is absent.
int CommentsCubit::indexOf(const QString &commentId) const
{
    const QList<Comment> &comments = state().comments;
    for (int i = 0; i < comments.size(); ++i)
        if (comments[i].id == commentId)
            return i;
    return -1;
}

QCoro::Task<> CommentsCubit::fetchComments()
{
    // After a short page, further calls return at once.
    if (!m_hasMore)
        co_return;
    // This guards the code after the await against the cubit having been destroyed meanwhile.
    QPointer<CommentsCubit> self = this;
    cloud_firestore::Query query = m_firestore->collection(kPosts)
                                       .doc(m_postId)
                                       .collection(QStringLiteral("answers"))
                                       .orderBy(QStringLiteral("createdAt"))
                                       .limit(kCommentsPage);
    if (m_lastDocument)
        query = query.startAfterDocument(*m_lastDocument);
    // A loading state is published only when comments are already listed; the first fetch
    // publishes nothing before its read.
    if (!state().comments.isEmpty())
        publish(state().comments, true, CommentsState::Change::Loading);
    QuerySnapshot page;
    try {
        QCoro::Task<QuerySnapshot> reading = query.get();
        page = co_await std::move(reading);
    } catch (...) {
        // A failure clears the loading flag if one was set, then rethrows to the caller.
        if (self && !isClosed() && state().isLoading)
            publish(state().comments, false, CommentsState::Change::Loading);
        throw;
    }
    if (!self || isClosed())
        co_return;
    // A page shorter than kCommentsPage ends paging. A full page leaves m_hasMore set, so the next
    // call may read an empty page, which then ends it.
    if (page.size() < kCommentsPage)
        m_hasMore = false;
    // Every page that brought documents moves the cursor on, also when all of them are
    // listed already: a page of known comments never comes again.
    if (!page.isEmpty())
        m_lastDocument = page.docs().last();
    QList<Comment> comments = state().comments;
    const QSet<QString> known = idsOf(comments);
    int kept = 0;
    for (const DocumentSnapshot &d : page.docs()) {
        if (known.contains(d.id()))
            continue;
        // A document that cannot be read is left out; the rest of its page still shows.
        std::optional<Comment> comment = readEntry(d, {});
        if (!comment)
            continue;
        comments.append(std::move(*comment));
        ++kept;
    }
    // This is checked before publishing. The first page is published as Reset; later ones append
    // at the old end, for example 10 listed plus 4 new gives Appended, row 10, count 4. With none
    // new, the Loading change only clears the flag.
    const bool wasEmpty = state().comments.isEmpty();
    if (wasEmpty)
        publish(std::move(comments), false, CommentsState::Change::Reset);
    else
        publish(std::move(comments), false, kept ? CommentsState::Change::Appended : CommentsState::Change::Loading,
                int(state().comments.size()), kept);
}

bool CommentsCubit::mayHaveMoreReplies(const QString &commentId) const
{
    return m_replies.value(commentId).hasMore;
}

QCoro::Task<> CommentsCubit::fetchReplies(QString commentId)
{
    // operator[] creates default paging for a comment never fetched.
    RepliesPaging &paging = m_replies[commentId];
    // A call made while one is in flight for the same comment returns at once, so no page is read
    // twice.
    if (!paging.hasMore || paging.loading)
        co_return;
    paging.loading = true;
    QPointer<CommentsCubit> self = this;
    cloud_firestore::Query query = m_firestore->collection(kPosts)
                                       .doc(m_postId)
                                       .collection(QStringLiteral("answers"))
                                       .doc(commentId)
                                       .collection(QStringLiteral("responses"))
                                       .orderBy(QStringLiteral("createdAt"))
                                       .limit(kRepliesPage);
    if (paging.last)
        query = query.startAfterDocument(*paging.last);
    QuerySnapshot page;
    try {
        QCoro::Task<QuerySnapshot> reading = query.get();
        page = co_await std::move(reading);
    } catch (...) {
        // The hash is indexed again rather than reusing paging, because other keys inserted during
        // the await can invalidate that reference.
        if (self)
            m_replies[commentId].loading = false;
        throw;
    }
    if (!self || isClosed())
        co_return;
    RepliesPaging &after = m_replies[commentId];
    after.loading = false;
    if (page.size() < kRepliesPage)
        after.hasMore = false;
    if (!page.isEmpty())
        after.last = page.docs().last();
    // If the comment left the list meanwhile, its paging is still updated but nothing is
    // published.
    const int row = indexOf(commentId);
    if (row < 0)
        co_return;
    QList<Comment> comments = state().comments;
    Comment &comment = comments[row];
    QList<Comment> replies = comment.replies.value_or(QList<Comment>{});
    // Replies are kept by id: one written here is not listed again when its page comes.
    const QSet<QString> known = idsOf(replies);
    for (const DocumentSnapshot &d : page.docs()) {
        if (known.contains(d.id()))
            continue;
        if (std::optional<Comment> reply = readEntry(d, commentId))
            replies.append(std::move(*reply));
    }
    comment.replies = std::move(replies);
    // isLoading is carried over, so a comment page still loading keeps its flag.
    publish(std::move(comments), state().isLoading, CommentsState::Change::RowChanged, row);
}

void CommentsCubit::addComment(const Comment &comment)
{
    QList<Comment> comments = state().comments;
    // A new comment goes to the top and is published as Inserted at row 0, count 1.
    comments.prepend(comment);
    publish(std::move(comments), false, CommentsState::Change::Inserted, 0, 1);
}

void CommentsCubit::addSubComment(const Comment &reply, const QString &parentCommentId)
{
    QList<Comment> comments = state().comments;
    const int row = indexOf(parentCommentId);
    if (row >= 0) {
        Comment &parent = comments[row];
        if (!parent.replies)
            parent.replies = QList<Comment>{};
        // The count rises with the prepended reply. Because fetchReplies skips known ids, this
        // reply is not listed twice when its page arrives.
        parent.nbReplies += 1;
        parent.replies->prepend(reply);
    }
    // If the parent is not listed, the unchanged list is published as a Loading change with no
    // row.
    publish(std::move(comments), false, row >= 0 ? CommentsState::Change::RowChanged : CommentsState::Change::Loading, row);
}

void CommentsCubit::deleteComment(const QString &commentId)
{
    QList<Comment> comments = state().comments;
    const int row = indexOf(commentId);
    if (row < 0) {
        publish(std::move(comments), false, CommentsState::Change::Loading);
        return;
    }
    comments.removeAt(row);
    // The removed comment's reply paging goes with it, so a comment of the same id would start
    // fresh.
    m_replies.remove(commentId);
    publish(std::move(comments), false, CommentsState::Change::Removed, row, 1);
}

void CommentsCubit::deleteSubComment(const QString &parentCommentId, const QString &replyId)
{
    QList<Comment> comments = state().comments;
    const int row = indexOf(parentCommentId);
    if (row >= 0 && comments[row].replies) {
        QList<Comment> &replies = *comments[row].replies;
        replies.removeIf([&](const Comment &r) { return r.id == replyId; });
        publish(std::move(comments), false, CommentsState::Change::RowChanged, row);
        return;
    }
    // Reached when the parent is not listed or its replies were never loaded; the list is
    // republished unchanged.
    publish(std::move(comments), false, CommentsState::Change::Loading);
}
