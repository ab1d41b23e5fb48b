// The forum: the live list of posts in the chosen order under a bar with the bell, the
// sort menu and, for administrators, the selection mode that deletes several posts at
// once; a button opens the new-post form. Made with a post id, it opens that post's
// comments at once.
#pragma once

#include "lib/forum/models/filter_type.h"
#include "lib/forum/posts/language_questions.h"

#include <QPointer>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

class ContextMenuController;
class PopupMenuButton;
class QLabel;
class PostSelection;
class QAbstractButton;
class QToolButton;
class SubscribeButton;
class TextBlock;
namespace router {
class Route;
}

class ForumScreen : public QWidget {
    Q_OBJECT
public:
    explicit ForumScreen(std::optional<QString> postId = std::nullopt, QWidget *parent = nullptr);
    ~ForumScreen() override;

    const std::optional<QString> &postId() const { return m_postId; }

    FilterType filter() const { return m_filter; }
    bool selectionMode() const { return m_selectionMode; }
    bool isDeleting() const { return m_deleting; }
    PostSelection *selection() const { return m_selection; }

    void _toggleSelectionMode();
    void _togglePostSelection(const QString &postId);
    QCoro::Task<> _deleteSelectedPosts();
    // An entry of the sort menu: "Likes", "Comments" or "Date".
    void chooseSort(const QString &choice);

    LanguageQuestions *questions() const { return m_questions; }
    QLabel *title() const { return m_title; }
    SubscribeButton *bell() const { return m_bell; }
    QToolButton *selectButton() const { return m_select; }
    PopupMenuButton *sortButton() const { return m_sort; }
    QToolButton *closeButton() const { return m_close; }
    // Shown while the forum is a page of its own over another one (opened by path, a
    // push message): it returns to that page.
    QToolButton *backButton() const { return m_back; }
    QAbstractButton *addButton() const { return m_add; }
    QAbstractButton *cancelButton() const { return m_cancel; }
    QAbstractButton *deleteButton() const { return m_delete; }
    QWidget *bottomBar() const { return m_bottomBar; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void rebuildList();
    void showSelection();
    void placeAddButton();
    // The navigator's route whose page this screen is, when another page lies beneath it;
    // null inside the tab shell.
    router::Route *ownRouteOverAnother() const;
    void goBack();
    void showBackControl();

    std::optional<QString> m_postId;
    FilterType m_filter = FilterType::DescendingDate;
    bool m_selectionMode = false;
    bool m_deleting = false;
    PostSelection *m_selection;
    ContextMenuController *m_menus;

    QWidget *m_bar;
    QWidget *m_leading;
    QWidget *m_trailing;
    QToolButton *m_back;
    bool m_pushed = false;
    QLabel *m_title;
    SubscribeButton *m_bell;
    QToolButton *m_select;
    PopupMenuButton *m_sort;
    QToolButton *m_close;
    QWidget *m_body;
    QPointer<LanguageQuestions> m_questions;
    QAbstractButton *m_add;
    QWidget *m_bottomBar;
    QAbstractButton *m_cancel;
    QAbstractButton *m_delete;
};

inline constexpr const char *kDeletePostsDialogName = "deletePostsDialog";
