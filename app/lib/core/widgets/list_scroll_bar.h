// The lazy list's scroll bar: the style paints its groove and arrows once per size, look
// and state into a picture that each later paint copies, and its handle once per length
// into another, copied at the handle's place. (The style fills the groove's full height
// with a gradient at every paint, which cost about as much as all the rows in view
// together; the handle's gradient and outline came next.)
#pragma once

#include <QImage>
#include <QPixmap>
#include <QScrollBar>
#include <QStyle>

#include <array>
#include <optional>
#include <vector>

class QPainter;
class QStyleOptionSlider;

class ListScrollBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static constexpr int kHandleMargin = 2;
    // The lines at each end of a handle (with its margin) that may differ from its middle.
    static constexpr int kHandleEnd = 8;

    // Parts of a picture of the bar: the bands of it where the style painted anything,
    // each kept opaque (copied, not blended) when all its pixels are.
    struct Piece {
        QPoint at;
        QPixmap pixmap;
    };
    using Pieces = std::vector<Piece>;

    // The part `area` of the bar as the style paints `parts` of it for `option`, over
    // nothing.
    QImage paintedImage(const QStyleOptionSlider &option, QStyle::SubControls parts, const QRect &area) const;

    // The handle (with its margin `area` around it) as the style paints it. The style
    // paints a handle the same along its length but for its ends (its colours change
    // across it): the first one painted in a look is kept, and a handle of another
    // length is that one with its middle line repeated or left out, which costs a copy
    // instead of the style's paint of a handle (a few milliseconds, at each new length
    // a new list of results gives). A handle whose lines do differ is painted each time.
    QImage handleImage(const QStyleOptionSlider &option, const QRect &area);

    // The whole bar's `parts`, in the bands of lines (columns across) where anything
    // is painted. At a fractional pixel ratio, one piece.
    Pieces paintedParts(const QStyleOptionSlider &option, QStyle::SubControls parts) const;

    static void draw(QPainter &p, const Pieces &pieces);

    struct Key {
        QSize size;
        qreal ratio = 0;
        qint64 palette = 0;
        int state = 0;
        int active = 0;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        bool operator==(const Key &) const = default;
    };
    struct Ends {
        bool atMinimum = false, atMaximum = false, empty = false;
        int index() const { return int(atMinimum) | int(atMaximum) << 1 | int(empty) << 2; }
    };
    Key m_key;
    std::optional<Pieces> m_groove;
    // By Ends::index().
    std::array<std::optional<Pieces>, 8> m_arrows;
    // The handle of the present look, at the length m_handleSize (with its margin).
    QPixmap m_handle;
    // The first handle painted in the present look, when its middle lines are all alike.
    QImage m_handleModel;
    QSize m_handleSize;
};

