// The comments of one post for its sheet: pages of 10 comments, oldest first, and under
// each comment pages of 7 replies. Entries are kept by id, so a comment or reply added
// here is never listed twice when its page comes.
#pragma once

#include "lib/forum/comments/comments_state.h"
#include "packages/bloc/cubit.h"
#include "packages/cloud_firestore/cloud_firestore.h"

#include <QHash>

#include <optional>

class CommentsCubit : public bloc::Cubit<CommentsState> {
    Q_OBJECT
public:
    static constexpr int kCommentsPage = 10;
    static constexpr int kRepliesPage = 7;

    CommentsCubit(QString postId, cloud_firestore::FirebaseFirestore &firestore = cloud_firestore::FirebaseFirestore::instance(),
                  QObject *parent = nullptr);

    const QString &postId() const { return m_postId; }
    bool hasMore() const { return m_hasMore; }
    const std::optional<cloud_firestore::DocumentSnapshot> &lastDocument() const { return m_lastDocument; }

    // The next page of comments; nothing once a page came back short. A failed query
    // leaves the list as it was (and is thrown).
    QCoro::Task<> fetchComments();
    // The next page of the comment's replies, added after those shown.
    QCoro::Task<> fetchReplies(QString commentId);
    // More replies of the comment may exist than are loaded.
    bool mayHaveMoreReplies(const QString &commentId) const;

    // A comment written here, shown at the top.
    void addComment(const Comment &comment);
    // A reply written here, at the top of its comment's replies; its count grows by one.
    void addSubComment(const Comment &reply, const QString &parentCommentId);
    void deleteComment(const QString &commentId);
    // The reply leaves the loaded replies; the comment's count stays.
    void deleteSubComment(const QString &parentCommentId, const QString &replyId);

    int indexOf(const QString &commentId) const;

private:
    struct RepliesPaging {
        std::optional<cloud_firestore::DocumentSnapshot> last;
        bool hasMore = true;
        bool loading = false;
    };

    void publish(QList<Comment> comments, bool isLoading, CommentsState::Change change, int row = -1, int count = 0);

    QString m_postId;
    cloud_firestore::FirebaseFirestore *m_firestore;
    std::optional<cloud_firestore::DocumentSnapshot> m_lastDocument;
    bool m_hasMore = true;
    quint64 m_revision = 0;
    QHash<QString, RepliesPaging> m_replies; // by comment id
};
