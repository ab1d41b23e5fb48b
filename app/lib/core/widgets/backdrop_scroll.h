// Scrolling a view over what lies behind it: the pixels already shown are moved (not
// painted again) in the bands of the view's full width that nothing covers and behind
// which the background is one colour, and the other bands are painted again.
#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>

#include <utility>

class QWidget;

// A widget painted behind lazy lists (through widgets that paint nothing) that is one
// flat colour in part of itself, as the dictionary pages' gradient is below its end.
class ListBackdrop {
public:
    // The part of the widget, in its own coordinates, that it paints in one colour
    // (empty when none is known now).
    virtual QRect flatPart() const = 0;
    // An opaque picture of all the widget paints now, at its present size and pixel
    // ratio; null when none is at hand. Card frames over it copy their fill as composed
    // over it (once per picture and colour) instead of blending the fill at each paint,
    // and over its flat part fill it with the one colour that gives.
    virtual QImage picture() const { return {}; }

protected:
    ~ListBackdrop() = default;
};

namespace backdrop_scroll {

// The part of the view that widgets above it in the stacking order (a floating button
// over a list, a sibling of the view or of one of its parents) cover.
QRegion coveredPart(const QWidget *view);
// The view's nearest ancestor that is a ListBackdrop; null for none.
QWidget *backdropOf(const QWidget *view);
// The lines [top, bottom) of the view behind which the backdrop is one colour, in bands
// of the view's whole width; empty when the backdrop is null or has no such part.
std::pair<int, int> flatLines(const QWidget *view, const QWidget *backdrop);
// The view's content moved by dy as pixels, copied only in the lines `flat` [top,
// bottom) behind which the background is one colour, and where nothing covers the view.
// On a plain background (the view fills itself) the whole of it counts as that.
void scrollPixels(QWidget *view, int dy, std::pair<int, int> flat, bool plainBackground);

} // namespace backdrop_scroll
