// The nothing-found drawing: how often it is drawn while it can be seen (at most 30
// times a second), and that it is not drawn at all while hidden, covered, scrolled out
// of sight or in a minimised window, starting again once it can be seen.
#include "lib/dictionnaries/tarkun_dozazo/widgets/nothing_found_widget.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using testing_support::waitUntil;

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget *watched)
    {
        watched->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == QEvent::Paint;
        return false;
    }
};

// The frames drawn over one second of a running event loop.
int framesInOneSecond(_NothingFoundAnimation *animation)
{
    PaintCounter counter(animation);
    QTest::qWait(1000);
    return counter.count;
}

struct Window {
    QWidget top;
    NothingFoundWidget *nothing = new NothingFoundWidget;
    QWidget *cover = new QWidget(&top);

    Window()
    {
        auto *layout = new QVBoxLayout(&top);
        layout->addWidget(nothing);
        cover->setAutoFillBackground(true);
        cover->hide();
        top.resize(400, 300);
        top.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&top));
    }
    _NothingFoundAnimation *animation() const { return nothing->animation(); }
};

TEST(NothingFound, DrawsAtMostThirtyFramesASecondWhileInSight)
{
    Window w;
    ASSERT_TRUE(waitUntil([&] { return framesInOneSecond(w.animation()) > 0; }));
    EXPECT_TRUE(w.animation()->isAnimating());
    const int frames = framesInOneSecond(w.animation());
    EXPECT_LE(frames, 30);
    EXPECT_GE(frames, 5) << "it moves";
}

TEST(NothingFound, DrawsNothingWhileOutOfSightAndMovesAgainInSight)
{
    Window w;
    ASSERT_TRUE(waitUntil([&] { return framesInOneSecond(w.animation()) > 0; }));

    // Hidden (a page left for another).
    w.nothing->hide();
    EXPECT_FALSE(w.animation()->isAnimating());
    EXPECT_EQ(framesInOneSecond(w.animation()), 0);
    w.nothing->show();
    ASSERT_TRUE(waitUntil([&] { return w.animation()->isAnimating(); }));
    EXPECT_GE(framesInOneSecond(w.animation()), 5);

    // Covered by an opaque widget (a page pushed over it).
    w.cover->setGeometry(w.top.rect());
    w.cover->show();
    w.cover->raise();
    ASSERT_TRUE(waitUntil([&] { return !w.animation()->isAnimating(); }));
    EXPECT_EQ(framesInOneSecond(w.animation()), 0);
    w.cover->hide();
    ASSERT_TRUE(waitUntil([&] { return w.animation()->isAnimating(); }));
    EXPECT_GE(framesInOneSecond(w.animation()), 5);

    // The window minimised.
    w.top.showMinimized();
    ASSERT_TRUE(waitUntil([&] { return !w.animation()->isAnimating(); }));
    EXPECT_EQ(framesInOneSecond(w.animation()), 0);
    w.top.showNormal();
    ASSERT_TRUE(waitUntil([&] { return w.animation()->isAnimating(); }));
}

TEST(NothingFound, RestsWhenScrolledOutOfSight)
{
    QScrollArea scroll;
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    auto *nothing = new NothingFoundWidget;
    layout->addWidget(nothing);
    layout->addSpacing(2000);
    scroll.setWidget(content);
    scroll.setWidgetResizable(true);
    scroll.resize(300, 300);
    scroll.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scroll));
    _NothingFoundAnimation *animation = nothing->animation();
    ASSERT_TRUE(waitUntil([&] { return animation->isAnimating(); }));
    scroll.verticalScrollBar()->setValue(scroll.verticalScrollBar()->maximum());
    ASSERT_TRUE(waitUntil([&] { return !animation->isAnimating(); }));
    EXPECT_EQ(framesInOneSecond(animation), 0);
    scroll.verticalScrollBar()->setValue(0);
    ASSERT_TRUE(waitUntil([&] { return animation->isAnimating(); }));
    EXPECT_GE(framesInOneSecond(animation), 5);
}

} // namespace
