// LazyListView: the one list of cards of the application. Rows are a count and a
// builder; a row becomes a widget only when it comes within about one screen of the
// viewport, and its widget is released (or kept for reuse by kind) when it goes far.
//
// Use:
//   list->setBuilder([&](int row, QWidget *reuse) { return new Card(items[row]); });
//   list->reset(items.size());            // a new list
//   list->appendRows(page.size());        // a page: existing cards are untouched
//   list->insertRows(0, 1) / removeRows(r, 1) / moveRow(from, to)   // live lists
//   list->invalidateRow(r);               // one entry changed: only its card is rebuilt
//   list->setTrailingWidget(loadingRow);  // e.g. the loading row, after the last row
//   list->setPinnedRows(isHeader);        // section headers that stay at the top
//   connect(list, &LazyListView::reachedEnd, ...)  // paging at the end
// The rows in view are built and measured at once; the rows within a screen above and
// below are built a few at a time over the following events (each step within a small
// time budget, nearest the view first, in the direction of scrolling), so no single
// event makes screens of cards. A hidden list builds all its rows that way.
// Heights are measured from the widget (heightForWidth, else sizeHint) and cached per
// row and width; rows not yet seen count with an estimate, corrected when measured,
// and the first visible row stays in place when rows above it change height. A row
// whose widget changes size (a card that opens) moves the rows below it. Tab and
// Shift+Tab move through the cards' focusable parts row by row, building rows as
// focus reaches them. Widgets take the list's palette and font: set them once per
// theme on the list (or above it), never a style sheet per card.
#pragma once

#include "lib/core/widgets/backdrop_scroll.h"
#include "lib/core/widgets/row_heights.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QPointer>
#include <QRegion>

#include <chrono>

#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

class QTimer;

class LazyListView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Makes the widget of a row. `reuse` is a released widget of the row's kind when a
    // kind function is set and one is pooled (the builder may rebind and return it, or
    // return a new widget; a widget it does not return is deleted); otherwise null.
    using Builder = std::function<QWidget *(int row, QWidget *reuse)>;
    // The height a row is counted with until it is measured (given the width).
    using Estimator = std::function<int(int row, int width)>;

    explicit LazyListView(QWidget *parent = nullptr);
    ~LazyListView() override;

    void setBuilder(Builder builder);
    void setEstimator(Estimator estimator);
    // Rows of equal kind share one pool of released widgets; without it released
    // widgets are deleted.
    void setKindOf(std::function<int(int row)> kindOf);
    // How many released widgets are kept per kind (8 unless set); more are deleted.
    void setPoolLimit(int perKind);
    // Rows for which this is true are section headers pinned at the top while their
    // section scrolls under them, pushed away by the next header.
    void setPinnedRows(std::function<bool(int row)> isPinned);

    int rowCount() const { return int(m_rows.size()); }
    // A new list of `count` rows: every widget is released.
    void reset(int count);
    void appendRows(int count);
    void insertRows(int at, int count);
    void removeRows(int at, int count);
    void moveRow(int from, int to);
    // The row's data changed: its widget is made again (now when it is near).
    void invalidateRow(int row);
    // Measures the row's widget again (done by itself when a row widget's size hint
    // changes through its layout).
    void updateRowHeight(int row);

    // Owned by the list, shown after the last row; null removes (and deletes) it.
    void setTrailingWidget(QWidget *widget);
    QWidget *trailingWidget() const { return m_trailing; }

    // The row's widget, or null when it is not built now.
    QWidget *widgetAt(int row) const;
    // The row whose widget is (or contains) the given widget; -1 for none.
    int rowOf(const QWidget *widget) const;
    // Rows with a widget now, in order.
    std::vector<int> builtRows() const;
    int builtCount() const;
    // How many widgets the builder made since the list was made (for tests and
    // benchmarks: a change of one entry builds one).
    int buildCount() const { return m_buildCount; }

    // The list stands on the plain Window colour of its palette: its viewport fills
    // itself with it, so that a scroll moves the pixels already shown and only the
    // strip that comes into view is painted. Off by default (the view is transparent,
    // for lists over a painted background).
    void setPlainBackground(bool on);
    bool hasPlainBackground() const { return m_plainBackground; }
    // The list stands on its nearest ancestor that is a ListBackdrop (the widgets in
    // between paint nothing): a scroll moves the shown pixels in the full-width bands of
    // the view over the backdrop's flat part and paints the rest again. Off by default.
    void setOverBackdrop(bool on) { m_overBackdrop = on; }
    // The ListBackdrop the list stands on when it is set to, as a widget; else null.
    QWidget *backdrop() const;

    // The time one later step may spend building the rows around the view (at least
    // one row is built per step).
    void setStepBudget(std::chrono::microseconds budget) { m_stepBudget = budget; }
    // Rows near the view wait to be built or measured in a later step.
    bool hasPendingRows() const;

    // The row's top in content coordinates (measured or estimated) and height.
    int rowTop(int row) const;
    int rowHeight(int row) const;
    bool isMeasured(int row) const;
    // The row at a content offset; -1 past the rows.
    int rowAtOffset(int y) const;
    int contentHeight() const;
    int offset() const;
    // The header row pinned now; -1 when none.
    int pinnedRow() const { return m_pinnedRow; }

    // Tab and Backtab go from card to card (the default). Off, the list is one stop in
    // the window's Tab order: Tab enters it at the card last focused (else the first in
    // view) and the next Tab goes on past the list; Up and Down move between the cards.
    // For lists too long to be walked through by Tab (whole dictionaries).
    void setTabMovesBetweenCards(bool on);

    enum class ScrollHint { Top, EnsureVisible };
    void scrollToRow(int row, ScrollHint hint = ScrollHint::Top);

    QSize sizeHint() const override;

signals:
    // The last row got its widget (once per row count): a paged list may load more.
    void lastRowBuilt();
    // The view was scrolled to its very end (the list being taller than the view).
    void reachedEnd();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // With Tab not moving between cards: focus coming in from outside lands on the card
    // it should, and the arrows step between cards.
    void onFocusChanged(QWidget *old, QWidget *now);
    bool focusOutside(bool next);
    bool stepCard(int step);

    struct Row {
        int height = 0;
        int measuredWidth = -1; // the width it was measured at; -1: to measure
        bool counted = false;   // its height is in the mean of measured heights
        int kind = 0;           // the kind its widget was built as
        bool empty = false;     // the builder made no widget for it
        QPointer<QWidget> widget;
    };

    int estimateFor(int row) const;
    std::vector<int> rowHeights() const;
    int measure(QWidget *widget) const;
    void setRowHeight(int row, int height, bool measured);
    QWidget *build(int row);
    void release(int row);
    void dispose(QWidget *widget, int kind);
    // Hides a widget the list no longer shows and deletes it later.
    void retire(QWidget *widget);
    void forgetMeasured(const Row &row);
    void structureChanged();
    void scheduleLayout();
    void layoutRows();
    // One layout; `deferredStep` also builds rows around the view within the budget.
    void layoutPass(bool deferredStep);
    // Builds (when needed) and measures the row; false when it has no widget.
    bool ensureMeasured(int row, bool &changed);
    bool needsWork(int row) const;
    // The next row around the view to build or measure, nearest the view first, the
    // side the view moves to first; -1 when all are done.
    int nextPendingRow(int off, int viewHeight, bool inView) const;
    void updateScrollBar();
    void measureBuilt();
    // The lines [top, bottom) of the viewport behind which the background is one colour.
    std::pair<int, int> flatLinesOfViewport() const;
    int focusRow() const;
    QList<QWidget *> focusablesOf(QWidget *rowWidget) const;

    Builder m_builder;
    Estimator m_estimator;
    std::function<int(int)> m_kindOf;
    std::function<bool(int)> m_isPinned;
    std::vector<Row> m_rows;
    RowHeights m_heights;
    std::vector<int> m_pinnedRows;
    std::unordered_map<int, std::vector<QWidget *>> m_pool;
    QPointer<QWidget> m_trailing;
    int m_trailingHeight = 0;
    int m_width = -1;
    int m_measuredSum = 0;
    int m_measuredCount = 0;
    int m_pinnedRow = -1;
    int m_buildCount = 0;
    int m_poolLimit = 8;
    int m_lastBuiltSignalled = -1;
    bool m_inLayout = false;
    bool m_layoutPending = false;
    // Rows around the view wait for the next step.
    QTimer *m_stepTimer = nullptr;
    std::chrono::microseconds m_stepBudget{1500};
    // 1 when the view last moved down, -1 up.
    int m_direction = 1;
    // The view is at its end and stays there while rows there are measured.
    bool m_stickToEnd = false;
    bool m_plainBackground = false;
    bool m_overBackdrop = false;
    bool m_tabBetweenCards = true;
    int m_lastFocusedRow = -1;
};
