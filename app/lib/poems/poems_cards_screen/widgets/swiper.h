// A pager that makes only the pages near the current one (the current page, the one
// before it and the ones after it that can be seen) and releases the others. Two looks:
// a pile of cards swiped vertically, the next cards peeking out below the current one,
// or full pages side by side swiped sideways. No wrap-around; each change slides over
// 300 ms. Pages change by dragging, the wheel or the arrow keys; a click on a page that
// its own widgets do not take is a tap.
#pragma once

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

class Swiper : public QWidget {
    Q_OBJECT
public:
    enum class Look { CardStack, Pages };
    static constexpr int kChangeMs = 300;
    // Cards of the pile drawn behind the current one.
    static constexpr int kCardsBehind = 2;

    // Makes the page of an index (owned by the swiper from then on).
    using Builder = std::function<QWidget *(int index)>;
    // What a page shows (a document id): a built page whose key changed is made again.
    using KeyOf = std::function<QString(int index)>;

    explicit Swiper(Look look, QWidget *parent = nullptr);

    void setBuilder(Builder builder);
    void setKeyOf(KeyOf keyOf);

    // The number of pages. Built pages that keep their index and key stay as they are;
    // the current index is kept (moved back onto the last page when it falls off).
    void setCount(int count);
    int count() const { return m_count; }

    int currentIndex() const { return m_index; }
    // Moves to the page (clamped); indexChanged follows once it is there. Without the
    // slide it is there at once.
    void setCurrentIndex(int index, bool animated = true);
    void next() { setCurrentIndex(m_target + 1); }
    void previous() { setCurrentIndex(m_target - 1); }

    // The page's widget, or null when it is not built now.
    QWidget *pageAt(int index) const;
    std::vector<int> builtIndexes() const;
    // How many pages the builder made since the swiper was made.
    int buildCount() const { return m_buildCount; }
    bool isMoving() const { return m_slide.state() == QAbstractAnimation::Running || m_dragging; }
    // The position shown: the current index at rest, between two while moving.
    double position() const { return m_position; }

    // Ends a running slide at once.
    void finishSlide();

signals:
    // The current page changed (after its slide).
    void indexChanged(int index);
    void tapped(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    struct Page {
        QPointer<QWidget> widget;
        QString key;
    };

    double extent() const;
    void setPosition(double position);
    void settle(double from, int to);
    // Builds the pages near the position, releases the far ones, places them all.
    void layoutPages();
    void placePage(int index, QWidget *widget);
    void release(int index);
    // Shows the focus ring over the page in sight while the swiper has the focus.
    void placeFocusRing();
    // Lets the page and its controls take the focus, or keeps it from them.
    void setReachable(QWidget *page, bool reachable);

    Look m_look;
    Builder m_builder;
    KeyOf m_keyOf;
    int m_count = 0;
    int m_index = 0;  // the page at rest
    int m_target = 0; // where the running slide goes
    double m_position = 0;
    std::map<int, Page> m_pages;
    int m_buildCount = 0;
    QVariantAnimation m_slide;
    QWidget *m_focusRing = nullptr;

    bool m_pressed = false;
    bool m_dragging = false;
    QPointF m_pressAt;
    double m_pressPosition = 0;
    qint64 m_pressTime = 0;
    // Wheel steps gathered until they make one page.
    int m_wheel = 0;
};
