// A live paged list of a query shown as cards: the live query list (documents, paging,
// changes told row by row) drawn by the lazy list, with the views of its other states:
// loading, failed (the error's text) and empty. A card is made from its document only
// when its row comes near the view; a document whose card cannot be made shows the
// failure's text in its place, and the others are not affected.
//
//   auto *list = new LiveCardList(query, 20, [](const DocumentSnapshot &doc) { return new Card(...); });
//   list->setLoadingView(...); list->setEmptyView(...); list->setErrorViewBuilder(...);
// While more pages may come, the four turning dots follow the last card.
//   list->start();
#pragma once

#include "packages/cloud_firestore/live_query_list.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class LazyListView;
class QStackedLayout;

class LiveCardList : public QWidget {
    Q_OBJECT
public:
    // Makes the card of a document; may throw (the row then shows the failure's text).
    using CardBuilder = std::function<QWidget *(const cloud_firestore::DocumentSnapshot &document)>;
    using TextViewBuilder = std::function<QWidget *(const QString &text)>;

    LiveCardList(cloud_firestore::Query query, int pageSize, CardBuilder builder, QWidget *parent = nullptr);
    ~LiveCardList() override;

    // The views shown while the first page loads, when the query gives nothing, and when
    // it fails; the list owns them. Defaults: a spinner, nothing, the error's text.
    void setLoadingView(QWidget *view);
    void setEmptyView(QWidget *view);
    void setErrorViewBuilder(TextViewBuilder builder);
    // How a card that cannot be made shows its failure.
    void setUnreadableCardBuilder(TextViewBuilder builder);
    // Free space kept below the last card (a floating button over the list's end).
    void setBottomPadding(int pixels);

    // Starts listening (the views set first).
    void start();

    const cloud_firestore::LiveQueryList &live() const { return *m_live; }
    cloud_firestore::LiveQueryList &live() { return *m_live; }
    LazyListView *listView() const { return m_view; }
    // The view shown now: the loading, empty or error view, or the list itself.
    QWidget *currentView() const;
    // The built card of a row, if it is built now.
    QWidget *cardAt(int row) const;
    // Every card built now, in row order.
    QList<QWidget *> builtCards() const;

signals:
    // After each change the list took in (the first page or a later snapshot).
    void changed();

private:
    QWidget *build(int row);
    void statusChanged();
    void showError(const QString &text);
    void showCurrent();
    void updateTrailing();

    cloud_firestore::LiveQueryList *m_live;
    CardBuilder m_builder;
    TextViewBuilder m_errorBuilder;
    TextViewBuilder m_unreadableBuilder;
    QStackedLayout *m_stack;
    LazyListView *m_view;
    QPointer<QWidget> m_loading;
    QPointer<QWidget> m_empty;
    QPointer<QWidget> m_error;
    int m_bottomPadding = 0;
    bool m_startFailed = false;
};
