// One comment of the comments sheet, or one reply inside it: the author's avatar, name
// and age, the text, the "respond" link, the links that load the replies, the replies
// themselves and the menu with "delete" (the author's and an administrator's) and
// "report".
#pragma once

#include "lib/forum/models/comment.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class CommentsCubit;
class PopupMenuButton;
class TextBlock;
class UserAvatar;

class CommentContainer : public QWidget {
    Q_OBJECT
public:
    // Called with the comment to answer, the address answered and the author's name.
    using Respond = std::function<void(const QString &commentId, const QString &email, const QString &author)>;

    CommentContainer(Comment comment, QString postId, CommentsCubit *cubit, Respond respond, QWidget *parent = nullptr);

    const Comment &comment() const { return m_comment; }
    bool isReply() const { return m_comment.parentCommentId.has_value(); }

    UserAvatar *avatar() const { return m_avatar; }
    TextBlock *authorText() const { return m_author; }
    TextBlock *timeText() const { return m_time; }
    TextBlock *contentText() const { return m_content; }
    // Null when the link is not shown.
    TextBlock *respondLink() const { return m_respondLink; }
    TextBlock *firstRepliesLink() const { return m_firstReplies; }
    TextBlock *moreRepliesLink() const { return m_moreReplies; }
    PopupMenuButton *menuButton() const { return m_menu; }
    QList<CommentContainer *> replyTiles() const { return m_replyTiles; }

    // The entries of the menu for the signed-in user.
    static QList<std::pair<QString, QString>> menuEntries(const Comment &comment);

private:
    void openProfile();
    void onMenu(const QString &value);
    QCoro::Task<> deleteComment();
    void report();
    void loadReplies();

    Comment m_comment;
    QString m_postId;
    QPointer<CommentsCubit> m_cubit;
    Respond m_onRespond;
    UserAvatar *m_avatar = nullptr;
    TextBlock *m_author = nullptr;
    TextBlock *m_time = nullptr;
    TextBlock *m_content = nullptr;
    TextBlock *m_firstReplies = nullptr;
    TextBlock *m_moreReplies = nullptr;
    PopupMenuButton *m_menu = nullptr;
    QList<CommentContainer *> m_replyTiles;
    TextBlock *m_respondLink = nullptr;
};

inline constexpr const char *kDeleteCommentDialogName = "deleteCommentDialog";
