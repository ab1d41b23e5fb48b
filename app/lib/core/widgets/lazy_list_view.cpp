/*
 * A vertical scroll area that holds a count of rows but makes widgets, through the builder, only
 * for rows near the view. Each Row keeps an estimated or measured height, and m_heights, rebuilt
 * from them on every structural change and adjusted by the difference in setRowHeight, answers
 * each row's top and the row at an offset. layoutPass builds and measures the rows in view at once
 * while keeping the first visible row or the end in place, then releases far rows into per-kind
 * pools or deletes them, pins a section header and places the trailing widget. Rows around the
 * view follow in time-limited steps run from a zero-interval timer.
 */
#include "lib/core/widgets/lazy_list_view.h"

#include "lib/core/widgets/backdrop_scroll.h"
#include "lib/core/widgets/list_scroll_bar.h"

#include <QApplication>
#include <QEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Rows are built within one screen above and below the viewport, and released when
// more than two screens away (the gap keeps rows from being made and dropped again
// while the user scrolls to and fro).
constexpr int kBuildScreens = 1;
constexpr int kKeepScreens = 2;
// The row height used before any row is measured when no estimator is set.
constexpr int kDefaultEstimate = 56;
constexpr int kScrollStep = 24;

} // namespace

LazyListView::LazyListView(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBar(new ListScrollBar(Qt::Vertical, this));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The area itself takes no focus; the keyboard works on the rows' own controls.
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(kScrollStep);
    m_heights.rebuild(rowHeights());
    m_stepTimer = new QTimer(this);
    m_stepTimer->setSingleShot(true);
    // A zero-interval single shot runs after the events already queued; starting it again while it
    // is pending only restarts it, so steps never pile up.
    m_stepTimer->setInterval(0);
    connect(m_stepTimer, &QTimer::timeout, this, [this] { layoutPass(true); });
}

LazyListView::~LazyListView()
{
    for (auto &[kind, widgets] : m_pool)
        qDeleteAll(widgets);
}

void LazyListView::setBuilder(Builder builder)
{
    // Rows marked empty got nothing from the old builder; cleared, they are tried again at the
    // next layout.
    m_builder = std::move(builder);
    for (Row &r : m_rows)
        r.empty = false;
}

void LazyListView::setEstimator(Estimator estimator)
{
    m_estimator = std::move(estimator);
}

void LazyListView::setKindOf(std::function<int(int)> kindOf)
{
    m_kindOf = std::move(kindOf);
}

void LazyListView::setPinnedRows(std::function<bool(int)> isPinned)
{
    m_isPinned = std::move(isPinned);
    structureChanged();
    layoutRows();
}

int LazyListView::estimateFor(int row) const
{
    // The estimator gets the current width, and negative widths or results become 0; otherwise the
    // integer mean of measured heights, e.g. 40, 50 and 61 give 151 / 3 = 50.
    if (m_estimator)
        return std::max(0, m_estimator(row, std::max(0, m_width)));
    return m_measuredCount > 0 ? m_measuredSum / m_measuredCount : kDefaultEstimate;
}

void LazyListView::reset(int count)
{
    // Widgets are released before assign drops the Rows holding them, and the measured mean
    // restarts, so without an estimator every new row gets kDefaultEstimate.
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        release(int(i));
    m_measuredSum = 0;
    m_measuredCount = 0;
    m_rows.assign(std::size_t(std::max(0, count)), Row{});
    for (int i = 0; i < int(m_rows.size()); ++i)
        m_rows[std::size_t(i)].height = estimateFor(i);
    // Lets lastRowBuilt fire again for the new rows.
    m_lastBuiltSignalled = -1;
    structureChanged();
    verticalScrollBar()->setValue(0);
    layoutRows();
}

void LazyListView::appendRows(int count)
{
    insertRows(rowCount(), count);
}

void LazyListView::insertRows(int at, int count)
{
    if (count <= 0)
        return;
    at = std::clamp(at, 0, rowCount());
    // Clearing m_stickToEnd below makes layoutPass keep the offset instead of following the grown
    // maximum.
    const int before = offset();
    const int anchor = rowAtOffset(before);
    // E.g. offset 130 over an anchor row whose top is 100 gives a delta of 30; with two rows of 56
    // put in above, the view moves to 100 + 112 + 30 = 242.
    const int anchorDelta = anchor >= 0 ? before - rowTop(anchor) : 0;
    // Rows added at the end leave a view scrolled to the end where it is.
    if (at == rowCount())
        m_stickToEnd = false;
    m_rows.insert(m_rows.begin() + at, std::size_t(count), Row{});
    for (int i = at; i < at + count; ++i)
        m_rows[std::size_t(i)].height = estimateFor(i);
    structureChanged();
    // Rows put in above the first visible row leave the view where it was.
    if (anchor >= 0 && at <= anchor && before > 0) {
        // The range must grow first, or setValue would be cut to the old maximum. A view at offset
        // 0 stays at the top and shows the new rows.
        updateScrollBar();
        verticalScrollBar()->setValue(rowTop(anchor + count) + anchorDelta);
    }
    layoutRows();
}

void LazyListView::removeRows(int at, int count)
{
    if (at < 0 || count <= 0 || at >= rowCount())
        return;
    count = std::min(count, rowCount() - at);
    // Widgets go while the rows still sit at these indices; their measured heights then leave the
    // mean.
    for (int i = at; i < at + count; ++i)
        release(i);
    for (int i = at; i < at + count; ++i)
        forgetMeasured(m_rows[std::size_t(i)]);
    m_rows.erase(m_rows.begin() + at, m_rows.begin() + at + count);
    structureChanged();
    layoutRows();
}

void LazyListView::moveRow(int from, int to)
{
    if (from < 0 || from >= rowCount() || to < 0 || to >= rowCount() || from == to)
        return;
    // The row moves with its widget, height and measurement; the rebuild puts the heights and
    // pinned rows in their new order.
    Row moved = m_rows[std::size_t(from)];
    m_rows.erase(m_rows.begin() + from);
    m_rows.insert(m_rows.begin() + to, moved);
    structureChanged();
    layoutRows();
}

void LazyListView::invalidateRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    Row &r = m_rows[std::size_t(row)];
    if (!r.widget) {
        // A row that had nothing to show may have now.
        if (r.empty) {
            r.empty = false;
            layoutRows();
        }
        return;
    }
    // Not pooled: the widget showed the old data and the builder gets a fresh start.
    QWidget *old = r.widget;
    r.widget = nullptr;
    old->removeEventFilter(this);
    // Read before retire hides the widget and the focus leaves it.
    const bool hadFocus = old->isAncestorOf(QApplication::focusWidget()) || old->hasFocus();
    retire(old);
    layoutRows();
    // layoutRows builds the row again if it is near the view; focus goes to its first part that
    // takes Tab, else to the row widget.
    if (hadFocus)
        if (QWidget *now = widgetAt(row)) {
            const QList<QWidget *> parts = focusablesOf(now);
            (parts.isEmpty() ? now : parts.first())->setFocus(Qt::OtherFocusReason);
        }
}

void LazyListView::updateRowHeight(int row)
{
    if (row < 0 || row >= rowCount() || !m_rows[std::size_t(row)].widget)
        return;
    // -1 never equals a width, so the row is measured again when it is next laid out.
    m_rows[std::size_t(row)].measuredWidth = -1;
    layoutRows();
}

void LazyListView::setTrailingWidget(QWidget *widget)
{
    if (widget == m_trailing)
        return;
    if (m_trailing) {
        m_trailing->hide();
        m_trailing->deleteLater();
    }
    m_trailing = widget;
    m_trailingHeight = 0;
    m_stickToEnd = false;
    if (widget) {
        // Its filter makes a layout change in it schedule a layout, which measures it again; rowOf
        // finds no row for it.
        widget->setParent(viewport());
        widget->installEventFilter(this);
        widget->show();
    }
    layoutRows();
}

QWidget *LazyListView::widgetAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return nullptr;
    return m_rows[std::size_t(row)].widget;
}

int LazyListView::rowOf(const QWidget *widget) const
{
    // Climbs to the ancestor directly in the viewport, then searches the rows for it, so a pooled
    // or trailing widget gives -1.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w->parentWidget() == viewport()) {
            for (std::size_t i = 0; i < m_rows.size(); ++i)
                if (m_rows[i].widget == w)
                    return int(i);
            return -1;
        }
    }
    return -1;
}

std::vector<int> LazyListView::builtRows() const
{
    std::vector<int> rows;
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].widget)
            rows.push_back(int(i));
    return rows;
}

int LazyListView::builtCount() const
{
    return int(std::count_if(m_rows.begin(), m_rows.end(), [](const Row &r) { return r.widget != nullptr; }));
}

int LazyListView::rowTop(int row) const
{
    // The clamp lets rowTop(rowCount()) give the height of all rows, as insertRows may ask.
    return m_heights.prefix(std::clamp(row, 0, rowCount()));
}

int LazyListView::rowHeight(int row) const
{
    return row >= 0 && row < rowCount() ? m_rows[std::size_t(row)].height : 0;
}

bool LazyListView::isMeasured(int row) const
{
    return row >= 0 && row < rowCount() && m_rows[std::size_t(row)].measuredWidth == m_width && m_width >= 0;
}

int LazyListView::rowAtOffset(int y) const
{
    if (y < 0 || y >= m_heights.total())
        return -1;
    return std::min(m_heights.find(y), rowCount() - 1);
}

int LazyListView::contentHeight() const
{
    return m_heights.total() + (m_trailing ? m_trailingHeight : 0);
}

std::vector<int> LazyListView::rowHeights() const
{
    std::vector<int> heights;
    heights.reserve(m_rows.size());
    for (const Row &row : m_rows)
        heights.push_back(row.height);
    return heights;
}

int LazyListView::offset() const
{
    return verticalScrollBar()->value();
}

void LazyListView::scrollToRow(int row, ScrollHint hint)
{
    if (row < 0 || row >= rowCount())
        return;
    // Measure the row itself first, so that its own height is known.
    if (!m_rows[std::size_t(row)].widget)
        build(row);
    // Building and measuring the target first lets the first pass use its real height.
    if (QWidget *w = m_rows[std::size_t(row)].widget; w && m_width > 0)
        setRowHeight(row, measure(w), true);
    // Measuring the rows around the target may move it: a few passes settle it.
    for (int pass = 0; pass < 4; ++pass) {
        updateScrollBar();
        const int top = rowTop(row);
        const int bottom = top + rowHeight(row);
        const int viewHeight = viewport()->height();
        int target = offset();
        // E.g. with EnsureVisible, a row from 1000 to 1080 in a 400-high view at offset 0 gives
        // 1080 - 400 = 680; a row above the view goes to the top.
        if (hint == ScrollHint::Top || top < target)
            target = top;
        else if (bottom > target + viewHeight)
            target = bottom - viewHeight;
        target = std::clamp(target, 0, verticalScrollBar()->maximum());
        // Each layoutRows measures rows in view and may move the target's top, so up to four
        // passes run until the target stays put.
        if (target == offset() && pass > 0)
            break;
        verticalScrollBar()->setValue(target);
        layoutRows();
    }
}

QSize LazyListView::sizeHint() const
{
    return {256, 192};
}

int LazyListView::measure(QWidget *widget) const
{
    // Polished first so style and font are applied before the hints are read.
    widget->ensurePolished();
    const int width = std::max(1, m_width);
    int h = widget->hasHeightForWidth() ? widget->heightForWidth(width) : -1;
    if (h < 0)
        h = widget->sizeHint().height();
    h = std::max(h, widget->minimumHeight());
    return std::clamp(h, 0, widget->maximumHeight());
}

void LazyListView::setRowHeight(int row, int height, bool measured)
{
    Row &r = m_rows[std::size_t(row)];
    // A row counted before swaps its previous height for the new one, so each row counts once in
    // the mean.
    if (measured) {
        if (r.counted)
            m_measuredSum -= r.height;
        else
            ++m_measuredCount;
        r.counted = true;
        m_measuredSum += height;
        r.measuredWidth = m_width;
    }
    if (height != r.height) {
        // Only the difference is added, so later rows' tops shift without a rebuild.
        m_heights.add(row, height - r.height);
        r.height = height;
    }
}

void LazyListView::setPoolLimit(int perKind)
{
    // A lower limit deletes the surplus from the back of each pool.
    m_poolLimit = std::max(0, perKind);
    for (auto &[kind, widgets] : m_pool)
        while (int(widgets.size()) > m_poolLimit) {
            widgets.back()->deleteLater();
            widgets.pop_back();
        }
}

QWidget *LazyListView::build(int row)
{
    if (!m_builder)
        return nullptr;
    QWidget *reuse = nullptr;
    // Pools are used only when a kind function is set; the builder gets a pooled widget of the
    // row's kind, or null.
    const int kind = m_kindOf ? m_kindOf(row) : 0;
    if (m_kindOf) {
        auto &pool = m_pool[kind];
        if (!pool.empty()) {
            reuse = pool.back();
            pool.pop_back();
        }
    }
    QWidget *w = m_builder(row, reuse);
    ++m_buildCount;
    // A builder that returns another widget leaves the pooled one unused, so it is deleted.
    if (reuse && w != reuse)
        reuse->deleteLater();
    Row &r = m_rows[std::size_t(row)];
    if (!w) {
        // needsWork skips an empty row until setBuilder or invalidateRow clears the mark.
        r.empty = true;
        return nullptr;
    }
    r.widget = w;
    r.kind = kind;
    r.measuredWidth = -1; // a new widget is measured again
    if (w->parentWidget() != viewport())
        w->setParent(viewport());
    w->installEventFilter(this);
    // Placed at once at its current height, so it does not show in the wrong place before the
    // layout.
    w->setGeometry(0, rowTop(row) - offset(), std::max(1, m_width), r.height);
    w->show();
    return w;
}

void LazyListView::release(int row)
{
    Row &r = m_rows[std::size_t(row)];
    if (!r.widget)
        return;
    QWidget *w = r.widget;
    r.widget = nullptr;
    dispose(w, r.kind);
}

void LazyListView::forgetMeasured(const Row &row)
{
    if (!row.counted)
        return;
    m_measuredSum -= row.height;
    --m_measuredCount;
}

void LazyListView::dispose(QWidget *widget, int kind)
{
    widget->removeEventFilter(this);
    widget->hide();
    if (m_kindOf) {
        auto &pool = m_pool[kind];
        // Each kind keeps up to m_poolLimit hidden widgets; more are retired.
        if (int(pool.size()) < m_poolLimit) {
            pool.push_back(widget);
            return;
        }
    }
    retire(widget);
}

void LazyListView::retire(QWidget *widget)
{
    widget->hide();
    // Out of the viewport at once (a scroll moves every child of the viewport), deleted
    // later: the widget may be the one whose event is being handled now.
    widget->setParent(nullptr);
    widget->deleteLater();
}

void LazyListView::structureChanged()
{
    // Pinned rows are gathered in ascending order, which the upper_bound searches in layoutPass
    // need.
    m_heights.rebuild(rowHeights());
    m_pinnedRows.clear();
    if (m_isPinned)
        for (int i = 0; i < rowCount(); ++i)
            if (m_isPinned(i))
                m_pinnedRows.push_back(i);
}

void LazyListView::scheduleLayout()
{
    if (m_layoutPending)
        return;
    // One queued layout at a time; the flag clears before the layout runs so that it can ask for
    // another.
    m_layoutPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_layoutPending = false;
            layoutRows();
        },
        Qt::QueuedConnection);
}

void LazyListView::measureBuilt()
{
    // Only built rows are marked; layoutPass measures those in view and nextPendingRow finds the
    // rest.
    for (Row &r : m_rows)
        if (r.widget)
            r.measuredWidth = -1;
}

void LazyListView::updateScrollBar()
{
    QScrollBar *bar = verticalScrollBar();
    const int viewHeight = viewport()->height();
    // E.g. content 1000 in a 400-high view gives a range of 0 to 600.
    bar->setPageStep(std::max(1, viewHeight));
    bar->setRange(0, std::max(0, contentHeight() - viewHeight));
}

void LazyListView::layoutRows()
{
    layoutPass(false);
}

bool LazyListView::needsWork(int row) const
{
    const Row &r = m_rows[std::size_t(row)];
    if (!m_builder || r.empty)
        return false;
    // A row needs work when it has no widget or was measured at another width.
    return !r.widget || r.measuredWidth != m_width;
}

bool LazyListView::ensureMeasured(int row, bool &changed)
{
    Row &r = m_rows[std::size_t(row)];
    // A build that gives nothing has marked the row empty.
    if (r.empty || (!r.widget && !build(row)))
        return false;
    if (r.measuredWidth != m_width) {
        const int before = r.height;
        setRowHeight(row, measure(r.widget), true);
        changed = changed || before != r.height;
    }
    return true;
}

int LazyListView::nextPendingRow(int off, int viewHeight, bool inView) const
{
    const int n = rowCount();
    if (n == 0 || viewHeight <= 0 || m_width <= 0)
        return -1;
    int first = rowAtOffset(std::max(0, off));
    // An offset past all rows starts at n, so the search below finds nothing and the one above
    // starts at the last row.
    if (first < 0)
        first = off >= m_heights.total() ? n : 0;
    const int viewEnd = off + viewHeight;
    // Rows in view come first, then those within one screen in the scroll direction, then the
    // other side.
    if (inView)
        for (int row = first; row < n && rowTop(row) < viewEnd; ++row)
            if (needsWork(row))
                return row;
    const auto below = [&] {
        for (int row = first; row < n && rowTop(row) < viewEnd + kBuildScreens * viewHeight; ++row)
            if (needsWork(row))
                return row;
        return -1;
    };
    const auto above = [&] {
        for (int row = std::min(first, n) - 1; row >= 0 && rowTop(row) + rowHeight(row) > off - kBuildScreens * viewHeight; --row)
            if (needsWork(row))
                return row;
        return -1;
    };
    const int ahead = m_direction >= 0 ? below() : above();
    return ahead >= 0 ? ahead : (m_direction >= 0 ? above() : below());
}

bool LazyListView::hasPendingRows() const
{
    return m_stepTimer->isActive();
}

void LazyListView::layoutPass(bool deferredStep)
{
    // A setValue in settle reaches scrollContentsBy and so layoutRows again; that call is run
    // later instead of nested.
    if (m_inLayout) {
        scheduleLayout();
        return;
    }
    m_inLayout = true;
    const int builtBefore = m_buildCount;
    const int width = viewport()->width();
    const int viewHeight = viewport()->height();
    if (width != m_width)
        m_width = width;
    const int n = rowCount();

    if (m_trailing)
        m_trailingHeight = measure(m_trailing);

    // The first visible row keeps its place on screen while rows around it are measured.
    // A view scrolled to its end stays at the end as rows there are measured.
    int off = offset();
    // A maximum of 0 means the rows fit the view, which never counts as being at the end.
    const bool atEnd = m_stickToEnd && verticalScrollBar()->maximum() > 0 && off >= verticalScrollBar()->maximum();
    const int anchor = rowAtOffset(off);
    const int anchorDelta = anchor >= 0 ? off - rowTop(anchor) : 0;
    // E.g. anchor top 560 and delta 20: if rows above it grow by 30, the offset becomes 590 + 20 =
    // 610.
    const auto settle = [&] {
        updateScrollBar();
        if (atEnd) {
            if (offset() != verticalScrollBar()->maximum())
                verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        } else if (anchor >= 0) {
            const int wanted = std::clamp(rowTop(anchor) + anchorDelta, 0, verticalScrollBar()->maximum());
            if (wanted != offset())
                verticalScrollBar()->setValue(wanted);
        }
        off = offset();
    };

    if (width > 0 && viewHeight > 0 && n > 0) {
        // The rows in view, now (measuring them may bring more into view).
        if (isVisible()) {
            for (int pass = 0; pass < 4; ++pass) {
                bool changed = false;
                // An offset past the rows starts at n, so nothing is measured.
                int row = std::max(0, rowAtOffset(off));
                if (off >= m_heights.total())
                    row = n;
                for (; row < n && rowTop(row) < off + viewHeight; ++row)
                    ensureMeasured(row, changed);
                settle();
                if (!changed)
                    break;
            }
        }
        // The rows around the view, as many as the step's budget allows.
        if (deferredStep) {
            QElapsedTimer clock;
            clock.start();
            // nsecsElapsed counts nanoseconds, so the budget's count is taken as microseconds; one
            // row is always done before the check.
            const qint64 budget = qint64(m_stepBudget.count()) * 1000;
            for (int row = nextPendingRow(off, viewHeight, true); row >= 0; row = nextPendingRow(off, viewHeight, true)) {
                bool changed = false;
                ensureMeasured(row, changed);
                if (changed)
                    settle();
                if (clock.nsecsElapsed() >= budget)
                    break;
            }
            settle();
        }
    } else {
        updateScrollBar();
        off = offset();
    }

    // Far rows go, except the one holding the focus.
    const int keepFrom = off - kKeepScreens * std::max(viewHeight, 1);
    const int keepTo = off + viewHeight + kKeepScreens * std::max(viewHeight, 1);
    const int focused = focusRow();

    // The header of the section at the top stays pinned.
    int pinned = -1;
    if (!m_pinnedRows.empty() && n > 0) {
        const int top = std::max(0, rowAtOffset(off));
        // The last pinned row at or above the top row, e.g. pinned rows 0, 5 and 12 with row 7 at
        // the top give 5.
        auto it = std::upper_bound(m_pinnedRows.begin(), m_pinnedRows.end(), top);
        if (it != m_pinnedRows.begin())
            pinned = *std::prev(it);
    }

    for (int row = 0; row < n; ++row) {
        Row &r = m_rows[std::size_t(row)];
        if (!r.widget)
            continue;
        const int top = rowTop(row);
        if ((top + r.height < keepFrom || top > keepTo) && row != focused && row != pinned) {
            release(row);
            continue;
        }
        const QRect geometry(0, top - off, width, r.height);
        if (r.widget->geometry() != geometry)
            r.widget->setGeometry(geometry);
    }

    m_pinnedRow = pinned;
    if (pinned >= 0) {
        QWidget *header = m_rows[std::size_t(pinned)].widget;
        if (!header && build(pinned)) {
            header = m_rows[std::size_t(pinned)].widget;
            setRowHeight(pinned, measure(header), true);
        }
        if (header) {
            int y = std::max(0, rowTop(pinned) - off);
            auto next = std::upper_bound(m_pinnedRows.begin(), m_pinnedRows.end(), pinned);
            // The next header pushes this one up as it comes: a 30-high header over a next header
            // at 20 in the view goes to y = -10.
            if (next != m_pinnedRows.end())
                y = std::min(y, rowTop(*next) - off - rowHeight(pinned));
            header->setGeometry(0, y, width, rowHeight(pinned));
            // Raised so the rows scrolled beneath it stay behind.
            header->raise();
        }
    }

    if (m_trailing) {
        const QRect geometry(0, m_heights.total() - off, width, m_trailingHeight);
        if (m_trailing->geometry() != geometry)
            m_trailing->setGeometry(geometry);
    }

    // Recorded after placing, so the next pass and insertRows see whether this view ends at the
    // end.
    m_stickToEnd = verticalScrollBar()->maximum() > 0 && off >= verticalScrollBar()->maximum();
    m_inLayout = false;

    // A widget shown asks to be painted by a posted event, which comes after the paint
    // its placing already asked for and has it (and the backdrop under it) painted a
    // second time: taken now, it joins the one paint.
    if (m_buildCount != builtBefore)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);

    // What is left around the view waits for the next step, after the events queued now.
    if (nextPendingRow(off, viewHeight, true) >= 0)
        m_stepTimer->start();

    // Emitted once for each row count at which the last row is built.
    if (n > 0 && m_rows[std::size_t(n - 1)].widget && m_lastBuiltSignalled != n) {
        m_lastBuiltSignalled = n;
        Q_EMIT lastRowBuilt();
    }
}

int LazyListView::focusRow() const
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus || !viewport()->isAncestorOf(focus))
        return -1;
    return rowOf(focus);
}

QList<QWidget *> LazyListView::focusablesOf(QWidget *rowWidget) const
{
    QList<QWidget *> parts;
    // The row widget first if it takes Tab, then its enabled descendants that take Tab and show
    // within it, in findChildren order.
    if (rowWidget->focusPolicy() & Qt::TabFocus)
        parts.append(rowWidget);
    for (QWidget *child : rowWidget->findChildren<QWidget *>())
        if ((child->focusPolicy() & Qt::TabFocus) && child->isEnabled() && child->isVisibleTo(rowWidget))
            parts.append(child);
    return parts;
}

void LazyListView::setTabMovesBetweenCards(bool on)
{
    if (on == m_tabBetweenCards)
        return;
    m_tabBetweenCards = on;
    // The focusChanged handler runs only while Tab does not move between cards.
    if (on)
        disconnect(qApp, &QApplication::focusChanged, this, &LazyListView::onFocusChanged);
    else
        connect(qApp, &QApplication::focusChanged, this, &LazyListView::onFocusChanged);
}

void LazyListView::onFocusChanged(QWidget *old, QWidget *now)
{
    const int row = now ? rowOf(now) : -1;
    if (row < 0)
        return;
    // Focus is coming in from outside the list when the old widget is null or not inside the
    // viewport.
    const bool fromOutside = !old || !viewport()->isAncestorOf(old);
    // A click chose its card; the keyboard comes back to the one it left (else the
    // first in view).
    if (fromOutside && QApplication::mouseButtons() == Qt::NoButton) {
        // The row last focused if it is still built, else the row at the top of the view.
        int wanted = m_lastFocusedRow >= 0 && m_lastFocusedRow < rowCount() && widgetAt(m_lastFocusedRow) ? m_lastFocusedRow
                                                                                                             : rowAtOffset(offset());
        if (wanted >= 0 && wanted != row) {
            scrollToRow(wanted, ScrollHint::EnsureVisible);
            if (QWidget *w = widgetAt(wanted)) {
                const QList<QWidget *> parts = focusablesOf(w);
                if (!parts.isEmpty()) {
                    m_lastFocusedRow = wanted;
                    parts.first()->setFocus(Qt::TabFocusReason);
                    return;
                }
            }
        }
    }
    m_lastFocusedRow = row;
}

// The next (or previous) control of the window's Tab order that is not in the list.
bool LazyListView::focusOutside(bool next)
{
    QWidget *w = this;
    // The bound ends the walk if the chain never comes back to the list.
    for (int steps = 0; steps < 100000; ++steps) {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == this)
            break;
        if (isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus) || !w->isVisible() || !w->isEnabled())
            continue;
        w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return false;
}

bool LazyListView::stepCard(int step)
{
    QWidget *focus = QApplication::focusWidget();
    const int row = focus ? rowOf(focus) : -1;
    if (row < 0)
        return false;
    // Looks at most 64 rows on, scrolling each into view so that it is built.
    for (int r = row + step, tries = 0; r >= 0 && r < rowCount() && tries < 64; r += step, ++tries) {
        scrollToRow(r, ScrollHint::EnsureVisible);
        QWidget *w = widgetAt(r);
        const QList<QWidget *> parts = w ? focusablesOf(w) : QList<QWidget *>();
        if (parts.isEmpty())
            continue;
        parts.first()->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    // The key is still taken, so the focus does not leave the list.
    return true; // the first or last card keeps the focus
}

void LazyListView::keyPressEvent(QKeyEvent *event)
{
    const bool arrow = (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) && !(event->modifiers() & ~Qt::KeypadModifier);
    if (!m_tabBetweenCards && arrow && stepCard(event->key() == Qt::Key_Down ? 1 : -1)) {
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

bool LazyListView::focusNextPrevChild(bool next)
{
    QWidget *focus = QApplication::focusWidget();
    const int row = focus ? rowOf(focus) : -1;
    if (row < 0)
        return QAbstractScrollArea::focusNextPrevChild(next);
    // Tab moves first among the parts of the focused row.
    const QList<QWidget *> parts = focusablesOf(m_rows[std::size_t(row)].widget);
    const int at = int(parts.indexOf(focus));
    const int within = next ? at + 1 : at - 1;
    if (at >= 0 && within >= 0 && within < parts.size()) {
        parts.at(within)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        scrollToRow(row, ScrollHint::EnsureVisible);
        return true;
    }
    // Without moving between cards, Tab leaves the list at the next control of the window.
    if (!m_tabBetweenCards)
        return focusOutside(next) || QAbstractScrollArea::focusNextPrevChild(next);
    // On to the nearest row with something to focus (rows without any are skipped,
    // looking a little way only).
    const int step = next ? 1 : -1;
    for (int r = row + step, tries = 0; r >= 0 && r < rowCount() && tries < 64; r += step, ++tries) {
        scrollToRow(r, ScrollHint::EnsureVisible);
        QWidget *w = widgetAt(r);
        if (!w)
            continue;
        const QList<QWidget *> candidates = focusablesOf(w);
        if (candidates.isEmpty())
            continue;
        (next ? candidates.first() : candidates.last())->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return QAbstractScrollArea::focusNextPrevChild(next);
}

void LazyListView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    layoutRows();
}

void LazyListView::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    layoutRows();
}

void LazyListView::setPlainBackground(bool on)
{
    m_plainBackground = on;
    viewport()->setBackgroundRole(QPalette::Window);
    viewport()->setAutoFillBackground(on);
}

QWidget *LazyListView::backdrop() const
{
    return m_overBackdrop ? backdrop_scroll::backdropOf(viewport()) : nullptr;
}

std::pair<int, int> LazyListView::flatLinesOfViewport() const
{
    if (m_plainBackground)
        return {0, viewport()->height()};
    return backdrop_scroll::flatLines(viewport(), backdrop());
}

void LazyListView::scrollContentsBy(int, int dy)
{
    if (!m_inLayout) {
        // Content moving up (dy < 0) means scrolling down, which nextPendingRow reads as direction
        // 1.
        if (dy != 0)
            m_direction = dy < 0 ? 1 : -1;
        const QScrollBar *bar = verticalScrollBar();
        m_stickToEnd = bar->maximum() > 0 && bar->value() >= bar->maximum();
        // On a plain background the shown rows move as pixels and only the strip that
        // comes in is painted; layoutRows below builds and places what it shows. A view
        // moved by the layout itself (rows above measured) keeps its rows in place.
        // Over a backdrop the same holds in the bands where the backdrop is one colour.
        if ((m_plainBackground || m_overBackdrop) && dy != 0 && std::abs(dy) < viewport()->height() && viewport()->isVisible()) {
            const auto flat = flatLinesOfViewport();
            if (flat.second > flat.first)
                backdrop_scroll::scrollPixels(viewport(), dy, flat, m_plainBackground);
        }
    }
    // Otherwise the rows are placed by layoutRows, not moved as pixels.
    layoutRows();
    const QScrollBar *bar = verticalScrollBar();
    // Emitted on every scroll that ends at the maximum, so listeners may hear it more than once.
    if (bar->maximum() > 0 && bar->value() >= bar->maximum())
        Q_EMIT reachedEnd();
}

bool LazyListView::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::LayoutRequest:
        // A row's size hint changed (a card opened, a text changed), or a row was
        // shown or hidden: the rows in view are measured again now, the others in
        // later steps.
        measureBuilt();
        layoutRows();
        break;
    case QEvent::Wheel: {
        const QScrollBar *bar = verticalScrollBar();
        const bool atEnd = bar->maximum() > 0 && bar->value() >= bar->maximum();
        const bool result = QAbstractScrollArea::viewportEvent(event);
        // Pushing on at the end asks for more as well.
        if (atEnd && static_cast<QWheelEvent *>(event)->angleDelta().y() < 0)
            Q_EMIT reachedEnd();
        return result;
    }
    default:
        break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

bool LazyListView::eventFilter(QObject *watched, QEvent *event)
{
    // A row's own layout changed: its size hint may have too.
    if (event->type() == QEvent::LayoutRequest && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->parentWidget() == viewport()) {
        // -1 for a widget that is not a row, such as the trailing one, whose layout is still
        // scheduled so it is measured again.
        const int row = rowOf(static_cast<QWidget *>(watched));
        if (row >= 0)
            m_rows[std::size_t(row)].measuredWidth = -1;
        scheduleLayout();
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

void LazyListView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // Fonts and styles change every row's size, so all built rows are measured again.
        measureBuilt();
        scheduleLayout();
    }
}
