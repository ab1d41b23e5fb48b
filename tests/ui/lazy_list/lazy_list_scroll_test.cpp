// Scrolling a lazy list on a plain background: the window's pixels (what the backing
// store holds after Qt painted what the scroll made dirty) must be what a fresh paint of
// the window gives, with and without a widget floating over the list, for wheel steps,
// scroll-bar drags and rows that change, come and go while scrolled; a step paints only
// the strip that comes in (and what floats over the list). The list's scroll bar paints
// as its style paints it. A list over a painted backdrop that is flat in part copies its
// pixels only there.
#include "lib/core/widgets/card_frame.h"
#include "lib/core/widgets/lazy_list_view.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPaintEvent>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

#include <map>

namespace {

// A card that paints a rounded box in its row's colour with its row's number and text,
// leaving its corners to the list's background.
class PaintedRow : public QWidget {
public:
    PaintedRow(int row, int height, QString text)
        : m_row(row)
        , m_height(height)
        , m_text(std::move(text))
    {
    }
    QSize sizeHint() const override { return {300, m_height}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QColor(20, 20, 20));
        p.setBrush(QColor::fromHsv((m_row * 47) % 360, 120, 230));
        p.drawRoundedRect(QRectF(rect()).adjusted(4.5, 4.5, -4.5, -4.5), 10, 10);
        p.drawText(rect().adjusted(14, 0, -14, 0), Qt::AlignVCenter, QString::number(m_row) + QLatin1Char(' ') + m_text);
    }

private:
    int m_row;
    int m_height;
    QString m_text;
};

// Something that floats over the list, as the forum's add button does.
class FloatingButton : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 120, 100));
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
};

// Keeps the parts of the viewport each paint covered.
class PaintRecorder : public QObject {
public:
    QRegion painted;
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent *>(event)->region();
            ++paints;
        }
        return false;
    }
};

QImage asRgb(const QImage &image)
{
    return image.convertToFormat(QImage::Format_RGB32);
}

bool nearlyEqual(QRgb a, QRgb b)
{
    // Antialiased edges cut by a clip come out a level or two apart from the same edge
    // painted whole: that is no fault. A stale or misplaced pixel differs by far more.
    constexpr int kTolerance = 6;
    return std::abs(qRed(a) - qRed(b)) <= kTolerance && std::abs(qGreen(a) - qGreen(b)) <= kTolerance
        && std::abs(qBlue(a) - qBlue(b)) <= kTolerance;
}

// The pixels that differ between two images of one size (-1 for other sizes); `where`
// gets the bounds of the differing pixels.
int differingPixels(const QImage &a, const QImage &b, QRect *where = nullptr)
{
    if (a.size() != b.size())
        return -1;
    int count = 0;
    QRect bounds;
    for (int y = 0; y < a.height(); ++y) {
        const auto *la = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *lb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            if (!nearlyEqual(la[x], lb[x])) {
                ++count;
                bounds |= QRect(x, y, 1, 1);
            }
    }
    if (where)
        *where = bounds;
    return count;
}

// The window of a scrolled list and the checks a scroll needs, for the fixtures below.
template <typename Param>
class ScrolledWindow : public ::testing::TestWithParam<Param> {
protected:
    void TearDown() override
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void settle()
    {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    void wheel(int notches)
    {
        QWidget *view = list->viewport();
        QWheelEvent event(wheelAt, view->mapToGlobal(wheelAt), QPoint(), QPoint(0, -120 * notches), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &event);
        settle();
    }

    // What the window shows now, against what painting it afresh gives.
    void expectShownAsPainted(const std::string &when)
    {
        const QImage shown = asRgb(window->screen()->grabWindow(window->winId()).toImage());
        const QImage fresh = asRgb(window->grab().toImage());
        ASSERT_FALSE(shown.isNull());
        QRect where;
        const int differing = differingPixels(shown, fresh, &where);
        EXPECT_EQ(differing, 0) << when << " (offset " << list->offset() << "), differing in " << where.x() << "," << where.y() << " "
                                << where.width() << "x" << where.height();
        if (differing != 0) {
            shown.save(QDir(testing_support::screenshotDirectory()).filePath(QStringLiteral("lazy_list_scroll_shown.png")));
            fresh.save(QDir(testing_support::screenshotDirectory()).filePath(QStringLiteral("lazy_list_scroll_fresh.png")));
        }
    }

    // The rows of pixels of the viewport painted since the recorder was cleared.
    int paintedRows() const
    {
        int rows = 0;
        for (const QRect &r : recorder.painted)
            rows += r.height();
        return rows;
    }

    std::unique_ptr<QWidget> window;
    LazyListView *list = nullptr;
    PaintRecorder recorder;
    QPointF wheelAt{100, 100};
};

struct Case {
    const char *name;
    bool floating;
};

class LazyListScroll : public ScrolledWindow<Case> {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(420, 600);
        QPalette palette = window->palette();
        palette.setColor(QPalette::Window, QColor(40, 44, 52));
        window->setPalette(palette);
        list = new LazyListView(window.get());
        list->setGeometry(0, 0, 420, 600);
        list->setPlainBackground(true);
        for (int i = 0; i < 2000; ++i) {
            heights.push_back(60 + (i * 29) % 50);
            texts.push_back(QStringLiteral("слово %1").arg(i));
        }
        list->setBuilder([this](int row, QWidget *) -> QWidget * {
            ++builds[row];
            return new PaintedRow(row, heights.at(std::size_t(row)), texts.at(std::size_t(row)));
        });
        if (GetParam().floating) {
            floating = new FloatingButton(window.get());
            floating->setGeometry(180, 500, 56, 56);
            floating->raise();
        }
        list->reset(int(heights.size()));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        settle();
        list->viewport()->installEventFilter(&recorder);
    }

    void expectRowsPlaced()
    {
        const int first = list->rowAtOffset(list->offset());
        ASSERT_GE(first, 0);
        for (int row = first; row < list->rowCount() && list->rowTop(row) < list->offset() + list->viewport()->height(); ++row) {
            QWidget *w = list->widgetAt(row);
            ASSERT_NE(w, nullptr) << "row " << row << " in view is built";
            EXPECT_EQ(w->geometry(), QRect(0, list->rowTop(row) - list->offset(), list->viewport()->width(), list->rowHeight(row))) << "row " << row;
            EXPECT_TRUE(w->isVisible());
        }
    }

    QWidget *floating = nullptr;
    std::vector<int> heights;
    std::vector<QString> texts;
    std::map<int, int> builds;
};

TEST_P(LazyListScroll, WheelStepsShowWhatAFreshPaintShowsAndPaintOnlyTheStripThatComesIn)
{
    expectShownAsPainted("before scrolling");
    const int viewHeight = list->viewport()->height();
    for (int step = 0; step < 40; ++step) {
        recorder.painted = QRegion();
        const int before = list->offset();
        wheel(1);
        const int moved = list->offset() - before;
        ASSERT_GT(moved, 0) << "step " << step;
        // What came in, plus the band of full width under what floats over the list and
        // the short band below it (the button sits near the bottom).
        const int allowed = moved + (floating ? viewHeight - floating->y() : 0);
        EXPECT_GT(paintedRows(), 0) << "step " << step;
        EXPECT_LE(paintedRows(), allowed) << "step " << step << " painted " << paintedRows() << " of " << viewHeight << " rows of pixels";
        expectRowsPlaced();
        expectShownAsPainted("after wheel step " + std::to_string(step));
    }
    // And back up, a few notches at a time.
    for (int step = 0; step < 10; ++step) {
        wheel(-3);
        expectRowsPlaced();
        expectShownAsPainted("after wheel step up " + std::to_string(step));
    }
}

TEST_P(LazyListScroll, DragsJumpsAndRowsChangedWhileScrolledOutShowRight)
{
    QScrollBar *bar = list->verticalScrollBar();
    // A drag of the handle moves the view by many small steps and a few large ones.
    for (int value : {5, 17, 250, 251, 900, 880, 2500, 2490, 40000, 39990}) {
        bar->setSliderPosition(std::min(value, bar->maximum()));
        settle();
        expectRowsPlaced();
        expectShownAsPainted("after dragging to " + std::to_string(value));
    }
    // Rows far above change while out of view: text, and one height.
    const int top = list->rowAtOffset(list->offset());
    ASSERT_GT(top, 20);
    texts[5] = QStringLiteral("изменено");
    list->invalidateRow(5);
    heights[6] = 140;
    list->invalidateRow(6);
    list->scrollToRow(4);
    settle();
    expectRowsPlaced();
    expectShownAsPainted("back at the changed rows");
    EXPECT_EQ(list->rowHeight(6), 140);
    // Rows inserted above and removed in view while scrolled part way.
    bar->setValue(bar->value() + 33);
    settle();
    heights.insert(heights.begin(), 90);
    texts.insert(texts.begin(), QStringLiteral("новый"));
    list->insertRows(0, 1);
    settle();
    wheel(1);
    expectRowsPlaced();
    expectShownAsPainted("after a row came in above");
    const int gone = list->rowAtOffset(list->offset()) + 1;
    heights.erase(heights.begin() + gone);
    texts.erase(texts.begin() + gone);
    list->removeRows(gone, 1);
    settle();
    wheel(1);
    expectRowsPlaced();
    expectShownAsPainted("after a row in view went");
}

TEST_P(LazyListScroll, TheScrollBarFollowsTheContentHeight)
{
    QScrollBar *bar = list->verticalScrollBar();
    wheel(2);
    EXPECT_EQ(bar->maximum(), list->contentHeight() - list->viewport()->height());
    const int before = list->contentHeight();
    const int row = list->rowAtOffset(list->offset());
    heights[std::size_t(row)] += 100;
    list->invalidateRow(row);
    settle();
    EXPECT_EQ(list->contentHeight(), before + 100);
    EXPECT_EQ(bar->maximum(), list->contentHeight() - list->viewport()->height());
    heights.resize(heights.size() - 500);
    texts.resize(texts.size() - 500);
    list->removeRows(list->rowCount() - 500, 500);
    settle();
    EXPECT_EQ(bar->maximum(), list->contentHeight() - list->viewport()->height());
    expectShownAsPainted("after the list became shorter");
}

INSTANTIATE_TEST_SUITE_P(Backgrounds, LazyListScroll, ::testing::Values(Case{"Alone", false}, Case{"UnderAFloatingButton", true}),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// A page behind a list: a gradient over its upper part, one flat colour below (as the
// dictionary pages' background), telling the list where it is flat.
class GradientBackdrop : public QWidget, public ListBackdrop {
public:
    GradientBackdrop(QColor top, QColor flat, int flatTop)
        : m_top(top)
        , m_flat(flat)
        , m_flatTop(flatTop)
    {
    }
    QRect flatPart() const override { return m_known ? QRect(0, m_flatTop, width(), height() - m_flatTop) : QRect(); }
    // Before its first paint a backdrop may not know it yet.
    void setKnown(bool known) { m_known = known; }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        QLinearGradient gradient(0, 0, 0, m_flatTop);
        gradient.setColorAt(0, m_top);
        gradient.setColorAt(1, m_flat);
        p.fillRect(event->rect() & QRect(0, 0, width(), m_flatTop), gradient);
        p.fillRect(event->rect() & QRect(0, m_flatTop, width(), height() - m_flatTop), m_flat);
    }

private:
    QColor m_top;
    QColor m_flat;
    int m_flatTop;
    bool m_known = true;
};

struct Theme {
    const char *name;
    QColor top;
    QColor flat;
};

// A list standing (through a plain holder that paints nothing) on a gradient that is flat
// below its upper part, in a light and a dark page: at every wheel step, drag and jump
// the window shows what a fresh paint shows, and a small step paints only the part of
// the view over the gradient and the strip that comes in.
class LazyListOverBackdrop : public ScrolledWindow<Theme> {
protected:
    static constexpr int kListTop = 90;
    static constexpr int kFlatTop = 260;

    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(420, 640);
        backdrop = new GradientBackdrop(GetParam().top, GetParam().flat, kFlatTop);
        backdrop->setParent(window.get());
        backdrop->setGeometry(0, 0, 420, 640);
        auto *holder = new QWidget(backdrop);
        holder->setGeometry(0, kListTop, 420, 640 - kListTop);
        list = new LazyListView(holder);
        list->setGeometry(0, 0, 420, 640 - kListTop);
        list->setOverBackdrop(true);
        wheelAt = QPointF(100, 300);
        for (int i = 0; i < 3000; ++i)
            heights.push_back(58 + (i * 31) % 47);
        list->setBuilder([this](int row, QWidget *) -> QWidget * {
            return new PaintedRow(row, heights.at(std::size_t(row)), QStringLiteral("слово %1").arg(row));
        });
        list->reset(int(heights.size()));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        settle();
        list->viewport()->installEventFilter(&recorder);
    }

    GradientBackdrop *backdrop = nullptr;
    std::vector<int> heights;
};

TEST_P(LazyListOverBackdrop, WheelDragAndJumpShowWhatAFreshPaintShows)
{
    expectShownAsPainted("before scrolling");
    // The part of the view over the gradient is painted again; the flat part is copied.
    const int overGradient = kFlatTop - kListTop;
    const int viewHeight = list->viewport()->height();
    for (int step = 0; step < 30; ++step) {
        recorder.painted = QRegion();
        const int before = list->offset();
        wheel(1);
        const int moved = list->offset() - before;
        ASSERT_GT(moved, 0) << "step " << step;
        EXPECT_LE(paintedRows(), overGradient + moved) << "step " << step << " painted " << paintedRows() << " of " << viewHeight;
        EXPECT_GE(paintedRows(), overGradient) << "step " << step;
        expectShownAsPainted("after wheel step " + std::to_string(step));
    }
    for (int step = 0; step < 8; ++step) {
        wheel(-2);
        expectShownAsPainted("after wheel step up " + std::to_string(step));
    }
    QScrollBar *bar = list->verticalScrollBar();
    for (int value : {7, 19, 300, 301, 1200, 1180, 30000, 29990, 150000, 149995}) {
        bar->setSliderPosition(std::min(value, bar->maximum()));
        settle();
        expectShownAsPainted("after dragging to " + std::to_string(value));
    }
    for (int row : {2500, 2501, 40, 1000}) {
        list->scrollToRow(row);
        settle();
        expectShownAsPainted("after jumping to row " + std::to_string(row));
    }
    testing_support::saveScreenshot(window.get(), QStringLiteral("lazy_list_over_backdrop_") + QLatin1String(GetParam().name));
}

TEST_P(LazyListOverBackdrop, ABackdropThatKnowsNoFlatPartHasTheWholeViewPainted)
{
    backdrop->setKnown(false);
    for (int step = 0; step < 6; ++step) {
        recorder.painted = QRegion();
        wheel(1);
        EXPECT_GE(paintedRows(), list->viewport()->height()) << "step " << step;
        expectShownAsPainted("after wheel step " + std::to_string(step));
    }
    backdrop->setKnown(true);
    wheel(1);
    expectShownAsPainted("after a step with the flat part known again");
}

INSTANTIATE_TEST_SUITE_P(Themes, LazyListOverBackdrop,
                         ::testing::Values(Theme{"Light", QColor(196, 222, 240), QColor(246, 248, 250)},
                                           Theme{"Dark", QColor(40, 70, 96), QColor(28, 30, 34)}),
                         [](const ::testing::TestParamInfo<Theme> &info) { return std::string(info.param.name); });

// A page painted from a picture of a gradient, that offers the picture (when asked to)
// to the card frames over it.
class PictureBackdrop : public QWidget, public ListBackdrop {
public:
    QRect flatPart() const override { return QRect(0, kFlatTop, width(), height() - kFlatTop); }
    QImage picture() const override { return m_offer && m_picture.size() == size() ? m_picture : QImage(); }
    void offerPicture(bool offer) { m_offer = offer; }
    static constexpr int kFlatTop = 300;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        if (m_picture.size() != size()) {
            m_picture = QImage(size(), QImage::Format_RGB32);
            m_picture.fill(QColor(236, 240, 244));
            QPainter c(&m_picture);
            QLinearGradient gradient(0, 0, 0, kFlatTop);
            gradient.setColorAt(0, QColor(150, 200, 230));
            gradient.setColorAt(1, QColor(236, 240, 244));
            c.fillRect(QRect(0, 0, width(), kFlatTop), gradient);
        }
        QPainter p(this);
        p.drawImage(event->rect(), m_picture, event->rect());
    }

private:
    QImage m_picture;
    bool m_offer = false;
};

// A row that paints a card frame with a see-through fill, as the dictionary's cards.
class FramedRow : public QWidget {
public:
    FramedRow(int height, QString text)
        : m_text(std::move(text))
    {
        setFixedHeight(height);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        card_frame::paint(p, rect().adjusted(5, 5, -5, -5), QColor(20, 30, 40, 13), QColor(20, 30, 40, 16), 12);
        p.setPen(Qt::black);
        p.drawText(rect().adjusted(20, 0, 0, 0), Qt::AlignVCenter, m_text);
    }

private:
    QString m_text;
};

// Card frames over a backdrop that offers its picture copy their fill composed over it
// (once the lines behind them are composed, after the paint that first needed them)
// instead of blending it: the window must be the very same pixels as when they blend,
// before and after the lines are composed and at every step of a scroll.
TEST(LazyListOverAPicture, CardFramesCopyTheirFillComposedOverThePictureWithTheSamePixels)
{
    auto window = std::make_unique<QWidget>();
    window->resize(420, 640);
    auto *backdrop = new PictureBackdrop;
    backdrop->setParent(window.get());
    backdrop->setGeometry(0, 0, 420, 640);
    auto *holder = new QWidget(backdrop);
    holder->setGeometry(0, 80, 420, 560);
    auto *list = new LazyListView(holder);
    list->setGeometry(0, 0, 420, 560);
    list->setOverBackdrop(true);
    list->setBuilder([](int row, QWidget *) -> QWidget * { return new FramedRow(50 + (row * 13) % 40, QStringLiteral("слово %1").arg(row)); });
    list->reset(400);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const auto settle = [] {
        for (int i = 0; i < 6; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    };
    settle();
    const auto painted = [&](bool offer) {
        backdrop->offerPicture(offer);
        return asRgb(window->grab().toImage());
    };
    const auto expectSamePixels = [&](const std::string &when) {
        const QImage blended = painted(false);
        const QImage firstCopy = painted(true);
        settle(); // the lines asked for are composed now
        const QImage copied = painted(true);
        ASSERT_EQ(blended.size(), copied.size());
        EXPECT_TRUE(firstCopy == blended) << when << ": before the lines are composed";
        EXPECT_TRUE(copied == blended) << when << ": copied from the composed picture";
    };
    expectSamePixels("before scrolling");
    backdrop->offerPicture(true);
    for (int step = 0; step < 12; ++step) {
        const QPointF at(100, 300);
        QWheelEvent wheel(at, list->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(list->viewport(), &wheel);
        settle();
        // What the scroll left on screen is what a fresh paint gives, and that is what
        // blending gives.
        const QImage shown = asRgb(window->screen()->grabWindow(window->winId()).toImage());
        EXPECT_TRUE(shown == painted(true)) << "step " << step << ": shown as painted afresh";
        expectSamePixels("after wheel step " + std::to_string(step));
        backdrop->offerPicture(true);
    }
    testing_support::saveScreenshot(window.get(), QStringLiteral("lazy_list_cards_over_a_picture"));
}

// The list's scroll bar keeps its groove, its arrows and its handle as pictures: at
// every value, size and palette it must look as the style paints it.
TEST(LazyListScrollBar, PaintsAsTheStyleDoesAtEveryValue)
{
    LazyListView list;
    list.resize(300, 400);
    list.setBuilder([](int row, QWidget *) -> QWidget * { return new PaintedRow(row, 80, QString()); });
    list.reset(500);
    list.show();
    QCoreApplication::processEvents();
    QScrollBar *bar = list.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    const auto styled = [bar] {
        // At the screen's pixel ratio (QT_SCALE_FACTOR tries others).
        const qreal ratio = bar->devicePixelRatioF();
        QImage image((QSizeF(bar->size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter p(&image);
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.subControls = QStyle::SC_All;
        option.orientation = bar->orientation();
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.sliderValue = bar->value();
        option.singleStep = bar->singleStep();
        option.pageStep = bar->pageStep();
        option.upsideDown = bar->invertedAppearance();
        if (bar->orientation() == Qt::Horizontal)
            option.state |= QStyle::State_Horizontal;
        bar->style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &p, bar);
        return image;
    };
    const auto shown = [bar] { return bar->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied); };
    // Back from the end too: the groove kept from the ends, the arrows as the ends make them.
    for (int value : {0, 1, 500, bar->maximum() / 2, bar->maximum() - 1, bar->maximum(), bar->maximum() / 3, 0}) {
        bar->setValue(value);
        EXPECT_EQ(differingPixels(shown(), styled()), 0) << "at " << value;
    }
    // Lists of other lengths give handles of other lengths (made from the first one
    // painted), down to the style's shortest and back.
    for (int rows : {20, 7, 3000, 6, 120, 500}) {
        list.reset(rows);
        QCoreApplication::processEvents();
        for (int value : {0, bar->maximum() / 2, bar->maximum()}) {
            bar->setValue(value);
            EXPECT_EQ(differingPixels(shown(), styled()), 0) << rows << " rows, at " << value;
        }
    }
    // Another size and another palette paint the groove again.
    list.resize(300, 250);
    QCoreApplication::processEvents();
    QPalette palette = list.palette();
    palette.setColor(QPalette::Button, QColor(200, 60, 60));
    palette.setColor(QPalette::Window, QColor(30, 30, 90));
    bar->setPalette(palette);
    for (int value : {0, bar->maximum() / 3, bar->maximum()}) {
        bar->setValue(value);
        EXPECT_EQ(differingPixels(shown(), styled()), 0) << "resized, recoloured, at " << value;
    }
    testing_support::saveScreenshot(&list, QStringLiteral("lazy_list_scroll_bar"));
}

} // namespace
