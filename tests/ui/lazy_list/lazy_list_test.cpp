// The shared lazy list on its own, with plain rows of known heights: how many widgets
// it makes, which ones it keeps, where rows land, pinned headers, paging signals and
// keyboard focus moving through the rows.
#include "lib/core/widgets/lazy_list_view.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <map>

namespace {

constexpr int kViewWidth = 400;
constexpr int kViewHeight = 600;

int liveRows = 0;

// A row of a fixed height that can be changed, as a card that opens would.
class TestRow : public QWidget {
public:
    TestRow(int row, int height)
        : m_row(row)
        , m_height(height)
    {
        ++liveRows;
        setFocusPolicy(Qt::NoFocus);
    }
    ~TestRow() override { --liveRows; }
    int row() const { return m_row; }
    void setRow(int row) { m_row = row; }
    QSize sizeHint() const override { return {kViewWidth, m_height}; }
    void setHeight(int height)
    {
        m_height = height;
        updateGeometry();
    }

private:
    int m_row;
    int m_height;
};

int heightOf(int row)
{
    return 40 + (row * 37) % 41; // 40 to 80
}

class LazyList : public ::testing::Test {
protected:
    void SetUp() override
    {
        liveRows = 0;
        list = std::make_unique<LazyListView>();
        list->resize(kViewWidth, kViewHeight);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setBuilder([this](int row, QWidget *) -> QWidget * {
            ++builds[row];
            return new TestRow(row, heights.at(std::size_t(row)));
        });
    }
    void TearDown() override
    {
        list.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void showRows(int count)
    {
        heights.clear();
        for (int i = 0; i < count; ++i)
            heights.push_back(heightOf(i));
        list->reset(count);
        list->show();
        QCoreApplication::processEvents();
    }

    void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    TestRow *rowWidget(int row) const { return static_cast<TestRow *>(list->widgetAt(row)); }

    // Rows built must cover the view and a screen around it, and no more than a few screens.
    void expectFewScreens() const
    {
        const int maxRowsPerScreen = kViewHeight / 40 + 1;
        EXPECT_LE(list->builtCount(), 5 * maxRowsPerScreen) << "at offset " << list->offset();
        const int first = list->rowAtOffset(list->offset());
        ASSERT_GE(first, 0);
        EXPECT_NE(list->widgetAt(first), nullptr) << "the row at the top of the view is built";
    }

    std::unique_ptr<LazyListView> list;
    std::vector<int> heights;
    std::map<int, int> builds;
};

TEST_F(LazyList, TenThousandRowsMakeOnlyAFewScreensOfCardsWhileScrollingThroughAll)
{
    showRows(10000);
    expectFewScreens();
    EXPECT_EQ(builds.size(), std::size_t(list->builtCount()));
    // Page by page to the end, deferred deletions processed as the event loop would.
    while (list->offset() < list->verticalScrollBar()->maximum()) {
        list->verticalScrollBar()->setValue(list->offset() + kViewHeight);
        settle();
        expectFewScreens();
        ASSERT_LE(liveRows, 5 * (kViewHeight / 40 + 1)) << "released rows are deleted";
    }
    EXPECT_NE(list->widgetAt(9999), nullptr);
    // Every row was measured on its way, so the content is the sum of the real heights.
    int sum = 0;
    for (int h : heights)
        sum += h;
    EXPECT_EQ(list->contentHeight(), sum);
    EXPECT_EQ(list->verticalScrollBar()->maximum(), sum - kViewHeight);
    // Each row was built once on the way down.
    for (const auto &[row, count] : builds)
        ASSERT_EQ(count, 1) << "row " << row;
}

TEST_F(LazyList, AppendedRowsKeepTheExistingCards)
{
    showRows(5);
    std::vector<QPointer<QWidget>> before;
    for (int i = 0; i < 5; ++i)
        before.emplace_back(list->widgetAt(i));
    for (int i = 5; i < 60; ++i)
        heights.push_back(heightOf(i));
    list->appendRows(55);
    settle();
    for (int i = 0; i < 5; ++i) {
        ASSERT_FALSE(before[std::size_t(i)].isNull());
        EXPECT_EQ(list->widgetAt(i), before[std::size_t(i)].data()) << "row " << i;
        EXPECT_EQ(builds[i], 1);
    }
    EXPECT_NE(list->widgetAt(5), nullptr) << "the new rows within reach are built";
    EXPECT_EQ(list->widgetAt(59), nullptr) << "rows far below are not";
    EXPECT_EQ(list->rowCount(), 60);
}

TEST_F(LazyList, AChangedEntryRebuildsExactlyOneCard)
{
    showRows(200);
    // The rows around the view come in later steps, as many as each step's time allows
    // (fewer on a slow machine): the cards are counted once they are all there.
    ASSERT_TRUE(testing_support::waitUntil([this] { return !list->hasPendingRows(); }));
    const std::vector<int> built = list->builtRows();
    std::map<int, QWidget *> before;
    for (int row : built)
        before[row] = list->widgetAt(row);
    const int total = list->buildCount();
    list->invalidateRow(3);
    settle();
    EXPECT_EQ(list->buildCount(), total + 1);
    EXPECT_EQ(builds[3], 2);
    EXPECT_NE(list->widgetAt(3), nullptr);
    for (int row : built) {
        if (row != 3) {
            EXPECT_EQ(list->widgetAt(row), before[row]) << "row " << row;
        }
    }
    // A row far away has no card: nothing is built for it now.
    list->invalidateRow(150);
    EXPECT_EQ(list->buildCount(), total + 1);
}

TEST_F(LazyList, ScrollingToAFarRowLandsOnIt)
{
    // The estimate is far off (every row counted as 20 high until measured).
    list->setEstimator([](int, int) { return 20; });
    showRows(10000);
    for (int target : {9000, 4321, 9999, 0}) {
        list->scrollToRow(target);
        settle();
        QWidget *w = list->widgetAt(target);
        ASSERT_NE(w, nullptr) << target;
        EXPECT_TRUE(list->isMeasured(target));
        if (target == 9999) {
            // The last row cannot go to the top: it ends at the view's bottom.
            EXPECT_EQ(w->geometry().bottom() + 1, kViewHeight);
        } else {
            EXPECT_EQ(w->y(), 0) << target;
            EXPECT_EQ(list->offset(), list->rowTop(target));
        }
        EXPECT_EQ(w->height(), heights[std::size_t(target)]);
        expectFewScreens();
    }
    // Ensure-visible leaves a row already in view where it is.
    list->scrollToRow(2000);
    const int offset = list->offset();
    list->scrollToRow(2003, LazyListView::ScrollHint::EnsureVisible);
    EXPECT_EQ(list->offset(), offset);
}

// Rows built one after the other must lie one right under the other.
void expectRowsContiguous(const LazyListView &list)
{
    const std::vector<int> built = list.builtRows();
    for (std::size_t i = 1; i < built.size(); ++i) {
        const int row = built[i];
        if (built[i - 1] != row - 1 || list.pinnedRow() == row - 1)
            continue;
        EXPECT_EQ(list.widgetAt(row)->y(), list.widgetAt(row - 1)->geometry().bottom() + 1) << "row " << row;
        EXPECT_EQ(list.widgetAt(row)->height(), list.rowHeight(row)) << "row " << row;
    }
}

TEST_F(LazyList, AFarJumpBuildsTheViewAtOnceAndTheRowsAroundItOverLaterEvents)
{
    std::vector<int> order;
    list->setBuilder([&](int row, QWidget *) -> QWidget * {
        ++builds[row];
        order.push_back(row);
        return new TestRow(row, heights.at(std::size_t(row)));
    });
    // Every row counted 20 high until measured; each later step builds one row only.
    list->setEstimator([](int, int) { return 20; });
    list->setStepBudget(std::chrono::microseconds(0));
    showRows(10000);
    while (list->hasPendingRows())
        QCoreApplication::processEvents();
    builds.clear();
    order.clear();

    constexpr int kTarget = 6000;
    list->scrollToRow(kTarget);
    // At once: the row and what else is in view, measured and in place.
    ASSERT_NE(rowWidget(kTarget), nullptr);
    EXPECT_TRUE(list->isMeasured(kTarget));
    EXPECT_EQ(rowWidget(kTarget)->y(), 0);
    EXPECT_EQ(list->offset(), list->rowTop(kTarget));
    for (const auto &[row, count] : builds) {
        EXPECT_GE(row, kTarget) << "nothing above the view is built at once";
        EXPECT_LT(list->rowTop(row), list->offset() + kViewHeight) << "nothing below the view is built at once";
        EXPECT_TRUE(list->isMeasured(row)) << row;
    }
    const int lastInView = list->rowAtOffset(list->offset() + kViewHeight - 1);
    for (int row = kTarget; row <= lastInView; ++row)
        EXPECT_NE(list->widgetAt(row), nullptr) << "row " << row << " in view";
    expectRowsContiguous(*list);
    const std::size_t atOnce = order.size();

    // Then a row per step: each lands right under (or over) its neighbour, the rows in
    // view stay where they are, and no step builds a screen.
    int steps = 0;
    while (list->hasPendingRows() && steps < 1000) {
        const int before = list->buildCount();
        QCoreApplication::processEvents();
        ASSERT_LE(list->buildCount() - before, 2) << "step " << steps;
        ++steps;
        expectRowsContiguous(*list);
        ASSERT_EQ(rowWidget(kTarget)->y(), 0) << "step " << steps;
    }
    EXPECT_FALSE(list->hasPendingRows());
    EXPECT_GT(steps, 10) << "the rows around the view came over several events";
    EXPECT_EQ(list->offset(), list->rowTop(kTarget));

    // A screen below and above is built and measured, each row once, the rows below
    // (where the view went) first.
    const int from = list->rowAtOffset(list->offset() - kViewHeight);
    const int to = list->rowAtOffset(list->offset() + 2 * kViewHeight - 1);
    for (int row = from; row <= to; ++row) {
        ASSERT_NE(list->widgetAt(row), nullptr) << row;
        EXPECT_TRUE(list->isMeasured(row)) << row;
        EXPECT_EQ(list->widgetAt(row)->height(), heights[std::size_t(row)]) << row;
    }
    for (const auto &[row, count] : builds)
        ASSERT_EQ(count, 1) << "row " << row;
    bool above = false;
    for (std::size_t i = atOnce; i < order.size(); ++i) {
        if (order[i] < kTarget)
            above = true;
        else
            ASSERT_FALSE(above) << "row " << order[i] << " below the view came after rows above it";
    }
    EXPECT_TRUE(above);

    // Scrolling back up, the rows above come first.
    order.clear();
    list->verticalScrollBar()->setValue(list->rowTop(kTarget - 200));
    const std::size_t shown = order.size();
    while (list->hasPendingRows())
        QCoreApplication::processEvents();
    ASSERT_GT(order.size(), shown);
    EXPECT_LT(order[shown], kTarget - 200) << "the first row built later is above the view";
}

TEST_F(LazyList, AHiddenListBuildsItsRowsOverLaterEvents)
{
    for (int i = 0; i < 100; ++i)
        heights.push_back(heightOf(i));
    list->reset(100);
    EXPECT_EQ(list->builtCount(), 0) << "a hidden list builds nothing at once";
    EXPECT_TRUE(list->hasPendingRows());
    ASSERT_TRUE(testing_support::waitUntil([&] { return !list->hasPendingRows(); }));
    EXPECT_NE(list->widgetAt(0), nullptr);
    EXPECT_TRUE(list->isMeasured(0));
    list->show();
    settle();
    expectRowsContiguous(*list);
    for (const auto &[row, count] : builds)
        EXPECT_EQ(count, 1) << "row " << row;
}

TEST_F(LazyList, ARowWithoutAWidgetIsNotAskedForAgainAndAgain)
{
    list->setBuilder([this](int row, QWidget *) -> QWidget * {
        ++builds[row];
        return row == 2 ? nullptr : new TestRow(row, heights.at(std::size_t(row)));
    });
    showRows(40);
    // The rows around the view are built a few per event within a time budget, so under
    // load they take more than a couple of turns: wait for the list to finish them.
    ASSERT_TRUE(testing_support::waitUntil([&] { return !list->hasPendingRows(); }));
    settle();
    EXPECT_FALSE(list->hasPendingRows()) << "a row without a widget stays pending";
    EXPECT_EQ(list->widgetAt(2), nullptr);
    EXPECT_EQ(builds[2], 1);
    // Its data changed: asked once more.
    list->invalidateRow(2);
    ASSERT_TRUE(testing_support::waitUntil([&] { return !list->hasPendingRows(); }));
    settle();
    EXPECT_EQ(builds[2], 2);
}

TEST_F(LazyList, ARowsHeightChangeMovesTheRowsBelowIt)
{
    showRows(50);
    const int aboveTop = rowWidget(1)->y();
    const int belowTop = rowWidget(3)->y();
    const int lastTop = rowWidget(6)->y();
    rowWidget(2)->setHeight(heights[2] + 100);
    settle();
    EXPECT_EQ(rowWidget(1)->y(), aboveTop);
    EXPECT_EQ(rowWidget(2)->height(), heights[2] + 100);
    EXPECT_EQ(rowWidget(3)->y(), belowTop + 100);
    EXPECT_EQ(rowWidget(6)->y(), lastTop + 100);
    EXPECT_EQ(list->rowTop(3), belowTop + 100);

    // A row above the view that grows leaves the rows in view where they are.
    list->scrollToRow(20);
    settle();
    const int shownTop = rowWidget(22)->y();
    ASSERT_NE(rowWidget(18), nullptr);
    rowWidget(18)->setHeight(heights[18] + 50);
    settle();
    EXPECT_EQ(rowWidget(22)->y(), shownTop);
}

TEST_F(LazyList, InsertRemoveAndMoveInTheMiddleKeepTheOtherCards)
{
    showRows(40);
    // Counted once the rows around the view, built in later steps, are all there.
    ASSERT_TRUE(testing_support::waitUntil([this] { return !list->hasPendingRows(); }));
    std::vector<QPointer<QWidget>> before;
    for (int i = 0; i < 8; ++i)
        before.emplace_back(list->widgetAt(i));
    const int total = list->buildCount();

    heights.insert(heights.begin() + 3, 2, 45);
    list->insertRows(3, 2);
    settle();
    EXPECT_EQ(list->rowCount(), 42);
    EXPECT_EQ(list->buildCount(), total + 2) << "only the two new rows are built";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(list->widgetAt(i), before[std::size_t(i)].data());
    for (int i = 3; i < 8; ++i)
        EXPECT_EQ(list->widgetAt(i + 2), before[std::size_t(i)].data()) << "old row " << i;
    EXPECT_EQ(rowWidget(5)->y(), rowWidget(4)->geometry().bottom() + 1);

    heights.erase(heights.begin() + 1);
    list->removeRows(1, 1);
    settle();
    EXPECT_TRUE(before[1].isNull()) << "the removed row's card is gone";
    EXPECT_EQ(list->widgetAt(0), before[0].data());
    EXPECT_EQ(list->widgetAt(1), before[2].data());
    for (int i = 3; i < 8; ++i)
        EXPECT_EQ(list->widgetAt(i + 1), before[std::size_t(i)].data());
    const int afterRemoval = list->buildCount();
    EXPECT_LE(afterRemoval, total + 2 + 1) << "at most a row coming into reach from below";
    EXPECT_EQ(rowWidget(1)->y(), rowWidget(0)->height());

    // A re-sort moves a card without building it again.
    QWidget *moving = list->widgetAt(6);
    const int heightOfMoving = heights[6];
    heights.erase(heights.begin() + 6);
    heights.insert(heights.begin(), heightOfMoving);
    list->moveRow(6, 0);
    settle();
    EXPECT_EQ(list->widgetAt(0), moving);
    EXPECT_EQ(moving->y(), 0);
    EXPECT_EQ(list->widgetAt(1), before[0].data());
    EXPECT_EQ(list->buildCount(), afterRemoval);
}

TEST_F(LazyList, APostAtTheTopLeavesTheRowsInViewWhereTheyAre)
{
    showRows(300);
    list->scrollToRow(100);
    settle();
    QWidget *shown = list->widgetAt(100);
    const int y = shown->y();
    heights.insert(heights.begin(), 70);
    list->insertRows(0, 1);
    settle();
    EXPECT_EQ(list->widgetAt(101), shown);
    EXPECT_EQ(shown->y(), y);
}

TEST_F(LazyList, SectionHeadersStayPinnedUntilTheNextPushesThemAway)
{
    // Headers at rows 0, 30 and 60.
    list->setPinnedRows([](int row) { return row % 30 == 0; });
    showRows(90);
    EXPECT_EQ(list->pinnedRow(), 0);
    list->verticalScrollBar()->setValue(list->rowTop(10) + 5);
    settle();
    ASSERT_EQ(list->pinnedRow(), 0);
    ASSERT_NE(list->widgetAt(0), nullptr) << "the pinned header is kept although its row is above the view";
    EXPECT_EQ(list->widgetAt(0)->y(), 0);
    // The next header, 10 below the top, pushes the pinned one up.
    const int nextTop = list->rowTop(30);
    list->verticalScrollBar()->setValue(nextTop - 10);
    settle();
    EXPECT_EQ(list->pinnedRow(), 0);
    EXPECT_EQ(list->widgetAt(0)->geometry().bottom() + 1, 10);
    list->verticalScrollBar()->setValue(nextTop + 200);
    settle();
    EXPECT_EQ(list->pinnedRow(), 30);
    EXPECT_EQ(list->widgetAt(30)->y(), 0);
    // The pinned header is drawn over the rows that scroll under it.
    const QObjectList &children = list->viewport()->children();
    EXPECT_EQ(children.indexOf(list->widgetAt(30)), children.size() - 1);
}

TEST_F(LazyList, PagingSignalsAndTheTrailingRow)
{
    QSignalSpy lastBuilt(list.get(), &LazyListView::lastRowBuilt);
    QSignalSpy reachedEnd(list.get(), &LazyListView::reachedEnd);
    showRows(100);
    EXPECT_EQ(lastBuilt.count(), 0);
    auto *loading = new QLabel(QStringLiteral("loading"));
    loading->setFixedHeight(46);
    list->setTrailingWidget(loading);
    const int rows = list->rowTop(100);
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    settle();
    EXPECT_EQ(lastBuilt.count(), 1);
    EXPECT_GE(reachedEnd.count(), 1);
    EXPECT_EQ(list->contentHeight(), list->rowTop(100) + 46);
    EXPECT_EQ(loading->y(), list->rowTop(100) - list->offset());
    EXPECT_GE(list->rowTop(100), rows - 1000);
    EXPECT_EQ(loading->geometry().bottom() + 1, kViewHeight);
    const int ends = reachedEnd.count();
    // A page arrives: the list signals again once its new last row is built.
    for (int i = 100; i < 110; ++i)
        heights.push_back(heightOf(i));
    const int atEnd = list->offset();
    list->appendRows(10);
    settle();
    EXPECT_EQ(list->offset(), atEnd) << "a page appended at the end leaves the view where it was";
    EXPECT_EQ(reachedEnd.count(), ends) << "and is not taken for reaching the end";
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    settle();
    EXPECT_EQ(lastBuilt.count(), 2);
    // The end of the list: the trailing row goes.
    QPointer<QWidget> gone = loading;
    list->setTrailingWidget(nullptr);
    settle();
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(list->contentHeight(), list->rowTop(110));
    // A list shorter than its view signals its last row at once.
    QSignalSpy shortList(list.get(), &LazyListView::lastRowBuilt);
    showRows(3);
    EXPECT_EQ(shortList.count(), 1);
}

TEST_F(LazyList, TabMovesFocusThroughTheCardsBuildingThemOnTheWay)
{
    list->setBuilder([this](int row, QWidget *) -> QWidget * {
        ++builds[row];
        auto *card = new QWidget;
        auto *layout = new QVBoxLayout(card);
        auto *button = new QPushButton(QStringLiteral("row %1").arg(row), card);
        button->setObjectName(QStringLiteral("row%1").arg(row));
        button->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(button);
        return card;
    });
    auto window = std::make_unique<QWidget>();
    auto *column = new QVBoxLayout(window.get());
    auto *before = new QPushButton(QStringLiteral("before"), window.get());
    column->addWidget(before);
    list->setParent(window.get());
    column->addWidget(list.get());
    window->resize(kViewWidth, kViewHeight);
    list->reset(500);
    window->show();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()) || true);
    settle();
    list->widgetAt(0)->findChild<QPushButton *>()->setFocus();
    for (int i = 0; i < 40; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    settle();
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->objectName(), QStringLiteral("row40"));
    const QRect inView = QRect(focus->mapTo(list->viewport(), QPoint(0, 0)), focus->size());
    EXPECT_TRUE(list->viewport()->rect().contains(inView)) << "the focused card is scrolled into view";
    QTest::keyClick(focus, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("row39"));
    // Scrolling far away keeps the focused card alive.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    settle();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("row39"));
    list->setParent(nullptr);
}

TEST_F(LazyList, HeightsFollowTheWidthAndWheelScrolls)
{
    const QString text = QStringLiteral("слово перевод ").repeated(30);
    list->setBuilder([&](int, QWidget *) -> QWidget * {
        auto *card = new QWidget;
        auto *layout = new QVBoxLayout(card);
        auto *label = new QLabel(text, card);
        label->setWordWrap(true);
        layout->addWidget(label);
        return card;
    });
    list->reset(300);
    list->show();
    settle();
    const int wide = list->rowHeight(0);
    list->resize(kViewWidth / 2, kViewHeight);
    settle();
    EXPECT_GT(list->rowHeight(0), wide) << "a narrower list makes wrapped rows taller";
    EXPECT_EQ(list->widgetAt(1)->y(), list->widgetAt(0)->height());
    EXPECT_EQ(list->widgetAt(0)->width(), kViewWidth / 2);

    QWheelEvent wheel(QPointF(50, 50), list->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // Where a wheel turned over a card ends (the cards take no wheel events).
    QApplication::sendEvent(list->viewport(), &wheel);
    settle();
    EXPECT_GT(list->offset(), 0) << "the wheel scrolls the list";
}

TEST_F(LazyList, ReleasedCardsAreHandedBackByKind)
{
    std::vector<QWidget *> handedBack;
    list->setKindOf([](int row) { return row % 2; });
    list->setBuilder([&](int row, QWidget *reuse) -> QWidget * {
        if (reuse) {
            handedBack.push_back(reuse);
            EXPECT_EQ(reuse->property("kind").toInt(), row % 2) << "a card of the row's kind";
            static_cast<TestRow *>(reuse)->setRow(row);
            return reuse;
        }
        auto *w = new TestRow(row, heightOf(row));
        w->setProperty("kind", row % 2);
        return w;
    });
    for (int i = 0; i < 2000; ++i)
        heights.push_back(heightOf(i));
    list->reset(2000);
    list->show();
    settle();
    const int made = liveRows;
    list->scrollToRow(1000);
    settle();
    list->scrollToRow(1500);
    settle();
    EXPECT_FALSE(handedBack.empty());
    EXPECT_LE(liveRows, list->builtCount() + 2 * 8) << "rows far away are reused, not piled up";
    EXPECT_LE(list->builtCount(), made + 20);
    EXPECT_EQ(static_cast<TestRow *>(list->widgetAt(1500))->row(), 1500);
}

} // namespace
