// The forum's live list of posts in the chosen order: 15 at first, 15 more each time the
// last one is built while more exist; posts added, changed or removed by anyone appear,
// change or go in place. In the administrators' selection mode a tap selects a post.
#pragma once

#include "lib/forum/models/filter_type.h"
#include "lib/forum/posts/context_menu.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class LazyListView;
class PostSelection;
class PostWidget;
class QStackedWidget;
class QVariantAnimation;

namespace cloud_firestore { class LiveQueryList; }

// A post card in the selection mode: dimmed when selected, with its round mark.
class SelectablePost : public SingleChildHolder {
    Q_OBJECT
public:
    SelectablePost(PostWidget *card, PostSelection *selection, QWidget *parent = nullptr);

    PostWidget *card() const { return m_card; }
    bool isSelected() const { return m_selected; }
    // The card's opacity now (it changes over 150 ms).
    double cardOpacity() const;
    QRect markRect() const;

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void follow(const QStringList &ids);

    PostWidget *m_card;
    QPointer<PostSelection> m_selection;
    bool m_selected = false;
    class Mark;
    Mark *m_mark;
    QVariantAnimation *m_fade = nullptr;
};

class LanguageQuestions : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageSize = 15;

    LanguageQuestions(FilterType filter, bool selectionMode, PostSelection *selection, std::function<void(const QString &)> onSelect,
                      ContextMenuController *controller, QWidget *parent = nullptr);
    ~LanguageQuestions() override;

    static cloud_firestore::Query postsQuery(FilterType filter) { return postsQueryFor(filter); }

    FilterType filter() const { return m_filter; }
    bool selectionMode() const { return m_selectionMode; }
    // Rebuilds the cards shown for the other mode; the list and its pages stay.
    void setSelectionMode(bool on);

    cloud_firestore::LiveQueryList *posts() const { return m_posts; }
    LazyListView *list() const { return m_list; }
    // "loading", "error", "empty" or "list".
    QString shownPage() const;
    QString errorText() const;
    // The card of a row when it is built now.
    PostWidget *cardAt(int row) const;
    QWidget *rowWidget(int row) const;

private:
    QWidget *buildRow(int row);
    void updateRow(int row);
    void showPage();

    FilterType m_filter;
    bool m_selectionMode;
    QPointer<PostSelection> m_selection;
    std::function<void(const QString &)> m_onSelect;
    QPointer<ContextMenuController> m_controller;
    cloud_firestore::LiveQueryList *m_posts;
    QStackedWidget *m_pages;
    QWidget *m_loading;
    QWidget *m_error;
    QWidget *m_empty;
    LazyListView *m_list;
};
