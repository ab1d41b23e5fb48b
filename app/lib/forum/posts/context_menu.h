// The post menu a right click opens: at most one menu at a time in the window's overlay,
// through the controller all cards of a list share.
#pragma once

#include "lib/forum/models/post.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class ContextMenuController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Shows the menu over the root navigator, removing the one shown before; the
    // controller owns it until it is removed.
    void show(QWidget *menu);
    void hide();
    QWidget *shown() const { return m_shown; }

private:
    QPointer<QWidget> m_shown;
};

// The menu of one post: "delete" for its author and administrators, always "report".
class MyContextMenu : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 200;

    MyContextMenu(QPoint position, Post post, ContextMenuController *controller, QWidget *parent = nullptr);

    const Post &post() const { return m_post; }
    // The entries' texts, top to bottom.
    QStringList entries() const;
    // Runs an entry ("delete" or "report") as its click does.
    void choose(const QString &entry);
    void hideContextMenu();
    // Where it goes in a window of this width: its top at the click, centred across.
    static QPoint placement(QPoint click, int windowWidth) { return {(windowWidth - kWidth) / 2, click.y()}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void askToDelete();
    void report();

    QPoint m_position;
    Post m_post;
    QPointer<ContextMenuController> m_controller;
    QStringList m_entries;
};

// Holds one child that fills it, and measures as the child does (no layout: a list of
// cards makes one of these per shown row).
class SingleChildHolder : public QWidget {
    Q_OBJECT
public:
    explicit SingleChildHolder(QWidget *child, QWidget *parent = nullptr);
    QWidget *child() const { return m_child; }

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

    QWidget *m_child;
};

// Around a post card outside the selection mode: a right click (on release) shows the
// card's menu, a tap removes the list's menu and opens the post's comments.
class ContextMenuRegion : public SingleChildHolder {
    Q_OBJECT
public:
    using MenuBuilder = std::function<QWidget *(QWidget *context, QPoint position)>;

    ContextMenuRegion(MenuBuilder builder, QWidget *child, ContextMenuController *controller, QWidget *parent = nullptr);
    ~ContextMenuRegion() override;

    void _show(QPoint globalPosition);
    void _hide();

signals:
    // A primary tap on the region, after the menu was removed.
    void tapped();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void _onTap();
    void _onSecondaryTapUp(QPoint globalPosition);

    MenuBuilder m_builder;
    QPointer<ContextMenuController> m_controller;
    QPointer<QWidget> m_mine;
};

inline constexpr const char *kDeletePostDialogName = "deletePostDialog";
