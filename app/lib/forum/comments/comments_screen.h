// The comments sheet of one post, opened over the forum: the comments in pages of 10
// with their replies, and one input line for comments and replies. It opens at 0.7 of
// the height it may take and is dragged between 0.699 and all of it.
#pragma once

#include "lib/forum/comments/comments_state.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

class CommentContainer;
class CommentsCubit;
class LazyListView;
class LoadingButton;
class QPlainTextEdit;
class QStackedWidget;
class TextBlock;

class CommentsScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr double kInitialSize = 0.7;
    static constexpr double kMinSize = 0.699;
    static constexpr double kMaxSize = 1.0;
    static constexpr int kExtendMs = 1000;
    static constexpr int kResetMs = 2000;

    explicit CommentsScreen(QString postId, QWidget *parent = nullptr);
    ~CommentsScreen() override;

    const QString &postId() const { return m_postId; }
    CommentsCubit *cubit() const { return m_cubit; }
    LazyListView *list() const { return m_list; }
    QPlainTextEdit *input() const { return m_input; }
    LoadingButton *sendButton() const { return m_send; }
    // What the sheet shows now: "loading", "empty" or "list".
    QString shownPage() const;
    // The tile of a comment when it is built now.
    CommentContainer *tileAt(int row) const;

    double extent() const { return m_extent; }
    bool isExtending() const { return m_extend.state() == QAbstractAnimation::Running; }
    bool isSending() const { return m_sending; }
    const std::optional<QString> &targetCommentId() const { return m_targetCommentId; }
    const QString &targetEmail() const { return m_targetEmail; }

    // "respond": the reply target, the input focused and starting with "@" and the name.
    void onRespond(const QString &commentId, const QString &email, const QString &author);
    // Sends the input as a comment, or as a reply when a target is set.
    QCoro::Task<> addComment();
    // Grows the sheet to all of its room.
    void extend();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void onState(const CommentsState &state);
    void fetchMore();
    void setExtent(double extent);
    int room() const;
    void fitInput();

    QString m_postId;
    CommentsCubit *m_cubit;
    QStackedWidget *m_pages;
    QWidget *m_loading;
    QWidget *m_empty;
    LazyListView *m_list;
    QPlainTextEdit *m_input;
    LoadingButton *m_send;
    QVariantAnimation m_extend;
    double m_extent = kInitialSize;
    bool m_sending = false;
    std::optional<QString> m_targetCommentId;
    QString m_targetEmail;
    bool m_dragging = false;
    double m_dragStartY = 0;
    double m_dragStartExtent = 0;
};

class CommentsBottomSheet {
public:
    CommentsBottomSheet() = delete;
    // Opens the sheet of the post on the root navigator and completes when it closes.
    static QCoro::Task<> show(QWidget *context, QString postId);
    // Opens it and gives the sheet at once (null without a navigator).
    static CommentsScreen *open(const QString &postId);
};

inline constexpr const char *kCommentsSheetName = "commentsSheet";
